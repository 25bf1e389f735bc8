// The relay server on real sockets: forwarding, and each of its defences triggered with the
// connection closed, the reason logged and everyone else unaffected.

#include "framecodec/framecodec.h"
#include "tests/relay/websocket_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>

namespace tov::relay {
namespace {

using namespace tov::relay::testing;

// For n = 7 the payload is {"action":"turn","n":7}. The differing numbers make a lost, repeated or
// swapped frame visible when the joined bytes are compared.
std::string numbered(int n) {
    return frame::messageFrame(R"({"action":"turn","n":)" + std::to_string(n) + "}");
}

// A pair on one channel still exchanges frames both ways.
void expectPairWorks(std::uint16_t port, StreamClient& a, StreamClient& b) {
    const auto ping = frame::messageFrame(R"({"action":"kA"})");
    a.send(ping);
    EXPECT_EQ(b.readExactly(ping.size()), ping) << "port " << port;
    b.send(ping);
    EXPECT_EQ(a.readExactly(ping.size()), ping) << "port " << port;
}

// The parameter is the relay's thread count; the suite runs with one loop and with four.
class RelayFanOut : public ::testing::TestWithParam<unsigned> {};

TEST_P(RelayFanOut, FramesGoUnchangedAndInOrderToTheOthersOfTheChannelOnly) {
    RelayServerSettings settings;
    settings.threads = GetParam();
    LocalRelay relay(settings);
    auto sender = subscriber(relay.port(), "room");
    std::vector<RawClient> listeners;
    for (int i = 0; i < 6; ++i) {
        listeners.push_back(subscriber(relay.port(), "room"));
    }
    auto elsewhere = subscriber(relay.port(), "room2");
    ASSERT_TRUE(subscribedAtLeast(relay, 8));

    // Line breaks between frames and frames cut across sends are all tolerated.
    std::string expected;
    for (int n = 0; n < 200; ++n) {
        expected += numbered(n);
    }
    std::string wire;
    for (int n = 0; n < 200; ++n) {
        wire += numbered(n) + (n % 3 == 0 ? "\r\n" : "");
    }
    for (std::size_t at = 0; at < wire.size(); at += 97) {
        sender.send(wire.substr(at, 97));
    }
    for (auto& l : listeners) {
        EXPECT_EQ(l.readExactly(expected.size()), expected);
    }
    EXPECT_EQ(sender.readFor(100ms), "") << "no echo to the sender";
    EXPECT_EQ(elsewhere.readFor(10ms), "") << "nothing to another channel";
    EXPECT_EQ(relay.stats().framesIn, 200u);
}

TEST_P(RelayFanOut, ReadsLargerThanOneChunkReachFastAndLaggingReadersWholeAndInOrder) {
    RelayServerSettings settings;
    settings.threads = GetParam();
    settings.maxQueueBytes = 32 * 1024 * 1024; // the laggard's backlog stays under it
    LocalRelay relay(settings);
    auto sender = subscriber(relay.port(), "room");
    auto fast = subscriber(relay.port(), "room");
    RawClient lagging(relay.port(), 4096);
    lagging.send(frame::subscriptionFrame("room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    // About 12 MB in one send: many reads, each with many frames, and more than the kernel
    // holds for the laggard, so its writes are taken in part and the rest waits for room.
    std::string expected;
    for (int n = 0; n < 24000; ++n) {
        expected +=
            frame::messageFrame(R"({"n":)" + std::to_string(n) + R"(,"pad":")" +
                                std::string(static_cast<std::size_t>(n % 1000), 'p') + "\"}");
    }
    std::thread writer([&] { sender.send(expected); });
    const auto gotFast = fast.readExactly(expected.size(), 30s);
    std::this_thread::sleep_for(300ms);
    const auto gotLagging = lagging.readExactly(expected.size(), 30s);
    writer.join();
    EXPECT_TRUE(gotFast == expected) << "got " << gotFast.size() << " of " << expected.size();
    EXPECT_TRUE(gotLagging == expected) << "got " << gotLagging.size() << " of " << expected.size();
    EXPECT_EQ(relay.stats().closedFor(CloseReason::SlowReader), 0u);
}

TEST_P(RelayFanOut, EachSendersFramesArriveWholeAndInItsOrderBesideTheOthers) {
    RelayServerSettings settings;
    settings.threads = GetParam();
    LocalRelay relay(settings);
    constexpr int senders = 4;
    constexpr int perSender = 500;
    std::vector<RawClient> from;
    for (int s = 0; s < senders; ++s) {
        from.push_back(subscriber(relay.port(), "room"));
    }
    auto listener = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, senders + 1));

