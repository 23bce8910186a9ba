#include "mirel/platform/graphics/a_framecomparer.h"

#include "mirel/platform/graphics/a_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
aBlendOp blendOf(const aDrawState& s) {
    return a_blendOp(s.alphaBlend != 0, int(s.srcBlend), int(s.destBlend));
}
} // namespace

// ---- logging -----------------------------------------------------------------

void aFrameComparer::spoil() {
    m_now.clear();
    m_nowComplete = false;
}

bool aFrameComparer::log(const aDrawRecord& record, const aVertex* const* vertices, uint32_t count) {
    if (!logging()) {
        spoil(); // the next frame is drawn whole
        return false;
    }
    aDrawRecord& r = m_now.records.emplace_back(record);
    if (r.kind == aDrawRecord::Clear) {
        // A clear depends on its viewport and colour alone.
        r.state.alphaBlend = r.state.srcBlend = r.state.destBlend = r.state.magFilter = r.state.minFilter = 0;
    }
    r.first = uint32_t(m_now.vertices.size());
    r.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        m_now.vertices.push_back(*vertices[i]);
    }
    r.rows = reach(r, m_now, false);
    r.cols = reach(r, m_now, true);
    return m_holding;
}

void aFrameComparer::stopHolding() {
    m_holding = false;
    ++m_mark;
}

void aFrameComparer::presented() {
    // The next frame is held when this one, now the shown one, is complete.
    std::swap(m_shown, m_now);
    m_now.clear();
    m_holding = m_on && m_nowComplete;
    m_nowComplete = true;
    ++m_mark;
}

void aFrameComparer::forget() {
    m_holding = false;
    m_now.clear();
    m_nowComplete = true;
    ++m_mark;
}

bool aFrameComparer::alike(const aDrawRecord& a, const Log& al, const aDrawRecord& b, const Log& bl) {
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const aDrawState &s = a.state, &t = b.state;
    if (a.kind != b.kind || s.reference != t.reference || s.viewport.x != t.viewport.x ||
        s.viewport.y != t.viewport.y || s.viewport.width != t.viewport.width ||
        s.viewport.height != t.viewport.height || s.alphaBlend != t.alphaBlend || s.srcBlend != t.srcBlend ||
        s.destBlend != t.destBlend || s.magFilter != t.magFilter || s.minFilter != t.minFilter ||
        a.type != b.type || a.content != b.content || a.colour != b.colour || a.src.left != b.src.left ||
        a.src.top != b.src.top || a.src.right != b.src.right || a.src.bottom != b.src.bottom ||
        bits(a.ox) != bits(b.ox) || bits(a.oy) != bits(b.oy) || a.count != b.count) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (bits(a.m[i]) != bits(b.m[i])) {
            return false;
        }
    }
    // aVertex is seven 32-bit fields without padding: compared as bytes.
    return a.count == 0 || std::memcmp(al.vertices.data() + a.first, bl.vertices.data() + b.first,
                                       sizeof(aVertex) * a.count) == 0;
}

