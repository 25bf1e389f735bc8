/*
 * Draws the story's opponents by rejection: a random first pass, then redraws for each slot that
 * clashes.
 */
#include "menus/select/story_opponents.h"

#include "duel/rules/roster.h"

#include <algorithm>

namespace tov {

std::array<int, kStoryStages> drawStoryOpponents(Random& random, int playerChoice) {
    std::array<int, kStoryStages> slots{};
    for (int i = 0; i < kStoryStages - 1; ++i)
        slots[i] = random.range(1, rules::kCharacterCount);
    slots[kStoryStages - 1] = kFinalFoe;
    for (int i = 0; i < kStoryStages - 1; ++i) {
        // Only slots before i count, so draws of 2, 2, 7 keep the first 2 and redraw the second.
        // At most six characters are ruled out at once (the player's, 5 and four earlier slots),
        // so a free one remains among the nine.
        auto taken = [&](int c) {
            return c == playerChoice || c == kFinalFoe ||
                   std::find(slots.begin(), slots.begin() + i, c) != slots.begin() + i;
        };
        while (taken(slots[i]))
            slots[i] = random.range(1, rules::kCharacterCount);
    }
    return slots;
}

} // namespace tov
