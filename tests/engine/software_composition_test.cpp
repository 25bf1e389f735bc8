// The headless backend composes the stage itself (runs of transparent pixels skipped, opaque
// ones copied, blends worked out inline, pixels that a later opaque one covers left out); a
// capture is drawn by SDL's software renderer. A
// stage that takes every path (own size, faded, tinted, scaled inside and past the edges,
// mirrored and turned, fills and text) must come out the same, every byte, at 1x and 2x, with
// each width of vectors the processor has, over frames that make the faded pictures' premultiplied
// pixels and make them again.

#include "app/catalogue/catalogue.h"
#include "engine/backend/headless/headless.h"
#include "engine/backend/sdl/sdl_graphics.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace tov {
namespace {

void buildStage(Display& d) {
    Group& stage = d.stage();
    // An opaque picture first, scaled past every edge (copied without blending), then fills.
    Sprite* back = d.newSprite(stage, assets::titleBackground(), 230, 170);
    back->xScale = back->yScale = 1.15;
    d.newRect(stage, 60, 60, 100, 80, Color{30, 140, 200});
    d.newRect(stage, 300.6, 250.3, 151.7, 41.2, Color{250, 200, 20}, 0.4);
    const struct {
        const Asset& asset;
        double x, y, xScale, yScale, alpha, rotation;
    } sprites[] = {
        {assets::figure(1), 120, 150, 1, 1, 1, 0},            // own size: soft edges blended
        {assets::figure(6), 360.4, 140.7, 1, 1, 0.55, 0},     // faded
        {assets::spellEffect(1), 240, 160, 1.7, 1.3, 1, 0},   // scaled inside the stage
        {assets::spellEffect(1), 250, 120, 0.6, 0.8, 0.7, 0}, // shrunk and faded
        {assets::figure(1), 10, 300, 1.4, 1.4, 1, 0},         // scaled past two edges
        {assets::figure(6), 470, 20, 1.3, 0.9, 0.45, 0},      // and faded
        {assets::cards(), -10.4, 200.6, 1, 1, 1, 0},          // own size past the left edge
        {assets::cards(), 475, 330, 1, 1, 1, 0},              // past the bottom right
        {assets::figure(6), 300, 200, -1, 1, 1, 0},           // mirrored
        {assets::figure(1), 20, 90, -1.3, 1, 0.6, 0},         // mirrored, scaled, faded, cut
        {assets::cards(), 160, 70, 1, -1, 1, 0},              // upside down
        {assets::cards(), 200, 260, 1, 1, 0.8, 33},           // turned
        {assets::cards(), 330, 60, 1.2, 0.9, 1, 90},          // a quarter turn, scaled
        {assets::spellEffect(1), 100, 240, -1, 1, 1, 180},    // half a turn, mirrored
        {assets::cards(), 440, 180, 1, 1, 1, -147.5},         // turned back, past the edge
        {assets::cards(), 5, 120, 1.1, 1, 1, 20},             // turned past the left edge
        {assets::cards(), 40, 160, 1, 1, 1, 360},             // a whole turn
        {assets::figure(6), 400, 240, -1, 1, 0.9, 25},        // mirrored and turned
        {assets::cards(), 150, 210, 1, 1, 1, 0.8},            // turned a little: source spans
        {assets::figure(1), 330, 170, 1, 1, 1, -2.5},         // and the other way
        {assets::cards(), 260, 40, 1.3, 1, 1, 1.5},           // scaled: no spans
        {assets::cards(), 420, 110, 1, 1, 0.7, 0.6},          // and faded
    };
    for (const auto& s : sprites) {
        Sprite* sprite = d.newSprite(stage, s.asset, s.x, s.y);
        sprite->xScale = s.xScale;
        sprite->yScale = s.yScale;
        sprite->alpha = s.alpha;
        sprite->rotation = s.rotation;
    }
    // A whole picture at its own size, turned a little without being cut out first.
    d.newImage(stage, assets::victoryBanner(), 250, 150)->rotation = 1.3;
    Rect* turned = d.newRect(stage, 420, 260, 60, 30, Color{200, 30, 90}, 0.7);
    turned->rotation = 20;
    Text* tinted = d.newText(stage, "Tides of Valor", 240, 40, 22, true);
    tinted->color = Color{240, 180, 40};
    Text* faded = d.newText(stage, "every path", 100, 290, 14);
    faded->alpha = 0.6;
    Text* fadedColour = d.newText(stage, "faded in colour", 330, 20, 16, true);
    fadedColour->color = Color{220, 60, 30};
    fadedColour->alpha = 0.5;
    d.newText(stage, "plain", 60, 200, 18);
    Text* stretched = d.newText(stage, "stretched", 380, 80, 16);
    stretched->xScale = 1.6;
    Text* tilted = d.newText(stage, "tilted", 300, 300, 20, true);
    tilted->rotation = -12;
    tilted->color = Color{90, 220, 120};
}

// Whether the composed stage is, byte for byte, what SDL's renderer captures of it; if not, how
// many pixels differ and the first.
testing::AssertionResult drawnAsSdlDraws(SdlGraphics& graphics, Display& display,
                                         const std::filesystem::path& folder) {
    const std::string file = (folder / "reference.png").string();
    if (!graphics.capture(display, nullptr, file))
        return testing::AssertionFailure() << "no capture";
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded)
        return testing::AssertionFailure() << IMG_GetError();
    SDL_Surface* want = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const SDL_Surface* got = graphics.target();
    if (want->w != got->w || want->h != got->h) {
        SDL_FreeSurface(want);
        return testing::AssertionFailure() << "sizes differ";
    }
    int differing = 0, firstX = -1, firstY = -1;
    Uint32 firstGot = 0, firstWant = 0;
    for (int y = 0; y < got->h; ++y) {
        const auto* a = static_cast<const Uint32*>(got->pixels) + y * got->pitch / 4;
        const auto* b = static_cast<const Uint32*>(want->pixels) + y * want->pitch / 4;
        for (int x = 0; x < got->w; ++x)
            if (a[x] != b[x] && differing++ == 0) {
                firstX = x;
                firstY = y;
                firstGot = a[x];
                firstWant = b[x];
            }
    }
    SDL_FreeSurface(want);
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstX << ", " << firstY
           << "): " << std::hex << firstGot << " where SDL drew " << firstWant;
}

