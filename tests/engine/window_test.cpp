// The desktop window under a virtual display (ctest runs this program under xvfb-run): its
// size limits, fullscreen toggling, the cursor over what takes taps, and the stage in the
// window's pixels (the virtual display has no GPU, so the window shows the stage from its
// surface).

#include "engine/backend/sdl/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

namespace tov {
namespace {

class WindowTest : public ::testing::Test {
  protected:
    void open(const WindowOptions& options) {
        window = SdlWindow::open(engine, options, error);
        ASSERT_TRUE(window) << error;
        settle();
    }
    // Frames while the X server applies what was asked of it.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            window->step(16);
            SDL_Delay(10);
        }
    }
    void press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window->sdlWindow());
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        settle();
    }
    void mouseAt(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window->sdlWindow());
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        window->step(16);
    }
    std::pair<int, int> size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdlWindow(), &w, &h);
        return {w, h};
    }
    Engine engine{EngineOptions{TOV_RESOURCE_DIR, 1}};
    std::string error;
    std::unique_ptr<SdlWindow> window;
};

// The colour the window shows at a point, as 0xRRGGBB.
Uint32 shownAt(SDL_Window* w, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s || s->format->BytesPerPixel != 4)
        return 0xdeadbeef;
    const Uint32 p = static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
}

TEST_F(WindowTest, ShowsTheStageLetterboxedAndFollowsItsChanges) {
    // 1920x1080: the stage 3.375 times its size, 1620x1080 between bars of 150.
    open({.width = 1920, .height = 1080});
    Group& stage = engine.display.stage();
    engine.display.newRect(stage, 120, 160, 240, 320, Color{200, 0, 0});
    Rect* right = engine.display.newRect(stage, 360, 160, 240, 320, Color{0, 0, 200});
    settle();
    const struct {
        int x, y;
        Uint32 colour;
        const char* where;
    } points[] = {
        {10, 540, 0x000000, "the left bar"},
        {1910, 540, 0x000000, "the right bar"},
        {151, 0, 0xc80000, "the stage's top left corner"},
        {958, 1079, 0xc80000, "left of the stage's middle"},
        {962, 540, 0x0000c8, "right of it"},
        {1769, 1079, 0x0000c8, "the stage's bottom right corner"},
    };
    for (const auto& p : points)
        EXPECT_EQ(shownAt(window->sdlWindow(), p.x, p.y), p.colour) << p.where;
    right->fill = Color{0, 200, 0};
    window->step(16);
    EXPECT_EQ(shownAt(window->sdlWindow(), 1769, 1079), 0x00c800u) << "after the change";
    EXPECT_EQ(shownAt(window->sdlWindow(), 151, 0), 0xc80000u) << "what did not change";
}

TEST_F(WindowTest, OpensAtTheAskedSizeAndNeverShrinksBelowTheStage) {
    open({.width = 800, .height = 600});
    EXPECT_EQ(size(), std::make_pair(800, 600));
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(window->sdlWindow(), &minW, &minH);
    EXPECT_EQ(std::make_pair(minW, minH), std::make_pair(480, 320));
    SDL_SetWindowSize(window->sdlWindow(), 200, 100);
    settle();
    EXPECT_EQ(size(), std::make_pair(480, 320));
}

TEST_F(WindowTest, F11AndAltEnterToggleDesktopFullscreenAndPlainEnterDoesNot) {
    open({});
    EXPECT_FALSE(window->fullscreen());
    press(SDLK_F11);
    EXPECT_TRUE(window->fullscreen());
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    EXPECT_EQ(size(), std::make_pair(desktop.w, desktop.h));
    press(SDLK_F11);
    EXPECT_FALSE(window->fullscreen());
    press(SDLK_RETURN, KMOD_LALT);
    EXPECT_TRUE(window->fullscreen());
    press(SDLK_RETURN);
    EXPECT_TRUE(window->fullscreen());
    press(SDLK_KP_ENTER, KMOD_RALT);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(size(), std::make_pair(960, 640));
}

TEST_F(WindowTest, StartsFullscreenWhenAsked) {
    open({.fullscreen = true});
    EXPECT_TRUE(window->fullscreen());
    press(SDLK_F11);
    EXPECT_FALSE(window->fullscreen());
}

TEST_F(WindowTest, TheCursorIsAHandOverWhatTakesTapsAndAnArrowElsewhere) {
    open({.width = 960, .height = 640}); // the stage at twice its size, no letterbox
    Rect* button =
        engine.display.newTapZone(engine.display.stage(), 100, 100, 40, 40, [] { return true; });
    engine.display.newRect(engine.display.stage(), 300, 100, 40, 40); // takes no taps
    const struct {
        int x, y;
        bool hand;
        const char* where;
    } moves[] = {
        {200, 200, true, "over the button"},
        {165, 165, true, "inside its corner"},
        {150, 200, false, "left of it"},
        {600, 200, false, "over the box without a handler"},
    };
    for (const auto& m : moves) {
        mouseAt(m.x, m.y);
        EXPECT_EQ(window->handCursorShown(), m.hand) << m.where;
    }
    mouseAt(200, 200);
    button->visible = false; // the object goes, the mouse stays
    window->step(16);
    EXPECT_FALSE(window->handCursorShown());
}

// Every tap the engine hears from the window, as a replay hears them.
class HeardTaps : public InputListener {
  public:
    void frameStep(TimeMs) override {}
    void tapped(double x, double y) override { taps.emplace_back(x, y); }
    void keyed(const KeyEvent&) override {}
    std::vector<std::pair<double, double>> taps;
};

TEST_F(WindowTest, AClickTapsTheStageOnASixteenthOfAUnit) {
    // 1000x700: the stage 2.0833 times its size, 1000x667 between bars of 16 above and below.
    open({.width = 1000, .height = 700});
    HeardTaps heard;
    engine.setInputListener(&heard);
    const struct {
        int x, y;
        double stageX, stageY; // 457 points are 219.36 units, 317 are 152.084
    } clicks[] = {
        {457, 333, 219.375, 152.0625},
        {0, 16, 0, 0},
        {999, 682, 479.5, 319.5},
    };
    for (const auto& c : clicks) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window->sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = c.x;
        e.button.y = c.y;
        SDL_PushEvent(&e);
        window->step(16);
        ASSERT_FALSE(heard.taps.empty()) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(heard.taps.back().first, c.stageX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(heard.taps.back().second, c.stageY) << c.x << "," << c.y;
    }
    EXPECT_EQ(heard.taps.size(), std::size(clicks));
    engine.setInputListener(nullptr);
}

} // namespace
} // namespace tov
