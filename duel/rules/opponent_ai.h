#pragma once

#include "duel/rules/cards.h"
#include "duel/rules/duel_state.h"
#include "engine/core/random.h"

#include <array>

namespace tov::rules {

// `enemyai` 1..6 gives a pick accuracy of 80..100 (values outside are taken as the nearest).
int aiAccuracy(int enemyai);

struct AiSkill {
    int accuracy = 100; // aiAccuracy
    int difficulty = 3; // 1 Guardian (hardest) .. 3 Initiate
};

// One turn of the computer, decided in full before anything is shown.
struct AiTurn {
    Hand hand{};                 // sorted, highest kind first
    std::array<int, 3> picked{}; // the three kinds it plays
    PickState picks;             // their totals
    bool castsSpell = false;     // then `play` is unused and the picks are dropped
    CardPlay play;               // the card play after the combo rule (or the forced combo)
};

// The computer's turn for the side `self`. Draws, in this order: L 1..100, T 1..4, the five
// cards 1..100 each, A 1..100 and W 1..4.
AiTurn decideAiTurn(const SideState& self, const AiSkill& skill, Random& random);

} // namespace tov::rules
