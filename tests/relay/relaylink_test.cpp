// The game's relay client on real sockets: against the real relay, and against a scripted server
// made by the test where the bytes on the wire and the moments they arrive must be exact.

#include "framecodec/framecodec.h"
#include "online/relaylink/relaylink.h"
#include "tests/relay/support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tov::relaylink {
namespace {

using namespace tov::relay::testing;
using nlohmann::json;

// Every message the callback saw, with the number of the poll that delivered it.
struct Inbox {
    std::vector<json> messages;
    std::vector<int> polls;
    int poll = 0;

    // The returned function keeps a pointer to this Inbox, which therefore must stay in place for
    // as long as a link may deliver to it.
    Callback callback() {
        return [this](const json& m) {
            messages.push_back(m);
            polls.push_back(poll);
        };
    }
};

std::unique_ptr<RelayLink> linkTo(std::uint16_t port, const std::string& host = "127.0.0.1") {
    return RelayLink::create({.servers = {{host, port}}});
}

// Polls the way the engine does, once a "frame", until `done` holds or the time is up.
bool pollUntil(RelayLink& link, Inbox& inbox, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 5s) {
    return eventually(
        [&] {
            // Counted before enterFrame(), so all messages delivered by one call carry the same
            // number.
            ++inbox.poll;
            link.enterFrame();
            return done();
        },
        limit);
}

// Polls for a while; used where nothing may arrive.
void pollFor(RelayLink& link, Inbox& inbox, std::chrono::milliseconds span) {
    // The condition never holds, so polling goes on for the whole span and the false result means
    // nothing here.
    pollUntil(
        link, inbox, [] { return false; }, span);
}

// dump() writes no spaces and sorts the keys, so the bytes are fixed by the message and can be
// compared with what was read from the socket.
std::string frameOf(const json& message) {
    return frame::messageFrame(message.dump());
}

TEST(RelayLinkCreate, NeedsServersEachWithAHostAndATcpPort) {
    struct Case {
        std::vector<RelayAddress> servers;
        bool made;
    };
    const Case cases[] = {
        {{{"127.0.0.1", 1337}}, true},
        {{{"127.0.0.1", 1337}, {"::1", 1400}}, true},
        {{}, false},
        {{{"", 1337}}, false},
        {{{"127.0.0.1", 0}}, false},
        {{{"127.0.0.1", 1337}, {"127.0.0.1", 70000}}, false},
    };
    for (const auto& c : cases) {
        const bool made = RelayLink::create({.servers = c.servers}) != nullptr;
        EXPECT_EQ(made, c.made) << c.servers.size() << " servers";
    }
}

TEST(RelayList, HostPortEntriesWithIpv6InBrackets) {
    struct Case {
        const char* list;
        std::vector<RelayAddress> servers; // empty: refused
        const char* error = "";
    };
    const Case cases[] = {
        {"relay.example:1337", {{"relay.example", 1337}}},
        {"a.example:1337,10.0.0.2:1400", {{"a.example", 1337}, {"10.0.0.2", 1400}}},
        {"[::1]:1337", {{"::1", 1337}}},
        {"[fe80::1%lo]:9,b:1", {{"fe80::1%lo", 9}, {"b", 1}}},
        {"::1:1337", {}, "\"::1:1337\" needs its IPv6 address in brackets"},
        {"[::1]", {}, "\"[::1]\" is not HOST:PORT"},
        {"[::1:1337", {}, "opens a bracket"},
        {"[]:1337", {}, "is not HOST:PORT"},
        {"a]:1337", {}, "is not HOST:PORT"},
        {"", {}, "\"\" is not HOST:PORT"},
        {"a:1,", {}, "\"\" is not HOST:PORT"},
        {"a:1,,b:2", {}, "\"\" is not HOST:PORT"},
        {"a:1,b", {}, "\"b\" is not HOST:PORT"},
        {"a:65536", {}, "is not HOST:PORT"},
        {"a:0", {}, "is not HOST:PORT"},
        {"a:+80", {}, "is not HOST:PORT"},
        {":1337", {}, "is not HOST:PORT"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto servers = parseRelayList(c.list, error);
        EXPECT_EQ(servers.value_or(std::vector<RelayAddress>{}), c.servers) << c.list;
        EXPECT_EQ(servers.has_value(), !c.servers.empty()) << c.list;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.list << ": " << error;
    }
}

class RelayLinkOnRelay : public ::testing::Test {
  protected:
    LocalRelay relay;
    Inbox inbox;
};

TEST_F(RelayLinkOnRelay, SubscribeWithoutChannelJoinsTestChannelBothWays) {
    auto link = linkTo(relay.port());
    ASSERT_TRUE(link->subscribe());
    EXPECT_EQ(link->channelName(), "test-channel");
    auto peer = subscriber(relay.port(), "test-channel");
    // The count covers the link and the peer. A message published before the relay has handled the
    // peer's subscription would not reach it.
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    const json hello = {{"action", "broadcast"}, {"clientid", "abc123"}};
    ASSERT_TRUE(link->publish(hello));
    EXPECT_EQ(peer.readExactly(frameOf(hello).size()), frameOf(hello));

    // The default callback does nothing, and nothing breaks when a frame arrives for it.
    peer.send(frameOf(hello));
    // The default callback leaves no trace, so the relay's own count is used: one frame out to the
    // peer, then one out to the link. Only after that can polling meet the frame.
    EXPECT_TRUE(eventually([&] { return relay.stats().framesOut >= 2; }));
    pollFor(*link, inbox, 50ms);
    EXPECT_TRUE(link->connected());
}

TEST_F(RelayLinkOnRelay, FramesArriveInOrderAndANonJsonPayloadIsSkipped) {
    auto link = linkTo(relay.port());
    ASSERT_TRUE(link->subscribe("tdrt-mm", inbox.callback()));
    auto peer = subscriber(relay.port(), "tdrt-mm");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    peer.send(frameOf({{"n", 1}}) + frame::messageFrame("{not json") + "\r\n" +
              frameOf({{"n", 2}}) + frameOf({{"n", 3}}));
    ASSERT_TRUE(pollUntil(*link, inbox, [&] { return inbox.messages.size() >= 2; }));
    // The wait above ends at two messages, and this gives the third, or a wrong extra one, time to
    // arrive before the lists are compared.
    pollFor(*link, inbox, 50ms);
    EXPECT_EQ(inbox.messages, (std::vector<json>{{{"n", 1}}, {{"n", 2}}, {{"n", 3}}}));
    EXPECT_EQ(link->bufferText(), "");
}

TEST_F(RelayLinkOnRelay, TextThatIsNotUtf8GoesOutReplacedInsteadOfThrowing) {
    auto link = linkTo(relay.port());
    ASSERT_TRUE(link->subscribe("room"));
    auto peer = subscriber(relay.port(), "room");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));
    ASSERT_TRUE(link->publish({{"name", std::string("bad\xff")}}));
    // Written out by hand because frameOf() would throw on the bad byte. The lone 0xff becomes ef
    // bf bd, the UTF-8 form of the replacement character U+FFFD.
    const auto expected = frame::messageFrame("{\"name\":\"bad\xef\xbf\xbd\"}");
    EXPECT_EQ(peer.readExactly(expected.size()), expected);
}

