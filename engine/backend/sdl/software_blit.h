#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

// Copies and fills onto an RGBA32 surface that give the very pixels SDL's software renderer
// gives (the same sampling and the same integer arithmetic on each path it would take), at a
// fraction of its cost: transparent pixels are skipped, opaque runs copied whole, and each
// blend is worked out inline rather than through SDL's general per-pixel blitter.
namespace tov::blit {

// The pixels with any alpha in each row of a 32-bit picture whose alpha is its top byte
// (RGBA32 and ARGB8888 both), as runs, opaque ones apart.
class Runs {
  public:
    struct Run {
        uint16_t x0, x1; // [x0, x1)
        bool opaque;
    };
    explicit Runs(const SDL_Surface& s);
    std::span<const Run> row(int y) const {
        return {runs_.data() + starts_[static_cast<size_t>(y)],
                runs_.data() + starts_[static_cast<size_t>(y) + 1]};
    }

  private:
    std::vector<Run> runs_;
    std::vector<uint32_t> starts_; // where each row's runs start, and one past the last
};

// How a copy is applied: the texture's colour and alpha modulation and its blend mode.
struct Mods {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool blend = true; // else copied as it is
};

// A copy of `src` (RGBA32 or ARGB8888, `runs` made from it) from `from` (inside src) to `to`,
// the rectangle SDL's software renderer has made of the destination, onto `dst` (RGBA32);
// only the pixels inside `clip` are written. False, with nothing drawn, for a case this does
// not cover (the caller draws it through SDL).
bool copy(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src, const Runs& runs,
          const SDL_Rect& from, const SDL_Rect& to, const Mods& mods);

// How a copy is turned (degrees clockwise about `centre`, in the destination's pixels from its
// corner) and mirrored.
struct Turn {
    double angle = 0;
    SDL_FPoint centre{};
    bool flipX = false, flipY = false;
};

// A turned or mirrored copy as SDL's software renderer makes it: the source cut out and scaled
// to `to`'s size, turned and mirrored about the centre on a surface of its own (nearest pixels),
// then blended at its own size. False, with nothing drawn, for a case this does not cover.
bool copyTurned(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src, const Runs& runs,
                const SDL_Rect& from, const SDL_Rect& to, const Turn& turn, const Mods& mods);

// A rectangle of one colour, blended or not, onto `dst` (RGBA32) inside `clip`.
void fill(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color colour,
          bool blend);

} // namespace tov::blit
