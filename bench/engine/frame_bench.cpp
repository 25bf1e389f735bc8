// The cost of a frame, side by side with the floor of touching a whole 480x320 frame once:
//   - a duel-sized scene (100 animated sprites on the duel's sheets, 50 running tweens, 20
//     repeating timers): the update alone, and update plus a software render of the stage;
//   - the real duel screen in the middle of the player's turn, updated and rendered headless;
//   - a memcpy of one frame's pixels and SDL's fill of a frame.
// After the run it prints each frame's time as a ratio to the memcpy and to the fill (with
// --benchmark_repetitions, the medians'). --vectors=narrow|avx2|avx512 blends as a processor with
// no wider vectors would.
#include "app/catalogue/catalogue.h"
#include "app/settings.h"
#include "automation/driver.h"
#include "engine/backend/headless/headless.h"
#include "engine/backend/sdl/software_blit.h"
#include "engine/engine.h"
#include "game/headless_game.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

namespace tov {
namespace {

constexpr TimeMs kFrameMs = 16;
constexpr TimeMs kForAges = 1000LL * 60 * 60 * 24; // tweens that outlast any benchmark run
constexpr size_t kFramePixels = static_cast<size_t>(kStageW * kStageH);

struct DuelSizedScene {
    explicit DuelSizedScene(bool draw) : engine(EngineOptions{TOV_RESOURCE_DIR, 1}) {
        engine.assets.setRegistry(&assets::registry());
        if (draw)
            useHeadlessGraphics(engine);
        Group& stage = engine.display.stage();
        // The duel's sheets: both figures, their spells and attacks, the cards, the HUD.
        const Asset* sheets[] = {&assets::figure(1),       &assets::figure(6),
                                 &assets::spellEffect(1),  &assets::attackEffect(6),
                                 &assets::cards(),         &assets::heart(),
                                 &assets::spellPointBar(), &assets::healthFrame(),
                                 &assets::controlBar(),    &assets::timerDigits()};
        for (int i = 0; i < 100; ++i) {
            const Asset& asset = *sheets[i % std::size(sheets)];
            Sprite* s =
                engine.display.newSprite(stage, asset, 24.0 + (i % 10) * 48, 16.0 + (i / 10) * 32);
            // Pick a moving sequence where the sheet has one.
            for (const auto& seq : asset.sequences)
                if (seq.frames.size() > 1 && seq.timeMs > 0 && seq.loops == 0) {
                    s->setSequence(seq.name);
                    break;
                }
            s->play();
            // Most tweens slide and fade (HUD, numbers), half-way faded already, as a tween
            // over a day would hardly fade them during a run; a hand of cards also spins.
            if (i < 45) {
                s->alpha = 0.75;
                engine.display.tweens().start(
                    s, {.x = s->x + 30, .y = s->y + 10, .alpha = 0.5, .time = kForAges});
            } else if (i < 50)
                engine.display.tweens().start(s,
                                              {.x = s->x + 30, .rotation = 360, .time = kForAges});
        }
        for (int i = 0; i < 20; ++i)
            engine.clock.every(10 + i * 7, 0, [this](int) { ++ticks; });
    }
    Engine engine;
    long long ticks = 0;
};

void frameUpdate(benchmark::State& state) {
    DuelSizedScene scene(false);
    for (auto _ : state)
        scene.engine.frame(kFrameMs, false);
    benchmark::DoNotOptimize(scene.ticks);
    state.counters["tweens"] = static_cast<double>(scene.engine.display.tweens().active());
}
BENCHMARK(frameUpdate)->Unit(benchmark::kMicrosecond);

void frameUpdateAndSoftwareRender(benchmark::State& state) {
    DuelSizedScene scene(true);
    if (!scene.engine.graphics()) {
        state.SkipWithError("no software renderer");
        return;
    }
    scene.engine.frame(kFrameMs, true); // loads the sheets
    for (auto _ : state)
        scene.engine.frame(kFrameMs, true);
    benchmark::DoNotOptimize(scene.ticks);
}
BENCHMARK(frameUpdateAndSoftwareRender)->Unit(benchmark::kMicrosecond);

// The single battle at Initiate, tapped through to the first hand the player is dealt.
std::unique_ptr<Game> duelMidTurn(const std::filesystem::path& folder) {
    HeadlessOptions opt;
    opt.settings.resources = TOV_RESOURCE_DIR;
    opt.settings.dataDir = opt.settings.tempDir = folder.string();
    opt.seed = 7;
    parseLocalDateTime("2026-06-15 12:00", opt.clockStart);
    auto game = makeHeadlessGame(opt);
    Driver driver(*game);
    const std::pair<long long, const char*> steps[] = {
        {10000, "1player"},  {2816, "singlebattle"}, {2816, "initiate"},
        {2816, "okHitZone"}, {1264, "SSokHitZone"},  {12000, nullptr}};
    for (auto [wait, control] : steps) {
        driver.advance(wait);
        if (control && !driver.tapObject(control))
            return nullptr;
    }
    if (driver.scene() != "spgamescreen" || driver.inspect().value("phase", "") != "playerTurn")
        return nullptr;
    return game;
}

void duelScreenMidTurnHeadless(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tov-bench-engine-duel";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto game = duelMidTurn(folder);
    if (!game) {
        state.SkipWithError("the single battle did not reach the player's turn");
    } else {
        game->engine().frame(kFrameMs, true); // loads the duel's pictures
        for (auto _ : state)
            game->engine().frame(kFrameMs, true);
        game.reset();
    }
    std::filesystem::remove_all(folder);
}
// A fixed count of frames (5 s of the turn) so the turn never runs out while it is measured.
BENCHMARK(duelScreenMidTurnHeadless)->Unit(benchmark::kMicrosecond)->Iterations(300);

void frameMemcpy(benchmark::State& state) {
    std::vector<uint32_t> from(kFramePixels, 0x80402010u), to(kFramePixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFramePixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frameMemcpy)->Unit(benchmark::kMicrosecond);

void frameFill(benchmark::State& state) {
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(kStageW), static_cast<int>(kStageH), 32, SDL_PIXELFORMAT_RGBA32);
    Uint32 colour = 0xff000000u;
    for (auto _ : state) {
        SDL_FillRect(to, nullptr, ++colour);
        benchmark::DoNotOptimize(to->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(to);
}
BENCHMARK(frameFill)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // With repetitions, the median's (reported after the repetitions themselves).
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!r.error_occurred && r.iterations > 0 &&
                (r.run_type == Run::RT_Iteration || median))
                // CPU time: the machine may be shared, and a frame's work is all on this thread.
                microseconds[r.run_name.str()] =
                    r.cpu_accumulated_time * 1e6 / static_cast<double>(r.iterations);
        }
    }
    std::map<std::string, double> microseconds;
};

