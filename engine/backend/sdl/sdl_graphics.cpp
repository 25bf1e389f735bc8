#include "engine/backend/sdl/sdl_graphics.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tov {

namespace {

// The surface as PNG bytes, made in memory: SDL_image's own file writer reports success for
// a file a full disk cut short.
bool encodePng(SDL_Surface* surface, std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        return false;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Only ever asked where the end is: the encoder writes front to back.
        if (whence != RW_SEEK_CUR && whence != RW_SEEK_END)
            return SDL_SetError("the PNG buffer cannot seek");
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

// Every byte reached the file and the file was closed without an error.
bool writeWhole(const std::string& file, const std::string& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool flushed = std::fflush(f) == 0;
    return std::fclose(f) == 0 && written && flushed;
}

} // namespace

// Returns the first match in directory order, or an empty string, which font() treats as a failed
// open.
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

namespace {

SDL_RendererFlip flipOf(const DrawParams& p) {
    int f = SDL_FLIP_NONE;
    if (p.flipX)
        f |= SDL_FLIP_HORIZONTAL;
    if (p.flipY)
        f |= SDL_FLIP_VERTICAL;
    return static_cast<SDL_RendererFlip>(f);
}

Uint8 alphaByte(double alpha) {
    return static_cast<Uint8>(std::lround(alpha * 255));
}

// Whether every pixel of `r` on an RGBA32 surface has full alpha.
bool opaqueArea(const SDL_Surface* s, const SDL_Rect& r) {
    for (int y = r.y; y < r.y + r.h && y < s->h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = r.x; x < r.x + r.w && x < s->w; ++x)
            if (row[x * 4 + 3] != 255)
                return false;
    }
    return true;
}

// The box around the pixels of `r` with any alpha, from r's corner; empty when none has.
SDL_Rect visibleArea(const SDL_Surface* s, const SDL_Rect& r) {
    int left = r.w, top = r.h, right = -1, bottom = -1;
    for (int y = 0; y < r.h && r.y + y < s->h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + (r.y + y) * s->pitch;
        for (int x = 0; x < r.w && r.x + x < s->w; ++x)
            if (row[(r.x + x) * 4 + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

// The sheet frame `src` is (0-based), or SIZE_MAX when it is not one whole frame.
size_t frameIndex(const Asset& asset, SrcRect src) {
    if (asset.frameW <= 0 || asset.frameH <= 0 || src.w != asset.frameW || src.h != asset.frameH ||
        src.x % asset.frameW || src.y % asset.frameH)
        return SIZE_MAX;
    const int cols = std::max(1, asset.width / asset.frameW);
    return static_cast<size_t>((src.y / asset.frameH) * cols + src.x / asset.frameW);
}

} // namespace

SdlGraphics::SdlGraphics(SDL_Renderer* r, SDL_Surface* target, AssetGate& gate,
                         std::string resourceDir, int scale, int captureScale)
    : r_(r), target_(target), gate_(gate), resourceDir_(std::move(resourceDir)),
      scale_(std::max(1, scale)), captureScale_(std::max(1, captureScale)) {
    if (!TTF_WasInit())
        TTF_Init();
    if (r_)
        makeWhite();
}

std::unique_ptr<SdlGraphics> SdlGraphics::forWindowSurface(SDL_Window* window, AssetGate& gate,
                                                           std::string resourceDir, int scale,
                                                           int captureScale) {
    std::unique_ptr<SdlGraphics> g(
        new SdlGraphics(nullptr, nullptr, gate, std::move(resourceDir), scale, captureScale));
    g->window_ = window;
    if (!g->makeStageSurface() || !SDL_GetWindowSurface(window))
        return nullptr;
    return g;
}

SdlGraphics::~SdlGraphics() {
    dropTextures();
    for (auto& [k, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
    white_.release();
    if (r_)
        SDL_DestroyRenderer(r_);
    if (target_)
        SDL_FreeSurface(target_);
}

void SdlGraphics::makeWhite() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    adopt(white_, s);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

bool SdlGraphics::makeStageSurface() {
    white_.release();
    if (r_)
        SDL_DestroyRenderer(r_);
    r_ = nullptr;
    if (target_)
        SDL_FreeSurface(target_);
    target_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kStageW) * scale_,
                                             static_cast<int>(kStageH) * scale_, 32,
                                             SDL_PIXELFORMAT_RGBA32);
    r_ = target_ ? SDL_CreateSoftwareRenderer(target_) : nullptr;
    if (!r_)
        return false;
    makeWhite();
    columns_.clear();
    return true;
}

// The variant drawn at the stage's scale, else the largest one below it, else 1x.
void SdlGraphics::Source::release() {
    if (tex)
        SDL_DestroyTexture(tex);
    if (pixels)
        SDL_FreeSurface(pixels);
    tex = nullptr;
    pixels = nullptr;
    runs.reset();
}

void SdlGraphics::adopt(Source& into, SDL_Surface* s) {
    if (composesInSoftware()) {
        into.pixels = s;
        return;
    }
    into.tex = SDL_CreateTextureFromSurface(r_, s);
    SDL_SetTextureBlendMode(into.tex, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
}

SDL_Texture* SdlGraphics::texture(Source& from) {
    if (!from.tex && from.pixels) {
        from.tex = SDL_CreateTextureFromSurface(r_, from.pixels);
        SDL_SetTextureBlendMode(from.tex, SDL_BLENDMODE_BLEND);
    }
    return from.tex;
}

SdlGraphics::Picture& SdlGraphics::picture(const Asset& asset) {
    auto it = pictures_.find(asset.path);
    if (it != pictures_.end())
        return it->second;
    Picture pic;
    if (gate_.admit(asset)) {
        int k = std::min(scale_, kLargestPictureScale);
        while (k > 1 && !std::filesystem::exists(resourceDir_ + "/" + picturePath(asset, k)))
            --k;
        pic.scale = k;
        const std::string path = picturePath(asset, k);
        const std::string file = resourceDir_ + "/" + path;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        SDL_Surface* s =
            loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (loaded)
            SDL_FreeSurface(loaded);
        if (!s) {
            gate_.fail("cannot load picture " + path + ": " + IMG_GetError());
        } else {
            if (s->w != asset.width * k || s->h != asset.height * k)
                gate_.fail("picture " + path + " is " + std::to_string(s->w) + "x" +
                           std::to_string(s->h) + ", the catalogue says " +
                           std::to_string(asset.width * k) + "x" +
                           std::to_string(asset.height * k));
            const SDL_Rect whole{0, 0, s->w, s->h};
            pic.wholeOpaque = opaqueArea(s, whole);
            pic.wholeBox = visibleArea(s, whole);
            if (asset.kind == AssetKind::Sheet && asset.frameW > 0 && asset.frameH > 0) {
                const int cols = std::max(1, asset.width / asset.frameW);
                const int fw = asset.frameW * k, fh = asset.frameH * k;
                for (int f = 0; f < asset.frameCount; ++f) {
                    const SDL_Rect frame{(f % cols) * fw, (f / cols) * fh, fw, fh};
                    pic.opaqueFrames.push_back(pic.wholeOpaque || opaqueArea(s, frame));
                    pic.frameBoxes.push_back(visibleArea(s, frame));
                }
            }
            adopt(pic, s);
        }
    }
    // A failed load is remembered so it is reported once.
    return pictures_.emplace(asset.path, std::move(pic)).first->second;
}

bool SdlGraphics::opaque(const Asset& asset, SrcRect src) {
    const Picture& pic = picture(asset);
    if (!pic.loaded())
        return false;
    if (pic.wholeOpaque)
        return true;
    const size_t f = frameIndex(asset, src);
    return f < pic.opaqueFrames.size() && pic.opaqueFrames[f];
}

const SDL_Rect* SdlGraphics::visibleBox(const Picture& pic, const Asset& asset, SrcRect src,
                                        SDL_Rect& box) const {
    const SDL_Rect* inFrame = nullptr;
    if (src.x == 0 && src.y == 0 && src.w == asset.width && src.h == asset.height) {
        inFrame = &pic.wholeBox;
    } else if (const size_t f = frameIndex(asset, src); f < pic.frameBoxes.size()) {
        inFrame = &pic.frameBoxes[f];
    }
    if (!inFrame)
        return nullptr;
    box = SDL_Rect{src.x * pic.scale + inFrame->x, src.y * pic.scale + inFrame->y, inFrame->w,
                   inFrame->h};
    return &box;
}

// The software renderer turns and mirrors through a scratch surface; plain copies skip it.
// A copy at its own size draws only `visible` (a part of src outside which every pixel is
// transparent and so would leave the stage as it is), at whole pixels where the renderer would
// have put it.
void SdlGraphics::copy(Source& from, const SDL_Rect* src, const DrawParams& p, bool noBlend,
                       Uint8 alpha, SDL_Color mod, const SDL_Rect* visible) {
    SDL_FRect dst = onStage(p);
    const bool plain = p.rotation == 0 && !p.flipX && !p.flipY;
    const bool ownSize = plain && visible && src && static_cast<int>(dst.w) == src->w &&
                         static_cast<int>(dst.h) == src->h;
    if (ownSize && (visible->w <= 0 || visible->h <= 0))
        return;
    if (ownSize) {
        dst = SDL_FRect{static_cast<float>(static_cast<int>(dst.x) + visible->x - src->x),
                        static_cast<float>(static_cast<int>(dst.y) + visible->y - src->y),
                        static_cast<float>(visible->w), static_cast<float>(visible->h)};
        src = visible;
    }
    if (!composesInSoftware()) {
        sdlCopy(from, src, dst, p, noBlend, alpha, mod);
        return;
    }
    if (from.pixels &&
        softwareCopy(from, src ? *src : SDL_Rect{0, 0, from.pixels->w, from.pixels->h}, dst, p,
                     noBlend, alpha, mod))
        return;
    // What SDL draws lands in its place among what is composed here.
    const bool whole = !src;
    const SDL_Rect part = src ? *src : SDL_Rect{};
    blitFrame_.later([this, &from, whole, part, dst, p, noBlend, alpha, mod] {
        sdlCopy(from, whole ? nullptr : &part, dst, p, noBlend, alpha, mod);
        SDL_RenderFlush(r_);
    });
}

void SdlGraphics::sdlCopy(Source& from, const SDL_Rect* src, const SDL_FRect& dst,
                          const DrawParams& p, bool noBlend, Uint8 alpha, SDL_Color mod) {
    const bool plain = p.rotation == 0 && !p.flipX && !p.flipY;
    SDL_Texture* tex = texture(from);
    if (!tex)
        return;
    SDL_SetTextureColorMod(tex, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(tex, alpha);
    if (noBlend)
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    if (plain)
        SDL_RenderCopyF(r_, tex, src, &dst);
    else
        SDL_RenderCopyExF(r_, tex, src, &dst, p.rotation, nullptr, flipOf(p));
    if (noBlend)
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

// Where SDL's software renderer would put the copy: the source kept to the picture, the
// destination cut to whole pixels toward zero; a plain copy (or one turned by whole turns)
// skipped when it misses the target, a turned one turned about its middle.
bool SdlGraphics::softwareCopy(Source& from, SDL_Rect src, const SDL_FRect& dst,
                               const DrawParams& p, bool noBlend, Uint8 alpha, SDL_Color mod) {
    const SDL_Rect bounds{0, 0, from.pixels->w, from.pixels->h};
    if (!SDL_IntersectRect(&src, &bounds, &src))
        return true;
    const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                      static_cast<int>(dst.h)};
    const blit::Mods mods{mod.r, mod.g, mod.b, alpha, !noBlend};
    if (!from.runs)
        from.runs = std::make_unique<blit::Runs>(*from.pixels);
    const bool turned =
        p.flipX || p.flipY || static_cast<int>(p.rotation / 360) != p.rotation / 360;
    if (turned) {
        const SDL_FPoint centre{dst.w / 2.0f, dst.h / 2.0f};
        return blitFrame_.copyTurned(*from.pixels, *from.runs, src, to,
                                     blit::Turn{p.rotation, centre, p.flipX, p.flipY}, mods);
    }
    const SDL_FRect view{0, 0, static_cast<float>(target_->w), static_cast<float>(target_->h)};
    if (!SDL_HasIntersectionF(&dst, &view))
        return true;
    return blitFrame_.copy(*from.pixels, *from.runs, src, to, mods);
}

SDL_FRect SdlGraphics::onStage(const DrawParams& p) const {
    const auto k = static_cast<float>(scale_);
    return SDL_FRect{static_cast<float>(p.cx - p.w / 2) * k, static_cast<float>(p.cy - p.h / 2) * k,
                     static_cast<float>(p.w) * k, static_cast<float>(p.h) * k};
}

void SdlGraphics::draw(const DrawCommand& c, bool noBlend) {
    const DrawParams& p = c.p;
    const SDL_Color colour{c.color.r, c.color.g, c.color.b, alphaByte(p.alpha)};
    switch (c.kind) {
    case DrawCommand::Kind::Picture: {
        Picture& pic = picture(*c.asset);
        if (!pic.loaded())
            return;
        const int k = pic.scale;
        const SDL_Rect s{c.src.x * k, c.src.y * k, c.src.w * k, c.src.h * k};
        SDL_Rect box;
        copy(pic, &s, p, noBlend, colour.a, SDL_Color{255, 255, 255, 255},
             visibleBox(pic, *c.asset, c.src, box));
        return;
    }
    case DrawCommand::Kind::Fill:
        if (p.rotation == 0) {
            const SDL_FRect d = onStage(p);
            if (composesInSoftware()) {
                // As the software renderer makes whole pixels of it: toward zero, at least one.
                const SDL_Rect r{static_cast<int>(d.x), static_cast<int>(d.y),
                                 std::max(static_cast<int>(d.w), 1),
                                 std::max(static_cast<int>(d.h), 1)};
                blitFrame_.fill(r, colour, !noBlend);
                return;
            }
            SDL_SetRenderDrawBlendMode(r_, noBlend ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRectF(r_, &d);
            return;
        }
        copy(white_, nullptr,
             DrawParams{.cx = p.cx, .cy = p.cy, .w = p.w, .h = p.h, .rotation = p.rotation}, false,
             colour.a, colour);
        return;
    case DrawCommand::Kind::Text:
        if (TextTexture* t = textTexture(c))
            copy(*t, nullptr, p, false, colour.a, colour);
        return;
    }
}

void SdlGraphics::compose(const DrawList& list, size_t from, bool skipBlending) {
    const bool software = composesInSoftware();
    if (software) {
        if (clip_.w <= 0 || clip_.h <= 0)
            return;
        blitFrame_.begin(*target_, clip_);
        blitFrame_.fill(clip_, SDL_Color{0, 0, 0, 255}, false);
    } else {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
    }
    const auto opaqueTest = [this](const Asset& a, SrcRect s) { return opaque(a, s); };
    const auto& commands = list.commands();
    for (size_t i = from; i < commands.size(); ++i) {
        SDL_Rect around = inPixels(DrawList::bounds(commands[i]));
        if (software && !SDL_HasIntersection(&around, &clip_))
            continue;
        draw(commands[i], skipBlending && DrawList::paintsOpaque(commands[i], opaqueTest));
    }
    if (software) {
        SDL_RenderSetClipRect(r_, &clip_);
        blitFrame_.finish();
        SDL_RenderSetClipRect(r_, nullptr);
    }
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
    // A null font is stored too, so a failure is reported once for each size and weight.
    fonts_[key] = f;
    return f;
}

SDL_Surface* SdlGraphics::renderTextSurface(const Text& t, int scale) {
    TTF_Font* f = font(t.fontSize() * scale, t.bold());
    if (!f || t.text().empty())
        return nullptr;
    SDL_Color white{255, 255, 255, 255};
    if (t.wrapWidth > 0) {
        TTF_SetFontWrappedAlign(f, t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_CENTER);
        return TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), white,
                                              static_cast<Uint32>(t.wrapWidth * scale));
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
                if (SDL_Surface* s = renderTextSurface(t, 1)) {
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

// Kept while the text, its wrap and its alignment stay as they are; colour and alpha are
// applied at each copy.
SdlGraphics::TextTexture* SdlGraphics::textTexture(const DrawCommand& c) {
    TextTexture& tt = texts_[c.textId];
    if (tt.version != c.textVersion || tt.wrapWidth != c.wrapWidth || tt.align != c.align ||
        !tt.loaded()) {
        tt.release();
        tt.version = c.textVersion;
        tt.wrapWidth = c.wrapWidth;
        tt.align = c.align;
        if (SDL_Surface* s = renderTextSurface(*c.text, scale_))
            adopt(tt, s);
    }
    return tt.loaded() ? &tt : nullptr;
}

void SdlGraphics::dropDeadText(Display& d) {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (!d.find(it->first)) {
            it->second.release();
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlGraphics::ensureStageTexture() {
    if (stage_ || target_)
        return;
    stage_ =
        SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          static_cast<int>(kStageW) * scale_, static_cast<int>(kStageH) * scale_);
    if (stage_)
        SDL_SetTextureScaleMode(stage_, SDL_ScaleModeNearest);
}

void SdlGraphics::dropTextures() {
    for (auto& [k, p] : pictures_)
        p.release();
    pictures_.clear();
    for (auto& [k, t] : texts_)
        t.release();
    texts_.clear();
    if (stage_)
        SDL_DestroyTexture(stage_);
    stage_ = nullptr;
}

void SdlGraphics::setScale(int scale) {
    scale = std::max(1, scale);
    if (scale == scale_)
        return;
    dropTextures();
    scale_ = scale;
    stale_ = true;
    if (window_ && !makeStageSurface())
        gate_.fail(std::string("cannot make the stage at a new size: ") + SDL_GetError());
}

void SdlGraphics::outputSize(int& w, int& h) const {
    w = h = 0;
    if (window_) {
        SDL_GetWindowSizeInPixels(window_, &w, &h);
    } else if (target_) {
        w = target_->w;
        h = target_->h;
    } else {
        SDL_GetRendererOutputSize(r_, &w, &h);
    }
}

SDL_Rect SdlGraphics::letterbox() const {
    int ww = 0, wh = 0;
    outputSize(ww, wh);
    const double s = std::min(ww / kStageW, wh / kStageH);
    const int w = static_cast<int>(std::lround(kStageW * s));
    const int h = static_cast<int>(std::lround(kStageH * s));
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
}

void SdlGraphics::present(Display& d) {
    d.setMeasurer(this);
    frame_.record(d);
    drewLast_ = stale_ || !(frame_ == shown_);
    if (!drewLast_)
        return;
    ensureStageTexture();
    if (stage_)
        SDL_SetRenderTarget(r_, stage_);
    if (target_)
        clip_ = changedArea();
    const auto opaqueTest = [this](const Asset& a, SrcRect s) { return opaque(a, s); };
    compose(frame_, frame_.firstVisible(opaqueTest), true);
    if (stage_) {
        SDL_SetRenderTarget(r_, nullptr);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        const SDL_Rect box = letterbox();
        SDL_RenderCopy(r_, stage_, nullptr, &box);
    }
    SDL_RenderPresent(r_);
    if (window_)
        showOnWindowSurface();
    shown_.swap(frame_);
    stale_ = false;
    dropDeadText(d);
}

// Composing in software only what may have changed since the last frame gives the same pixels
// as composing it all: every command is drawn as it would be, its writes kept to the area.
SDL_Rect SdlGraphics::changedArea() const {
    const SDL_Rect whole{0, 0, target_->w, target_->h};
    const std::optional<StageBox> box =
        stale_ || !composesInSoftware() ? std::nullopt : frame_.changedSince(shown_);
    if (!box)
        return whole;
    const SDL_Rect area = inPixels(*box);
    SDL_Rect out;
    return SDL_IntersectRect(&area, &whole, &out) ? out : SDL_Rect{0, 0, 0, 0};
}

// Two pixels around for the renderer's cuts toward zero and the turned boxes' rounding out.
SDL_Rect SdlGraphics::inPixels(const StageBox& b) const {
    const double k = scale_;
    const int x0 = static_cast<int>(std::floor(b.x0 * k)) - 2;
    const int y0 = static_cast<int>(std::floor(b.y0 * k)) - 2;
    return SDL_Rect{x0, y0, static_cast<int>(std::ceil(b.x1 * k)) + 2 - x0,
                    static_cast<int>(std::ceil(b.y1 * k)) + 2 - y0};
}

// Nearest scaling from each pixel's centre, as the window's renderer would have done, through a
// table of the stage's column for each of the window's (and row for each row); only what was
// composed again is scaled and shown.
void SdlGraphics::showOnWindowSurface() {
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws || !target_)
        return;
    const SDL_Rect box = letterbox();
    if (box.w <= 0 || box.h <= 0)
        return;
    SDL_Rect shown = box;
    if (stale_)
        SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
    if (ws->format->BytesPerPixel != 4) {
        SDL_Rect to = box;
        SDL_SetSurfaceBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(target_, nullptr, ws, &to);
    } else {
        const auto nearest = [](std::vector<int>& table, int shown, int stage) {
            table.resize(static_cast<size_t>(shown));
            for (int i = 0; i < shown; ++i)
                table[static_cast<size_t>(i)] =
                    static_cast<int>((2 * static_cast<int64_t>(i) + 1) * stage / (2 * shown));
        };
        if (static_cast<int>(columns_.size()) != box.w || static_cast<int>(rows_.size()) != box.h ||
            columnsFor_ != target_->w) {
            nearest(columns_, box.w, target_->w);
            nearest(rows_, box.h, target_->h);
            columnsFor_ = target_->w;
        }
        // The window's columns and rows showing the area composed.
        const auto span = [](const std::vector<int>& table, int from, int to) {
            return std::make_pair(
                static_cast<int>(std::lower_bound(table.begin(), table.end(), from) -
                                 table.begin()),
                static_cast<int>(std::lower_bound(table.begin(), table.end(), to) - table.begin()));
        };
        const auto [x0, x1] = span(columns_, clip_.x, clip_.x + clip_.w);
        const auto [y0, y1] = span(rows_, clip_.y, clip_.y + clip_.h);
        if (x0 >= x1 || y0 >= y1)
            return;
        shown = SDL_Rect{box.x + x0, box.y + y0, x1 - x0, y1 - y0};
        const SDL_PixelFormat& f = *ws->format;
        const Uint32 opaque = f.Amask;
        const int* cols = columns_.data();
        const auto* from = static_cast<const Uint8*>(target_->pixels);
        int lastRow = -1;
        Uint32* last = nullptr;
        for (int y = y0; y < y1; ++y) {
            auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(ws->pixels) +
                                                 (box.y + y) * ws->pitch) +
                       box.x;
            const int row = rows_[static_cast<size_t>(y)];
            if (row == lastRow) {
                std::copy(last + x0, last + x1, to + x0);
                continue;
            }
            // RGBA32 is R, G, B, A in memory.
            const auto* src = reinterpret_cast<const Uint32*>(from + row * target_->pitch);
            for (int x = x0; x < x1; ++x) {
                const Uint32 p = src[cols[x]];
                to[x] = ((p & 0xff) << f.Rshift) | (((p >> 8) & 0xff) << f.Gshift) |
                        (((p >> 16) & 0xff) << f.Bshift) | opaque;
            }
            lastRow = row;
            last = to;
        }
    }
    if (stale_)
        SDL_UpdateWindowSurface(window_);
    else
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
}

bool SdlGraphics::capture(Display& d, const Node* only, const std::string& file) {
    // A fresh software renderer that draws every layer, blended, so a capture looks the same
    // with or without a window, and whatever the window skips.
    const int k = captureScale_;
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kStageW) * k,
                                       static_cast<int>(kStageH) * k, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf)
        return false;
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(surf);
    if (!sr) {
        SDL_FreeSurface(surf);
        return false;
    }
    bool ok;
    {
        SdlGraphics g(sr, surf, gate_, resourceDir_, k, k);
        g.reference_ = true;
        d.setMeasurer(&g);
        DrawList list;
        list.record(d, only);
        g.compose(list, 0, false);
        SDL_RenderPresent(sr);
        std::string png;
        ok = encodePng(surf, png) && writeWhole(file, png);
        // g frees the renderer and the surface
    }
    d.setMeasurer(this);
    return ok;
}

} // namespace tov
