/*
 * Software blending of spans of 32-bit ARGB pixels and conversion of texture rows into that
 * layout, each with a scalar reference loop and x86 SIMD kernels that must give the same pixels.
 * a_blendOp sorts a pair of blend factors into a kind once, and a_blendSpan uses that kind to pick
 * kernels by a_simdLevel. The kernels run widest first, each starting where the one before stopped
 * and returning how many pixels it did, and the reference loop takes what is left. a_convertRow
 * follows the same chain for 16-bit and X8 formats. Every blended pixel is written with alpha 255.
 */
#include "mirel/platform/graphics/a_raster.h"

#include "mirel/platform/graphics/a_device.h"

#include "mirel/base/a_log.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include "mirel/platform/graphics/a_rasterkernels.h"
#include <immintrin.h>
// Set only on x86 builds; elsewhere every span and row goes through the scalar reference loops
// alone.
#define A_RASTER_X86 1
#endif

// Sorts the factor pair into a kind so the span loops branch once per kind: with blending off, or
// ONE/ZERO (which yields the source unchanged), it is Opaque; the two common pairs get their own
// kernels, and any other pair is General, which only the scalar path handles.
aBlendOp a_blendOp(bool alphaBlend, int srcFactor, int dstFactor) {
    aBlendOp op;
    op.src = srcFactor;
    op.dst = dstFactor;
    if (!alphaBlend || (srcFactor == A_BLEND_ONE && dstFactor == A_BLEND_ZERO)) {
        op.kind = aBlendOp::Opaque;
    } else if (srcFactor == A_BLEND_SRCALPHA && dstFactor == A_BLEND_INVSRCALPHA) {
        op.kind = aBlendOp::Normal;
    } else if (srcFactor == A_BLEND_SRCALPHA && dstFactor == A_BLEND_ONE) {
        op.kind = aBlendOp::Add;
    } else {
        op.kind = aBlendOp::General;
    }
    return op;
}

