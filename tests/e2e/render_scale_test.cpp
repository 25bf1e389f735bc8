// How the stage reaches the screen at larger scales: which picture scale a window draws from,
// and headless screenshots at --render-scale 2.

#include "app/scene_names.h"
#include "engine/backend/sdl/window.h"
#include "tests/support/harness.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

namespace tov::test {
namespace {

TEST(PictureScale, TheSmallestAtOrAboveTheWindowsScaleElseTheLargest) {
    const struct {
        double shown;
        std::vector<int> available;
        int drawn;
    } cases[] = {
        {1.0, {1, 2}, 1},    {1.5, {1, 2}, 2},      {2.0, {1, 2}, 2},    {3.375, {1, 2}, 2},
        {2.5, {1, 2, 3}, 3}, {3.375, {1, 2, 3}, 3}, {0.8, {1, 2, 3}, 1}, {2.0, {1}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bestPictureScale(c.shown, c.available), c.drawn) << "shown at " << c.shown;
}

struct Shot {
    int w = 0, h = 0;
    std::vector<Uint32> pixels;
    Uint32 at(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)] & 0xffffffu; }
};

Shot screenshotOfTheTitle(int renderScale) {
    TestGame game(TestGame::Options{.renderScale = renderScale});
    game.skipLogo();
    game.advance(3000);
    const auto file = (game.tempDir() / "title.png").string();
    EXPECT_EQ(game.command("screenshot " + file).value("file", ""), file);
    Shot shot;
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        shot.w = s->w;
        shot.h = s->h;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const Uint32*>(s->pixels) + y * s->pitch / 4;
            shot.pixels.insert(shot.pixels.end(), row, row + s->w);
        }
        SDL_FreeSurface(s);
    }
    return shot;
}

TEST(RenderScale, TwiceDrawsTheSameStageFromThePicturesMadeAtTwice) {
    const Shot small = screenshotOfTheTitle(1), large = screenshotOfTheTitle(2);
    ASSERT_EQ(small.w, 480);
    ASSERT_EQ(small.h, 320);
    ASSERT_EQ(large.w, 960);
    ASSERT_EQ(large.h, 640);
    // The same picture: most 2x2 blocks hold the colour of their 1x pixel, or near it...
    int near = 0, sharper = 0;
    for (int y = 0; y < small.h; ++y)
        for (int x = 0; x < small.w; ++x) {
            const Uint32 a = small.at(x, y), b = large.at(2 * x, 2 * y);
            int diff = 0;
            for (int shift = 0; shift < 24; shift += 8)
                diff = std::max(diff, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                               static_cast<int>((b >> shift) & 0xff)));
            near += diff <= 48;
            // ...but edges are drawn finer than doubled pixels would be.
            sharper += large.at(2 * x, 2 * y) != large.at(2 * x + 1, 2 * y + 1);
        }
    EXPECT_GT(near, small.w * small.h * 8 / 10);
    EXPECT_GT(sharper, small.w * small.h / 50);
}

} // namespace
} // namespace tov::test
