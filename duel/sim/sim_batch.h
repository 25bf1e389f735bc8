#pragma once

#include "duel/sim/sim_duel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tov::sim {

struct Pairing {
    int player = 1;
    int enemy = 1;
};

// Totals of one pairing's duels; score sums are over decided duels only.
struct PairingStats {
    Pairing pairing;
    long long duels = 0, playerWins = 0, enemyWins = 0, draws = 0, turns = 0;
    long long combatScore = 0, spellScore = 0, comboScore = 0, techniqueScore = 0;

    void add(const DuelResult& result);
    void merge(const PairingStats& other);
};

struct BatchConfig {
    std::vector<Pairing> pairings;
    long long totalDuels = 81000; // split evenly over the pairings, the first ones taking the rest
    int enemyai = 6;
    int difficulty = 3;
    std::uint64_t seed = 1;
    int threads = 1;
};

// Called on the calling thread now and then with duels done and duels in all.
using ProgressFn = std::function<void(long long done, long long total)>;

// Runs every pairing's duels across the threads. The figures depend on the seed only, not on
// the number of threads: each block of duels has its own generator seeded from its position.
std::vector<PairingStats> runBatch(const BatchConfig& config, const ProgressFn& progress = {});

// 95 % Wilson score interval of a proportion of successes out of n (n > 0).
struct Interval {
    double low, high;
};
Interval wilson95(long long successes, long long n);

} // namespace tov::sim
