#pragma once
// Puts a finished frame into a window's pixels: scaled to the picture area
// (bilinear; the same size is a plain copy) with the client area around it
// black. At the AVX2 vector level (a_simdLevel) eight pixels are mixed at a
// time, to the same bytes. Frames and targets are 32-bit pixels 0xAARRGGBB
// (alpha ignored), rows a pitch apart counted in pixels.

#include "mirel/platform/window/a_platform_window.h"

#include <cstdint>
#include <vector>

struct aPixels {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // pixels from one row to the next
};

struct aConstPixels {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

// Keeps the frame it put last, so that the next one makes only the target
// rows drawn from frame rows that changed (a still screen costs a compare);
// at the frame's own size the target itself holds it.
class aFrameScaler {
public:
    // Draws the frame into the area of the target and blackens the rest of
    // the target. Each target pixel samples the frame at its own centre,
    // between the four nearest frame pixels; frame edges are repeated. An
    // empty frame or area leaves the whole target black. Returns the part of
    // the target that changed (empty when nothing did): the whole target
    // when the bars were made too, else the rectangle of the picture's
    // pixels made.
    // changedRows (one flag per frame row; null: any may differ) flags the
    // only rows that may differ from the last frame put: no other is looked
    // at, and the flagged ones are made without comparing; changedSpans
    // (with changedRows; one per frame row) gives the only columns of each
    // flagged row that may differ.
    aPlatformRect put(const aConstPixels& frame, const aPixels& target, const aPlatformRect& area,
                      const uint8_t* changedRows = nullptr, const aRowSpan* changedSpans = nullptr);
    // The target's pixels are no longer what put left there: the next put
    // makes all of them.
    void forget();

private:
    // The kept frame's row scaled to the area's width, made in columns
    // [from, to) at least (kept for the next target row; from a multiple of
    // eight).
    const uint32_t* scaledRow(const aConstPixels& frame, int32_t row, int slot, int32_t from, int32_t to);

    int32_t m_width = 0; // the area width the column table is for
    int32_t m_frameWidth = 0;
    // Per target column: its left frame column, 1 when the next one counts
    // (else 0), and the next one's weight (0..255) in both 16-bit halves.
    std::vector<int32_t> m_columns;
    std::vector<int32_t> m_steps;
    std::vector<uint32_t> m_weights;
    // For the first m_groups groups of eight columns, where each group's
    // frame pixels lie within nine from its first column: each column's left
    // and right frame pixel counted from the group's first column and from
    // the one after it.
    std::vector<int32_t> m_groupLeft, m_groupRight;
    size_t m_groups = 0;
    std::vector<uint32_t> m_rows[2];
    int32_t m_rowOf[2] = {-1, -1};                      // the frame row each scaled row holds
    int32_t m_rowFrom[2] = {0, 0}, m_rowTo[2] = {0, 0}; // and the columns made

    // The last frame (when scaled; m_lastKept: unless the caller's flags
    // told what changed) and where it went.
    std::vector<uint32_t> m_last;
    bool m_lastKept = false;
    std::vector<uint8_t> m_changed; // per frame row: differs from the one before
    const uint32_t* m_lastTarget = nullptr;
    int32_t m_lastTargetWidth = 0, m_lastTargetHeight = 0, m_lastPitch = 0;
    aPlatformRect m_lastArea;
    int32_t m_lastWidth = 0, m_lastHeight = 0;
};
