// One frame of a duel-sized scene: 100 animated sprites on the duel's sheets, 50 running tweens
// and 20 repeating timers, measured as the update alone and as update plus a software render of
// the 480x320 stage.
#include "app/catalogue/catalogue.h"
#include "engine/backend/headless/headless.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace tov {
namespace {

constexpr TimeMs kFrameMs = 16;
constexpr TimeMs kForAges = 1000LL * 60 * 60 * 24; // tweens that outlast any benchmark run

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
            // Most tweens slide and fade (HUD, numbers); a hand of cards also spins.
            if (i < 45)
                engine.display.tweens().start(
                    s, {.x = s->x + 30, .y = s->y + 10, .alpha = 0.5, .time = kForAges});
            else if (i < 50)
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
    for (auto _ : state)
        scene.engine.frame(kFrameMs, true);
    benchmark::DoNotOptimize(scene.ticks);
}
BENCHMARK(frameUpdateAndSoftwareRender)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tov
