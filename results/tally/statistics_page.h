#pragma once

#include "store/record_store.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tov::results {

// The single-player statistics pages, in page order: each difficulty's story, then its
// single battles.
struct SinglePlayerPage {
    int difficulty; // filtered on as its decimal text, the form it is stored in
    const char* gameMode;
};
inline constexpr std::array<SinglePlayerPage, 6> kSinglePlayerPages{{{1, "Story"},
                                                                     {1, "Single Battle"},
                                                                     {2, "Story"},
                                                                     {2, "Single Battle"},
                                                                     {3, "Story"},
                                                                     {3, "Single Battle"}}};

// The online statistics pages: each mode's recent duels, then all of them.
struct OnlinePage {
    const char* gameMode;
    bool lifetimeAvg;
};
inline constexpr std::array<OnlinePage, 4> kOnlinePages{
    {{"Matchmaking", false}, {"Matchmaking", true}, {"Direct Link", false}, {"Direct Link", true}}};

struct PageValues {
    int records = 0;              // rows behind the average
    store::ScoreSum scoreSum = 0; // all four scores of all those rows
    double totalscore = 0;        // average total, 0 without rows
    std::int64_t shownTotal = 0;  // its whole part, as displayed
    int rankNum = 0;
    int medal = 0; // sequence on the page's medal sheet
    int victories = 0;
    int defeats = 0;
    int mostplayed = 0; // character index; 0 without rows, or when the favourite is none of them
};

// The totals of rows read one by one.
store::ScoreTotals sumScores(const std::vector<store::ChronicleRow>& rows);

// A page's average, rank, counts and favourite from the totals of the rows it averages and
// the counts of the rows it counts; medal and caption are the caller's (they depend on the
// screen).
PageValues pageValues(const store::ScoreTotals& averaged, const store::PageCounts& counted);

// One single-player page from the store: the average over its ten newest duels, counts and
// favourite over all its duels; the medal by difficulty and rank.
PageValues singlePlayerPageValues(store::RecordStore& store, const SinglePlayerPage& page);

// One online page. `bound` is the mode's recent bound, taken once when the screen was built;
// a recent page averages the ten newest duels and counts those at or after the bound, an all
// page takes every duel of the mode. The medal sequence is the rank.
PageValues onlinePageValues(store::RecordStore& store, const OnlinePage& page,
                            const std::string& bound);

} // namespace tov::results