TEST_F(RelayLinkOnRelay, PublishBeforeSubscribeSendsNothing) {
    auto link = linkTo(relay.port());
    EXPECT_FALSE(link->publish({{"action", "turn"}}));
    EXPECT_FALSE(link->reconnect());
    EXPECT_FALSE(link->connected());
    // Not even a connection was opened: without an earlier subscribe there is no channel for
    // reconnect() to go back to.
    EXPECT_EQ(relay.stats().accepted, 0u);
}

TEST_F(RelayLinkOnRelay, AfterUnsubscribePublishFailsAndJoinsTheRememberedChannelAgain) {
    auto link = linkTo(relay.port());
    ASSERT_TRUE(link->subscribe("duel-7", inbox.callback()));
    auto peer = subscriber(relay.port(), "duel-7");
    ASSERT_TRUE(subscribedAtLeast(relay, 2));

    link->unsubscribe();
    EXPECT_FALSE(link->connected());
    EXPECT_EQ(link->bufferText(), "");
    // Returns false because this message is not sent, yet the call joins the channel again, so the
    // link is connected on the next line.
    EXPECT_FALSE(link->publish({{"lost", true}}));
    EXPECT_TRUE(link->connected());
    // The third subscription is the link's second one, after its first and the peer's. The peer
    // then reads the kept message first, which shows that the lost one was not sent late.
    ASSERT_TRUE(subscribedAtLeast(relay, 3));

    ASSERT_TRUE(link->publish({{"kept", true}}));
    EXPECT_EQ(peer.readExactly(frameOf({{"kept", true}}).size()), frameOf({{"kept", true}}));
    // The remembered callback came along.
    peer.send(frameOf({{"back", 1}}));
    EXPECT_TRUE(pollUntil(*link, inbox, [&] { return inbox.messages.size() == 1; }));
}

