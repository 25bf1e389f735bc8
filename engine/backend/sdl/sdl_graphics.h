#pragma once

#include "engine/assets/asset_gate.h"
#include "engine/display/display.h"
#include "engine/engine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <unordered_map>

namespace tov {

// Draws the stage through an SDL_Renderer: a window's, or a software renderer on a surface.
// Textures come from the resource folder through the asset gate; text through SDL_ttf.
class SdlGraphics : public Graphics, public Renderer, public TextMeasurer {
  public:
    // Takes ownership of the renderer (and of the surface, when given).
    SdlGraphics(SDL_Renderer* r, SDL_Surface* target, AssetGate& gate, std::string resourceDir);
    ~SdlGraphics() override;

    void present(Display& d) override;
    bool capture(Display& d, const Node* only, const std::string& file) override;

    void drawPicture(const Asset& asset, SrcRect src, const DrawParams& p) override;
    void fillRect(Color c, const DrawParams& p) override;
    void drawText(const Text& t, const DrawParams& p) override;
    void measure(const Text& t, double& w, double& h) override;

    // Clears and draws the stage without presenting (benchmarks time this).
    void draw(Display& d, const Node* only = nullptr);
    SDL_Surface* target() const { return target_; }

  private:
    void copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, const DrawParams& p);
    struct TextTexture {
        uint64_t version = 0;
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };
    SDL_Texture* texture(const Asset& asset);
    TTF_Font* font(int size, bool bold);
    SDL_Surface* renderTextSurface(const Text& t);
    void dropDeadText(Display& d);

    SDL_Renderer* r_;
    SDL_Surface* target_;
    AssetGate& gate_;
    std::string resourceDir_;
    SDL_Texture* white_ = nullptr;
    std::unordered_map<std::string, SDL_Texture*> textures_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<NodeId, TextTexture> texts_;
    std::map<std::string, std::pair<int, int>> measured_;
};

// Finds a DejaVu font file; empty when none is installed.
std::string dejavuPath(bool bold);

} // namespace tov