TEST(SoftwareComposition, DrawsWhatSdlsRendererDrawsOnEveryPath) {
    const auto folder = std::filesystem::temp_directory_path() / "tov-software-composition";
    std::filesystem::create_directories(folder);
    // Blended with each width of vectors this processor has, as a processor with no wider ones
    // would blend.
    std::vector<std::pair<int, blit::Vectors>> runs;
    for (int v = 0; v <= static_cast<int>(blit::widestVectors()); ++v)
        for (int scale : {1, 2})
            runs.emplace_back(scale, static_cast<blit::Vectors>(v));
    for (const auto& [scale, vectors] : runs) {
        const char* widths[] = {"narrow", "AVX2", "AVX-512"};
        SCOPED_TRACE("scale " + std::to_string(scale) + ", " + widths[static_cast<int>(vectors)] +
                     " vectors");
        blit::limitVectors(vectors);
        Engine engine(EngineOptions{TOV_RESOURCE_DIR, 1});
        engine.assets.setRegistry(&assets::registry());
        useHeadlessGraphics(engine, scale);
        auto* graphics = dynamic_cast<SdlGraphics*>(engine.graphics());
        ASSERT_TRUE(graphics && graphics->target());
        buildStage(engine.display);
        // Everything a pixel further each frame, so the whole stage is drawn again: a faded
        // picture is blended as it is, then premultiplied once its alpha holds; on the third
        // frame the faded ones fade further, and on the fourth that alpha holds.
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (const auto& node : engine.display.stage().children()) {
                node->x += frame > 0 ? 1 : 0;
                if (frame == 2 && node->alpha < 1)
                    node->alpha -= 0.1;
            }
            engine.frame(16, true);
            ASSERT_TRUE(graphics->drewLastFrame());
            EXPECT_TRUE(drawnAsSdlDraws(*graphics, engine.display, folder));
        }
    }
    blit::limitVectors(blit::widestVectors());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tov
