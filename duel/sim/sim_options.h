#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tov::sim {

struct SimOptions {
    int enemyai = 6;
    int difficulty = 3;
    std::optional<int> player; // none: every character
    std::optional<int> enemy;  // none: every character
    long long duels = 810000;  // in all, split over the pairings
    std::uint64_t seed = 1;
    int threads = 1;
    bool csv = false;
    std::string plot; // PNG path, empty for none
};

struct ShowHelp {};
struct OptionError {
    std::string message;
};

using ParsedOptions = std::variant<SimOptions, ShowHelp, OptionError>;

// defaultThreads is what --threads means when it is not given.
ParsedOptions parseOptions(int argc, const char* const* argv, int defaultThreads);

std::string helpText();

} // namespace tov::sim
