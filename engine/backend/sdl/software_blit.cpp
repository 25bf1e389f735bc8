#include "engine/backend/sdl/software_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOV_BLIT_AVX2 1
#include <immintrin.h>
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

// SDL's blend of a translucent ARGB8888 pixel onto RGBA32, the source given with its red and
// blue back in RGBA32's places: red and blue worked together in one product, green in another,
// wrapping as SDL's do. Written once for a pixel (W uint32_t) and for vectors of them (GCC's and
// clang's vector extension, a pixel a lane).
template <class W> [[gnu::always_inline]] inline void mixArgb(const W& s, W& d) {
    const W a = s >> 24;
    const W rb = ((d & 0xff00ff) + ((((s & 0xff00ff) - (d & 0xff00ff)) * a) >> 8)) & 0xff00ff;
    const W g = ((d & 0xff00) + ((((s & 0xff00) - (d & 0xff00)) * a) >> 8)) & 0xff00;
    d = rb | g | ((a + (((d >> 24) * (a ^ 0xff)) >> 8)) << 24);
}

// `s` in ARGB8888.
[[gnu::always_inline]] inline uint32_t mixSwapped(uint32_t s, uint32_t d) {
    mixArgb(asRgba32<true>(s), d);
    return d;
}

// SDL's general blitter in two halves: the source pixel modulated, then premultiplied unless it
// stays opaque; then blended over the target with divisions by 255.
template <bool Argb> Rgba premultiply(uint32_t s, const Mods& m) {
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
    return c;
}

uint32_t over(const Rgba& c, uint32_t d) {
    Rgba e = unpack<false>(d);
    const uint32_t na = 255 - c.a;
    e.r = c.r + na * e.r / 255;
    e.g = c.g + na * e.g / 255;
    e.b = c.b + na * e.b / 255;
    e.a = c.a + na * e.a / 255;
    return pack(e);
}

template <bool Argb> uint32_t slow(uint32_t s, uint32_t d, const Mods& m) {
    return over(premultiply<Argb>(s, m), d);
}

// Which of SDL's blitters a copy goes through.
enum class Op {
    Copy, // no blending: the pixels as they are
    Mix,  // blending alone
    Slow, // blending with modulation, or scaled
};

// Inlined into every loop: it runs once a pixel.
template <Op O, bool Argb>
[[gnu::always_inline]] inline uint32_t apply(uint32_t s, uint32_t d, const Mods& m) {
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

Vectors vectorLimit = Vectors::Avx512;

// SDL's MMX blend (mixSame) of a vector of translucent pixels onto as many, each 128-bit lane as
// SSE2 does it: each channel widened to 16 bits, its products with the alpha (the alpha
// channel's with 255) and with what the alpha leaves shifted by 8 and added. One definition for
// every width: `mm` is the intrinsics' prefix, `bits` the vector's size.
#define TOV_BLIT_MIX_SAME(attributes, name, mm, bits)                                              \
    attributes inline __m##bits##i name(__m##bits##i src, __m##bits##i dst) {                      \
        const __m##bits##i zero = mm##_setzero_si##bits();                                         \
        const __m##bits##i full = mm##_set1_epi16(255);                                            \
        const __m##bits##i alphaLane = mm##_slli_epi64(full, 48);                                  \
        __m##bits##i mixed[2];                                                                     \
        for (int part = 0; part < 2; ++part) {                                                     \
            const __m##bits##i from =                                                              \
                part ? mm##_unpackhi_epi8(src, zero) : mm##_unpacklo_epi8(src, zero);              \
            const __m##bits##i onto =                                                              \
                part ? mm##_unpackhi_epi8(dst, zero) : mm##_unpacklo_epi8(dst, zero);              \
            /* each pixel's alpha in all four of its lanes */                                      \
            const __m##bits##i a = mm##_shufflehi_epi16(                                           \
                mm##_shufflelo_epi16(from, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));     \
            mixed[part] = mm##_add_epi16(                                                          \
                mm##_srli_epi16(mm##_mullo_epi16(from, mm##_or_si##bits(a, alphaLane)), 8),        \
                mm##_srli_epi16(mm##_mullo_epi16(onto, mm##_sub_epi16(full, a)), 8));              \
        }                                                                                          \
        return mm##_packus_epi16(mixed[0], mixed[1]);                                              \
    }

#ifdef __SSE2__
TOV_BLIT_MIX_SAME([[gnu::always_inline]], mixFour, _mm, 128)
#endif

// apply<Op::Mix, false> along a span that may hold opaque, translucent and transparent pixels
// alike (`Swapped`: apply<Op::Mix, true> along RGBA32 pixels SDL has made ARGB8888), several
// at a time where the processor can, each pixel then taking the source, the blend or what was
// there by its alpha.
template <bool Swapped> void mixSpan(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#ifdef __SSE2__
    if constexpr (!Swapped) {
        const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i alpha = _mm_and_si128(src, alphaBits);
            const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaBits);
            const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
            if (_mm_movemask_epi8(opaque) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), src);
                continue;
            }
            if (_mm_movemask_epi8(clear) == 0xffff)
                continue;
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i out = mixFour(src, dst);
            out = _mm_or_si128(_mm_and_si128(opaque, src), _mm_andnot_si128(opaque, out));
            out = _mm_or_si128(_mm_and_si128(clear, dst), _mm_andnot_si128(clear, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = Swapped ? apply<Op::Mix, true>(asRgba32<true>(s[i]), d[i], Mods{})
                       : apply<Op::Mix, false>(s[i], d[i], Mods{});
}

#ifdef TOV_BLIT_AVX2
TOV_BLIT_MIX_SAME([[gnu::target("avx2")]], mixSameEight, _mm256, 256)

// mixSwapped for eight RGBA32 pixels as SDL swaps them (the swap undone inside it).
using Words8 = uint32_t __attribute__((vector_size(32)));
[[gnu::target("avx2")]] inline __m256i mixSwappedEight(__m256i src, __m256i dst) {
    auto out = reinterpret_cast<Words8>(dst);
    mixArgb(reinterpret_cast<Words8>(src), out);
    return reinterpret_cast<__m256i>(out);
}

// The last n (fewer than 8) pixels of a span for AVX2: lanes past the end load as transparent
// and are not stored.
struct LastEight {
    [[gnu::target("avx2")]] LastEight(const uint32_t* d, const uint32_t* s, int n)
        : lanes(
              _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
          src(_mm256_maskload_epi32(reinterpret_cast<const int*>(s), lanes)),
          dst(_mm256_maskload_epi32(reinterpret_cast<const int*>(d), lanes)) {}
    [[gnu::target("avx2")]] void store(uint32_t* d, __m256i pixels) const {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d), lanes, pixels);
    }
    __m256i lanes, src, dst;
};

