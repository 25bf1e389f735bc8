/*
 * Drives the room code keypad of a test game by tapping named objects and advancing game time,
 * then reads scene, object, cache and audio state to see what the taps did. The fixture brings the
 * game to the directconnect scene before a test body runs, and its helpers read the five slots,
 * the code and the sounds back. Reading the sounds also empties the list, so tests throw one
 * reading away just before the tap they want to check. A letter lands in the code only as time
 * advances, so the order of taps, waits and readings matters.
 */
#include "tests/online/online_fixture.h"

#include <gtest/gtest.h>

namespace tov::test {
namespace {

// The room code entry; no relay is running on the port the game is given.
class RoomCodeTest : public ::testing::Test {
  protected:
    TestGame game{TestGame::Options{.relay = "127.0.0.1:" + std::to_string(freeTcpPort())}};

    void SetUp() override {
        game.skipLogo();
        game.cache().set("gamemode", "Direct Link");
        game.cache().set("channel", "");
        game.command("goto directconnect");
        game.advance(300);
        ASSERT_EQ(game.scene(), "directconnect");
        // Throws away the sounds made on the way here, so a test's first reading holds only its
        // own.
        game.audio();
    }

    // Taps a key and waits until it has gone dark again.
    void type(const std::string& letters) {
        for (char c : letters) {
            ASSERT_TRUE(game.tapObject(std::string("key") + c)) << c;
            // The keypad test finds a key dark after 250, so 300 is enough. With a shorter wait
            // the next letter could be ignored, as the tap after 100 is in
            // SecondQuickTapIsIgnored.
            game.advance(300);
        }
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int i = 1; i <= 5; ++i)
            out.push_back(game.object("slot" + std::to_string(i)).value("sequence", "?"));
        return out;
    }
    std::vector<std::string> sounds() { return TestGame::played(game.audio()); }
    std::string code() { return game.inspect().value("code", "?"); }
};

TEST_F(RoomCodeTest, KeypadOverlayLiesOverTheKeysAndLetsTapsThrough) {
    EXPECT_EQ(game.command("scene").value("overlay", nlohmann::json()), "kbol");
    EXPECT_EQ(shown(), (std::vector<std::string>(5, "_")));
    // Q at 44 and P at 440 are 396 apart, which is nine steps of 44 for a row of ten keys.
    EXPECT_EQ(game.object("keyQ").value("x", 0.0), 44);
    EXPECT_EQ(game.object("keyP").value("x", 0.0), 440);
    EXPECT_EQ(game.object("keyL").value("x", 0.0), 416);
    EXPECT_EQ(game.object("keyM").value("x", 0.0), 352);
    EXPECT_EQ(game.object("keyZ").value("y", 0.0), 220);
    ASSERT_TRUE(game.tapObject("keyQ"));
    EXPECT_EQ(game.object("keyQ").value("sequence", ""), "on");
    game.advance(250);
    EXPECT_EQ(game.object("keyQ").value("sequence", ""), "off");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-cardsel.wav"});
    EXPECT_EQ(code(), "Q");
    type("WE");
    screenshot(game, "keypad");
}

TEST_F(RoomCodeTest, FiveLettersAndOkLeadToTheLobbyShowingTheCode) {
    type("QWERT");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Q", "W", "E", "R", "T"}));
    sounds();
    ASSERT_TRUE(game.tapObject("okButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-menusel.wav"});
    EXPECT_EQ(game.cache().getText("channel"), "QWERT");
    EXPECT_EQ(game.object("okButton").is_null(), false);
    // Stops at 1730, 20 short of the 1750 the change takes, and must still find the keypad. The
    // next 320 ends at 2050, past the change.
    game.advance(1000 + 750 - 20);
    EXPECT_EQ(game.scene(), "directconnect");
    game.advance(20 + 300);
    EXPECT_EQ(game.scene(), "mprumble");
    EXPECT_EQ(game.object("roomCode").value("text", ""), "QWE-RT");
    EXPECT_EQ(game.object("roomCodeLabel").value("text", ""), "Room Code:");
    game.advance(1000);
    screenshot(game, "lobby-room-code");
}

TEST_F(RoomCodeTest, OkRefusesFourLettersOrALitKey) {
    type("ABCD");
    sounds();
    ASSERT_TRUE(game.tapObject("okButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
    ASSERT_TRUE(game.tapObject("keyE"));
    // Only the error is heard below: keyE's own sound and its letter come once time advances, so
    // right after its tap neither is there yet.
    ASSERT_TRUE(game.tapObject("okButton")); // the key is still lit
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
    game.advance(300);
    EXPECT_EQ(code(), "ABCDE");
    // Longer than the 1750 after which an accepted OK changes the scene, so still being here
    // proves both refusals.
    game.advance(3000);
    EXPECT_EQ(game.scene(), "directconnect");
    EXPECT_EQ(game.cache().getText("channel"), "");
}

TEST_F(RoomCodeTest, SixthLetterSoundsButIsNotAdded) {
    type("ZXCVB");
    sounds();
    type("N");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-cardsel.wav"});
    EXPECT_EQ(code(), "ZXCVB");
    type("");
    // Takes away the B, since the N was not kept: ZXCVB becomes ZXCV, and M then makes ZXCVM.
    ASSERT_TRUE(game.tapObject("deleteButton"));
    type("M");
    EXPECT_EQ(code(), "ZXCVM");
}

TEST_F(RoomCodeTest, DeleteClearsTheLastLetterAndNothingWhenEmpty) {
    ASSERT_TRUE(game.tapObject("deleteButton"));
    EXPECT_TRUE(sounds().empty());
    type("JKL");
    sounds();
    ASSERT_TRUE(game.tapObject("deleteButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-carddesel.wav"});
    EXPECT_EQ(shown(), (std::vector<std::string>{"J", "K", "_", "_", "_"}));
    EXPECT_EQ(game.object("deleteButton").is_null(), false);
    // U is tapped with no wait after Delete, so Delete does not hold up the keys the way a lit key
    // does.
    type("U");
    EXPECT_EQ(code(), "JKU");
}

TEST_F(RoomCodeTest, SecondQuickTapIsIgnored) {
    ASSERT_TRUE(game.tapObject("keyA"));
    game.advance(100);
    // The tap counts as made even though the key ignores it, so the result of tapObject does not
    // tell whether a letter was taken. The dark key and the code do.
    ASSERT_TRUE(game.tapObject("keyS"));
    EXPECT_EQ(game.object("keyS").value("sequence", ""), "off");
    game.advance(300);
    EXPECT_EQ(code(), "A");
}

TEST_F(RoomCodeTest, BackReturnsToTheTitleWithoutTheCode) {
    type("HELLO");
    sounds();
    ASSERT_TRUE(game.tapObject("backButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-menusel.wav"});
    ASSERT_TRUE(game.tapObject("keyQ"));
    game.advance(300);
    EXPECT_EQ(code(), "HELLO") << "the gate stays shut once Back is taken";
    game.advance(2000);
    EXPECT_EQ(game.scene(), "titlescreen");
    EXPECT_EQ(game.command("scene").value("overlay", nlohmann::json()), nlohmann::json());
    EXPECT_EQ(game.cache().getText("channel"), "");
}

} // namespace
} // namespace tov::test
