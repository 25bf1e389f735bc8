#pragma once

#include "engine/assets/asset_gate.h"
#include "engine/backend/sdl/software_blit.h"
#include "engine/display/display.h"
#include "engine/display/draw_list.h"
#include "engine/engine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tov {

// Draws the stage on a surface (headless), or through a window's renderer, where the stage is
// composed on a texture of its own and put on the window in one scaled copy. On a surface the
// copies and fills are composed here (software_blit.h: SDL's software renderer's pixels,
// faster), SDL's software renderer drawing only what blit::copy leaves to it, and only around
// the commands that changed since the last frame; captures are drawn by SDL's alone. Where the
// window's renderer would rasterise in software anyway (no GPU driver), the stage is composed on a
// surface and scaled straight into the window's own pixels, which are shown without going through
// OpenGL.
class SdlGraphics : public Graphics, public TextMeasurer {
  public:
    // Takes ownership of the renderer and of `target`; without a target it draws to the
    // renderer's window. `scale` is the stage's pixels per unit; captures are made at
    // `captureScale`.
    SdlGraphics(SDL_Renderer* r, SDL_Surface* target, AssetGate& gate, std::string resourceDir,
                int scale = 1, int captureScale = 1);
    // Composes the stage in software and shows it in `window`'s own pixels (its surface).
    static std::unique_ptr<SdlGraphics> forWindowSurface(SDL_Window* window, AssetGate& gate,
                                                         std::string resourceDir, int scale,
                                                         int captureScale);
    ~SdlGraphics() override;

    void present(Display& d) override;
    bool capture(Display& d, const Node* only, const std::string& file) override;
    void measure(const Text& t, double& w, double& h) override;

    // The window was uncovered or resized, or lost its textures: put the stage on it again.
    void invalidate() { stale_ = true; }
    // Composes the stage at `scale` pixels a unit from then on (the window's size changed).
    void setScale(int scale);
    int scale() const { return scale_; }
    // Whether the last present drew and showed a frame (false when nothing had changed).
    bool drewLastFrame() const { return drewLast_; }
    // Where the stage lies in the window's pixels, letterboxed; the whole target headless.
    SDL_Rect letterbox() const;
    // The size of what is drawn on, in pixels: the window's, or the target's headless.
    void outputSize(int& w, int& h) const;
    // The composed stage: headless, and for a window shown from its surface.
    SDL_Surface* target() const { return target_; }

  private:
    // Something drawn from pixels: a texture of the renderer, or, composing in software, the
    // pixels themselves (a texture made of them only for what is left to SDL).
    struct Source {
        SDL_Texture* tex = nullptr;
        SDL_Surface* pixels = nullptr;
        std::unique_ptr<blit::Runs> runs;
        bool loaded() const { return tex || pixels; }
        void release();
    };
    // What is known of a picture's pixels: which frames are opaque throughout, and the box
    // around each frame's visible pixels (outside it every pixel is fully transparent).
    struct Picture : Source {
        int scale = 1; // of the variant loaded: its pixels per unit
        bool wholeOpaque = false;
        SDL_Rect wholeBox{};
        std::vector<bool> opaqueFrames;   // sheets, by frame
        std::vector<SDL_Rect> frameBoxes; // sheets, by frame, from the frame's corner
    };
    struct TextTexture : Source {
        uint64_t version = 0;
        int wrapWidth = 0;
        TextAlign align = TextAlign::Center;
        int w = 0, h = 0;
    };

    // Draws commands [from, end) onto the cleared stage; `skipBlending` lets opaque pixels be
    // copied rather than blended (the same pixels, less work).
    void compose(const DrawList& list, size_t from, bool skipBlending);
    void draw(const DrawCommand& c, bool noBlend);
    // `alpha` and `mod` modulate the source; `src` nullptr for the whole of it.
    void copy(Source& from, const SDL_Rect* src, const DrawParams& p, bool noBlend, Uint8 alpha,
              SDL_Color mod, const SDL_Rect* visible = nullptr);
    // The copy through SDL's renderer.
    void sdlCopy(Source& from, const SDL_Rect* src, const SDL_FRect& dst, const DrawParams& p,
                 bool noBlend, Uint8 alpha, SDL_Color mod);
    // A copy composed in software, as SDL's software renderer would place, turn and blend it;
    // false for a case left to SDL.
    bool softwareCopy(Source& from, SDL_Rect src, const SDL_FRect& dst, const DrawParams& p,
                      bool noBlend, Uint8 alpha, SDL_Color mod);
    // Whether the stage is composed here rather than by the renderer (headless and a window
    // shown from its surface; captures are always drawn by SDL).
    bool composesInSoftware() const { return target_ && !reference_; }
    // The renderer's texture of `from`, made on first need when composing in software.
    SDL_Texture* texture(Source& from);
    // A picture, or a text's pixels, ready to draw: a texture, or kept as pixels in software.
    void adopt(Source& into, SDL_Surface* s);
    // Where `p` lands in the target's pixels, before the renderer rounds it.
    SDL_FRect onStage(const DrawParams& p) const;
    Picture& picture(const Asset& asset);
    bool opaque(const Asset& asset, SrcRect src);
    // The part of `src` with visible pixels, in the texture's pixels; nullptr when not known.
    const SDL_Rect* visibleBox(const Picture& pic, const Asset& asset, SrcRect src,
                               SDL_Rect& box) const;
    TextTexture* textTexture(const DrawCommand& c);
    TTF_Font* font(int size, bool bold);
    SDL_Surface* renderTextSurface(const Text& t, int scale);
    void dropDeadText(Display& d);
    void ensureStageTexture();
    void dropTextures();
    void makeWhite();
    // A software renderer (and its white texture) on a new stage surface at the current scale.
    bool makeStageSurface();
    // Puts what was composed into the window's surface and shows it.
    void showOnWindowSurface();
    // The part of the target to compose: what may have changed since the last frame shown.
    SDL_Rect changedArea() const;
    // A box on the stage in the target's pixels, with room for rounding.
    SDL_Rect inPixels(const StageBox& b) const;

    SDL_Renderer* r_;
    SDL_Surface* target_;
    AssetGate& gate_;
    std::string resourceDir_;
    int scale_;
    int captureScale_;
    Source white_;
    SDL_Texture* stage_ = nullptr; // the composed stage, with a window's renderer
    SDL_Window* window_ = nullptr; // shown from its surface
    bool reference_ = false;       // every command drawn by SDL's renderer
    SDL_Rect clip_{};              // composing in software: the part of the target drawn
    blit::Frame blitFrame_;        // composing in software: this frame's copies and fills
    std::vector<int> columns_;     // the stage's column for each of the window's
    std::vector<int> rows_;        // the stage's row for each of the window's
    int columnsFor_ = 0;           // the stage's width they were made for
    DrawList frame_, shown_;
    bool stale_ = true;
    bool drewLast_ = false;
    std::unordered_map<std::string, Picture> pictures_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<NodeId, TextTexture> texts_;
    std::map<std::string, std::pair<int, int>> measured_;
};

// Finds a DejaVu font file; empty when none is installed.
std::string dejavuPath(bool bold);

} // namespace tov