// Eight pixels as apply gives them: the source where it is opaque, what was there where it is
// transparent, else the blend.
template <bool Swapped>
[[gnu::target("avx2")]] inline __m256i pickEight(__m256i src, __m256i dst, __m256i alpha) {
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i mixed = Swapped ? mixSwappedEight(src, dst) : mixSameEight(src, dst);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, src, _mm256_cmpeq_epi32(alpha, alphaBits)),
                              dst, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
}

// mixSpan eight at a time on a processor with AVX2, the last few under a mask.
template <bool Swapped>
[[gnu::target("avx2")]] void mixSpanAvx2(uint32_t* d, const uint32_t* s, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i alpha = _mm256_and_si256(src, alphaBits);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), src);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1)
            continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), pickEight<Swapped>(src, dst, alpha));
    }
    if (i < n) {
        const LastEight last(d + i, s + i, n - i);
        last.store(d + i,
                   pickEight<Swapped>(last.src, last.dst, _mm256_and_si256(last.src, alphaBits)));
    }
}
#endif

#ifdef TOV_BLIT_AVX2
#define TOV_BLIT_AVX512 [[gnu::target("avx512f,avx512bw")]]
TOV_BLIT_MIX_SAME(TOV_BLIT_AVX512, mixSameSixteen, _mm512, 512)

// mixSwappedEight for sixteen pixels.
using Words16 = uint32_t __attribute__((vector_size(64)));
TOV_BLIT_AVX512 inline __m512i mixSwappedSixteen(__m512i src, __m512i dst) {
    auto out = reinterpret_cast<Words16>(dst);
    mixArgb(reinterpret_cast<Words16>(src), out);
    return reinterpret_cast<__m512i>(out);
}

// mixSpan sixteen at a time on a processor with AVX-512, the last few under a mask; what is
// transparent is not stored.
template <bool Swapped> TOV_BLIT_AVX512 void mixSpanAvx512(uint32_t* d, const uint32_t* s, int n) {
    const __m512i alphaBits = _mm512_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i < n; i += 16) {
        const __mmask16 lanes =
            n - i >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (n - i)) - 1);
        const __m512i src = _mm512_maskz_loadu_epi32(lanes, s + i);
        const __m512i alpha = _mm512_and_si512(src, alphaBits);
        const __mmask16 opaque = _mm512_mask_cmpeq_epi32_mask(lanes, alpha, alphaBits);
        const __mmask16 shown = _mm512_mask_test_epi32_mask(lanes, src, alphaBits);
        if (opaque == shown) { // nothing translucent: the opaque ones copied, the rest kept
            _mm512_mask_storeu_epi32(d + i, opaque, src);
            continue;
        }
        const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d + i);
        const __m512i mixed = Swapped ? mixSwappedSixteen(src, dst) : mixSameSixteen(src, dst);
        _mm512_mask_storeu_epi32(d + i, shown, _mm512_mask_blend_epi32(opaque, mixed, src));
    }
}
#endif

// slow() for a vector of RGBA32 pixels, each channel widened to 16 bits: every division by 255
// there divides a product of two bytes, which ((x + 1) * 257) >> 16 does exactly. An opaque source
// channel at full modulation is premultiplied by 255 and so kept, as slow() keeps it. `name`
// modulates and premultiplies, `name##Over` blends pixels already premultiplied (over()). One
// definition for every width: `mm` is the intrinsics' prefix, `bits` the vector's size.
#define TOV_BLIT_SLOW(attributes, name, mm, bits, set64)                                           \
    attributes inline __m##bits##i name##Div255(__m##bits##i x) {                                  \
        return mm##_mulhi_epu16(mm##_add_epi16(x, mm##_set1_epi16(1)), mm##_set1_epi16(257));      \
    }                                                                                              \
    attributes inline __m##bits##i name##Alpha(__m##bits##i c) {                                   \
        return mm##_shufflehi_epi16(mm##_shufflelo_epi16(c, 0xff), 0xff);                          \
    }                                                                                              \
    attributes inline __m##bits##i name##OverHalf(__m##bits##i c, __m##bits##i d) {                \
        const __m##bits##i kept =                                                                  \
            mm##_mullo_epi16(mm##_sub_epi16(mm##_set1_epi16(255), name##Alpha(c)), d);             \
        return mm##_add_epi16(c, name##Div255(kept));                                              \
    }                                                                                              \
    attributes inline __m##bits##i name##Half(__m##bits##i s, __m##bits##i d, __m##bits##i mods) { \
        const __m##bits##i c = name##Div255(mm##_mullo_epi16(s, mods));                            \
        const __m##bits##i byAlpha =                                                               \
            mm##_or_si##bits(mm##_and_si##bits(name##Alpha(c), set64(0x0000ffffffffffffLL)),       \
                             set64(0x00ff000000000000LL));                                         \
        return name##OverHalf(name##Div255(mm##_mullo_epi16(c, byAlpha)), d);                      \
    }                                                                                              \
    attributes inline __m##bits##i name(__m##bits##i s, __m##bits##i d, __m##bits##i mods) {       \
        const __m##bits##i zero = mm##_setzero_si##bits();                                         \
        return mm##_packus_epi16(                                                                  \
            name##Half(mm##_unpacklo_epi8(s, zero), mm##_unpacklo_epi8(d, zero), mods),            \
            name##Half(mm##_unpackhi_epi8(s, zero), mm##_unpackhi_epi8(d, zero), mods));           \
    }                                                                                              \
    attributes inline __m##bits##i name##Over(__m##bits##i c, __m##bits##i d) {                    \
        /* What the source leaves, 255 - its alpha, in both 16-bit halves of each pixel; the */    \
        /* target's red and blue, then its green and alpha, a 16-bit lane each: no widening. */    \
        const __m##bits##i alpha =                                                                 \
            mm##_srli_epi16(mm##_shufflehi_epi16(mm##_shufflelo_epi16(c, 0xf5), 0xf5), 8);         \
        const __m##bits##i by = mm##_sub_epi16(mm##_set1_epi16(255), alpha);                       \
        const __m##bits##i rb =                                                                    \
            name##Div255(mm##_mullo_epi16(mm##_and_si##bits(d, mm##_set1_epi32(0x00ff00ff)), by)); \
        const __m##bits##i ga = name##Div255(mm##_mullo_epi16(mm##_srli_epi16(d, 8), by));         \
        /* Each channel's sum stays within its byte: a premultiplied channel is at most the */     \
        /* alpha, and what is kept of the target at most what the alpha leaves. */                 \
        return mm##_add_epi32(c, mm##_or_si##bits(rb, mm##_slli_epi16(ga, 8)));                    \
    }

// A span of slow() (`Premultiplied`: of over(), the source premultiplied already, `m` unused).
using SpanSlow = void (*)(uint32_t* d, const uint32_t* s, int n, const Mods& m);

// slowSpan along a span of RGBA32, a pixel at a time.
template <bool Premultiplied> void slowSpan(uint32_t* d, const uint32_t* s, int n, const Mods& m) {
    for (int i = 0; i < n; ++i) {
        if constexpr (Premultiplied) {
            if (s[i] >> 24)
                d[i] = over(unpack<false>(s[i]), d[i]);
        } else {
            d[i] = apply<Op::Slow, false>(s[i], d[i], m);
        }
    }
}

