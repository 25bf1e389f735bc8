#include "engine/backend/sdl/sdl_graphics.h"

#include <SDL_image.h>

#include <cmath>
#include <filesystem>

namespace tov {

std::string dejavuPath(bool bold) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                          "/usr/local/share/fonts/"};
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    for (const char* d : dirs) {
        std::string p = std::string(d) + file;
        if (std::filesystem::exists(p))
            return p;
    }
    return {};
}

SdlGraphics::SdlGraphics(SDL_Renderer* r, SDL_Surface* target, AssetGate& gate,
                         std::string resourceDir)
    : r_(r), target_(target), gate_(gate), resourceDir_(std::move(resourceDir)) {
    if (!TTF_WasInit())
        TTF_Init();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    white_ = SDL_CreateTextureFromSurface(r_, s);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

SdlGraphics::~SdlGraphics() {
    for (auto& [k, t] : textures_)
        if (t)
            SDL_DestroyTexture(t);
    for (auto& [k, t] : texts_)
        if (t.tex)
            SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
    if (white_)
        SDL_DestroyTexture(white_);
    SDL_DestroyRenderer(r_);
    if (target_)
        SDL_FreeSurface(target_);
}

SDL_Texture* SdlGraphics::texture(const Asset& asset) {
    auto it = textures_.find(asset.path);
    if (it != textures_.end())
        return it->second;
    SDL_Texture* tex = nullptr;
    if (gate_.admit(asset)) {
        std::string file = resourceDir_ + "/" + asset.path;
        SDL_Surface* s = IMG_Load(file.c_str());
        if (!s) {
            gate_.fail("cannot load picture " + asset.path + ": " + IMG_GetError());
        } else {
            if (s->w != asset.width || s->h != asset.height)
                gate_.fail("picture " + asset.path + " is " + std::to_string(s->w) + "x" +
                           std::to_string(s->h) + ", the catalogue says " +
                           std::to_string(asset.width) + "x" + std::to_string(asset.height));
            tex = SDL_CreateTextureFromSurface(r_, s);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
        }
    }
    textures_[asset.path] = tex; // a failed load is remembered so it is reported once
    return tex;
}

static SDL_FRect destRect(const DrawParams& p) {
    return SDL_FRect{static_cast<float>(p.cx - p.w / 2), static_cast<float>(p.cy - p.h / 2),
                     static_cast<float>(p.w), static_cast<float>(p.h)};
}

static SDL_RendererFlip flipOf(const DrawParams& p) {
    int f = SDL_FLIP_NONE;
    if (p.flipX)
        f |= SDL_FLIP_HORIZONTAL;
    if (p.flipY)
        f |= SDL_FLIP_VERTICAL;
    return static_cast<SDL_RendererFlip>(f);
}

void SdlGraphics::drawPicture(const Asset& asset, SrcRect src, const DrawParams& p) {
    SDL_Texture* tex = texture(asset);
    if (!tex)
        return;
    SDL_Rect s{src.x, src.y, src.w, src.h};
    SDL_FRect d = destRect(p);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(std::lround(p.alpha * 255)));
    copy(tex, &s, d, p);
}

// The software renderer turns and mirrors through a scratch surface; plain copies skip it.
void SdlGraphics::copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst,
                       const DrawParams& p) {
    if (p.rotation == 0 && !p.flipX && !p.flipY)
        SDL_RenderCopyF(r_, tex, src, &dst);
    else
        SDL_RenderCopyExF(r_, tex, src, &dst, p.rotation, nullptr, flipOf(p));
}

void SdlGraphics::fillRect(Color c, const DrawParams& p) {
    SDL_FRect d = destRect(p);
    if (p.rotation == 0) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, static_cast<Uint8>(std::lround(p.alpha * 255)));
        SDL_RenderFillRectF(r_, &d);
        return;
    }
    SDL_SetTextureColorMod(white_, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(white_, static_cast<Uint8>(std::lround(p.alpha * 255)));
    copy(white_, nullptr, d, DrawParams{.rotation = p.rotation});
}

