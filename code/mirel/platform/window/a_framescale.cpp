#include "mirel/platform/window/a_framescale.h"

#include "mirel/base/a_simd.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define A_FRAMESCALE_X86 1
#endif

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// Two pixels as their eight channels, and the channels widened for mixing.
typedef uint8_t aChannels8 __attribute__((vector_size(8)));
typedef uint16_t aChannels16 __attribute__((vector_size(16)));

// Two pixels of a and two of b, each channel mixed with the weight of b out
// of 256 that w holds for it.
inline void mixTwo(uint32_t* out, const uint32_t a[2], const uint32_t b[2], aChannels16 w) {
    aChannels8 x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const aChannels16 wide =
        __builtin_convertvector(x, aChannels16) * (256 - w) + __builtin_convertvector(y, aChannels16) * w;
    const aChannels8 mixed = __builtin_convertvector(wide >> 8, aChannels8);
    std::memcpy(out, &mixed, sizeof mixed);
}

// One pixel of a and one of b mixed with b's weight w out of 256.
inline uint32_t mixOne(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

#ifdef A_FRAMESCALE_X86
// Eight pixels of a and eight of b, each channel mixed as mixOne does it,
// with b's weight w (0..255) in both 16-bit halves of each pixel's lane. The
// channels are mixed where they lie: the even bytes masked, the odd ones
// shifted down, and the odd results taken from the high bytes as they are.
__attribute__((target("avx2"))) inline __m256i mixEight(__m256i a, __m256i b, __m256i w) {
    const __m256i even = _mm256_set1_epi16(0x00FF);
    const __m256i v = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i e = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, even), v),
                                       _mm256_mullo_epi16(_mm256_and_si256(b, even), w));
    const __m256i o = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), v),
                                       _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), w));
    return _mm256_or_si256(_mm256_srli_epi16(e, 8), _mm256_andnot_si256(even, o));
}

// Eight pixels of a and eight of b mixed as mixOne does it, with one weight
// w (1..255) held as the byte pair (256 - w, w) in every 16-bit lane of w:
// with the channels taken 128 down as signed bytes, each lane pairs (a, b)
// and sums both products at once; the sum, less 128 x 256, fits 16 bits.
__attribute__((target("avx2"))) inline __m256i mixPairs(__m256i a, __m256i b, __m256i w) {
    const __m256i flip = _mm256_set1_epi8(char(0x80)), back = _mm256_set1_epi16(short(0x8000));
    const __m256i ax = _mm256_xor_si256(a, flip), bx = _mm256_xor_si256(b, flip);
    const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpacklo_epi8(ax, bx)), back);
    const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpackhi_epi8(ax, bx)), back);
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// Two rows mixed with one weight (1..255), eight pixels at a time; returns
// how many pixels it made (the rest is left to the plain loop). A row that
// starts on a 32-byte boundary is written past the caches: the window's
// pixels are read by the display, not here.
__attribute__((target("avx2"))) size_t mixRowsAvx2(uint32_t* out, const uint32_t* upper,
                                                   const uint32_t* lower, size_t count, uint32_t weight) {
    const __m256i w = _mm256_set1_epi16(short(weight << 8 | (256 - weight)));
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(out) & 31) == 0) {
        for (; i + 8 <= count; i += 8) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), mixPairs(a, b, w));
        }
        _mm_sfence();
        return i;
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mixPairs(a, b, w));
    }
    return i;
}

// A row copied, eight pixels at a time past the caches where it starts on
// a 32-byte boundary; returns how many pixels it copied.
__attribute__((target("avx2"))) size_t streamRowAvx2(uint32_t* out, const uint32_t* in, size_t count) {
    if ((reinterpret_cast<uintptr_t>(out) & 31) != 0)
        return 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    _mm_sfence();
    return i;
}

// The first groups of eight of a scaled row: each group's pixels pick their
// left and right frame pixels out of the eight from the group's first column
// and the eight after it (see aFrameScaler's group tables).
__attribute__((target("avx2"))) void scaleGroupsAvx2(uint32_t* out, const uint32_t* source, size_t groups,
                                                     const int32_t* columns, const int32_t* left,
                                                     const int32_t* right, const uint32_t* weights) {
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t* window = source + columns[8 * g];
        const __m256i a =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + 8 * g)));
        const __m256i b =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 1)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + 8 * g)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 8 * g),
            mixEight(a, b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * g))));
    }
}
#endif

