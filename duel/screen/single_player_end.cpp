#include "duel/screen/single_player_end.h"

#include "app/cache_fields.h"
#include "app/scene_names.h"
#include "app/tovcache.h"
#include "store/record_store.h"

#include <climits>
#include <utility>

namespace tov::duel {

namespace {
using field::GameMode;

constexpr int kGuardian = 1;

// Totals may come from a script; one stops at the largest int rather than wrap.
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
    if (field::gameMode.read(cache) != GameMode::Story) {
        records.recordDuel(
            recordOf(duel, field::text(GameMode::SingleBattle), duel.stage, victory, scores));
        return scenes::kSinglePlayerResults;
    }
    if (!victory) {
        return scenes::kContinue;
    }
    const int stage = duel.stage + 1;
    field::stage.write(cache, stage);
    field::enemyAi.write(cache, field::enemyAi.read(cache) + 1);
    if (stage > field::kStageCount) {
        records.recordDuel(
            recordOf(duel, field::text(GameMode::Story), field::kStageCount, true, scores));
        if (duel.difficulty == kGuardian) {
            records.recordAchievement(duel.timeStamp);
        }
    }
    return scenes::kSinglePlayerResults;
}

void addStoryTotals(TovCache& cache, const rules::FinalScores& scores) {
    for (const auto& [total, add] : {std::pair{field::smCombatScore, scores.combatScore},
                                     {field::smSpellScore, scores.spellScore},
                                     {field::smComboScore, scores.comboScore},
                                     {field::smTechniqueScore, scores.techniqueScore}}) {
        total.write(cache, grown(total.read(cache), add));
    }
}

} // namespace tov::duel
