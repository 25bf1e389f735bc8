#include "engine/backend/sdl/window.h"

#include "engine/backend/sdl/key_names.h"
#include "engine/backend/sdl/mixer_sink.h"
#include "engine/backend/sdl/sdl_graphics.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_image.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <functional>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace tov {

namespace {

#ifdef __EMSCRIPTEN__
// The page opens a link in a new tab, or offers it in its status line (web/links.js).
EM_JS(int, openLinkInPage, (const char* url),
      { return Module['openLink'](UTF8ToString(url)) ? 1 : 0; });
#endif

bool togglesFullscreen(const SDL_Keysym& k) {
    return k.sym == SDLK_F11 ||
           ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT));
}

// Whether the renderer's pixels are made by the CPU after all: SDL's own software renderer, or
// OpenGL without a GPU driver (Mesa's llvmpipe, softpipe and swrast, and their kin elsewhere).
bool drawsInSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE))
        return true;
#ifdef __EMSCRIPTEN__
    return false; // the browser's canvas is drawn through WebGL whatever it runs on
#else
    if (std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return false;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader",
                             "GDI Generic", "Apple Software Renderer"})
        if (n.find(soft) != std::string::npos)
            return true;
    return false;
#endif
}

} // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(Engine& engine, const WindowOptions& options,
                                           std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display available (") + SDL_GetError() + "); run with --headless";
        return nullptr;
    }
    // Without a display SDL may settle for a driver that draws nowhere; a window nobody sees
    // is no use, so say so unless that driver was asked for.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !(asked && driver == asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = "no display available (SDL found only the \"" + driver +
                "\" video driver); run with --headless";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A window's own pixels go to the display as they are, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    std::unique_ptr<SdlWindow> w(new SdlWindow(engine));
    const int minW = static_cast<int>(kStageW), minH = static_cast<int>(kStageH);
    w->window_ = SDL_CreateWindow(
        "Tides of Valor - Clash of the Mystics", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        std::max(minW, options.width), std::max(minH, options.height),
        SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!w->window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, minW, minH);
    w->windowedW_ = std::max(minW, options.width);
    w->windowedH_ = std::max(minH, options.height);
    IMG_Init(IMG_INIT_PNG);
    if (!options.icon.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
            SDL_SetWindowIcon(w->window_, icon);
            SDL_FreeSurface(icon);
        } else {
            log::warning("window", "no icon: " + std::string(IMG_GetError()));
        }
    }
    w->arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    w->hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    // The stage is composed on a texture of its own, so the renderer must draw to textures.
    // Without a GPU to draw them, the CPU composes the stage and scales it into the window's
    // own pixels, which costs a fraction of rasterising the same through software OpenGL.
    // Mesa's software rasteriser would start a thread a core for a renderer that is then not
    // used; a choice the player made in the environment stands.
    SDL_setenv("LP_NUM_THREADS", "0", 0);
    w->renderer_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (w->renderer_ && drawsInSoftware(w->renderer_)) {
        SDL_DestroyRenderer(w->renderer_);
        w->renderer_ = nullptr;
    }
    std::unique_ptr<SdlGraphics> g =
        w->renderer_ ? std::make_unique<SdlGraphics>(w->renderer_, nullptr, engine.assets,
                                                     engine.resourceDir, 1, options.captureScale)
                     : SdlGraphics::forWindowSurface(w->window_, engine.assets, engine.resourceDir,
                                                     1, options.captureScale);
    if (!g) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    w->graphics_ = g.get();
    w->pictureScales_ = {1};
    for (int k = 2; k <= kLargestPictureScale; ++k)
        if (std::filesystem::is_directory(engine.resourceDir + "/" + pictureScaleFolder(k)))
            w->pictureScales_.push_back(k);
    w->fitScale();
    engine.display.setMeasurer(g.get());
    engine.setGraphics(std::move(g)); // owns the renderer from here on
    engine.device.setUrlOpener([](const std::string& url) {
#ifdef __EMSCRIPTEN__
        return openLinkInPage(url.c_str()) != 0;
#else
        return SDL_OpenURL(url.c_str()) == 0;
#endif
    });
    engine.device.setIdleTimerHook([](bool on) {
        if (on)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    });
    return w;
}

SdlWindow::~SdlWindow() {
    engine_.setGraphics(nullptr);
    for (SDL_Cursor* c : {arrow_, hand_})
        if (c)
            SDL_FreeCursor(c);
    if (window_)
        SDL_DestroyWindow(window_);
}