    const auto frameOf = [](int s, int n) {
        return frame::messageFrame(R"({"s":)" + std::to_string(s) + R"(,"n":)" + std::to_string(n) +
                                   "}");
    };
    std::size_t total = 0;
    std::vector<std::thread> sending;
    for (int s = 0; s < senders; ++s) {
        std::string all;
        for (int n = 0; n < perSender; ++n) {
            all += frameOf(s, n);
        }
        total += all.size();
        // In pieces of a few frames, so the senders' frames meet in the relay's wake-ups.
        sending.emplace_back([&, s, all] {
            for (std::size_t at = 0; at < all.size(); at += 300) {
                from[static_cast<std::size_t>(s)].send(all.substr(at, 300));
            }
        });
    }
    const auto got = listener.readExactly(total, 30s);
    for (auto& t : sending) {
        t.join();
    }
    ASSERT_EQ(got.size(), total);
    std::vector<int> next(senders, 0);
    std::string rest = got;
    while (const auto payload = frame::takeMessage(rest)) {
        const auto s = std::stoi(payload->substr(payload->find(":") + 1));
        ASSERT_TRUE(s >= 0 && s < senders) << *payload;
        auto& n = next[static_cast<std::size_t>(s)];
        ASSERT_EQ(frame::messageFrame(*payload), frameOf(s, n)) << "sender " << s;
        ++n;
    }
    EXPECT_EQ(rest, "") << "only whole frames";
    EXPECT_EQ(next, std::vector<int>(senders, perSender));
}

// Holders of unfinished frames on their own channels, so that with several loops they sit on
// different ones: past the budget the largest goes first, wherever it is, and only as many as
// bring the node back under it.
TEST_P(RelayFanOut, PastTheByteBudgetTheLargestHoldersAreClosedFirst) {
    RelayServerSettings settings;
    settings.threads = GetParam();
    settings.maxHeldBytes = 256 * 1024;
    settings.input.maxFrameBytes = 1024 * 1024;
    LocalRelay relay(settings);
    const std::size_t sizes[] = {40 * 1024, 100 * 1024, 60 * 1024, 90 * 1024};
    std::vector<RawClient> holders;
    std::size_t held = 0;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        holders.push_back(subscriber(relay.port(), "holder" + std::to_string(i)));
        holders.back().send(std::string(frame::messageStart) + std::string(sizes[i], 'x'));
        held += sizes[i];
        if (held <= settings.maxHeldBytes) {
            ASSERT_TRUE(eventually([&] { return relay.stats().heldBytes >= held; })) << i;
        }
    }
    EXPECT_TRUE(holders[1].closedByPeer()) << "the largest";
    EXPECT_TRUE(eventually([&] { return relay.stats().closedFor(CloseReason::OverBudget) == 1; }));
    std::this_thread::sleep_for(100ms);
    const auto after = relay.stats();
    EXPECT_EQ(after.closedFor(CloseReason::OverBudget), 1u) << "one was enough";
    EXPECT_EQ(after.open, 3u);
    EXPECT_LE(after.heldBytes, settings.maxHeldBytes);
    EXPECT_TRUE(relay.log.contains(describe(CloseReason::OverBudget)));
}

INSTANTIATE_TEST_SUITE_P(Loops, RelayFanOut, ::testing::Values(1u, 4u));

TEST(RelayServer, FramesSentWithTheSubscriptionFollowItToItsChannelsLoop) {
    RelayServerSettings settings;
    settings.threads = 4;
    LocalRelay relay(settings);
    std::vector<RawClient> listeners;
    for (int i = 0; i < 3; ++i) {
        listeners.push_back(subscriber(relay.port(), "room"));
    }
    ASSERT_TRUE(subscribedAtLeast(relay, 3));
    // Accepted connections take the loops in turn, so most of these land away from the channel.
    for (int i = 0; i < 8; ++i) {
        RawClient sender(relay.port());
        std::string frames;
        for (int n = 0; n < 5; ++n) {
            frames += numbered(i * 10 + n);
        }
        sender.send(frame::subscriptionFrame("room") + frames);
        for (auto& l : listeners) {
            EXPECT_EQ(l.readExactly(frames.size()), frames) << "sender " << i;
        }
        EXPECT_EQ(sender.readFor(20ms), "");
    }
}

