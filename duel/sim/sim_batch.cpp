/*
 * Splits the requested duels into blocks, lets threads claim them through an atomic counter, and
 * merges the block totals per pairing once all threads have joined. Each block seeds its own
 * generator from the run's seed and its position, so it does not matter which thread runs it.
 * wilson95 is separate arithmetic that turns a win count into an interval.
 */
#include "duel/sim/sim_batch.h"

#include "duel/sim/fast_random.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace tov::sim {

namespace {
// Part of the result, not just a tuning value: another size moves the block starts and so changes
// the seeds and the figures.
constexpr long long kBlockDuels = 4096;

struct Block {
    size_t pairing;
    long long first; // index of the block's first duel within its pairing
    long long count;
};

std::uint64_t blockSeed(std::uint64_t seed, size_t pairing, long long first) {
    std::uint64_t state = seed;
    // The pairing index sits from bit 40 up and the first-duel index below it, so positions stay
    // distinct while first is under 2^40, about 1.1e12.
    std::uint64_t mixed = splitmix64(state) ^ (static_cast<std::uint64_t>(pairing) << 40);
    mixed ^= static_cast<std::uint64_t>(first);
    return splitmix64(mixed);
}
} // namespace

void PairingStats::add(const DuelResult& result) {
    ++duels;
    turns += result.turns;
    if (!result.winner) {
        // Draws leave before the score sums, so a mean score must be divided by the wins of both
        // sides, not by duels.
        ++draws;
        return;
    }
    ++(*result.winner == rules::Side::Player ? playerWins : enemyWins);
    combatScore += result.playerScores.combatScore;
    spellScore += result.playerScores.spellScore;
    comboScore += result.playerScores.comboScore;
    techniqueScore += result.playerScores.techniqueScore;
}

void PairingStats::merge(const PairingStats& other) {
    duels += other.duels;
    playerWins += other.playerWins;
    enemyWins += other.enemyWins;
    draws += other.draws;
    turns += other.turns;
    combatScore += other.combatScore;
    spellScore += other.spellScore;
    comboScore += other.comboScore;
    techniqueScore += other.techniqueScore;
}

std::vector<PairingStats> runBatch(const BatchConfig& config, const ProgressFn& progress) {
    if (config.pairings.empty()) {
        return {};
    }
    std::vector<Block> blocks;
    const long long pairings = static_cast<long long>(config.pairings.size());
    for (long long p = 0; p < pairings; ++p) {
        // The comparison adds 1 for the first pairings: 100 duels over 9 pairings give 12 to the
        // first and 11 to the others. A share of 10000 becomes blocks of 4096, 4096 and 1808.
        const long long duels = config.totalDuels / pairings + (p < config.totalDuels % pairings);
        for (long long first = 0; first < duels; first += kBlockDuels) {
            blocks.push_back({static_cast<size_t>(p), first, std::min(kBlockDuels, duels - first)});
        }
    }
    std::vector<PairingStats> blockStats(blocks.size());
    std::atomic<size_t> nextBlock{0};
    std::atomic<long long> done{0};

    auto work = [&](bool reportsProgress) {
        for (size_t b = nextBlock++; b < blocks.size(); b = nextBlock++) {
            const Block& block = blocks[b];
            const Pairing pairing = config.pairings[block.pairing];
            const DuelSetup setup{pairing.player, pairing.enemy, config.enemyai, config.difficulty};
            FastRandom random(blockSeed(config.seed, block.pairing, block.first));
            for (long long i = 0; i < block.count; ++i) {
                // Needs no lock: the counter gives block b to one thread, and the totals are read
                // only after the joins.
                blockStats[b].add(simulateDuel(setup, random));
            }
            done += block.count;
            if (reportsProgress && progress) {
                progress(done.load(), config.totalDuels);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < config.threads; ++t) {
        helpers.emplace_back(work, false);
    }
    // The calling thread works too, so threads = 4 starts 3 helpers. Helpers may outlast it, hence
    // the last progress call after the joins.
    work(true);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (progress) {
        progress(done.load(), config.totalDuels);
    }

    std::vector<PairingStats> stats(config.pairings.size());
    for (size_t p = 0; p < stats.size(); ++p) {
        stats[p].pairing = config.pairings[p];
    }
    for (size_t b = 0; b < blocks.size(); ++b) {
        stats[blocks[b].pairing].merge(blockStats[b]);
    }
    return stats;
}

Interval wilson95(long long successes, long long n) {
    constexpr double z = 1.959963984540054;
    const double nn = static_cast<double>(n);
    const double p = static_cast<double>(successes) / nn;
    const double z2n = z * z / nn;
    const double centre = (p + z2n / 2) / (1 + z2n);
    // 50 of 100 gives centre 0.5 and half about 0.096, so 0.404 to 0.596. The clamps catch
    // rounding past 0 or 1.
    const double half = z * std::sqrt(p * (1 - p) / nn + z2n / (4 * nn)) / (1 + z2n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

} // namespace tov::sim
