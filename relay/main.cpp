// tov-relay: the game's relay server.

#include "relay/server.h"

#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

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
    stopOn.async_wait([&](const std::error_code&, int signal) {
        tov::log::info("relay", "stopping on signal " + std::to_string(signal));
    });
    Server server(std::get<RelayServerSettings>(parsed));
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "tov-relay: " << e.what() << "\n";
        return 1;
    }
    signals.run();
    server.stop();
    return 0;
}
