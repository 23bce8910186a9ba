#include "mirel/platform/graphics/a_axissampler.h"

#include "mirel/platform/graphics/a_raster.h"
#include "mirel/platform/graphics/a_texelmix.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include "mirel/platform/graphics/a_rasterkernels.h"
#include <immintrin.h>
#define A_SAMPLER_X86 1
#endif

using namespace aTexel;

namespace {

// out[k] = mix of a[k] and b[k] with the one weight w (1..255).
void lerpRowsScalar(uint32_t* out, const uint32_t* a, const uint32_t* b, int k0, int n, uint32_t w) {
    for (int k = k0; k < n; ++k) {
        out[k] = lerp2(a[k], b[k], w);
    }
}

// out[k] = mix of v[xa[k]] and v[xb[k]] with weight w[k] (low 16 bits).
void lerpTableScalar(uint32_t* out, const uint32_t* v, const int32_t* xa, const int32_t* xb,
                     const uint32_t* w, int k0, int n) {
    for (int k = k0; k < n; ++k) {
        out[k] = lerp2(v[xa[k]], v[xb[k]], w[k] & 0xFFFF);
    }
}

#ifdef A_SAMPLER_X86
// Where a blend is given, the samples are also blended straight onto target.
struct FusedBlend {
    uint32_t* target;
    uint32_t colour;
    const aBlendOp* op;
};

// Eight samples into out at k, and blended onto the target there when a
// blend is given: clear samples leave the target (its alpha is 0xFF
// already), opaque ones drawn untinted replace it.
__attribute__((target("avx2"))) __attribute__((always_inline)) inline void
store8(uint32_t* out, __m256i r, const FusedBlend* blend, int k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), r);
    if (!blend) {
        return;
    }
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const aBlendOp& op = *blend->op;
    const bool white = blend->colour == 0xFFFFFFFFu;
    uint32_t* t = blend->target + k;
    const __m256i alpha = _mm256_and_si256(r, opaque);
    if ((op.kind == aBlendOp::Normal || op.kind == aBlendOp::Add) && _mm256_testz_si256(alpha, opaque)) {
        return;
    }
    if (white && op.kind == aBlendOp::Normal && _mm256_testc_si256(alpha, opaque)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), r);
        return;
    }
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(blend->colour)), _mm256_setzero_si256());
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t),
                        _mm256_or_si256(a_blend8Avx2(r, d, white, c16, op), opaque));
}

int lerpRowsSse2(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i wb = _mm_set1_epi16(short(w)), wa = _mm_set1_epi16(short(256 - w));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
    return k;
}

__attribute__((target("avx2"))) int lerpRowsAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b, int n,
                                                 uint32_t w, const FusedBlend* blend = nullptr) {
    const __m256i wm = mixWeight(_mm256_set1_epi16(short(w)));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
        store8(out, mix8(x, y, wm, wm), blend, k);
    }
    return k;
}
// The texels v[idx[k]] of eight lanes whose indices lie in lo .. lo + 15,
// picked from two loaded groups of eight.
__attribute__((target("avx2"))) inline __m256i pick16(__m256i w0, __m256i w1, __m256i idx) {
    const __m256i a = _mm256_permutevar8x32_epi32(w0, idx), b = _mm256_permutevar8x32_epi32(w1, idx);
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(7)));
}

// Eight lanes of a table: when their texels lie within sixteen of the row
// (any scale down to a half), two loads and permutes; otherwise gathers.
// width: the texels of v that may be read.
__attribute__((target("avx2"))) inline void tableLanes(const uint32_t* v, int width, const int32_t* xa,
                                                       const int32_t* xb, __m256i& a, __m256i& b) {
    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xa));
    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb));
    // Tables run one way, so the ends of each group bound it.
    const int lo = std::min(xa[0], xa[7]), hi = std::max(xb[0], xb[7]);
    if (hi - lo < 16 && lo + 16 <= width) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lo));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lo + 8));
        const __m256i base = _mm256_set1_epi32(lo);
        a = pick16(w0, w1, _mm256_sub_epi32(ia, base));
        b = pick16(w0, w1, _mm256_sub_epi32(ib, base));
        return;
    }
    const int* p = reinterpret_cast<const int*>(v);
    a = _mm256_i32gather_epi32(p, ia, 4);
    b = _mm256_i32gather_epi32(p, ib, 4);
}

