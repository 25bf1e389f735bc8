#pragma once

// Everything fixed when a duel screen is built. The single-player and the networked duel are
// the same screen with different values here and a different OpponentSource.

#include "duel/rules/scoring.h"

namespace tov {
class TovCache;
class Random;
} // namespace tov

namespace tov::duel {

inline constexpr int kNetworkedCardBack = 13;

struct DuelConfig {
    int playerCharacter = 1; // roster index 1..9
    int enemyCharacter = 2;  // roster index 1..9; the same as the player's only online
    int stage = 1;           // 1..6: the stage picture and its music
    int difficulty = 3;      // 1..3 single player (4, 5 online: shown nowhere, stored only)
    bool playerStarts = true;

    int countdownSeconds = 12;         // 4, 8 or 12; the countdown ticks one time more than this
    int cardBackFrame = 9;             // card-sheet frame of the hand's backs: 9, 10, 11 or 13
    bool opponentUsesPvpSheet = false; // the opponent on its own figure sheet, marked as such
    bool thinkIndicator = false;       // shown while the opponent's turn waits
    bool finalBattleBanner = false;    // the story's last stage shows its banner at the opening
    bool growStoryTotals = true;       // victories add to the `sm` totals of the shared cache
    bool quitAlertOnBack = true;       // the back key asks whether to quit; not against a peer
    rules::ScoringPolicy scoring = rules::ScoringPolicy::SinglePlayer;
};

// The single-player duel from the shared cache: `playerchoice`, `stage`, `difficulty` and, in a
// story, `slot1`..`slot6`. Outside a story the opponent is drawn (1..9, again until it differs
// from the player's), then the coin (1..2, 1: the player starts).
DuelConfig singlePlayerConfig(const TovCache& cache, Random& random);

} // namespace tov::duel
