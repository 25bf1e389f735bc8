#include "tests/online/online_fixture.h"

#include "online/relaylink/relaylink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tov::test {
namespace {

bool inDuel(TestGame& g) {
    return g.scene() == "mpgamescreen";
}

// What the lobby handed the duel, read from the shared cache.
struct Agreement {
    int stage;
    std::string channel;
    bool playerStart;
    int enemyChoice;
    std::string enemyId;
};
Agreement agreementOf(TestGame& g) {
    TovCache& c = g.cache();
    return {c.getInt("stage"), c.getText("channel"), c.getBool("playerstart"),
            c.getInt("enemychoice"), c.getText("enemyid")};
}

TEST(NetLobby, MatchmakingPairsTwoLobbiesWithExactlyOneHost) {
    RelayProcess relay;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        TwoGames games(relay.address(), seed, seed + 100);
        games.a.skipLogo();
        games.b.skipLogo();
        enterLobby(games.a, {.clientId = "playerA" + std::to_string(seed), .character = 2});
        // B arrives a little later, so the first broadcasts do not cross.
        games.stepOnly(games.a, 300);
        enterLobby(games.b, {.clientId = "playerB" + std::to_string(seed), .character = 9});
        if (seed == 1) {
            games.step(1200);
            screenshot(games.a, "lobby-matched");
        }
        ASSERT_TRUE(games.runUntil([&] { return inDuel(games.a) && inDuel(games.b); }, 20000))
            << "seed " << seed << ": " << games.a.scene() << " / " << games.b.scene();
        for (TestGame* g : {&games.a, &games.b}) {
            const auto heard = TestGame::played(g->audio());
            EXPECT_NE(std::find(heard.begin(), heard.end(), "mpconnect.wav"), heard.end())
                << "the match is heard";
        }
        const Agreement a = agreementOf(games.a), b = agreementOf(games.b);
        EXPECT_NE(a.playerStart, b.playerStart) << "seed " << seed;
        EXPECT_EQ(a.stage, b.stage);
        EXPECT_GE(a.stage, 1);
        EXPECT_LE(a.stage, 6);
        EXPECT_EQ(a.channel, b.channel);
        EXPECT_TRUE(a.channel.size() == 9 || a.channel.size() == 10) << a.channel;
        EXPECT_EQ(a.enemyChoice, 9);
        EXPECT_EQ(b.enemyChoice, 2);
        EXPECT_EQ(a.enemyId, "playerB" + std::to_string(seed));
        EXPECT_EQ(b.enemyId, "playerA" + std::to_string(seed));
    }
}

// Host and join on one room code, the joining player typing it on the keypad; the duel then
// runs on the host's private channel, not on the code.
TEST(NetLobby, DirectLinkMeetsOnTheTypedRoomCode) {
    RelayProcess relay;
    TwoGames games(relay.address(), 5, 6);
    games.a.skipLogo();
    games.b.skipLogo();
    enterLobby(games.a, {.clientId = "hostplayer0000001",
                         .character = 4,
                         .gamemode = "Direct Link",
                         .channel = "KRAKN"});
    EXPECT_EQ(games.a.object("roomCode").value("text", ""), "KRA-KN");

    TovCache& joiner = games.b.cache();
    joiner.set("clientid", "joinplayer0000002");
    joiner.set("enemyid", "");
    joiner.set("playerchoice", 6);
    joiner.set("gamemode", "Direct Link");
    joiner.set("difficulty", 4);
    joiner.set("channel", "");
    games.b.command("goto directconnect");
    games.step(300);
    for (char c : std::string("KRAKN")) {
        ASSERT_TRUE(games.b.tapObject(std::string("key") + c));
        games.step(300);
    }
    ASSERT_TRUE(games.b.tapObject("okButton"));
    ASSERT_TRUE(games.runUntil([&] { return games.b.scene() == "mprumble"; }, 3000));
    EXPECT_EQ(games.b.object("roomCode").value("text", ""), "KRA-KN");

    ASSERT_TRUE(games.runUntil([&] { return inDuel(games.a) && inDuel(games.b); }, 30000))
        << games.a.scene() << " / " << games.b.scene();
    const Agreement a = agreementOf(games.a), b = agreementOf(games.b);
    EXPECT_NE(a.channel, "KRAKN");
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_NE(a.playerStart, b.playerStart);
    EXPECT_EQ(games.a.inspect().value("channel", ""), a.channel);
    EXPECT_EQ(games.b.inspect().value("channel", ""), a.channel);
    EXPECT_EQ(a.enemyChoice, 6);
    EXPECT_EQ(b.enemyChoice, 4);
}