// wlo, whi: the weights in mulhrs form, laid out as mix8 takes them (see
// aAxisSampler::prepare), for the pixels from xa on. pairs[g]: the lanes of
// group g read texel pairs (xb = xa + 1) within 9 texels from xa[8 g], which
// two loads and two permutes give.
__attribute__((target("avx2"))) int lerpTableAvx2(uint32_t* out, const uint32_t* v, int width,
                                                  const int32_t* xa, const int32_t* xb, const uint16_t* wlo,
                                                  const uint16_t* whi, const uint8_t* pairs, int n,
                                                  const FusedBlend* blend = nullptr) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i x, y;
        const int lo = xa[k];
        if (pairs[k / 8] && lo + 9 <= width) {
            const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(xa + k)),
                                                _mm256_set1_epi32(lo));
            x = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lo)), at);
            y = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + lo + 1)),
                                            at);
        } else {
            tableLanes(v, width, xa + k, xb + k, x, y);
        }
        store8(out,
               mix8(x, y, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wlo + 2 * k)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(whi + 2 * k))),
               blend, k);
    }
    return k;
}

__attribute__((target("avx2"))) int gatherTableAvx2(uint32_t* out, const uint32_t* v, int width,
                                                    const int32_t* xa, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i x, y;
        tableLanes(v, width, xa + k, xa + k, x, y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), x);
    }
    return k;
}
// A picture drawn twice its size across, sixteen samples at a time: the
// even samples mix texels (v[first + j], v[first + j + 1]) by we, the odd ones
// the pair odd (0 or 1) texels on by wo (weights in mulhrs form), and the two
// are interleaved. readable: the texels of v that may be read.
__attribute__((target("avx2"))) int lerpDoubleAvx2(uint32_t* out, const uint32_t* v, int readable, int first,
                                                   int odd, uint32_t evenWeight, uint32_t oddWeight, int n,
                                                   const FusedBlend* blend) {
    const __m256i we = mixWeight(_mm256_set1_epi16(short(evenWeight)));
    const __m256i wo = mixWeight(_mm256_set1_epi16(short(oddWeight)));
    int k = 0;
    for (; k + 16 <= n && first + k / 2 + 10 <= readable; k += 16) {
        const uint32_t* p = v + first + k / 2;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i even = mix8(a, b, we, we);
        const __m256i oddSamples =
            odd ? mix8(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), wo, wo)
                : mix8(a, b, wo, wo);
        const __m256i lo = _mm256_unpacklo_epi32(even, oddSamples);
        const __m256i hi = _mm256_unpackhi_epi32(even, oddSamples);
        store8(out, _mm256_permute2x128_si256(lo, hi, 0x20), blend, k);
        store8(out, _mm256_permute2x128_si256(lo, hi, 0x31), blend, k + 8);
    }
    return k;
}

#define A_SAMPLER_AVX512 __attribute__((target("avx512f,avx512bw")))
// GCC 12 takes the undefined first operand inside several AVX-512 intrinsics
// for a use of an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

A_SAMPLER_AVX512 __attribute__((always_inline)) inline void store16(uint32_t* out, __m512i r,
                                                                    const FusedBlend* blend, int k) {
    _mm512_storeu_si512(out + k, r);
    if (blend) {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
        const bool white = blend->colour == 0xFFFFFFFFu;
        uint32_t* t = blend->target + k;
        if (white && blend->op->kind == aBlendOp::Normal) {
            // Sixteen clear samples leave the target; sixteen opaque ones replace it.
            if (_mm512_test_epi32_mask(r, opaque) == 0) {
                return;
            }
            if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(r, opaque), opaque) == 0xFFFF) {
                _mm512_storeu_si512(t, r);
                return;
            }
        }
        const __m512i c16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(blend->colour)), zero);
        const __m512i d = _mm512_loadu_si512(t);
        _mm512_storeu_si512(t, _mm512_or_si512(a_blend16Avx512(r, d, white, c16, *blend->op), opaque));
    }
}

