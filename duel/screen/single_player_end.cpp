#include "duel/screen/single_player_end.h"

#include "app/cache_fields.h"
#include "app/record_keeper.h"
#include "app/scene_names.h"
#include "app/tovcache.h"
#include "store/record_store.h"

#include <climits>
#include <utility>
#include <vector>

namespace tov::duel {

namespace {
using field::GameMode;

constexpr int kGuardian = 1;

// Totals may come from a script; one stops at the largest int rather than wrap.
int grown(int value, int by) {
    // Added as long long because an int sum would overflow before the cap could apply: INT_MAX
    // plus 1 stays INT_MAX.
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

std::string recordSinglePlayerDuel(TovCache& cache, RecordKeeper& keeper,
                                   store::RecordStore& records, const SinglePlayerDuel& duel,
                                   bool victory, const rules::FinalScores& scores) {
    if (field::gameMode.read(cache) != GameMode::Story) {
        keeper.write(records, {recordOf(duel, field::text(GameMode::SingleBattle), duel.stage,
                                        victory, scores)});
        return scenes::kSinglePlayerResults;
    }
    if (!victory) {
        return scenes::kContinue;
    }
    const int stage = duel.stage + 1;
    field::stage.write(cache, stage);
    field::enemyAi.write(cache, field::enemyAi.read(cache) + 1);
    if (stage > field::kStageCount) {
        std::vector<RecordKeeper::Row> rows{
            recordOf(duel, field::text(GameMode::Story), field::kStageCount, true, scores)};
        if (duel.difficulty == kGuardian) {
            rows.push_back(AchievementRow{duel.timeStamp});
        }
        keeper.write(records, std::move(rows));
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
