#include "duel/screen/single_player_end.h"

#include "app/tovcache.h"
#include "menus/store/record_store.h"

namespace tov::duel {

namespace {
constexpr int kStoryStages = 6;
constexpr int kGuardian = 1;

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
        return "sprankscr";
    }
    if (!victory) {
        return "contscr";
    }
    const int stage = cache.getInt("stage", duel.stage) + 1;
    cache.set("stage", stage);
    cache.set("enemyai", cache.getInt("enemyai") + 1);
    if (stage > kStoryStages) {
        records.recordDuel(recordOf(duel, "Story", kStoryStages, true, scores));
        if (duel.difficulty == kGuardian) {
            records.recordAchievement(duel.timeStamp);
        }
    }
    return "sprankscr";
}

} // namespace tov::duel