A_SAMPLER_AVX512 int lerpRowsAvx512(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w,
                                    const FusedBlend* blend = nullptr) {
    const __m512i wm = mixWeight16(_mm512_set1_epi16(short(w)));
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(a + k) + 2048, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + k) + 2048, _MM_HINT_T0);
        store16(out, mix16(_mm512_loadu_si512(a + k), _mm512_loadu_si512(b + k), wm, wm), blend, k);
    }
    return k;
}

// Sixteen lanes of a table: when their texels lie within 32 of the row (any
// scale down to a half), two loads and two permutes; otherwise gathers.
// readable: the texels of v that may be read.
A_SAMPLER_AVX512 inline void tableLanes16(const uint32_t* v, int readable, const int32_t* xa,
                                          const int32_t* xb, __m512i& a, __m512i& b) {
    const __m512i ia = _mm512_loadu_si512(xa), ib = _mm512_loadu_si512(xb);
    const int lo = std::min(xa[0], xa[15]), hi = std::max(xb[0], xb[15]);
    if (hi - lo < 32 && lo + 32 <= readable) {
        const __m512i w0 = _mm512_loadu_si512(v + lo), w1 = _mm512_loadu_si512(v + lo + 16);
        const __m512i base = _mm512_set1_epi32(lo);
        a = _mm512_permutex2var_epi32(w0, _mm512_sub_epi32(ia, base), w1);
        b = _mm512_permutex2var_epi32(w0, _mm512_sub_epi32(ib, base), w1);
        return;
    }
    // The masked forms with a zero source: the plain ones start from an
    // undefined register, which the compiler warns about.
    a = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, ia, v, 4);
    b = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, ib, v, 4);
}

A_SAMPLER_AVX512 int lerpTableAvx512(uint32_t* out, const uint32_t* v, int readable, const int32_t* xa,
                                     const int32_t* xb, const uint16_t* wlo, const uint16_t* whi, int n,
                                     const FusedBlend* blend = nullptr) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        __m512i x, y;
        if (xa[k] == xa[k + 15] && xb[k] == xb[k + 15]) {
            // One pair of texels for all sixteen (a picture stretched wide).
            x = _mm512_set1_epi32(int(v[xa[k]]));
            y = _mm512_set1_epi32(int(v[xb[k]]));
        } else {
            tableLanes16(v, readable, xa + k, xb + k, x, y);
        }
        store16(out, mix16(x, y, _mm512_loadu_si512(wlo + 2 * k), _mm512_loadu_si512(whi + 2 * k)), blend, k);
    }
    return k;
}

A_SAMPLER_AVX512 int gatherTableAvx512(uint32_t* out, const uint32_t* v, int readable, const int32_t* xa,
                                       int n) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        __m512i x, y;
        tableLanes16(v, readable, xa + k, xa + k, x, y);
        _mm512_storeu_si512(out + k, x);
    }
    return k;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

constexpr int kPad = 40;
constexpr int kReuseWidth = 64;

} // namespace

