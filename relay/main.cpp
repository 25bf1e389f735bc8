// tov-relay: the game's relay server.

#include "relay/metrics.h"
#include "relay/server.h"

#include <asio.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>

namespace {

// An operator's log: each line starts with the UTC time to the millisecond.
void writeStamped(std::string_view line) {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const std::time_t seconds = ms.count() / 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // One write a line, so that lines of the event loops never mix.
    const std::string text = std::string(stamp) + "." +
                             std::to_string(1000 + ms.count() % 1000).substr(1) + "Z " +
                             std::string(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// SIGTERM (a service manager's stop): take no new connections and let the open duels run on
// until they end or the grace time is over; a second signal ends the wait at once.
void drain(tov::relay::Server& server, std::chrono::milliseconds grace, asio::io_context& signals,
           asio::signal_set& stopOn) {
    server.stopAccepting();
    tov::log::info("relay", "draining: no new connections; open ones have " +
                                std::to_string(grace.count()) + " ms to finish");
    signals.restart();
    stopOn.async_wait([&](const std::error_code& ec, int signal) {
        if (!ec) {
            tov::log::info("relay", "signal " + std::to_string(signal) + " again: closing now");
            signals.stop();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + grace;
    asio::steady_timer poll(signals);
    std::function<void()> check = [&] {
        if (server.stats().open == 0 || std::chrono::steady_clock::now() >= deadline) {
            signals.stop();
            return;
        }
        poll.expires_after(std::chrono::milliseconds(50));
        poll.async_wait([&](const std::error_code& ec) {
            if (!ec) {
                check();
            }
        });
    };
    check();
    signals.run();
    const auto open = server.stats().open;
    tov::log::info("relay", open == 0 ? std::string("drained: no connection left")
                                      : std::to_string(open) + " connection(s) still open");
}

} // namespace

int main(int argc, char** argv) {
    using namespace tov::relay;
    const auto parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::cout << helpText();
        return 0;
    }
    if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
        std::cerr << "tov-relay: " << error->message << "\n";
        return 2;
    }
    tov::log::setSink(writeStamped);
    // Caught before the port opens: a stop request that comes at once is still a clean stop.
    asio::io_context signals;
    asio::signal_set stopOn(signals, SIGINT, SIGTERM);
    int caught = 0;
    stopOn.async_wait([&](const std::error_code&, int signal) {
        caught = signal;
        tov::log::info("relay", "stopping on signal " + std::to_string(signal));
    });
    const auto& settings = std::get<RelayServerSettings>(parsed);
    Server server(settings);
    std::unique_ptr<MetricsEndpoint> metrics;
    try {
        server.start();
        if (!settings.metricsAddress.empty()) {
            metrics = std::make_unique<MetricsEndpoint>(
                server, settings.metricsAddress, settings.metricsPort, tov::log::Logger("relay"));
        }
    } catch (const std::exception& e) {
        std::cerr << "tov-relay: " << e.what() << "\n";
        return 1;
    }
    signals.run();
    if (caught == SIGTERM) {
        drain(server, settings.drainGrace, signals, stopOn);
    }
    metrics.reset();
    server.stop();
    return 0;
}
