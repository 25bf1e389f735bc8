#include "tests/online/online_fixture.h"

#include "social/fake_social_network.h"

#include <gtest/gtest.h>

namespace tov::test {
namespace {

// One lobby alone: nobody answers, and no relay is running on the port it is given.
class LobbyScreenTest : public ::testing::Test {
  protected:
    TestGame game{TestGame::Options{.relay = "127.0.0.1:" + std::to_string(freeTcpPort())}};
    std::shared_ptr<social::FakeSocialNetwork> network;

    void SetUp() override {
        game.skipLogo();
        network = std::make_shared<social::FakeSocialNetwork>(game.engine().device);
        // Installed before the lobby is entered, and the fixture keeps its own reference, so tests
        // can script answers and read calls even after the lobby has gone.
        game.game().context().social = network;
        enterLobby(game, {.clientId = "lonelyclient00001"});
        ASSERT_EQ(game.scene(), "mprumble");
        // Discards the sounds made on the way in, so the first sounds() of a test starts from an
        // empty list.
        game.audio();
    }

    // The "?" matches no expected text, so a missing key fails the comparison instead of passing
    // as blank.
    std::string status() { return game.object("status").value("text", "?"); }
    std::vector<std::string> digits() {
        std::vector<std::string> out;
        for (int i = 1; i <= 3; ++i)
            out.push_back(game.object("countdown" + std::to_string(i)).value("sequence", "?"));
        return out;
    }
    // Reading also empties the list: a second call returns just what was played since the first.
    std::vector<std::string> sounds() { return TestGame::played(game.audio()); }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& a : game.engine().device.alerts())
            out.push_back(a.message);
        return out;
    }
};

// After s seconds the digits show 901 - s: 900 after one, 899 after two. "b" is a blank digit,
// seen in all three places before the first tick.
TEST_F(LobbyScreenTest, CountsDownAndBroadcastsWhileSearching) {
    EXPECT_EQ(digits(), (std::vector<std::string>{"b", "b", "b"}));
    EXPECT_EQ(status(), "");
    EXPECT_NE(game.object("tips").value("text", "").find("Welcome to Rod Ezeruro Ziveve tavern!"),
              std::string::npos);
    EXPECT_TRUE(game.object("roomCode").is_null()) << "matchmaking shows no room code";
    game.advance(1000);
    EXPECT_EQ(digits(), (std::vector<std::string>{"9", "0", "0"}));
    EXPECT_EQ(status(), "Broadcasting...");
    game.advance(1000);
    EXPECT_EQ(digits(), (std::vector<std::string>{"8", "9", "9"}));
    EXPECT_EQ(status(), "Listening...");
    game.advance(13000);
    const std::string tip = game.object("tips").value("text", "");
    EXPECT_EQ(tip.find("Welcome"), std::string::npos) << "a tip replaces the welcome after 15 s";
    EXPECT_FALSE(tip.empty());
    screenshot(game, "lobby-alone");
}

TEST_F(LobbyScreenTest, NobodyAnsweringEndsOnTheTitle) {
    // 901 - 900 leaves 1, written in the first place with the other two blank, so the number is
    // aligned left.
    game.advance(900 * 1000);
    EXPECT_EQ(digits(), (std::vector<std::string>{"1", "b", "b"}));
    // Drops the sounds of the long wait so that the error sound is checked alone.
    sounds();
    game.advance(1000);
    EXPECT_EQ(status(), "Sorry, try again!");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
    // The message has to stay up for at least 1900 ms, and the title has to follow within 2300 ms.
    game.advance(1900);
    EXPECT_EQ(game.scene(), "mprumble");
    game.advance(400);
    EXPECT_EQ(game.scene(), "titlescreen");
}

TEST_F(LobbyScreenTest, CancelFadesToTheTitleAndTapsAfterItDoNothing) {
    game.advance(1000);
    ASSERT_TRUE(game.tapObject("cancelButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-ok.wav"});
    EXPECT_EQ(game.object("cancelButton").is_null(), false);
    ASSERT_TRUE(game.tapObject("cancelButton"));
    ASSERT_TRUE(game.tapObject("challengeButton"));
    EXPECT_TRUE(sounds().empty());
    // The fade starts 1000 ms after the tap and lasts 750 ms, so 375 ms into it alpha is 375 / 750
    // = 0.5. The tolerance of 0.05 allows about 37 ms of frame rounding.
    game.advance(1000 + 375);
    EXPECT_NEAR(game.object("cover").value("alpha", 0.0), 0.5, 0.05);
    game.advance(375 + 300);
    EXPECT_EQ(game.scene(), "titlescreen");
    // More than 2000 ms have passed, well beyond the roughly 300 ms a challenge waits before its
    // login, so the ignored tap left nothing pending.
    EXPECT_TRUE(network->calls().empty());
}

TEST_F(LobbyScreenTest, ChallengeOpensTheRequestDialogAndSearchesAgain) {
    game.advance(1000);
    ASSERT_TRUE(game.tapObject("challengeButton"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-ok.wav"});
    // The default is the failing value, here and in the later check for true, so a missing key
    // cannot pass.
    EXPECT_FALSE(game.inspect().value("searching", true));
    // Login must not start within 299 ms of the tap; by 349 ms both login and dialog have been
    // called.
    game.advance(299);
    EXPECT_TRUE(network->calls().empty());
    game.advance(50);
    auto logins = network->callsOf("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].permissions, std::vector<std::string>{"publish_stream"});
    auto dialogs = network->callsOf("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].target, "apprequests");
    EXPECT_EQ(std::get<std::string>(dialogs[0].parameters.at("message")),
              "I challenge you to a duel! Come play with me in Tides of Valor - Clash of the "
              "Mystics!");
    game.advance(50);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Request Posted!"});
    EXPECT_TRUE(game.inspect().value("searching", false));
}

TEST_F(LobbyScreenTest, FailedChallengeSaysSoOnceAndSearchesAgain) {
    network->loginAnswer = "error";
    ASSERT_TRUE(game.tapObject("challengeButton"));
    ASSERT_TRUE(game.tapObject("challengeButton")) << "the zone is there";
    game.advance(400);
    EXPECT_EQ(network->callsOf("login").size(), 1u) << "a second tap while paused does nothing";
    EXPECT_TRUE(network->callsOf("dialog").empty());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Something went wrong, try again!"});
    EXPECT_TRUE(game.inspect().value("searching", false));
    EXPECT_EQ(game.engine().device.alerts().front().title, "Tides of Valor");
    EXPECT_EQ(game.engine().device.alerts().front().buttons, std::vector<std::string>{"OK"});
}

TEST_F(LobbyScreenTest, ChallengeResultAfterTheLobbyIsGoneStillShowsItsAlert) {
    network->loginAnswer = ""; // the network answers later, on its own
    ASSERT_TRUE(game.tapObject("challengeButton"));
    game.advance(400);
    ASSERT_EQ(network->callsOf("login").size(), 1u);
    game.command("goto titlescreen");
    game.advance(500);
    ASSERT_EQ(game.scene(), "titlescreen");
    // Delivers the result by hand while the title is showing, so the alert cannot depend on the
    // lobby scene still existing.
    network->report("request");
    game.advance(50);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Request Posted!"});
}

} // namespace
} // namespace tov::test
