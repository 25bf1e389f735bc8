/*
 * Turns the command line into SimOptions, a request for help or an error message, and holds the
 * help text. parseOptions walks the arguments once from left to right and returns at the first
 * help request or error, so later arguments are not looked at. Numeric values go through
 * wholeNumber, which checks form and range together. A repeated option keeps its last value.
 */
#include "duel/sim/sim_options.h"

#include "duel/rules/roster.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace tov::sim {

namespace {
// Keeps every first-duel index below 2^40 (1,099,511,627,776), the room blockSeed leaves under the
// pairing index.
constexpr long long kMaxDuels = 1'000'000'000'000LL;
constexpr int kMaxThreads = 1024;
// Options that consume the next argument. Each needs a branch in parseOptions: a name added here
// alone would fall through to the last one and be stored as the plot file.
constexpr std::array<std::string_view, 8> kValuedOptions{
    "--enemyai", "--difficulty", "--player", "--enemy", "--duels", "--seed", "--threads", "--plot"};

// A whole number within lo..hi, or an error naming the option.
template <typename T>
std::variant<T, OptionError> wholeNumber(std::string_view option, std::string_view text, T lo,
                                         T hi) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading space or plus sign and stops at the first character that does
    // not fit, so "12x" leaves end short of the text and is refused. A value too large for T sets
    // ec, as does "-1" for an unsigned T.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || value < lo ||
        value > hi) {
        return OptionError{std::string(option) + " needs a whole number from " +
                           std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
                           std::string(text) + "\""};
    }
    return value;
}
} // namespace

std::string helpText() {
    // Plain text, not built from the constants: ranges, defaults and the turn limit must be
    // changed here by hand when they change in the code.
    return R"(usage: tov-sim [options]

Plays rules-only duels between two computer players and prints the win rate of the left
(player) side per pairing of characters, with its 95 % Wilson interval, the mean number of
turns and the player side's mean scores.

  --enemyai N      skill step of both computer players, 1..6 (default 6)
  --difficulty N   1 Guardian, 2 Normal, 3 Initiate (default 3)
  --player N       fix the player side's character, 1..9 (default: every character)
  --enemy M        fix the opponent's character, 1..9 (default: every character)
  --duels N        duels IN ALL, split evenly over the pairings being run (default 810000,
                   that is 10000 for each of the 81 pairings)
  --seed N         seed of the run (default 1); the figures depend on it, not on --threads
  --threads N      worker threads (default: the machine's cores)
  --csv            print comma-separated values instead of the table
  --plot FILE.png  draw the win-rate matrix as a heat map
  --help           this text

Duels reaching 1000 turns are stopped and counted as draws. Exit code 2 on a wrong option.
)";
}

ParsedOptions parseOptions(int argc, const char* const* argv, int defaultThreads) {
    SimOptions options;
    options.threads = defaultThreads;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Tested before a value is expected, so help works alone, but an error further left wins:
        // "--bogus --help" reports the unknown option.
        if (option == "--help" || option == "-h") {
            return ShowHelp{};
        }
        if (option == "--csv") {
            options.csv = true;
            continue;
        }
        if (std::find(kValuedOptions.begin(), kValuedOptions.end(), option) ==
            kValuedOptions.end()) {
            return OptionError{"unknown option \"" + std::string(option) + "\" (see --help)"};
        }
        if (i + 1 >= argc) {
            return OptionError{std::string(option) + " needs a value"};
        }
        // The next argument is taken whatever it looks like: "--plot --csv" names a file "--csv"
        // and does not switch to CSV.
        const std::string_view value = argv[++i];
        // The type of lo decides what is parsed: 1 reads an int, 1LL a long long. The target is
        // written only on success, and the std::optional targets become set by it.
        auto assign = [&](auto& target, auto lo, auto hi) -> std::optional<OptionError> {
            using T = std::remove_cvref_t<decltype(lo)>;
            auto parsed = wholeNumber<T>(option, value, lo, hi);
            if (auto* error = std::get_if<OptionError>(&parsed)) {
                return *error;
            }
            target = std::get<T>(parsed);
            return std::nullopt;
        };
        std::optional<OptionError> error;
        if (option == "--enemyai") {
            error = assign(options.enemyai, 1, 6);
        } else if (option == "--difficulty") {
            error = assign(options.difficulty, 1, 3);
        } else if (option == "--player") {
            error = assign(options.player, 1, rules::kCharacterCount);
        } else if (option == "--enemy") {
            error = assign(options.enemy, 1, rules::kCharacterCount);
        } else if (option == "--duels") {
            error = assign(options.duels, 1LL, kMaxDuels);
        } else if (option == "--seed") {
            // The range covers the whole type, so only malformed or overflowing text is refused.
            error =
                assign(options.seed, std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max());
        } else if (option == "--threads") {
            error = assign(options.threads, 1, kMaxThreads);
        } else if (value.empty()) {
            return OptionError{"--plot needs a file name"};
        } else {
            options.plot = value;
        }
        if (error) {
            return *error;
        }
    }
    return options;
}

} // namespace tov::sim
