#pragma once

// The relay's numbers for Prometheus: its counters in the text exposition format on /metrics,
// and /healthz, served by a small HTTP endpoint on a thread of its own.

#include "engine/core/log.h"
#include "relay/server.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tov::relay {

// The counters, gauges and the frame-time histogram of one scrape.
std::string renderMetrics(const Stats& stats);

class MetricsEndpoint {
  public:
    // Listens on address:port (port 0 picks a free one) and answers from `server`. Throws
    // std::runtime_error when it cannot listen.
    MetricsEndpoint(const Server& server, const std::string& address, std::uint16_t port,
                    log::Logger log);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    std::uint16_t port() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tov::relay