TEST(RelayServer, FramesReachOnlyThoseSubscribedAtThatMoment) {
    LocalRelay relay;
    auto a = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 1));
    a.send(numbered(1));
    // Frame 1 must be handled before the late client joins, or it could rightly receive that frame
    // too.
    ASSERT_TRUE(eventually([&] { return relay.stats().framesIn == 1; }));
    auto late = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));
    a.send(numbered(2));
    // Both frames have the same length, so a replayed frame 1 would fill this read and fail the
    // comparison.
    EXPECT_EQ(late.readExactly(numbered(2).size()), numbered(2));
}

struct LimitCase {
    const char* name;
    std::function<void(RelayServerSettings&)> tighten;
    std::string offence; // sent after the offender's own bytes below
    bool subscribeFirst;
    CloseReason reason;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

// Each limit holds the same for an offender over TCP and over WebSocket (the offence inside a
// binary message), and a WebSocket offender is told why with a close frame.
class RelayLimit : public ::testing::TestWithParam<std::tuple<LimitCase, Transport>> {};

TEST_P(RelayLimit, TheOffenderIsClosedWithItsReasonLoggedAndOthersCarryOn) {
    const auto& [c, transport] = GetParam();
    RelayServerSettings settings;
    c.tighten(settings);
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    auto b = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    auto offender = connectOver(transport, relay);
    if (c.subscribeFirst) {
        offender->send(frame::subscriptionFrame("room"));
    }
    if (!c.offence.empty()) {
        offender->send(c.offence);
    }
    EXPECT_TRUE(offender->closedByPeer());
    if (const auto* ws = dynamic_cast<const WsClient*>(offender.get())) {
        EXPECT_EQ(ws->closeCode(), 1008) << "policy violation";
    }
    EXPECT_TRUE(eventually([&] { return relay.stats().closedFor(c.reason) == 1; }));
    EXPECT_TRUE(relay.log.contains(describe(c.reason))) << c.name;
    for (const auto& line : relay.log.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << "payload in the log: " << line;
    }
    EXPECT_EQ(a.readFor(20ms), "") << "the offending frame went nowhere";
    expectPairWorks(relay.port(), a, b);
}

INSTANTIATE_TEST_SUITE_P(
    Defences, RelayLimit,
    ::testing::Combine(
        ::testing::Values(
            LimitCase{
                "ChannelNameTooLong", [](RelayServerSettings& s) { s.input.maxChannelName = 8; },
                frame::subscriptionFrame("SECRET-123"), false, CloseReason::ChannelNameTooLong},
            LimitCase{"ChannelNameNotPrintable", [](RelayServerSettings&) {},
                      frame::subscriptionFrame(std::string("SECRET\0x", 8)), false,
                      CloseReason::ChannelNameNotPrintable},
            LimitCase{"FrameTooLarge", [](RelayServerSettings& s) { s.input.maxFrameBytes = 64; },
                      frame::messageFrame(R"({"SECRET":")" + std::string(60, 'x') + "\"}"), true,
                      CloseReason::FrameTooLarge},
            LimitCase{"JunkOutsideFrames",
                      [](RelayServerSettings& s) { s.input.maxJunkBytes = 100; },
                      "SECRET" + std::string(200, '#'), true, CloseReason::TooMuchJunk},
            LimitCase{
                "NoSubscriptionInTime",
                [](RelayServerSettings& s) { s.subscribeTimeout = std::chrono::milliseconds(100); },
                "", false, CloseReason::SubscribeTimeout},
            LimitCase{
                "UnfinishedFrame",
                [](RelayServerSettings& s) { s.frameTimeout = std::chrono::milliseconds(100); },
                std::string(frame::messageStart) + R"({"SECRET":")" + std::string(1000, 'x'), true,
                CloseReason::FrameTimeout}),
        ::testing::Values(Transport::Tcp, Transport::WebSocket)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + toString(std::get<1>(info.param));
    });

TEST(RelayServer, ASubscriptionInTimeIsNotClosedByTheTimer) {
    RelayServerSettings settings;
    settings.subscribeTimeout = std::chrono::milliseconds(50);
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    auto b = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));
    std::this_thread::sleep_for(150ms);
    expectPairWorks(relay.port(), a, b);
    EXPECT_EQ(relay.stats().closedFor(CloseReason::SubscribeTimeout), 0u);
}

