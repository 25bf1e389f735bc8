// tov-relay: the game's relay server.

#include "relay/server.h"

#include <asio.hpp>

#include <iostream>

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
