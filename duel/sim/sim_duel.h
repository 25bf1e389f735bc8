#pragma once

#include "duel/rules/duel_state.h"
#include "duel/rules/opponent_ai.h"
#include "duel/rules/scoring.h"
#include "engine/core/random.h"

#include <optional>

namespace tov::sim {

// Duels that reach this many turns are stopped and counted as draws.
inline constexpr int kMaxTurns = 1000;

struct DuelSetup {
    int playerCharacter = 1;
    int enemyCharacter = 2;
    int enemyai = 6;    // skill step of both computer players
    int difficulty = 3; // 1..3, for both players and for the player side's scores
};

struct DuelResult {
    std::optional<rules::Side> winner; // none: a draw at kMaxTurns
    int turns = 0;                     // turns of both sides
    rules::FinalScores playerScores;   // the player side's scores; zero for a draw
};

// One complete duel between two computer players, resolved step by step through the same
// schedules the duel screen runs. A coin decides who starts.
DuelResult simulateDuel(const DuelSetup& setup, Random& random);

} // namespace tov::sim
