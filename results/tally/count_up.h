#pragma once

#include <array>
#include <cstdint>

namespace tov::results {

// A count-up shows each value in four steps, 75 ms apart, with 150 ms between one slot's last
// step and the next slot's first; the first step comes 2000 ms after the display is built.
inline constexpr int kCountUpStartMs = 2000;
inline constexpr int kCountUpStepMs = 75;
inline constexpr int kCountUpSlotGapMs = 150;
inline constexpr int kCountUpStepsPerSlot = 4;
// Combat, spell, combo, technique, total.
inline constexpr int kCountUpSlots = 5;

// Nearest whole number to value / divisor, halves up (divisor above 0).
std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor);

// The four values a slot shows: value / 100, value / 10, value / 2 (each rounded) and value.
std::array<std::int64_t, kCountUpStepsPerSlot> countUpSteps(std::int64_t value);

// When step 0..3 of slot 0.. is shown, counted from when the display was built.
constexpr int countUpStepMs(int slot, int step) {
    return kCountUpStartMs +
           slot * ((kCountUpStepsPerSlot - 1) * kCountUpStepMs + kCountUpSlotGapMs) +
           step * kCountUpStepMs;
}

// When the last slot's final value is shown: 3725 ms for the five slots of a results screen.
constexpr int countUpFinalMs(int slots = kCountUpSlots) {
    return countUpStepMs(slots - 1, kCountUpStepsPerSlot - 1);
}

// A story's shown score: the sum over the stages won so far (`stage` - 1 of them, the stage
// to be fought next being `stage`) averaged and rounded halves up. A divisor below 1 counts
// as 1.
std::int64_t storyAverage(std::int64_t sum, int stage);

} // namespace tov::results
