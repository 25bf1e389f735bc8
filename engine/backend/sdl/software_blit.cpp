#include "engine/backend/sdl/software_blit.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tov::blit {

namespace {

const uint32_t* rowOf(const SDL_Surface& s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s.pixels) + y * s.pitch);
}

uint32_t* rowOf(SDL_Surface& s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.pixels) + y * s.pitch);
}

struct Rgba {
    uint32_t r, g, b, a;
};

// RGBA32 is R, G, B, A in memory (A B G R from the top of a little-endian word); ARGB8888 is
// A R G B from the top.
template <bool Argb> Rgba unpack(uint32_t p) {
    if constexpr (Argb)
        return {(p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24};
    else
        return {p & 255, (p >> 8) & 255, (p >> 16) & 255, p >> 24};
}

uint32_t pack(const Rgba& c) {
    return c.r | (c.g << 8) | (c.b << 16) | (c.a << 24);
}

template <bool Argb> uint32_t asRgba32(uint32_t p) {
    if constexpr (Argb)
        return (p & 0xff00ff00u) | ((p >> 16) & 0xff) | ((p & 0xff) << 16);
    else
        return p;
}

// SDL's blend of a translucent pixel onto one of the same format (its MMX blitter's sums of
// two products shifted by 8).
uint32_t mixSame(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24, na = 255 - a;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 255) * a >> 8) + (((d >> shift) & 255) * na >> 8)) << shift;
    return out | ((((a * 255) >> 8) + (((d >> 24) * na) >> 8)) << 24);
}

// mixSame over a run of translucent pixels, four at a time where SSE2 is there: the same 16-bit
// products and shifts, two pixels to a register.
void mixSameRun(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    const auto half = [&](__m128i src, __m128i dst) {
        // Each pixel's alpha in all four of its lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)),
                                              _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i sourceBy = _mm_or_si128(a, alphaLane); // the alpha lane times 255
        const __m128i keptBy = _mm_sub_epi16(full, a);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, sourceBy), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(dst, keptBy), 8));
    };
    const auto four = [&](const uint32_t* from, uint32_t* to) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
        const __m128i lo = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(lo, hi));
    };
    for (; i + 4 <= n; i += 4)
        four(s + i, d + i);
    // Most runs of soft edges are shorter than four: two and one at a time.
    if (i + 2 <= n) {
        const __m128i src = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dst = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
        const __m128i mixed = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(mixed, zero));
        i += 2;
    }
    if (i < n) {
        const __m128i src = _mm_cvtsi32_si128(static_cast<int>(s[i]));
        const __m128i dst = _mm_cvtsi32_si128(static_cast<int>(d[i]));
        const __m128i mixed = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        d[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
    }
#else
    for (; i < n; ++i)
        d[i] = mixSame(s[i], d[i]);
#endif
}

// SDL's blend of a translucent ARGB8888 pixel onto RGBA32 (red and blue worked together in one
// word, which wraps as SDL's does).
uint32_t mixSwapped(uint32_t s, uint32_t d) {
    const uint32_t alpha = s >> 24;
    uint32_t s1 = s & 0xff00ff;
    s1 = (s1 >> 16) | (s1 << 16);
    s &= 0xff00;
    uint32_t dalpha = d >> 24;
    uint32_t d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    d &= 0xff00;
    d = (d + ((s - d) * alpha >> 8)) & 0xff00;
    dalpha = alpha + (dalpha * (alpha ^ 0xff) >> 8);
    return d1 | d | (dalpha << 24);
}

// SDL's general blitter: modulation, then the source premultiplied and blended with divisions
// by 255.
template <bool Argb> uint32_t slow(uint32_t s, uint32_t d, const Mods& m) {
    Rgba c = unpack<Argb>(s);
    c.r = c.r * m.r / 255;
    c.g = c.g * m.g / 255;
    c.b = c.b * m.b / 255;
    c.a = c.a * m.a / 255;
    if (c.a < 255) {
        c.r = c.r * c.a / 255;
        c.g = c.g * c.a / 255;
        c.b = c.b * c.a / 255;
    }
    Rgba e = unpack<false>(d);
    const uint32_t na = 255 - c.a;
    e.r = c.r + na * e.r / 255;
    e.g = c.g + na * e.g / 255;
    e.b = c.b + na * e.b / 255;
    e.a = c.a + na * e.a / 255;
    return pack(e);
}

