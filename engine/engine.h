#pragma once

#include "engine/assets/asset_gate.h"
#include "engine/audio/audio.h"
#include "engine/core/game_random.h"
#include "engine/core/scheduler.h"
#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tov {

enum class KeyPhase { Down, Up };
// A key by its name: "back" (the phone's back key, Escape on a keyboard), "enter",
// "backspace", "left", "right", a digit "0".."9" or a lower-case letter "a".."z".
struct KeyEvent {
    std::string key;
    KeyPhase phase;
};
// Whether `name` is one of the key names above.
bool isKeyName(std::string_view name);

// Drawing, capture and presentation; SDL with a window, or SDL's software renderer headless.
class Graphics {
  public:
    virtual ~Graphics() = default;
    virtual void present(Display& d) = 0;
    // Saves `only` (or the whole stage), as drawn now, as a 480x320 PNG; false unless the
    // whole file was written.
    virtual bool capture(Display& d, const Node* only, const std::string& file) = 0;
};

// What reaches the game from outside, told to a recording of it: every frame's step, every
// tap and every key, before the game handles it.
class InputListener {
  public:
    virtual ~InputListener() = default;
    virtual void frameStep(TimeMs dt) = 0;
    virtual void tapped(double x, double y) = 0;
    virtual void keyed(const KeyEvent& e) = 0;
};

struct EngineOptions {
    std::string resourceDir;
    uint32_t seed = 0;
};

// The engine context handed to everything that needs it: one clock, the stage, scenes,
// audio, device services and the one random generator. No globals: two engines can live
// side by side in one process.
class Engine {
  public:
    explicit Engine(const EngineOptions& opt);
    ~Engine();

    Scheduler clock;
    AssetGate assets;
    Display display;
    SceneManager scenes;
    Audio audio;
    Device device;
    GameRandom random;
    const std::string resourceDir;

    void setGraphics(std::unique_ptr<Graphics> g);
    Graphics* graphics() const { return graphics_.get(); }
    void setKeyHandler(std::function<bool(const KeyEvent&)> h) { keyHandler_ = std::move(h); }
    // One listener at a time; nullptr stops it.
    void setInputListener(InputListener* l) { inputListener_ = l; }

    // One frame to now + dt: worker results, per-frame listeners, due completions, tween and
    // animation values, then (when drawing) the picture.
    void frame(TimeMs dt, bool draw);
    // Where the frame being run ends (the time now between frames).
    TimeMs frameEndsAt() const { return std::max(frameEnd_, clock.now()); }
    // Frames of at most 16 ms until `ms` have passed.
    void advance(TimeMs ms, bool draw = false);

    // Input, handled at once at the current time.
    bool tap(double x, double y);
    bool key(const KeyEvent& e);

    // Applies queued scene changes and frees removed objects; runs after every event.
    void afterEvent();

  private:
    std::unique_ptr<Graphics> graphics_;
    std::function<bool(const KeyEvent&)> keyHandler_;
    InputListener* inputListener_ = nullptr;
    TimeMs frameEnd_ = 0;
};

} // namespace tov
