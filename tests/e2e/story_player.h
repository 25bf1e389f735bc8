#pragma once

#include "tests/support/harness.h"

#include <array>
#include <string>
#include <vector>

namespace tov::test {

// Plays the story through the real screens the way a player does: taps a control once its
// screen's gate is open, and scripts the draws so that each duel goes the way the test wants.
class StoryPlayer {
  public:
    explicit StoryPlayer(TestGame& game) : game_(game) {}

    // Advances until `scene` is current, faded in and with its gate open; false after maxMs.
    bool waitGate(const std::string& scene, long long maxMs = 60000);
    // Waits for the gate, then taps the named object. A failure is reported to the test.
    void tapWhenReady(const std::string& scene, const std::string& object);

    // From the title's main page through Story and a difficulty ("initiate", "normal",
    // "guardian") to the story's character select, choosing `character` with the opponents of
    // stages 1 to 5 drawn as `opponents` (all different, none the player's or 5).
    void startStory(const std::string& difficulty, int character,
                    const std::array<int, 5>& opponents);
    // Passes the introduction's three panels.
    void passIntroduction();

    // Scripts the draws of the coming duel (the loading screen prepares it, so call this before
    // the screen ahead of it leaves): in a win the player deals 15 a turn with three damage 5
    // cards (a combo every other turn) against three damage 1 cards until the opponent of
    // `stage` falls; in a loss the player lets every turn time out while the opponent deals
    // 15 a turn.
    void queueWin(int stage);
    void queueLoss();
    // Follows the loading screen into the duel, notes what they show, plays the hands of a
    // scripted win, and waits for the duel's end.
    void playDuel();
    // Taps OK on the result screen once its count-up has finished.
    void acceptResults() { tapWhenReady("sprankscr", "okHitZone"); }

    // What each duel played showed, in the order they were played.
    struct DuelSeen {
        int stage = 0;
        int opponent = 0;
        std::string loadingPicture;
        std::string background; // the stage picture
        std::string music;      // on channel 1
        bool finalBattleBanner = false;
    };
    const std::vector<DuelSeen>& duelsSeen() const { return duelsSeen_; }

  private:
    void pushHand(int damageKind);
    void pushOpponentTurn(int damageKind);
    void pushThrow();

    TestGame& game_;
    std::string sceneSeen_;
    long long seenSince_ = 0;
    bool playersPick_ = false;
    std::vector<DuelSeen> duelsSeen_;
};

} // namespace tov::test