aFrameComparer::Range aFrameComparer::reach(const aDrawRecord& r, const Log& log, bool columns) {
    const aViewport& v = r.state.viewport;
    const int64_t first = columns ? v.x : v.y;
    const int64_t last = first + (columns ? v.width : v.height);
    double lo = 0.0, hi = 0.0;
    bool known = true;
    const auto take = [&](double at, bool start) {
        known = known && std::isfinite(at) && std::fabs(at) < 1e9;
        lo = start ? at : std::min(lo, at);
        hi = start ? at : std::max(hi, at);
    };
    switch (r.kind) {
    case aDrawRecord::Clear:
        return Range{first, last};
    case aDrawRecord::Vertices:
        if (r.count == 0) {
            return Range{0, 0};
        }
        for (uint32_t i = 0; i < r.count; ++i) {
            const aVertex& p = log.vertices[r.first + i];
            take(columns ? p.x : p.y, i == 0);
        }
        break;
    case aDrawRecord::Quad: {
        const double w = double(r.src.right) - r.src.left;
        double top = 0.0, bottom = double(r.src.bottom) - r.src.top;
        // Of a texture whose clear blocks are made, under a blend that clear
        // texels leave the target under, only the texture rows holding a
        // texel of alpha above 0, and half a texel more on each side than
        // any filter reads around them.
        const aBlendOp op = blendOf(r.state);
        const aClearBlocks* clear =
            !columns && r.texture && (op.kind == aBlendOp::Normal || op.kind == aBlendOp::Add)
                ? r.texture->madeClearBlocks()
                : nullptr;
        if (clear && r.src.top >= 0 && r.src.bottom <= int32_t(r.texture->height()) && bottom > 0.0) {
            int firstRow = 0, lastRow = 0;
            if (!clear->contentRows(r.src.top, r.src.bottom, firstRow, lastRow)) {
                return Range{0, 0};
            }
            top = std::max(top, double(firstRow - r.src.top) - 1.0);
            bottom = std::min(bottom, double(lastRow - r.src.top) + 2.0);
        }
        const double cx[4] = {0.0, w, 0.0, w}, cy[4] = {top, top, bottom, bottom};
        const float* row = columns ? r.m : r.m + 2;
        for (int k = 0; k < 4; ++k) {
            take(double(row[0]) * cx[k] + double(row[1]) * cy[k] + (columns ? r.ox : r.oy), k == 0);
        }
        break;
    }
    }
    if (!known) {
        return Range{first, last};
    }
    // A pixel more on each side than any draw reaches (lines and points
    // included).
    const int64_t a0 = std::max<int64_t>(first, int64_t(std::floor(lo)) - 2);
    const int64_t a1 = std::min<int64_t>(last, int64_t(std::ceil(hi)) + 3);
    return a0 < a1 ? Range{a0, a1} : Range{0, 0};
}

// ---- covers ------------------------------------------------------------------

bool aFrameComparer::mayCover(const aDrawRecord& r) {
    const aBlendOp op = blendOf(r.state);
    const bool normal = op.kind == aBlendOp::Normal && r.colour >> 24 == 0xFF;
    // A quad at a whole pixel, neither scaled nor turned, that writes its
    // opaque texels as they are: its pixels are its texels.
    return r.kind == aDrawRecord::Quad && r.texture && (op.kind == aBlendOp::Opaque || normal) &&
           r.m[0] == 1.0f && r.m[1] == 0.0f && r.m[2] == 0.0f && r.m[3] == 1.0f && r.ox == std::floor(r.ox) &&
           r.oy == std::floor(r.oy) && std::fabs(r.ox) < 1e7f && std::fabs(r.oy) < 1e7f;
}

aFrameComparer::Cover aFrameComparer::coverOf(const aDrawRecord& r, int64_t y0, int64_t y1) {
    Cover c;
    if (!mayCover(r)) {
        return c;
    }
    const aViewport& v = r.state.viewport;
    const int64_t w = int64_t(r.src.right) - r.src.left, h = int64_t(r.src.bottom) - r.src.top;
    const int64_t ox = int64_t(r.ox), oy = int64_t(r.oy);
    // It must draw every row of the band.
    if (w <= 0 || r.src.top < 0 || r.src.bottom > int32_t(r.texture->height()) || y0 < oy || y1 > oy + h ||
        y0 < int64_t(v.y) || y1 > int64_t(v.y) + v.height) {
        return c;
    }
    int64_t prefix = w, suffix = w;
    if (blendOf(r.state).kind != aBlendOp::Opaque) {
        const std::vector<uint16_t>& edges = r.texture->opaqueEdges();
        for (int64_t y = y0; y < y1; ++y) {
            const size_t ty = size_t(r.src.top + (y - oy));
            prefix = std::min<int64_t>(prefix, edges[2 * ty]);
            suffix = std::min<int64_t>(suffix, edges[2 * ty + 1]);
        }
        // Counted from the texture's own edges.
        prefix = r.src.left == 0 ? prefix : 0;
        suffix = r.src.right == int32_t(r.texture->width()) ? suffix : 0;
    }
    const int64_t vx0 = v.x, vx1 = int64_t(v.x) + v.width;
    c.left = Range{std::max(ox, vx0), std::min(ox + std::min(prefix, w), vx1)};
    c.right = Range{std::max(ox + w - std::min(suffix, w), vx0), std::min(ox + w, vx1)};
    return c;
}