void SdlWindow::pollInput() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            engine_.device.requestExit();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                tapAt(e.button.x, e.button.y);
            break;
        case SDL_FINGERDOWN: {
            // Normalised to the window.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            tapAt(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                fitScale();
            if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                mouseInside_ = false;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                graphics_->invalidate();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            graphics_->invalidate();
            break;
        case SDL_MOUSEMOTION:
            mouseInside_ = true;
            mouseX_ = static_cast<float>(e.motion.x);
            mouseY_ = static_cast<float>(e.motion.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // F11 and Alt+Enter belong to the window, not the game, both ways.
            if (togglesFullscreen(e.key.keysym)) {
                if (e.type == SDL_KEYDOWN && e.key.repeat == 0)
                    toggleFullscreen();
                break;
            }
            // A held key does not repeat: each press is one tap.
            if (e.key.repeat == 0) {
                const bool space = takeover_.key && e.key.keysym.sym == SDLK_SPACE;
                const std::string name = space ? "space" : keyName(e.key.keysym);
                const KeyEvent key{name, e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up};
                if (name.empty())
                    break;
                if (takeover_.key)
                    takeover_.key(key);
                else
                    engine_.key(key);
            }
            break;
        default:
            break;
        }
    }
}

int bestPictureScale(double shown, const std::vector<int>& available) {
    for (int k : available)
        if (k >= shown - 1e-6)
            return k;
    return available.empty() ? 1 : available.back();
}

void SdlWindow::fitScale() {
    graphics_->setScale(bestPictureScale(graphics_->letterbox().w / kStageW, pictureScales_));
}

void SdlWindow::toStage(float windowX, float windowY, double& x, double& y) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    graphics_->outputSize(pw, ph);
    const SDL_Rect box = graphics_->letterbox();
    x = y = -1; // off the stage
    if (ww <= 0 || wh <= 0 || box.w <= 0 || box.h <= 0)
        return;
    const double px = windowX * pw / static_cast<double>(ww);
    const double py = windowY * ph / static_cast<double>(wh);
    x = (px - box.x) * kStageW / box.w;
    y = (py - box.y) * kStageH / box.h;
}

void SdlWindow::tapAt(float windowX, float windowY) {
    if (takeover_.frame)
        return;
    double x, y;
    toStage(windowX, windowY, x, y);
    // On a grid of 1/16 stage unit, finer than a pixel of a window up to 16 times the stage: a
    // replay writes the tap the game took in a few digits, exactly.
    constexpr double kTapGrid = 16;
    engine_.tap(std::round(x * kTapGrid) / kTapGrid, std::round(y * kTapGrid) / kTapGrid);
}

// Follows what is under the mouse each frame: objects move under a still mouse too.
void SdlWindow::showCursor() {
    double x = -1, y = -1;
    if (mouseInside_)
        toStage(mouseX_, mouseY_, x, y);
    const bool hand = mouseInside_ && engine_.display.takesTapAt(x, y);
    if (hand != handShown_ && hand_ && arrow_)
        SDL_SetCursor(hand ? hand_ : arrow_);
    handShown_ = hand;
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlWindow::toggleFullscreen() {
    const bool leaving = fullscreen();
    if (!leaving)
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    if (SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::warning("window", std::string("cannot change fullscreen: ") + SDL_GetError());
    // Not every window manager (nor none at all) gives the old size back.
    if (leaving)
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
    fitScale();
    graphics_->invalidate();
}

void SdlWindow::step(TimeMs dt) {
    pollInput();
    if (takeover_.frame)
        takeover_.frame(dt);
    else
        engine_.frame(dt, false);
    graphics_->present(engine_.display);
    showCursor();
}

void SdlWindow::run() {
    // The time since the last frame; a stall (a dragged window, a blocking connect, a hidden
    // tab) is not replayed all at once.
    auto elapsed = [last = SDL_GetTicks64()]() mutable {
        const Uint64 now = SDL_GetTicks64();
        const auto dt = static_cast<TimeMs>(now - last);
        last = now;
        return dt > 250 ? TimeMs{250} : dt;
    };
#ifdef __EMSCRIPTEN__
    // The browser paces frames with its own callback, and the page must return to it between
    // them: this never returns, and main's objects stay alive.
    static std::function<void()> frame;
    frame = [this, elapsed]() mutable {
        if (engine_.device.exitRequested()) {
            emscripten_cancel_main_loop();
            return;
        }
        step(elapsed());
    };
    emscripten_set_main_loop([] { frame(); }, 0, true);
#else
    const auto micros = [] {
        return static_cast<int64_t>(SDL_GetPerformanceCounter() * 1000000.0 /
                                    static_cast<double>(SDL_GetPerformanceFrequency()));
    };
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 ? mode.refresh_rate : 0;
    SDL_RendererInfo info{};
    if (renderer_)
        SDL_GetRendererInfo(renderer_, &info);
    FramePacer pacer(refresh, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
    while (!engine_.device.exitRequested()) {
        const TimeMs dt = elapsed();
        const int64_t start = micros();
        step(dt);
        const int64_t end = micros();
        if (graphics_->drewLastFrame())
            pacer.presentTook(end - start);
        if (const int64_t wait = pacer.waitAfterFrame(end); wait >= 1000)
            SDL_Delay(static_cast<Uint32>(wait / 1000));
    }
#endif
}

void useSoundDevice(Engine& engine) {
    if (auto sink = MixerSink::open()) {
        engine.audio.setSink(std::move(sink));
        return;
    }
    log::warning("audio", "no sound device; sound goes to the journal only");
}

} // namespace tov
