#include "engine/engine.h"

#include <algorithm>

namespace tov {

bool isKeyName(std::string_view name) {
    if (name.size() == 1)
        return (name[0] >= '0' && name[0] <= '9') || (name[0] >= 'a' && name[0] <= 'z');
    return name == "back" || name == "enter" || name == "backspace" || name == "left" ||
           name == "right";
}

Engine::Engine(const EngineOptions& opt)
    : display(clock), scenes(display), audio(clock, assets, opt.resourceDir),
      device(display, clock), random(opt.seed), resourceDir(opt.resourceDir) {}

Engine::~Engine() {
    // Done here while audio and device still exist: they are declared after scenes, so as members
    // they are destroyed before it.
    scenes.clear();
}

void Engine::setGraphics(std::unique_ptr<Graphics> g) {
    graphics_ = std::move(g);
}

void Engine::afterEvent() {
    scenes.applyPending();
    display.endEvent();
}

void Engine::frame(TimeMs dt, bool draw) {
    dt = std::max<TimeMs>(0, dt);
    if (inputListener_)
        inputListener_->frameStep(dt);
    device.drainMainThreadQueue();
    afterEvent();
    display.runFrameListeners();
    afterEvent();
    frameEnd_ = clock.now() + dt;
    clock.advanceTo(frameEnd_, [this] { afterEvent(); });
    display.update();
    audio.update();
    if (draw && graphics_)
        graphics_->present(display);
}

void Engine::advance(TimeMs ms, bool draw) {
    // 40 ms runs as frames of 16, 16 and 8.
    while (ms > 0) {
        TimeMs step = std::min<TimeMs>(16, ms);
        frame(step, draw);
        ms -= step;
    }
}

bool Engine::tap(double x, double y) {
    if (inputListener_)
        inputListener_->tapped(x, y);
    display.update();
    bool taken = display.tapAt(x, y);
    afterEvent();
    return taken;
}

bool Engine::key(const KeyEvent& e) {
    if (inputListener_)
        inputListener_->keyed(e);
    display.update(); // a key may stand for a tap: the same picture as a tap sees
    bool handled = keyHandler_ ? keyHandler_(e) : false;
    afterEvent();
    return handled;
}

} // namespace tov