aFrameComparer::Range aFrameComparer::uncovered(Range c, int64_t nowAfter, int64_t shownAfter) const {
    // A pixel that a cover drawn later (in both frames) writes over ends up
    // as that cover and what follows it make it.
    for (bool moved = true; moved && c.from < c.to;) {
        moved = false;
        for (size_t o = 0; o < m_occluders.size(); ++o) {
            const size_t j = m_occluders[o];
            if (int64_t(j) <= nowAfter || m_partner[j] <= shownAfter) {
                continue;
            }
            for (const Range& piece : {m_covers[o].left, m_covers[o].right}) {
                if (piece.from >= piece.to) {
                    continue;
                }
                if (piece.from <= c.from && c.from < piece.to) {
                    c.from = piece.to;
                    moved = true;
                }
                if (piece.from < c.to && c.to <= piece.to) {
                    c.to = piece.from;
                    moved = true;
                }
            }
        }
    }
    return c;
}

// ---- the comparison ------------------------------------------------------------

void aFrameComparer::pair() {
    const std::vector<aDrawRecord>& now = m_now.records;
    const std::vector<aDrawRecord>& shown = m_shown.records;
    m_partner.assign(now.size(), -1);
    m_kept.assign(shown.size(), 0);
    const auto match = [&](size_t i, size_t k) {
        if (!alike(now[i], m_now, shown[k], m_shown)) {
            return false;
        }
        m_partner[i] = int64_t(k);
        m_kept[k] = 1;
        return true;
    };
    if (now.size() == shown.size()) {
        for (size_t i = 0; i < now.size(); ++i) {
            match(i, i);
        }
        return;
    }
    // A draw more or fewer (a bird come or gone): those alike from the
    // start, those alike from the end, and between them each draw with the
    // next alike of the shown frame's within a few.
    const size_t shorter = std::min(now.size(), shown.size());
    size_t head = 0;
    while (head < shorter && match(head, head)) {
        ++head;
    }
    size_t tail = 0;
    while (head + tail < shorter && match(now.size() - 1 - tail, shown.size() - 1 - tail)) {
        ++tail;
    }
    constexpr size_t kLook = 8;
    const size_t nowEnd = now.size() - tail, shownEnd = shown.size() - tail;
    for (size_t i = head, k = head; i < nowEnd && k < shownEnd; ++i) {
        for (size_t at = k; at < std::min(shownEnd, k + kLook); ++at) {
            if (match(i, at)) {
                k = at + 1;
                break;
            }
        }
    }
}

size_t aFrameComparer::changedColumns(uint32_t width, uint32_t height) {
    const std::vector<aDrawRecord>& now = m_now.records;
    const std::vector<aDrawRecord>& shown = m_shown.records;
    // A row that no unpaired record reaches, in this frame or the shown one,
    // sees the same draws as in the shown frame: it keeps its pixels.
    m_changed.assign(height, 0);
    const auto mark = [&](const Range& rows) {
        std::fill(m_changed.begin() + rows.from, m_changed.begin() + rows.to, uint8_t(1));
    };
    for (size_t i = 0; i < now.size(); ++i) {
        if (m_partner[i] < 0) {
            mark(now[i].rows);
        }
    }
    for (size_t k = 0; k < shown.size(); ++k) {
        if (!m_kept[k]) {
            mark(shown[k].rows);
        }
    }
    // In each changed row, the columns that differ: those of the unpaired
    // records there, less what paired ones cover opaquely after them (worked
    // out over runs of rows, cut where a cover begins or ends, so that each
    // cover holds all of a run or none of it).
    m_occluders.clear();
    for (size_t i = 0; i < now.size(); ++i) {
        if (m_partner[i] >= 0 && mayCover(now[i])) {
            m_occluders.push_back(i);
        }
    }
    m_spans.assign(height, aRowSpan{});
    m_cuts.assign(height + 1, 0);
    for (const size_t j : m_occluders) {
        const aDrawRecord& r = now[j];
        const aViewport& v = r.state.viewport;
        const int64_t top = std::max<int64_t>(int64_t(r.oy), v.y);
        const int64_t bottom =
            std::min<int64_t>(int64_t(r.oy) + (r.src.bottom - r.src.top), int64_t(v.y) + v.height);
        for (const int64_t y : {top, bottom}) {
            if (y > 0 && y < int64_t(height)) {
                m_cuts[size_t(y)] = 1;
            }
        }
    }
    for (uint32_t y0 = 0; y0 < height;) {
        if (!m_changed[y0]) {
            ++y0;
            continue;
        }
        uint32_t y1 = y0 + 1;
        while (y1 < height && m_changed[y1] && !m_cuts[y1]) {
            ++y1;
        }
        m_covers.resize(m_occluders.size());
        for (size_t o = 0; o < m_occluders.size(); ++o) {
            const aDrawRecord& r = now[m_occluders[o]];
            m_covers[o] = meets(r.rows, y0, y1) ? coverOf(r, y0, y1) : Cover{};
        }
        for (uint32_t y = y0; y < y1; ++y) {
            m_spans[y] = aRowSpan{int32_t(width), 0};
        }
        const auto add = [&](const Range& rows, const Range& c) {
            if (c.from >= c.to) {
                return;
            }
            for (int64_t y = std::max<int64_t>(rows.from, y0); y < std::min<int64_t>(rows.to, y1); ++y) {
                aRowSpan& s = m_spans[size_t(y)];
                s.x0 = int32_t(std::min<int64_t>(s.x0, std::max<int64_t>(c.from, 0)));
                s.x1 = int32_t(std::max<int64_t>(s.x1, std::min<int64_t>(c.to, width)));
            }
        };
        for (size_t i = 0; i < now.size(); ++i) {
            if (m_partner[i] < 0 && meets(now[i].rows, y0, y1)) {
                add(now[i].rows, uncovered(now[i].cols, int64_t(i), -1));
            }
        }
        for (size_t k = 0; k < shown.size(); ++k) {
            if (!m_kept[k] && meets(shown[k].rows, y0, y1)) {
                add(shown[k].rows, uncovered(shown[k].cols, -1, int64_t(k)));
            }
        }
        for (uint32_t y = y0; y < y1; ++y) {
            if (m_spans[y].x0 >= m_spans[y].x1) {
                m_changed[y] = 0; // all of it covered the same in both frames
                m_spans[y] = aRowSpan{};
            }
        }
        y0 = y1;
    }
    return size_t(std::count(m_changed.begin(), m_changed.end(), uint8_t(1)));
}

