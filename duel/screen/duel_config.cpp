#include "duel/screen/duel_config.h"

#include "app/cache_fields.h"
#include "app/tovcache.h"
#include "duel/rules/roster.h"
#include "engine/core/random.h"

#include <string>

namespace tov::duel {

DuelConfig singlePlayerConfig(const TovCache& cache, Random& random) {
    DuelConfig c;
    c.playerCharacter = field::playerCharacter.read(cache);
    c.stage = field::duelStage.read(cache);
    c.difficulty = field::singlePlayerDifficulty.read(cache);
    const bool story = field::gameMode.read(cache) == field::GameMode::Story;
    if (story) {
        c.enemyCharacter = field::storySlots[static_cast<size_t>(c.stage - 1)].read(cache);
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
