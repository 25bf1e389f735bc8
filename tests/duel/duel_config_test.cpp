/*
 * Checks how singlePlayerConfig turns the cached set-up and a few random draws into a duel's
 * settings. ScriptedRandom hands out the listed numbers in order and records the range of each
 * request, so a test fixes both the draws and their sequence.
 */
#include "duel/screen/duel_config.h"

#include "app/tovcache.h"
#include "tests/rules/scripted_random.h"

#include <gtest/gtest.h>

namespace tov::duel {
namespace {

using test::ScriptedRandom;

TovCache cacheFor(const char* gamemode, int player, int stage, int difficulty) {
    TovCache c;
    c.set("gamemode", gamemode);
    c.set("playerchoice", player);
    c.set("stage", stage);
    c.set("difficulty", difficulty);
    return c;
}

TEST(SinglePlayerConfig, TheOpponentIsDrawnAgainUntilItDiffersThenTheCoin) {
    // The player is 3, so both 3s are thrown away and 7 becomes the opponent. The last number is
    // the coin, where 2 lets the opponent start.
    ScriptedRandom random{3, 3, 7, 2};
    const DuelConfig c = singlePlayerConfig(cacheFor("Single Battle", 3, 2, 3), random);
    EXPECT_EQ(c.playerCharacter, 3);
    EXPECT_EQ(c.enemyCharacter, 7);
    EXPECT_FALSE(c.playerStarts);
    EXPECT_EQ(random.asked, (std::vector<std::pair<int, int>>{{1, 9}, {1, 9}, {1, 9}, {1, 2}}));
    EXPECT_EQ(c.stage, 2);
    EXPECT_FALSE(c.finalBattleBanner) << "only the story's last stage";
}

TEST(SinglePlayerConfig, TheStoryTakesTheStagesSlotAndOnlyTossesTheCoin) {
    TovCache cache = cacheFor("Story", 1, 6, 1);
    cache.set("slot6", 5);
    // One number is enough: the opponent comes from slot6, so the 1 is already the coin and the
    // player starts.
    ScriptedRandom random{1};
    const DuelConfig c = singlePlayerConfig(cache, random);
    EXPECT_EQ(c.enemyCharacter, 5);
    EXPECT_TRUE(c.playerStarts);
    EXPECT_TRUE(c.finalBattleBanner);
}

TEST(SinglePlayerConfig, DifficultySetsTheCountdownAndTheCardBack) {
    // Each row holds difficulty, countdown seconds and card back frame.
    const std::array<std::array<int, 3>, 3> cases{{{3, 12, 9}, {2, 8, 10}, {1, 4, 11}}};
    for (const auto& [difficulty, seconds, back] : cases) {
        // 2 differs from player 1 and is accepted at once; 1 is the coin.
        ScriptedRandom random{2, 1};
        const DuelConfig c =
            singlePlayerConfig(cacheFor("Single Battle", 1, 1, difficulty), random);
        EXPECT_EQ(c.difficulty, difficulty);
        EXPECT_EQ(c.countdownSeconds, seconds) << difficulty;
        EXPECT_EQ(c.cardBackFrame, back) << difficulty;
        EXPECT_EQ(c.scoring, rules::ScoringPolicy::SinglePlayer);
        EXPECT_TRUE(c.growStoryTotals);
        EXPECT_FALSE(c.thinkIndicator);
        EXPECT_FALSE(c.opponentUsesPvpSheet);
    }
}

TEST(SinglePlayerConfig, ValuesNoSetUpLeavesFallBackToTheDefaults) {
    ScriptedRandom random{4, 1};
    // Player 0, stage 9 and difficulty 0 are replaced by 1, 1 and 3, and difficulty 3 brings its
    // 12 seconds.
    const DuelConfig c = singlePlayerConfig(cacheFor("Single Battle", 0, 9, 0), random);
    EXPECT_EQ(c.playerCharacter, 1);
    EXPECT_EQ(c.enemyCharacter, 4);
    EXPECT_EQ(c.stage, 1);
    EXPECT_EQ(c.difficulty, 3);
    EXPECT_EQ(c.countdownSeconds, 12);
}

} // namespace
} // namespace tov::duel