#ifdef __SSE2__
// The modulation in each pixel's four 16-bit channels, red first as RGBA32 has it.
long long modulationLanes(const Mods& m) {
    return static_cast<long long>(m.r) | static_cast<long long>(m.g) << 16 |
           static_cast<long long>(m.b) << 32 | static_cast<long long>(m.a) << 48;
}

TOV_BLIT_SLOW(, slowFour, _mm, 128, _mm_set1_epi64x)

// slowSpan four at a time; a block with nothing shown keeps what is there.
template <bool Premultiplied>
void slowSpanSse2(uint32_t* d, const uint32_t* s, int n, const Mods& m) {
    const __m128i mods = _mm_set1_epi64x(modulationLanes(m));
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi32(_mm_and_si128(src, alphaBits), _mm_setzero_si128())) == 0xffff)
            continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         Premultiplied ? slowFourOver(src, dst) : slowFour(src, dst, mods));
    }
    slowSpan<Premultiplied>(d + i, s + i, n - i, m);
}
#endif

#ifdef TOV_BLIT_AVX2
TOV_BLIT_SLOW([[gnu::target("avx2")]], slowEight, _mm256, 256, _mm256_set1_epi64x)

// slowSpan eight at a time on a processor with AVX2, the last few under a mask.
template <bool Premultiplied>
[[gnu::target("avx2")]] void slowSpanAvx2(uint32_t* d, const uint32_t* s, int n, const Mods& m) {
    const __m256i mods = _mm256_set1_epi64x(modulationLanes(m));
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(src, alphaBits))
            continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            Premultiplied ? slowEightOver(src, dst) : slowEight(src, dst, mods));
    }
    if (i < n) {
        const LastEight last(d + i, s + i, n - i);
        last.store(d + i, Premultiplied ? slowEightOver(last.src, last.dst)
                                        : slowEight(last.src, last.dst, mods));
    }
}

TOV_BLIT_SLOW(TOV_BLIT_AVX512, slowSixteen, _mm512, 512, _mm512_set1_epi64)

// slowSpan sixteen at a time on a processor with AVX-512, the last few under a mask.
template <bool Premultiplied>
TOV_BLIT_AVX512 void slowSpanAvx512(uint32_t* d, const uint32_t* s, int n, const Mods& m) {
    const __m512i mods = _mm512_set1_epi64(modulationLanes(m));
    const __m512i alphaBits = _mm512_set1_epi32(static_cast<int>(0xff000000u));
    for (int i = 0; i < n; i += 16) {
        const __mmask16 lanes =
            n - i >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (n - i)) - 1);
        const __m512i src = _mm512_maskz_loadu_epi32(lanes, s + i);
        const __mmask16 shown = _mm512_mask_test_epi32_mask(lanes, src, alphaBits);
        if (shown == 0)
            continue;
        const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d + i);
        _mm512_mask_storeu_epi32(
            d + i, shown, Premultiplied ? slowSixteenOver(src, dst) : slowSixteen(src, dst, mods));
    }
}
#endif

Vectors processorVectors() {
#ifdef TOV_BLIT_AVX2
    static const Vectors widest =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? Vectors::Avx512
        : __builtin_cpu_supports("avx2")                                        ? Vectors::Avx2
                                                                                : Vectors::Narrow;
    return widest;
#else
    return Vectors::Narrow;
#endif
}

using SpanMix = void (*)(uint32_t* d, const uint32_t* s, int n);

#ifdef TOV_BLIT_AVX2
// Of one span function at each width, the one this processor runs fastest within the limit.
template <class Span> Span fastest(Span narrow, Span avx2, Span avx512) {
    switch (std::min(processorVectors(), vectorLimit)) {
    case Vectors::Avx512:
        return avx512;
    case Vectors::Avx2:
        return avx2;
    case Vectors::Narrow:
        break;
    }
    return narrow;
}
#endif

// The mixSpan this processor runs fastest, picked once for a job's pieces.
template <bool Swapped> SpanMix spanMix() {
#ifdef TOV_BLIT_AVX2
    return fastest<SpanMix>(mixSpan<Swapped>, mixSpanAvx2<Swapped>, mixSpanAvx512<Swapped>);
#else
    return mixSpan<Swapped>;
#endif
}

// The slowSpan this processor runs fastest.
template <bool Premultiplied> SpanSlow spanSlow() {
#ifdef TOV_BLIT_AVX2
    return fastest<SpanSlow>(slowSpanSse2<Premultiplied>, slowSpanAvx2<Premultiplied>,
                             slowSpanAvx512<Premultiplied>);
#elif defined(__SSE2__)
    return slowSpanSse2<Premultiplied>;
#else
    return slowSpan<Premultiplied>;
#endif
}

// Nearest sampling from the middle of each pixel in 16.16 fixed point, over the whole of `to`
// whatever part of it is drawn.
template <Op O, bool Argb>
void scaledRows(SDL_Surface& dst, const SDL_Surface& src, const SDL_Rect& from, const SDL_Rect& to,
                const SDL_Rect& area, const Mods& m) {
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
void scaledAs(bool argb, SDL_Surface& dst, const SDL_Surface& src, const SDL_Rect& from,
              const SDL_Rect& to, const SDL_Rect& area, const Mods& m) {
    if (argb)
        scaledRows<O, true>(dst, src, from, to, area, m);
    else
        scaledRows<O, false>(dst, src, from, to, area, m);
}

bool intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
    return SDL_IntersectRect(&a, &b, &out) == SDL_TRUE;
}

// Which of SDL's blitters a copy takes and where it lands; `drawn` false when SDL would draw
// nothing of it, `covered` false for a case this does not mirror.
struct Plan {
    bool covered = false, drawn = false, scaled = false, argb = false;
    Op op = Op::Copy;
    SDL_Rect area{};
};

Plan plan(const SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src,
          const SDL_Rect& from, const SDL_Rect& to, const Mods& m) {
    Plan p;
    const uint32_t format = src.format->format;
    if ((format != SDL_PIXELFORMAT_RGBA32 && format != SDL_PIXELFORMAT_ARGB8888) ||
        dst.format->format != SDL_PIXELFORMAT_RGBA32 || src.w > 0xffff)
        return p;
    p.argb = format == SDL_PIXELFORMAT_ARGB8888;
    const bool modulated = (m.r & m.g & m.b) != 255 || m.a != 255;
    // SDL converts or modulates such copies through blitters this does not mirror.
    if (!m.blend && (modulated || p.argb))
        return p;
    p.covered = true;
    if (m.blend && m.a == 0) // blended with no alpha at all: every pixel stays as it is
        return p;
    p.scaled = from.w != to.w || from.h != to.h;
    if (p.scaled && (to.w <= 0 || to.h <= 0))
        return p; // SDL draws nothing
    // SDL scales a copy reaching past the target's edges onto a surface of its own first, and
    // blends that at its own size.
    const bool pastEdges = to.x < 0 || to.y < 0 || to.x + to.w > dst.w || to.y + to.h > dst.h;
    if (m.blend)
        p.op = (!p.scaled || pastEdges) && !modulated ? Op::Mix : Op::Slow;
    const SDL_Rect landing{to.x, to.y, p.scaled ? to.w : from.w, p.scaled ? to.h : from.h};
    const SDL_Rect whole{0, 0, dst.w, dst.h};
    SDL_Rect onTarget;
    p.drawn = intersect(landing, whole, onTarget) && intersect(onTarget, clip, p.area);
    return p;
}

