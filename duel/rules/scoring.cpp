/*
 * Keeps running counters for the player's turns and turns them into four scores at the end of the
 * duel. Plays, spells and time-outs add to the counters as they happen; finish then divides the
 * combat, spell and combo totals by calcRound, so a turn that earns nothing lowers them.
 */
#include "duel/rules/scoring.h"

#include "duel/rules/rounding.h"

#include <algorithm>

namespace tov::rules {

namespace {
constexpr int kTimeOutPenalty = 100;
constexpr int kSurvivalScore = 100;
constexpr int kHeldPointBonus = 100;
constexpr int kSpellPointWeight = 5;
constexpr int kRatioScale = 1100;

// calcRound is at least 1 after any real duel; a duel without a player turn scores 0 here
// rather than divide by zero.
int perRound(long long numerator, int calcRound) {
    return calcRound > 0 ? static_cast<int>(roundHalfUp(numerator, calcRound)) : 0;
}
} // namespace

int fullCountdown(int difficulty) {
    return 4 * std::clamp(difficulty, 1, 3);
}

void ScoreCounters::playAccepted() {
    ++roundCount;
}

void ScoreCounters::playPrepared(const PickState& picks, bool isCombo, int countdown) {
    if (isCombo) {
        ++comboScr;
    }
    timeScore += countdown;
    ++calcRound;
    combatEffScore += picks.hpVal + picks.shdVal + picks.dmgVal + kSpellPointWeight * picks.spVal;
}

void ScoreCounters::spellAccepted(int spellPointsHeld, int countdown) {
    timeScore += countdown;
    ++calcRound;
    spellPointsSpent += spellPointsHeld;
}

void ScoreCounters::timeOut() {
    ++calcRound;
    timeBonus -= kTimeOutPenalty;
}

// Call it once, as it writes timeBonus back and a second call would add the time again.
FinalScores ScoreCounters::finish(bool victory, int difficulty, int spellPointsHeld,
                                  ScoringPolicy policy) {
    const bool networked = policy == ScoringPolicy::Networked;
    survivalScore = (victory || networked) ? kSurvivalScore : 0;
    // Two time-outs bring the single-player bonus from 200 to 0, and then no saved time is added.
    if (networked || timeBonus > 0) {
        const int divisor = networked ? 3 : std::clamp(difficulty, 1, 3);
        // Equals timeBonus + timeScore / divisor with one rounding: 200 with a timeScore of 25 and
        // divisor 3 is 625 / 3, or 208.
        timeBonus = static_cast<int>(roundHalfUp(1LL * timeBonus * divisor + timeScore, divisor));
    }
    timeBonus = std::max(timeBonus, 0);
    if (victory && spellPointsSpent == 0) {
        heldSpellBonus = kHeldPointBonus * spellPointsHeld;
    }

    FinalScores scores;
    // combatEffScore / (calcRound * 2) * 100 = combatEffScore * 50 / calcRound
    scores.combatScore = perRound(50LL * combatEffScore, calcRound);
    scores.spellScore = perRound(1LL * kRatioScale * spellPointsSpent, calcRound);
    scores.comboScore = perRound(1LL * kRatioScale * comboScr, calcRound);
    scores.techniqueScore = survivalScore + timeBonus + (victory ? heldSpellBonus : 0);
    return scores;
}

} // namespace tov::rules