// A frame row into the window's pixels.
void copyRow(uint32_t* out, const uint32_t* in, size_t count) {
    size_t i = 0;
#ifdef A_FRAMESCALE_X86
    if (a_simdLevel() >= 2)
        i = streamRowAvx2(out, in, count);
#endif
    std::memcpy(out + i, in + i, (count - i) * sizeof(uint32_t));
}

// Where the centre of target pixel i of n lands among m frame pixels: the
// frame pixel on its left (or at it) and the weight of the next one, 0..255.
void sampleAt(int32_t i, int32_t n, int32_t m, int32_t& first, uint32_t& weight) {
    const int64_t at = (int64_t(2 * i + 1) * m * 256) / (int64_t(2) * n) - 128;
    if (at <= 0) {
        first = 0;
        weight = 0;
        return;
    }
    first = int32_t(at >> 8);
    weight = uint32_t(at & 255);
    if (first >= m - 1) {
        first = m - 1;
        weight = 0;
    }
}

// Blackens the part of the rectangle inside the target.
void fill(const aPixels& target, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left = std::max(left, 0);
    right = std::min(right, target.width);
    if (left >= right)
        return;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, target.height); ++y) {
        uint32_t* row = target.pixels + size_t(y) * size_t(target.pitch);
        std::fill(row + left, row + right, kBlack);
    }
}

} // namespace

const uint32_t* aFrameScaler::scaledRow(const aConstPixels& frame, int32_t row, int slot, int32_t from,
                                        int32_t to) {
    const uint32_t* source = frame.pixels + size_t(row) * size_t(frame.pitch);
    if (m_width == frame.width)
        return source;
    std::vector<uint32_t>& out = m_rows[slot];
    if (m_rowOf[slot] == row && m_rowFrom[slot] <= from && m_rowTo[slot] >= to)
        return out.data();
    out.resize(size_t(m_width));
    size_t i = size_t(from);
    const size_t n = size_t(to);
#ifdef A_FRAMESCALE_X86
    if (m_groups > 0 && a_simdLevel() >= 2 && i < 8 * m_groups) {
        const size_t first = i / 8, last = std::min(m_groups, (n + 7) / 8);
        if (first < last) {
            const size_t at = 8 * first;
            scaleGroupsAvx2(out.data() + at, source, last - first, m_columns.data() + at,
                            m_groupLeft.data() + at, m_groupRight.data() + at, m_weights.data() + at);
            i = 8 * last;
        }
    }
#endif
    for (; i + 2 <= n; i += 2) {
        const int32_t c0 = m_columns[i], c1 = m_columns[i + 1];
        const uint32_t left[2] = {source[c0], source[c1]};
        const uint32_t right[2] = {source[c0 + m_steps[i]], source[c1 + m_steps[i + 1]]};
        // Each pixel's weight fills both halves of its two 32-bit lanes.
        const uint32_t lanes[4] = {m_weights[i], m_weights[i], m_weights[i + 1], m_weights[i + 1]};
        aChannels16 w;
        std::memcpy(&w, lanes, sizeof w);
        mixTwo(&out[i], left, right, w);
    }
    for (; i < n; ++i)
        out[i] = mixOne(source[m_columns[i]], source[m_columns[i] + m_steps[i]], m_weights[i] & 0xFFFFu);
    m_rowOf[slot] = row;
    m_rowFrom[slot] = from;
    m_rowTo[slot] = to;
    return out.data();
}

