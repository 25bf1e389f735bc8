#include "engine/core/frame_pacer.h"

#include <gtest/gtest.h>

namespace tov {
namespace {

constexpr int64_t kCap = FramePacer::kCapUs;

// Runs `frames` frames that each take `workUs`, waiting as told; the time the last one ends.
int64_t run(FramePacer& pacer, int frames, int64_t workUs, int64_t start = 0) {
    int64_t now = start;
    for (int i = 0; i < frames; ++i) {
        now += workUs;
        now += pacer.waitAfterFrame(now);
    }
    return now;
}

TEST(FramePacer, ShortFramesRunAtSixtyOnAGridThatDoesNotDrift) {
    FramePacer pacer(0, false);
    // 600 frames of 1.3 ms each: ten seconds, not a frame more, whatever each frame took.
    const int64_t end = run(pacer, 600, 1300);
    EXPECT_NEAR(static_cast<double>(end), 600.0 * kCap, static_cast<double>(kCap));
}

TEST(FramePacer, ALateFrameIsNotFollowedByABurst) {
    FramePacer pacer(60, false);
    int64_t now = run(pacer, 10, 1000);
    now += 250000; // a stall of a quarter second
    EXPECT_EQ(pacer.waitAfterFrame(now), 0);
    // The next frame waits for a whole period again instead of running at once to catch up.
    now += 1000;
    EXPECT_GT(pacer.waitAfterFrame(now), kCap - 2000);
}

TEST(FramePacer, FollowsTheRefreshOnlyWhenPresentsAreSeenToWaitForIt) {
    const struct {
        const char* what;
        int hz;
        bool vsyncAsked;
        int64_t presentUs;
        int64_t period;
    } cases[] = {
        {"vsync at 144 Hz", 144, true, 3000, 1000000 / 144},
        {"vsync asked, presents return at once", 144, true, 100, kCap},
        {"no vsync asked", 144, false, 3000, kCap},
        {"a 30 Hz display waiting", 30, true, 15000, 1000000 / 30},
        {"a 30 Hz display not waiting", 30, true, 100, 1000000 / 30},
        {"no refresh given", 0, true, 3000, kCap},
    };
    for (const auto& c : cases) {
        FramePacer pacer(c.hz, c.vsyncAsked);
        for (int i = 0; i < FramePacer::kProbePresents; ++i)
            pacer.presentTook(c.presentUs);
        EXPECT_EQ(pacer.periodUs(), c.period) << c.what;
    }
}

} // namespace
} // namespace tov