// Which of SDL's blitters a copy goes through.
enum class Op {
    Copy, // no blending: the pixels as they are
    Mix,  // blending alone
    Slow, // blending with modulation, or scaled
};

template <Op O, bool Argb> uint32_t apply(uint32_t s, uint32_t d, const Mods& m) {
    if constexpr (O == Op::Copy) {
        return s;
    } else {
        const uint32_t a = s >> 24;
        if (a == 0) // leaves the pixel as it is on every path
            return d;
        if constexpr (O == Op::Mix) {
            if (a == 255)
                return Argb ? (asRgba32<true>(s) | 0xff000000u) : s;
            return Argb ? mixSwapped(s, d) : mixSame(s, d);
        } else {
            return slow<Argb>(s, d, m);
        }
    }
}

// Whether an opaque source pixel lands as it is.
template <Op O> bool opaqueCopies(const Mods& m) {
    if constexpr (O == Op::Copy || O == Op::Mix)
        return true;
    else
        return (m.r & m.g & m.b & m.a) == 255;
}

constexpr int kAhead = 4; // rows

template <Op O, bool Argb>
void copyRows(SDL_Surface& dst, const SDL_Surface& src, const Runs& runs, const SDL_Rect& from,
              const SDL_Rect& to, const SDL_Rect& area, bool scaled, const Mods& m) {
    if (!scaled) {
        const int dx = from.x - to.x, dy = from.y - to.y;
        const bool opaqueAsIs = opaqueCopies<O>(m);
        const int sx0 = area.x + dx, sx1 = area.x + area.w + dx;
        for (int y = area.y; y < area.y + area.h; ++y) {
            uint32_t* d = rowOf(dst, y);
            const uint32_t* s = rowOf(src, y + dy);
            // Each row starts far from the last one: ask for the rows after it early.
            if (y + kAhead < area.y + area.h) {
                const auto* nextFrom = reinterpret_cast<const char*>(rowOf(src, y + dy + kAhead));
                const auto* nextTo = reinterpret_cast<const char*>(rowOf(dst, y + kAhead));
                for (int x = sx0 * 4; x < sx1 * 4; x += 64) {
                    __builtin_prefetch(nextFrom + x);
                    __builtin_prefetch(nextTo + x - dx * 4, 1);
                }
            }
            if constexpr (O == Op::Copy) {
                std::memcpy(d + area.x, s + sx0, static_cast<size_t>(area.w) * 4);
                continue;
            }
            // A sheet's row holds the runs of every frame across it: from the first reaching
            // into the frame to the last starting inside it.
            const auto row = runs.row(y + dy);
            for (auto r = std::partition_point(row.begin(), row.end(),
                                               [&](const Runs::Run& run) { return run.x1 <= sx0; });
                 r != row.end() && r->x0 < sx1; ++r) {
                const int x0 = std::max<int>(r->x0, sx0), x1 = std::min<int>(r->x1, sx1);
                uint32_t* out = d + (x0 - dx);
                if (r->opaque && opaqueAsIs) {
                    if constexpr (Argb)
                        for (int x = x0; x < x1; ++x)
                            *out++ = asRgba32<true>(s[x]);
                    else
                        std::memcpy(out, s + x0, static_cast<size_t>(x1 - x0) * 4);
                    continue;
                }
                if constexpr (O == Op::Mix && !Argb) {
                    mixSameRun(out, s + x0, x1 - x0); // translucent throughout
                    continue;
                }
                for (int x = x0; x < x1; ++x, ++out)
                    *out = apply<O, Argb>(s[x], *out, m);
            }
        }
        return;
    }
    // Nearest sampling from the middle of each pixel in 16.16 fixed point, over the whole of
    // `to` whatever part of it is drawn.
    const uint32_t incx = (static_cast<uint32_t>(from.w) << 16) / static_cast<uint32_t>(to.w);
    const uint32_t incy = (static_cast<uint32_t>(from.h) << 16) / static_cast<uint32_t>(to.h);
    std::vector<int> columns(static_cast<size_t>(area.w));
    for (int i = 0; i < area.w; ++i)
        columns[static_cast<size_t>(i)] =
            from.x +
            static_cast<int>((incx / 2 + static_cast<uint32_t>(area.x + i - to.x) * incx) >> 16);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const int sy =
            from.y + static_cast<int>((incy / 2 + static_cast<uint32_t>(y - to.y) * incy) >> 16);
        const uint32_t* s = rowOf(src, sy);
        uint32_t* d = rowOf(dst, y) + area.x;
        for (int i = 0; i < area.w; ++i)
            d[i] = apply<O, Argb>(s[columns[static_cast<size_t>(i)]], d[i], m);
    }
}