TEST(RelayLinkServerGone, PublishFailsReconnectsAndTheNextOneIsSent) {
    const auto port = freePort();
    Inbox inbox;
    auto first = std::make_unique<LocalRelay>(relay::RelayServerSettings{}, port);
    auto link = linkTo(port);
    ASSERT_TRUE(link->subscribe("room", inbox.callback()));
    ASSERT_TRUE(subscribedAtLeast(*first, 1));

    // The relay restarts: every connection it held is closed.
    first.reset();
    LocalRelay second({}, port);
    auto peer = subscriber(port, "room");
    ASSERT_TRUE(subscribedAtLeast(second, 1));
    pollFor(*link, inbox, 20ms); // receiving stops silently

    EXPECT_FALSE(link->publish({{"n", 1}}));
    ASSERT_TRUE(subscribedAtLeast(second, 2));
    ASSERT_TRUE(link->publish({{"n", 2}}));
    EXPECT_EQ(peer.readExactly(frameOf({{"n", 2}}).size()), frameOf({{"n", 2}}));
}

TEST(RelayLinkServerGone, NoServerMeansSubscribeAndEveryPublishFail) {
    // The port was free a moment ago and nothing listens on it, so each attempt to connect is
    // refused.
    auto link = linkTo(freePort());
    EXPECT_FALSE(link->subscribe("room"));
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->publish({{"n", 1}}));
    EXPECT_FALSE(link->reconnect());
    link->enterFrame(); // no connection: nothing happens
}

