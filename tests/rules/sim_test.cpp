/*
 * Covers the duel simulator from its random source, through single duels and threaded batches, to
 * the win-rate interval and the command line. Fixed seeds make the duel and batch checks
 * repeatable. The option tests go through a small helper that builds an argument list and returns
 * a variant holding options, a help request or an error.
 */
#include "duel/rules/resolution.h"
#include "duel/sim/fast_random.h"
#include "duel/sim/sim_batch.h"
#include "duel/sim/sim_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace tov::sim {
namespace {

TEST(FastRandom, StaysInRangeAndReachesBothEnds) {
    FastRandom random(7);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 10000; ++i) {
        const int v = random.range(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
        sawLo = sawLo || v == 1;
        sawHi = sawHi || v == 4;
    }
    EXPECT_TRUE(sawLo && sawHi);
    // A range of one value is legal and must yield that value.
    EXPECT_EQ(random.range(5, 5), 5);
}

TEST(SimulatedDuel, EndsWithTheLoserAtZeroHealthWithinTheCap) {
    // One generator runs through all 200 duels, so a change in how many draws a duel makes alters
    // every later one.
    FastRandom random(42);
    for (int i = 0; i < 200; ++i) {
        // The first two values step through all 81 pairs of 1 to 9 within the first 81 duels; i =
        // 10 gives {2, 2, 5, 2}.
        const DuelResult result =
            simulateDuel({1 + i % 9, 1 + (i / 9) % 9, 1 + i % 6, 1 + i % 3}, random);
        // Must stop the test on failure, because the winner is dereferenced below.
        ASSERT_TRUE(result.winner.has_value());
        EXPECT_GE(result.turns, 2); // nobody falls in the first turn
        EXPECT_LT(result.turns, kMaxTurns);
        // A winning player has at least the 100 points for survival; a loser may have none.
        EXPECT_GE(result.playerScores.techniqueScore,
                  *result.winner == rules::Side::Player ? 100 : 0);
    }
}

// The same seed must give equal totals for one thread and four, so results may not depend on which
// thread runs a block or when it finishes.
TEST(Batch, FiguresDependOnTheSeedNotOnTheThreads) {
    BatchConfig config;
    config.pairings = {{1, 2}, {3, 3}, {9, 5}};
    config.totalDuels = 10001; // more than one block per pairing, and an uneven split
    config.seed = 99;
    config.threads = 1;
    const std::vector<PairingStats> one = runBatch(config);
    config.threads = 4;
    const std::vector<PairingStats> four = runBatch(config);
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(four.size(), 3u);
    long long all = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].duels, four[i].duels);
        EXPECT_EQ(one[i].playerWins, four[i].playerWins);
        EXPECT_EQ(one[i].turns, four[i].turns);
        EXPECT_EQ(one[i].techniqueScore, four[i].techniqueScore);
        EXPECT_EQ(one[i].playerWins + one[i].enemyWins + one[i].draws, one[i].duels);
        all += one[i].duels;
    }
    // 10001 / 3 is 3333 with 2 left over; the earlier pairings take one extra duel each.
    EXPECT_EQ(one[0].duels, 3334);
    EXPECT_EQ(one[2].duels, 3333);
    EXPECT_EQ(all, 10001);

    config.seed = 100;
    EXPECT_NE(runBatch(config)[0].turns, one[0].turns);
}

TEST(Wilson, KnownIntervals) {
    const Interval half = wilson95(50, 100);
    EXPECT_NEAR(half.low, 0.4038, 1e-4);
    EXPECT_NEAR(half.high, 0.5962, 1e-4);
    const Interval none = wilson95(0, 10);
    // The lower bound must come out as zero, with no rounding residue below it.
    EXPECT_DOUBLE_EQ(none.low, 0.0);
    EXPECT_NEAR(none.high, 0.2775, 1e-4);
}

// Puts the program name in front, where argv[0] belongs. The list is taken by value, so the
// caller's arguments stay unchanged, and the 8 is the thread count used when --threads is absent.
ParsedOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tov-sim");
    return parseOptions(static_cast<int>(args.size()), args.data(), 8);
}

TEST(SimOptions, DefaultsAndValues) {
    const ParsedOptions defaults = parse({});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(defaults));
    EXPECT_EQ(std::get<SimOptions>(defaults).threads, 8);
    EXPECT_FALSE(std::get<SimOptions>(defaults).player.has_value());

    // The seed is the largest unsigned 64-bit value, which a signed parse could not hold. --csv
    // takes no value, so --plot right after it must still be read as an option.
    const ParsedOptions set =
        parse({"--enemyai", "2", "--difficulty", "1", "--player", "3", "--enemy", "9", "--duels",
               "1000000", "--seed", "18446744073709551615", "--threads", "3", "--csv", "--plot",
               "m.png"});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(set));
    const SimOptions& o = std::get<SimOptions>(set);
    EXPECT_EQ(o.enemyai, 2);
    EXPECT_EQ(o.difficulty, 1);
    EXPECT_EQ(o.player, 3);
    EXPECT_EQ(o.enemy, 9);
    EXPECT_EQ(o.duels, 1000000);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.threads, 3);
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(o.plot, "m.png");
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse({"--help"})));
}

TEST(SimOptions, WrongValuesAreErrorsNamingTheOption) {
    const std::vector<std::vector<const char*>> wrong = {
        {"--enemyai", "0"}, {"--enemyai", "7"},  {"--difficulty", "4"}, {"--player", "10"},
        {"--enemy", "x"},   {"--duels", "0"},    {"--duels", "12k"},    {"--threads", "0"},
        {"--seed", "-1"},   {"--plot", ""},      {"--duels"},           {"--bogus"},
        {"stray"},          {"--player", "3.5"},
    };
    for (const auto& args : wrong) {
        const ParsedOptions parsed = parse(args);
        // Checked before std::get, which throws if the variant holds another type.
        ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << args[0];
        EXPECT_NE(std::get<OptionError>(parsed).message.find(args[0]), std::string::npos)
            << std::get<OptionError>(parsed).message;
    }
}

} // namespace
} // namespace tov::sim
