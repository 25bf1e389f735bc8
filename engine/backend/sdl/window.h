#pragma once

#include "engine/engine.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace tov {

class SdlGraphics;

// The desktop window: 960x640, resizable, the 480x320 stage letterboxed with nearest scaling.
// Mouse and touch give taps, Escape and the Android back key the back key, closing the window
// the exit request. Frames are paced by a FramePacer; a frame that changes nothing is not
// drawn.
class SdlWindow {
  public:
    // nullptr (with the reason in `error`) when no display is available.
    static std::unique_ptr<SdlWindow> open(Engine& engine, std::string& error);
    ~SdlWindow();
    // Runs frames on the wall clock until the game asks to exit.
    void run();

  private:
    explicit SdlWindow(Engine& e) : engine_(e) {}
    void pollInput();
    void tapAt(float windowX, float windowY);
    Engine& engine_;
    SdlGraphics* graphics_ = nullptr; // owned by the engine
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Sound through SDL_mixer, or the journal alone when there is no sound device (said once).
void useSoundDevice(Engine& engine);

} // namespace tov
