#include "engine/backend/sdl/window.h"

#include "engine/backend/sdl/key_names.h"
#include "engine/backend/sdl/mixer_sink.h"
#include "engine/backend/sdl/sdl_graphics.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

namespace tov {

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
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    std::unique_ptr<SdlWindow> w(new SdlWindow(engine));
    w->window_ = SDL_CreateWindow("Tides of Valor - Clash of the Mystics", SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, 960, 640, SDL_WINDOW_RESIZABLE);
    if (!w->window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    // The stage is composed on a texture of its own, so the renderer must draw to textures.
    w->renderer_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!w->renderer_)
        w->renderer_ =
            SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!w->renderer_) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    IMG_Init(IMG_INIT_PNG);
    auto g = std::make_unique<SdlGraphics>(w->renderer_, nullptr, engine.assets, engine.resourceDir,
                                           1, options.captureScale);
    w->graphics_ = g.get();
    w->pictureScales_ = {1};
    for (int k = 2; k <= kLargestPictureScale; ++k)
        if (std::filesystem::is_directory(engine.resourceDir + "/" + pictureScaleFolder(k)))
            w->pictureScales_.push_back(k);
    w->fitScale();
    engine.display.setMeasurer(g.get());
    engine.setGraphics(std::move(g)); // owns the renderer from here on
    engine.device.setUrlOpener(
        [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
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
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                graphics_->invalidate();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            graphics_->invalidate();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A held key does not repeat: each press is one tap.
            if (e.key.repeat == 0) {
                const std::string name = keyName(e.key.keysym);
                if (!name.empty())
                    engine_.key({name, e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up});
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

// Window points (mouse, touch) through the letterbox into stage units.
void SdlWindow::tapAt(float windowX, float windowY) {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    const SDL_Rect box = graphics_->letterbox();
    if (ww <= 0 || wh <= 0 || box.w <= 0 || box.h <= 0)
        return;
    const double px = windowX * pw / static_cast<double>(ww);
    const double py = windowY * ph / static_cast<double>(wh);
    engine_.tap((px - box.x) * kStageW / box.w, (py - box.y) * kStageH / box.h);
}

void SdlWindow::run() {
    const auto micros = [] {
        return static_cast<int64_t>(SDL_GetPerformanceCounter() * 1000000.0 /
                                    static_cast<double>(SDL_GetPerformanceFrequency()));
    };
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 ? mode.refresh_rate : 0;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    FramePacer pacer(refresh, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
    Uint64 last = SDL_GetTicks64();
    while (!engine_.device.exitRequested()) {
        pollInput();
        Uint64 now = SDL_GetTicks64();
        // A stall (a dragged window, a blocking connect) is not replayed all at once.
        TimeMs dt = static_cast<TimeMs>(now - last);
        last = now;
        if (dt > 250)
            dt = 250;
        engine_.frame(dt, false);
        const int64_t start = micros();
        graphics_->present(engine_.display);
        const int64_t end = micros();
        if (graphics_->drewLastFrame())
            pacer.presentTook(end - start);
        if (const int64_t wait = pacer.waitAfterFrame(end); wait >= 1000)
            SDL_Delay(static_cast<Uint32>(wait / 1000));
    }
}

void useSoundDevice(Engine& engine) {
    if (auto sink = MixerSink::open()) {
        engine.audio.setSink(std::move(sink));
        return;
    }
    log::warning("audio", "no sound device; sound goes to the journal only");
}

} // namespace tov
