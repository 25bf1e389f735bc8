#pragma once

// Every limit of the relay is a setting with a default; tov-relay takes each from its command line.

#include "relay/input_scanner.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tov::relay {

struct RelayServerSettings {
    std::string listenAddress = "0.0.0.0";
    std::uint16_t listenPort = 1337; // 0 picks a free port (tests)
    // Empty: no WebSocket port. Browsers reach the relay there (the web build's default: 1338).
    std::string webSocketAddress;
    std::uint16_t webSocketPort = 0;
    unsigned threads = 1;
    std::size_t maxConnections = 10000;
    // Players behind one shared address (a household, an office, a campus) stay well under it;
    // one host can take no more than 1 % of the default connections.
    std::size_t maxConnectionsPerAddress = 100;
    InputLimits input;
    std::size_t maxQueueBytes = 256 * 1024; // unsent bytes per connection before it is dropped
    std::chrono::milliseconds subscribeTimeout{5000};
    // A subscribed connection that sends nothing this long is closed. A player's game is never
    // quiet for more than about 16 s (keep-alives every 3 s in a duel, lobby broadcasts every
    // 5 s, 11 s of cool-down after a contact that led nowhere).
    std::chrono::milliseconds idleTimeout{60000};
    // A message frame must end this long after it began.
    std::chrono::milliseconds frameTimeout{10000};
    // Bytes held in unfinished frames and unsent queues over all connections; past it the
    // largest holders are closed first.
    std::size_t maxHeldBytes = 256 * 1024 * 1024;
    std::string natsUrl;                        // empty: a single node
    std::chrono::milliseconds natsLinger{2000}; // keep a channel's subject after its last leaves
    // After SIGTERM: no new connections, open ones run on this long at most, then are closed.
    std::chrono::milliseconds drainGrace{30000};
    // Empty: no metrics endpoint (and frames are not timed).
    std::string metricsAddress;
    std::uint16_t metricsPort = 0;

    bool operator==(const RelayServerSettings&) const = default;

    // A WebSocket message carries one frame, or a few small ones: room for the markers and a
    // subscription beside the largest frame.
    std::size_t maxWebSocketMessageBytes() const { return input.maxFrameBytes + 1024; }
};

struct ShowHelp {};
struct ArgumentError {
    std::string message;
};
using ParseResult = std::variant<RelayServerSettings, ShowHelp, ArgumentError>;

ParseResult parseArguments(const std::vector<std::string>& args);
// The servers of a comma-separated --nats list, empty parts kept (so they can be refused).
std::vector<std::string> natsServers(const std::string& list);
std::string helpText();

} // namespace tov::relay
