#include "tests/online/online_fixture.h"

#include <gtest/gtest.h>

namespace tov::test {
namespace {

// Two players through the real screens: the title's menus, the online character select, the
// room code, the lobby, the duel, the online results and back to the title.
class OnlineEndToEnd : public ::testing::Test {
  protected:
    RelayProcess relay;
    TwoGames games{relay.address(), 41, 42};
    DuelReferee referee{games};

    // Steps both games until `scene` is shown on `g` with its gate open, then taps `object`.
    void tapWhenOpen(TestGame& g, const std::string& scene, const std::string& object) {
        long long shownFor = 0;
        const bool open = games.runUntil(
            [&] {
                shownFor = g.scene() == scene ? shownFor + 16 : 0;
                const nlohmann::json s = g.inspect();
                const bool gate =
                    s.value("turnState", "on") == "on" && s.value("inputGate", "on") == "on";
                return shownFor > kSceneFade + 32 && gate && !g.object(object).is_null();
            },
            30000);
        ASSERT_TRUE(open) << object << " on " << scene << " never opened (on " << g.scene() << ")";
        ASSERT_TRUE(g.tapObject(object)) << object;
    }

    void throughTheMenus(TestGame& g, const std::string& entry) {
        for (const char* label : {"2players", "directlink"})
            tapWhenOpen(g, "titlescreen", label);
        tapWhenOpen(g, "titlescreen", entry);
        tapWhenOpen(g, "mpcharselect", "okHitZone");
    }

    // From the finished duel through the results back to the title, on both games.
    void backToTheTitle() {
        for (TestGame* g : {&games.a, &games.b}) {
            tapWhenOpen(*g, "mprankscr", "okHitZone");
            endScriptedDraws(*g);
        }
        ASSERT_TRUE(games.runUntil(
            [&] { return games.a.scene() == "titlescreen" && games.b.scene() == "titlescreen"; },
            5000));
    }
};

TEST_F(OnlineEndToEnd, DirectLinkFromTheTitleToTheResultsAndBack) {
    for (TestGame* g : {&games.a, &games.b})
        g->skipLogo();
    TestGame& host = games.a;
    TestGame& joiner = games.b;

    throughTheMenus(host, "host");
    const std::string code = host.cache().getText("channel");
    ASSERT_EQ(code.size(), 5u);
    ASSERT_TRUE(games.runUntil([&] { return host.scene() == "mprumble"; }, 3000));
    EXPECT_EQ(host.object("roomCode").value("text", ""), code.substr(0, 3) + "-" + code.substr(3));

    throughTheMenus(joiner, "join");
    for (char letter : code)
        tapWhenOpen(joiner, "directconnect", std::string("key") + letter);
    tapWhenOpen(joiner, "directconnect", "okButton");
    ASSERT_TRUE(games.runUntil([&] { return joiner.scene() == "mprumble"; }, 4000));

    ASSERT_TRUE(scriptDuelDraws(games, 30000)) << host.scene() << " / " << joiner.scene();
    EXPECT_NE(host.cache().getText("channel"), code) << "the duel runs on a private channel";
    const int hostCharacter = host.cache().getInt("playerchoice");
    referee.playToTheEnd();
    backToTheTitle();

    expectMirroredRecords(host, joiner, "Direct Link", "4");
    EXPECT_EQ(chronicleRows(host)[0][0], std::to_string(hostCharacter));
}

// The same two games meet again and again through the matchmaking menu: each visit negotiates
// afresh (nothing of the last duel's channel, opponent or turn order is carried over) and each
// duel adds one row on each device.
TEST_F(OnlineEndToEnd, MatchmakingTwiceInARowEachDuelAgreedAfresh) {
    for (TestGame* g : {&games.a, &games.b})
        g->skipLogo();
    std::string lastChannel;
    for (int duel = 1; duel <= 2; ++duel) {
        for (TestGame* g : {&games.a, &games.b}) {
            for (const char* label : {"2players", "matchmaking"})
                tapWhenOpen(*g, "titlescreen", label);
            tapWhenOpen(*g, "mpcharselect", "okHitZone");
        }
        ASSERT_TRUE(scriptDuelDraws(games, 40000))
            << "duel " << duel << ": " << games.a.scene() << " / " << games.b.scene();
        const std::string channel = games.a.cache().getText("channel");
        EXPECT_EQ(games.b.cache().getText("channel"), channel) << "duel " << duel;
        EXPECT_NE(channel, lastChannel) << "duel " << duel;
        EXPECT_NE(games.a.cache().getBool("playerstart"), games.b.cache().getBool("playerstart"))
            << "duel " << duel;
        lastChannel = channel;
        referee.playToTheEnd();
        backToTheTitle();
        EXPECT_EQ(chronicleRows(games.a).size(), static_cast<size_t>(duel));
        EXPECT_EQ(chronicleRows(games.b).size(), static_cast<size_t>(duel));
    }
}

} // namespace
} // namespace tov::test
