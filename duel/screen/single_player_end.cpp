#include "duel/screen/single_player_end.h"

#include "app/scene_names.h"
#include "app/tovcache.h"
#include "store/record_store.h"

#include <climits>
#include <utility>

namespace tov::duel {

namespace {
constexpr int kStoryStages = 6;
constexpr int kGuardian = 1;

// Cache values may come from a script; a counter stops at the largest int rather than wrap.
int grown(int value, int by) {
    return static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(value) + by));
}

store::DuelRecord recordOf(const SinglePlayerDuel& duel, const std::string& gamemode, int stage,
                           bool victory, const rules::FinalScores& scores) {
    store::DuelRecord r;
    r.timestamp = duel.timeStamp;
    r.playerchar = duel.playerCharacter;
    r.enemychar = duel.enemyCharacter;
    r.gamemode = gamemode;
    r.difficulty = duel.difficulty;
    r.stage = stage;
    r.outcome.assign(1, victory ? 'V' : 'D');
    r.scores = {scores.combatScore, scores.spellScore, scores.comboScore, scores.techniqueScore};
    return r;
}
} // namespace

std::string recordSinglePlayerDuel(TovCache& cache, store::RecordStore& records,
                                   const SinglePlayerDuel& duel, bool victory,
                                   const rules::FinalScores& scores) {
    if (cache.getText("gamemode") != "Story") {
        records.recordDuel(recordOf(duel, "Single Battle", duel.stage, victory, scores));
        return scenes::kSinglePlayerResults;
    }
    if (!victory) {
        return scenes::kContinue;
    }
    const int stage = duel.stage + 1;
    cache.set("stage", stage);
    cache.set("enemyai", grown(cache.getInt("enemyai"), 1));
    if (stage > kStoryStages) {
        records.recordDuel(recordOf(duel, "Story", kStoryStages, true, scores));
        if (duel.difficulty == kGuardian) {
            records.recordAchievement(duel.timeStamp);
        }
    }
    return scenes::kSinglePlayerResults;
}

void addStoryTotals(TovCache& cache, const rules::FinalScores& scores) {
    for (const auto& [field, add] : {std::pair{"smcombatScore", scores.combatScore},
                                     {"smspellScore", scores.spellScore},
                                     {"smcomboScore", scores.comboScore},
                                     {"smtechniqueScore", scores.techniqueScore}}) {
        cache.set(field, grown(cache.getInt(field), add));
    }
}

} // namespace tov::duel