// Against a server that the test drives byte by byte.
class RelayLinkOnScript : public ::testing::Test {
  protected:
    void SetUp() override {
        link = linkTo(script.port());
        ASSERT_TRUE(link->subscribe("room", inbox.callback()));
        // The link is already connected by now, because the kernel completes a connection to a
        // listening socket before accept() is called.
        fd = script.accept();
        ASSERT_GE(fd, 0);
        const auto subscription = frame::subscriptionFrame("room");
        // Takes the subscription off the socket, so later reads on fd start with what the link
        // sends next.
        ASSERT_EQ(readExactly(fd, subscription.size()), subscription);
    }
    void TearDown() override {
        // gtest calls TearDown even after a failed assertion in SetUp, when fd may still be -1.
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Sends and gives loopback a moment so the bytes wait in the client's socket.
    void arrive(const std::string& bytes) {
        sendAll(fd, bytes);
        std::this_thread::sleep_for(5ms);
    }

    ScriptedServer script;
    std::unique_ptr<RelayLink> link;
    Inbox inbox;
    int fd = -1;
};

TEST_F(RelayLinkOnScript, TwoFramesInOneReadAreDeliveredInTheSamePoll) {
    arrive(frameOf({{"n", 1}}) + frameOf({{"n", 2}}));
    ASSERT_TRUE(pollUntil(*link, inbox, [&] { return !inbox.messages.empty(); }));
    ASSERT_EQ(inbox.messages, (std::vector<json>{{{"n", 1}}, {{"n", 2}}}));
    // One poll hands over every complete frame it has read, not one frame per poll.
    EXPECT_EQ(inbox.polls[0], inbox.polls[1]);
}

TEST_F(RelayLinkOnScript, AFrameSplitAcrossReadsAndLineBreaksIsDeliveredOnceWhenItsEndArrives) {
    // The cuts fall inside the start marker, inside the payload and inside the end marker, with
    // line breaks at the last two. Without the breaks the pieces join to one frame holding
    // {"action":"turn"}.
    const std::vector<std::string> pieces = {"__JSON__ST", "ART__{\"action\":\r\n\"tu",
                                             "rn\"}__JSON_\r", "\n_END__\r\n"};
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        arrive(pieces[i]);
        pollFor(*link, inbox, 10ms);
        EXPECT_TRUE(inbox.messages.empty()) << "after piece " << i;
    }
    arrive(pieces.back());
    ASSERT_TRUE(pollUntil(*link, inbox, [&] { return !inbox.messages.empty(); }));
    // Polls on after the delivery, so a second copy of the message would show up.
    pollFor(*link, inbox, 20ms);
    EXPECT_EQ(inbox.messages, (std::vector<json>{{{"action", "turn"}}}));
    EXPECT_EQ(link->bufferText(), "");
}

TEST_F(RelayLinkOnScript, TextOutsideFramesStaysInTheBufferAndLaterFramesStillCome) {
    arrive("hello\r\n" + frameOf({{"n", 1}}) + " between " + frameOf({{"n", 2}}) + "tail");
    ASSERT_TRUE(pollUntil(*link, inbox, [&] { return inbox.messages.size() == 2; }));
    // Both frames and the line break are taken out, and the text around them closes up in its old
    // order.
    EXPECT_EQ(link->bufferText(), "hello between tail");
}

TEST_F(RelayLinkOnScript, GarbageAndAnOversizedFrameNeitherGrowTheBufferNorStopLaterFrames) {
    const std::string junk(600 * 1024, 'x');
    // The payload alone is larger than the buffer may grow, so this frame can never be held whole
    // and has to be given up.
    const std::string huge = frameOf({{"blob", std::string(bufferCap + 1024, 'y')}});
    // Sent from a second thread because this much data does not fit in the socket buffers. Sending
    // it here would block before the first poll could read any of it.
    std::thread writer([&] { sendAll(fd, junk + huge + frameOf({{"n", 1}})); });
    const bool delivered = pollUntil(*link, inbox, [&] {
        EXPECT_LE(link->bufferText().size(), bufferCap);
        return !inbox.messages.empty();
    });
    // Joined before the assertion, which returns from the test when it fails. Destroying a thread
    // that is still joinable would end the whole program.
    writer.join();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(inbox.messages, (std::vector<json>{{{"n", 1}}}));
}

TEST_F(RelayLinkOnScript, TheCallbackMayPublishAndSubscribeWhileTheRestIsDelivered) {
    // The callback captures itself by reference so it can pass itself to the new subscription.
    // This works because it is first called after onMessage has been set up.
    const Callback onMessage = [&](const json& m) {
        inbox.messages.push_back(m);
        if (m["n"] == 1) {
            EXPECT_TRUE(link->subscribe("private-42", onMessage));
        } else {
            EXPECT_TRUE(link->publish({{"ack", m["n"]}}));
        }
    };
    // Subscribing again opens a new connection, so the one accepted in SetUp is closed and
    // replaced by the next one.
    link->subscribe("room", onMessage);
    ::close(fd);
    fd = script.accept();
    ASSERT_GE(fd, 0);
    readExactly(fd, frame::subscriptionFrame("room").size());

    // Both frames come in one read. The first moves the link to private-42 in the middle of the
    // delivery, and the second must still be delivered although its connection has been left.
    arrive(frameOf({{"n", 1}}) + frameOf({{"n", 2}}));
    ASSERT_TRUE(pollUntil(*link, inbox, [&] { return inbox.messages.size() == 2; }));
    EXPECT_EQ(link->channelName(), "private-42");

    const int second = script.accept();
    ASSERT_GE(second, 0);
    // The answer to n 2 goes out on the new connection, after its subscription, because the move
    // was made while n 1 was being handled.
    const std::string expected = frame::subscriptionFrame("private-42") + frameOf({{"ack", 2}});
    EXPECT_EQ(readExactly(second, expected.size()), expected);
    ::close(second);
}

