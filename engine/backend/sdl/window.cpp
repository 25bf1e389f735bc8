#include "engine/backend/sdl/window.h"

#include "engine/backend/sdl/mixer_sink.h"
#include "engine/backend/sdl/sdl_graphics.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tov {

std::unique_ptr<SdlWindow> SdlWindow::open(Engine& engine, std::string& error) {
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
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w->renderer_)
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_RenderSetLogicalSize(w->renderer_, static_cast<int>(kStageW), static_cast<int>(kStageH));
    IMG_Init(IMG_INIT_PNG);
    auto g =
        std::make_unique<SdlGraphics>(w->renderer_, nullptr, engine.assets, engine.resourceDir);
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
                engine_.tap(e.button.x, e.button.y); // already in stage units (logical size)
            break;
        case SDL_FINGERDOWN: {
            // Normalised to the window; map through the letterbox into stage units.
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            float sx = static_cast<float>(ww) / static_cast<float>(kStageW);
            float sy = static_cast<float>(wh) / static_cast<float>(kStageH);
            float s = sx < sy ? sx : sy;
            float ox = (static_cast<float>(ww) - static_cast<float>(kStageW) * s) / 2;
            float oy = (static_cast<float>(wh) - static_cast<float>(kStageH) * s) / 2;
            engine_.tap((e.tfinger.x * static_cast<float>(ww) - ox) / s,
                        (e.tfinger.y * static_cast<float>(wh) - oy) / s);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat == 0 &&
                (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
                engine_.key({"back", e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up});
            break;
        default:
            break;
        }
    }
}

void SdlWindow::run() {
    Uint64 last = SDL_GetTicks64();
    while (!engine_.device.exitRequested()) {
        pollInput();
        Uint64 now = SDL_GetTicks64();
        // A stall (a dragged window, a blocking connect) is not replayed all at once.
        TimeMs dt = static_cast<TimeMs>(now - last);
        last = now;
        if (dt > 250)
            dt = 250;
        engine_.frame(dt, true);
        if (dt < 8)
            SDL_Delay(static_cast<Uint32>(8 - dt));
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
