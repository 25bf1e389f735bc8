#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

// Copies and fills onto an RGBA32 surface that give the very pixels SDL's software renderer
// gives (the same sampling and the same integer arithmetic on each path it would take), at a
// fraction of its cost: transparent pixels are skipped, opaque runs copied whole, pixels that a
// later opaque one covers never drawn, and each blend is worked out inline rather than through
// SDL's general per-pixel blitter.
namespace tov::blit {

// How a copy is applied: the texture's colour and alpha modulation and its blend mode.
struct Mods {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool blend = true; // else copied as it is
    bool operator==(const Mods&) const = default;
};

// The pixels with any alpha in each row of a 32-bit picture whose alpha is its top byte
// (RGBA32 and ARGB8888 both), as runs, opaque ones apart.
class Runs {
  public:
    struct Run {
        uint16_t x0, x1; // [x0, x1)
        bool opaque;
    };
    // A part of the picture (a frame of a sheet) row by row: the span from its first pixel with
    // any alpha to its last, and its opaque runs.
    class Part {
      public:
        struct Row {
            uint16_t x0, x1;      // [x0, x1), empty when the row is transparent throughout
            uint32_t firstOpaque; // into opaque(); the next row's tells where it ends
        };
        struct Span {
            uint16_t x0, x1;
        };
        Part(const Runs& runs, const SDL_Rect& from);
        // Rows from the part's top; columns in the picture's.
        const Row& row(int y) const { return rows_[static_cast<size_t>(y)]; }
        std::span<const Span> opaque(int y) const {
            return {opaque_.data() + rows_[static_cast<size_t>(y)].firstOpaque,
                    opaque_.data() + rows_[static_cast<size_t>(y) + 1].firstOpaque};
        }
        // The part of `src` (the picture the runs were made of) modulated by `mods` and
        // premultiplied as SDL's general blitter does before it blends: RGBA32, a row of
        // from.w after another. Made when the same modulation is asked for twice running and
        // kept until another one is made, so a steady translucency is worked out once and a
        // fade (a new alpha every frame) costs nothing more; null until then.
        const uint32_t* premultiplied(const SDL_Surface& src, bool argb, const Mods& mods) const;

      private:
        SDL_Rect from_;
        std::vector<Row> rows_; // and one past the last
        std::vector<Span> opaque_;
        mutable Mods asked_, made_;
        mutable std::vector<uint32_t> premultiplied_;
    };

    explicit Runs(const SDL_Surface& s);
    std::span<const Run> row(int y) const {
        return {runs_.data() + starts_[static_cast<size_t>(y)],
                runs_.data() + starts_[static_cast<size_t>(y) + 1]};
    }
    // `from` (inside the picture) row by row, worked out when first asked for and kept: a
    // sheet is drawn a frame at a time, so there are as many as it has frames.
    const Part& part(const SDL_Rect& from) const;

  private:
    std::vector<Run> runs_;
    std::vector<uint32_t> starts_; // where each row's runs start, and one past the last
    mutable std::map<std::array<int, 4>, Part> parts_;
};

// The widest vectors blends use: the processor's widest unless limited (the tests go over
// every path this processor can take). Narrow is SSE2 where there is SSE2, else plain code.
enum class Vectors { Narrow, Avx2, Avx512 };
Vectors widestVectors();
void limitVectors(Vectors widest);

// How a copy is turned (degrees clockwise about `centre`, in the destination's pixels from its
// corner) and mirrored.
struct Turn {
    double angle = 0;
    SDL_FPoint centre{};
    bool flipX = false, flipY = false;
};

// A copy turned by an odd angle, with SDL's steps for it worked out.
struct Turning;

// One frame composed onto an RGBA32 surface, inside `clip`: copies and fills are queued in
// drawing order, then drawn back to front leaving out each pixel that a later opaque pixel
// overwrites whole, so what is hidden costs nothing.
class Frame {
  public:
    // A part of a row a job draws, not hidden by anything drawn after it.
    struct Piece {
        int y, x0, x1;
    };

    void begin(SDL_Surface& dst, const SDL_Rect& clip);
    // A copy of `src` (RGBA32 or ARGB8888, `runs` made from it) from `from` (inside src) to
    // `to`, the rectangle SDL's software renderer has made of the destination. False, with
    // nothing queued, for a case this does not cover (the caller queues SDL's with later()).
    bool copy(const SDL_Surface& src, const Runs& runs, const SDL_Rect& from, const SDL_Rect& to,
              const Mods& mods);
    // A turned or mirrored copy as SDL's software renderer makes it: the source cut out and
    // scaled to `to`'s size, turned and mirrored about the centre on a surface of its own
    // (nearest pixels), then blended at its own size.
    bool copyTurned(const SDL_Surface& src, const Runs& runs, const SDL_Rect& from,
                    const SDL_Rect& to, const Turn& turn, const Mods& mods);
    // A rectangle of one colour, blended or not.
    void fill(const SDL_Rect& rect, SDL_Color colour, bool blend);
    // Something drawn some other way, in its place.
    void later(std::function<void()> draw);
    // Draws what was queued.
    void finish();

  private:
    enum class Kind {
        Runs,  // a copy at its own size, row by row through the source's runs
        Whole, // a copy at its own size, unblended
        Fill,
        Turned, // by an odd angle
        Other,  // drawn whole when its turn comes
    };
    struct Job {
        Kind kind;
        const SDL_Surface* src = nullptr;
        const Runs::Part* part = nullptr;
        SDL_Rect from{}, area{}; // area: where it lands, on the target and inside the clip
        int dx = 0, dy = 0;      // from the target to the source
        Mods mods;
        bool slow = false, argb = false;
        SDL_Color colour{};
        std::function<void()> other;
        std::shared_ptr<const Turning> turning;
        size_t first = 0, count = 0; // its pieces
    };
    void cut(const Job& job);
    // Whether any of it shows.
    bool visible(int y, int x0, int x1);
    void cover(int y, int x0, int x1);
    void draw(const Job& job);

    SDL_Surface* dst_ = nullptr;
    SDL_Rect clip_{};
    std::vector<Job> jobs_;
    std::vector<Piece> pieces_;
    // A bit a pixel, row after row: painted opaque by a job after the one being cut.
    std::vector<uint64_t> covered_;
    size_t words_ = 0; // a row's
};

} // namespace tov::blit