void copyScaled(SDL_Surface& dst, const SDL_Surface& src, const SDL_Rect& from, const SDL_Rect& to,
                const Plan& p, const Mods& m) {
    switch (p.op) {
    case Op::Copy:
        scaledAs<Op::Copy>(p.argb, dst, src, from, to, p.area, m);
        break;
    case Op::Mix:
        scaledAs<Op::Mix>(p.argb, dst, src, from, to, p.area, m);
        break;
    case Op::Slow:
        scaledAs<Op::Slow>(p.argb, dst, src, from, to, p.area, m);
        break;
    }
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

Runs::Part::Part(const Runs& runs, const SDL_Rect& from) : from_(from) {
    const int fx0 = from.x, fx1 = from.x + from.w;
    rows_.reserve(static_cast<size_t>(from.h) + 1);
    for (int y = from.y; y < from.y + from.h; ++y) {
        // A sheet's row holds the runs of every frame across it: from the first reaching into
        // the frame to the last starting inside it.
        const auto row = runs.row(y);
        auto r = std::partition_point(row.begin(), row.end(),
                                      [&](const Run& run) { return run.x1 <= fx0; });
        Row out{0, 0, static_cast<uint32_t>(opaque_.size())};
        for (bool first = true; r != row.end() && r->x0 < fx1; ++r, first = false) {
            const auto x0 = static_cast<uint16_t>(std::max<int>(r->x0, fx0));
            const auto x1 = static_cast<uint16_t>(std::min<int>(r->x1, fx1));
            if (first)
                out.x0 = x0;
            out.x1 = x1;
            if (r->opaque)
                opaque_.push_back({x0, x1});
        }
        rows_.push_back(out);
    }
    rows_.push_back({0, 0, static_cast<uint32_t>(opaque_.size())});
}

const uint32_t* Runs::Part::premultiplied(const SDL_Surface& src, bool argb,
                                          const Mods& mods) const {
    if (!premultiplied_.empty() && made_ == mods)
        return premultiplied_.data();
    const bool again = asked_ == mods;
    asked_ = mods;
    if (!again)
        return nullptr;
    // Only the rows' spans are ever drawn; the rest stays transparent.
    premultiplied_.assign(static_cast<size_t>(from_.w) * static_cast<size_t>(from_.h), 0);
    for (int y = 0; y < from_.h; ++y) {
        const uint32_t* in = rowOf(src, from_.y + y);
        uint32_t* out = premultiplied_.data() + static_cast<size_t>(y) * from_.w;
        const Row& row = rows_[static_cast<size_t>(y)];
        for (int x = row.x0; x < row.x1; ++x)
            out[x - from_.x] =
                pack(argb ? premultiply<true>(in[x], mods) : premultiply<false>(in[x], mods));
    }
    made_ = mods;
    return premultiplied_.data();
}

const Runs::Part& Runs::part(const SDL_Rect& from) const {
    const std::array<int, 4> key{from.x, from.y, from.w, from.h};
    auto it = parts_.find(key);
    if (it == parts_.end())
        it = parts_.emplace(key, Part(*this, from)).first;
    return it->second;
}

Vectors widestVectors() {
    return processorVectors();
}

void limitVectors(Vectors widest) {
    vectorLimit = widest;
}

namespace {

// A copy at its own size, mirrored, from the source's runs. `Argb` is the source's layout,
// `Blended` the layout SDL blends in (ARGB8888 once it has cut the frame out).
template <Op O, bool Argb, bool BlendedArgb>
void mirrorRows(SDL_Surface& dst, const SDL_Surface& src, const Runs& runs, const SDL_Rect& from,
                const SDL_Rect& to, const SDL_Rect& area, const Turn& turn, const Mods& m) {
    const bool opaqueAsIs = opaqueCopies<O>(m);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const int j = y - to.y;
        const int sy = from.y + (turn.flipY ? from.h - 1 - j : j);
        const uint32_t* s = rowOf(src, sy);
        uint32_t* d = rowOf(dst, y);
        // The source columns that land inside the area.
        const int i0 = area.x - to.x, i1 = area.x + area.w - to.x;
        const int sx0 = from.x + (turn.flipX ? from.w - i1 : i0);
        const int sx1 = from.x + (turn.flipX ? from.w - i0 : i1);
        const auto landing = [&](int sx) {
            const int i = sx - from.x;
            return to.x + (turn.flipX ? from.w - 1 - i : i);
        };
        const auto row = runs.row(sy);
        for (auto r = std::partition_point(row.begin(), row.end(),
                                           [&](const Runs::Run& run) { return run.x1 <= sx0; });
             r != row.end() && r->x0 < sx1; ++r) {
            const int x0 = std::max<int>(r->x0, sx0), x1 = std::min<int>(r->x1, sx1);
            for (int x = x0; x < x1; ++x) {
                uint32_t& out = d[landing(x)];
                // What SDL blends: the channels as they are, in the layout it blends in.
                const uint32_t p = Argb == BlendedArgb ? s[x] : asRgba32<true>(s[x]);
                if (r->opaque && opaqueAsIs)
                    out = asRgba32<BlendedArgb>(p);
                else
                    out = apply<O, BlendedArgb>(p, out, m);
            }
        }
    }
}

template <bool Argb, bool BlendedArgb>
void mirrorAs(bool modulated, SDL_Surface& dst, const SDL_Surface& src, const Runs& runs,
              const SDL_Rect& from, const SDL_Rect& to, const SDL_Rect& area, const Turn& turn,
              const Mods& m) {
    if (modulated)
        mirrorRows<Op::Slow, Argb, BlendedArgb>(dst, src, runs, from, to, area, turn, m);
    else
        mirrorRows<Op::Mix, Argb, BlendedArgb>(dst, src, runs, from, to, area, turn, m);
}

// Every pixel of `from` (rows `pitch` apart) blended onto `area` at its own size.
template <Op O, bool Argb>
void blendEach(SDL_Surface& dst, const SDL_Rect& area, const uint32_t* from, int pitch,
               const Mods& m) {
    for (int y = 0; y < area.h; ++y, from += pitch) {
        uint32_t* d = rowOf(dst, area.y + y) + area.x;
        for (int x = 0; x < area.w; ++x)
            d[x] = apply<O, Argb>(from[x], d[x], m);
    }
}

// SDL's turned box: the corners' pixel centres turned, the bounds rounded out, and the sine and
// cosine it then steps by (exact at multiples of 90 degrees).
struct TurnedBox {
    SDL_Rect rect;
    double cosine, sine;
    int quarter; // the multiple of 90 degrees, or -1
};

TurnedBox turnedBox(int width, int height, double angle, SDL_FPoint centre) {
    const double radians = angle * (M_PI / 180.0);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    const auto turn = [&](double x, double y, double& tx, double& ty) {
        x -= centre.x;
        y -= centre.y;
        tx = cosine * x - sine * y + centre.x;
        ty = sine * x + cosine * y + centre.y;
    };
    double x[4], y[4];
    turn(0.5, 0.5, x[0], y[0]);
    turn(width - 0.5, 0.5, x[1], y[1]);
    turn(0.5, height - 0.5, x[2], y[2]);
    turn(width - 0.5, height - 0.5, x[3], y[3]);
    const int minx =
        static_cast<int>(std::floor(std::min(std::min(x[0], x[1]), std::min(x[2], x[3]))));
    const int maxx =
        static_cast<int>(std::ceil(std::max(std::max(x[0], x[1]), std::max(x[2], x[3]))));
    const int miny =
        static_cast<int>(std::floor(std::min(std::min(y[0], y[1]), std::min(y[2], y[3]))));
    const int maxy =
        static_cast<int>(std::ceil(std::max(std::max(y[0], y[1]), std::max(y[2], y[3]))));
    TurnedBox box{{minx, miny, maxx - minx, maxy - miny}, cosine, -sine, -1};
    const int quarter = static_cast<int>(angle / 90);
    if (quarter == angle / 90) {
        box.quarter = ((quarter % 4) + 4) % 4;
        if (box.quarter & 1) {
            box.rect.w = height;
            box.rect.h = width;
            box.cosine = 0;
            box.sine = box.quarter == 1 ? -1 : 1;
        } else {
            box.rect.w = width;
            box.rect.h = height;
            box.cosine = box.quarter == 0 ? 1 : -1;
            box.sine = 0;
        }
    }
    return box;
}

// SDL's turn by a multiple of 90 degrees: each pixel moved whole, in its byte steps.
void turnQuarters(const uint32_t* from, long pitch, int w, int h, std::vector<uint32_t>& to, int tw,
                  int th, int quarter, bool flipX, bool flipY) {
    long bpp = flipX ? -4 : 4;
    const long step = flipY ? -pitch : pitch;
    long incx = 0, incy = 0;
    int signx = 1, signy = 1;
    switch (quarter) {
    case 0:
        incx = bpp;
        incy = step - w * incx;
        break;
    case 1:
        incx = -step;
        incy = bpp - incx * h;
        signy = -1;
        break;
    case 2:
        incx = -bpp;
        incy = -w * incx - step;
        signx = signy = -1;
        break;
    default:
        incx = step;
        incy = -incx * h - bpp;
        signx = -1;
        break;
    }
    if (flipX)
        signx = -signx;
    if (flipY)
        signy = -signy;
    const auto* base = reinterpret_cast<const uint8_t*>(from);
    long at = 0;
    if (signx < 0)
        at += (w - 1) * 4L;
    if (signy < 0)
        at += (h - 1) * pitch;
    size_t out = 0;
    for (int y = 0; y < th; ++y, at += incy)
        for (int x = 0; x < tw; ++x, at += incx) {
            uint32_t p;
            std::memcpy(&p, base + at, 4);
            to[out++] = p;
        }
}

} // namespace

