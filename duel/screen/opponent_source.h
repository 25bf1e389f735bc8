#pragma once

// Where the duel screen's opponent comes from. One screen class runs every duel; the computer
// opponent of the single-player duel and the peer of the networked duel are two sources behind
// this interface, and everything else that differs between the two is in DuelConfig.

#include "duel/rules/duel_state.h"
#include "duel/rules/scoring.h"
#include "engine/core/scheduler.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tov {
class TovCache;
class Random;
} // namespace tov

namespace tov::duel {

// How the duel was decided, handed to the source once the scores are computed.
struct DuelResult {
    bool victory = false;       // the device's player won
    rules::FinalScores scores;  // already written to the shared cache
    rules::PickState lastPicks; // the totals the player picked in the last own turn
};

// What a source may do with the screen it serves. Every call runs on the event thread; timers
// made here belong to the screen and end with it, so a source never outlives its callbacks.
class DuelControl {
  public:
    virtual ~DuelControl() = default;

    // Both sides as the screen holds them (`enemyCurrHp` is state().enemy.currHp, and so on).
    virtual const rules::DuelState& state() const = 0;
    // The record timestamp taken when the screen was built.
    virtual const std::string& timeStamp() const = 0;
    // The screen is the scene the game is on (false once it is being left).
    virtual bool isCurrentScene() const = 0;

    // The opponent's action of its turn, resolved on the opponent's side. A card play is taken
    // as it stands (its damage already after the combo rule); a spell at the opponent's spell
    // points (none held: the turn passes). Either ends in the turn hand-over. An action that
    // comes while the player's own action is still being resolved is held and taken as soon as
    // the opponent's turn begins; once the duel is decided, actions are ignored.
    virtual void opponentPlays(const rules::CardPlay& play) = 0;
    virtual void opponentCasts() = 0;
    // The opponent passed its turn: the player's turn starts at once, without a resolution.
    virtual void opponentSkips() = 0;

    // The opponent vanished: the HUD goes, "DISCONNECTED!!!" shows over the end layer, which
    // darkens over 2000 ms, then the game returns to the title. Nothing is recorded.
    virtual void opponentLost() = 0;

    // Ending the duel (after DuelResult was handed over): the end layer (black) fades to
    // `alpha` over `ms` (exponential ease-out), then `then` runs; leaveTo goes to the next scene
    // with the usual 250 ms fade.
    virtual void fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then) = 0;
    virtual void leaveTo(const std::string& scene) = 0;
    // Runs fn once the victory or defeat banner has played and holds its last frame.
    virtual void whenBannerHolds(std::function<void()> fn) = 0;

    // The screen's own timers (they end with the screen).
    virtual TimerId after(TimeMs ms, std::function<void()> fn) = 0;
    virtual TimerId every(TimeMs ms, int count, std::function<void(int pass)> fn) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual TovCache& cache() = 0;
    virtual Random& random() = 0;
};

// The opponent's side of the duel. The screen calls these at fixed moments of its flow:
//
//   attach        once, when the screen is built (before the opening)
//   openingStarts the opening begins (the networked source starts its keep-alive here)
//   turnStarts    every turn start, before either side's turn is set up (the networked source
//                 subscribes its relay client here)
//   opponentTurn  the opponent's turn has begun (its figure casts, the pick state is clear, and
//                 with DuelConfig::thinkIndicator the indicator shows). The source must
//                 eventually call opponentPlays, opponentCasts or opponentSkips.
//   playerPlayed  the player's card play was prepared and its resolution started
//   playerCast    the player's spell was accepted and its resolution started
//   playerTimedOut the player's countdown ran out (the hand-over follows 1000 ms later)
//   duelDecided   the banner shows and the scores are computed and in the shared cache; the
//                 source ends the duel from here, through fadeEndLayer and leaveTo
//   leaving       the screen's exit phase
//
// A networked source must: send "turn" from playerPlayed (the CardPlay values: hpV, shdV, spV,
// fcomb = damage, isComb = isCombo) and from playerCast (isSpell), send "skip" from
// playerTimedOut, repeat them every second until acknowledged (its own timers through
// DuelControl), feed accepted peer messages to opponentPlays / opponentCasts / opponentSkips,
// run the keep-alive and call opponentLost when it runs out, and at duelDecided send its scores,
// write the record when the peer's arrive, and leave for the online results.
class OpponentSource {
  public:
    virtual ~OpponentSource() = default;

    virtual void attach(DuelControl& duel) { duel_ = &duel; }
    virtual void openingStarts() {}
    virtual void turnStarts() {}
    virtual void opponentTurn() = 0;
    virtual void playerPlayed(const rules::CardPlay& /*play*/) {}
    virtual void playerCast() {}
    virtual void playerTimedOut() {}
    virtual void duelDecided(const DuelResult& result) = 0;
    virtual void leaving() {}

    // Extra fields for the automation's "inspect" of the screen.
    virtual nlohmann::json inspect() const { return nlohmann::json::object(); }

  protected:
    DuelControl& duel() const { return *duel_; }

  private:
    DuelControl* duel_ = nullptr;
};

} // namespace tov::duel