aPlatformRect aFrameScaler::put(const aConstPixels& frame, const aPixels& target, const aPlatformRect& area,
                                const uint8_t* changedRows, const aRowSpan* changedSpans) {
    const aPlatformRect whole{0, 0, target.width, target.height};
    if (!target.pixels || target.width <= 0 || target.height <= 0)
        return aPlatformRect{};
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || area.width() <= 0 || area.height() <= 0) {
        fill(target, 0, 0, target.width, target.height);
        m_lastTarget = nullptr;
        return whole;
    }
    // The target still holds the last frame when nothing but the frame's
    // pixels changed: only the rows drawn from changed frame rows are made.
    const bool again = m_lastTarget == target.pixels && m_lastTargetWidth == target.width &&
                       m_lastTargetHeight == target.height && m_lastPitch == target.pitch &&
                       m_lastArea.left == area.left && m_lastArea.top == area.top &&
                       m_lastArea.right == area.right && m_lastArea.bottom == area.bottom &&
                       m_lastWidth == frame.width && m_lastHeight == frame.height;
    m_lastTarget = target.pixels;
    m_lastTargetWidth = target.width;
    m_lastTargetHeight = target.height;
    m_lastPitch = target.pitch;
    m_lastArea = area;
    m_lastWidth = frame.width;
    m_lastHeight = frame.height;
    if (!again) {
        // The bars around the picture.
        fill(target, 0, 0, target.width, area.top);
        fill(target, 0, area.bottom, target.width, target.height);
        fill(target, 0, area.top, area.left, area.bottom);
        fill(target, area.right, area.top, target.width, area.bottom);
    }
    // The part of the area inside the target, and the rows made.
    const int32_t x0 = std::max(area.left, 0), x1 = std::min(area.right, target.width);
    const int32_t y0 = std::max(area.top, 0), y1 = std::min(area.bottom, target.height);
    aPlatformRect made{x1, 0, x0, 0};
    const auto madeRow = [&](int32_t y, int32_t left, int32_t right) {
        if (made.bottom == 0)
            made.top = y;
        made.bottom = y + 1;
        made.left = std::min(made.left, left);
        made.right = std::max(made.right, right);
    };
    const size_t skip = size_t(x0 - area.left), count = size_t(std::max(x1 - x0, 0));
    // The columns of frame row r that may have changed.
    const auto span = [&](int32_t r) {
        return again && changedRows && changedSpans ? changedSpans[r] : aRowSpan{0, frame.width};
    };

    if (area.width() == frame.width && area.height() == frame.height) {
        // The frame's own size: the target itself holds the last frame, and
        // each row is copied where it differs (compared with it unless the
        // caller flagged the rows).
        std::vector<uint32_t>().swap(m_last);
        for (int32_t y = y0; y < y1 && count > 0; ++y) {
            const int32_t r = y - area.top;
            const aRowSpan columns = span(r);
            const int32_t from = std::max(columns.x0, int32_t(skip));
            const int32_t to = std::min(columns.x1, int32_t(skip + count));
            const uint32_t* source = frame.pixels + size_t(r) * size_t(frame.pitch) + from;
            uint32_t* out = target.pixels + size_t(y) * size_t(target.pitch) + x0 + (from - int32_t(skip));
            if (from >= to || (again && (changedRows ? !changedRows[r]
                                                     : std::memcmp(source, out, size_t(to - from) * 4) == 0)))
                continue;
            copyRow(out, source, size_t(to - from));
            madeRow(y, x0 + from - int32_t(skip), x0 + to - int32_t(skip));
        }
        return again ? made : whole;
    }

    bool anyChanged = !again;
    if (again && changedRows) {
        // The caller's flags are taken as they are: the rows are made from
        // the frame itself, and the kept copy falls behind.
        m_changed.assign(changedRows, changedRows + frame.height);
        anyChanged = std::any_of(m_changed.begin(), m_changed.end(), [](uint8_t c) { return c != 0; });
        m_lastKept = false;
    } else {
        // Each row is compared with the kept copy (when it is the last
        // frame) and kept where it differs.
        const bool compare = again && m_lastKept;
        const size_t rowBytes = size_t(frame.width) * sizeof(uint32_t);
        m_last.resize(size_t(frame.width) * size_t(frame.height));
        m_changed.assign(size_t(frame.height), compare ? 0 : 1);
        anyChanged = !compare;
        for (int32_t r = 0; r < frame.height; ++r) {
            const uint32_t* source = frame.pixels + size_t(r) * size_t(frame.pitch);
            uint32_t* kept = m_last.data() + size_t(r) * size_t(frame.width);
            if (compare && std::memcmp(source, kept, rowBytes) == 0)
                continue;
            std::memcpy(kept, source, rowBytes);
            m_changed[size_t(r)] = 1;
            anyChanged = true;
        }
        m_lastKept = true;
    }
    if (!anyChanged)
        return aPlatformRect{};

    if (m_width != area.width() || m_frameWidth != frame.width) {
        m_width = area.width();
        m_frameWidth = frame.width;
        m_columns.resize(size_t(m_width));
        m_steps.resize(size_t(m_width));
        m_weights.resize(size_t(m_width));
        m_groupLeft.resize(size_t(m_width));
        m_groupRight.resize(size_t(m_width));
        for (int32_t i = 0; i < m_width; ++i) {
            uint32_t weight = 0;
            sampleAt(i, m_width, frame.width, m_columns[size_t(i)], weight);
            m_steps[size_t(i)] = weight ? 1 : 0; // the last column has no right neighbour
            m_weights[size_t(i)] = weight * 0x10001u;
        }
        // The groups of eight target columns, from the first, whose frame
        // pixels all lie among the nine from the group's first column (a
        // frame enlarged, not one made smaller), short of the frame's end.
        m_groups = 0;
        for (size_t g = 0; 8 * g + 8 <= size_t(m_width); ++g) {
            const int32_t first = m_columns[8 * g];
            if (m_columns[8 * g + 7] - first > 7 || first + 9 > frame.width)
                break;
            for (size_t k = 8 * g; k < 8 * g + 8; ++k) {
                m_groupLeft[k] = m_columns[k] - first;
                // The right one from the window a column on; a column
                // without a right neighbour has weight 0, and any pixel does.
                m_groupRight[k] = std::max(m_columns[k] + m_steps[k] - first - 1, 0);
            }
            m_groups = g + 1;
        }
    }
    m_rowOf[0] = m_rowOf[1] = -1; // a new frame

    if (count == 0)
        return again ? made : whole;
    const aConstPixels kept =
        m_lastKept ? aConstPixels{m_last.data(), frame.width, frame.height, frame.width} : frame;
    for (int32_t y = y0; y < y1; ++y) {
        int32_t row = 0;
        uint32_t weight = 0;
        sampleAt(y - area.top, area.height(), frame.height, row, weight);
        // The frame columns that changed on the rows sampled, and the area's
        // columns that sample them, in whole groups of eight.
        int32_t s0 = frame.width, s1 = 0;
        for (const int32_t r : {row, weight ? row + 1 : row}) {
            if (m_changed[size_t(r)]) {
                s0 = std::min(s0, span(r).x0);
                s1 = std::max(s1, span(r).x1);
            }
        }
        if (s0 >= s1)
            continue;
        const int32_t c0 =
            int32_t(std::lower_bound(m_columns.begin(), m_columns.end(), s0 - 1) - m_columns.begin()) & ~7;
        const int32_t c1 = std::min(
            m_width,
            (int32_t(std::lower_bound(m_columns.begin(), m_columns.end(), s1) - m_columns.begin()) + 7) & ~7);
        const int32_t from = std::max(c0, int32_t(skip)), to = std::min(c1, int32_t(skip + count));
        if (from >= to)
            continue;
        const size_t n = size_t(to - from);
        madeRow(y, x0 + from - int32_t(skip), x0 + to - int32_t(skip));
        uint32_t* out = target.pixels + size_t(y) * size_t(target.pitch) + x0 + (from - int32_t(skip));
        // The two scaled rows take turns in the slots as the rows go down.
        const uint32_t* upper = scaledRow(kept, row, row & 1, c0, c1) + from;
        if (!weight) {
            copyRow(out, upper, n);
            continue;
        }
        const uint32_t* lower = scaledRow(kept, row + 1, (row + 1) & 1, c0, c1) + from;
        const aChannels16 w = aChannels16{} + uint16_t(weight);
        size_t i = 0;
#ifdef A_FRAMESCALE_X86
        if (a_simdLevel() >= 2)
            i = mixRowsAvx2(out, upper, lower, n, weight);
#endif
        for (; i + 2 <= n; i += 2)
            mixTwo(out + i, upper + i, lower + i, w);
        for (; i < n; ++i)
            out[i] = mixOne(upper[i], lower[i], weight);
    }
    return again ? made : whole;
}

void aFrameScaler::forget() {
    m_lastTarget = nullptr;
}
