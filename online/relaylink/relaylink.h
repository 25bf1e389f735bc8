#pragma once

// The game's relay client: one TCP connection to one of the relay servers it was given, one
// channel joined on it, JSON messages sent to that channel and every JSON message arriving on it
// handed to a callback.
//
// Everything runs on the caller's thread. The client has no engine dependency: the screen that
// owns it registers a per-frame listener that calls enterFrame(), which polls the connection
// without waiting and runs the callback from inside the poll. The callback may publish,
// subscribe and unsubscribe on this same client. It must not destroy the client; scenes are
// torn down between events, never inside a per-frame listener.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <netdb.h>
#include <nlohmann/json.hpp>

namespace tov::relaylink {

using Callback = std::function<void(const nlohmann::json& message)>;

// The platform's blocking name lookup, getaddrinfo's shape.
using NameLookup = int (*)(const char* host, const char* service, const addrinfo* hints,
                           addrinfo** found);

// One relay server: a name, an IPv4 address or an IPv6 address (without brackets), and a port.
struct RelayAddress {
    std::string host;
    int port = 0;
    bool operator==(const RelayAddress&) const = default;
};

// Relay servers as a player writes them: HOST:PORT entries separated by commas, an IPv6 address
// in brackets ("[::1]:1337"). Nothing when an entry is not one; `error` then says which and why.
std::optional<std::vector<RelayAddress>> parseRelayList(std::string_view list, std::string& error);

struct RelayClientSettings {
    // Tried in turn for each new connection, from the one that answered last.
    std::vector<RelayAddress> servers;
    // Replaced only by tests that need a resolver that does not answer.
    NameLookup nameLookup = ::getaddrinfo;
    // Off: subscribe waits for the connection (within connectLimit for each server). On: it
    // answers at once and the polls finish the connection within the same limits, while what is
    // published waits for it. The browser's only way: its socket opens a WebSocket, which
    // opens only once the page has returned to the browser between two frames.
#ifdef __EMSCRIPTEN__
    bool connectInBackground = true;
#else
    bool connectInBackground = false;
#endif
};

// How long subscribe may take to look one server's name up and connect to it, together. A
// server that has not answered by then counts as one that refused the connection.
inline constexpr std::chrono::milliseconds connectLimit{3000};
// How long the rest of a frame that the connection took only in part may wait to go out.
inline constexpr std::chrono::milliseconds partialSendLimit{3000};
// Text outside frames is kept, but a server that sends only junk must not grow the buffer
// without end: past this size the oldest text is dropped, and a frame larger than this is
// never delivered (the game's messages are far smaller).
inline constexpr std::size_t bufferCap = 256 * 1024;
// One poll reads at most this much, so a flooding server cannot hold the frame.
inline constexpr std::size_t readPerPoll = 1024 * 1024;

class RelayLink {
  public:
    // Nothing without servers, or when one has no host or a port that is not a TCP port.
    static std::unique_ptr<RelayLink> create(RelayClientSettings settings);

    ~RelayLink();
    RelayLink(const RelayLink&) = delete;
    RelayLink& operator=(const RelayLink&) = delete;

    // Opens a new connection and joins `channel` on it, "test-channel" when none is given.
    // Tries the servers in turn, from the one that answered last, each for at most
    // connectLimit; true when a connection was opened and the subscription frame handed to it.
    // The new connection replaces the old one; the buffer stays. On failure the old connection
    // is closed too. Connecting in the background, the old connection is closed at once and
    // true means the connection is being made (false: no server could even be tried).
    bool subscribe(std::optional<std::string> channel = std::nullopt, Callback callback = {});
    // Closes the connection and empties the buffer; channel and callback are remembered.
    void unsubscribe();
    // subscribe() again with the remembered channel and callback; false when never subscribed.
    bool reconnect();
    // True when the whole frame was handed to the connection, or waits for the one being made
    // in the background. Without a connection, or when the server closed it, the client
    // subscribes again and the message is lost.
    bool publish(const nlohmann::json& message);
    // The per-frame poll: goes on with a connection being made, then reads what has arrived
    // and delivers every complete frame.
    void enterFrame();

    const std::string& bufferText() const { return buffer; }
    const std::optional<std::string>& channelName() const { return channel; }
    // Established (not while it is being made).
    bool connected() const { return sock >= 0; }

  private:
    class Connector;
    enum class Connecting { Done, InProgress, Failed };
    enum class Sent { Whole, Nothing, Closed, GivenUp };

    explicit RelayLink(RelayClientSettings settings);

    // Goes on with the connection being made until `until`; once made, it replaces the old one
    // and what waited is sent.
    Connecting finishConnecting(std::chrono::steady_clock::time_point until);
    // Sends all of `frame`, waiting for room once part of it is out.
    Sent sendWhole(std::string_view frame);
    void closeSocket();
    // Reads what the connection has; false when the peer has closed it.
    bool readAvailable();
    void deliverFrames();
    bool peerHasClosed();

    std::vector<RelayAddress> servers;
    std::size_t lastAnswered = 0; // the server tried first
    std::string buffer;
    std::optional<std::string> channel;
    // Shared so a callback that replaces itself (by subscribing) is not destroyed while it runs.
    std::shared_ptr<const Callback> callback;
    int sock = -1;
    bool peerClosed = false;
    // Text read outside a poll (while noticing a closed connection) waits for the next poll.
    bool undelivered = false;
    NameLookup nameLookup;
    bool connectsInBackground;
    std::unique_ptr<Connector> connector; // while a connection is being made
    std::string waiting;                  // frames for it: the subscription, then what came
};

} // namespace tov::relaylink