// What a turned copy needs once SDL's steps for it are worked out: the turned box, where it
// lands, and the source pixel of each of the cut-out's columns and rows.
struct Turning {
    const SDL_Surface* src = nullptr;
    Turn turn;
    Mods m;
    TurnedBox box{};
    SDL_Rect landing{}, area{};
    std::vector<int> columns, rows;
    int w = 0, h = 0;
    bool swap = false, argb = false, modulated = false;
};

namespace {

// Unless the whole picture is drawn at its own size, SDL first cuts and scales it onto an
// ARGB8888 surface (nearest, the channels as they are), turns that, and blends the turned
// surface at its own size. False when nothing of it lands inside `clip`.
bool prepare(const SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src,
             const SDL_Rect& from, const SDL_Rect& to, const Turn& turn, const Mods& m,
             Turning& t) {
    const uint32_t format = src.format->format;
    const bool whole = from.x == 0 && from.y == 0 && from.w == src.w && from.h == src.h;
    const bool cut = !(whole && from.w == to.w && from.h == to.h);
    t.src = &src;
    t.turn = turn;
    t.m = m;
    t.argb = cut || format == SDL_PIXELFORMAT_ARGB8888;
    // Swapping red and blue turns RGBA32 into ARGB8888 as well as back.
    t.swap = cut && format == SDL_PIXELFORMAT_RGBA32;
    t.modulated = (m.r & m.g & m.b) != 255 || m.a != 255;
    t.w = cut ? to.w : src.w;
    t.h = cut ? to.h : src.h;
    t.box = turnedBox(to.w, to.h, turn.angle, turn.centre);
    t.landing = SDL_Rect{to.x + t.box.rect.x, to.y + t.box.rect.y, t.box.rect.w, t.box.rect.h};
    const SDL_Rect target{0, 0, dst.w, dst.h};
    SDL_Rect onTarget;
    if (t.box.rect.w <= 0 || t.box.rect.h <= 0 || !intersect(t.landing, target, onTarget) ||
        !intersect(onTarget, clip, t.area))
        return false;
    const auto nearest = [](std::vector<int>& table, int start, int length, int shown) {
        const uint32_t inc = (static_cast<uint32_t>(length) << 16) / static_cast<uint32_t>(shown);
        table.resize(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i)
            table[static_cast<size_t>(i)] =
                start + static_cast<int>((inc / 2 + static_cast<uint32_t>(i) * inc) >> 16);
    };
    nearest(t.columns, from.x, from.w, t.w);
    nearest(t.rows, from.y, from.h, t.h);
    return true;
}

// Where SDL's 16.16 steps for a turn by an odd angle stand at pixel (x, y) of the target: the
// cut-out's column and row times 65536, each going up by `icos` and `isin` a pixel to the right.
struct Steps {
    int isin, icos, sdx, sdy;
};

Steps stepsAt(const Turning& t, int x, int y) {
    const int isin = static_cast<int>(t.box.sine * 65536.0);
    const int icos = static_cast<int>(t.box.cosine * 65536.0);
    const int cx = static_cast<int>(t.turn.centre.x * 65536.0);
    const int cy = static_cast<int>(t.turn.centre.y * 65536.0);
    constexpr int half = 1 << 15;
    const double sx = t.box.rect.x + 0 + 0.5 - t.turn.centre.x;
    const double sy = t.box.rect.y + (y - t.landing.y) + 0.5 - t.turn.centre.y;
    const int skipped = x - t.landing.x; // the turned box's columns left of x
    return {isin, icos, static_cast<int>((icos * sx - isin * sy) + cx - half) + skipped * icos,
            static_cast<int>((isin * sx + icos * sy) + cy - half) + skipped * isin};
}

int64_t floorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Narrows [lo, hi) to the steps k at which `at + k * by` lies in [0, limit).
void keepInside(int64_t at, int64_t by, int64_t limit, int64_t& lo, int64_t& hi) {
    if (by == 0) {
        if (at < 0 || at >= limit)
            hi = lo;
    } else if (by > 0) {
        lo = std::max(lo, -floorDiv(at, by));
        hi = std::min(hi, floorDiv(limit - 1 - at, by) + 1);
    } else {
        lo = std::max(lo, -floorDiv(limit - 1 - at, -by));
        hi = std::min(hi, floorDiv(at, -by) + 1);
    }
}

// Narrows [x0, x1) in row y to the pixels that land inside the turned picture (the rest of its
// box is transparent); false when none do. The steps are linear, so they are one stretch.
bool inside(const Turning& t, int y, int& x0, int& x1) {
    const Steps s = stepsAt(t, x0, y);
    int64_t lo = 0, hi = x1 - x0;
    keepInside(s.sdx, s.icos, int64_t{t.w} << 16, lo, hi);
    keepInside(s.sdy, s.isin, int64_t{t.h} << 16, lo, hi);
    if (lo >= hi)
        return false;
    x1 = x0 + static_cast<int>(hi);
    x0 += static_cast<int>(lo);
    return true;
}

// How many steps from `fraction` (at most 65535) on, going up by `by` a step, stay below 65536
// and not under 0, at most `most`.
int64_t stepsWithin(int fraction, int64_t by, int64_t most) {
    if (by > 0)
        return std::min(most, (65535 - fraction) / by + 1);
    if (by < 0)
        return std::min(most, fraction / -by + 1);
    return most;
}

// SDL's turn by an angle that is not a multiple of 90 degrees, each turned pixel from the
// nearest one behind it in 16.16 fixed point, blended as it is found rather than on a surface
// first, over the pieces given (inside the turned picture: see inside()).
template <Op O, bool BlendedArgb>
void turnAndBlend(SDL_Surface& dst, const Turning& t, std::span<const Frame::Piece> pieces) {
    // The cut-out's rows and columns, mirrored as asked, in the source.
    std::vector<const uint32_t*> rows(static_cast<size_t>(t.h));
    for (int y = 0; y < t.h; ++y)
        rows[static_cast<size_t>(y)] =
            rowOf(*t.src, t.rows[static_cast<size_t>(t.turn.flipY ? t.h - 1 - y : y)]);
    std::vector<int> columns(static_cast<size_t>(t.w));
    bool adjacent = true; // the cut-out's columns side by side in the source
    for (int x = 0; x < t.w; ++x) {
        columns[static_cast<size_t>(x)] =
            t.columns[static_cast<size_t>(t.turn.flipX ? t.w - 1 - x : x)];
        adjacent = adjacent && (x == 0 || columns[static_cast<size_t>(x)] ==
                                              columns[static_cast<size_t>(x) - 1] + 1);
    }
    // Turned by a small angle, the steps stay in one row of the cut-out and move one column a
    // pixel for long stretches, which are spans of the source blended as one.
    constexpr bool spans = O == Op::Mix;
    const bool straight = spans && adjacent && (!BlendedArgb || t.swap);
    const SpanMix mix = spanMix<BlendedArgb>();
    for (const Frame::Piece& p : pieces) {
        Steps s = stepsAt(t, p.x0, p.y);
        uint32_t* d = rowOf(dst, p.y);
        for (int x = p.x0; x < p.x1;) {
            const int n = static_cast<int>(
                straight
                    ? stepsWithin(s.sdy & 0xffff, s.isin,
                                  stepsWithin(s.sdx & 0xffff, int64_t{s.icos} - 65536, p.x1 - x))
                    : p.x1 - x);
            if (straight && n >= 4) {
                const uint32_t* from = rows[static_cast<size_t>(s.sdy >> 16)] +
                                       columns[static_cast<size_t>(s.sdx >> 16)];
                mix(d + x, from, n);
                s.sdx += n * s.icos;
                s.sdy += n * s.isin;
                x += n;
                continue;
            }
            for (const int end = x + n; x < end; ++x, s.sdx += s.icos, s.sdy += s.isin) {
                const uint32_t px = rows[static_cast<size_t>(s.sdy >> 16)]
                                        [columns[static_cast<size_t>(s.sdx >> 16)]];
                d[x] = apply<O, BlendedArgb>(t.swap ? asRgba32<true>(px) : px, d[x], t.m);
            }
        }
    }
}

void drawTurned(SDL_Surface& dst, const Turning& t, std::span<const Frame::Piece> pieces) {
    const auto draw = t.modulated
                          ? (t.argb ? turnAndBlend<Op::Slow, true> : turnAndBlend<Op::Slow, false>)
                          : (t.argb ? turnAndBlend<Op::Mix, true> : turnAndBlend<Op::Mix, false>);
    draw(dst, t, pieces);
}

// Whether copyTurned mirrors what SDL does with it. Without blending SDL masks the turned copy in
// three steps; and it draws nothing sensible of an empty destination.
bool turnable(const SDL_Surface& dst, const SDL_Surface& src, const SDL_Rect& to, const Mods& m) {
    const uint32_t format = src.format->format;
    return (format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_ARGB8888) &&
           dst.format->format == SDL_PIXELFORMAT_RGBA32 && m.blend && to.w > 0 && to.h > 0;
}

void copyTurned(SDL_Surface& dst, const SDL_Rect& clip, const SDL_Surface& src, const Runs& runs,
                const SDL_Rect& from, const SDL_Rect& to, const Turn& turn, const Mods& m) {
    const uint32_t format = src.format->format;
    if (m.a == 0)
        return;
    // Unless the whole picture is drawn at its own size, SDL first cuts and scales it onto an
    // ARGB8888 surface (nearest, the channels as they are).
    const bool whole = from.x == 0 && from.y == 0 && from.w == src.w && from.h == src.h;
    const bool cut = !(whole && from.w == to.w && from.h == to.h);
    const bool argb = cut || format == SDL_PIXELFORMAT_ARGB8888;
    const int w = cut ? to.w : src.w, h = cut ? to.h : src.h;
    const bool modulated = (m.r & m.g & m.b) != 255 || m.a != 255;
    // Mirrored at its own size (a figure facing the other way): straight from the runs.
    if (turn.angle == 0 && from.w == to.w && from.h == to.h) {
        const SDL_Rect target{0, 0, dst.w, dst.h};
        SDL_Rect onTarget, area;
        if (!intersect(to, target, onTarget) || !intersect(onTarget, clip, area))
            return;
        const bool swapped = format == SDL_PIXELFORMAT_ARGB8888;
        if (swapped)
            mirrorAs<true, true>(modulated, dst, src, runs, from, to, area, turn, m);
        else if (argb)
            mirrorAs<false, true>(modulated, dst, src, runs, from, to, area, turn, m);
        else
            mirrorAs<false, false>(modulated, dst, src, runs, from, to, area, turn, m);
        return;
    }
    Turning t;
    if (!prepare(dst, clip, src, from, to, turn, m, t))
        return;
    if (t.box.quarter < 0) {
        std::vector<Frame::Piece> rows;
        for (int y = t.area.y; y < t.area.y + t.area.h; ++y) {
            int x0 = t.area.x, x1 = t.area.x + t.area.w;
            if (inside(t, y, x0, x1))
                rows.push_back({y, x0, x1});
        }
        drawTurned(dst, t, rows);
        return;
    }
    std::vector<uint32_t> part(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = rowOf(src, t.rows[static_cast<size_t>(y)]);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[t.columns[static_cast<size_t>(x)]];
            part[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                t.swap ? asRgba32<true>(p) : p;
        }
    }
    const TurnedBox& box = t.box;
    std::vector<uint32_t> turned(static_cast<size_t>(box.rect.w) * static_cast<size_t>(box.rect.h),
                                 0);
    turnQuarters(part.data(), static_cast<long>(w) * 4, w, h, turned, box.rect.w, box.rect.h,
                 box.quarter, turn.flipX, turn.flipY);
    const SDL_Rect& area = t.area;
    const uint32_t* first =
        turned.data() +
        static_cast<size_t>(area.y - t.landing.y) * static_cast<size_t>(box.rect.w) +
        static_cast<size_t>(area.x - t.landing.x);
    const auto blend = modulated ? (argb ? blendEach<Op::Slow, true> : blendEach<Op::Slow, false>)
                                 : (argb ? blendEach<Op::Mix, true> : blendEach<Op::Mix, false>);
    blend(dst, area, first, box.rect.w, m);
}

} // namespace

