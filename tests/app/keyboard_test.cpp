#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tov::test {
namespace {

using nlohmann::json;

// Driver commands that bring a screen to the moment a row presses its key.
using SetUp = std::vector<std::string>;

const SetUp kTitleMenu = {"advance 6500"};
const SetUp kOnePlayerPage = {"advance 6500", "tapobj 1player", "advance 4000"};
// A single battle, `ms` after it was entered: its opening takes 5000 ms, the deal 2000 ms.
SetUp duelAt(int ms) {
    return {"set playerchoice 1",
            "set stage 1",
            "set difficulty 3",
            "set enemyai 6",
            "set gamemode \"Single Battle\"",
            "rng push 2 1", // the opponent, then the coin: the player starts
            "goto spgamescreen",
            "advance " + std::to_string(ms)};
}
const SetUp kDuelTurn = duelAt(7000);
const SetUp kRoomCode = {"set gamemode \"Direct Link\"", "set channel \"\"", "goto directconnect",
                         "advance 300"};

SetUp with(SetUp first, const SetUp& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// What a player could see or hear change: the scene, the screen's state, the shared cache,
// every object shown, the sounds since the set-up, the alerts and the links opened.
json outcome(TestGame& game) {
    game.advance(1500);
    return {{"inspect", game.inspect()},          {"cache", game.command("cache")},
            {"objects", game.command("objects")}, {"audio", game.audio()},
            {"alerts", game.command("alerts")},   {"urls", game.command("urls")}};
}

void prepare(TestGame& game, const SetUp& setUp) {
    game.skipLogo();
    for (const std::string& line : setUp)
        ASSERT_FALSE(game.command(line).contains("error")) << line;
    game.audio();
}

struct KeyCase {
    std::string screen; // the scene the row starts on, as the trace shows it
    SetUp setUp;
    std::string key;
    std::string control; // the object a tap would land on
    bool acts;           // whether that tap does anything at that moment
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.screen << ": " << c.key << " as a tap on " << c.control;
}

class KeyStandsForATap : public ::testing::TestWithParam<KeyCase> {};

// Three games from one seed: one presses the key, one taps the control, one does neither. The
// key and the tap must end alike, and unlike doing nothing exactly where the tap acts.
TEST_P(KeyStandsForATap, AsATapOnTheControlItNames) {
    const KeyCase& c = GetParam();
    TestGame pressed, tapped, idle;
    prepare(pressed, c.setUp);
    prepare(tapped, c.setUp);
    prepare(idle, c.setUp);

    const json handled = pressed.command("key " + c.key + " down")["handled"];
    pressed.command("key " + c.key + " up");
    const json taken = tapped.command("tapobj " + c.control)["taken"];
    EXPECT_EQ(handled, taken);

    const json byKey = outcome(pressed);
    EXPECT_EQ(byKey, outcome(tapped));
    if (c.acts)
        EXPECT_NE(byKey, outcome(idle));
    else
        EXPECT_EQ(byKey, outcome(idle));
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, KeyStandsForATap,
    ::testing::Values(
        // The title's menu pages: digits take the entries, Backspace is the back button.
        KeyCase{"titlescreen", kTitleMenu, "1", "1player", true},
        KeyCase{"titlescreen", kTitleMenu, "2", "2players", true},
        KeyCase{"titlescreen", kTitleMenu, "3", "howtoplay", true},
        KeyCase{"titlescreen", kOnePlayerPage, "2", "singlebattle", true},
        KeyCase{"titlescreen", kOnePlayerPage, "backspace", "dbuttonObjectZone", true},
        // The main page has no back; an entry already taken closes the gate for the others.
        KeyCase{"titlescreen", kTitleMenu, "backspace", "dbuttonObjectZone", false},
        KeyCase{"titlescreen", with(kTitleMenu, {"tapobj 1player"}), "2", "2players", false},
        // The selects: Left and Right page, Enter confirms.
        KeyCase{"charselect", {"goto charselect", "advance 500"}, "right", "forwardHitZone", true},
        KeyCase{"charselect", {"goto charselect", "advance 500"}, "left", "backHitZone", true},
        KeyCase{"charselect", {"goto charselect", "advance 500"}, "enter", "okHitZone", true},
        KeyCase{
            "stageselect", {"goto stageselect", "advance 500"}, "right", "SSforwardHitZone", true},
        KeyCase{"stageselect", {"goto stageselect", "advance 500"}, "enter", "SSokHitZone", true},
        // The duel: 1-5 pick and unpick, Enter plays, S casts.
        KeyCase{"spgamescreen", kDuelTurn, "1", "card1", true},
        KeyCase{"spgamescreen", kDuelTurn, "5", "card5", true},
        KeyCase{"spgamescreen", with(kDuelTurn, {"tapobj card2"}), "2", "card2", true},
        KeyCase{"spgamescreen", with(kDuelTurn, {"tapobj card1", "tapobj card2", "tapobj card3"}),
                "enter", "doneHitZone", true},
        KeyCase{"spgamescreen", kDuelTurn, "enter", "doneHitZone", true}, // refused: a sound
        KeyCase{"spgamescreen", kDuelTurn, "s", "spellHitZone", true},    // no points: a sound
        // While the cards are dealt they take no taps.
        KeyCase{"spgamescreen", duelAt(5500), "1", "card1", false},
        // Results and statistics: Enter is OK, Left and Right page.
        KeyCase{"sprankscr",
                {"set gamemode \"Single Battle\"", "set difficulty 3", "goto sprankscr",
                 "advance 6000"},
                "enter",
                "okHitZone",
                true},
        KeyCase{"statrankscr", {"goto statrankscr", "advance 2000"}, "right", "nextButton", true},
        KeyCase{"statrankscr", {"goto statrankscr", "advance 2000"}, "left", "prevButton", true},
        KeyCase{"statrankscr", {"goto statrankscr", "advance 2000"}, "enter", "okHitZone", true},
        // The story's arrow: Enter, once it is shown.
        KeyCase{"stybegin",
                {"set stage 0", "goto stybegin", "advance 2100"},
                "enter",
                "nextButton",
                true},
        KeyCase{"tovcredits", {"goto tovcredits", "advance 10100"}, "enter", "nextButton", true},
        // The room-code keypad: letters type, Backspace deletes, Enter confirms.
        KeyCase{"directconnect", kRoomCode, "q", "keyQ", true},
        KeyCase{"directconnect", kRoomCode, "m", "keyM", true},
        KeyCase{"directconnect", with(kRoomCode, {"tapobj keyQ", "advance 300"}), "backspace",
                "deleteButton", true},
        KeyCase{"directconnect", kRoomCode, "enter", "okButton", true}, // too short: a sound
        // A lit key closes the gate until it goes dark.
        KeyCase{"directconnect", with(kRoomCode, {"tapobj keyQ"}), "w", "keyW", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        return info.param.screen + "_" + std::to_string(info.index);
    });

// An alert holds the keyboard: Enter takes its last button, Escape (the back key) its first,
// and no other key reaches the screen beneath.
TEST(KeyboardOnAnAlert, EnterTakesTheLastButtonEscapeTheFirst) {
    struct Case {
        std::vector<std::string> keys;
        bool alertShown, exits;
    };
    for (const Case& c :
         {Case{{"enter"}, false, true}, Case{{"back"}, false, false}, Case{{"1"}, true, false}}) {
        SCOPED_TRACE(c.keys.front());
        TestGame game;
        prepare(game, kTitleMenu);
        game.command("key back down");
        game.command("key back up");
        ASSERT_EQ(game.command("alerts")["alerts"].size(), 1u);
        for (const std::string& key : c.keys) {
            game.command("key " + key + " down");
            game.command("key " + key + " up");
        }
        EXPECT_EQ(game.command("alerts")["alerts"].size(), c.alertShown ? 1u : 0u);
        EXPECT_EQ(game.engine().device.exitRequested(), c.exits);
        game.advance(1500);
        EXPECT_EQ(game.inspect()["menuState"], 1); // the menu's own keys were not taken
    }
}

} // namespace
} // namespace tov::test