void aAxisSampler::prepare(const aSampler& sampler, int n, double tx0, double dtx,
                           const aClearBlocks* clear) {
    m_s = sampler;
    m_clear = clear;
    m_n = n;
    const Fixed f = fixedRow(sampler.m_linear, tx0, 0.0, dtx, 0.0);
    // The tables only grow: a draw of a small picture between two large ones
    // costs no refill.
    const auto fit = [](auto& v, size_t size) {
        if (v.size() < size) {
            v.resize(size);
        }
    };
    fit(m_xa, size_t(n) + 8);
    fit(m_xb, size_t(n) + 8);
    fit(m_w, size_t(n) + 8);
    fit(m_out, size_t(n) + 8);
    // The weights as the vector kernels take them: per block of four pixels
    // p0..p3, the low half holds p0's weight four times then p1's, the high
    // half p2's then p3's (in mulhrs form, see mixWeight); a block short of
    // four holds 0 for the rest.
    fit(m_wlo, size_t(n + 16) * 2);
    fit(m_whi, size_t(n + 16) * 2);
    std::fill(m_wlo.begin() + (n / 4) * 8, m_wlo.begin() + (n / 4) * 8 + 8, uint16_t(0));
    std::fill(m_whi.begin() + (n / 4) * 8, m_whi.begin() + (n / 4) * 8 + 8, uint16_t(0));
    const int x0 = sampler.m_x0, x1 = sampler.m_x1;
    const bool linear = sampler.m_linear;
    // The positions run one way, so the first and last samples bound the
    // texels read.
    const auto texelA = [&](int64_t fx) { return int(std::clamp<int64_t>(fx >> 16, x0, x1)); };
    const auto texelB = [&](int64_t fx) {
        return linear ? int(std::clamp<int64_t>((fx >> 16) + 1, x0, x1)) : texelA(fx);
    };
    const int64_t lastFx = f.fx0 + int64_t(std::max(n - 1, 0)) * f.dfx;
    const int cmin = n > 0 ? std::min(texelA(f.fx0), texelA(lastFx)) : x1;
    const int cmax = n > 0 ? std::max(texelB(f.fx0), texelB(lastFx)) : x0;
    // The samples whose texel pair the texture's edges do not hold back
    // (one run, as the positions run one way). The tables are written
    // through local pointers, and the bounds kept in locals: the compiler
    // would otherwise read the members again after every store.
    int inside0 = n, inside1 = 0;
    int32_t* const tableA = m_xa.data();
    int32_t* const tableB = m_xb.data();
    uint32_t* const weights = m_w.data();
    uint16_t* const wlo = m_wlo.data();
    uint16_t* const whi = m_whi.data();
    int64_t fx = f.fx0;
    for (int k = 0; k < n; ++k, fx += f.dfx) {
        const bool in = (fx >> 16) >= x0 && (fx >> 16) < x1;
        inside0 = in && k < inside0 ? k : inside0;
        inside1 = in ? k + 1 : inside1;
        tableA[k] = texelA(fx) - cmin;
        tableB[k] = texelB(fx) - cmin;
        const uint32_t w = linear ? weightOf(fx) : 0;
        weights[k] = w | (w << 16);
    }
    // The weights as the vector kernels take them (see above), a block of
    // four samples at a time.
    for (int b = 0; 4 * b < n; ++b) {
        uint16_t lanes[4] = {};
        for (int j = 0; j < 4 && 4 * b + j < n; ++j) {
            lanes[j] = uint16_t(std::min<uint32_t>((weights[4 * b + j] & 0xFFFF) << 7, 0x7FFF));
        }
        for (int j = 0; j < 4; ++j) {
            wlo[8 * b + j] = lanes[0];
            wlo[8 * b + 4 + j] = lanes[1];
            whi[8 * b + j] = lanes[2];
            whi[8 * b + 4 + j] = lanes[3];
        }
    }
    m_cmin = cmin;
    m_cmax = std::max(cmax, cmin);
    // Unit steps (the whole row shifted by a fraction of a texel, or not at
    // all) inside the edges: the texels follow one another with one weight.
    m_contiguous = f.dfx == 65536 && n > 0 && (!linear || (inside0 == 0 && inside1 == n));
    if (m_contiguous && !linear) {
        m_contiguous = m_xa[size_t(n) - 1] == m_xa[0] + n - 1;
    }
    // Drawn twice its size across: between the edges, sample pairs read one
    // texel pair further each, with two weights in turn.
    m_doubleFrom = m_doubleTo = 0;
    if (linear && f.dfx == 32768 && inside0 < inside1) {
        m_doubleFrom = inside0;
        m_doubleTo = inside1;
    }
    // Groups of eight that read texel pairs within 9 texels of their first.
    m_pairs.assign(size_t(n) / 8 + 1, 0);
    for (int k = 7; k < n; k += 8) {
        const int32_t* xa = tableA + k - 7;
        const int32_t* xb = tableB + k - 7;
        bool pairs = xa[7] - xa[0] <= 7;
        for (int j = 0; j < 8 && pairs; ++j) {
            pairs = xb[j] == xa[j] + 1 && xa[j] >= xa[0];
        }
        m_pairs[size_t(k) / 8] = pairs ? 1 : 0;
    }
    // Room for the vector kernels to read a whole window past the last texel.
    const size_t width = size_t(m_cmax - m_cmin + 1) + kPad;
    for (auto& r : m_rows) {
        fit(r, width);
    }
    fit(m_blend, width);
    m_rowY[0] = m_rowY[1] = -1;
    m_lastYa = m_lastYb = -1;
    m_last = nullptr;
    m_outFrom.clear();
    m_spansBy0 = m_spansBy1 = -1;
}