namespace {

// Turns a factor code into a weight out of 255 for the given source alpha; a code not listed
// weighs 0, so its term drops out of the sum.
uint32_t factorOf(int code, uint32_t srcAlpha) {
    switch (code) {
    case A_BLEND_ZERO:
        return 0;
    case A_BLEND_ONE:
        return 255;
    case A_BLEND_SRCALPHA:
        return srcAlpha;
    case A_BLEND_INVSRCALPHA:
        return 255 - srcAlpha;
    default:
        return 0;
    }
}

inline uint32_t blendPixel(uint32_t d, uint32_t s, const aBlendOp& op) {
    uint32_t a = s >> 24;
    uint32_t fs, fd;
    switch (op.kind) {
    case aBlendOp::Opaque:
        // Opaque copies the (already tinted) source and only forces its alpha to 255.
        return s | 0xFF000000u;
    case aBlendOp::Normal:
        fs = a;
        fd = 255 - a;
        break;
    case aBlendOp::Add:
        fs = a;
        fd = 255;
        break;
    default:
        fs = factorOf(op.src, a);
        fd = factorOf(op.dst, a);
        break;
    }
    // The result is always opaque; only the three colour channels are blended below.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Adding 127 rounds to nearest: Normal with a channel of 200 at alpha 128 over 100 gives
        // (25600 + 12700 + 127) / 255 = 150.
        uint32_t v = (((s >> shift) & 255) * fs + ((d >> shift) & 255) * fd + 127) / 255;
        // Only Add or General can pass 255 (200 added at full alpha onto 200 gives 400), so the
        // clamp saturates like the SIMD byte adds do.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

#ifdef A_RASTER_X86

// floor(x / 255) for every 16-bit lane (exact for 0..65535).
inline __m128i div255(__m128i x) {
    // The multiply-high and shift stand in for a division, which SSE2 has no integer form of.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7);
}

// Modulates four pixels widened to 16 bits by the colour (widened likewise).
inline __m128i mod16(__m128i s16, __m128i c16) {
    // Each lane is at most 255 * 255 + 127 = 65152, so the unsigned 16-bit products and sum never
    // wrap.
    return div255(_mm_add_epi16(_mm_mullo_epi16(s16, c16), _mm_set1_epi16(127)));
}

inline __m128i alpha16(__m128i s16) {
    // Copies lane 3 of each pixel (its alpha) into all four of that pixel's lanes, so one multiply
    // weights every channel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// One half (two pixels) of the normal blend on 16-bit lanes.
inline __m128i normal16(__m128i s16, __m128i d16) {
    __m128i a = alpha16(s16);
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    // s * a + d * (255 - a) is at most 255 * 255, so adding 127 still fits a lane; the alpha
    // lane's result is overwritten later by the OR with opaque.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, ia));
    return div255(_mm_add_epi16(t, _mm_set1_epi16(127)));
}

inline __m128i add16(__m128i s16) {
    __m128i a = alpha16(s16);
    // Only the source term of Add; the caller adds it to the destination with byte saturation,
    // which equals the scalar clamp because (s * a + 255 * d + 127) / 255 = d + (s * a + 127) /
    // 255.
    return div255(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_set1_epi16(127)));
}

// Blends whole groups of four only and returns how many pixels it did, n rounded down to a
// multiple of 4; the caller finishes the rest.
int blendSse2(uint32_t* dst, const uint32_t* src, int n, uint32_t colour, const aBlendOp& op) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // An all-white colour leaves texels unchanged, so the modulation is skipped.
    const bool white = colour == 0xFFFFFFFFu;
    // The colour's four bytes widened to 16 bits and repeated for two pixels, matching one
    // unpacked half.
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i slo = _mm_unpacklo_epi8(s, zero);
        __m128i shi = _mm_unpackhi_epi8(s, zero);
        if (!white) {
            slo = mod16(slo, c16);
            shi = mod16(shi, c16);
        }
        __m128i r;
        if (op.kind == aBlendOp::Opaque) {
            // Untinted, the texels are stored as loaded; tinted, the modulated halves are packed
            // back to bytes.
            r = white ? s : _mm_packus_epi16(slo, shi);
        } else {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            if (op.kind == aBlendOp::Normal) {
                if (white) {
                    // Whole groups of opaque or transparent texels need no arithmetic.
                    int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, opaque), opaque)) & 0x8888;
                    if (m == 0x8888) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, opaque));
                        continue;
                    }
                    // The same test against zero: every alpha is 0, so the destination is kept,
                    // only made opaque.
                    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, opaque), zero)) & 0x8888) ==
                        0x8888) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(d, opaque));
                        continue;
                    }
                }
                __m128i lo = normal16(slo, _mm_unpacklo_epi8(d, zero));
                __m128i hi = normal16(shi, _mm_unpackhi_epi8(d, zero));
                r = _mm_packus_epi16(lo, hi);
            } else {
                // The saturating byte add clamps at 255 as blendPixel does.
                r = _mm_adds_epu8(d, _mm_packus_epi16(add16(slo), add16(shi)));
            }
        }
        // Every written pixel gets alpha 255, as blendPixel's result does.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(r, opaque));
    }
    return i;
}

// Blends all n pixels: whole groups of eight, then the rest through masked
// loads and stores (no branch on the length, which short runs make
// unpredictable).
__attribute__((target("avx2"))) int blendAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t colour,
                                              const aBlendOp& op) {
    // Unlike the SSE2 and AVX-512 kernels, this one always finishes all n pixels and returns n,
    // leaving nothing for a later kernel.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const bool white = colour == 0xFFFFFFFFu;
    // _mm256_unpacklo_epi8 works within each 128-bit half, so c16 holds the widened colour for two
    // pixels in each half, as the unpacked texels are laid out.
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // A row ahead: the streams of a large layer arrive in time.
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + 4096, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dst + i) + 4096, _MM_HINT_T0);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (op.kind == aBlendOp::Normal || op.kind == aBlendOp::Add) {
            // Whole groups of opaque (untinted, normal blend) or transparent
            // texels (any tint keeps alpha 0) need no arithmetic.
            const __m256i sa = _mm256_and_si256(s, opaque);
            // testc is true when every alpha bit is set in all eight pixels; s is stored as
            // loaded, since its alpha is already 255.
            if (white && op.kind == aBlendOp::Normal && _mm256_testc_si256(sa, opaque)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
                continue;
            }
            // testz is true when every alpha is 0: the destination stays, made opaque.
            if (_mm256_testz_si256(sa, opaque)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(d, opaque));
                continue;
            }
        }
        // Every other group, Opaque included, goes through a_blend8Avx2, and the result is forced
        // opaque.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_or_si256(a_blend8Avx2(s, d, white, c16, op), opaque));
    }
    if (i < n) {
        // Lane k is on when k < n - i: with 3 pixels left, lanes 0 to 2 are loaded and stored, the
        // masked-off lanes read as zero and are never written, so nothing past the span is
        // touched.
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask,
                               _mm256_or_si256(a_blend8Avx2(s, d, white, c16, op), opaque));
        i = n;
    }
    return i;
}

