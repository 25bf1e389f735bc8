#pragma once

#include "social/fake_social_network.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tov::test {

// Shared-cache fields to write, in order.
using Fields = std::vector<std::pair<std::string, nlohmann::json>>;

// A headless game taken straight to one of the result screens, with the shared cache as a
// finished duel leaves it and a recording social network in place of the real one.
class ResultsScreenTest : public ::testing::Test {
  protected:
    ResultsScreenTest();

    // Writes the fields and goes to `scene` at once; the scene's clock starts there.
    void open(const std::string& scene, const Fields& fields = {});
    // Milliseconds since the scene was built.
    long long sinceOpen();
    // Advances to `ms` after the scene was built.
    void advanceTo(long long ms);

    // The whole number a number display shows, read off its ten sprites; nullopt when the
    // display shows nothing (all blank, or hidden).
    std::optional<long long> shown(const std::string& display) const;
    // The sequence of a visible sprite, or "" when it is hidden or missing.
    std::string sequenceOf(const std::string& name) const;
    bool visible(const std::string& name) const { return !game.object(name).is_null(); }
    std::string turnState() { return game.inspect().value("turnState", ""); }
    // Sounds started since the last call.
    std::vector<std::string> sounds() { return TestGame::played(game.audio()); }
    std::vector<std::string> alertMessages();
    // Closes every alert with its "OK".
    void dismissAlerts();

    TestGame game;
    std::shared_ptr<social::FakeSocialNetwork> network;

  private:
    long long openedAt_ = 0;
};

// The single-battle cache of a duel with these four scores.
Fields singleBattle(int difficulty, std::array<int, 4> scores);

} // namespace tov::test
