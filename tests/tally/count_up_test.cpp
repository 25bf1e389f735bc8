#include "results/tally/count_up.h"

#include <gtest/gtest.h>

#include <vector>

namespace tov::results {
namespace {

TEST(CountUp, StepsAreTheValueOverHundredTenTwoThenItself) {
    using Steps = std::array<std::int64_t, kCountUpStepsPerSlot>;
    const std::vector<std::pair<std::int64_t, Steps>> cases{
        {5, {0, 1, 3, 5}},
        {250, {3, 25, 125, 250}},
        {0, {0, 0, 0, 0}},
        {1, {0, 0, 1, 1}},
        {49, {0, 5, 25, 49}},
        {50, {1, 5, 25, 50}},
        {1499, {15, 150, 750, 1499}},
    };
    for (const auto& [value, steps] : cases)
        EXPECT_EQ(countUpSteps(value), steps) << value;
}

TEST(CountUp, StepTimesOfTheFiveSlots) {
    const std::vector<std::vector<int>> cases{
        // slot, step, ms after the display was built
        {0, 0, 2000}, {0, 1, 2075}, {0, 3, 2225}, {1, 0, 2375},
        {3, 3, 3350}, {4, 0, 3500}, {4, 3, 3725},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countUpStepMs(c[0], c[1]), c[2]) << "slot " << c[0] << " step " << c[1];
    EXPECT_EQ(countUpFinalMs(), 3725);
}

TEST(RoundedQuotient, HalvesGoUp) {
    const std::vector<std::vector<std::int64_t>> cases{
        // value, divisor, rounded
        {5, 2, 3}, {4, 2, 2}, {149, 100, 1}, {150, 100, 2}, {7, 3, 2}, {8, 3, 3}, {-5, 2, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundedQuotient(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

TEST(StoryAverage, SumOverTheStagesWonSoFar) {
    const std::vector<std::vector<std::int64_t>> cases{
        // sum, stage to be fought next, shown
        {850, 2, 850},  // one stage won: the sum itself
        {3000, 7, 500}, // six won
        {3003, 7, 501}, // 500.5 rounds up
        {3002, 7, 500}, // 500.33 rounds down
        {45, 3, 23},    // 22.5 rounds up
        {100, 1, 100},  // no stage won yet counts as one
    };
    for (const auto& c : cases)
        EXPECT_EQ(storyAverage(c[0], static_cast<int>(c[1])), c[2]) << c[0] << " at stage " << c[1];
}

} // namespace
} // namespace tov::results