// A listener on 127.0.0.1 whose accept queue is full: it never accepts, so a further connect
// is neither refused nor answered, as with a host that drops packets.
class FullListener {
  public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            throw std::runtime_error("cannot listen");
        }
        port_ = ntohs(a.sin_port);
        // Connect until one connection stays unanswered: the queue is full from then on.
        for (int n = 0; n < 64; ++n) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fillers_.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                return;
            }
        }
        throw std::runtime_error("the accept queue never filled");
    }
    ~FullListener() {
        for (int fd : fillers_) {
            ::close(fd);
        }
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

int lookupThatNeverAnswers(const char*, const char*, const addrinfo*, addrinfo**) {
    std::this_thread::sleep_for(connectLimit + 2s);
    return EAI_AGAIN;
}

// Each waits out the whole limit, then fails as a refused connection does.
TEST(RelayLinkUnanswered, SubscribeGivesUpAtTheLimitAsIfRefused) {
    FullListener full;
    struct Case {
        const char* what;
        RelayClientSettings settings;
    };
    const Case cases[] = {
        {"a full accept queue", {.servers = {{"127.0.0.1", full.port()}}}},
        {"a name lookup that does not answer",
         {.servers = {{"relay.example", 1337}}, .nameLookup = lookupThatNeverAnswers}},
    };
    for (const Case& c : cases) {
        auto link = RelayLink::create(c.settings);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(link->subscribe("room")) << c.what;
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(link->connected()) << c.what;
        EXPECT_GE(waited, connectLimit - 50ms) << c.what;
        EXPECT_LT(waited, connectLimit + 1s) << c.what;
    }
}

// In the background (the browser's way) subscribe answers at once; a server that does not
// answer costs the polls the same limit before the next is tried, and what was published
// meanwhile follows the subscription, in order, once the connection is made.
TEST(RelayLinkInTheBackground, WhatIsPublishedWhileConnectingGoesOutOnceConnected) {
    FullListener full;
    ScriptedServer script;
    Inbox inbox;
    auto link =
        RelayLink::create({.servers = {{"127.0.0.1", full.port()}, {"127.0.0.1", script.port()}},
                           .connectInBackground = true});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(link->subscribe("room", inbox.callback()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "no waiting in subscribe";
    EXPECT_FALSE(link->connected());
    EXPECT_TRUE(link->publish({{"n", 1}}));
    EXPECT_TRUE(link->publish({{"n", 2}}));

    ASSERT_TRUE(pollUntil(
        *link, inbox, [&] { return link->connected(); }, connectLimit + 2s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, connectLimit - 50ms);
    const int fd = script.accept();
    ASSERT_GE(fd, 0);
    const auto expected =
        frame::subscriptionFrame("room") + frameOf({{"n", 1}}) + frameOf({{"n", 2}});
    EXPECT_EQ(readExactly(fd, expected.size()), expected);
    sendAll(fd, frameOf({{"back", 1}}));
    EXPECT_TRUE(pollUntil(*link, inbox, [&] { return inbox.messages.size() == 1; }));
    ::close(fd);
}

TEST(RelayLinkInTheBackground, NoServerAnsweringLeavesItUnconnectedAndUnsubscribeStopsTrying) {
    FullListener full;
    Inbox inbox;
    const RelayClientSettings settings{.servers = {{"127.0.0.1", full.port()}},
                                       .connectInBackground = true};
    auto link = RelayLink::create(settings);
    ASSERT_TRUE(link->subscribe("room"));
    pollFor(*link, inbox, connectLimit + 500ms);
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->publish({{"n", 1}})) << "given up: the message is lost";

    auto cancelled = RelayLink::create(settings);
    ASSERT_TRUE(cancelled->subscribe("room"));
    cancelled->unsubscribe();
    EXPECT_FALSE(cancelled->publish({{"n", 1}})) << "no longer kept for a connection being made";
}

// A name goes through the resolver; a numeric address and a name both reach the relay.
TEST_F(RelayLinkOnRelay, ANameIsLookedUpAndANumericAddressIsTakenAsItIs) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
        auto link = linkTo(relay.port(), host);
        ASSERT_TRUE(link->subscribe(std::string("room-") + host)) << host;
    }
    EXPECT_TRUE(subscribedAtLeast(relay, 2));
    EXPECT_FALSE(linkTo(relay.port(), "no-such-host.invalid")->subscribe("room"));
}

// A listening socket on a numeric `host` and `port` (0: a free one), with the port it got; -1
// when the machine cannot listen there (no IPv6 loopback, say).
int listenOn(const char* host, std::uint16_t port, std::uint16_t& bound) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    bound = fd < 0 ? 0 : ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
    return fd;
}

