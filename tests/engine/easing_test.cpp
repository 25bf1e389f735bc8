/*
 * Checks the easing curves against values worked out at the quarter points, and the lookup from
 * names to curves. Both tests walk the same table, so a new row is covered by both.
 */
#include "engine/core/easing.h"

#include <gtest/gtest.h>

namespace tov {
namespace {

struct EasingCase {
    const char* name;
    Easing easing;
    // Expected results at progress 0.25, 0.5 and 0.75. For example, inQuad at 0.25 is 0.25
    // squared, 0.0625, and inExpo at 0.5 is 2^-5, 0.03125.
    double quarter, half, threeQuarters;
};

// Values of the usual curves: quadratic, and exponential with base 2^10.
const EasingCase kCases[] = {
    {"linear", Easing::Linear, 0.25, 0.5, 0.75},
    {"inQuad", Easing::InQuad, 0.0625, 0.25, 0.5625},
    {"outQuad", Easing::OutQuad, 0.4375, 0.75, 0.9375},
    {"inOutQuad", Easing::InOutQuad, 0.125, 0.5, 0.875},
    {"inExpo", Easing::InExpo, 0.0055242717, 0.03125, 0.1767766953},
    {"outExpo", Easing::OutExpo, 0.8232233047, 0.96875, 0.9944757283},
    {"inOutExpo", Easing::InOutExpo, 0.015625, 0.5, 0.984375},
};

TEST(Easing, EndPointsAreExactAndMidpointsFollowTheCurve) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Compared exactly: the plain exponential 2^(10(t-1)) gives about 0.001 at 0, so the end
        // points need their own handling or objects would miss their targets.
        EXPECT_EQ(ease(c.easing, 0.0), 0.0);
        EXPECT_EQ(ease(c.easing, 1.0), 1.0);
        EXPECT_NEAR(ease(c.easing, 0.25), c.quarter, 1e-9);
        EXPECT_NEAR(ease(c.easing, 0.5), c.half, 1e-9);
        EXPECT_NEAR(ease(c.easing, 0.75), c.threeQuarters, 1e-9);
        // Progress outside 0..1 holds the end points.
        EXPECT_EQ(ease(c.easing, -0.5), 0.0);
        EXPECT_EQ(ease(c.easing, 1.5), 1.0);
    }
}

TEST(Easing, NamesMapToCurves) {
    for (const auto& c : kCases) {
        Easing e = Easing::Linear;
        ASSERT_TRUE(easingFromName(c.name, e)) << c.name;
        EXPECT_EQ(e, c.easing) << c.name;
    }
    // Starts from a value other than the first curve, to show that an unknown name leaves the
    // output untouched.
    Easing e = Easing::OutQuad;
    EXPECT_FALSE(easingFromName("bounce", e));
    EXPECT_EQ(e, Easing::OutQuad);
}

} // namespace
} // namespace tov
