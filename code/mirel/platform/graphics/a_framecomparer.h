#pragma once
// The graphics device's frame comparer: the device logs every clear and draw
// of a frame here, and at the present the comparer tells what differs from
// the frame shown before, so that the device draws only that and the rest
// keeps the shown pixels.
//
// Contract:
// - A frame's records are its clears and draws since the last present, in
//   order, each with the device state it used, its texture's content, its
//   colour, its quad and its vertices. The frame is complete when nothing
//   else wrote the back buffer (no write through backBuffer(), not more
//   draws than are kept).
// - While the frame shown before is complete (and the saving is on), the
//   records of the next frame are held back: the device draws none until
//   the present, a read of the back buffer, a change of a texture a held
//   record uses or a draw not logged, and then draws them all.
// - Two records are alike when all the above is the same, bit for bit. The
//   records of the two frames are paired in order: one for one when as many,
//   else those alike from the start, from the end and, between, each with
//   the next alike within a few.
// - A record reaches the rows and columns its vertices or quad reach, with a
//   pixel more on each side; a quad under a blend that keeps the target
//   under clear texels reaches only the rows of its texels of alpha above 0.
// - A row is kept (it holds the shown frame's pixels, which are what drawing
//   the frame gives there) when both frames are complete, this one begins
//   by clearing all of the back buffer, and no record without a partner, of
//   either frame, reaches the row. In the other rows, the columns that such
//   records reach are drawn, less what a paired quad drawn after them covers
//   opaquely in both frames (at a whole pixel, neither scaled nor turned).
//   Neighbouring changed rows are drawn as one band, within the columns of
//   all of them, while the pixels drawn again for nothing stay within two
//   rows of the band's width. The rasterizer samples a pixel the same
//   whatever part of a draw is drawn, so a band gives the whole frame's
//   pixels.
// - With no row changed the shown frame is shown again; with more than three
//   quarters of the rows changed, or a frame that cannot be compared, the
//   frame is drawn whole.

#include "mirel/platform/graphics/a_device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A draw call with everything its pixels depend on.
struct aDrawRecord {
    enum Kind : uint8_t { Clear, Vertices, Quad };
    Kind kind = Clear;
    aDrawState state{};          // a clear: its viewport alone counts
    int type = 0;                // the primitive type (Vertices)
    aTexture* texture = nullptr; // for drawing a held record
    uint64_t content = 0;        // the texture's content (0: none)
    uint32_t colour = 0;
    aDeviceRect src{};
    float m[4] = {}, ox = 0.0f, oy = 0.0f;
    uint32_t first = 0, count = 0; // the vertices (Vertices)
    // The rows and the columns it may write, [from, to) (worked out as it is
    // logged).
    struct Range {
        int64_t from = 0, to = 0;
    };
    Range rows, cols;
};

class aFrameComparer {
public:
    // Rows [y0, y1), columns [x0, x1) of the back buffer.
    struct Band {
        uint32_t y0, y1, x0, x1;
    };
    // What a present draws.
    enum class Outcome {
        Whole, // every record, all of it (held ones; none when none are held)
        Shown, // nothing: the frame shown before is this one
        Bands, // the records that meet each band, within it (bands())
    };

    // On by default; off, nothing is held from then on (the caller draws what
    // is held first).
    void setOn(bool on) {
        m_on = on;
        m_holding = m_holding && on;
    }

    // Logs a draw made with its state and texture set in r (the vertices
    // given apart); true when it is held back. False when the frame is not
    // being compared: the device draws at once.
    bool log(const aDrawRecord& r, const aVertex* const* vertices, uint32_t count);
    // Whether a draw of count vertices is more than the frame keeps: the
    // device draws the held records and calls spoil(), then draws at once.
    bool full(uint32_t count) const {
        return logging() &&
               (m_now.records.size() >= kMaxRecords || m_now.vertices.size() + count > kMaxVertices);
    }
    // The back buffer was written other than by a logged record (a frame of
    // too many draws, or a write through the back buffer's pointer): the
    // frame is not compared. Nothing is held then (the caller draws what is
    // held first).
    void spoil();
    // The held records are to be drawn now (whole, in order), and every later
    // record of the frame at once.
    void stopHolding();
    bool holding() const { return m_holding; }
    // Marks the textures of the held records; new whenever holding stops.
    uint64_t mark() const { return m_mark; }
    const std::vector<aDrawRecord>& records() const { return m_now.records; }
    const aVertex* vertices() const { return m_now.vertices.data(); }