#define A_RASTER_AVX512 __attribute__((target("avx512f,avx512bw")))

A_RASTER_AVX512 inline __m512i div255z(__m512i x) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(short(0x8081))), 7);
}

A_RASTER_AVX512 inline __m512i alpha16z(__m512i s16) {
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

A_RASTER_AVX512 int blendAvx512(uint32_t* dst, const uint32_t* src, int n, uint32_t colour,
                                const aBlendOp& op) {
    // Groups of sixteen only; it returns the multiple of 16 done and leaves the rest to the AVX2
    // kernel.
    const __m512i zero = _mm512_setzero_si512();
    const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i k127 = _mm512_set1_epi16(127);
    const __m512i k255 = _mm512_set1_epi16(255);
    const bool white = colour == 0xFFFFFFFFu;
    const __m512i c16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(colour)), zero);
    // Byte 3 of pixels 0 and 1 (7) of each 128-bit lane, widened to 16 bits
    // four times each; and of pixels 2 and 3 (11, 15).
    const __m512i alphaLo =
        _mm512_set4_epi32(int(0xFF07FF07u), int(0xFF07FF07u), int(0xFF03FF03u), int(0xFF03FF03u));
    const __m512i alphaHi =
        _mm512_set4_epi32(int(0xFF0FFF0Fu), int(0xFF0FFF0Fu), int(0xFF0BFF0Bu), int(0xFF0BFF0Bu));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + 4096, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dst + i) + 4096, _MM_HINT_T0);
        const __m512i s = _mm512_loadu_si512(src + i);
        __m512i slo = _mm512_unpacklo_epi8(s, zero);
        __m512i shi = _mm512_unpackhi_epi8(s, zero);
        if (!white) {
            // Tints as mod16 does, lane for lane, with the same rounding.
            slo = div255z(_mm512_add_epi16(_mm512_mullo_epi16(slo, c16), k127));
            shi = div255z(_mm512_add_epi16(_mm512_mullo_epi16(shi, c16), k127));
        }
        __m512i r;
        if (op.kind == aBlendOp::Opaque) {
            r = white ? s : _mm512_packus_epi16(slo, shi);
        } else {
            const __m512i d = _mm512_loadu_si512(dst + i);
            if (op.kind == aBlendOp::Normal) {
                if (white) {
                    // One mask bit per pixel whose alpha byte is 255; all sixteen set means s can
                    // be stored as it is.
                    const __mmask16 full = _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, opaque), opaque);
                    if (full == 0xFFFF) {
                        _mm512_storeu_si512(dst + i, s);
                        continue;
                    }
                    // The mask is zero only when no pixel has an alpha bit set, that is every
                    // alpha is 0.
                    if (_mm512_test_epi32_mask(s, opaque) == 0) {
                        _mm512_storeu_si512(dst + i, _mm512_or_si512(d, opaque));
                        continue;
                    }
                }
                // Untinted, each pixel's alpha comes straight from its texel
                // byte: one shuffle per half.
                const __m512i alo = white ? _mm512_shuffle_epi8(s, alphaLo) : alpha16z(slo);
                // Tinted, the alpha must come from the modulated half instead, since the tint
                // scales it.
                const __m512i ahi = white ? _mm512_shuffle_epi8(s, alphaHi) : alpha16z(shi);
                const __m512i tlo = _mm512_add_epi16(
                    _mm512_mullo_epi16(slo, alo),
                    _mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(k255, alo)));
                const __m512i thi = _mm512_add_epi16(
                    _mm512_mullo_epi16(shi, ahi),
                    _mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(k255, ahi)));
                r = _mm512_packus_epi16(div255z(_mm512_add_epi16(tlo, k127)),
                                        div255z(_mm512_add_epi16(thi, k127)));
            } else {
                // Add: the source term weighted by its own alpha, then saturated onto the
                // destination as in the SSE2 kernel.
                const __m512i lo = div255z(_mm512_add_epi16(_mm512_mullo_epi16(slo, alpha16z(slo)), k127));
                const __m512i hi = div255z(_mm512_add_epi16(_mm512_mullo_epi16(shi, alpha16z(shi)), k127));
                r = _mm512_adds_epu8(d, _mm512_packus_epi16(lo, hi));
            }
        }
        _mm512_storeu_si512(dst + i, _mm512_or_si512(r, opaque));
    }
    return i;
}