const uint32_t* aAxisSampler::sourceRow(int y, int slot) {
    const aSampler& s = *m_s;
    const uint8_t* row = s.m_data + size_t(y) * s.m_pitch + size_t(m_cmin) * a_formatBytes(s.m_format);
    if (s.m_format == A_FMT_A8R8G8B8) {
        return reinterpret_cast<const uint32_t*>(row);
    }
    for (int k = 0; k < 2; ++k) {
        if (m_rowY[k] == y) {
            return m_rows[k].data();
        }
    }
    a_convertRow(m_rows[slot].data(), row, s.m_format, m_cmax - m_cmin + 1);
    m_rowY[slot] = y;
    return m_rows[slot].data();
}

const uint32_t* aAxisSampler::row(double ty0) {
    return sample(ty0, nullptr, 0xFFFFFFFFu, nullptr, nullptr);
}

void aAxisSampler::blendRow(double ty0, uint32_t* target, uint32_t colour, const aBlendOp& op) {
    if (m_clear && blendUnclear(ty0, target, colour, op)) {
        return;
    }
    int done = 0;
    const uint32_t* p = sample(ty0, target, colour, &op, &done);
    a_blendSpan(target + done, p + done, m_n - done, colour, op);
}

aAxisSampler::Rows aAxisSampler::rowsAt(double ty0) const {
    const aSampler& s = *m_s;
    const Fixed f = fixedRow(s.m_linear, 0.0, ty0, 0.0, 0.0);
    const int64_t iy = f.fy0 >> 16;
    Rows r;
    r.ya = int(std::clamp<int64_t>(iy, s.m_y0, s.m_y1));
    r.yb = s.m_linear ? int(std::clamp<int64_t>(iy + 1, s.m_y0, s.m_y1)) : r.ya;
    r.wy = s.m_linear && r.ya != r.yb ? weightOf(f.fy0) : 0;
    return r;
}

bool aAxisSampler::blendUnclear(double ty0, uint32_t* target, uint32_t colour, const aBlendOp& op) {
    // Runs of samples whose texels (on the one or two texture rows read)
    // all lie in clear blocks: their blend leaves the target as it is.
    constexpr int kRun = 32; // a multiple of the widest kernel's group
    const Rows r = rowsAt(ty0);
    const int y0 = std::min(r.ya, r.yb), y1 = std::max(r.ya, r.yb);
    // The blocks answer for whole block rows: rows in the same ones as the
    // last row take its runs.
    const int by0 = y0 >> aClearBlocks::kShift, by1 = y1 >> aClearBlocks::kShift;
    if (by0 != m_spansBy0 || by1 != m_spansBy1) {
        m_spansBy0 = by0;
        m_spansBy1 = by1;
        const auto clear = [&](int k0, int k1) {
            const int last = k1 - 1;
            const int c0 = std::min(m_xa[size_t(k0)], m_xa[size_t(last)]) + m_cmin;
            const int c1 = std::max(m_xb[size_t(k0)], m_xb[size_t(last)]) + m_cmin;
            return m_clear->clear(c0, y0, c1, y1);
        };
        m_anyClearRun = false;
        m_spans.clear();
        for (int k = 0; k < m_n; k += kRun) {
            const int end = std::min(m_n, k + kRun);
            if (clear(k, end)) {
                m_anyClearRun = true;
                continue;
            }
            a_joinRun(m_spans, k, end);
        }
    }
    if (!m_anyClearRun) {
        return false; // the whole row, as it may repeat
    }
    // The samples of each span alone; the row kept for repeats is gone.
    m_last = nullptr;
    m_lastYa = m_lastYb = -1;
    m_outFrom.clear();
    for (const auto& [k0, k1] : m_spans) {
        const int c0 = std::min(m_xa[size_t(k0)], m_xa[size_t(k1 - 1)]);
        const int c1 = std::max(m_xb[size_t(k0)], m_xb[size_t(k1 - 1)]);
        const uint32_t* v = texels(r, c0, c1 + 1);
        int done = 0;
        const uint32_t* p = across(v, r, k0, k1, target, colour, &op, &done);
        a_blendSpan(target + k0 + done, p + k0 + done, k1 - k0 - done, colour, op);
    }
    return true;
}

