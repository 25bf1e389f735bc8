#pragma once

#include "engine/engine.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace tov {

class SdlGraphics;

struct WindowOptions {
    int captureScale = 1; // screenshots and captures for sharing, whatever the window's size
};

// The desktop window: 960x640, resizable, the 480x320 stage letterboxed with nearest scaling,
// drawn from the pictures made for the scale nearest above the window's.
// Mouse and touch give taps, Escape and the Android back key the back key, closing the window
// the exit request. Frames are paced by a FramePacer; a frame that changes nothing is not
// drawn.
class SdlWindow {
  public:
    // nullptr (with the reason in `error`) when no display is available.
    static std::unique_ptr<SdlWindow> open(Engine& engine, const WindowOptions& options,
                                           std::string& error);
    ~SdlWindow();
    // Runs frames on the wall clock until the game asks to exit.
    void run();

  private:
    explicit SdlWindow(Engine& e) : engine_(e) {}
    void pollInput();
    void tapAt(float windowX, float windowY);
    // Draws the stage from the picture scale that fits the window's best.
    void fitScale();
    Engine& engine_;
    SdlGraphics* graphics_ = nullptr; // owned by the engine
    std::vector<int> pictureScales_;  // the scales the resources hold, smallest first
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// The picture scale to draw a stage shown at `shown` pixels a unit from, out of `available`
// (smallest first): the smallest at or above it, else the largest.
int bestPictureScale(double shown, const std::vector<int>& available);

// Sound through SDL_mixer, or the journal alone when there is no sound device (said once).
void useSoundDevice(Engine& engine);

} // namespace tov
