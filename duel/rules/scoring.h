#pragma once

#include "duel/rules/cards.h"

namespace tov::rules {

// The player's countdown in whole seconds: 4 at difficulty 1, 8 at 2, 12 at 3.
int fullCountdown(int difficulty);

enum class ScoringPolicy {
    SinglePlayer,
    // Time bonus always added over 3 and floored at 0 afterwards; survival 100 on either outcome.
    Networked,
};

struct FinalScores {
    int combatScore = 0, spellScore = 0, comboScore = 0, techniqueScore = 0;
};

// The counters of one duel, counted from the player's own turns only.
struct ScoreCounters {
    int timeScore = 0;
    int timeBonus = 200;
    int combatEffScore = 0;
    int comboScr = 0;
    int spellPointsSpent = 0;
    int calcRound = 0;
    int roundCount = 0;
    int survivalScore = 0;
    int heldSpellBonus = 0;

    // The play control was accepted.
    void playAccepted();
    // The play is prepared (1000 ms later): picks before any combo multiplier; countdown is the
    // value `countdown` shows by then.
    void playPrepared(const PickState& picks, bool isCombo, int countdown);
    // The spell control was accepted with this many points held and this much time left.
    void spellAccepted(int spellPointsHeld, int countdown);
    void timeOut();

    // The end of the duel: sets survivalScore, timeBonus and heldSpellBonus and gives the scores.
    // difficulty divides the time saved (1..3; the networked policy always takes 3).
    FinalScores finish(bool victory, int difficulty, int spellPointsHeld, ScoringPolicy policy);
};

} // namespace tov::rules
