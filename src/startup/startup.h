#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLockFile;

namespace rv::startup {

// Where start-up finds its files and how it makes the board. The defaults are the installed
// layout: settings and logs in ..\DAT and ..\LOG beside the program folder.
struct MainOptions {
    QString folder;          // when set, settings file, logs and the instance lock lie here
    QString programFolder;   // message catalogue folder; the program's own folder when empty
    std::function<std::unique_ptr<QWidget>()> createBoard;   // an empty fmRV when not set
    // Loads the created board once the user's right is known (the board's own start-up, which
    // asks for the first date and period); false ends the program.
    std::function<bool(QWidget *)> loadBoard;
    // Off for a run that shows no board (the headless report): it may run beside the board.
    bool singleInstance = true;
    // Makes what is missing of RV's objects in the database (schema::Ensure) once the right is
    // known, before the board loads. Off for the headless report, which only reads.
    bool ensureSchema = true;
    // Checks the user's right instead of the menu program's one-start hand-over (the headless
    // report's lasting report user); false with the reason in message ends the program.
    std::function<bool(QWidget *board, QString &message)> checkRight;
};

// The program's start-up and what it keeps for the run: the single-instance lock and the board.
class Startup final {
public:
    explicit Startup(MainOptions options = {});
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // Runs start-up to the shown board. False when the program is to end: another instance
    // runs in this workstation root (silently), no connection, or the right is refused.
    bool Main();
    QWidget *board() const { return m_board.get(); }

    // The lock file that marks the running instance of a workstation root.
    static QString LockPath(const MainOptions &options);

private:
    MainOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    bool m_started = false;
    std::unique_ptr<QWidget> m_board;
};

// Loads the suite parameters into the shared values, runs the start-up checks with their
// notices and upgrades two tables. Errors stop it where they occur (trail "fdQN3_InitQN3").
void InitQN3();

// The folder the ML01 electronic-invoice program receives its files in (setting
// "RV"/"Paths"/"MLInvoiceFolder", the suite's Windows path by default).
QString MLInvoiceFolder();

} // namespace rv::startup
