/*
 * Tests how the computer opponent decides a turn. decideAiTurn takes nine draws in a fixed order,
 * sorts the five cards, picks three neighbouring ones, and then casts a spell or plays the cards
 * under the combo rule. Special draws can replace the picked cards or force a combo at the lower
 * difficulty numbers. The scripts must follow the order of the draws, because a value has no label
 * but its place.
 */
#include "duel/rules/opponent_ai.h"

#include "tests/rules/scripted_random.h"

#include <gtest/gtest.h>

namespace tov::rules {
namespace {

using test::ScriptedRandom;

// Draw values that leave a turn plain: no lucky pick, no forced combo, cards played.
constexpr int kPlainL = 50, kPlayT = 1, kSpellT = 3, kAccurate = 1, kNarrowW = 1;

// Ten below the maximum, because at full health the opponent is dealt no heal cards and the bands
// would give other kinds.
SideState hurt(int character) {
    SideState self = SideState::start(character);
    self.currHp = self.baseHp - 10;
    return self;
}

TEST(AiAccuracy, SkillStepsOneToSix) {
    const int expected[] = {80, 84, 88, 92, 96, 100};
    for (int enemyai = 1; enemyai <= 6; ++enemyai) {
        EXPECT_EQ(aiAccuracy(enemyai), expected[enemyai - 1]);
    }
}

TEST(AiTurn, DrawsLThenTThenFiveCardsThenAThenW) {
    ScriptedRandom random{kPlainL, kPlayT, 10, 20, 30, 40, 50, kAccurate, kNarrowW};
    decideAiTurn(hurt(1), {100, 3}, random);
    // The ranges tell the draws apart: T and W are from 1 to 4, the others from 1 to 100.
    const std::vector<std::pair<int, int>> order = {
        {1, 100}, {1, 4}, {1, 100}, {1, 100}, {1, 100}, {1, 100}, {1, 100}, {1, 100}, {1, 4}};
    EXPECT_EQ(random.asked, order);
}

TEST(AiTurn, HandIsSortedHighestKindFirst) {
    ScriptedRandom random{kPlainL, kPlayT, 1, 90, 40, 85, 80, kAccurate, kNarrowW};
    const AiTurn turn = decideAiTurn(hurt(1), {100, 3}, random);
    EXPECT_EQ(turn.hand, (Hand{8, 7, 6, 4, 1}));
}

// A card that would be of no use becomes kind 4. At full health 84 and 88 lose their heal; with
// three points 89 and 100 lose their spell point. One missing health point is enough for 84 to be
// a heal again.
TEST(AiTurn, NoHealCardAtFullHealthAndNoSpellCardAtThreePoints) {
    SideState full = SideState::start(1);
    {
        ScriptedRandom random{kPlainL, kPlayT, 84, 88, 90, 1, 1, kAccurate, kNarrowW};
        EXPECT_EQ(decideAiTurn(full, {100, 3}, random).hand, (Hand{8, 4, 4, 1, 1}));
    }
    full.currSP = 3;
    full.currHp -= 1;
    {
        ScriptedRandom random{kPlainL, kPlayT, 84, 89, 100, 1, 1, kAccurate, kNarrowW};
        EXPECT_EQ(decideAiTurn(full, {100, 3}, random).hand, (Hand{7, 4, 4, 1, 1}));
    }
}

TEST(AiTurn, ASecondSpellDrawGivesDamageFourAndThereIsNoLuckyHand) {
    // A first draw of 3 gives the player a fixed hand, but here the cards are still drawn. The
    // second spell draw, 89, becomes kind 4, where the player would get kind 3.
    ScriptedRandom random{3, kPlayT, 95, 89, 61, 61, 61, kAccurate, kNarrowW};
    const AiTurn turn = decideAiTurn(hurt(1), {100, 3}, random);
    EXPECT_EQ(turn.hand, (Hand{8, 5, 5, 5, 4}));
}

// The window starts at the highest card and moves down one place if A is above the accuracy, and
// one more if W is 4. With A 89 and W 4 it moves two places, from 8, 7, 6 to 6, 5, 1.
TEST(AiTurn, WindowOfTheSortedHandByAccuracyAndWindowDraws) {
    struct Case {
        int a, w;
        std::array<int, 3> picked;
    };
    // Sorted hand 8, 7, 6, 5, 1 at accuracy 88.
    const Case cases[] = {{88, 1, {8, 7, 6}}, {1, 3, {8, 7, 6}},   {88, 4, {7, 6, 5}},
                          {89, 1, {7, 6, 5}}, {100, 3, {7, 6, 5}}, {89, 4, {6, 5, 1}}};
    for (const Case& c : cases) {
        ScriptedRandom random{kPlainL, kPlayT, 90, 85, 80, 70, 1, c.a, c.w};
        const AiTurn turn = decideAiTurn(hurt(1), {aiAccuracy(3), 3}, random);
        EXPECT_EQ(turn.picked, c.picked) << "A " << c.a << ", W " << c.w;
    }
}

TEST(AiTurn, PickedCardsMakeTheTotals) {
    ScriptedRandom random{kPlainL, kPlayT, 90, 85, 80, 70, 1, kAccurate, 4};
    const AiTurn turn = decideAiTurn(hurt(1), {100, 3}, random);
    EXPECT_EQ(turn.picks.hpVal, 5);
    EXPECT_EQ(turn.picks.shdVal, 5);
    EXPECT_EQ(turn.picks.dmgVal, 5);
    EXPECT_EQ(turn.picks.spVal, 0);
    EXPECT_FALSE(turn.castsSpell);
    EXPECT_EQ(turn.play.damage, 5);
}

TEST(AiTurn, LuckyPickOnlyBelowDifficultyThree) {
    struct Case {
        int difficulty;
        int shdVal, dmgVal;
    };
    // The draws give 5, 5, 4, 4, 1, so an ordinary pick deals 5 + 5 + 4 = 14. Below difficulty 3
    // the lucky pick replaces it with three shield cards, 3 x 5 = 15, for this character.
    const Case cases[] = {{3, 0, 14}, {2, 15, 0}, {1, 15, 0}};
    for (const Case& c : cases) {
        ScriptedRandom random{14, kPlayT, 61, 61, 40, 40, 1, kAccurate, kNarrowW};
        const AiTurn turn = decideAiTurn(hurt(2), {100, c.difficulty}, random); // "Shield"
        EXPECT_EQ(turn.picks.shdVal, c.shdVal) << "difficulty " << c.difficulty;
        EXPECT_EQ(turn.picks.dmgVal, c.dmgVal) << "difficulty " << c.difficulty;
    }
    for (const auto& [character, kind] : {std::pair{1, 7}, {3, 5}}) {
        ScriptedRandom random{81, kPlayT, 1, 1, 1, 1, 1, kAccurate, kNarrowW};
        const AiTurn turn = decideAiTurn(hurt(character), {100, 2}, random);
        EXPECT_EQ(turn.picked, (std::array<int, 3>{kind, kind, kind}));
    }
}

TEST(AiTurn, ForcedComboAtGuardian) {
    struct Case {
        int prevDmg;
        int damage, hpVal, shdVal, spVal;
    };
    // The picked cards are 8, 7, 6: heal 5, shield 5, one spell point.
    const Case cases[] = {{12, 18, 0, 0, 0}, {8, 12, 5, 5, 1},  {1, 2, 5, 5, 1},
                          {10, 15, 5, 5, 1}, {11, 17, 0, 0, 0}, {15, 23, 0, 0, 0}};
    for (const Case& c : cases) {
        SideState self = hurt(3);
        self.prevDmg = c.prevDmg;
        self.currSP = 2;
        // T = 3 with 2 points would cast for a "Damage" character; the forced combo comes first.
        ScriptedRandom random{24, kSpellT, 90, 85, 80, 1, 1, kAccurate, kNarrowW};
        const AiTurn turn = decideAiTurn(self, {100, 1}, random);
        EXPECT_FALSE(turn.castsSpell);
        EXPECT_TRUE(turn.play.isCombo) << c.prevDmg;
        EXPECT_EQ(turn.play.damage, c.damage) << c.prevDmg;
        EXPECT_EQ(turn.play.hpVal, c.hpVal) << c.prevDmg;
        EXPECT_EQ(turn.play.shdVal, c.shdVal) << c.prevDmg;
        EXPECT_EQ(turn.play.spVal, c.spVal) << c.prevDmg;
    }
}

TEST(AiTurn, NoForcedComboAfterNoDamageOrAboveFifteenOrBelowGuardian) {
    struct Case {
        int prevDmg, difficulty;
    };
    for (const Case& c : {Case{0, 1}, Case{16, 1}, Case{11, 2}, Case{11, 3}}) {
        SideState self = hurt(3);
        self.prevDmg = c.prevDmg;
        // The cards are 4, 4, 4, so the normal damage is 12. No previous damage in the cases
        // equals 12, so an ordinary combo cannot hide the result.
        ScriptedRandom random{42, kPlayT, 40, 40, 40, 1, 1, kAccurate, kNarrowW};
        const AiTurn turn = decideAiTurn(self, {100, c.difficulty}, random);
        EXPECT_EQ(turn.play.damage, 12) << c.prevDmg << " at " << c.difficulty;
        EXPECT_FALSE(turn.play.isCombo) << c.prevDmg << " at " << c.difficulty;
    }
}

TEST(AiTurn, SpellDecisionByStrategyDrawAndSpellType) {
    struct Case {
        int character, health, points, t;
        bool casts;
    };
    // Casting needs T of at least 3 and at least two points. Character 3 then casts at any health
    // tested, while the others also need health at or below half: 47 casts and 48 does not for a
    // maximum of 94, and 50 casts for a maximum of 100.
    const Case cases[] = {
        {3, 85, 2, 3, true},  {3, 85, 3, 4, true}, {3, 85, 1, 4, false}, {3, 10, 2, 2, false},
        {1, 48, 2, 3, false}, {1, 47, 2, 4, true}, {1, 20, 1, 3, false}, {1, 20, 3, 1, false},
        {2, 48, 3, 3, false}, {2, 47, 2, 3, true}, {9, 50, 2, 4, true},  {8, 48, 2, 4, true},
        {8, 49, 2, 4, false},
    };
    for (const Case& c : cases) {
        SideState self = SideState::start(c.character);
        self.currHp = c.health;
        self.currSP = c.points;
        ScriptedRandom random{kPlainL, c.t, 1, 1, 1, 1, 1, kAccurate, kNarrowW};
        EXPECT_EQ(decideAiTurn(self, {100, 3}, random).castsSpell, c.casts)
            << "character " << c.character << ", health " << c.health << ", points " << c.points
            << ", T " << c.t;
    }
}

TEST(AiTurn, CardsFollowTheComboRuleAgainstItsOwnLastDamage) {
    SideState self = hurt(3);
    self.prevDmg = 9;
    // 19, 20 and 36 are kind 3, so the cards make 9, equal to the previous damage, and 13.5
    // becomes 14.
    ScriptedRandom random{kPlainL, kPlayT, 19, 20, 36, 1, 1, kAccurate, kNarrowW};
    const AiTurn turn = decideAiTurn(self, {100, 3}, random);
    EXPECT_TRUE(turn.play.isCombo);
    EXPECT_EQ(turn.play.damage, 14);
}

} // namespace
} // namespace tov::rules
