// The command line: the input's NUL-separated pieces are the arguments after the program name.
// A bad value is an error message, never a crash; an accepted relay address reads back.

#include "app/settings.h"
#include "online/relaylink/relaylink.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"tides-of-valor"};
    std::string piece;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            args.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(piece);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    tov::GameSettings settings;
    std::string error;
    if (tov::parseSettings(static_cast<int>(args.size()), argv.data(), settings, error)) {
        std::string relayError;
        const auto relays = tov::relaylink::parseRelayList(settings.relay, relayError);
        if (!relays)
            std::abort(); // accepted, so it reads back
        for (const auto& relay : *relays)
            if (relay.host.empty() || relay.port < 1 || relay.port > 65535)
                std::abort();
    } else if (error.empty()) {
        std::abort(); // a refusal says why
    }
    return 0;
}