// Whether a connection waits on `listener` within `limit`; it is taken and closed.
bool takeConnection(int listener, std::chrono::milliseconds limit = 1s) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    ::close(::accept(listener, nullptr, nullptr));
    return true;
}

// Each connection tries the servers in turn, each within the connect limit, and keeps the first
// that answers; the next connection starts from that one, so a server that failed once costs
// nothing until the one that answered fails too.
TEST(RelayLinkServers, EachConnectionTriesThemInTurnFromTheOneThatAnsweredLast) {
    std::uint16_t firstPort = freePort(), secondPort = 0;
    const int second = listenOn("127.0.0.1", 0, secondPort);
    ASSERT_GE(second, 0);
    auto link =
        RelayLink::create({.servers = {{"127.0.0.1", firstPort}, {"127.0.0.1", secondPort}}});
    ASSERT_TRUE(link->subscribe("room")) << "the first refuses, the second answers";
    EXPECT_TRUE(takeConnection(second));

    std::uint16_t samePort = 0;
    const int first = listenOn("127.0.0.1", firstPort, samePort);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(link->subscribe("room"));
    EXPECT_TRUE(takeConnection(second)) << "the one that answered last is tried first";
    EXPECT_FALSE(takeConnection(first, 100ms));

    ::close(second);
    ASSERT_TRUE(link->subscribe("room"));
    EXPECT_TRUE(takeConnection(first));
    ::close(first);
    EXPECT_FALSE(link->subscribe("room")) << "none answers";

    // A server that does not answer costs the limit, then the next one is tried.
    FullListener full;
    const int live = listenOn("127.0.0.1", 0, secondPort);
    auto patient =
        RelayLink::create({.servers = {{"127.0.0.1", full.port()}, {"127.0.0.1", secondPort}}});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(patient->subscribe("room"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, connectLimit - 50ms);
    EXPECT_TRUE(takeConnection(live));
    ::close(live);
}

TEST(RelayLinkServers, AnIpv6AddressIsConnectedTo) {
    std::uint16_t port = 0;
    const int listener = listenOn("::1", 0, port);
    if (listener < 0)
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    std::string error;
    auto servers = parseRelayList("[::1]:" + std::to_string(port), error);
    ASSERT_TRUE(servers) << error;
    ASSERT_TRUE(RelayLink::create({.servers = *servers})->subscribe("room"));
    EXPECT_TRUE(takeConnection(listener));
    ::close(listener);
}

} // namespace
} // namespace tov::relaylink
