#pragma once

// The relay server as a library: start it (port 0 picks a free one), read the bound port and
// its counters, stop it. Several can run in one process.

#include "engine/core/log.h"
#include "relay/settings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tov::relay {

// Why a connection was closed; every reason has a counter.
enum class CloseReason {
    PeerClosed,
    ReadError,
    WriteError,
    ChannelNameTooLong,
    ChannelNameNotPrintable,
    FrameTooLarge,
    TooMuchJunk,
    SlowReader,
    SubscribeTimeout,
    Idle,
    FrameTimeout,
    OverBudget,
    BadWebSocket, // a refused handshake, a protocol error, a message too large or not binary
    Stopping,
    Count,
};

const char* describe(CloseReason reason);

// Upper bounds, in seconds, of the buckets of the time a frame spends in the relay (from the
// read that brought it to the write that handed it to a receiver's socket).
inline constexpr std::array<double, 12> kFrameTimeBounds = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1.0};

struct FrameTimes {
    std::array<std::uint64_t, kFrameTimeBounds.size() + 1> buckets{}; // the last: above them all
    std::uint64_t sumNanoseconds = 0;
};

struct Stats {
    std::uint64_t accepted = 0;
    std::uint64_t acceptedWebSocket = 0; // of them, on the WebSocket port
    std::uint64_t refused = 0;           // over the connection limit
    std::uint64_t refusedForAddress = 0; // over the limit for one address
    std::uint64_t open = 0;
    std::uint64_t subscribed = 0;
    std::uint64_t framesIn = 0;  // message frames read from connections
    std::uint64_t framesOut = 0; // message frames queued to connections
    std::uint64_t framesBridgedOut = 0;
    std::uint64_t framesBridgedIn = 0;
    std::uint64_t bridgedChannels = 0; // NATS subjects subscribed and flushed
    std::uint64_t heldBytes =
        0; // in unfinished frames and unsent queues, as of each loop's last wake-up
    std::uint64_t bytesIn = 0;  // read from connections
    std::uint64_t bytesOut = 0; // written to connections
    std::uint64_t channels = 0; // with subscribers on this node
    bool natsConnected = false;
    bool accepting = false; // listening (false before the start and once draining)
    FrameTimes frameTime;   // kept only with a metrics endpoint (settings' metricsAddress)
    std::array<std::uint64_t, static_cast<std::size_t>(CloseReason::Count)> closed{};

    std::uint64_t closedFor(CloseReason r) const { return closed[static_cast<std::size_t>(r)]; }
};

class Server {
  public:
    // The server's log lines (called from its threads; payloads never reach them) go to `sink`,
    // or to the process's log without one.
    explicit Server(RelayServerSettings settings, log::Sink sink = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds, connects the bridge when one is set, and runs the event loops in their threads.
    // Throws std::runtime_error when the address cannot be bound or NATS cannot be reached.
    void start();
    // Closes the listening socket; open connections carry on until stop().
    void stopAccepting();
    void stop();
    std::uint16_t port() const;
    // The WebSocket port bound, 0 without one.
    std::uint16_t webSocketPort() const;
    Stats stats() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tov::relay
