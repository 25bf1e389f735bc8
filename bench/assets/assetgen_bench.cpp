// How long the build spends drawing and synthesising the resources: the whole set, and its
// pictures and sounds apart, on two worker threads as on a small build machine.

#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void generateInto(benchmark::State& state, const char* only) {
    const fs::path dir =
        fs::temp_directory_path() / ("tov-bench-assetgen-" + std::to_string(::getpid()));
    tov::assetgen::Options o;
    o.outDir = dir.string();
    o.only = only;
    o.threads = static_cast<unsigned>(state.range(0));
    int files = 0;
    for (auto _ : state) {
        const auto report = tov::assetgen::generate(tov::assets::all(), o);
        files = report.pictures + report.sounds;
        if (!report.errors.empty())
            state.SkipWithError(report.errors.front().c_str());
    }
    state.counters["files"] = files;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_WholeSet(benchmark::State& state) {
    generateInto(state, "");
}
void BM_Pictures(benchmark::State& state) {
    generateInto(state, "cooked/");
}
void BM_Sounds(benchmark::State& state) {
    generateInto(state, ".wav");
}

BENCHMARK(BM_WholeSet)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pictures)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Sounds)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
