/*
 * Checks that GameRandom repeats its draws for a given seed, stays inside the asked range, and
 * serves queued values before drawn ones.
 */
#include "engine/core/game_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace tov {
namespace {

TEST(GameRandom, SameSeedSameDrawsAndEveryDrawInsideItsRange) {
    GameRandom a(42), b(42);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = a.range(1, 6);
        ASSERT_EQ(v, b.range(1, 6));
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        // Both bounds belong to the range, so 2000 draws from six values should meet each of them.
        sawLo |= v == 1;
        sawHi |= v == 6;
    }
    EXPECT_TRUE(sawLo && sawHi);
}

TEST(GameRandom, QueuedDrawsComeFirstAndAMisfitIsRefusedWithAnError) {
    GameRandom r(1);
    for (int v : {3, 100, 7})
        r.push(v);
    EXPECT_EQ(r.range(1, 10), 3);
    // The misfit is used up and replaced by a value in range, so the 7 behind it comes next.
    const int replacement = r.range(1, 10); // 100 does not fit 1..10
    EXPECT_GE(replacement, 1);
    EXPECT_LE(replacement, 10);
    EXPECT_EQ(r.range(1, 10), 7);
    const auto errors = r.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("100"), std::string::npos);
    // Taking the errors also empties the list.
    EXPECT_TRUE(r.takeErrors().empty());
}

TEST(GameRandom, ReseedingDropsTheQueue) {
    GameRandom r(1), fresh(9);
    r.push(5);
    r.seed(9);
    EXPECT_EQ(r.queued(), 0u);
    // Equal to a fresh generator's first draw, so reseeding resets the whole state as well as the
    // queue.
    EXPECT_EQ(r.range(1, 1000000), fresh.range(1, 1000000));
}

} // namespace
} // namespace tov