// Takes --vectors=WIDTH out of the arguments and limits the blends to it; false for a width it
// does not know.
bool takeVectors(int& argc, char** argv) {
    constexpr std::string_view kFlag = "--vectors=";
    int kept = 1;
    bool known = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with(kFlag)) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string_view width = arg.substr(kFlag.size());
        const std::pair<std::string_view, blit::Vectors> widths[] = {
            {"narrow", blit::Vectors::Narrow},
            {"avx2", blit::Vectors::Avx2},
            {"avx512", blit::Vectors::Avx512}};
        const auto* found = std::find_if(std::begin(widths), std::end(widths),
                                         [&](const auto& w) { return w.first == width; });
        if (found == std::end(widths)) {
            std::fprintf(stderr,
                         "tov-bench-engine: --vectors takes narrow, avx2 or avx512, not '%.*s'\n",
                         static_cast<int>(width.size()), width.data());
            known = false;
        } else if (found->second > blit::widestVectors()) {
            std::fprintf(stderr, "tov-bench-engine: this processor has no %.*s vectors\n",
                         static_cast<int>(width.size()), width.data());
            known = false;
        } else {
            blit::limitVectors(found->second);
        }
    }
    argc = kept;
    return known;
}

} // namespace
} // namespace tov

int main(int argc, char** argv) {
    if (!tov::takeVectors(argc, argv))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tov::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& us = reporter.microseconds;
    auto copy = us.find("frameMemcpy"), fill = us.find("frameFill");
    if (copy == us.end() || fill == us.end())
        return 0;
    std::printf("\nper frame, against one 480x320 frame's memcpy (%.2f us) and fill (%.2f us):\n",
                copy->second, fill->second);
    for (const auto& [name, t] : us)
        if (name != "frameMemcpy" && name != "frameFill")
            std::printf("  %-40s %9.1f us  %7.1fx memcpy  %7.1fx fill\n", name.c_str(), t,
                        t / copy->second, t / fill->second);
    return 0;
}