void aFrameComparer::joinBands(uint32_t height) {
    // The rows are drawn in bands, each within the columns of all its rows:
    // drawing a pixel that did not change gives it again, and a few rows
    // drawn wider than they changed cost less than a band more (every record
    // that meets a band is set up again, and a scaled one works out its
    // samples again). Rows join a band while the pixels drawn for nothing
    // stay within kWiderRows rows of the band's width.
    constexpr int64_t kWiderRows = 2;
    m_bands.clear();
    for (uint32_t y0 = 0; y0 < height;) {
        if (!m_changed[y0]) {
            ++y0;
            continue;
        }
        int64_t x0 = m_spans[y0].x0, x1 = m_spans[y0].x1, changedPixels = x1 - x0;
        uint32_t y1 = y0 + 1;
        for (; y1 < height && m_changed[y1]; ++y1) {
            const aRowSpan& s = m_spans[y1];
            const int64_t u0 = std::min<int64_t>(x0, s.x0), u1 = std::max<int64_t>(x1, s.x1);
            const int64_t wasted = (u1 - u0) * int64_t(y1 + 1 - y0) - (changedPixels + s.x1 - s.x0);
            if (wasted > kWiderRows * (u1 - u0)) {
                break;
            }
            x0 = u0;
            x1 = u1;
            changedPixels += s.x1 - s.x0;
        }
        m_bands.push_back(Band{y0, y1, uint32_t(x0), uint32_t(x1)});
        y0 = y1;
    }
}

aFrameComparer::Outcome aFrameComparer::compare(uint32_t width, uint32_t height) {
    const std::vector<aDrawRecord>& now = m_now.records;
    // Only a held frame is compared (it and the shown one are complete), and
    // only one that begins by clearing every pixel owes nothing to the frame
    // before it, row by row.
    const aViewport* v = now.empty() || now[0].kind != aDrawRecord::Clear ? nullptr : &now[0].state.viewport;
    const bool fresh = v && v->x == 0 && v->y == 0 && v->width == width && v->height == height;
    if (!m_holding || !fresh) {
        return Outcome::Whole;
    }
    pair();
    const size_t changed = changedColumns(width, height);
    if (changed == 0) {
        stopHolding();
        return Outcome::Shown;
    }
    if (uint64_t(changed) * 4 > uint64_t(height) * 3) {
        return Outcome::Whole;
    }
    joinBands(height);
    stopHolding();
    return Outcome::Bands;
}
