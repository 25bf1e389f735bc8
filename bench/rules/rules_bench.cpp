// Complete rules-only duels per second on one core (target: at least 100 000).
#include "duel/rules/resolution.h"
#include "duel/sim/fast_random.h"
#include "duel/sim/sim_duel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tov;

// Every pairing in turn, at the chosen skill step and difficulty.
void completeDuels(benchmark::State& state) {
    const int enemyai = static_cast<int>(state.range(0));
    const int difficulty = static_cast<int>(state.range(1));
    sim::FastRandom random(2026);
    long long turns = 0;
    int pairing = 0;
    for (auto _ : state) {
        const sim::DuelSetup setup{1 + pairing % 9, 1 + pairing / 9, enemyai, difficulty};
        pairing = (pairing + 1) % 81;
        const sim::DuelResult result = sim::simulateDuel(setup, random);
        turns += result.turns;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["duels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["turns/duel"] = benchmark::Counter(
        static_cast<double>(turns) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}
BENCHMARK(completeDuels)->ArgNames({"enemyai", "difficulty"})->Args({6, 3})->Args({1, 1});

// Building one card play's schedule, the piece every turn pays for.
void cardPlaySchedule(benchmark::State& state) {
    const rules::DuelState duel = rules::DuelState::start(1, 3);
    const rules::CardPlay play{5, 5, 0, 9, true};
    for (auto _ : state) {
        benchmark::DoNotOptimize(rules::scheduleCardPlay(duel, rules::Side::Player, play));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cardPlaySchedule);

} // namespace
