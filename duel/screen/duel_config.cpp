#include "duel/screen/duel_config.h"

#include "app/tovcache.h"
#include "duel/rules/roster.h"
#include "engine/core/random.h"

#include <algorithm>

namespace tov::duel {

DuelConfig singlePlayerConfig(const TovCache& cache, Random& random) {
    DuelConfig c;
    c.playerCharacter = std::clamp(cache.getInt("playerchoice", 1), 1, rules::kCharacterCount);
    c.stage = std::clamp(cache.getInt("stage", 1), 1, 6);
    c.difficulty = std::clamp(cache.getInt("difficulty", 3), 1, 3);
    const bool story = cache.getText("gamemode") == "Story";
    if (story) {
        c.enemyCharacter = std::clamp(cache.getInt("slot" + std::to_string(c.stage), 5), 1,
                                      rules::kCharacterCount);
    } else {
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
