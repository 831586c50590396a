#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::guests {

// A telephone number as the notes are keyed by it: its digits only ("0912-345 678" and
// "0912345678" are one guest). A leading "+886" stays as its digits.
QString TelKey(const QString &tel);

// The standing notes of a guest (rv_guest), whoever books for them. A member of the site
// edition keeps its member data in the suite's members table as it is; these are RV's own.
struct GuestNote {
    QString tel; // the key, digits only
    bool vip = false;
    QString allergy; // free text; empty for none
    bool highChair = false;
    bool wheelchair = false;
    QString occasion; // 生日, 週年 ...
    QString seating; // 靠窗, 包廂 ...
    QString note;
    bool isEmpty() const;
    // The tags and the note in the host's words: "VIP；過敏:花生；兒童椅；輪椅；慶生:生日；座位:靠窗；常客".
    QString words() const;
};

// A guest's history with the house, counted from the bookings and their history whoever wrote
// them: visits (a booking whose party was seated), late arrivals (seated more than
// kLateMinutes after the booked time), no-shows (closed as 未到) and cancels (a booking removed
// by a cancel, or by another program's delete, of which nothing is left).
struct GuestCounts {
    int visits = 0;
    int late = 0;
    int noShows = 0;
    int cancels = 0;
    bool isEmpty() const { return visits + late + noShows + cancels == 0; }
    // "來店 5 次，遲到 1 次，未到 2 次，取消 1 次".
    QString words() const;
};
inline constexpr int kLateMinutes = 15;

// The notes of a telephone number; an empty note (tel set) when it has none. Throws the
// connection's errors.
GuestNote LoadGuestNote(data::Connection &cn, const QString &tel);
// Keeps the notes (by TelKey of note.tel); a note with nothing in it removes the guest's row.
// False for a telephone without digits.
bool SaveGuestNote(data::Connection &cn, const GuestNote &note);
// The notes of several numbers in one statement, keyed by TelKey (numbers without notes left out).
QList<GuestNote> LoadGuestNotes(data::Connection &cn, const QStringList &tels);
// The counts of a telephone number.
GuestCounts CountsForTel(data::Connection &cn, const QString &tel);

// What the booking dialog, the board's tip and the printed lists show of a guest: the notes'
// words and the counts, "" when there is nothing to say.
QString GuestLine(const GuestNote &note, const GuestCounts &counts);

} // namespace rv::guests
