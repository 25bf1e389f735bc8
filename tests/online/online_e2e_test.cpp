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
    for (TestGame* g : {&host, &joiner}) {
        tapWhenOpen(*g, "mprankscr", "okHitZone");
        endScriptedDraws(*g);
    }
    ASSERT_TRUE(games.runUntil(
        [&] { return host.scene() == "titlescreen" && joiner.scene() == "titlescreen"; }, 5000));

    expectMirroredRecords(host, joiner, "Direct Link", "4");
    EXPECT_EQ(chronicleRows(host)[0][0], std::to_string(hostCharacter));
}

} // namespace
} // namespace tov::test