TTF_Font* SdlGraphics::font(int size, bool bold) {
    auto key = std::make_pair(size, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    std::string path = dejavuPath(bold);
    TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
    if (!f)
        gate_.fail("cannot open the DejaVu font (install fonts-dejavu-core)");
    fonts_[key] = f;
    return f;
}

SDL_Surface* SdlGraphics::renderTextSurface(const Text& t) {
    TTF_Font* f = font(t.fontSize(), t.bold());
    if (!f || t.text().empty())
        return nullptr;
    SDL_Color white{255, 255, 255, 255};
    if (t.wrapWidth > 0) {
        TTF_SetFontWrappedAlign(f, t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_CENTER);
        return TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), white,
                                              static_cast<Uint32>(t.wrapWidth));
    }
    return TTF_RenderUTF8_Blended(f, t.text().c_str(), white);
}

void SdlGraphics::measure(const Text& t, double& w, double& h) {
    std::string key = std::to_string(t.fontSize()) + (t.bold() ? "b" : "r") +
                      std::to_string(t.wrapWidth) + "|" + t.text();
    auto it = measured_.find(key);
    if (it == measured_.end()) {
        int tw = 0, th = 0;
        if (TTF_Font* f = font(t.fontSize(), t.bold())) {
            if (t.wrapWidth > 0) {
                if (SDL_Surface* s = renderTextSurface(t)) {
                    tw = s->w;
                    th = s->h;
                    SDL_FreeSurface(s);
                }
            } else {
                TTF_SizeUTF8(f, t.text().c_str(), &tw, &th);
            }
        }
        it = measured_.emplace(key, std::make_pair(tw, th)).first;
    }
    w = it->second.first;
    h = it->second.second;
}

void SdlGraphics::drawText(const Text& t, const DrawParams& p) {
    TextTexture& tt = texts_[t.id()];
    if (tt.version != t.version() || !tt.tex) {
        if (tt.tex)
            SDL_DestroyTexture(tt.tex);
        tt.tex = nullptr;
        tt.version = t.version();
        if (SDL_Surface* s = renderTextSurface(t)) {
            tt.tex = SDL_CreateTextureFromSurface(r_, s);
            tt.w = s->w;
            tt.h = s->h;
            SDL_SetTextureBlendMode(tt.tex, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
        }
    }
    if (!tt.tex)
        return;
    SDL_FRect d = destRect(p);
    SDL_SetTextureColorMod(tt.tex, t.color.r, t.color.g, t.color.b);
    SDL_SetTextureAlphaMod(tt.tex, static_cast<Uint8>(std::lround(p.alpha * 255)));
    copy(tt.tex, nullptr, d, p);
}

void SdlGraphics::dropDeadText(Display& d) {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (!d.find(it->first)) {
            if (it->second.tex)
                SDL_DestroyTexture(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlGraphics::draw(Display& d, const Node* only) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    d.setMeasurer(this);
    d.render(*this, only);
    dropDeadText(d);
}

void SdlGraphics::present(Display& d) {
    draw(d);
    SDL_RenderPresent(r_);
}

bool SdlGraphics::capture(Display& d, const Node* only, const std::string& file) {
    // A fresh software renderer, so a capture looks the same with or without a window.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(kStageW), static_cast<int>(kStageH), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf)
        return false;
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(surf);
    if (!sr) {
        SDL_FreeSurface(surf);
        return false;
    }
    bool ok;
    {
        SdlGraphics g(sr, surf, gate_, resourceDir_);
        g.draw(d, only);
        SDL_RenderPresent(sr);
        ok = IMG_SavePNG(surf, file.c_str()) == 0;
        // g frees the renderer and the surface
    }
    d.setMeasurer(this);
    return ok;
}

} // namespace tov