void Frame::begin(SDL_Surface& dst, const SDL_Rect& clip) {
    dst_ = &dst;
    clip_ = clip;
    jobs_.clear();
    pieces_.clear();
    words_ = (static_cast<size_t>(dst.w) + 63) / 64;
    covered_.assign(words_ * static_cast<size_t>(dst.h), 0);
}

bool Frame::copy(const SDL_Surface& src, const Runs& runs, const SDL_Rect& from, const SDL_Rect& to,
                 const Mods& m) {
    const Plan p = plan(*dst_, clip_, src, from, to, m);
    if (!p.covered)
        return false;
    if (!p.drawn)
        return true;
    if (p.scaled) {
        later([this, &src, from, to, p, m] { copyScaled(*dst_, src, from, to, p, m); });
        return true;
    }
    Job job{.kind = p.op == Op::Copy ? Kind::Whole : Kind::Runs};
    job.src = &src;
    if (job.kind == Kind::Runs)
        job.part = &runs.part(from);
    job.from = from;
    job.area = p.area;
    job.dx = from.x - to.x;
    job.dy = from.y - to.y;
    job.mods = m;
    job.slow = p.op == Op::Slow;
    job.argb = p.argb;
    jobs_.push_back(std::move(job));
    return true;
}

bool Frame::copyTurned(const SDL_Surface& src, const Runs& runs, const SDL_Rect& from,
                       const SDL_Rect& to, const Turn& turn, const Mods& m) {
    if (!turnable(*dst_, src, to, m))
        return false;
    if (m.a == 0)
        return true;
    // Turned by an odd angle it is cut against what covers it like the rest; quarter turns and
    // mirrors are drawn whole.
    if (static_cast<int>(turn.angle / 90) != turn.angle / 90) {
        // Past this size SDL's 16.16 steps could overflow: such a turn is left to it.
        constexpr int kLargest = 4096;
        if (to.w > kLargest || to.h > kLargest)
            return false;
        auto t = std::make_shared<Turning>();
        if (!prepare(*dst_, clip_, src, from, to, turn, m, *t))
            return true;
        Job job{.kind = Kind::Turned};
        job.area = t->area;
        job.turning = std::move(t);
        jobs_.push_back(std::move(job));
        return true;
    }
    later([this, &src, &runs, from, to, turn, m] {
        blit::copyTurned(*dst_, clip_, src, runs, from, to, turn, m);
    });
    return true;
}

