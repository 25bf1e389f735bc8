/*
 * Builds a single-player duel's settings from values in the shared cache, replacing those that are
 * out of range, and draws what is left to chance.
 */
#include "duel/screen/duel_config.h"

#include "app/tovcache.h"
#include "duel/rules/roster.h"
#include "engine/core/random.h"

#include <string>

namespace tov::duel {

namespace {
int orDefault(int value, int lo, int hi, int fallback) {
    return value >= lo && value <= hi ? value : fallback;
}
} // namespace

DuelConfig singlePlayerConfig(const TovCache& cache, Random& random) {
    DuelConfig c;
    // A value the set-up screens never leave (a script's mistake) falls back to the default.
    c.playerCharacter = orDefault(cache.getInt("playerchoice"), 1, rules::kCharacterCount, 1);
    c.stage = orDefault(cache.getInt("stage"), 1, 6, 1);
    c.difficulty = orDefault(cache.getInt("difficulty"), 1, 3, 3);
    const bool story = cache.getText("gamemode") == "Story";
    if (story) {
        // The slot follows the corrected stage: a cached stage of 9 becomes 1 and so reads slot1.
        c.enemyCharacter =
            orDefault(cache.getInt("slot" + std::to_string(c.stage)), 1, rules::kCharacterCount, 5);
    } else {
        // A repeated draw uses up another random number, so with a fixed seed it also shifts the
        // starting-side draw below.
        do {
            c.enemyCharacter = random.range(1, rules::kCharacterCount);
        } while (c.enemyCharacter == c.playerCharacter);
    }
    c.playerStarts = random.range(1, 2) == 1;
    c.countdownSeconds = rules::fullCountdown(c.difficulty);
    c.cardBackFrame = 12 - c.difficulty; // 9 at Initiate, 10 at Normal, 11 at Guardian
    c.finalBattleBanner = story && c.stage == 6;
    return c;
}

} // namespace tov::duel
