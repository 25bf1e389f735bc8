#pragma once

#include "app/screen.h"
#include "duel/rules/cards.h"
#include "duel/rules/resolution.h"
#include "duel/rules/scoring.h"
#include "duel/screen/duel_config.h"
#include "duel/screen/opponent_source.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tov::duel {

class DuelView;

// What a duel screen is built with, made as the screen is built: the duel starts there, with its
// replay and its first draws, not where its scene is made (the loading screen makes the duel's
// scene seconds before it shows it).
struct DuelSetup {
    DuelConfig config;
    std::unique_ptr<OpponentSource> source;
};

// The duel screen: set-up, the opening, alternating turns with the player's hand and countdown,
// each action resolved on timers with its animations and sounds, and the end with its banners
// and scores. The opponent's turns come from the source; how the duel ends (record, next scene)
// is the source's too.
class DuelScreen : public Screen, private DuelControl {
  public:
    DuelScreen(AppContext& app, std::function<DuelSetup()> setUp);
    ~DuelScreen() override;

    nlohmann::json inspect() const override;

  protected:
    void build() override;
    void leaving() override;
    void tearDown() override;

  private:
    enum class Phase { Opening, PlayerTurn, OpponentTurn, Resolving, Ended, Lost };

    // DuelControl
    const rules::DuelState& state() const override { return duel_; }
    const std::string& timeStamp() const override { return timeStamp_; }
    bool isCurrentScene() const override;
    void opponentPlays(const rules::CardPlay& play) override;
    void opponentCasts() override;
    void opponentSkips() override;
    // True when the opponent's turn waits for its action; otherwise holds it for that turn.
    bool opponentMayAct(std::function<void()> action);
    void opponentLost() override;
    void fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then) override;
    void leaveTo(const std::string& scene) override;
    void whenBannerHolds(std::function<void()> fn) override;
    TimerId after(TimeMs ms, std::function<void()> fn) override { return Screen::after(ms, fn); }
    TimerId every(TimeMs ms, int count, std::function<void(int)> fn) override {
        return Screen::every(ms, count, fn);
    }
    void cancel(TimerId id) override { Screen::cancel(id); }
    TovCache& cache() override { return Screen::cache(); }
    Random& random() override { return Screen::random(); }

    // The flow.
    void playBegin();
    void runGame();
    void startPlayerTurn();
    void startOpponentTurn();
    void countdownTick();
    void tapCard(int position);
    void tapPlay();
    void tapSpell();
    void preparePlayerPlay();
    void removePlayerHand();
    void resetRound();
    void finishGame(rules::Side winner);
    void showBanner(bool victory);
    void recordTurn();

    // Resolution on timers.
    void resolve(rules::Schedule schedule);
    void cancelPendingSteps();
    void runStep(const rules::Step& step);
    // One of the sounds the screen loaded; channel 0: any free one.
    void play(const Asset& sound, int channel = 0);

    const SceneManager& scenes_;
    std::function<DuelSetup()> setUp_;
    DuelConfig config_;
    std::unique_ptr<OpponentSource> source_;
    std::unique_ptr<DuelView> view_;
    std::unordered_map<const Asset*, SoundId> sounds_; // by catalogue entry

    rules::DuelState duel_;
    rules::PickState picks_;
    rules::PickState lastPlayerPicks_;
    rules::Hand hand_{};
    rules::ScoreCounters counters_;
    bool playerTurn_ = true;
    bool cardsTakeTaps_ = false;
    int countdown_ = 0;
    TimerId countdownTimer_ = 0;
    std::vector<TimerId> pendingSteps_;
    Phase phase_ = Phase::Opening;
    std::string timeStamp_;
    std::function<void()> heldOpponentAction_;
    std::function<void()> bannerHolds_;
    bool bannerHeld_ = false;
    bool firstTurn_ = true;
};

} // namespace tov::duel
