#include "duel/rules/duel_state.h"
#include "duel/rules/rounding.h"

#include <gtest/gtest.h>

namespace tov::rules {
namespace {

TEST(Rounding, NearestWithHalvesUp) {
    struct Case {
        long long num, den, rounded;
    };
    // A half goes towards positive infinity for negative values too: -1/2 becomes 0 and -3/2
    // becomes -1, while -5/3 is nearer to -2. Plain integer division would cut towards zero and
    // give -1 for the last.
    const Case cases[] = {{461, 2, 231}, {27, 2, 14},  {9, 1, 9},    {5, 3, 2},
                          {4, 3, 1},     {-1, 2, 0},   {-3, 2, -1},  {-5, 3, -2},
                          {-4, 3, -1},   {29, 100, 0}, {50, 100, 1}, {1450, 100, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfUp(c.num, c.den), c.rounded) << c.num << " / " << c.den;
    }
}

PickState damage(int dmgVal) {
    PickState picks;
    picks.dmgVal = dmgVal;
    return picks;
}

TEST(ComboRule, EqualDamageDealsHalfAgainRoundedUp) {
    struct Case {
        int dmgVal, prevDmg, damage;
        bool combo;
    };
    // Equal damage of 9 gives 13.5, which becomes 14. The comparison is with the damage dealt, so
    // 7 after an 11 that came from a combo of 7 is no combo. Zero after zero counts as a combo but
    // still deals nothing.
    const Case cases[] = {{6, 0, 6, false}, {6, 6, 9, true},   {9, 9, 14, true}, {14, 14, 21, true},
                          {7, 7, 11, true}, {7, 11, 7, false}, {0, 0, 0, true},  {0, 5, 0, false}};
    for (const Case& c : cases) {
        const CardPlay play = applyComboRule(damage(c.dmgVal), c.prevDmg);
        EXPECT_EQ(play.damage, c.damage) << c.dmgVal << " after " << c.prevDmg;
        EXPECT_EQ(play.isCombo, c.combo) << c.dmgVal << " after " << c.prevDmg;
    }
}

TEST(ComboRule, CarriesTheOtherTotalsUnchanged) {
    PickState picks;
    picks.hpVal = 5;
    picks.shdVal = 10;
    picks.spVal = 1;
    const CardPlay play = applyComboRule(picks, 3);
    EXPECT_EQ(play.hpVal, 5);
    EXPECT_EQ(play.shdVal, 10);
    EXPECT_EQ(play.spVal, 1);
    EXPECT_EQ(play.damage, 0);
}

TEST(LandDamage, GoesThroughTheShieldFirst) {
    struct Case {
        int shield, health, amount, shieldAfter, healthAfter;
    };
    // The shield absorbs what it can and the rest goes to health: 10 against 4 shield leaves 6, so
    // 20 health becomes 14. Neither value drops below zero.
    const Case cases[] = {
        {4, 20, 4, 0, 20},  // equal to the shield: health untouched
        {9, 20, 3, 6, 20},  // below the shield
        {4, 20, 10, 0, 14}, // through the shield
        {4, 20, 30, 0, 0},  // past shield and health
        {4, 20, 24, 0, 0},  // exactly shield plus health
        {0, 20, 19, 0, 1},
    };
    for (const Case& c : cases) {
        SideState target = SideState::start(1);
        target.currSH = c.shield;
        target.currHp = c.health;
        landDamage(target, c.amount);
        EXPECT_EQ(target.currSH, c.shieldAfter)
            << c.amount << " on " << c.shield << "/" << c.health;
        EXPECT_EQ(target.currHp, c.healthAfter)
            << c.amount << " on " << c.shield << "/" << c.health;
        EXPECT_EQ(target.defeated(), c.healthAfter == 0);
    }
}

TEST(SideLimits, HealthShieldAndSpellPointsStopAtTheirCaps) {
    SideState side = SideState::start(9);
    ASSERT_EQ(side.baseHp, 100);
    // Each step would overshoot its cap: 97 + 5 stops at 100, 95 + 5 at 99, and the fourth spell
    // point at 3.
    side.currHp = 97;
    heal(side, 5);
    EXPECT_EQ(side.currHp, 100);
    side.currSH = 95;
    addShield(side, 5);
    EXPECT_EQ(side.currSH, 99);
    for (int i = 0; i < 4; ++i) {
        addSpellPoint(side);
    }
    EXPECT_EQ(side.currSP, 3);
}

TEST(DuelStart, BothSidesStartAtTheirMaximumWithNothingElse) {
    const DuelState state = DuelState::start(3, 9);
    EXPECT_EQ(state.player.currHp, 85);
    EXPECT_EQ(state.player.baseHp, 85);
    EXPECT_EQ(state.enemy.currHp, 100);
    EXPECT_EQ(state.enemy.currSH + state.enemy.currSP + state.enemy.prevDmg, 0);
}

TEST(PoseCues, DefeatPlaysTheDyingSoundAndTheWinnerHoldsItsFrame) {
    EXPECT_EQ(poseCues(Pose::Casting).figure, FigureCue::Casting);
    EXPECT_EQ(poseCues(Pose::Idle).figure, FigureCue::Idle);
    EXPECT_EQ(poseCues(Pose::Defeat).figure, FigureCue::Defeat);
    EXPECT_EQ(poseCues(Pose::Defeat).sound, SoundCue::Dying);
    EXPECT_EQ(poseCues(Pose::Casting).sound, std::nullopt);
    EXPECT_EQ(poseCues(Pose::IdleSlowmo).figure, std::nullopt);
    EXPECT_EQ(poseCues(Pose::IdleSlowmo).sound, std::nullopt);
}

} // namespace
} // namespace tov::rules
