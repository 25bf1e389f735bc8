/*
 * Tests how the player's hand is dealt, how picked cards add up, and when the play and spell
 * controls accept a tap. ScriptedRandom feeds drawPlayerHand fixed draws: one lucky draw first,
 * then five card draws unless the lucky draw already settled the hand. The picking tests share one
 * fixed hand and a PickState that tapCard changes and playAccepted reads.
 */
#include "duel/rules/cards.h"

#include "tests/rules/scripted_random.h"

#include <gtest/gtest.h>

namespace tov::rules {
namespace {

using test::ScriptedRandom;

constexpr int kNotLucky = 1;

// Both ends of each band are tested, so a limit that is off by one changes a kind. The bands cover
// 1 to 100 without a gap.
TEST(PlayerHand, BandsGiveTheirKinds) {
    struct Case {
        int draw, kind;
    };
    const Case cases[] = {{1, 1},  {6, 1},  {7, 2},  {18, 2}, {19, 3}, {36, 3}, {37, 4}, {60, 4},
                          {61, 5}, {78, 5}, {79, 6}, {83, 6}, {84, 7}, {88, 7}, {89, 8}, {100, 8}};
    for (const Case& c : cases) {
        // The first band card of a non-lucky hand; the rest are damage 1.
        ScriptedRandom random{kNotLucky, c.draw, 1, 1, 1, 1};
        EXPECT_EQ(drawPlayerHand(SpellType::Heal, random)[0], c.kind) << "draw " << c.draw;
    }
}

TEST(PlayerHand, SecondSpellCardTurnsIntoDamageThree) {
    // 95 gives the spell card. 89 and 100 also fall in the spell band, but the hand already holds
    // one, so both become kind 3. The hand keeps the order of the draws.
    ScriptedRandom random{kNotLucky, 95, 89, 40, 100, 2};
    EXPECT_EQ(drawPlayerHand(SpellType::Damage, random), (Hand{8, 3, 4, 3, 1}));
}

TEST(PlayerHand, LuckyDrawGivesTheFixedHandOfTheSpellTypeAndNoBandDraws) {
    struct Case {
        int draw;
        SpellType t;
        Hand hand;
    };
    const Case cases[] = {
        {3, SpellType::Heal, {5, 7, 7, 7, 5}},    {8, SpellType::Shield, {5, 6, 6, 6, 5}},
        {14, SpellType::Damage, {2, 5, 5, 5, 4}}, {15, SpellType::Heal, {5, 7, 7, 7, 5}},
        {79, SpellType::Shield, {5, 6, 6, 6, 5}}, {81, SpellType::Damage, {2, 5, 5, 5, 4}}};
    for (const Case& c : cases) {
        ScriptedRandom random{c.draw};
        EXPECT_EQ(drawPlayerHand(c.t, random), c.hand) << "lucky draw " << c.draw;
        // One request in total shows that the fixed hand is returned before a card is drawn.
        EXPECT_EQ(random.asked.size(), 1u);
    }
}

TEST(PlayerHand, NearMissesOfTheLuckySetDealFromTheBands) {
    // These values sit right beside 3, 14, 15, 79 and 81. Six requests follow, one lucky draw and
    // five cards, and 70 is kind 5.
    for (int draw : {2, 4, 13, 16, 78, 80, 82}) {
        ScriptedRandom random{draw, 70, 70, 70, 70, 70};
        EXPECT_EQ(drawPlayerHand(SpellType::Heal, random), (Hand{5, 5, 5, 5, 5})) << draw;
        ASSERT_EQ(random.asked.size(), 6u);
        for (const auto& asked : random.asked) {
            EXPECT_EQ(asked, std::make_pair(1, 100));
        }
    }
}

TEST(PickState, CardsAddToTheirTotals) {
    PickState picks;
    // Kinds 1 to 5 add their own number as damage, 6 adds 5 shield, 7 adds 5 health and 8 adds one
    // spell point. Damage here is 1 + 5 = 6.
    for (int kind : {1, 5, 6, 7, 8, 8}) {
        picks.addCard(kind);
    }
    EXPECT_EQ(picks.dmgVal, 6);
    EXPECT_EQ(picks.shdVal, 5);
    EXPECT_EQ(picks.hpVal, 5);
    EXPECT_EQ(picks.spVal, 2);
    picks.removeCard(5);
    picks.removeCard(8);
    EXPECT_EQ(picks.dmgVal, 1);
    EXPECT_EQ(picks.spVal, 1);
}

class Picking : public ::testing::Test {
  protected:
    const Hand hand{2, 6, 7, 8, 4};
    PickState picks;
};

// Positions count from 1, so positions 1 and 5 hold kinds 2 and 4 and give 6 damage. The refused
// fourth tap must change neither flag nor totals; unpicking position 2 takes its 5 shield away
// again and frees a place for position 3.
TEST_F(Picking, AFourthCardCannotBePickedUntilOneIsUnpicked) {
    EXPECT_EQ(tapCard(picks, hand, 1, true), TapResult::Picked);
    EXPECT_EQ(tapCard(picks, hand, 2, true), TapResult::Picked);
    EXPECT_EQ(tapCard(picks, hand, 5, true), TapResult::Picked);
    EXPECT_EQ(tapCard(picks, hand, 3, true), TapResult::Ignored);
    EXPECT_FALSE(picks.cpThree);
    EXPECT_EQ(picks.selections, 3);
    EXPECT_EQ(picks.dmgVal, 6);
    EXPECT_EQ(picks.shdVal, 5);
    EXPECT_EQ(picks.hpVal, 0);

    EXPECT_EQ(tapCard(picks, hand, 2, true), TapResult::Unpicked);
    EXPECT_FALSE(picks.cpTwo);
    EXPECT_EQ(picks.shdVal, 0);
    EXPECT_EQ(tapCard(picks, hand, 3, true), TapResult::Picked);
    EXPECT_TRUE(picks.cpThree);
    EXPECT_EQ(picks.hpVal, 5);
    EXPECT_EQ(picks.selections, 3);
}

TEST_F(Picking, NothingMovesWhileTheGateIsOff) {
    EXPECT_EQ(tapCard(picks, hand, 1, false), TapResult::Ignored);
    EXPECT_EQ(picks.selections, 0);
    ASSERT_EQ(tapCard(picks, hand, 1, true), TapResult::Picked);
    // With the gate off a picked card cannot be put back either.
    EXPECT_EQ(tapCard(picks, hand, 1, false), TapResult::Ignored);
    EXPECT_TRUE(picks.cpOne);
    EXPECT_EQ(picks.dmgVal, 2);
}

TEST_F(Picking, PlayControlTakesExactlyThreeAndOnlyWithTheGateOn) {
    for (int position = 1; position <= 3; ++position) {
        EXPECT_FALSE(playAccepted(picks, true)) << picks.selections << " picked";
        tapCard(picks, hand, position, true);
    }
    EXPECT_TRUE(playAccepted(picks, true));
    EXPECT_FALSE(playAccepted(picks, false));
}

TEST(SpellControl, NeedsOneSpellPointAndTheGate) {
    EXPECT_FALSE(spellAccepted(0, true));
    for (int points = 1; points <= 3; ++points) {
        EXPECT_TRUE(spellAccepted(points, true));
        EXPECT_FALSE(spellAccepted(points, false));
    }
}

} // namespace
} // namespace tov::rules