template <Op O>
void copyAs(bool argb, SDL_Surface& dst, const SDL_Surface& src, const Runs& runs,
            const SDL_Rect& from, const SDL_Rect& to, const SDL_Rect& area, bool scaled,
            const Mods& m) {
    if (argb)
        copyRows<O, true>(dst, src, runs, from, to, area, scaled, m);
    else
        copyRows<O, false>(dst, src, runs, from, to, area, scaled, m);
}

bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    return SDL_IntersectRect(&a, &b, &out) == SDL_TRUE;
}

} // namespace

Runs::Runs(const SDL_Surface& s) {
    starts_.reserve(static_cast<size_t>(s.h) + 1);
    for (int y = 0; y < s.h; ++y) {
        starts_.push_back(static_cast<uint32_t>(runs_.size()));
        const uint32_t* row = rowOf(s, y);
        int x = 0;
        while (x < s.w) {
            const uint32_t a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            const bool opaque = a == 255;
            const int start = x;
            while (x < s.w && (row[x] >> 24) != 0 && ((row[x] >> 24) == 255) == opaque)
                ++x;
            runs_.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(x), opaque});
        }
    }
    starts_.push_back(static_cast<uint32_t>(runs_.size()));
}

bool copy(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src, const Runs& runs,
          const SDL_Rect& from, const SDL_Rect& to, const Mods& m) {
    const uint32_t format = src.format->format;
    if ((format != SDL_PIXELFORMAT_RGBA32 && format != SDL_PIXELFORMAT_ARGB8888) ||
        dst.format->format != SDL_PIXELFORMAT_RGBA32 || src.w > 0xffff)
        return false;
    const bool argb = format == SDL_PIXELFORMAT_ARGB8888;
    const bool modulated = (m.r & m.g & m.b) != 255 || m.a != 255;
    // SDL converts or modulates such copies through blitters this does not mirror.
    if (!m.blend && (modulated || argb))
        return false;
    const bool scaled = from.w != to.w || from.h != to.h;
    if (scaled && (to.w <= 0 || to.h <= 0))
        return true; // SDL draws nothing
    // SDL scales a copy reaching past the target's edges onto a surface of its own first, and
    // blends that at its own size.
    const bool pastEdges = to.x < 0 || to.y < 0 || to.x + to.w > dst.w || to.y + to.h > dst.h;
    Op op = Op::Copy;
    if (m.blend)
        op = (!scaled || pastEdges) && !modulated ? Op::Mix : Op::Slow;
    const SDL_Rect landing{to.x, to.y, scaled ? to.w : from.w, scaled ? to.h : from.h};
    const SDL_Rect whole{0, 0, dst.w, dst.h};
    SDL_Rect onTarget, area;
    if (!intersect(landing, whole, onTarget) || !intersect(onTarget, clip, area))
        return true;
    switch (op) {
    case Op::Copy:
        copyAs<Op::Copy>(argb, dst, src, runs, from, to, area, scaled, m);
        break;
    case Op::Mix:
        copyAs<Op::Mix>(argb, dst, src, runs, from, to, area, scaled, m);
        break;
    case Op::Slow:
        copyAs<Op::Slow>(argb, dst, src, runs, from, to, area, scaled, m);
        break;
    }
    return true;
}

void fill(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color c, bool blend) {
    const SDL_Rect whole{0, 0, dst.w, dst.h};
    SDL_Rect onTarget, area;
    if (!intersect(rect, whole, onTarget) || !intersect(onTarget, clip, area))
        return;
    if (!blend) {
        SDL_FillRect(&dst, &area, pack({c.r, c.g, c.b, c.a}));
        return;
    }
    // The colour premultiplied, then each channel kept by the rest, with divisions by 255.
    const uint32_t a = c.a, na = 255 - a;
    const uint32_t r = c.r * a / 255, g = c.g * a / 255, b = c.b * a / 255;
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* d = rowOf(dst, y) + area.x;
        for (int x = 0; x < area.w; ++x) {
            const Rgba e = unpack<false>(d[x]);
            d[x] = pack(
                {na * e.r / 255 + r, na * e.g / 255 + g, na * e.b / 255 + b, na * e.a / 255 + a});
        }
    }
}

} // namespace tov::blit
