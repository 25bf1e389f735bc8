/*
 * Checks how the events of a duel turn into its final scores, by feeding hand-made plays, spells
 * and time-outs to ScoreCounters and comparing the outcome with figures worked by hand. The events
 * come first and finish() last: it returns the final scores and settles the time, survival and
 * held-spell bonuses in the counters, so the tests read those bonuses after it. Both scoring
 * policies are covered, since they reward time and survival differently.
 */
#include "duel/rules/scoring.h"

#include <gtest/gtest.h>

namespace tov::rules {
namespace {

PickState totals(int dmgVal, int shdVal = 0, int hpVal = 0, int spVal = 0) {
    PickState picks;
    picks.dmgVal = dmgVal;
    picks.shdVal = shdVal;
    picks.hpVal = hpVal;
    picks.spVal = spVal;
    return picks;
}

// Each play is accepted before it is prepared and has its whole countdown left, so it adds 4 *
// difficulty to timeScore.
void play(ScoreCounters& counters, const PickState& picks, bool combo, int difficulty) {
    counters.playAccepted();
    counters.playPrepared(picks, combo, fullCountdown(difficulty));
}

TEST(Countdown, FourEightTwelveSeconds) {
    EXPECT_EQ(fullCountdown(1), 4);
    EXPECT_EQ(fullCountdown(2), 8);
    EXPECT_EQ(fullCountdown(3), 12);
}

TEST(Scoring, WorkedExampleAtNormal) {
    ScoreCounters counters;
    // Seven card plays adding up to 96, two of them combos; one spell with 2 points at 5 s left.
    play(counters, totals(10, 5), true, 2);
    play(counters, totals(9, 0, 5), false, 2);
    play(counters, totals(12), true, 2);
    // Counts 6 + 5 + 5 * 1 = 16. With the other six plays that gives 15 + 14 + 12 + 16 + 14 + 10 +
    // 15 = 96.
    play(counters, totals(6, 5, 0, 1), false, 2);
    play(counters, totals(14), false, 2);
    play(counters, totals(10), false, 2);
    play(counters, totals(15), false, 2);
    counters.spellAccepted(2, 5);
    ASSERT_EQ(counters.combatEffScore, 96);
    // Seven full countdowns of 8 and the spell's 5 seconds: 56 + 5.
    ASSERT_EQ(counters.timeScore, 61);
    // The spell raises calcRound like a play, but leaves roundCount alone.
    ASSERT_EQ(counters.calcRound, 8);
    EXPECT_EQ(counters.roundCount, 7);

    const FinalScores scores = counters.finish(true, 2, 0, ScoringPolicy::SinglePlayer);
    // 96 / (2 * 8) * 100, with calcRound doubled in the divisor.
    EXPECT_EQ(scores.combatScore, 600);
    EXPECT_EQ(scores.spellScore, 275);
    // Two combos in 8 counted rounds: 2 * 1100 / 8.
    EXPECT_EQ(scores.comboScore, 275);
    // 200 for no time-outs plus 61 / 2 = 30.5, with the half rounded up.
    EXPECT_EQ(counters.timeBonus, 231);
    EXPECT_EQ(counters.heldSpellBonus, 0);
    EXPECT_EQ(scores.techniqueScore, 331);
}

TEST(Scoring, CombatCountsDamageBeforeTheMultiplierAndSpellPointsFiveEach) {
    ScoreCounters counters;
    play(counters, totals(7, 0, 5, 1), true, 3); // dealt 11 as a combo; counted as 7
    counters.timeOut();                          // raises calcRound, counts nothing
    const FinalScores scores = counters.finish(true, 3, 0, ScoringPolicy::SinglePlayer);
    EXPECT_EQ(counters.combatEffScore, 17);
    // The divisor is twice calcRound, which the play and the time-out brought to 2.
    EXPECT_EQ(scores.combatScore, 425); // 17 / 4 * 100
    EXPECT_EQ(scores.comboScore, 550);
    EXPECT_EQ(scores.spellScore, 0);
}

// The base of 200 loses 100 for each of the first two time-outs. In single player the share from
// timeScore goes with it at the second, so the bonus is 0 rather than 12.
TEST(Scoring, TimeOutsCostTheTimeBonus) {
    struct Case {
        int timeOuts, difficulty, plays;
        int timeBonus;
    };
    const Case cases[] = {
        {0, 1, 3, 212}, // 200 + 12 / 1
        {1, 1, 3, 112}, // 100 + 12
        {1, 3, 3, 112}, // 100 + 36 / 3
        {2, 1, 3, 0},   // nothing added once it is gone
        {3, 2, 5, 0},
    };
    for (const Case& c : cases) {
        ScoreCounters counters;
        for (int i = 0; i < c.plays; ++i) {
            play(counters, totals(5), false, c.difficulty);
        }
        for (int i = 0; i < c.timeOuts; ++i) {
            counters.timeOut();
        }
        const FinalScores scores =
            counters.finish(true, c.difficulty, 0, ScoringPolicy::SinglePlayer);
        EXPECT_EQ(counters.timeBonus, c.timeBonus) << c.timeOuts << " time-outs";
        EXPECT_EQ(counters.calcRound, c.plays + c.timeOuts);
        EXPECT_EQ(scores.techniqueScore, 100 + c.timeBonus);
    }
}

TEST(Scoring, HeldSpellPointsPayOnlyOnAVictoryWithoutASpell) {
    struct Case {
        bool victory;
        bool castOnce;
        int held, bonus;
    };
    const Case cases[] = {{true, false, 0, 0},
                          {true, false, 1, 100},
                          {true, false, 3, 300},
                          {true, true, 2, 0},
                          {false, false, 3, 0}};
    for (const Case& c : cases) {
        ScoreCounters counters;
        play(counters, totals(5), false, 3);
        if (c.castOnce) {
            counters.spellAccepted(1, 12);
        }
        const FinalScores scores =
            counters.finish(c.victory, 3, c.held, ScoringPolicy::SinglePlayer);
        EXPECT_EQ(counters.heldSpellBonus, c.bonus);
        // The time bonus is taken from the counters because the extra spell changes it: 200 + 12 /
        // 3 = 204 without, 200 + 24 / 3 = 208 with.
        EXPECT_EQ(scores.techniqueScore, (c.victory ? 100 : 0) + counters.timeBonus + c.bonus);
    }
}

TEST(Scoring, ADefeatScoresTheTimeBonusAloneAsTechnique) {
    ScoreCounters counters;
    play(counters, totals(9), false, 1);
    play(counters, totals(9), true, 1);
    const FinalScores scores = counters.finish(false, 1, 2, ScoringPolicy::SinglePlayer);
    EXPECT_EQ(counters.survivalScore, 0);
    // Two plays of 4 seconds give 200 + 8 / 1; the two held points add nothing after a defeat.
    EXPECT_EQ(scores.techniqueScore, 208);
    EXPECT_EQ(scores.combatScore, 450);
    EXPECT_EQ(scores.comboScore, 550);
}

TEST(Scoring, NetworkedAlwaysAddsTheTimeOverThreeAndSurvivalOnEitherOutcome) {
    struct Case {
        int timeOuts;
        bool victory;
        int timeBonus, technique;
    };
    // With 30 / 3 = 10 from time, two time-outs still leave 200 - 200 + 10 = 10, unlike single
    // player. Three would give -90, and the expected bonus is 0.
    const Case cases[] = {
        {2, true, 10, 110}, {2, false, 10, 110}, {3, false, 0, 100}, {0, false, 210, 310}};
    for (const Case& c : cases) {
        ScoreCounters counters; // timeScore 30 from three spells
        counters.spellAccepted(1, 6);
        counters.spellAccepted(1, 12);
        counters.spellAccepted(1, 12);
        for (int i = 0; i < c.timeOuts; ++i) {
            counters.timeOut();
        }
        ASSERT_EQ(counters.timeScore, 30);
        // The difficulty (5 for matchmaking) plays no part.
        const FinalScores scores = counters.finish(c.victory, 5, 0, ScoringPolicy::Networked);
        EXPECT_EQ(counters.timeBonus, c.timeBonus) << c.timeOuts << " time-outs";
        EXPECT_EQ(counters.survivalScore, 100);
        EXPECT_EQ(scores.techniqueScore, c.technique);
    }
}

// No event was counted, so calcRound, the divisor of these averages, is still 0.
TEST(Scoring, ADuelWithoutAPlayerTurnScoresZeroRatherThanDividingByZero) {
    ScoreCounters counters;
    const FinalScores scores = counters.finish(false, 3, 0, ScoringPolicy::SinglePlayer);
    EXPECT_EQ(scores.combatScore, 0);
    EXPECT_EQ(scores.spellScore, 0);
    EXPECT_EQ(scores.comboScore, 0);
}

} // namespace
} // namespace tov::rules
