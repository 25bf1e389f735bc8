#pragma once

#include "app/record_keeper.h"
#include "duel/rules/opponent_ai.h"
#include "duel/screen/opponent_source.h"
#include "duel/screen/single_player_end.h"
#include "store/record_store.h"

#include <optional>

namespace tov::duel {

// The single-player duel's opponent: the computer decides each of its turns 750 ms after the
// turn begins, and the duel's end is recorded in the game record store opened with the screen.
class ComputerOpponent : public OpponentSource {
  public:
    // `stage`: the stage the duel is played on, as its record and the story's progress take it.
    ComputerOpponent(rules::AiSkill skill, int stage, RecordKeeper& keeper);

    void attach(DuelControl& duel) override;
    void opponentTurn() override;
    void duelDecided(const DuelResult& result) override;
    void leaving() override;
    nlohmann::json inspect() const override;

  private:
    rules::AiSkill skill_;
    int stage_;
    RecordKeeper& keeper_;
    std::optional<store::RecordStore> records_;
    std::optional<rules::AiTurn> lastTurn_;
};

} // namespace tov::duel
