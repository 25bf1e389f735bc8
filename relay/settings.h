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
    unsigned threads = 1;
    std::size_t maxConnections = 10000;
    InputLimits input;
    std::size_t maxQueueBytes = 256 * 1024; // unsent bytes per connection before it is dropped
    std::chrono::milliseconds subscribeTimeout{5000};
    std::string natsUrl;                        // empty: a single node
    std::chrono::milliseconds natsLinger{2000}; // keep a channel's subject after its last leaves

    bool operator==(const RelayServerSettings&) const = default;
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
