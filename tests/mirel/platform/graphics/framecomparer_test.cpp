// The frame comparer's contract on its own: which frames are held and
// compared, how the records of two frames pair up, and which rows and
// columns a present draws again.

#include "mirel/platform/graphics/a_framecomparer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 100, kH = 80;

// A frame as the device logs it: a clear of the whole back buffer (unless
// told otherwise), then flat rectangles given by their corners.
struct Rect {
    float x, y, w, h;
};

bool logFrame(aFrameComparer& c, const std::vector<Rect>& rects, bool clearAll = true) {
    bool held = true;
    aDrawRecord clear;
    clear.kind = aDrawRecord::Clear;
    clear.state.viewport = clearAll ? aViewport{0, 0, kW, kH, 0, 1} : aViewport{0, 0, kW, kH - 1, 0, 1};
    clear.colour = 0xFF000000u;
    held = c.log(clear, nullptr, 0) && held;
    for (const Rect& r : rects) {
        const aVertex v[4] = {{r.x, r.y, 0, 1, 0xFFFFFFFFu, 0, 0},
                              {r.x + r.w, r.y, 0, 1, 0xFFFFFFFFu, 0, 0},
                              {r.x, r.y + r.h, 0, 1, 0xFFFFFFFFu, 0, 0},
                              {r.x + r.w, r.y + r.h, 0, 1, 0xFFFFFFFFu, 0, 0}};
        const aVertex* list[4] = {&v[0], &v[1], &v[2], &v[3]};
        aDrawRecord d;
        d.kind = aDrawRecord::Vertices;
        d.type = A_PT_TRIANGLESTRIP;
        d.state.viewport = aViewport{0, 0, kW, kH, 0, 1};
        held = c.log(d, list, 4) && held;
    }
    return held;
}

// The changed rows as text, "y0-y1 [x0,x1)" for each run of rows alike.
std::string changed(const aFrameComparer& c) {
    std::string out;
    for (uint32_t y = 0; y < kH;) {
        if (!c.changedRows()[y]) {
            ++y;
            continue;
        }
        const aRowSpan s = c.changedSpans()[y];
        uint32_t end = y + 1;
        while (end < kH && c.changedRows()[end] && c.changedSpans()[end].x0 == s.x0 &&
               c.changedSpans()[end].x1 == s.x1) {
            ++end;
        }
        out += (out.empty() ? "" : " ") + std::to_string(y) + "-" + std::to_string(end - 1) + " [" +
               std::to_string(s.x0) + "," + std::to_string(s.x1) + ")";
        y = end;
    }
    return out;
}

TEST(FrameComparer, HoldsAndComparesOnlyFramesThatFollowACompleteOne) {
    using O = aFrameComparer::Outcome;
    aFrameComparer c;
    const std::vector<Rect> scene = {{10, 10, 20, 5}, {50, 40, 8, 8}};
    // Nothing shown yet: drawn at once (and logged).
    EXPECT_FALSE(logFrame(c, scene));
    EXPECT_EQ(c.compare(kW, kH), O::Whole);
    c.presented();
    // The same records: held, and the shown frame comes again.
    EXPECT_TRUE(c.holding());
    EXPECT_TRUE(logFrame(c, scene));
    EXPECT_EQ(c.compare(kW, kH), O::Shown);
    EXPECT_FALSE(c.holding());
    EXPECT_EQ(changed(c), "");
    c.presented();
    // A frame that does not begin by clearing all of the back buffer owes
    // its pixels to the one before: drawn whole.
    EXPECT_TRUE(logFrame(c, scene, false));
    EXPECT_EQ(c.compare(kW, kH), O::Whole);
    c.stopHolding();
    c.presented();
    // The frame after one written around the records: drawn whole, and not
    // held.
    EXPECT_TRUE(logFrame(c, scene));
    c.stopHolding();
    c.spoil();
    EXPECT_EQ(c.compare(kW, kH), O::Whole);
    c.presented();
    EXPECT_FALSE(c.holding());
    EXPECT_FALSE(logFrame(c, scene));
    c.presented();
    // Off, nothing is held.
    c.setOn(false);
    EXPECT_FALSE(logFrame(c, scene));
    EXPECT_EQ(c.compare(kW, kH), O::Whole);
    c.presented();
    EXPECT_FALSE(c.holding());
    c.setOn(true);
    EXPECT_FALSE(logFrame(c, scene));
    c.presented();
    // A reset forgets the shown frame.
    c.forget();
    EXPECT_FALSE(c.holding());
    EXPECT_FALSE(logFrame(c, scene));
}

TEST(FrameComparer, OnlyRowsThatAnUnpairedRecordReachesChange) {
    using O = aFrameComparer::Outcome;
    struct Step {
        const char* what;
        std::vector<Rect> rects;
        O outcome;
        std::string rows; // see changed()
    };
    // Each record reaches two pixels more above and left of its corners and
    // three more below and right.
    const Step steps[] = {
        {"the first frame", {{10, 10, 20, 5}, {50, 40, 8, 8}}, O::Whole, ""},
        {"the same", {{10, 10, 20, 5}, {50, 40, 8, 8}}, O::Shown, ""},
        {"the second moved down by a pixel", {{10, 10, 20, 5}, {50, 41, 8, 8}}, O::Bands, "38-51 [48,61)"},
        {"a record more between them (a bird come)",
         {{10, 10, 20, 5}, {70, 20, 4, 4}, {50, 41, 8, 8}},
         O::Bands,
         "18-26 [68,77)"},
        {"the first gone", {{70, 20, 4, 4}, {50, 41, 8, 8}}, O::Bands, "8-17 [8,33)"},
        {"most rows changed", {{0, 0, 100, 70}, {70, 20, 4, 4}, {50, 41, 8, 8}}, O::Whole, ""},
    };
    aFrameComparer c;
    for (const Step& s : steps) {
        logFrame(c, s.rects);
        const O got = c.compare(kW, kH);
        EXPECT_EQ(got, s.outcome) << s.what;
        if (got == O::Bands) {
            EXPECT_EQ(changed(c), s.rows) << s.what;
            // Every changed row lies in a band, within its columns.
            for (uint32_t y = 0; y < kH; ++y) {
                if (!c.changedRows()[y]) {
                    continue;
                }
                bool inside = false;
                for (const aFrameComparer::Band& b : c.bands()) {
                    inside = inside || (b.y0 <= y && y < b.y1 && int32_t(b.x0) <= c.changedSpans()[y].x0 &&
                                        c.changedSpans()[y].x1 <= int32_t(b.x1));
                }
                EXPECT_TRUE(inside) << s.what << ": row " << y;
            }
        }
        c.stopHolding();
        c.presented();
    }
}

} // namespace
