/*
 * Checks how a total becomes a rank from 1, the best, to 8, and how a rank becomes a medal number
 * in single-player and online games.
 */
#include "results/tally/ranking.h"

#include <gtest/gtest.h>

#include <vector>

namespace tov::results {
namespace {

TEST(RankBand, EachBandStartsAtItsLowerBound) {
    // Most bounds are tested from both sides: 1500 is rank 1 and 1499 rank 2. Whatever lies below
    // 900, negative totals included, is rank 8.
    const std::vector<std::pair<std::int64_t, int>> cases{
        {100000, 1}, {1500, 1}, {1499, 2}, {1420, 2}, {1419, 3}, {1330, 3},
        {1329, 4},   {1235, 4}, {1234, 5}, {1130, 5}, {1129, 6}, {1020, 6},
        {1019, 7},   {900, 7},  {899, 8},  {0, 8},    {-5, 8},
    };
    for (const auto& [total, rank] : cases)
        EXPECT_EQ(rankBand(total), rank) << total;
}

TEST(RankBand, AFractionTakesTheBandOfItsWholePart) {
    const std::vector<std::pair<double, int>> cases{
        {1499.5, 2}, {1419.9, 3}, {1500.0, 1}, {1499.999, 2}, {899.99, 8}, {900.01, 7}, {0.5, 8},
    };
    for (const auto& [total, rank] : cases)
        EXPECT_EQ(rankBand(total), rank) << total;
}

struct MedalCase {
    int difficulty;
    int rank;
    int medal;
};

TEST(Medals, SinglePlayerByDifficultyAndRank) {
    // Each difficulty has a block of eight medals, 25 - rank - 8 * (difficulty - 1): difficulty 2
    // at rank 4 gives 25 - 4 - 8 = 13.
    const std::vector<MedalCase> cases{
        {1, 1, 24}, {1, 8, 17}, {2, 1, 16}, {2, 8, 9}, {3, 1, 8}, {3, 8, 1}, {2, 4, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(singlePlayerMedal(c.difficulty, c.rank), c.medal)
            << "difficulty " << c.difficulty << " rank " << c.rank;
}

TEST(Medals, OnlineSides) {
    // The player's medal is 41 - rank and the opponent's 33 - rank, so the two blocks lie above
    // the single-player medals.
    const std::vector<std::vector<int>> cases{
        // rank, player's side, opponent's side
        {1, 40, 32},
        {8, 33, 25},
        {3, 38, 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onlinePlayerMedal(c[0]), c[1]) << "rank " << c[0];
        EXPECT_EQ(onlineOpponentMedal(c[0]), c[2]) << "rank " << c[0];
    }
}

} // namespace
} // namespace tov::results