// A lobby that made contact with one player of a pair hears the pair's "client" and "ready"
// too, since those name nobody; it stays in the lobby and searches again after the cool-down
// instead of going into a duel on a channel nobody told it.
TEST(NetLobby, APairsAnswersDoNotDrawAThirdLobbyIntoTheirDuel) {
    RelayProcess relay;
    TestGame lobby{TestGame::Options{.seed = 3, .relay = relay.address()}};
    lobby.skipLogo();
    enterLobby(lobby, {.clientId = "thirdlobby0000003", .character = 2});
    const std::string pairMember = "pairmemberA00001";
    auto member = relaylink::RelayLink::create({.servers = {{"127.0.0.1", relay.port()}}});
    std::vector<std::string> heard;
    ASSERT_TRUE(member->subscribe("tdrt-mm", [&](const nlohmann::json& m) {
        heard.push_back(m.value("action", "") + " from " + m.value("clientid", ""));
    }));
    auto step = [&](long long ms) {
        for (long long t = 0; t < ms; t += 16) {
            lobby.advance(16);
            std::this_thread::sleep_for(std::chrono::microseconds(700));
            member->enterFrame();
        }
    };
    step(200);
    member->publish({{"action", "broadcast"}, {"clientid", pairMember}});
    step(500);
    ASSERT_EQ(lobby.cache().getText("enemyid"), pairMember);
    ASSERT_NE(std::find(heard.begin(), heard.end(), "handshake from thirdlobby0000003"),
              heard.end());

    // What the pair member says to its partner, who offered to host.
    member->publish({{"action", "client"}, {"clientid", pairMember}, {"enemy", 5}});
    member->publish({{"action", "ready"}, {"clientid", pairMember}});
    step(2000);
    EXPECT_EQ(lobby.scene(), "mprumble");
    EXPECT_NE(lobby.object("status").value("text", ""), "Starting game!");
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "ready from thirdlobby0000003"), heard.end());
    step(10000);
    EXPECT_EQ(lobby.scene(), "mprumble");
    EXPECT_TRUE(lobby.inspect().value("searching", false)) << "searches again after the cool-down";
    member->unsubscribe();
}

// Three players search the matchmaking channel at once: two of them pair up and meet in one
// duel, and the third, who overheard their whole negotiation, is left searching in the lobby.
TEST(NetLobby, ThreeSearchingAtOncePairTwoAndLeaveTheThirdSearching) {
    RelayProcess relay;
    for (uint32_t seed : {1u, 2u, 3u}) {
        TwoGames games(relay.address(), seed, seed + 100);
        TestGame third{TestGame::Options{.seed = seed + 200, .relay = relay.address()}};
        TestGame* all[] = {&games.a, &games.b, &third};
        int character = 1;
        for (TestGame* g : all) {
            g->skipLogo();
            enterLobby(*g, {.clientId = "searcher" + std::to_string(seed) + "00000" +
                                        std::to_string(character),
                            .character = character});
            ++character;
        }
        auto inDuelCount = [&] {
            return std::count_if(std::begin(all), std::end(all),
                                 [](TestGame* g) { return inDuel(*g); });
        };
        auto stepAll = [&](long long ms) {
            for (long long t = 0; t < ms; t += 16) {
                games.step(16);
                third.advance(16);
            }
        };
        for (long long t = 0; t < 60000 && inDuelCount() < 2; t += 16)
            stepAll(16);
        stepAll(3000); // long enough for a lobby that wrongly took their answers to follow
        ASSERT_EQ(inDuelCount(), 2) << "seed " << seed;
        std::vector<TestGame*> duel;
        TestGame* left = nullptr;
        for (TestGame* g : all) {
            if (inDuel(*g))
                duel.push_back(g);
            else
                left = g;
        }
        const Agreement x = agreementOf(*duel[0]), y = agreementOf(*duel[1]);
        EXPECT_EQ(x.enemyId, duel[1]->cache().getText("clientid")) << "seed " << seed;
        EXPECT_EQ(y.enemyId, duel[0]->cache().getText("clientid")) << "seed " << seed;
        EXPECT_EQ(x.channel, y.channel) << "seed " << seed;
        EXPECT_NE(x.playerStart, y.playerStart) << "seed " << seed;
        EXPECT_EQ(left->scene(), "mprumble") << "seed " << seed;
    }
}

} // namespace
} // namespace tov::test
