#include "menus/select/story_opponents.h"

#include "engine/core/game_random.h"

#include <gtest/gtest.h>

#include <set>

namespace tov {
namespace {

TEST(StoryOpponents, RedrawsInStageOrderAgainstThePlayerFiveAndEarlierSlots) {
    GameRandom random(1);
    // First pass 1,5,3,3,9; then slot1: 1 (player) -> 5 -> 2; slot2: 5 -> 2 (slot1) -> 4;
    // slot3 keeps 3; slot4: 3 (slot3) -> 6; slot5 keeps 9.
    for (int v : {1, 5, 3, 3, 9, 5, 2, 2, 4, 6})
        random.push(v);
    auto slots = drawStoryOpponents(random, 1);
    EXPECT_EQ(slots, (std::array<int, 6>{2, 4, 3, 6, 9, 5}));
    EXPECT_EQ(random.queued(), 0u);
    EXPECT_TRUE(random.takeErrors().empty());
}

TEST(StoryOpponents, FiveDifferentFoesNeverThePlayerNorFiveOverManySeeds) {
    // Every remaining character turns up at every stage over enough draws.
    std::array<std::set<int>, 5> seenAt;
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        GameRandom random(seed);
        int player = static_cast<int>(seed % 8) + 1;
        if (player >= 5)
            ++player; // the story never lets the player take 5
        auto slots = drawStoryOpponents(random, player);
        ASSERT_EQ(slots[5], 5) << "seed " << seed;
        std::set<int> foes(slots.begin(), slots.begin() + 5);
        ASSERT_EQ(foes.size(), 5u) << "seed " << seed;
        for (int i = 0; i < 5; ++i) {
            ASSERT_GE(slots[i], 1);
            ASSERT_LE(slots[i], 9);
            ASSERT_NE(slots[i], player) << "seed " << seed;
            ASSERT_NE(slots[i], 5) << "seed " << seed;
            if (player == 1)
                seenAt[i].insert(slots[i]);
        }
    }
    for (const auto& seen : seenAt)
        EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 6, 7, 8, 9}));
}

} // namespace
} // namespace tov
