// The relay's WebSocket port: browsers and TCP clients on one channel, the handshake, malformed
// handshakes and frames closed with a reason, and the limits that only a WebSocket stream has.

#include "framecodec/framecodec.h"
#include "tests/relay/websocket_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace tov::relay {
namespace {

using namespace tov::relay::testing;

std::string numbered(int n) {
    return frame::messageFrame(R"({"action":"turn","n":)" + std::to_string(n) + "}");
}

void expectPairWorks(StreamClient& a, StreamClient& b) {
    const auto ping = frame::messageFrame(R"({"action":"kA"})");
    a.send(ping);
    EXPECT_EQ(b.readExactly(ping.size()), ping);
    b.send(ping);
    EXPECT_EQ(a.readExactly(ping.size()), ping);
}

// The code of the close frame that `c` reads next (unmasked, as the relay sends it); 0 when
// what comes is no close frame.
int closeFrameCode(RawClient& c) {
    const auto head = c.readExactly(2, 2s);
    if (head.size() != 2 || head[0] != '\x88' || (head[1] & 0x7f) < 2 || (head[1] & 0x7f) > 125) {
        return 0;
    }
    const auto body = c.readExactly(static_cast<std::size_t>(head[1] & 0x7f), 2s);
    return body.size() < 2
               ? 0
               : (static_cast<unsigned char>(body[0]) << 8) | static_cast<unsigned char>(body[1]);
}

// The relay's answer to a handshake: its status line and headers, up to the blank line (or
// what came before the connection closed).
std::string httpAnswer(RawClient& c) {
    std::string answer;
    while (!answer.ends_with("\r\n\r\n")) {
        const auto next = c.readExactly(1);
        if (next.empty()) {
            break;
        }
        answer += next;
    }
    return answer;
}

// A WebSocket connection past its handshake, driven by hand.
RawClient handshaken(const LocalRelay& relay) {
    RawClient c(relay.webSocketPort());
    c.send(handshakeRequest());
    const auto answer = httpAnswer(c);
    EXPECT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
    return c;
}

class WebSocketChannel : public ::testing::TestWithParam<unsigned> {};

TEST_P(WebSocketChannel, BrowsersAndTcpClientsShareAChannelWithFramesWholeAndInOrder) {
    RelayServerSettings settings;
    settings.threads = GetParam();
    LocalRelay relay(settings);
    auto tcp = subscriber(relay.port(), "room");
    WsClient browser(relay.webSocketPort());
    WsClient other(relay.webSocketPort());
    EXPECT_EQ(browser.subprotocol(), "binary");
    // `tcp` is in before the first frame, and `other` joins only once `tcp` has it: with
    // several loops, connections' subscriptions and frames are not ordered among each other.
    ASSERT_TRUE(subscribedAtLeast(relay, 1));
    // The subscription and the first frame in one message.
    browser.send(frame::subscriptionFrame("room") + numbered(0));
    EXPECT_EQ(tcp.readExactly(numbered(0).size()), numbered(0));
    other.send(frame::subscriptionFrame("room"));
    auto elsewhere = subscriber(relay.port(), "room2");
    ASSERT_TRUE(subscribedAtLeast(relay, 4));

    // Frames numbered `first` to `last`, sent in pieces of `piece` bytes: cut across sends (and
    // so across messages), several in one.
    const auto sendInPieces = [](StreamClient& from, int first, int last, std::size_t piece) {
        std::string frames;
        for (int n = first; n <= last; ++n) {
            frames += numbered(n);
        }
        for (std::size_t at = 0; at < frames.size(); at += piece) {
            from.send(frames.substr(at, piece));
        }
        return frames;
    };
    const auto fromTcp = sendInPieces(tcp, 1, 100, 97);
    EXPECT_EQ(browser.readExactly(fromTcp.size()), fromTcp);
    EXPECT_EQ(other.readExactly(fromTcp.size()), fromTcp);
    const auto fromBrowser = sendInPieces(browser, 101, 200, 150);
    EXPECT_EQ(tcp.readExactly(fromBrowser.size()), fromBrowser);
    EXPECT_EQ(other.readExactly(fromBrowser.size()), fromBrowser);
    EXPECT_EQ(browser.readFor(50ms), "") << "no echo to the sender";
    EXPECT_EQ(elsewhere.readFor(10ms), "") << "nothing to another channel";
    EXPECT_EQ(relay.stats().framesIn, 201u);
    EXPECT_EQ(relay.stats().acceptedWebSocket, 2u);
}

INSTANTIATE_TEST_SUITE_P(Loops, WebSocketChannel, ::testing::Values(1u, 4u));

TEST(WebSocketHandshake, TheBinarySubprotocolIsChosenOnlyWhenAskedFor) {
    LocalRelay relay;
    for (const bool asked : {true, false}) {
        RawClient c(relay.webSocketPort());
        c.send(handshakeRequest(asked ? "Sec-WebSocket-Protocol: chat, binary\r\n" : ""));
        const auto answer = httpAnswer(c);
        EXPECT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
        EXPECT_EQ(answer.find("Sec-WebSocket-Protocol: binary") != std::string::npos, asked)
            << answer;
    }
}

struct RefusedCase {
    const char* name;
    std::string request;
    const char* answer; // the status line's start
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class WebSocketRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WebSocketRefused, IsAnsweredWithAnHttpErrorAndClosedWhileOthersCarryOn) {
    const auto& c = GetParam();
    LocalRelay relay;
    auto a = subscriber(relay.port(), "room");
    WsClient b(relay.webSocketPort());
    b.send(frame::subscriptionFrame("room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    RawClient offender(relay.webSocketPort());
    offender.send(c.request);
    const auto answer = httpAnswer(offender);
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
    EXPECT_TRUE(offender.closedByPeer());
    EXPECT_TRUE(
        eventually([&] { return relay.stats().closedFor(CloseReason::BadWebSocket) == 1; }));
    EXPECT_TRUE(relay.log.contains(describe(CloseReason::BadWebSocket)));
    for (const auto& line : relay.log.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << "request in the log: " << line;
    }
    expectPairWorks(a, b);
}

INSTANTIATE_TEST_SUITE_P(
    Handshakes, WebSocketRefused,
    ::testing::Values(
        RefusedCase{"NotHttp", "SECRET hello\r\n\r\n", "HTTP/1.1 400"},
        RefusedCase{"PlainGet", "GET /SECRET HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 426"},
        RefusedCase{"Post",
                    "POST /SECRET HTTP/1.1\r\n" +
                        handshakeRequest().substr(std::string("GET / HTTP/1.1\r\n").size()),
                    "HTTP/1.1 400"},
        RefusedCase{"OldVersion",
                    handshakeRequest("Sec-WebSocket-Version: 8\r\n")
                        .replace(handshakeRequest().find("Sec-WebSocket-Version: 13\r\n"),
                                 std::string("Sec-WebSocket-Version: 13\r\n").size(), ""),
                    "HTTP/1.1 426"},
        RefusedCase{"NoKey",
                    handshakeRequest().replace(
                        handshakeRequest().find("Sec-WebSocket-Key"),
                        std::string("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n").size(), ""),
                    "HTTP/1.1 400"},
        RefusedCase{"EndlessHeaders",
                    "GET / HTTP/1.1\r\nX-SECRET: " + std::string(20000, 'x') + "\r\n",
                    "HTTP/1.1 4"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFrameCase {
    const char* name;
    std::string frame; // after the subscription
    int closeCode;
};

void PrintTo(const BadFrameCase& c, std::ostream* os) {
    *os << c.name;
}

class WebSocketBadFrame : public ::testing::TestWithParam<BadFrameCase> {};

TEST_P(WebSocketBadFrame, IsAnsweredWithACloseFrameThatSaysWhyAndClosed) {
    const auto& c = GetParam();
    RelayServerSettings settings;
    settings.input.maxFrameBytes = 1024;
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    WsClient b(relay.webSocketPort());
    b.send(frame::subscriptionFrame("room"));
    auto offender = handshaken(relay);
    offender.send(clientFrame(0x2, frame::subscriptionFrame("room")));
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    offender.send(c.frame);
    EXPECT_EQ(closeFrameCode(offender), c.closeCode);
    EXPECT_TRUE(offender.closedByPeer());
    EXPECT_TRUE(
        eventually([&] { return relay.stats().closedFor(CloseReason::BadWebSocket) == 1; }));
    EXPECT_EQ(a.readFor(20ms), "") << "nothing of it reached the channel";
    expectPairWorks(a, b);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WebSocketBadFrame,
    ::testing::Values(
        BadFrameCase{"Unmasked", clientFrame(0x2, numbered(1), true), 1002},
        BadFrameCase{"Text", clientFrame(0x1, numbered(1)), 1003},
        BadFrameCase{"ReservedOpcode", clientFrame(0x3, numbered(1)), 1002},
        BadFrameCase{"ContinuationFirst", clientFrame(0x0, numbered(1)), 1002},
        BadFrameCase{"ReservedBit",
                     std::string(1, '\xc2') + clientFrame(0x2, numbered(1)).substr(1), 1002},
        // A header that announces more than a message may carry, however little follows.
        BadFrameCase{"TooLarge",
                     std::string{'\x82', '\xfe', '\x10', '\x00', '\0', '\0', '\0', '\0'} + "{",
                     1009}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebSocketRelay, APeersCloseIsAnsweredAndCountedAsTheirs) {
    LocalRelay relay;
    auto c = handshaken(relay);
    c.send(clientFrame(0x2, frame::subscriptionFrame("room")));
    ASSERT_TRUE(subscribedAtLeast(relay, 1));
    c.send(clientFrame(0x8, std::string{'\x03', '\xe8'}));
    EXPECT_EQ(closeFrameCode(c), 1000);
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_TRUE(eventually([&] { return relay.stats().closedFor(CloseReason::PeerClosed) == 1; }));
    EXPECT_EQ(relay.stats().closedFor(CloseReason::BadWebSocket), 0u);
}

// A message begun and never finished holds the connection as an unfinished frame does: it
// counts towards the byte budget and its time runs.
TEST(WebSocketRelay, AnUnfinishedMessageRunsOutOfTimeAndCountsAsHeld) {
    RelayServerSettings settings;
    settings.frameTimeout = std::chrono::milliseconds(300);
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    WsClient b(relay.webSocketPort());
    b.send(frame::subscriptionFrame("room"));
    auto holder = handshaken(relay);
    holder.send(clientFrame(0x2, frame::subscriptionFrame("other")));
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    const std::string body(2000, 'x');
    const auto message = clientFrame(0x2, std::string(frame::messageStart) + body);
    holder.send(message.substr(0, 1000));
    EXPECT_TRUE(eventually([&] { return relay.stats().heldBytes >= 1000; }));
    // Trickling keeps it heard, not in time.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(60ms);
        holder.send(message.substr(1000 + static_cast<std::size_t>(i), 1));
    }
    EXPECT_EQ(closeFrameCode(holder), 1008);
    EXPECT_TRUE(holder.closedByPeer());
    EXPECT_EQ(relay.stats().closedFor(CloseReason::FrameTimeout), 1u);
    expectPairWorks(a, b);
}

TEST(WebSocketRelay, WebSocketAndTcpConnectionsCountTogetherAgainstThePerAddressLimit) {
    RelayServerSettings settings;
    settings.maxConnectionsPerAddress = 2;
    LocalRelay relay(settings);
    auto a = subscriber(relay.port(), "room");
    WsClient b(relay.webSocketPort());
    b.send(frame::subscriptionFrame("room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 2));
    RawClient third(relay.webSocketPort());
    EXPECT_TRUE(third.closedByPeer());
    EXPECT_EQ(relay.stats().refusedForAddress, 1u);
    WsClient elsewhere(relay.webSocketPort(), 0, "127.0.0.2");
    elsewhere.send(frame::subscriptionFrame("room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 3));
    expectPairWorks(a, elsewhere);
}

TEST(WebSocketRelay, StoppingTellsBrowsersTheRelayIsGoingAway) {
    LocalRelay relay;
    WsClient browser(relay.webSocketPort());
    browser.send(frame::subscriptionFrame("room"));
    ASSERT_TRUE(subscribedAtLeast(relay, 1));
    relay.get().stop();
    EXPECT_TRUE(browser.closedByPeer());
    EXPECT_EQ(browser.closeCode(), 1001);
    EXPECT_EQ(relay.stats().closedFor(CloseReason::Stopping), 1u);
}

} // namespace
} // namespace tov::relay
