#pragma once

// What a finished single-player duel leaves behind: the story's progress in the shared cache,
// the record rows, and where the game goes next.

#include "duel/rules/scoring.h"

#include <string>

namespace tov {
class RecordKeeper;
class TovCache;
} // namespace tov
namespace tov::store {
class RecordStore;
}

namespace tov::duel {

struct SinglePlayerDuel {
    std::string timeStamp; // taken when the duel screen was built
    int playerCharacter = 1;
    int enemyCharacter = 1;
    int stage = 1;
    int difficulty = 3;
};

// Story victories advance `stage` (from the stage played) and `enemyai`; the sixth writes the
// story's row (stage "6") and, at Guardian, the achievement with the same time stamp. A single
// battle writes its row either way; a story defeat writes nothing. Returns the next scene:
// `contscr` after a story defeat, `sprankscr` otherwise. The rows go through `keeper` into the
// duel's store, and wait there for another try when the store refuses them.
std::string recordSinglePlayerDuel(TovCache& cache, RecordKeeper& keeper,
                                   store::RecordStore& records, const SinglePlayerDuel& duel,
                                   bool victory, const rules::FinalScores& scores);

// A victory's scores added to `smcombatScore`, `smspellScore`, `smcomboScore` and
// `smtechniqueScore`; a total never grows past the largest int.
void addStoryTotals(TovCache& cache, const rules::FinalScores& scores);

} // namespace tov::duel
