#pragma once
#include <QColor>
#include <QString>

class QDialog;
class QLineEdit;
class QScreen;
class QWidget;

namespace rv::app {

// Sizes and positions of the suite are in twips (1440 per inch). These convert at the real
// logical DPI of the screen (the primary screen when none is given).
int TwipsToPixelsX(double twips, const QScreen *screen = nullptr);
int TwipsToPixelsY(double twips, const QScreen *screen = nullptr);
double PixelsToTwipsX(int pixels, const QScreen *screen = nullptr);
double PixelsToTwipsY(int pixels, const QScreen *screen = nullptr);

// A colour written the suite's way, &H00BBGGRR.
QColor VbColor(quint32 bgr);
inline constexpr quint32 kReadOnlyBack = 0x00E0E0E0;   // light grey
inline constexpr quint32 kEditBack = 0x00C0FFFF;       // light yellow

// Dialog placement on the primary screen, 375 twips clear of the task bar.
void CenterForm(QWidget *form);
void CornerForm(QWidget *form);   // bottom-right corner: keypads and code pickers

// The window a dialog opened now belongs to: the modal dialog in front, else the active window,
// else the first visible main window. Never the dialog itself or one of its own windows.
QWidget *CallerWindow(const QWidget *dialog = nullptr);

// Shows a dialog modally above the window that opens it. For the time it is shown the dialog has
// that window as its parent, so it stacks above it even where no window manager keeps transient
// windows in front; it is raised and activated when it appears, and the caller is activated again
// when it closes, so the keyboard goes back to where it was. Returns exec()'s result.
int ExecAbove(QDialog *dialog);

// How a column counts the length of a text: characters (SQLite, PostgreSQL, SQL Server's
// nvarchar) or bytes in the workstation's code page (SQL Server's varchar).
enum class TextUnit { Characters, CodePageBytes };
qsizetype TextLength(const QString &text, TextUnit unit);

// Keeps an entry field to what its column holds: typing or pasting beyond size units is refused
// as it happens. Calling again replaces the limit. A text set by the program is not cut.
void LimitText(QLineEdit *field, int size, TextUnit unit);
// The limit LimitText gave the field (size 0 when it has none).
int TextLimit(const QLineEdit *field, TextUnit *unit = nullptr);

// Selects the whole text of an entry field (line edit, text edit, editable combo box).
void SelectAllText(QWidget *control);

// Enter and Down move the focus on like Tab, Up moves it back like Shift+Tab. Returns true when
// the key was one of them, so the caller can swallow the event.
bool EnterToTab(QWidget *control, int qtKey);

// Gives an entry field the behaviour entry forms share: the whole text is selected when the field
// gets the focus, Enter and Down move on, Up moves back.
void UseEntryKeys(QWidget *field);

// Enter on a focused push button under root presses it, as Space does, whichever button the
// dialog treats as its default: a host who walked the focus to "確定" with the keys confirms with
// the same key. Buttons added later are covered by calling it again.
void EnterPressesButtons(QWidget *root);

// Read-only grey for text boxes that are left out of the tab order, light yellow for the other
// text boxes and combo boxes; combo boxes and option buttons are enabled.
void SetEditColors(QWidget *form);

// Empties every control whose name begins with "txt" or "cbo".
void ClearInputs(QWidget *form);

} // namespace rv::app
