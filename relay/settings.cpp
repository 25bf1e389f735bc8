#include "relay/settings.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>

namespace tov::relay {

namespace {

// Accepts the text only when all of it is one number within min and max. from_chars skips no
// leading space and takes no plus sign, a ptr short of end means trailing characters as in "10k",
// and empty or overflowing text sets ec. For an unsigned T a minus sign is refused, not wrapped
// around.
template <typename T> std::optional<T> parseNumber(const std::string& text, T min, T max) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

struct Option {
    const char* name;
    const char* meta;
    const char* help;
    std::function<std::string(const RelayServerSettings&)> shown;
    // Sets the value; an error message when the text does not fit.
    std::function<std::optional<std::string>(RelayServerSettings&, const std::string&)> apply;
};

// A whole-number option over the setting that `field` reaches (a generic lambda, so that it
// serves both the shown default and the parsed value).
template <typename T, typename Field>
Option wholeNumberOption(const char* name, const char* help, Field field, T min, T max) {
    return {name, "N", help,
            [field](const RelayServerSettings& s) { return std::to_string(field(s)); },
            [name, field, min, max](RelayServerSettings& s,
                                    const std::string& v) -> std::optional<std::string> {
                const auto n = parseNumber<T>(v, min, max);
                if (!n) {
                    return std::string(name) + " wants a whole number from " + std::to_string(min) +
                           " to " + std::to_string(max) + ", not '" + v + "'";
                }
                field(s) = *n;
                return std::nullopt;
            }};
}

template <typename T>
Option numberOption(const char* name, const char* help, T RelayServerSettings::*member, T min,
                    T max) {
    return wholeNumberOption(
        name, help, [member](auto& s) -> auto& { return s.*member; }, min, max);
}

template <typename T>
Option limitOption(const char* name, const char* help, T InputLimits::*member, T min, T max) {
    return wholeNumberOption(
        name, help, [member](auto& s) -> auto& { return s.input.*member; }, min, max);
}

Option millisecondsOption(const char* name, const char* help,
                          std::chrono::milliseconds RelayServerSettings::*field) {
    return {
        name, "MS", help,
        [field](const RelayServerSettings& s) { return std::to_string((s.*field).count()); },
        [name, field](RelayServerSettings& s, const std::string& v) -> std::optional<std::string> {
            const auto n = parseNumber<long>(v, 1, 3'600'000);
            if (!n) {
                return std::string(name) + " wants milliseconds from 1 to 3600000, not '" + v + "'";
            }
            s.*field = std::chrono::milliseconds(*n);
            return std::nullopt;
        }};
}

// "ADDRESS:PORT", the address of IPv6 in brackets.
std::optional<std::pair<std::string, std::uint16_t>> parseAddressPort(const std::string& v) {
    const auto colon = v.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    auto host = v.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const auto port = parseNumber<unsigned>(v.substr(colon + 1), 0, 65535);
    if (!port) {
        return std::nullopt;
    }
    return std::pair{host, static_cast<std::uint16_t>(*port)};
}

// An ADDR:PORT option setting the two fields.
Option addressOption(const char* name, const char* help, std::string RelayServerSettings::*address,
                     std::uint16_t RelayServerSettings::*port, const char* whenEmpty) {
    return {name, "ADDR:PORT", help,
            [=](const RelayServerSettings& s) {
                return (s.*address).empty() && whenEmpty
                           ? std::string(whenEmpty)
                           : s.*address + ":" + std::to_string(s.*port);
            },
            [=](RelayServerSettings& s, const std::string& v) -> std::optional<std::string> {
                const auto at = parseAddressPort(v);
                if (!at) {
                    return std::string(name) + " wants ADDRESS:PORT (port 0 to 65535), not '" + v +
                           "'";
                }
                s.*address = at->first;
                s.*port = at->second;
                return std::nullopt;
            }};
}

const std::vector<Option>& options() {
    static const std::vector<Option> all = {
        addressOption("--listen", "address and TCP port to accept connections on",
                      &RelayServerSettings::listenAddress, &RelayServerSettings::listenPort,
                      nullptr),
        addressOption("--websocket",
                      "also accept WebSocket connections (browsers) on this address and port; "
                      "binary messages carry what a TCP connection sends",
                      &RelayServerSettings::webSocketAddress, &RelayServerSettings::webSocketPort,
                      "off"),
        numberOption<unsigned>("--threads", "event loops, one per thread",
                               &RelayServerSettings::threads, 1, 256),
        numberOption<std::size_t>("--max-connections", "open connections at most; more are refused",
                                  &RelayServerSettings::maxConnections, 1, 10'000'000),
        numberOption<std::size_t>("--max-connections-per-address",
                                  "open connections from one address (IPv6: one /64) at most",
                                  &RelayServerSettings::maxConnectionsPerAddress, 1, 10'000'000),
        limitOption<std::size_t>("--max-channel-name", "longest channel name, in bytes",
                                 &InputLimits::maxChannelName, 1, 4096),
        limitOption<std::size_t>("--max-frame-bytes", "largest JSON text of one message frame",
                                 &InputLimits::maxFrameBytes, 16, 64 * 1024 * 1024),
        limitOption<std::size_t>("--max-junk-bytes",
                                 "bytes outside frames a connection may send in its life",
                                 &InputLimits::maxJunkBytes, 0, 64 * 1024 * 1024),
        numberOption<std::size_t>("--max-queue-bytes",
                                  "unsent bytes per connection; a reader that falls further "
                                  "behind is closed",
                                  &RelayServerSettings::maxQueueBytes, 1024, 1024 * 1024 * 1024),
        millisecondsOption("--subscribe-timeout-ms", "a connection must subscribe within this time",
                           &RelayServerSettings::subscribeTimeout),
        millisecondsOption("--idle-timeout-ms",
                           "a subscribed connection that sends nothing this long is closed",
                           &RelayServerSettings::idleTimeout),
        millisecondsOption("--frame-timeout-ms",
                           "a message frame must end this long after it began",
                           &RelayServerSettings::frameTimeout),
        numberOption<std::size_t>("--max-held-bytes",
                                  "bytes in unfinished frames and unsent queues of all "
                                  "connections; past it the largest holders are closed",
                                  &RelayServerSettings::maxHeldBytes, 64 * 1024,
                                  std::size_t{1} << 40),
        {"--nats", "URL[,URL]",
         "bridge channels through NATS (nats://HOST:PORT, several for a cluster)",
         [](const RelayServerSettings& s) {
             return s.natsUrl.empty() ? std::string("off") : s.natsUrl;
         },
         [](RelayServerSettings& s, const std::string& v) -> std::optional<std::string> {
             for (const auto& one : natsServers(v)) {
                 if (one.rfind("nats://", 0) != 0 || one.size() <= 7) {
                     return "--nats wants URLs like nats://127.0.0.1:4222, not '" + v + "'";
                 }
             }
             s.natsUrl = v;
             return std::nullopt;
         }},
        addressOption(
            "--metrics", "serve Prometheus metrics on http://ADDR:PORT/metrics and /healthz",
            &RelayServerSettings::metricsAddress, &RelayServerSettings::metricsPort, "off"),
        millisecondsOption("--drain-ms",
                           "on SIGTERM, accept no more and let open connections run this long "
                           "before closing them (SIGINT closes at once)",
                           &RelayServerSettings::drainGrace),
        millisecondsOption("--nats-linger-ms",
                           "keep a channel's NATS subscription this long after its last local "
                           "subscriber left",
                           &RelayServerSettings::natsLinger),
    };
    return all;
}

} // namespace

std::vector<std::string> natsServers(const std::string& list) {
    std::vector<std::string> servers;
    // The `<=` gives a trailing comma its empty last part: for "a," the second round starts at 2,
    // equal to the size, and pushes "". An empty list likewise yields one empty string. std::min
    // turns npos into the end of the text.
    for (std::size_t from = 0; from <= list.size();) {
        const auto comma = std::min(list.find(',', from), list.size());
        servers.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return servers;
}

ParseResult parseArguments(const std::vector<std::string>& args) {
    RelayServerSettings settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return ShowHelp{};
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const Option* found = nullptr;
        for (const auto& o : options()) {
            if (name == o.name) {
                found = &o;
            }
        }
        if (found == nullptr) {
            return ArgumentError{"unknown option '" + arg + "' (see --help)"};
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return ArgumentError{name + " needs a value (see --help)"};
            }
            value = args[++i];
        }
        if (auto error = found->apply(settings, *value)) {
            return ArgumentError{*error};
        }
    }
    return settings;
}

std::string helpText() {
    std::ostringstream out;
    out << "tov-relay: the game's relay server. Each connection subscribes to one channel and\n"
           "every message frame it sends goes to the other connections on that channel.\n\n"
           "Options (default in brackets):\n";
    const RelayServerSettings defaults;
    for (const auto& o : options()) {
        std::string head = std::string("  ") + o.name + " " + o.meta;
        head.resize(std::max<std::size_t>(head.size() + 1, 32), ' ');
        out << head << o.help << " [" << o.shown(defaults) << "]\n";
    }
    out << "  --help                        this text\n";
    return out.str();
}

} // namespace tov::relay
