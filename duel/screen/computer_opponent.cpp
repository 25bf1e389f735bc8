#include "duel/screen/computer_opponent.h"

#include "app/tovcache.h"

namespace tov::duel {

namespace {
constexpr TimeMs kDecisionDelayMs = 750;
constexpr double kEndDim = 0.75;
constexpr TimeMs kEndDimMs = 6000;
} // namespace

ComputerOpponent::ComputerOpponent(rules::AiSkill skill, int stage, RecordKeeper& keeper)
    : skill_(skill), stage_(stage), keeper_(keeper) {}

void ComputerOpponent::attach(DuelControl& control) {
    OpponentSource::attach(control);
    records_.emplace(keeper_.open());
    // Tables the title screen has not made yet (a duel started straight from a script) are
    // made here, so the duel's row is not lost.
    records_->createTables();
}

void ComputerOpponent::opponentTurn() {
    duel().after(kDecisionDelayMs, [this] {
        // Decided when the delay ends, from the enemy's state at that moment, and kept for
        // inspect.
        lastTurn_ = rules::decideAiTurn(duel().state().enemy, skill_, duel().random());
        if (lastTurn_->castsSpell) {
            duel().opponentCasts();
        } else {
            duel().opponentPlays(lastTurn_->play);
        }
    });
}

void ComputerOpponent::duelDecided(const DuelResult& result) {
    const rules::DuelState& state = duel().state();
    SinglePlayerDuel played;
    played.timeStamp = duel().timeStamp();
    played.playerCharacter = state.player.character;
    played.enemyCharacter = state.enemy.character;
    played.stage = stage_;
    played.difficulty = skill_.difficulty;
    const std::string next = recordSinglePlayerDuel(duel().cache(), keeper_, *records_, played,
                                                    result.victory, result.scores);
    duel().fadeEndLayer(kEndDim, kEndDimMs, [this, next] { duel().leaveTo(next); });
}

void ComputerOpponent::leaving() {
    records_.reset();
}

nlohmann::json ComputerOpponent::inspect() const {
    nlohmann::json out = {{"aiAccuracy", skill_.accuracy}, {"difficulty", skill_.difficulty}};
    // Before the first decision there is no turn to report, so the key is left out.
    if (lastTurn_) {
        out["lastAiTurn"] = {{"hand", lastTurn_->hand},
                             {"picked", lastTurn_->picked},
                             {"castsSpell", lastTurn_->castsSpell},
                             {"damage", lastTurn_->play.damage},
                             {"isCombo", lastTurn_->play.isCombo}};
    }
    return out;
}

} // namespace tov::duel