void Frame::fill(const SDL_Rect& rect, SDL_Color colour, bool blend) {
    const SDL_Rect whole{0, 0, dst_->w, dst_->h};
    SDL_Rect onTarget, area;
    if (!intersect(rect, whole, onTarget) || !intersect(onTarget, clip_, area) ||
        (blend && colour.a == 0)) // blended with no alpha: every pixel stays as it is
        return;
    Job job{.kind = Kind::Fill};
    job.area = area;
    job.colour = colour;
    job.mods.blend = blend;
    jobs_.push_back(std::move(job));
}

void Frame::later(std::function<void()> draw) {
    Job job{.kind = Kind::Other};
    job.other = std::move(draw);
    jobs_.push_back(std::move(job));
}

void Frame::finish() {
    // Front to back: what each job shows of itself past what the jobs after it paint opaque.
    for (size_t i = jobs_.size(); i-- > 0;) {
        Job& job = jobs_[i];
        job.first = pieces_.size();
        cut(job);
        job.count = pieces_.size() - job.first;
    }
    for (const Job& job : jobs_)
        draw(job);
}

namespace {

// The first pixel from x (before `end`) whose bit is `set`, else `end`.
[[gnu::always_inline]] inline int next(const uint64_t* row, int x, int end, bool set) {
    // At the end of a row as wide as its words, row[w] would be the next row's (or past all).
    if (x >= end)
        return end;
    size_t w = static_cast<size_t>(x) >> 6;
    uint64_t bits = (set ? row[w] : ~row[w]) & (~uint64_t{0} << (x & 63));
    while (!bits) {
        if (static_cast<int>(++w * 64) >= end)
            return end;
        bits = set ? row[w] : ~row[w];
    }
    return std::min(end, static_cast<int>(w * 64) + __builtin_ctzll(bits));
}

} // namespace

// The parts of [x0, x1) in row y that nothing after covers.
[[gnu::always_inline]] inline bool Frame::visible(int y, int x0, int x1) {
    const uint64_t* row = covered_.data() + static_cast<size_t>(y) * words_;
    const size_t before = pieces_.size();
    for (int x = next(row, x0, x1, false); x < x1;) {
        const int end = next(row, x, x1, true);
        pieces_.push_back({y, x, end});
        x = next(row, end, x1, false);
    }
    return pieces_.size() != before;
}

