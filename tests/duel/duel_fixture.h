#pragma once

#include "tests/support/harness.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tov::test {

// How a test duel is set up through the shared cache, as the set-up screens would leave it.
struct DuelSetup {
    int player = 1;
    int enemy = 2; // drawn for a single battle; the story's slot otherwise
    int stage = 1;
    int difficulty = 3;
    bool story = false;
    int enemyai = 6;
    bool playerStarts = true;
};

// The band draw (1..100) that gives a card of this kind.
int drawFor(int kind);

inline bool contains(const std::vector<std::string>& sounds, const std::string& sound) {
    return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
}

// A headless game on the duel screen, with helpers to script its draws and play its turns.
class DuelTest : public ::testing::Test {
  protected:
    TestGame game;

    // The scenes a duel leaves for stand in as empty screens, so a test can follow it there.
    DuelTest();
    // An empty screen under this scene's name.
    void standIn(const std::string& scene);

    // Sets the cache, queues the opponent and coin draws and goes to the duel screen. The
    // clock then stands at the start of the opening.
    void startDuel(const DuelSetup& setup);
    // Runs the opening up to the first turn (5000 ms).
    void skipOpening();

    // Queues the player's next hand (no lucky draw) by kinds, position 1..5.
    void queueHand(const std::array<int, 5>& kinds);
    // Queues the computer's next turn: L, T, the five card draws by kind, A, W.
    void queueAiTurn(const std::array<int, 5>& kinds, int t = 1, int l = 50, int a = 1, int w = 1);
    // Queues the throw of a floating damage number.
    void queueThrow(int r = 75) { game.push({r}); }

    // Waits through the deal (2000 ms), drops its sounds from the journal and picks the cards at
    // these positions.
    void pick(const std::vector<int>& positions);
    void tapPlay() { ASSERT_TRUE(game.tapObject("doneHitZone")); }
    void tapSpell() { ASSERT_TRUE(game.tapObject("spellHitZone")); }

    nlohmann::json state() { return game.inspect(); }
    int hp(const char* side) { return state()[side]["currHp"].get<int>(); }
    // The named object's field, or null when it is not shown.
    nlohmann::json field(const std::string& object, const std::string& key);
    // Sounds started since the last call.
    std::vector<std::string> sounds() { return TestGame::played(game.audio()); }
    // Advances until the scene changes or maxMs pass; the scene then.
    std::string waitLeave(long long maxMs);
    // Advances in steps of 10 ms until the duel is in this phase; false after maxMs.
    bool waitPhase(const std::string& phase, long long maxMs);
    // A whole player turn: waits through the deal, picks the three positions and plays them.
    void playTurn(const std::vector<int>& positions);
    // Saves the stage as name.png in the folder TOV_SCREENSHOTS names, when it is set.
    void screenshot(const std::string& name);
};

} // namespace tov::test
