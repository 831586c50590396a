// The quote's replay of the queue on the floor, and which waiting party a table fits.
#include "finder/turn_times.h"
#include "guests/wait_quote.h"
#include "guests/waitlist.h"

#include <gtest/gtest.h>

using rv::guests::FloorTable;

namespace {

FloorTable table(const char *name, int seats, int freeIn, bool held = false)
{
    return FloorTable{QStringLiteral("1"), QString(), QString::fromUtf8(name), QString(), seats, freeIn, held};
}

// A turn of 60 minutes for two, 90 for more: easy to follow by hand.
int turn(int party) { return party <= 2 ? 60 : 90; }

struct ReplayCase {
    const char *what;
    QList<FloorTable> floor;
    QList<int> queue;
    QList<int> quotes;
};

TEST(WaitQuote, TheQueueIsReplayedAgainstTheTablesExpectedEnds)
{
    const ReplayCase cases[] = {
        {"a free table that fits: no wait", {table("A1", 4, 0)}, {2}, {0}},
        {"no table on the floor", {}, {2}, {-1}},
        {"a party larger than every table is the host's to quote", {table("A1", 4, 0), table("B1", 6, 20)}, {8}, {-1}},
        {"the seated party's expected end", {table("A1", 4, 35)}, {3}, {35}},
        {"the first to free among those that fit",
         {table("A1", 4, 50), table("A2", 4, 20), table("A3", 4, 40)},
         {4},
         {20}},
        {"a table too small is passed over even when it frees first",
         {table("C1", 2, 5), table("A1", 6, 45)},
         {5},
         {45}},
        // In queue order each party holds its table for its turn: the second pair waits for the
        // first pair's table to free again (10 + 60), unless another frees sooner.
        {"queue order: one table, two pairs", {table("C1", 2, 10)}, {2, 2}, {10, 70}},
        {"queue order: the second pair takes the next table to free",
         {table("C1", 2, 10), table("C2", 2, 30)},
         {2, 2, 2},
         {10, 30, 70}},
        // A big party ahead in the queue takes the big table; the pair behind it is seated at
        // the small table, which frees sooner, and is not held up.
        {"party sizes: the pair behind a six is not held up",
         {table("B1", 6, 40), table("C1", 2, 15)},
         {6, 2},
         {40, 15}},
        {"party sizes: a pair ahead of a four takes the small table of two freeing together",
         {table("A1", 4, 20), table("C1", 2, 20)},
         {2, 4},
         {20, 20}},
        {"party sizes: a pair given the only table makes the four behind it wait a turn",
         {table("A1", 4, 20)},
         {2, 4},
         {20, 80}},
        {"free tables and busy ones", {table("A1", 4, 0), table("A2", 4, 25)}, {4, 4, 4}, {0, 25, 90}},
    };
    for (const ReplayCase &c : cases)
        EXPECT_EQ(rv::guests::ReplayQueue(c.floor, c.queue, turn), c.quotes) << c.what;
}

// A table that frees early (the party left before its expected end) brings the quotes of the
// whole queue forward: the replay starts from the floor as it is now.
TEST(WaitQuote, ATableFreeingEarlyBringsTheQueueForward)
{
    QList<FloorTable> floor{table("A1", 4, 45), table("A2", 4, 60)};
    const QList<int> queue{4, 4, 3};
    EXPECT_EQ(rv::guests::ReplayQueue(floor, queue, turn), (QList<int>{45, 60, 135}));
    floor[1].freeIn = 0; // A2's party left early
    EXPECT_EQ(rv::guests::ReplayQueue(floor, queue, turn), (QList<int>{0, 45, 90}));
    // A new party joining behind them is quoted from the same replay.
    EXPECT_EQ(rv::guests::QuoteFor(floor, queue, 2, turn), 135);
}

// The turn times are the caller's: the table finder's learned figures change the quote, and
// without them a figure per party-size band stands in.
TEST(WaitQuote, TheTurnTimeIsAnInput)
{
    const QList<FloorTable> floor{table("A1", 4, 10)};
    EXPECT_EQ(rv::guests::ReplayQueue(floor, {4, 4}, [](int) { return 30; }), (QList<int>{10, 40}));
    EXPECT_EQ(rv::guests::ReplayQueue(floor, {4, 4}, {}), (QList<int>{10, 10 + rv::guests::DefaultTurnMinutes(4)}));
    const struct {
        int party;
        int minutes;
    } bands[] = {{1, 60}, {2, 60}, {3, 75}, {4, 75}, {5, 90}, {6, 90}, {7, 105}, {20, 105}};
    for (const auto &b : bands)
        EXPECT_EQ(rv::guests::DefaultTurnMinutes(b.party), b.minutes) << b.party;
}

// On the board the turn times are the table finder's, learned per party size, period and
// weekday: a pair holds a table for as long as pairs sit in that period on that weekday.
TEST(WaitQuote, TheLearnedTurnTimesOfThePeriodAndWeekdayAreUsed)
{
    const int pairs = rv::finder::BandOf(2);
    QList<rv::finder::TurnCell> cells;
    // Thursdays' dinners (2026/03/05 is a Thursday): 40 minutes; every weekday's: 70.
    cells << rv::finder::TurnCell{pairs, QStringLiteral("2"), 4, 40, 40, 35, 50}
          << rv::finder::TurnCell{pairs, QStringLiteral("2"), 0, 200, 70, 60, 80};
    const rv::finder::TurnTimes learned(cells, QDate(2026, 3, 5));
    const QList<FloorTable> floor{table("C1", 2, 10)};
    EXPECT_EQ(rv::guests::ReplayQueue(
                  floor, {2, 2}, rv::guests::LearnedTurns(learned, QStringLiteral("2"), QStringLiteral("2026/03/05"))),
              (QList<int>{10, 50}));
    EXPECT_EQ(rv::guests::ReplayQueue(
                  floor, {2, 2}, rv::guests::LearnedTurns(learned, QStringLiteral("2"), QStringLiteral("2026/03/06"))),
              (QList<int>{10, 80}))
        << "a Friday falls back to every weekday's";
}

TEST(WaitQuote, ATableThatFreesGoesToTheFirstWaitingPartyItSeats)
{
    const struct {
        QList<int> parties;
        int seats;
        int expected;
    } cases[] = {
        {{6, 2, 4}, 4, 1}, // the six ahead does not fit; the pair behind it does
        {{3, 2}, 4, 0},    {{6, 8}, 4, -1},
        {{}, 4, -1},       {{0, 2}, 2, 1}, // an entry no longer waiting (0) is passed over
    };
    for (const auto &c : cases)
        EXPECT_EQ(rv::guests::FirstFitting(c.parties, c.seats), c.expected);
}

// The tables free now are given out in queue order, the smallest that seats each party, each
// table once; a held table is given to no one.
TEST(WaitQuote, FreeTablesAreMarkedInQueueOrder)
{
    const QList<FloorTable> floor{table("A1", 4, 0), table("C1", 2, 0), table("B1", 6, 0, true), table("A2", 4, 0)};
    EXPECT_EQ(rv::guests::SeatNow(floor, {2, 4, 4, 3, 6}), (QList<int>{1, 0, 3, -1, -1}));
    EXPECT_EQ(rv::guests::SeatNow(floor, {0, 2}), (QList<int>{-1, 1}));
}

TEST(WaitQuote, TimesOfDay)
{
    const struct {
        const char *text;
        int minutes;
    } cases[] = {{"18:30", 1110}, {"00:00", 0}, {"9:05", 545}, {"", -1}, {"1830", -1}, {"ab:cd", -1}, {"18:75", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(rv::guests::MinutesOfDay(QString::fromUtf8(c.text)), c.minutes) << c.text;
}

} // namespace
