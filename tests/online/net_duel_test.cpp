#include "tests/online/online_fixture.h"

#include "duel/rules/roster.h"
#include "online/protocol/duel_protocol.h"
#include "online/relaylink/relaylink.h"

#include <gtest/gtest.h>

namespace tov::test {
namespace {

using nlohmann::json;

// A networked duel between two headless games on a real relay.
class NetDuelTest : public ::testing::Test {
  protected:
    RelayProcess relay;
    TwoGames games{relay.address()};
    DuelReferee referee{games};

    TestGame* nextTurn() { return referee.nextTurn(); }
    TestGame& other(TestGame& g) { return games.other(g); }
    TestGame* turnOwner() { return referee.turnOwner(); }
    void expectSameDuel(const std::string& when) { referee.expectSameDuel(when); }
    void playThreeCards(TestGame& g) { referee.playThreeCards(g); }
    int playToTheEnd(const std::set<int>& timeOuts = {}) { return referee.playToTheEnd(timeOuts); }
};

TEST_F(NetDuelTest, DuelIsPlayedToItsEndAndRecordedOnBothDevices) {
    meetInDuel(games, 3, 3);
    TestGame& host = games.a.cache().getBool("playerstart") ? games.a : games.b;
    ASSERT_TRUE(games.runUntil([&] { return turnOwner() != nullptr; }, 10000));
    EXPECT_EQ(turnOwner(), &host) << "the host takes the first turn";
    EXPECT_EQ(other(host).object("thinkIndicator").is_null(), false);
    // The same character on both sides: the opponent is drawn from its marked sheet.
    for (TestGame* g : {&games.a, &games.b}) {
        EXPECT_EQ(g->object("playerFigure").value("sheet", ""),
                  "cooked/effects/characters/captdarian/sprite.png");
        EXPECT_EQ(g->object("enemyFigure").value("sheet", ""),
                  "cooked/effects/characters/captdarian/pvp.png");
    }
    screenshot(host, "duel-host-turn");
    screenshot(other(host), "duel-waiting");

    const int turns = playToTheEnd({2});
    EXPECT_GE(turns, 6);
    ASSERT_TRUE(games.runUntil(
        [&] { return games.a.scene() == "mprankscr" && games.b.scene() == "mprankscr"; }, 60000))
        << games.a.scene() << " / " << games.b.scene();

    expectMirroredRecords(games.a, games.b, "Matchmaking", "5");
    EXPECT_EQ(games.a.cache().getInt("etechniqueScore"), games.b.cache().getInt("techniqueScore"));
    EXPECT_EQ(games.b.cache().getInt("ecombatScore"), games.a.cache().getInt("combatScore"));
}

// Heals and shields travel too: a healer (lucky hand 5, heal, heal, heal, 5) against a shield
// bearer (5, shield, shield, shield, 5), each playing damage 5 with two of its own cards.
TEST_F(NetDuelTest, HealsAndShieldsStayInStep) {
    meetInDuel(games, 7, 8, everyDraw(kLuckyHands));
    for (int turn = 1; turn <= 6; ++turn) {
        TestGame* owner = nextTurn();
        ASSERT_NE(owner, nullptr) << "turn " << turn;
        expectSameDuel("at the start of turn " + std::to_string(turn));
        playThreeCards(*owner);
        ASSERT_TRUE(games.runUntil([&] { return phaseOf(*owner) != "playerTurn"; }, 3000));
    }
    ASSERT_NE(nextTurn(), nullptr);
    expectSameDuel("after six turns");
    TestGame& healer = games.a;
    EXPECT_GT(sideOf(healer, "enemy").shield, 0) << "the shield bearer's shields count on both";
    EXPECT_EQ(sideOf(healer, "player").hp, 88) << "each heal makes up for the hit before it";
}

// A spell crosses as a bare "the spell is cast": the receiver casts it at the spell points it
// has counted. Each device's draws in order: its deals (no lucky draw, then five cards) and one
// throw (70..80) for every damage number shown on it.
TEST_F(NetDuelTest, SpellIsCastAtTheSpellPointsBothDevicesCounted) {
    const std::vector<int> spellHand{50, 89, 61, 61, 61, 61}; // spell card, four damage 5
    const std::vector<int> damageHand{50, 61, 61, 61, 61, 61};
    constexpr int kThrow = 75;
    meetInDuel(games, 3, 3, [&](TestGame& g) {
        std::vector<int> d;
        auto add = [&d](const std::vector<int>& more) {
            d.insert(d.end(), more.begin(), more.end());
        };
        if (g.cache().getBool("playerstart")) {
            add(spellHand);        // turn 1: spell point and 10 damage
            add({kThrow, kThrow}); // its hit, the other's 15
            add(damageHand);       // turn 3: the spell instead
            add({kThrow});         // the spell's hit
        } else {
            add({kThrow});         // the host's hit
            add(damageHand);       // turn 2: 15 damage
            add({kThrow, kThrow}); // its hit, the spell's hit
            add(damageHand);       // turn 4
        }
        return d;
    });
    TestGame& host = games.a.cache().getBool("playerstart") ? games.a : games.b;
    TestGame& guest = other(host);

    ASSERT_EQ(nextTurn(), &host);
    playThreeCards(host);
    ASSERT_EQ(nextTurn(), &guest);
    expectSameDuel("after the host's first play");
    EXPECT_EQ(sideOf(guest, "enemy").spellPoints, 1);
    playThreeCards(guest);
    ASSERT_EQ(nextTurn(), &host);
    games.step(1000); // the spell control takes taps once the deal is done
    ASSERT_TRUE(host.tapObject("spellHitZone"));
    ASSERT_EQ(nextTurn(), &guest);
    expectSameDuel("after the host's spell");
    EXPECT_EQ(sideOf(host, "player"), (SideView{70, 0, 0}));
    EXPECT_EQ(sideOf(host, "enemy").hp, 85 - 10 - rules::character(3).lv1);
}

TEST_F(NetDuelTest, TimeOutSendsSkipAndTheOtherSideStartsAtOnce) {
    meetInDuel(games, 3, 5);
    TestGame* owner = nextTurn();
    ASSERT_NE(owner, nullptr);
    TestGame& waiting = other(*owner);
    const SideView before = sideOf(waiting, "enemy");
    // Wait out the countdown: 12 s plus the one-second hand-over that sends the skip.
    ASSERT_TRUE(games.runUntil([&] { return phaseOf(*owner) != "playerTurn"; }, 15000));
    EXPECT_EQ(phaseOf(waiting), "opponentTurn") << "nothing is sent until the hand-over";
    ASSERT_TRUE(games.runUntil([&] { return turnOwner() == &waiting; }, 4000));
    EXPECT_EQ(sideOf(waiting, "enemy"), before);
    EXPECT_EQ(sideOf(*owner, "player"), before);
    expectSameDuel("after a skip");
}

// A third client on the duel's channel, and the opponent's id sending values that make no
// sense: nothing of it is resolved, nothing crashes, and the duel goes on in step.
TEST_F(NetDuelTest, StrangersAndMalformedTurnsAreIgnored) {
    meetInDuel(games, 3, 3);
    TestGame* owner = nextTurn();
    ASSERT_NE(owner, nullptr);
    TestGame& waiting = other(*owner);
    auto intruder = relaylink::RelayLink::create({.servers = {{"127.0.0.1", relay.port()}}});
    ASSERT_TRUE(intruder->subscribe(waiting.cache().getText("channel")));
    const std::string opponentId = waiting.cache().getText("enemyid");
    const online::TurnValues lethal{0, 0, 0, 23, false, false};
    const json forged[] = {
        online::turnMessage("thirdclient000003", 1, lethal, 1, 1),
        {{"action", "skip"}, {"clientid", "thirdclient000003"}},
        {{"action", "turn"}, {"clientid", opponentId}, {"isSpell", "yes"}},
        {{"action", "turn"}, {"clientid", opponentId}, {"isSpell", false}, {"fcomb", "a lot"}},
        {{"action", "turn"}, {"clientid", 17}, {"isSpell", true}},
        {{"action", 3}, {"clientid", opponentId}},
        {{"action", "score"}, {"clientid", opponentId}, {"combtScr", json::array()}},
    };
    const SideView mine = sideOf(waiting, "player");
    for (const json& m : forged)
        intruder->publish(m);
    games.step(500);
    EXPECT_EQ(phaseOf(waiting), "opponentTurn");
    EXPECT_EQ(sideOf(waiting, "player"), mine);
    EXPECT_FALSE(waiting.inspect().value("scoreRecv", true));

    playThreeCards(*owner);
    ASSERT_TRUE(games.runUntil([&] { return turnOwner() == &waiting; }, 15000));
    expectSameDuel("after the forged messages");
    intruder->unsubscribe();
}

// The opponent's "turn" sent three times, a second apart, as its repeats go out until one is
// acknowledged, by an older peer that numbers no turns: it lands once, and every copy is
// acknowledged (the accepted one twice).
TEST_F(NetDuelTest, RepeatedTurnLandsOnceAndEveryCopyIsAcknowledged) {
    meetInDuel(games, 3, 3);
    TestGame* owner = nextTurn();
    ASSERT_NE(owner, nullptr);
    TestGame& receiver = other(*owner);
    const std::string receiverId = receiver.cache().getText("clientid");
    int acks = 0;
    auto listener = relaylink::RelayLink::create({.servers = {{"127.0.0.1", relay.port()}}});
    ASSERT_TRUE(listener->subscribe(receiver.cache().getText("channel"), [&](const json& m) {
        if (m.value("action", "") == "ackn" && m.value("clientid", "") == receiverId)
            ++acks;
    }));
    auto stepListening = [&](long long ms) {
        games.runUntil(
            [&] {
                listener->enterFrame();
                return false;
            },
            ms);
    };
    // Sent in the owner's name, in place of its own play.
    json turn = online::turnMessage(receiver.cache().getText("enemyid"), 1,
                                    {.fcomb = 9, .isComb = false}, 85, 0);
    turn.erase(online::kTurnNumberKey);
    for (int copy = 1; copy <= 3; ++copy) {
        listener->publish(turn);
        stepListening(1000);
    }
    stepListening(6000);
    EXPECT_EQ(acks, 4);
    EXPECT_EQ(sideOf(receiver, "player").hp, 85 - 9);
    listener->unsubscribe();
}

TEST_F(NetDuelTest, VanishedOpponentEndsTheDuelWithoutARecord) {
    meetInDuel(games, 3, 3);
    TestGame* owner = nextTurn();
    ASSERT_NE(owner, nullptr);
    TestGame& left = other(*owner);
    // The other device stops right after its last sign has arrived: no frame, no message.
    int count = left.inspect().value("kAliveC", 0);
    ASSERT_TRUE(games.runUntil(
        [&] {
            const int now = left.inspect().value("kAliveC", 0);
            const bool signArrived = now > count;
            count = now;
            return signArrived;
        },
        7000));
    long long silent = 0;
    bool shown = false;
    for (; silent < 25000 && !shown; silent += 16) {
        games.stepOnly(left, 16);
        shown = !left.object("disconnected").is_null();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(left.object("disconnected").value("text", ""), "DISCONNECTED!!!");
    EXPECT_GE(silent, 15000);
    EXPECT_LE(silent, 18000 + 16);
    left.advance(1000);
    screenshot(left, "duel-disconnected");
    endScriptedDraws(left);
    left.advance(1300);
    EXPECT_EQ(left.scene(), "titlescreen");
    EXPECT_TRUE(chronicleRows(left).empty());
}

TEST_F(NetDuelTest, RelayRestartedMidDuelIsCarriedByTheRepeats) {
    meetInDuel(games, 3, 3);
    TestGame* owner = nextTurn();
    ASSERT_NE(owner, nullptr);
    playThreeCards(*owner);
    games.step(200);
    relay.stop();
    games.step(3000);
    relay.start();
    playToTheEnd();
    ASSERT_TRUE(games.runUntil(
        [&] { return games.a.scene() == "mprankscr" && games.b.scene() == "mprankscr"; }, 60000))
        << games.a.scene() << " / " << games.b.scene();
    expectMirroredRecords(games.a, games.b, "Matchmaking", "5");
}

} // namespace
} // namespace tov::test