#endif

} // namespace

// The scalar form every kernel must match; it takes any count, including each kernel's tail and
// the whole of a General span.
void a_blendSpanReference(uint32_t* dst, const uint32_t* src, int n, uint32_t colour, const aBlendOp& op) {
    const bool white = colour == 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i) {
        uint32_t s = white ? src[i] : a_modulate(src[i], colour);
        dst[i] = blendPixel(dst[i], s, op);
    }
}

void a_blendSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t colour, const aBlendOp& op) {
    // An empty or negative count writes nothing.
    if (n <= 0) {
        return;
    }
    int done = 0;
#ifdef A_RASTER_X86
    // As used here, level 1 allows SSE2, level 2 AVX2 and level 3 AVX-512.
    const int simd = a_simdLevel();
    // General has no SIMD form and goes wholly to the reference loop.
    if (op.kind != aBlendOp::General && simd >= 1) {
        // Each kernel only where it has a whole group to do: short runs
        // (small sprites, particles) stay off the wide units.
        if (simd >= 3 && n >= 16) {
            done = blendAvx512(dst, src, n, colour, op);
        }
        // AVX2 finishes whatever remains, so at level 2 or above done reaches n here: with n = 37
        // at level 3, AVX-512 does 32 and AVX2 the last 5 through masked lanes.
        if (simd >= 2) {
            done += blendAvx2(dst + done, src + done, n - done, colour, op);
        }
        // Only left with work at level 1: with n = 7, four pixels are done here and three in the
        // reference loop.
        if (n - done >= 4) {
            done += blendSse2(dst + done, src + done, n - done, colour, op);
        }
    }
#endif
    // Runs on the remainder, which is often zero.
    a_blendSpanReference(dst + done, src + done, n - done, colour, op);
}

namespace {
// Bit replication widens 5 or 6 bits to 8 so the top code maps to 255: r = 31 gives 248 | 7 = 255,
// and r = 16 gives 128 | 4 = 132.
inline uint32_t expand565(uint16_t p) {
    uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}
// The single alpha bit becomes 0 or 255.
inline uint32_t expand1555(uint16_t p) {
    uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return ((p & 0x8000) ? 0xFF000000u : 0u) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
           ((b << 3) | (b >> 2));
}
// Multiplying by 17 repeats the nibble in both halves of the byte: 15 gives 255, 8 gives 136.
inline uint32_t expand4444(uint16_t p) {
    uint32_t a = (p >> 12) & 15, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
    return (a * 17u << 24) | (r * 17u << 16) | (g * 17u << 8) | (b * 17u);
}
} // namespace

