// Scale-out: relay nodes bridged through a real nats-server that the test starts.

#include "framecodec/framecodec.h"
#include "tests/relay/support.h"

#include <gtest/gtest.h>

namespace tov::relay {
namespace {

using namespace tov::relay::testing;

// Numbers the frames from 0 and names their sender, so a lost, repeated or swapped frame changes
// the text. For example, frames("b", 1) gives one frame with the payload {"from":"b","n":0}.
std::string frames(const std::string& from, int count) {
    std::string all;
    for (int n = 0; n < count; ++n) {
        all += frame::messageFrame(R"({"from":")" + from + R"(","n":)" + std::to_string(n) + "}");
    }
    return all;
}

class RelayOverNats : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!NatsServer::available()) {
            GTEST_SKIP() << "no nats-server at " << NatsServer::binary
                         << " (install Debian's nats-server to run the scale-out tests)";
        }
        nats = std::make_unique<NatsServer>();
        RelayServerSettings settings;
        // A cluster's list: the first server is not there, the node must use the next.
        settings.natsUrl = "nats://127.0.0.1:" + std::to_string(freePort()) + "," + nats->url();
        settings.natsLinger = std::chrono::milliseconds(300);
        nodeA = std::make_unique<LocalRelay>(settings);
        nodeB = std::make_unique<LocalRelay>(settings);
    }
    // Each node's subjects are subscribed and flushed: frames from the other node arrive.
    bool bridged(std::uint64_t onA, std::uint64_t onB) {
        return eventually([&] {
            return nodeA->stats().bridgedChannels == onA && nodeB->stats().bridgedChannels == onB;
        });
    }

    // Members are destroyed in reverse order, so declaring the server first lets both nodes go
    // while it is still there.
    std::unique_ptr<NatsServer> nats;
    std::unique_ptr<LocalRelay> nodeA, nodeB;
};

TEST_F(RelayOverNats, ClientsOnTwoNodesExchangeInOrderOnceAndOnlyOnTheirChannel) {
    // A name that is no valid subject as it stands.
    const std::string room = "duel room.1*>";
    auto a1 = subscriber(nodeA->port(), room);
    auto a2 = subscriber(nodeA->port(), room);
    auto b = subscriber(nodeB->port(), room);
    auto otherA = subscriber(nodeA->port(), "duel room.2");
    auto otherB = subscriber(nodeB->port(), "duel room.2");
    // Node A has three clients but only two channels, so the count is of channels, not of clients.
    // Without this wait, frames sent early could miss the other node.
    ASSERT_TRUE(bridged(2, 2));

    const auto fromA = frames("a1", 300);
    a1.send(fromA);
    EXPECT_EQ(b.readExactly(fromA.size()), fromA);
    EXPECT_EQ(a2.readExactly(fromA.size()), fromA);

    const auto fromB = frames("b", 300);
    b.send(fromB);
    EXPECT_EQ(a1.readExactly(fromB.size()), fromB);
    EXPECT_EQ(a2.readExactly(fromB.size()), fromB);

    // Nothing twice, nothing back to its sender, nothing to the other channel.
    for (auto* c : {&a1, &a2, &b, &otherA, &otherB}) {
        EXPECT_EQ(c->readFor(150ms), "");
    }
    // Node A counts b's 300 frames once each, although both a1 and a2 receive them. Frames from a
    // node's own clients are not in its count.
    EXPECT_EQ(nodeA->stats().framesBridgedIn, 300u);
    EXPECT_EQ(nodeB->stats().framesBridgedIn, 300u);
}

TEST_F(RelayOverNats, AQuickRejoinKeepsTheSubjectAndTheLastLeaveDropsItLater) {
    auto b = subscriber(nodeB->port(), "room");
    auto a = std::make_unique<RawClient>(subscriber(nodeA->port(), "room"));
    ASSERT_TRUE(bridged(1, 1));
    a.reset();
    a = std::make_unique<RawClient>(subscriber(nodeA->port(), "room"));
    // The count still includes the client that left, so 2 means the rejoin has been handled. Only
    // then does the channel count below say anything about it.
    ASSERT_TRUE(eventually([&] { return nodeA->stats().subscribed == 2; }));
    EXPECT_EQ(nodeA->stats().bridgedChannels, 1u);
    const auto hello = frames("b", 1);
    b.send(hello);
    EXPECT_EQ(a->readExactly(hello.size()), hello);

    a.reset();
    // Node A drops the subject once the linger is over, while node B keeps its own because b is
    // still subscribed.
    EXPECT_TRUE(bridged(0, 1));
}

TEST_F(RelayOverNats, AfterNatsComesBackEverySubjectIsLiveAgain) {
    auto a = subscriber(nodeA->port(), "room");
    auto b = subscriber(nodeB->port(), "room");
    ASSERT_TRUE(bridged(1, 1));

    nats->stop();
    nats->start();
    ASSERT_TRUE(eventually([&] { return nodeA->log.contains("NATS reconnected"); }, 10s));
    ASSERT_TRUE(eventually([&] { return nodeB->log.contains("NATS reconnected"); }, 10s));
    // Frames sent while a node was away may be lost (the game resends); new ones must arrive.
    const auto hello = frames("b", 1);
    std::string got;
    EXPECT_TRUE(eventually(
        [&] {
            b.send(hello);
            // Adds to what earlier rounds read, so a frame cut between two reads is still found.
            got += a.readFor(50ms);
            return got.find(hello) != std::string::npos;
        },
        10s));
}

// A failed start leaves nothing behind that another start or the destructor would trip over
// (under AddressSanitizer, a freed event loop shows here).
TEST(RelayNatsUnreachable, StartingFailsWithAClearMessageAndWorksOnceNatsIsUp) {
    if (!NatsServer::available()) {
        GTEST_SKIP() << "no nats-server at " << NatsServer::binary;
    }
    NatsServer nats;
    nats.stop();
    RelayServerSettings settings;
    settings.listenAddress = "127.0.0.1";
    settings.listenPort = 0;
    settings.threads = 4;
    settings.natsUrl = nats.url();
    Server server(settings, [](std::string_view) {});
    try {
        server.start();
        ADD_FAILURE() << "started without NATS";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect to " + settings.natsUrl),
                  std::string::npos)
            << e.what();
    }

    nats.start();
    server.start();
    auto a = subscriber(server.port(), "room");
    auto b = subscriber(server.port(), "room");
    ASSERT_TRUE(eventually([&] { return server.stats().subscribed == 2; }));
    const auto ping = frame::messageFrame(R"({"action":"kA"})");
    a.send(ping);
    EXPECT_EQ(b.readExactly(ping.size()), ping);
}

} // namespace
} // namespace tov::relay