    // At the present: what to draw of the held records. With Bands, every
    // record that meets a band is drawn within it; the frame's changed rows
    // and their columns are those of changedRows and changedSpans.
    Outcome compare(uint32_t width, uint32_t height);
    const std::vector<Band>& bands() const { return m_bands; }
    const uint8_t* changedRows() const { return m_changed.data(); }
    const aRowSpan* changedSpans() const { return m_spans.data(); }
    // Whether a record may write in a band: it reaches the band's rows and
    // its columns.
    static bool meets(const aDrawRecord& r, const Band& b) {
        return meets(r.rows, b.y0, b.y1) && meets(r.cols, b.x0, b.x1);
    }
    // After the present: this frame is the shown one, and a new one begins.
    void presented();
    // The back buffer owes nothing to the frames before (a reset).
    void forget();

private:
    // The most records and vertices of a frame that are kept to compare the
    // next frame with.
    static constexpr size_t kMaxRecords = size_t(1) << 16;
    static constexpr size_t kMaxVertices = size_t(1) << 22;
    using Range = aDrawRecord::Range;
    // Whether the frame's records are logged: they are held, or the frame
    // is complete so far and may be compared at the next present.
    bool logging() const { return m_holding || (m_nowComplete && m_on); }
    // Whether [from, to) meets the range (of rows or of columns).
    static bool meets(const Range& range, uint32_t from, uint32_t to) {
        return range.from < int64_t(to) && range.to > int64_t(from);
    }
    struct Log {
        std::vector<aDrawRecord> records;
        std::vector<aVertex> vertices;
        void clear() {
            records.clear();
            vertices.clear();
        }
    };
    static bool alike(const aDrawRecord& a, const Log& al, const aDrawRecord& b, const Log& bl);
    // The rows (or the columns) a record may write.
    static Range reach(const aDrawRecord& r, const Log& log, bool columns);
    // Of a record alike in both frames: the columns that it writes opaquely
    // in every row of [y0, y1), as one piece from its left edge and one up to
    // its right edge (empty pieces when it cannot tell).
    struct Cover {
        Range left, right;
    };
    static Cover coverOf(const aDrawRecord& r, int64_t y0, int64_t y1);
    // Whether a record is a quad that may cover: at a whole pixel, neither
    // scaled nor turned, writing its opaque texels as they are.
    static bool mayCover(const aDrawRecord& r);
    // The columns of c that no cover of the rows being looked at (m_covers)
    // writes over later: after index nowAfter of this frame's records and
    // after index shownAfter of the shown frame's.
    Range uncovered(Range c, int64_t nowAfter, int64_t shownAfter) const;
    void pair();
    // The changed rows and their columns; the number of rows changed.
    size_t changedColumns(uint32_t width, uint32_t height);
    void joinBands(uint32_t height);

    bool m_on = true;
    Log m_now;                 // this frame's records
    Log m_shown;               // the shown frame's
    bool m_nowComplete = true; // m_now is all that changed the back buffer since the present
    // The records of m_now are held back, none drawn yet: only while m_now
    // and the shown frame's are complete.
    bool m_holding = false;
    uint64_t m_mark = 1;
    // Of this frame's records: the index of the alike one in the shown
    // frame's (-1: none); of the shown frame's, whether this frame has it.
    std::vector<int64_t> m_partner;
    std::vector<uint8_t> m_kept;
    std::vector<uint8_t> m_changed; // per row: an unpaired record reaches it
    std::vector<aRowSpan> m_spans;  // per changed row: the columns that differ
    // This frame's paired records that may cover what is beneath them
    // (indices, in order), their covers over a run of rows, and per row
    // whether a cover begins or ends there.
    std::vector<size_t> m_occluders;
    std::vector<Cover> m_covers;
    std::vector<uint8_t> m_cuts;
    std::vector<Band> m_bands;
};