// memcpy reads the pixel at any alignment in the machine's byte order; an unknown format gives 0.
uint32_t a_convertPixel(const uint8_t* pixel, int format) {
    uint32_t v32;
    uint16_t v16;
    switch (format) {
    case A_FMT_A8R8G8B8:
        std::memcpy(&v32, pixel, 4);
        return v32;
    case A_FMT_X8R8G8B8:
        std::memcpy(&v32, pixel, 4);
        // The unused top byte is forced to 255 whatever it holds.
        return v32 | 0xFF000000u;
    case A_FMT_R5G6B5:
        std::memcpy(&v16, pixel, 2);
        return expand565(v16);
    case A_FMT_A1R5G5B5:
        std::memcpy(&v16, pixel, 2);
        return expand1555(v16);
    case A_FMT_A4R4G4B4:
        std::memcpy(&v16, pixel, 2);
        return expand4444(v16);
    default:
        return 0;
    }
}

// Steps through the row by the format's pixel size and converts each pixel alone.
void a_convertRowReference(uint32_t* out, const uint8_t* row, int format, int n) {
    const int bytes = a_formatBytes(format);
    for (int i = 0; i < n; ++i) {
        out[i] = a_convertPixel(row + size_t(i) * bytes, format);
    }
}

namespace {
#ifdef A_RASTER_X86
// Eight 16-bit pixels to ARGB. The channels are widened by bit replication
// exactly as expand565 / expand1555 / expand4444 do.
template <int Format> inline void convert8(uint32_t* out, const uint8_t* row) {
    // Sixteen bytes hold eight 16-bit pixels, one per lane.
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    __m128i r, g, b, a;
    if constexpr (Format == A_FMT_R5G6B5) {
        // A shift by 11 leaves only the top 5 bits, so no mask is needed.
        const __m128i r5 = _mm_srli_epi16(p, 11);
        const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63));
        const __m128i b5 = _mm_and_si128(p, _mm_set1_epi16(31));
        r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        a = _mm_set1_epi16(255);
    } else if constexpr (Format == A_FMT_A1R5G5B5) {
        const __m128i r5 = _mm_and_si128(_mm_srli_epi16(p, 10), _mm_set1_epi16(31));
        const __m128i g5 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(31));
        const __m128i b5 = _mm_and_si128(p, _mm_set1_epi16(31));
        r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        g = _mm_or_si128(_mm_slli_epi16(g5, 3), _mm_srli_epi16(g5, 2));
        b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        // The arithmetic shift spreads the top bit to 0xFFFF or 0, and the logical shift by 8
        // leaves 255 or 0.
        a = _mm_srli_epi16(_mm_srai_epi16(p, 15), 8);
    } else {
        const __m128i k15 = _mm_set1_epi16(15);
        const __m128i a4 = _mm_srli_epi16(p, 12);
        const __m128i r4 = _mm_and_si128(_mm_srli_epi16(p, 8), k15);
        const __m128i g4 = _mm_and_si128(_mm_srli_epi16(p, 4), k15);
        const __m128i b4 = _mm_and_si128(p, k15);
        // (a4 << 4) | a4 equals a4 * 17, as in expand4444.
        a = _mm_or_si128(_mm_slli_epi16(a4, 4), a4);
        r = _mm_or_si128(_mm_slli_epi16(r4, 4), r4);
        g = _mm_or_si128(_mm_slli_epi16(g4, 4), g4);
        b = _mm_or_si128(_mm_slli_epi16(b4, 4), b4);
    }
    // Each lane of bg holds blue then green and each lane of ra red then alpha; interleaving them
    // gives the bytes B, G, R, A of each pixel, which read as a little-endian uint32 is ARGB.
    const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    const __m128i ra = _mm_or_si128(r, _mm_slli_epi16(a, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
}

// Converts whole groups of eight only and returns how many pixels it did; the caller converts the
// rest.
template <int Format> int convert16(uint32_t* out, const uint8_t* row, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        convert8<Format>(out + i, row + size_t(i) * 2);
    }
    return i;
}

