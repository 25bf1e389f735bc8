#pragma once

#include "engine/engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Cursor;

namespace tov {

class SdlGraphics;

struct WindowOptions {
    int width = 960, height = 640; // the first size; never below the stage's 480x320
    bool fullscreen = false;       // desktop fullscreen from the start
    std::string icon;              // a picture file for the window's icon; empty: none
    int captureScale = 1; // screenshots and captures for sharing, whatever the window's size
};

// The desktop window: 960x640 unless told, resizable down to 480x320, the 480x320 stage
// letterboxed with nearest scaling, drawn from the pictures made for the scale nearest above
// the window's. F11 and Alt+Enter toggle desktop fullscreen; the mouse cursor is a hand over
// anything that takes taps.
// Mouse and touch give taps (on a grid of 1/16 stage unit), Escape and the Android back key the
// back key, closing the window the exit request. Frames are paced by a FramePacer; a frame that
// changes nothing is not drawn.
class SdlWindow {
  public:
    // nullptr (with the reason in `error`) when no display is available.
    static std::unique_ptr<SdlWindow> open(Engine& engine, const WindowOptions& options,
                                           std::string& error);
    ~SdlWindow();
    // Runs frames on the wall clock until the game asks to exit; in the browser, from its frame
    // callback, and never returns.
    void run();
    // One pass of the loop without its wait: input, a frame of `dt`, the picture, the cursor.
    void step(TimeMs dt);

    bool fullscreen() const;
    void toggleFullscreen();
    bool handCursorShown() const { return handShown_; }
    SDL_Window* sdlWindow() const { return window_; }

    // Watching a replay: each frame's step and each key go here instead of to the engine (the
    // space bar as "space" besides the game's keys), and taps are ignored (the replay brings
    // its own).
    struct Takeover {
        std::function<void(TimeMs dt)> frame;
        std::function<void(const KeyEvent&)> key;
    };
    void takeOver(Takeover t) { takeover_ = std::move(t); }

  private:
    explicit SdlWindow(Engine& e) : engine_(e) {}
    void pollInput();
    // Window points (mouse, touch) through the letterbox into stage units.
    void toStage(float windowX, float windowY, double& x, double& y) const;
    void tapAt(float windowX, float windowY);
    void showCursor();
    // Draws the stage from the picture scale that fits the window's best.
    void fitScale();
    Engine& engine_;
    SdlGraphics* graphics_ = nullptr; // owned by the engine
    std::vector<int> pictureScales_;  // the scales the resources hold, smallest first
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    bool handShown_ = false;
    bool mouseInside_ = false;
    float mouseX_ = 0, mouseY_ = 0;     // window points
    int windowedW_ = 0, windowedH_ = 0; // the size to leave fullscreen for
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr; // none when the stage is shown from the window's surface
    Takeover takeover_;
};

// The picture scale to draw a stage shown at `shown` pixels a unit from, out of `available`
// (smallest first): the smallest at or above it, else the largest.
int bestPictureScale(double shown, const std::vector<int>& available);

// Sound through SDL_mixer, or the journal alone when there is no sound device (said once).
void useSoundDevice(Engine& engine);

} // namespace tov
