/*
 * Rounds in whole numbers for the count-up's steps and a story's average.
 */
#include "results/tally/count_up.h"

#include <algorithm>

namespace tov::results {

namespace {
std::int64_t floorQuotient(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    // Division cuts toward zero, so -7 / 2 gives -3 and is lowered to -4.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}
} // namespace

std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
    // floor(value / divisor + 1/2), in whole numbers.
    return floorQuotient(2 * value + divisor, 2 * divisor);
}

std::array<std::int64_t, kCountUpStepsPerSlot> countUpSteps(std::int64_t value) {
    return {roundedQuotient(value, 100), roundedQuotient(value, 10), roundedQuotient(value, 2),
            value};
}

std::int64_t storyAverage(std::int64_t sum, int stage) {
    return roundedQuotient(sum, std::max(stage - 1, 1));
}

} // namespace tov::results