// Sixteen 16-bit pixels at a time: the same channel arithmetic as convert8.
template <int Format>
__attribute__((target("avx2"))) int convert16Avx2(uint32_t* out, const uint8_t* row, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + size_t(i) * 2));
        __m256i r, g, b, a;
        if constexpr (Format == A_FMT_R5G6B5) {
            const __m256i r5 = _mm256_srli_epi16(p, 11);
            const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(p, 5), _mm256_set1_epi16(63));
            const __m256i b5 = _mm256_and_si256(p, _mm256_set1_epi16(31));
            r = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
            g = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
            b = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
            a = _mm256_set1_epi16(255);
        } else if constexpr (Format == A_FMT_A1R5G5B5) {
            const __m256i r5 = _mm256_and_si256(_mm256_srli_epi16(p, 10), _mm256_set1_epi16(31));
            const __m256i g5 = _mm256_and_si256(_mm256_srli_epi16(p, 5), _mm256_set1_epi16(31));
            const __m256i b5 = _mm256_and_si256(p, _mm256_set1_epi16(31));
            r = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
            g = _mm256_or_si256(_mm256_slli_epi16(g5, 3), _mm256_srli_epi16(g5, 2));
            b = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
            a = _mm256_srli_epi16(_mm256_srai_epi16(p, 15), 8);
        } else {
            const __m256i k15 = _mm256_set1_epi16(15);
            const __m256i a4 = _mm256_srli_epi16(p, 12);
            const __m256i r4 = _mm256_and_si256(_mm256_srli_epi16(p, 8), k15);
            const __m256i g4 = _mm256_and_si256(_mm256_srli_epi16(p, 4), k15);
            const __m256i b4 = _mm256_and_si256(p, k15);
            a = _mm256_or_si256(_mm256_slli_epi16(a4, 4), a4);
            r = _mm256_or_si256(_mm256_slli_epi16(r4, 4), r4);
            g = _mm256_or_si256(_mm256_slli_epi16(g4, 4), g4);
            b = _mm256_or_si256(_mm256_slli_epi16(b4, 4), b4);
        }
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, _mm256_slli_epi16(a, 8));
        // Within each 128-bit half: pixels 0-3 / 8-11 low, 4-7 / 12-15 high.
        const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
        // 0x20 joins the two low halves (pixels 0 to 7) and 0x31 the two high halves (8 to 15),
        // undoing the per-half order of the unpacks.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return i;
}

// X8 needs only its top byte forced to 255, four pixels at a time; the caller converts the tail.
int convertX8(uint32_t* out, const uint8_t* row, int n) {
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(i) * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(p, opaque));
    }
    return i;
}
#endif
} // namespace

void a_convertRow(uint32_t* out, const uint8_t* row, int format, int n) {
    if (n <= 0) {
        return;
    }
    // The stored layout is already the output's, so the row is copied as it is.
    if (format == A_FMT_A8R8G8B8) {
        std::memcpy(out, row, size_t(n) * 4);
        return;
    }
    int done = 0;
#ifdef A_RASTER_X86
    const int simd = a_simdLevel();
    if (simd >= 1) {
        const bool wide = simd >= 2;
        switch (format) {
        case A_FMT_X8R8G8B8:
            done = convertX8(out, row, n);
            break;
        case A_FMT_R5G6B5:
            done = wide ? convert16Avx2<A_FMT_R5G6B5>(out, row, n) : 0;
            // SSE2 then takes groups of eight from where AVX2 stopped, or from 0 at level 1: with
            // n = 45 at level 2, that is 32, then 8, then 5 in the reference loop.
            done += convert16<A_FMT_R5G6B5>(out + done, row + size_t(done) * 2, n - done);
            break;
        case A_FMT_A1R5G5B5:
            done = wide ? convert16Avx2<A_FMT_A1R5G5B5>(out, row, n) : 0;
            done += convert16<A_FMT_A1R5G5B5>(out + done, row + size_t(done) * 2, n - done);
            break;
        case A_FMT_A4R4G4B4:
            done = wide ? convert16Avx2<A_FMT_A4R4G4B4>(out, row, n) : 0;
            done += convert16<A_FMT_A4R4G4B4>(out + done, row + size_t(done) * 2, n - done);
            break;
        default:
            break;
        }
    }
#endif
    // Finishes the tail and any format without a kernel; the byte offset uses the format's own
    // size, matching the factor 2 used for the 16-bit kernels above.
    a_convertRowReference(out + done, row + size_t(done) * a_formatBytes(format), format, n - done);
}