const uint32_t* aAxisSampler::texels(const Rows& r, int c0, int c1) {
    if (r.wy == 0) {
        return sourceRow(r.ya, 0);
    }
    if (r.wy == 256) {
        return sourceRow(r.yb, 1);
    }
    // Keep the row that stays for the next texture row in its slot.
    const int slotA = m_rowY[1] == r.ya ? 1 : 0;
    const uint32_t* a = sourceRow(r.ya, slotA) + c0;
    const uint32_t* b = sourceRow(r.yb, 1 - slotA) + c0;
    uint32_t* blended = m_blend.data() + c0;
    const int width = c1 - c0;
    int done = 0;
#ifdef A_SAMPLER_X86
    const int level = a_simdLevel();
    if (level >= 3) {
        done = lerpRowsAvx512(blended, a, b, width, r.wy);
    }
    if (level >= 2) {
        done += lerpRowsAvx2(blended + done, a + done, b + done, width - done, r.wy);
    }
    if (level >= 1) {
        done += lerpRowsSse2(blended + done, a + done, b + done, width - done, r.wy);
    }
#endif
    lerpRowsScalar(blended, a, b, done, width, r.wy);
    return m_blend.data();
}

const uint32_t* aAxisSampler::across(const uint32_t* v, const Rows& r, int k0, int k1, uint32_t* target,
                                     uint32_t colour, const aBlendOp* op, int* blended) {
    const aSampler& s = *m_s;
    // The kernels may read past the texels in our own buffers, not past a
    // texture row read in place.
    const bool own = s.m_format != A_FMT_A8R8G8B8 || (r.wy != 0 && r.wy != 256);
    const int readable = (m_cmax - m_cmin + 1) + (own ? kPad : 0);
    const int n = k1 - k0;
    uint32_t* out = m_out.data() + k0;
    const uint32_t w = m_w[0] & 0xFFFF;
    if (m_contiguous && (w == 0 || w == 256)) {
        // Whole texels: the row itself.
        return v + m_xa[0] + (w == 256 ? 1 : 0);
    }
#ifdef A_SAMPLER_X86
    const int level = a_simdLevel();
    // Rows are blended as they are mixed, without a second pass.
    FusedBlend fused{target ? target + k0 : nullptr, colour, op};
    const FusedBlend* fuse = target && op->kind != aBlendOp::General && level >= 2 ? &fused : nullptr;
#else
    (void)target, (void)colour, (void)op, (void)blended;
#endif
    int done = 0;
    if (m_contiguous) {
        const uint32_t* a = v + m_xa[0] + k0;
#ifdef A_SAMPLER_X86
        if (level >= 3) {
            done = lerpRowsAvx512(out, a, a + 1, n, w, fuse);
            if (fuse) {
                *blended = done;
            }
        }
        if (level >= 2) {
            FusedBlend rest{fuse ? fused.target + done : nullptr, colour, op};
            done += lerpRowsAvx2(out + done, a + done, a + 1 + done, n - done, w, fuse ? &rest : nullptr);
            if (fuse) {
                *blended = done;
            }
        }
        if (level >= 1) {
            done += lerpRowsSse2(out + done, a + done, a + 1 + done, n - done, w);
        }
#endif
        lerpRowsScalar(out, a, a + 1, done, n, w);
    } else if (s.m_linear) {
        const int32_t* xa = m_xa.data() + k0;
        const int32_t* xb = m_xb.data() + k0;
#ifdef A_SAMPLER_X86
        if (level >= 3) {
            done = lerpTableAvx512(out, v, readable, xa, xb, m_wlo.data() + 2 * k0, m_whi.data() + 2 * k0, n,
                                   fuse);
            if (fuse) {
                *blended = done;
            }
        }
        if (level >= 2) {
            // Groups start at multiples of 8 from done (a multiple of 16).
            const auto table = [&](int end) {
                FusedBlend rest{fuse ? fused.target + done : nullptr, colour, op};
                done += lerpTableAvx2(out + done, v, readable, xa + done, xb + done,
                                      m_wlo.data() + 2 * (k0 + done), m_whi.data() + 2 * (k0 + done),
                                      m_pairs.data() + (k0 + done) / 8, end - done, fuse ? &rest : nullptr);
            };
            // Drawn twice its size: the samples between the ends that the
            // texture's edges hold back go sixteen at a time (k0 is even).
            const int from = std::max(0, (m_doubleFrom - k0 + 7) & ~7);
            const int to = std::min(k1, m_doubleTo) - k0;
            if (level == 2 && done == 0 && from + 16 <= to) {
                table(from);
                if (done == from) {
                    FusedBlend rest{fuse ? fused.target + done : nullptr, colour, op};
                    const int a = k0 + done;
                    done += lerpDoubleAvx2(out + done, v, readable, m_xa[size_t(a)],
                                           m_xa[size_t(a) + 1] - m_xa[size_t(a)], m_w[size_t(a)] & 0xFFFF,
                                           m_w[size_t(a) + 1] & 0xFFFF, to - done, fuse ? &rest : nullptr);
                }
            }
            table(n);
            if (fuse) {
                *blended = done;
            }
        }
#endif
        lerpTableScalar(out, v, xa, xb, m_w.data() + k0, done, n);
    } else {
        const int32_t* xa = m_xa.data() + k0;
#ifdef A_SAMPLER_X86
        if (level >= 3) {
            done = gatherTableAvx512(out, v, readable, xa, n);
        }
        if (level >= 2) {
            done += gatherTableAvx2(out + done, v, readable, xa + done, n - done);
        }
#endif
        for (int k = done; k < n; ++k) {
            out[k] = v[xa[k]];
        }
    }
    return m_out.data();
}

const uint32_t* aAxisSampler::sample(double ty0, uint32_t* target, uint32_t colour, const aBlendOp* op,
                                     int* blended) {
    const Rows r = rowsAt(ty0);
    if (m_last && r.ya == m_lastYa && r.yb == m_lastYb && r.wy == m_lastWy) {
        return m_last;
    }
    m_lastYa = r.ya;
    m_lastYb = r.yb;
    m_lastWy = r.wy;
    const int width = m_cmax - m_cmin + 1;
    // One row of texels, mixed down the column first, then across.
    const uint32_t* v = texels(r, 0, width);
    const uint32_t w = m_w[0] & 0xFFFF;
    if (!(m_contiguous && (w == 0 || w == 256))) {
        // A narrow source (a small picture stretched wide) often mixes down
        // to the same texels as on the row before: then the row is the same too.
        if (width <= kReuseWidth && m_outFrom.size() == size_t(width) &&
            std::equal(v, v + width, m_outFrom.begin())) {
            m_last = m_out.data();
            return m_last;
        }
        if (width <= kReuseWidth) {
            m_outFrom.assign(v, v + width);
        }
    }
    m_last = across(v, r, 0, m_n, target, colour, op, blended);
    return m_last;
}
