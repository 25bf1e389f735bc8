#pragma once

#include "app/record_keeper.h"
#include "app/replay.h"
#include "app/settings.h"
#include "duel/screen/duel_config.h"
#include "duel/screen/opponent_source.h"
#include "online/protocol/duel_protocol.h"
#include "online/relaylink/relaylink.h"
#include "store/record_store.h"

#include <memory>
#include <optional>
#include <string>

namespace tov {
class Display;
}

namespace tov::online {

// Who meets whom in a networked duel, from the shared cache as the lobby left it.
struct PeerLink {
    std::string clientId;
    std::string enemyId;
    std::string channel;       // the host's private channel
    bool playerStarts = false; // this device hosts and takes the first turn
};

// The networked duel's opponent: the other device, over the relay. Its turns arrive as
// acknowledged messages, the player's go out the same way, a keep-alive watches for silence,
// and at the end both sides swap scores and each records its own row.
class PeerOpponent : public duel::OpponentSource {
  public:
    PeerOpponent(const GameSettings& settings, Display& display, PeerLink peer,
                 RecordKeeper& keeper, replay::Recorder& replays);
    ~PeerOpponent() override;

    void attach(duel::DuelControl& duel) override;
    void openingStarts() override;
    void turnStarts() override;
    void opponentTurn() override;
    void playerPlayed(const rules::CardPlay& play) override;
    void playerCast() override;
    void playerTimedOut() override;
    void duelDecided(const duel::DuelResult& result) override;
    void leaving() override;
    nlohmann::json inspect() const override;

  private:
    void onMessage(const nlohmann::json& message);
    void publish(const nlohmann::json& message);
    void startRepeats();
    void keepAlive();
    void resolveOpponentTurn(const TurnValues& turn);
    void recordWhenBothScoresAreIn();
    void waitForOpponentScores();

    const GameSettings& settings_;
    Display& display_;
    PeerLink peer_;
    RecordKeeper& keeper_;
    replay::Recorder& replays_;

    std::unique_ptr<relaylink::RelayLink> link_;
    uint64_t pollListener_ = 0;
    std::optional<store::RecordStore> records_;
    DuelLockstep lockstep_;
    TimerId keepAliveTimer_ = 0;
    TimerId repeatTimer_ = 0;
    TimerId scoreWaitTimer_ = 0;

    std::optional<duel::DuelResult> ownResult_;
    bool recorded_ = false;
};

// `mpgamescreen`'s duel: the players' choices, the host's stage and turn, and the networked
// duel's rules (12 s countdown, card back 13, the opponent's marked sheet, the think indicator,
// the networked scoring, no story totals).
duel::DuelConfig networkedConfig(const TovCache& cache);

} // namespace tov::online
