#pragma once

#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov::test {

// The screens the selects lead to are stood in for by empty screens that discard the others
// (as every screen does), so these tests see where a select goes and what it leaves behind
// without running the next screen.
inline const std::vector<std::string> kStandIns = {"spgamescreen", "mpgamescreen", "stybegin",
                                                   "directconnect", "mprumble"};
void addStandIns(TestGame& game);

// Puts the game on `scene` freshly built, with the cache fields the title screen would have
// written (the title is built first, so its reset and its own draws come before them), and
// `draws` queued for the select's own draws. Gives the audio journal of the build; the
// journal is empty afterwards.
nlohmann::json enter(TestGame& game, const std::string& scene, const nlohmann::json& fields,
                     const std::vector<int>& draws = {});

// The page a player sees; fails the test unless exactly one page is shown.
struct ShownPage {
    int number = 0;
    std::string image;
};
ShownPage shownPage(TestGame& game);

// Taps a named zone, failing the test when it is not on screen.
void tapZone(TestGame& game, const std::string& name);

// Sound files started since the last look at the journal.
std::vector<std::string> soundsSince(TestGame& game);

class SelectTest : public ::testing::Test {
  protected:
    SelectTest() {
        addStandIns(game);
        game.skipLogo();
    }
    TestGame game;
};

} // namespace tov::test
