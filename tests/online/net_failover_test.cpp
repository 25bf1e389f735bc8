// Relay nodes that replace each other: the game lists several, the nodes share channels through
// NATS, and a node or a NATS server lost during play costs no more than the repeats make up for.

#include "online/relaylink/relaylink.h"
#include "tests/online/online_fixture.h"
#include "tests/relay/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace tov::test {
namespace {

using relay::testing::NatsServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class NetFailover : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!NatsServer::available())
            GTEST_SKIP() << "no nats-server at " << NatsServer::binary;
    }
};

// Each game lists both nodes, its own first. The node game `a` plays on is killed after two
// turns: `a` goes on through the other node, and the duel ends in step with a row on each side.
TEST_F(NetFailover, ANodeLostMidDuelCostsNothingWhenTheNodesShareChannels) {
    NatsServer nats;
    RelayProcess first({"--nats", nats.url()});
    RelayProcess second({"--nats", nats.url()});
    TwoGames games(first.address() + "," + second.address(),
                   second.address() + "," + first.address());
    DuelReferee referee{games};
    meetInDuel(games, 3, 5);
    for (int turn = 1; turn <= 2; ++turn) {
        TestGame* owner = referee.nextTurn();
        ASSERT_NE(owner, nullptr) << "turn " << turn;
        referee.playThreeCards(*owner);
    }
    first.stop();

    EXPECT_GE(referee.playToTheEnd(), 4);
    ASSERT_TRUE(games.runUntil(
        [&] { return games.a.scene() == "mprankscr" && games.b.scene() == "mprankscr"; }, 60000))
        << games.a.scene() << " / " << games.b.scene();
    expectMirroredRecords(games.a, games.b, "Matchmaking", "5");
}

// Three NATS servers joined by routes, a relay node on each of two of them. A client on one
// node sends a numbered frame every 10 ms to a client on the other; the server the receiving
// node is attached to is killed. The node's bridge reconnects to a server it learnt from the
// cluster, and the frames arrive again.
TEST_F(NetFailover, ChannelsKeepWorkingWhenANatsServerOfTheClusterGoes) {
    const std::uint16_t routes[] = {relay::testing::freePort(), relay::testing::freePort(),
                                    relay::testing::freePort()};
    auto attached = std::make_unique<NatsServer>(routes[0], std::vector{routes[1], routes[2]});
    NatsServer other(routes[1], {routes[0], routes[2]});
    NatsServer third(routes[2], {routes[0], routes[1]});
    RelayProcess receiving({"--nats", attached->url()});
    RelayProcess sending({"--nats", other.url()});

    auto receiver = relaylink::RelayLink::create({.servers = {{"127.0.0.1", receiving.port()}}});
    auto sender = relaylink::RelayLink::create({.servers = {{"127.0.0.1", sending.port()}}});
    std::vector<std::pair<int, Clock::time_point>> arrived;
    ASSERT_TRUE(receiver->subscribe("cluster", [&](const nlohmann::json& m) {
        arrived.emplace_back(m.value("n", -1), Clock::now());
    }));
    ASSERT_TRUE(sender->subscribe("cluster"));

    int sent = 0;
    // Sends and polls for `span`; true once a frame sent after `from` has arrived.
    auto run = [&](std::chrono::milliseconds span, int from) {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            sender->publish({{"n", sent++}});
            receiver->enterFrame();
            std::this_thread::sleep_for(10ms);
        }
        return !arrived.empty() && arrived.back().first >= from;
    };
    // The routes and the subscriptions take a moment to form.
    for (int tries = 0; tries < 100 && !run(100ms, 0); ++tries) {
    }
    ASSERT_FALSE(arrived.empty()) << "no frame crossed the cluster";
    run(500ms, 0);

    const int lastBefore = arrived.back().first;
    const auto killed = Clock::now();
    attached.reset();
    const int firstSentAfter = sent;
    bool recovered = false;
    for (int tries = 0; tries < 150 && !recovered; ++tries)
        recovered = run(100ms, firstSentAfter);
    ASSERT_TRUE(recovered) << "no frame arrived in 15 s after the NATS server went";
    run(500ms, 0);

    // What the kill cost: the frames that never came, and the longest wait between two that did.
    int lost = 0;
    long long longestGapMs = 0;
    for (std::size_t i = 1; i < arrived.size(); ++i) {
        if (arrived[i].first <= lastBefore)
            continue;
        lost += arrived[i].first - arrived[i - 1].first - 1;
        longestGapMs = std::max<long long>(
            longestGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                              arrived[i].second - std::max(arrived[i - 1].second, killed))
                              .count());
    }
    std::printf("NATS server killed: %d frames lost (one sent every 10 ms), longest wait between "
                "two frames %lld ms\n",
                lost, longestGapMs);
    RecordProperty("framesLost", lost);
    RecordProperty("longestGapMs", static_cast<int>(longestGapMs));
    // Once the bridge is back, nothing more is lost.
    const int tail = static_cast<int>(arrived.size());
    run(1000ms, 0);
    for (std::size_t i = tail; i < arrived.size(); ++i)
        EXPECT_EQ(arrived[i].first, arrived[i - 1].first + 1) << "frame " << arrived[i].first;
}

} // namespace
} // namespace tov::test