[[gnu::always_inline]] inline void Frame::cover(int y, int x0, int x1) {
    uint64_t* row = covered_.data() + static_cast<size_t>(y) * words_;
    const auto bitsFrom = [](int x) { return ~uint64_t{0} << (x & 63); };
    const size_t first = static_cast<size_t>(x0) >> 6, last = static_cast<size_t>(x1 - 1) >> 6;
    if (first == last) {
        row[first] |= bitsFrom(x0) & ~(bitsFrom(x1 - 1) << 1);
        return;
    }
    row[first] |= bitsFrom(x0);
    for (size_t w = first + 1; w < last; ++w)
        row[w] = ~uint64_t{0};
    row[last] |= ~(bitsFrom(x1 - 1) << 1);
}

void Frame::cut(const Job& job) {
    const SDL_Rect& a = job.area;
    switch (job.kind) {
    case Kind::Other:
        return;
    case Kind::Turned:
        for (int y = a.y; y < a.y + a.h; ++y) {
            int x0 = a.x, x1 = a.x + a.w;
            if (inside(*job.turning, y, x0, x1))
                visible(y, x0, x1);
        }
        return;
    case Kind::Whole:
    case Kind::Fill: {
        // An unblended copy and an opaque fill paint every pixel they touch as they are.
        const bool paints = job.kind == Kind::Whole || !job.mods.blend || job.colour.a == 255;
        for (int y = a.y; y < a.y + a.h; ++y)
            if (visible(y, a.x, a.x + a.w) && paints)
                cover(y, a.x, a.x + a.w);
        return;
    }
    case Kind::Runs: {
        // Each row from its first pixel with any alpha to its last, in one piece; its opaque
        // runs hide what is under them unless they are modulated.
        const Runs::Part& part = *job.part;
        const bool covers = !job.slow;
        const int sx0 = a.x + job.dx, sx1 = a.x + a.w + job.dx;
        for (int y = a.y; y < a.y + a.h; ++y) {
            const int py = y + job.dy - job.from.y;
            const Runs::Part::Row& row = part.row(py);
            const int x0 = std::max<int>(row.x0, sx0), x1 = std::min<int>(row.x1, sx1);
            if (x0 >= x1 || !visible(y, x0 - job.dx, x1 - job.dx) || !covers)
                continue;
            for (const Runs::Part::Span& r : part.opaque(py)) {
                const int c0 = std::max<int>(r.x0, sx0), c1 = std::min<int>(r.x1, sx1);
                if (c0 < c1)
                    cover(y, c0 - job.dx, c1 - job.dx);
            }
        }
        return;
    }
    }
}

namespace {

// What a job copies from: the picture's pixel (x, y) at `at` + (y - y0) * pitch + x - x0.
struct Pixels {
    const uint32_t* at;
    long pitch; // in pixels
    int x0 = 0, y0 = 0;
    const uint32_t* pixel(int x, int y) const { return at + ((y - y0) * pitch + (x - x0)); }
};

Pixels pixelsOf(const SDL_Surface& s) {
    return {static_cast<const uint32_t*>(s.pixels), s.pitch / 4};
}

// `Premultiplied`: from Runs::Part::premultiplied(), blended over what is there.
template <Op O, bool Argb, bool Premultiplied = false>
void drawPieces(SDL_Surface& dst, const Pixels& src, std::span<const Frame::Piece> pieces, int dx,
                int dy, const Mods& m) {
    const SpanMix mix = spanMix<false>();
    const SpanSlow slowMix = spanSlow<Premultiplied>();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& p = pieces[i];
        // Pieces jump from row to row: ask for the one a few ahead early.
        if (i + 4 < pieces.size()) {
            const auto& next = pieces[i + 4];
            __builtin_prefetch(src.pixel(next.x0 + dx, next.y + dy));
            __builtin_prefetch(rowOf(dst, next.y) + next.x0, 1);
        }
        const uint32_t* s = src.pixel(p.x0 + dx, p.y + dy);
        uint32_t* d = rowOf(dst, p.y) + p.x0;
        const int n = p.x1 - p.x0;
        if constexpr (O == Op::Copy)
            std::memcpy(d, s, static_cast<size_t>(n) * 4);
        else if constexpr (O == Op::Mix && !Argb)
            mix(d, s, n);
        else if constexpr (O == Op::Slow && !Argb)
            slowMix(d, s, n, m);
        else
            for (int x = 0; x < n; ++x)
                d[x] = apply<O, Argb>(s[x], d[x], m);
    }
}

void fillPieces(SDL_Surface& dst, std::span<const Frame::Piece> pieces, SDL_Color c, bool blend) {
    if (!blend) {
        const uint32_t value = pack({c.r, c.g, c.b, c.a});
        for (const auto& p : pieces) {
            uint32_t* d = rowOf(dst, p.y) + p.x0;
            const int n = p.x1 - p.x0;
            int x = 0;
#ifdef __SSE2__
            // Four at a time: the compiler leaves a loop of one at a time as it is.
            const __m128i four = _mm_set1_epi32(static_cast<int>(value));
            for (; x + 4 <= n; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), four);
#endif
            std::fill(d + x, d + n, value);
        }
        return;
    }
    // The colour premultiplied, then each channel kept by the rest, with divisions by 255.
    const uint32_t a = c.a, na = 255 - a;
    const uint32_t r = c.r * a / 255, g = c.g * a / 255, b = c.b * a / 255;
    for (const auto& p : pieces) {
        uint32_t* d = rowOf(dst, p.y);
        for (int x = p.x0; x < p.x1; ++x) {
            const Rgba e = unpack<false>(d[x]);
            d[x] = pack(
                {na * e.r / 255 + r, na * e.g / 255 + g, na * e.b / 255 + b, na * e.a / 255 + a});
        }
    }
}

} // namespace

void Frame::draw(const Job& job) {
    const std::span<const Piece> pieces(pieces_.data() + job.first, job.count);
    switch (job.kind) {
    case Kind::Other:
        job.other();
        return;
    case Kind::Turned:
        drawTurned(*dst_, *job.turning, pieces);
        return;
    case Kind::Fill:
        fillPieces(*dst_, pieces, job.colour, job.mods.blend);
        return;
    case Kind::Whole:
        drawPieces<Op::Copy, false>(*dst_, pixelsOf(*job.src), pieces, job.dx, job.dy, job.mods);
        return;
    case Kind::Runs:
        if (!job.slow)
            (job.argb ? drawPieces<Op::Mix, true>
                      : drawPieces<Op::Mix, false>)(*dst_, pixelsOf(*job.src), pieces, job.dx,
                                                    job.dy, job.mods);
        else if (const uint32_t* made = job.part->premultiplied(*job.src, job.argb, job.mods))
            drawPieces<Op::Slow, false, true>(*dst_, {made, job.from.w, job.from.x, job.from.y},
                                              pieces, job.dx, job.dy, job.mods);
        else
            (job.argb ? drawPieces<Op::Slow, true>
                      : drawPieces<Op::Slow, false>)(*dst_, pixelsOf(*job.src), pieces, job.dx,
                                                     job.dy, job.mods);
        return;
    }
}

} // namespace tov::blit
