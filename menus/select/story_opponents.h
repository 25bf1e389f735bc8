#pragma once

#include "engine/core/random.h"

#include <array>

namespace tov {

inline constexpr int kStoryStages = 6;
// The story's last opponent: never the player's choice there, and locked on the other
// selects until the story is won.
inline constexpr int kFinalFoe = 5;

// The story's opponents of stages 1 to 6 for the player's character: the first five all
// different, never the player's and never character 5; the sixth always 5. All five are drawn
// first and then drawn again in stage order while they clash, so every order of five of the
// seven remaining characters is equally likely.
std::array<int, kStoryStages> drawStoryOpponents(Random& random, int playerChoice);

} // namespace tov