struct CapCase {
    const char* name;
    std::function<void(RelayServerSettings&)> capAtTwo;
    std::uint64_t Stats::*refused;
    const char* logged;
    bool otherAddressGetsIn;
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class RelayConnectionCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(RelayConnectionCap, ConnectionsOverTheCapAreRefusedAndAFreedPlaceIsTakenAgain) {
    const auto& c = GetParam();
    RelayServerSettings settings;
    c.capAtTwo(settings);
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    auto b = std::make_unique<RawClient>(subscriber(relay.port(), "room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    RawClient third(relay.port());
    EXPECT_TRUE(third.closedByPeer());
    EXPECT_EQ(relay.stats().*c.refused, 1u);
    EXPECT_TRUE(relay.log.contains(c.logged));

    RawClient elsewhere(relay.port(), 0, "127.0.0.2");
    if (c.otherAddressGetsIn) {
        elsewhere.send(frame::subscriptionFrame("room"));
        ASSERT_TRUE(subscribedAtLeast(relay, 3));
        expectPairWorks(relay.port(), a, elsewhere);
    } else {
        EXPECT_TRUE(elsewhere.closedByPeer());
    }

    const auto before = relay.stats();
    b.reset();
    ASSERT_TRUE(eventually([&] { return relay.stats().open == before.open - 1; }));
    auto again = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, before.subscribed + 1));
    expectPairWorks(relay.port(), a, again);
}

INSTANTIATE_TEST_SUITE_P(
    Caps, RelayConnectionCap,
    ::testing::Values(CapCase{"Connections", [](RelayServerSettings& s) { s.maxConnections = 2; },
                              &Stats::refused, "limit of 2 reached", false},
                      CapCase{"PerAddress",
                              [](RelayServerSettings& s) { s.maxConnectionsPerAddress = 2; },
                              &Stats::refusedForAddress, "limit of 2 from one address reached",
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits a reader meets, for a reader over TCP and over WebSocket.
class RelayReaderLimit : public ::testing::TestWithParam<Transport> {};

INSTANTIATE_TEST_SUITE_P(Transports, RelayReaderLimit,
                         ::testing::Values(Transport::Tcp, Transport::WebSocket),
                         [](const auto& info) { return toString(info.param); });

TEST_P(RelayReaderLimit, ASilentSubscriberIsClosedWhileThoseThatKeepTalkingStay) {
    RelayServerSettings settings;
    settings.idleTimeout = std::chrono::milliseconds(200);
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    auto b = subscriber(relay.port(), "room");
    auto silent = subscriberOver(GetParam(), relay, "quiet");
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    // Keep-alives well inside the limit, for several times its length.
    const auto keepAlive = frame::messageFrame(R"({"action":"kA"})");
    for (int n = 0; n < 16; ++n) {
        a.send(keepAlive);
        b.send(keepAlive);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(silent->closedByPeer(1s));
    EXPECT_EQ(relay.stats().closedFor(CloseReason::Idle), 1u);
    EXPECT_TRUE(relay.log.contains(describe(CloseReason::Idle)));
    EXPECT_EQ(a.readExactly(16 * keepAlive.size()).size(), 16 * keepAlive.size());
    EXPECT_EQ(b.readExactly(16 * keepAlive.size()).size(), 16 * keepAlive.size());
    expectPairWorks(relay.port(), a, b);
}

TEST(RelayServer, TheFrameTimeCountsFromEachFramesStartNotFromTheFirstByteHeld) {
    RelayServerSettings settings;
    settings.frameTimeout = std::chrono::milliseconds(150);
    LocalRelay relay(settings);
    auto busy = subscriber(relay.port(), "room");
    auto partner = subscriber(relay.port(), "room");
    auto trickler = subscriber(relay.port(), "other");
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    // The busy sender always ends a send inside a frame, but each frame ends in the next send;
    // the trickler sends bytes as often, all of one frame that never ends.
    trickler.send(std::string(frame::messageStart));
    std::string expected;
    std::string carried;
    for (int n = 0; n < 60; ++n) {
        const auto next = numbered(n);
        expected += next;
        busy.send(carried + next.substr(0, next.size() / 2));
        carried = next.substr(next.size() / 2);
        // Unchecked: the relay closes it on the way.
        [[maybe_unused]] const auto sent = ::send(trickler.fd(), "x", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(10ms);
    }
    busy.send(carried);
    EXPECT_EQ(partner.readExactly(expected.size()), expected);
    EXPECT_TRUE(trickler.closedByPeer(1s));
    EXPECT_EQ(relay.stats().closedFor(CloseReason::FrameTimeout), 1u);
    expectPairWorks(relay.port(), busy, partner);
}

TEST_P(RelayReaderLimit, ASubscriberThatDoesNotReadIsClosedWhileItsPartnerGetsEverything) {
    RelayServerSettings settings;
    settings.maxQueueBytes = 16 * 1024;
    LocalRelay relay(settings);
    auto sender = subscriber(relay.port(), "room");
    auto slow = connectOver(GetParam(), relay, 4096);
    slow->send(frame::subscriptionFrame("room"));
    auto partner = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    // Far more than the slow reader's socket buffers and queue can hold, sent a few frames at a
    // time, each lot once the partner has read the last: the partner keeps up however busy the
    // machine is, the slow reader falls ever further behind.
    const std::string padding(4000, 'p');
    std::string expected, got;
    for (int lot = 0; lot < 400; ++lot) {
        std::string frames;
        for (int n = lot * 10; n < lot * 10 + 10; ++n) {
            frames += frame::messageFrame(R"({"n":)" + std::to_string(n) + R"(,"pad":")" + padding +
                                          "\"}");
        }
        sender.send(frames);
        got += partner.readExactly(frames.size(), 10s);
        expected += frames;
        if (got.size() != expected.size()) {
            break;
        }
    }
    EXPECT_TRUE(got == expected) << "the partner got " << got.size() << " of " << expected.size();
    EXPECT_TRUE(eventually([&] { return relay.stats().closedFor(CloseReason::SlowReader) == 1; }));
    EXPECT_TRUE(relay.log.contains(describe(CloseReason::SlowReader)));
    // Its socket is gone on the relay's side (what it still holds in the kernel drains slowly).
    EXPECT_EQ(relay.stats().open, 2u);
    expectPairWorks(relay.port(), sender, partner);
}

TEST(RelayServer, AReaderIsDroppedOnlyWhenItsUnsentBytesWouldPassTheLimit) {
    RelayServerSettings settings;
    settings.maxQueueBytes = 64 * 1024;
    LocalRelay relay(settings);
    auto sender = subscriber(relay.port(), "room");
    RawClient reader(relay.port(), 4096);
    reader.send(frame::subscriptionFrame("room"));
    auto partner = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    // Each round stays just under the limit; the reader takes it all before the next. Bytes the
    // socket took count no more, so however many rounds there are, the reader stays.
    const auto frameOf = [](int n) {
        return frame::messageFrame(R"({"n":)" + std::to_string(n) + R"(,"pad":")" +
                                   std::string(1000, 'p') + "\"}");
    };
    const auto frameBytes = frameOf(0).size();
    const auto perRound = static_cast<int>(settings.maxQueueBytes / frameBytes) - 1;
    int n = 0;
    for (int round = 0; round < 10; ++round) {
        std::string burst;
        for (int i = 0; i < perRound; ++i) {
            burst += frameOf(n++);
        }
        sender.send(burst);
        ASSERT_EQ(partner.readExactly(burst.size(), 10s), burst) << "round " << round;
        // The partner has it, so the reader's share was queued too, while it was not reading.
        EXPECT_EQ(relay.stats().closedFor(CloseReason::SlowReader), 0u) << "round " << round;
        ASSERT_EQ(reader.readExactly(burst.size(), 10s), burst) << "round " << round;
    }
    EXPECT_EQ(relay.stats().open, 3u);
}

TEST(RelayServer, StoppingClosesEveryConnectionAndCountsThem) {
    LocalRelay relay;
    auto a = subscriber(relay.port(), "room");
    RawClient idle(relay.port());
    ASSERT_TRUE(subscribedAtLeast(relay, 1));
    ASSERT_TRUE(eventually([&] { return relay.stats().open == 2; }));
    relay.get().stop();
    EXPECT_TRUE(a.closedByPeer());
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_EQ(relay.stats().closedFor(CloseReason::Stopping), 2u);
    EXPECT_TRUE(relay.log.contains("stopped: 2 accepted"));
}

// A failed start leaves nothing behind that another start or the destructor would trip over
// (under AddressSanitizer, a freed event loop shows here).
TEST(RelayServer, AnAddressInUseIsReportedAndTheServerStartsOnceItIsFree) {
    auto first = std::make_unique<LocalRelay>();
    RelayServerSettings settings;
    settings.listenAddress = "127.0.0.1";
    settings.listenPort = first->port();
    settings.threads = 4;
    Server second(settings, [](std::string_view) {});
    EXPECT_THROW(second.start(), std::runtime_error);
    EXPECT_THROW(second.start(), std::runtime_error) << "once more after a failed start";

    first.reset();
    second.start();
    auto a = subscriber(settings.listenPort, "room");
    auto b = subscriber(settings.listenPort, "room");
    ASSERT_TRUE(eventually([&] { return second.stats().subscribed == 2; }));
    expectPairWorks(settings.listenPort, a, b);
}

} // namespace
} // namespace tov::relay
