// tov-sim: balance figures from rules-only duels between computer players.
#include "duel/rules/roster.h"
#include "duel/sim/heat_map.h"
#include "duel/sim/sim_batch.h"
#include "duel/sim/sim_options.h"
#include "duel/sim/sim_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

namespace {
using namespace tov::sim;

// The exit code the help text promises for a wrong option; a heat map that cannot be written gives
// 1 instead.
constexpr int kUsageError = 2;

std::vector<Pairing> pairingsFor(const SimOptions& options) {
    std::vector<Pairing> pairings;
    for (int p = 1; p <= tov::rules::kCharacterCount; ++p) {
        for (int e = 1; e <= tov::rules::kCharacterCount; ++e) {
            // An unset option falls back to the loop's own value and so matches everything: no
            // option gives 81 pairings, one fixed side 9, both fixed 1. The order matters, because
            // runBatch seeds by index: player 4 against enemy 7 is index 33 in the full matrix but
            // 0 when run alone, so its duels differ.
            if (options.player.value_or(p) == p && options.enemy.value_or(e) == e) {
                pairings.push_back({p, e});
            }
        }
    }
    return pairings;
}

// A bar on stderr, redrawn when the whole percentage changes.
class ProgressBar {
  public:
    void operator()(long long done, long long total) {
        // Rounds down, so 100 appears only when done reaches total. That makes the closing newline
        // come out once, as a repeated percentage returns early.
        const int percent = static_cast<int>(100 * done / std::max(total, 1LL));
        if (percent == shown_) {
            return;
        }
        shown_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        // The precision cuts the row of marks and the width pads the rest: 50 % prints 20 marks
        // and 20 spaces. The carriage return overwrites the previous bar.
        std::fprintf(stderr, "\r[%.*s%*s] %3d %%  %lld / %lld duels", filled,
                     "########################################", kWidth - filled, "", percent, done,
                     total);
        if (done >= total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }

  private:
    // Starts at a value no percentage has, so that 0 % is drawn too.
    int shown_ = -1;
};

int usageError(const std::string& message) {
    std::cerr << "tov-sim: " << message << "\n";
    return kUsageError;
}
} // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the count is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const ParsedOptions parsed = parseOptions(argc, argv, cores);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::cout << helpText();
        return 0;
    }
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        return usageError(error->message + " (see --help)");
    }
    const SimOptions& options = std::get<SimOptions>(parsed);

    BatchConfig config;
    config.pairings = pairingsFor(options);
    config.totalDuels = options.duels;
    config.enemyai = options.enemyai;
    config.difficulty = options.difficulty;
    config.seed = options.seed;
    config.threads = options.threads;
    const auto pairingCount = static_cast<long long>(config.pairings.size());
    // Fewer duels than pairings would leave some pairing with none, and the report divides by each
    // pairing's duels.
    if (options.duels < pairingCount) {
        return usageError("--duels must be at least the number of pairings run (" +
                          std::to_string(pairingCount) + ")");
    }
    // Tries the path before the long run starts. Append mode creates a missing file but leaves the
    // content of an existing one alone.
    if (!options.plot.empty() && !std::ofstream(options.plot, std::ios::app)) {
        return usageError("--plot: cannot write \"" + options.plot + "\"");
    }

    ProgressFn progress;
    // Without a terminal progress stays empty, which runBatch checks for, so redirected output
    // gets no bar.
    if (isatty(STDERR_FILENO)) {
        progress = ProgressBar{};
    }
    const std::vector<PairingStats> stats = runBatch(config, progress);

    if (options.csv) {
        printCsv(std::cout, stats);
    } else {
        printTable(std::cout, options, stats);
    }
    if (!options.plot.empty()) {
        const std::string title =
            "Player-side win rate, enemyai " + std::to_string(options.enemyai) + ", difficulty " +
            std::to_string(options.difficulty) + ", " + std::to_string(options.duels) + " duels";
        // The figures are already printed by now, so a failure here costs only the picture.
        if (const std::string error = writeHeatMap(options.plot, title, stats); !error.empty()) {
            std::cerr << "tov-sim: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
