/*
 * A software graphics device: textures, vertex and index buffers that are locked to be written,
 * render and filter state, and a back and front buffer presented to a sink. Clears, vertex draws
 * and textured quads first go through hold(), which may log them in the frame comparer instead of
 * drawing them. At present() the comparer judges the frame the same as the shown one, different in
 * bands, or to be drawn whole, and held records are replayed through drawRecord. A clear only
 * marks rows as pending; settleClear and prepareRow fill them before drawing needs them. A texture
 * that is about to change calls textureChanging, so held records that use it are drawn first.
 * m_state.reference picks the plain reference rasterizers and blends in place of the stepped ones
 * that are meant to give the same pixels.
 */
#include "mirel/platform/graphics/a_device.h"

#include "mirel/base/a_memory.h"
#include "mirel/platform/graphics/a_axissampler.h"
#include "mirel/platform/graphics/a_framecomparer.h"
#include "mirel/platform/graphics/a_raster.h"
#include "mirel/platform/graphics/a_sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace {
// Largest back-buffer width or height and largest texture side that create, reset and the texture
// makers accept.
constexpr uint32_t kMaxSize = 8192;
// One code for every device: while it is not A_OK, create() returns it and makes no device.
int32_t g_createFault = A_OK;

// Texture contents are numbered across all devices, so that a texture made
// where a freed one lay never passes for it.
uint64_t newContent() {
    // Starts at 1, so no texture content is ever 0, the value hold() records for a draw without a
    // texture. Relaxed order is enough because only uniqueness matters.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Null-tolerant release, used for the bound texture, stream and index buffer.
void releaseRef(aDeviceResource* r) {
    if (r) {
        r->release();
    }
}

// Integer division truncates toward zero. One is taken off when the remainder is nonzero and a is
// negative, which gives the floor. Example: floorDiv(-1, 256): q = 0, remainder -1, so the result
// is -1; floorDiv(-512, 256) stays -2.
int64_t floorDiv(int64_t a, int64_t b) { // b > 0
    const int64_t q = a / b;
    return q - int64_t((a % b != 0) & (a < 0));
}

// The negated test sends NaN as well as zero and negative values to 0. Values in range round half
// up, so 127.5 gives 128 and 254.6 gives 255.
uint32_t clampByte(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 255.0) {
        return 255;
    }
    return uint32_t(v + 0.5);
}
} // namespace

// Name text for a device result code. Codes not listed here give "Unknown error".
const char* a_deviceErrorText(int32_t code) {
    switch (code) {
    case A_OK:
        return "D3D_OK";
    case A_ERR_DEVICELOST:
        return "D3DERR_DEVICELOST";
    case A_ERR_DEVICENOTRESET:
        return "D3DERR_DEVICENOTRESET";
    case A_ERR_DRIVERINTERNALERROR:
        return "D3DERR_DRIVERINTERNALERROR";
    case A_ERR_INVALIDCALL:
        return "D3DERR_INVALIDCALL";
    case A_ERR_NOTAVAILABLE:
        return "D3DERR_NOTAVAILABLE";
    case A_ERR_OUTOFVIDEOMEMORY:
        return "D3DERR_OUTOFVIDEOMEMORY";
    case A_ERR_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    default:
        return "Unknown error";
    }
}

// Bytes per texel. The 0 for any other format is what createTexture rejects on.
int a_formatBytes(int format) {
    switch (format) {
    case A_FMT_A8R8G8B8:
    case A_FMT_X8R8G8B8:
        return 4;
    case A_FMT_R5G6B5:
    case A_FMT_A1R5G5B5:
    case A_FMT_A4R4G4B4:
        return 2;
    default:
        return 0;
    }
}

// ---- resources ---------------------------------------------------------------

uint32_t aDeviceResource::addRef() {
    // Returns the count after the increment.
    return ++m_refs;
}

// The object deletes itself when the count reaches zero. The local copy of the count lets it still
// be returned, but the caller must not touch the resource after a zero.
uint32_t aDeviceResource::release() {
    uint32_t left = --m_refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// The pitch is tight, with no row padding. Storage is the byte total rounded up to 32-bit words: a
// 3 x 1 two-byte texture has pitch 6 and needs 2 words. The words are reserved through
// a_reserveResident before the vector is sized.
aTexture::aTexture(std::shared_ptr<aDeviceFaults> faults, std::shared_ptr<aDevice*> device, uint32_t w,
                   uint32_t h, int format, int pool)
    : aDeviceResource(std::move(faults)), m_device(std::move(device)), m_content(newContent()), m_width(w),
      m_height(h), m_format(format), m_pool(pool), m_pitch(w * uint32_t(a_formatBytes(format))) {
    const size_t words = (size_t(m_pitch) * h + 3) / 4;
    a_reserveResident(m_words, words);
    m_words.resize(words);
}

// Takes the caller's texels as they are. createTextureFromPixels checks beforehand that there are
// exactly w * h of them in a 4-byte format.
aTexture::aTexture(std::shared_ptr<aDeviceFaults> faults, std::shared_ptr<aDevice*> device, uint32_t w,
                   uint32_t h, int format, int pool, std::vector<uint32_t>&& texels)
    : aDeviceResource(std::move(faults)), m_device(std::move(device)), m_content(newContent()), m_width(w),
      m_height(h), m_format(format), m_pool(pool), m_pitch(w * uint32_t(a_formatBytes(format))),
      m_words(std::move(texels)) {}

// Tells the device before the texels go away, so held records that still read them are drawn
// first.
aTexture::~aTexture() {
    changing();
}

// m_device is a shared slot that the device nulls in its destructor. A texture that outlives its
// device then skips the call.
void aTexture::changing() {
    if (m_device && *m_device) {
        (*m_device)->textureChanging(this);
    }
}

// The fault hook is asked first. Only one lock may be open, and the rectangle must be non-empty
// and inside the texture. Any lock, read-only included, drops the cached clear blocks, opaque
// edges and opacity.
int32_t aTexture::lockRect(aLockedRect* out, const aDeviceRect* rect, uint32_t flags) {
    if (int32_t f = fault(aDeviceCall::LockTexture)) {
        return f;
    }
    if (!out || m_locked) {
        return A_ERR_INVALIDCALL;
    }
    aDeviceRect r = rect ? *rect : aDeviceRect{0, 0, int32_t(m_width), int32_t(m_height)};
    if (r.left < 0 || r.top < 0 || r.right > int32_t(m_width) || r.bottom > int32_t(m_height) ||
        r.left >= r.right || r.top >= r.bottom) {
        return A_ERR_INVALIDCALL;
    }
    // Before writing, held draws are flushed while the old texels are still there. A new content
    // number then stops the comparer from taking the texture for the one it logged.
    if (!(flags & A_LOCK_READONLY)) {
        changing();
        m_content = newContent();
        m_lockedForWriting = true;
    }
    m_clearMade = false;
    m_edgesMade = false;
    m_opaque = -1;
    out->pitch = int32_t(m_pitch);
    // bits points at the rectangle's first texel, while pitch stays the full row, so the caller
    // steps rows by pitch.
    out->bits = data() + size_t(r.top) * m_pitch + size_t(r.left) * a_formatBytes(m_format);
    m_locked = true;
    return A_OK;
}

// An unlock without a matching lock is an invalid call. A write lock renumbers the content at both
// ends, so the content before, during and after the lock all differ.
int32_t aTexture::unlockRect() {
    if (int32_t f = fault(aDeviceCall::UnlockTexture)) {
        return f;
    }
    if (!m_locked) {
        return A_ERR_INVALIDCALL;
    }
    m_locked = false;
    if (m_lockedForWriting) {
        // Draws made while it was locked saw other texels.
        m_lockedForWriting = false;
        changing();
        m_content = newContent();
    }
    return A_OK;
}

// Built only for A8R8G8B8 and cached until the next lock. sums is a summed-area table over (down +
// 1) x (across + 1) entries: entry (by + 1, bx + 1) counts the blocks in block rows 0..by and
// columns 0..bx that hold any texel with nonzero alpha. rows[y + 1] counts texture rows 0..y that
// hold such a texel. Partial blocks at the right and bottom edges round up: a 20-wide texture with
// 8-texel blocks has 3 block columns. Rows are indexed by m_width words, which matches the pitch
// for this 4-byte format.
const aClearBlocks* aTexture::clearBlocks() const {
    if (m_format != A_FMT_A8R8G8B8) {
        return nullptr;
    }
    if (m_clearMade) {
        return &m_clear;
    }
    const int shift = aClearBlocks::kShift;
    const size_t across = (size_t(m_width) + (1u << shift) - 1) >> shift;
    const size_t down = (size_t(m_height) + (1u << shift) - 1) >> shift;
    const size_t c = across + 1;
    m_clear.columns = int(c);
    m_clear.sums.assign((down + 1) * c, 0u);
    m_clear.rows.assign(size_t(m_height) + 1, 0u);
    // The alpha bits of each block's texels or-ed together, row by row.
    std::vector<uint32_t> seen(across);
    for (size_t by = 0; by < down; ++by) {
        std::fill(seen.begin(), seen.end(), 0u);
        const size_t y1 = std::min<size_t>(m_height, (by + 1) << shift);
        for (size_t y = by << shift; y < y1; ++y) {
            const uint32_t* row = m_words.data() + y * m_width;
            uint32_t any = 0;
            for (size_t bx = 0; bx < across; ++bx) {
                const size_t x1 = std::min<size_t>(m_width, (bx + 1) << shift);
                uint32_t a = 0;
                for (size_t x = bx << shift; x < x1; ++x) {
                    // Whole texels are or-ed together here; only the alpha byte is kept below.
                    a |= row[x];
                }
                seen[bx] |= a & 0xFF000000u;
                any |= a & 0xFF000000u;
            }
            // Prefix count: rows[y + 1] - rows[y0] gives how many of rows y0..y have any nonzero
            // alpha.
            m_clear.rows[y + 1] = m_clear.rows[y] + (any ? 1u : 0u);
        }
        // line counts the non-clear blocks of this block row up to bx. Adding the entry of the row
        // above makes the two-dimensional prefix sum.
        uint32_t line = 0;
        for (size_t bx = 0; bx < across; ++bx) {
            line += seen[bx] ? 1u : 0u;
            m_clear.sums[(by + 1) * c + bx + 1] = m_clear.sums[by * c + bx + 1] + line;
        }
    }
    m_clearMade = true;
    return &m_clear;
}

// Formats without alpha count as opaque. Any other format apart from A8R8G8B8 is never treated as
// opaque. The answer is cached in m_opaque, where -1 means unknown and lockRect resets it.
bool aTexture::opaque() const {
    if (alphaless()) {
        return true;
    }
    if (m_format != A_FMT_A8R8G8B8) {
        return false;
    }
    if (m_opaque < 0) {
        // Opaque when every row is, from its first texel (the edges' one
        // look serves both).
        const std::vector<uint16_t>& edges = opaqueEdges();
        m_opaque = 1;
        for (size_t y = 0; y < m_height && m_opaque == 1; ++y) {
            // A row is opaque only when its run of opaque texels from the left reaches the width.
            // The loop stops at the first row that is not.
            m_opaque = edges[2 * y] >= m_width ? 1 : 0;
        }
    }
    return m_opaque == 1;
}

// For each row, two counts: opaque texels from the left edge and from the right edge, stored as
// 16-bit values. Formats without alpha get the full width at both ends. Other formats apart from
// A8R8G8B8 get 0. Cached until the next lock.
const std::vector<uint16_t>& aTexture::opaqueEdges() const {
    if (m_edgesMade) {
        return m_edges;
    }
    m_edges.assign(size_t(m_height) * 2, 0);
    const bool all = alphaless();
    for (size_t y = 0; y < m_height; ++y) {
        size_t first = all ? m_width : 0, last = all ? m_width : 0;
        if (m_format == A_FMT_A8R8G8B8) {
            const uint32_t* row = m_words.data() + y * m_width;
            // A row opaque throughout (a picture's or a video frame's) is
            // told at once, and counts all of it from both ends.
            uint32_t alphas = 0xFF000000u;
            for (size_t x = 0; x < m_width; ++x) {
                alphas &= row[x];
            }
            // When every alpha is 0xFF, first starts at the width and neither scan runs.
            first = alphas >> 24 == 0xFF ? m_width : 0;
            while (first < m_width && row[first] >> 24 == 0xFF) {
                ++first;
            }
            // A fully opaque row also gets the full width from the right. Otherwise the right scan
            // stops at m_width - first, so no texel is counted from both ends. Example: alphas FF
            // FF 00 FF give first = 2 and last = 1.
            last = first == m_width ? first : 0;
            while (last < m_width - first && row[m_width - 1 - last] >> 24 == 0xFF) {
                ++last;
            }
        }
        m_edges[2 * y] = uint16_t(std::min<size_t>(first, 0xFFFF));
        m_edges[2 * y + 1] = uint16_t(std::min<size_t>(last, 0xFFFF));
    }
    m_edgesMade = true;
    return m_edges;
}

// Out-of-range coordinates read as 0. Other texels are converted from their own format through
// a_convertPixel.
uint32_t aTexture::texel(uint32_t x, uint32_t y) const {
    if (x >= m_width || y >= m_height) {
        return 0;
    }
    return a_convertPixel(data() + size_t(y) * m_pitch + size_t(x) * a_formatBytes(m_format), m_format);
}

// The bytes start zeroed. The lock and unlock call identifiers choose which fault slot applies, so
// vertex and index buffers can fail apart.
aDeviceBuffer::aDeviceBuffer(std::shared_ptr<aDeviceFaults> faults, uint32_t length, uint32_t usage, int pool,
                             aDeviceCall lockCall, aDeviceCall unlockCall)
    : aDeviceResource(std::move(faults)), m_usage(usage), m_pool(pool), m_lockCall(lockCall),
      m_unlockCall(unlockCall), m_data(length, 0) {}

// The fault hook is asked first, and only one lock may be open at a time. A size of 0 accepts any
// offset up to the length, even the end itself, which gives a pointer one past the last byte.
// Otherwise offset + size is checked in 64 bits, so it cannot wrap. The flags are ignored.
int32_t aDeviceBuffer::lock(uint32_t offset, uint32_t size, void** out, uint32_t) {
    if (int32_t f = fault(m_lockCall)) {
        return f;
    }
    if (!out || m_locked) {
        return A_ERR_INVALIDCALL;
    }
    if (size == 0) {
        if (offset > m_data.size()) {
            return A_ERR_INVALIDCALL;
        }
    } else if (uint64_t(offset) + size > m_data.size()) {
        return A_ERR_INVALIDCALL;
    }
    *out = m_data.data() + offset;
    m_locked = true;
    return A_OK;
}

// Unlocking a buffer that is not locked is an invalid call; the fault hook is still asked first.
int32_t aDeviceBuffer::unlock() {
    if (int32_t f = fault(m_unlockCall)) {
        return f;
    }
    if (!m_locked) {
        return A_ERR_INVALIDCALL;
    }
    m_locked = false;
    return A_OK;
}

// A vertex buffer keeps its FVF; its locks report under the vertex-buffer call identifiers.
aVertexBuffer::aVertexBuffer(std::shared_ptr<aDeviceFaults> faults, uint32_t length, uint32_t usage,
                             uint32_t fvf, int pool)
    : aDeviceBuffer(std::move(faults), length, usage, pool, aDeviceCall::LockVertexBuffer,
                    aDeviceCall::UnlockVertexBuffer),
      m_fvf(fvf) {}

// An index buffer keeps its index format; createIndexBuffer allows only 16- or 32-bit indices.
aIndexBuffer::aIndexBuffer(std::shared_ptr<aDeviceFaults> faults, uint32_t length, uint32_t usage, int format,
                           int pool)
    : aDeviceBuffer(std::move(faults), length, usage, pool, aDeviceCall::LockIndexBuffer,
                    aDeviceCall::UnlockIndexBuffer),
      m_format(format) {}

// ---- device: life, states, scene -----------------------------------------------

int32_t aDevice::create(const aPresentParams& params, aPresentSink* sink, std::unique_ptr<aDevice>* out) {
    // *out is emptied before any failure, so a failed call never leaves an old device behind. The
    // create fault is checked before the size.
    if (!out) {
        return A_ERR_INVALIDCALL;
    }
    out->reset();
    if (g_createFault != A_OK) {
        return g_createFault;
    }
    if (params.backBufferWidth < 1 || params.backBufferHeight < 1 || params.backBufferWidth > kMaxSize ||
        params.backBufferHeight > kMaxSize) {
        return A_ERR_INVALIDCALL;
    }
    out->reset(new aDevice(params, sink));
    return A_OK;
}

// Holds for every later create() until it is set back to A_OK.
void aDevice::setCreateFault(int32_t code) {
    g_createFault = code;
}

// m_self is the slot shared with every texture this device makes. resize() sets the viewport that
// resetStates() then keeps.
aDevice::aDevice(const aPresentParams& params, aPresentSink* sink)
    : m_faults(std::make_shared<aDeviceFaults>()), m_params(params), m_sink(sink),
      m_axis(std::make_unique<aAxisSampler>()), m_self(std::make_shared<aDevice*>(this)),
      m_compare(std::make_unique<aFrameComparer>()) {
    resize(params.backBufferWidth, params.backBufferHeight);
    resetStates();
}

// The slot is nulled first, so textures released here or later do not call back into a device that
// is going away.
aDevice::~aDevice() {
    *m_self = nullptr;
    releaseRef(m_texture);
    releaseRef(m_stream);
    releaseRef(m_indices);
}

// Both buffers become opaque black at the new size, and no clear is left pending. The viewport
// covers the whole target. The result is always true.
bool aDevice::resize(uint32_t w, uint32_t h) {
    m_width = w;
    m_height = h;
    for (std::vector<uint32_t>* buffer : {&m_back, &m_front}) {
        a_reserveResident(*buffer, size_t(w) * h);
        buffer->assign(size_t(w) * h, 0xFF000000u);
    }
    m_pending.row.assign(h, 0);
    m_pending.rows = 0;
    m_backStale = false;
    m_state.viewport = aViewport{0, 0, w, h, 0.0f, 1.0f};
    return true;
}

// The depth flag follows the auto depth-stencil parameter. The bound texture, stream and indices
// are released and unbound, and any open scene ends.
void aDevice::resetStates() {
    // The blend and the filters as they start; the viewport and the
    // rasterizer stay.
    aDrawState fresh;
    fresh.viewport = m_state.viewport;
    fresh.reference = m_state.reference;
    m_state = fresh;
    m_zEnable = m_params.enableAutoDepthStencil ? 1 : 0;
    m_lighting = 1;
    m_fvf = 0;
    releaseRef(m_texture);
    m_texture = nullptr;
    releaseRef(m_stream);
    m_stream = nullptr;
    m_streamStride = 0;
    releaseRef(m_indices);
    m_indices = nullptr;
    m_baseVertex = 0;
    m_inScene = false;
}

// A lost device, or one after an internal driver error, refuses to reset and returns that state.
// DEVICENOTRESET is reset, and the device returns to A_OK. Sizes are checked only after that state
// test, and the sink hears of the new parameters.
int32_t aDevice::reset(const aPresentParams& params) {
    if (int32_t f = fault(aDeviceCall::Reset)) {
        return f;
    }
    if (m_coopState == A_ERR_DEVICELOST || m_coopState == A_ERR_DRIVERINTERNALERROR) {
        return m_coopState;
    }
    if (params.backBufferWidth < 1 || params.backBufferHeight < 1 || params.backBufferWidth > kMaxSize ||
        params.backBufferHeight > kMaxSize) {
        return A_ERR_INVALIDCALL;
    }
    m_params = params;
    // The new buffers owe nothing to the draws before.
    m_compare->forget();
    resize(params.backBufferWidth, params.backBufferHeight);
    resetStates();
    m_coopState = A_OK;
    if (m_sink) {
        m_sink->presentParamsChanged(m_params);
    }
    return A_OK;
}

// Scenes do not nest: a second begin before the end is an invalid call.
int32_t aDevice::beginScene() {
    if (int32_t f = fault(aDeviceCall::BeginScene)) {
        return f;
    }
    if (m_inScene) {
        return A_ERR_INVALIDCALL;
    }
    m_inScene = true;
    return A_OK;
}

// Ends the open scene; without one it is an invalid call. Drawing itself never checks the scene
// flag.
int32_t aDevice::endScene() {
    if (int32_t f = fault(aDeviceCall::EndScene)) {
        return f;
    }
    if (!m_inScene) {
        return A_ERR_INVALIDCALL;
    }
    m_inScene = false;
    return A_OK;
}

// Any flag other than the target flag fails, because no depth or stencil buffer exists. A zero
// mask succeeds and does nothing. The depth value is ignored. The clear is held for comparing or,
// when not held, done at once.
int32_t aDevice::clear(uint32_t flags, uint32_t colour, float) {
    if (int32_t f = fault(aDeviceCall::Clear)) {
        return f;
    }
    if (flags & ~A_CLEAR_TARGET) {
        return A_ERR_INVALIDCALL; // there is no depth or stencil buffer
    }
    if (flags & A_CLEAR_TARGET) {
        aDrawRecord r;
        r.kind = aDrawRecord::Clear;
        r.colour = colour;
        if (!hold(r, nullptr, nullptr, 0)) {
            clearTarget(colour);
        }
    }
    return A_OK;
}

// Nothing is written here: the viewport's rows are marked pending with an opaque colour.
// prepareRow or settleClear fill them before drawing touches them or the frame is shown.
void aDevice::clearTarget(uint32_t colour) {
    const aViewport& v = m_state.viewport;
    if (v.x == 0 && v.y == 0 && v.width == m_width && v.height == m_height) {
        m_backStale = false; // nothing of the older frame stays
    }
    keepBack();
    // A clear still waiting is done first; then the rows of this one wait.
    settleClear();
    // The alpha byte is forced to 0xFF, so a cleared target is always opaque.
    m_pending.colour = colour | 0xFF000000u;
    m_pending.x0 = v.x;
    m_pending.x1 = v.x + v.width;
    std::fill(m_pending.row.begin() + v.y, m_pending.row.begin() + v.y + v.height, uint8_t(1));
    // This is an assignment, not an addition: the settle just above left no rows pending.
    m_pending.rows = v.height;
    // In reference mode the clear is written at once, with no deferral.
    if (m_state.reference) {
        settleClear();
    }
}

// Runs prepareRow over the rows with an empty, non-opaque range, so each pending row is filled
// across its whole span. The loop ends as soon as none are left.
void aDevice::settleClear() const {
    for (uint32_t y = 0; m_pending.rows != 0 && y < m_height; ++y) {
        prepareRow(y, 0, 0, false);
    }
}

// The row's mark is cleared and the pending count lowered first. When the caller is about to write
// [x0, x1) opaquely, those columns are skipped because they would be overwritten. Example: with
// span 0..100 and an opaque draw over 20..50, only 0..20 and 50..100 are filled. The clamps keep
// both pieces inside the pending span.
void aDevice::fillPendingRow(int64_t y, int64_t x0, int64_t x1, bool opaque) const {
    m_pending.row[size_t(y)] = 0;
    --m_pending.rows;
    uint32_t* row = m_back.data() + size_t(y) * m_width;
    const int64_t from = m_pending.x0, to = m_pending.x1;
    if (!opaque) {
        std::fill(row + from, row + to, m_pending.colour);
        return;
    }
    std::fill(row + from, row + std::clamp(x0, from, to), m_pending.colour);
    std::fill(row + std::clamp(x1, from, to), row + to, m_pending.colour);
}

int32_t aDevice::present() {
    // On a fault or a lost device the held records are still drawn, so the back buffer keeps every
    // draw made. DEVICENOTRESET is reported as DEVICELOST from present().
    if (int32_t f = fault(aDeviceCall::Present)) {
        drawHeld();
        return f;
    }
    if (m_coopState != A_OK) {
        drawHeld();
        return m_coopState == A_ERR_DEVICENOTRESET ? A_ERR_DEVICELOST : m_coopState;
    }
    // Only what differs from the shown frame is drawn; nothing: the same frame.
    const aFrameComparer::Outcome outcome = m_compare->compare(m_width, m_height);
    if (outcome == aFrameComparer::Outcome::Whole) {
        drawHeldRecords();
    } else if (outcome == aFrameComparer::Outcome::Bands) {
        // The back buffer takes the shown frame (the front buffer is not
        // shown again, so the two swap), and the held records go to the
        // bands alone.
        if (m_backStale) {
            m_back.swap(m_front);
            m_backStale = false;
        }
        for (const aFrameComparer::Band& b : m_compare->bands()) {
            for (const aDrawRecord& r : m_compare->records()) {
                if (aFrameComparer::meets(r, b)) {
                    drawRecord(r, b.y0, b.y1, b.x0, b.x1);
                }
            }
        }
    }
    // A frame judged the same as the one shown is not swapped and only counted as a repeat. Any
    // other frame has its pending clears settled, goes to the front, and leaves the back buffer
    // holding the older frame, so it is marked stale.
    const bool repeated = outcome == aFrameComparer::Outcome::Shown;
    if (repeated) {
        ++m_repeats;
    } else {
        keepBack();
        settleClear();
        m_front.swap(m_back);
        m_backStale = true;
    }
    // Changed rows and spans go to the sink only when the comparer knows them, which is not the
    // case for a frame drawn whole.
    const bool rowsKnown = outcome != aFrameComparer::Outcome::Whole;
    m_compare->presented();
    ++m_presents;
    if (m_sink) {
        aFrame frame{m_front.data(),
                     m_width,
                     m_height,
                     m_width,
                     &m_params,
                     repeated,
                     rowsKnown ? m_compare->changedRows() : nullptr,
                     rowsKnown ? m_compare->changedSpans() : nullptr};
        // The sink's result is passed back. Only DEVICELOST from the sink changes the device's
        // state.
        int32_t r = m_sink->present(frame);
        if (r == A_ERR_DEVICELOST) {
            m_coopState = A_ERR_DEVICELOST;
        }
        return r;
    }
    return A_OK;
}

// Copies the shown frame into the back buffer. Both have the same size because resize() always
// sets them together.
void aDevice::takeFrontBack() const {
    std::copy(m_front.begin(), m_front.end(), m_back.begin());
    m_backStale = false;
}

// Returns a copy of the shown frame. The width and height are each optional.
int32_t aDevice::getFrontBuffer(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) const {
    if (!pixels) {
        return A_ERR_INVALIDCALL;
    }
    *pixels = m_front;
    if (width) {
        *width = m_width;
    }
    if (height) {
        *height = m_height;
    }
    return A_OK;
}

// The viewport must be non-empty and inside the target. The sums are taken in 64 bits, so a large
// x or y cannot wrap past the check. minZ and maxZ are stored as they come.
int32_t aDevice::setViewport(const aViewport& vp) {
    if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > m_width ||
        uint64_t(vp.y) + vp.height > m_height) {
        return A_ERR_INVALIDCALL;
    }
    m_state.viewport = vp;
    return A_OK;
}

int32_t aDevice::setRenderState(int state, uint32_t value) {
    // Only these four factors are accepted, for either the source or the destination blend.
    auto blendOk = [](uint32_t v) {
        return v == A_BLEND_ZERO || v == A_BLEND_ONE || v == A_BLEND_SRCALPHA || v == A_BLEND_INVSRCALPHA;
    };
    switch (state) {
    case A_RS_ALPHABLENDENABLE:
        // Stored as 0 or 1, whatever nonzero value is passed.
        m_state.alphaBlend = value ? 1 : 0;
        return A_OK;
    case A_RS_SRCBLEND:
        if (!blendOk(value)) {
            return A_ERR_INVALIDCALL;
        }
        m_state.srcBlend = value;
        return A_OK;
    case A_RS_DESTBLEND:
        if (!blendOk(value)) {
            return A_ERR_INVALIDCALL;
        }
        m_state.destBlend = value;
        return A_OK;
    // Stored and read back as they come; no drawing here reads them.
    case A_RS_ZENABLE:
        m_zEnable = value;
        return A_OK;
    case A_RS_LIGHTING:
        m_lighting = value;
        return A_OK;
    default:
        return A_ERR_INVALIDCALL;
    }
}

// States this device does not keep read as 0.
uint32_t aDevice::renderState(int state) const {
    switch (state) {
    case A_RS_ALPHABLENDENABLE:
        return m_state.alphaBlend;
    case A_RS_SRCBLEND:
        return m_state.srcBlend;
    case A_RS_DESTBLEND:
        return m_state.destBlend;
    case A_RS_ZENABLE:
        return m_zEnable;
    case A_RS_LIGHTING:
        return m_lighting;
    default:
        return 0;
    }
}

// Only stage 0 and filter values up to A_TEXF_LINEAR are accepted. Any other stage type is an
// invalid call.
int32_t aDevice::setTextureStageState(uint32_t stage, int type, uint32_t value) {
    if (stage != 0 || value > A_TEXF_LINEAR) {
        return A_ERR_INVALIDCALL;
    }
    if (type == A_TSS_MAGFILTER) {
        m_state.magFilter = value;
    } else if (type == A_TSS_MINFILTER) {
        m_state.minFilter = value;
    } else {
        return A_ERR_INVALIDCALL;
    }
    return A_OK;
}

// Reads 0 for any stage other than 0 and for any type other than the two filters.
uint32_t aDevice::textureStageState(uint32_t stage, int type) const {
    if (stage != 0) {
        return 0;
    }
    return type == A_TSS_MAGFILTER ? m_state.magFilter : type == A_TSS_MINFILTER ? m_state.minFilter : 0;
}

// The new texture gains its reference before the old one is released. Setting the texture that is
// already bound therefore never frees it.
int32_t aDevice::setTexture(uint32_t stage, aTexture* texture) {
    if (stage != 0) {
        return A_ERR_INVALIDCALL;
    }
    if (texture) {
        texture->addRef();
    }
    releaseRef(m_texture);
    m_texture = texture;
    return A_OK;
}

// Stored only. Both draw calls require A_FVF_TLVERTEX.
int32_t aDevice::setVertexShader(uint32_t fvf) {
    m_fvf = fvf;
    return A_OK;
}

// *out is nulled before any failure. A levels value of 0 or 1 is accepted, and usage is ignored.
// On success the caller holds the texture's one reference.
int32_t aDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t, int format,
                               int pool, aTexture** out) {
    if (!out) {
        return A_ERR_INVALIDCALL;
    }
    *out = nullptr;
    if (int32_t f = fault(aDeviceCall::CreateTexture)) {
        return f;
    }
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize || levels > 1 ||
        a_formatBytes(format) == 0) {
        return A_ERR_INVALIDCALL;
    }
    *out = new aTexture(m_faults, m_self, width, height, format, pool);
    return A_OK;
}

// On success the caller's pixels are consumed; on failure they are left untouched. Only 32-bit
// formats are taken, and the vector must hold exactly width * height texels.
int32_t aDevice::createTextureFromPixels(std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                         int format, int pool, aTexture** out) {
    if (!out) {
        return A_ERR_INVALIDCALL;
    }
    *out = nullptr;
    if (int32_t f = fault(aDeviceCall::CreateTexture)) {
        return f;
    }
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize ||
        (format != A_FMT_A8R8G8B8 && format != A_FMT_X8R8G8B8) || argb.size() != size_t(width) * height) {
        return A_ERR_INVALIDCALL;
    }
    // X8R8G8B8 texels get alpha 0xFF, so alpha tests on the stored words treat them as opaque.
    if (format == A_FMT_X8R8G8B8) {
        for (uint32_t& v : argb) {
            v |= 0xFF000000u;
        }
    }
    *out = new aTexture(m_faults, m_self, width, height, format, pool, std::move(argb));
    // A moved-from vector is left in an unspecified state; clearing it leaves the caller's vector
    // empty.
    argb.clear();
    return A_OK;
}

int32_t aDevice::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, int pool,
                                    aVertexBuffer** out) {
    if (!out) {
        return A_ERR_INVALIDCALL;
    }
    *out = nullptr;
    if (int32_t f = fault(aDeviceCall::CreateVertexBuffer)) {
        return f;
    }
    // Lengths from 1 byte up to 256 MiB are accepted.
    if (length == 0 || length > (256u << 20)) {
        return A_ERR_INVALIDCALL;
    }
    *out = new aVertexBuffer(m_faults, length, usage, fvf, pool);
    return A_OK;
}

int32_t aDevice::createIndexBuffer(uint32_t length, uint32_t usage, int format, int pool,
                                   aIndexBuffer** out) {
    if (!out) {
        return A_ERR_INVALIDCALL;
    }
    *out = nullptr;
    if (int32_t f = fault(aDeviceCall::CreateIndexBuffer)) {
        return f;
    }
    // Same length bounds as vertex buffers, with 16- or 32-bit indices only.
    if (length == 0 || length > (256u << 20) || (format != A_FMT_INDEX16 && format != A_FMT_INDEX32)) {
        return A_ERR_INVALIDCALL;
    }
    *out = new aIndexBuffer(m_faults, length, usage, format, pool);
    return A_OK;
}

// Only stream 0 is accepted. The stride is not checked here; drawIndexedPrimitive requires it to
// equal sizeof(aVertex).
int32_t aDevice::setStreamSource(uint32_t stream, aVertexBuffer* buffer, uint32_t stride) {
    if (stream != 0) {
        return A_ERR_INVALIDCALL;
    }
    if (buffer) {
        buffer->addRef();
    }
    releaseRef(m_stream);
    m_stream = buffer;
    m_streamStride = stride;
    return A_OK;
}

// Takes the reference before releasing the old buffer, as setTexture does. The base vertex is
// added to every index when drawing.
int32_t aDevice::setIndices(aIndexBuffer* buffer, uint32_t baseVertexIndex) {
    if (buffer) {
        buffer->addRef();
    }
    releaseRef(m_indices);
    m_indices = buffer;
    m_baseVertex = baseVertexIndex;
    return A_OK;
}

// ---- drawing -----------------------------------------------------------------

namespace {

// Vertices needed for prims primitives. An unknown type sets *ok to false. Strips and fans share
// two vertices per step: 3 triangles need 5.
uint32_t vertexCount(int type, uint32_t prims, bool* ok) {
    *ok = true;
    switch (type) {
    case A_PT_POINTLIST:
        return prims;
    case A_PT_LINELIST:
        return prims * 2;
    case A_PT_LINESTRIP:
        return prims + 1;
    case A_PT_TRIANGLELIST:
        return prims * 3;
    case A_PT_TRIANGLESTRIP:
    case A_PT_TRIANGLEFAN:
        return prims + 2;
    default:
        *ok = false;
        return 0;
    }
}

// Pixel bounds a draw may write, taken from the viewport.
struct Clip {
    int x0, y0, x1, y1; // x1, y1 exclusive
};

// What every primitive of one draw call shares.
struct DrawContext {
    uint32_t* target;
    uint32_t pitch;
    Clip clip;
    aBlendOp op;
    const aTexture* texture;
    uint32_t magFilter, minFilter;
    std::vector<uint32_t>* scratch;
};

// The 1e6 limit keeps the snapped coordinates, 256 times larger, small enough that the edge and
// area products fit in 64 bits.
bool validPosition(const aVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < 1.0e6f && std::fabs(v.y) < 1.0e6f;
}

// Splits an ARGB word into alpha, red, green and blue, in that order, as doubles.
void channels(uint32_t c, double out[4]) {
    out[0] = double(c >> 24);
    out[1] = double((c >> 16) & 255);
    out[2] = double((c >> 8) & 255);
    out[3] = double(c & 255);
}

// Packs the four channels back in the same order, clamping and rounding each one through
// clampByte.
uint32_t packChannels(const double c[4]) {
    return (clampByte(c[0]) << 24) | (clampByte(c[1]) << 16) | (clampByte(c[2]) << 8) | clampByte(c[3]);
}

// Samples one texel at u, v, scaled from 0..1 to texel positions, with the magnification filter,
// and tints it by the diffuse colour. A sampler is built on each call.
uint32_t shadeOne(const DrawContext& dc, uint32_t diffuse, double u, double v) {
    if (!dc.texture) {
        return diffuse;
    }
    aSampler s(*dc.texture, aDeviceRect{0, 0, int32_t(dc.texture->width()), int32_t(dc.texture->height())},
               dc.magFilter == A_TEXF_LINEAR);
    uint32_t t;
    s.sampleRow(&t, 1, u * dc.texture->width(), v * dc.texture->height(), 0.0, 0.0);
    return a_modulate(t, diffuse);
}

// Clipped, then blended as a one-pixel span with a white tint, so the colour is not changed again.
void plot(const DrawContext& dc, int x, int y, uint32_t colour) {
    if (x < dc.clip.x0 || x >= dc.clip.x1 || y < dc.clip.y0 || y >= dc.clip.y1) {
        return;
    }
    uint32_t* p = dc.target + size_t(y) * dc.pitch + x;
    a_blendSpan(p, &colour, 1, 0xFFFFFFFFu, dc.op);
}

void drawPoint(const DrawContext& dc, const aVertex& v) {
    if (!validPosition(v)) {
        return;
    }
    // Rounds the vertex to the nearest pixel, half up.
    plot(dc, int(std::floor(v.x + 0.5f)), int(std::floor(v.y + 0.5f)), shadeOne(dc, v.diffuse, v.u, v.v));
}

// A line covers, along its major axis, the pixels from the one nearest its
// start up to but not including the one nearest its end.
void drawLine(const DrawContext& dc, const aVertex& a, const aVertex& b) {
    if (!validPosition(a) || !validPosition(b)) {
        return;
    }
    // The longer axis picks the major direction; a tie counts as x-major.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major0 = xMajor ? a.x : a.y, major1 = xMajor ? b.x : b.y;
    const double d = xMajor ? dx : dy;
    const int64_t s = int64_t(std::floor(major0 + 0.5)), e = int64_t(std::floor(major1 + 0.5));
    // A line whose ends round to the same major pixel draws nothing.
    if (s == e) {
        return;
    }
    const int step = e > s ? 1 : -1;
    double ca[4], cb[4];
    channels(a.diffuse, ca);
    channels(b.diffuse, cb);
    const bool flat = a.diffuse == b.diffuse;
    for (int64_t m = s; m != e; m += step) {
        // t is how far the pixel's major coordinate lies from the start, clamped to 0..1. Example:
        // from x 0.4 to 3.6, pixels 0..3 are drawn, and pixel 0 gets t = 0 after the clamp.
        const double t = std::clamp((double(m) - major0) / d, 0.0, 1.0);
        const double minor = xMajor ? a.y + t * dy : a.x + t * dx;
        // The minor coordinate is interpolated at the pixel and rounded half up.
        const int64_t n = int64_t(std::floor(minor + 0.5));
        const int64_t px = xMajor ? m : n, py = xMajor ? n : m;
        if (px < dc.clip.x0 || px >= dc.clip.x1 || py < dc.clip.y0 || py >= dc.clip.y1) {
            continue;
        }
        uint32_t colour = a.diffuse;
        // Both ends having the same colour skips the per-channel interpolation.
        if (!flat) {
            double c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = ca[k] + t * (cb[k] - ca[k]);
            }
            colour = packChannels(c);
        }
        colour = dc.texture
                     ? shadeOne(dc, colour, a.u + t * (double(b.u) - a.u), a.v + t * (double(b.v) - a.v))
                     : colour;
        plot(dc, int(px), int(py), colour);
    }
}

// Triangles: vertices snapped to 1/256 pixel; pixel (i, j) is covered when the
// point (i, j) is inside or on a top or left edge. No culling. The plain form,
// the reference for drawTriangle.
void drawTriangleReference(const DrawContext& dc, const aVertex* v0, const aVertex* v1, const aVertex* v2) {
    if (!validPosition(*v0) || !validPosition(*v1) || !validPosition(*v2)) {
        return;
    }
    // Positions snap to 1/256 pixel through llround, that is, half away from zero.
    const aVertex* v[3] = {v0, v1, v2};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = std::llround(double(v[k]->x) * 256.0);
        Y[k] = std::llround(double(v[k]->y) * 256.0);
    }
    // area is twice the signed area in snapped units. Zero means a degenerate triangle. A negative
    // area swaps two vertices, so every edge function below is non-negative inside.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // Edge k lies opposite vertex k: from vertex k+1 to vertex k+2.
    int64_t edx[3], edy[3], thr[3];
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        edx[k] = X[b] - X[a];
        edy[k] = Y[b] - Y[a];
        // Top and left edges keep pixels that lie exactly on them (threshold 0); other edges need
        // a strictly positive edge value (threshold 1).
        const bool topLeft = (edy[k] == 0 && edx[k] > 0) || edy[k] < 0;
        thr[k] = topLeft ? 0 : 1;
    }
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    // Rows j whose points 256 * j lie between the snapped minimum and maximum y, within the clip.
    // floorDiv(minY + 255, 256) is the ceiling.
    const int64_t jy0 = std::max<int64_t>(dc.clip.y0, floorDiv(minY + 255, 256));
    const int64_t jy1 = std::min<int64_t>(dc.clip.y1 - 1, floorDiv(maxY, 256));
    // ax0 is clamped to the device, not the clip. Row anchors start from it, so texel positions do
    // not depend on the viewport.
    const int64_t ax0 = std::max<int64_t>(0, floorDiv(minX + 255, 256));
    const int64_t ix0 = std::max<int64_t>(dc.clip.x0, ax0);
    const int64_t ix1 = std::min<int64_t>(dc.clip.x1 - 1, floorDiv(maxX, 256));
    if (jy0 > jy1 || ix0 > ix1) {
        return;
    }

    const double inv = 1.0 / double(area);
    double col[3][4];
    for (int k = 0; k < 3; ++k) {
        channels(v[k]->diffuse, col[k]);
    }
    const bool flat = v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse;
    const aTexture* tex = dc.texture;
    const double tw = tex ? tex->width() : 0.0, th = tex ? tex->height() : 0.0;
    // Texel position per pixel step: the filter follows how much the texture is
    // shrunk.
    bool linear = false;
    if (tex) {
        double dudi = 0, dvdi = 0, dudj = 0, dvdj = 0;
        for (int k = 0; k < 3; ++k) {
            // The barycentric weight of vertex k at pixel (i, j) is (ea_k * i + eb_k) / area, with
            // ea = -256 * edy, and eb grows by 256 * edx per row. These sums are therefore du and
            // dv per pixel step across and down.
            dudi += v[k]->u * (-256.0 * edy[k]) * inv;
            dvdi += v[k]->v * (-256.0 * edy[k]) * inv;
            dudj += v[k]->u * (256.0 * edx[k]) * inv;
            dvdj += v[k]->v * (256.0 * edx[k]) * inv;
        }
        // Texels covered per pixel. Above 1 the texture is shrunk and the min filter applies;
        // otherwise the mag filter does. Example: a 64 x 64 texture spread over 32 x 32 pixels
        // gives 2 x 2 = 4, so the min filter.
        const double det = std::fabs(dudi * dvdj - dudj * dvdi) * tw * th;
        linear = (det > 1.0 + 1e-9 ? dc.minFilter : dc.magFilter) == A_TEXF_LINEAR;
    }
    std::vector<uint32_t>& scratch = *dc.scratch;
    if (scratch.size() < size_t(ix1 - ix0 + 1)) {
        scratch.resize(size_t(ix1 - ix0 + 1));
    }
    std::unique_ptr<aSampler> sampler;
    if (tex) {
        sampler = std::make_unique<aSampler>(
            *tex, aDeviceRect{0, 0, int32_t(tex->width()), int32_t(tex->height())}, linear);
    }

    for (int64_t j = jy0; j <= jy1; ++j) {
        const int64_t py = j * 256;
        // The row's samples are walked from its first column on the device.
        int64_t anchor = ax0, hi = ix1;
        int64_t ea[3], eb[3];
        for (int k = 0; k < 3 && anchor <= hi; ++k) {
            const int a = (k + 1) % 3;
            ea[k] = -256 * edy[k];
            // eb is edge k's value at column 0 of this row. Together with ea it gives the edge
            // value at column i as ea * i + eb.
            eb[k] = edx[k] * (py - Y[a]) + edy[k] * X[a];
            // ea * i + eb >= thr
            const int64_t need = thr[k] - eb[k];
            if (ea[k] > 0) {
                // An edge with ea > 0 bounds the row from the left, at ceil(need / ea), written
                // with floorDiv.
                anchor = std::max(anchor, -floorDiv(-need, ea[k]));
            } else if (ea[k] < 0) {
                // An edge with ea < 0 bounds the row from the right, at floor(need / ea), which
                // equals floorDiv(-need, -ea).
                hi = std::min(hi, floorDiv(-need, -ea[k]));
            } else if (eb[k] < thr[k]) {
                anchor = hi + 1;
            }
        }
        // Only lo is clipped to the viewport; the anchor stays as it was, and the walk to lo
        // starts from there.
        const int64_t lo = std::max(anchor, ix0);
        if (lo > hi) {
            continue;
        }
        const int n = int(hi - lo + 1);
        uint32_t* out = scratch.data();
        uint32_t constColour = 0xFFFFFFFFu;
        if (tex) {
            // u, v are affine in i along the row.
            double uA = 0, uB = 0, vA = 0, vB = 0;
            for (int k = 0; k < 3; ++k) {
                uA += v[k]->u * ea[k] * inv;
                uB += v[k]->u * eb[k] * inv;
                vA += v[k]->v * ea[k] * inv;
                vB += v[k]->v * eb[k] * inv;
            }
            // The texel position at lo is walked from the anchor in the sampler's fixed steps. A
            // clipped row therefore samples the texels the unclipped row would.
            sampler->sampleRowReference(
                out, n,
                sampler->walkFrom((uA * double(anchor) + uB) * tw, lo - anchor, aSampler::fixedStep(uA * tw)),
                sampler->walkFrom((vA * double(anchor) + vB) * th, lo - anchor, aSampler::fixedStep(vA * th)),
                uA * tw, vA * th);
            // A flat colour tints the texels in the blend instead of per pixel.
            if (flat) {
                constColour = v[0]->diffuse;
            }
        } else if (flat) {
            std::fill(out, out + n, v[0]->diffuse);
        }
        if (!flat) {
            for (int i = 0; i < n; ++i) {
                const int64_t x = lo + i;
                double c[4] = {0, 0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    // Barycentric weight of vertex k at this pixel; the three weights add up to 1.
                    const double l = double(ea[k] * x + eb[k]) * inv;
                    for (int ch = 0; ch < 4; ++ch) {
                        c[ch] += l * col[k][ch];
                    }
                }
                const uint32_t d = packChannels(c);
                out[i] = tex ? a_modulate(out[i], d) : d;
            }
        }
        a_blendSpanReference(dc.target + size_t(j) * dc.pitch + lo, out, n, constColour, dc.op);
    }
}

// round(v) half away from zero, as llround, for |v| well inside 2^52.
inline int64_t roundHalfAway(double v) {
    // Rounds half away from zero. It stays bit-for-bit with llround, so both rasterizers snap
    // vertices alike. Examples: 2.5 gives 3, -2.5 gives -3, -2.4 gives -2.
    const int64_t t = int64_t(v); // toward zero; v - t is exact
    const double f = v - double(t);
    return t + int64_t(f >= 0.5) - int64_t(f <= -0.5); // no branch: the sign of f is anyone's guess
}

// floor(N / d) for d > 0 while N moves by the same step every row, with no
// division after the first.
struct FloorStepper {
    // Keeps q = floor(N / d) with remainder r in [0, d). dq and dr are the quotient and remainder
    // of the per-row step.
    int64_t q, r, d, dq, dr;
    void start(int64_t n, int64_t divisor, int64_t step) {
        d = divisor;
        divide(n, q, r);
        divide(step, dq, dr);
    }
    // floor(n / d) and the remainder: through a double division, one step
    // from the exact result, where that is exact enough (always but for
    // vertices far outside any screen).
    void divide(int64_t n, int64_t& quotient, int64_t& remainder) const {
        constexpr int64_t kExact = int64_t(1) << 50;
        if (n > -kExact && n < kExact && d < kExact) {
            int64_t x = int64_t(std::floor(double(n) / double(d)));
            int64_t m = n - x * d;
            // The double quotient can be one away from the floor either way. below and above are
            // all-ones masks that correct it by one and move the remainder into [0, d). Example: n
            // = -7, d = 3 gives floor(-2.33) = -3 and remainder 2, with no correction needed.
            const int64_t below = -int64_t(m < 0), above = -int64_t(m >= d);
            x += above - below;
            m += (d & below) - (d & above);
            quotient = x;
            remainder = m;
            return;
        }
        // Outside the exact range the slower integer floorDiv is used.
        quotient = floorDiv(n, d);
        remainder = n - quotient * d;
    }
    void next() {
        // Without a branch: whether the remainder wraps is anyone's guess.
        r += dr;
        const int64_t over = -int64_t(r >= d);
        q += dq - over;
        r -= d & over;
    }
};

// The same triangles as drawTriangleReference, pixel for pixel: the row ends
// are stepped in integers rather than divided anew on every row, and nothing
// is allocated per triangle.
void drawTriangle(const DrawContext& dc, const aVertex* v0, const aVertex* v1, const aVertex* v2) {
    if (!validPosition(*v0) || !validPosition(*v1) || !validPosition(*v2)) {
        return;
    }
    const aVertex* v[3] = {v0, v1, v2};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = roundHalfAway(double(v[k]->x) * 256.0);
        Y[k] = roundHalfAway(double(v[k]->y) * 256.0);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    // floor(v / 256) is an arithmetic shift.
    const int64_t jy0 = std::max<int64_t>(dc.clip.y0, (minY + 255) >> 8);
    const int64_t jy1 = std::min<int64_t>(dc.clip.y1 - 1, maxY >> 8);
    const int64_t ax0 = std::max<int64_t>(0, (minX + 255) >> 8);
    const int64_t ix0 = std::max<int64_t>(dc.clip.x0, ax0);
    const int64_t ix1 = std::min<int64_t>(dc.clip.x1 - 1, maxX >> 8);
    if (jy0 > jy1 || ix0 > ix1) {
        return;
    }
    // Edge k lies opposite vertex k: from vertex k+1 to vertex k+2. On row j
    // pixel i is inside edge k when ea * i + eb >= thr, so the row runs from
    // the largest ceil((thr - eb) / ea) of the edges with ea > 0 to the
    // smallest floor((thr - eb) / ea) of those with ea < 0: both are
    // floor((eb - thr) / |ea|) (negated for the first kind), and eb - thr
    // grows by 256 * edx from one row to the next.
    int64_t edx[3], edy[3], thr[3], ea[3], eb[3];
    FloorStepper bound[3];
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        edx[k] = X[b] - X[a];
        edy[k] = Y[b] - Y[a];
        const bool topLeft = (edy[k] == 0 && edx[k] > 0) || edy[k] < 0;
        thr[k] = topLeft ? 0 : 1;
        ea[k] = -256 * edy[k];
        // eb starts at row jy0 and is stepped from there; stepRow keeps it in line with the
        // current row.
        eb[k] = edx[k] * (jy0 * 256 - Y[a]) + edy[k] * X[a];
        if (ea[k] != 0) {
            // The remainder uses the absolute value of ea as its divisor. Horizontal edges (ea ==
            // 0) have no stepper and are tested directly on each row.
            bound[k].start(eb[k] - thr[k], ea[k] > 0 ? ea[k] : -ea[k], 256 * edx[k]);
        }
    }

    const double inv = 1.0 / double(area);
    const bool flat = v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse;
    double col[3][4];
    // The per-vertex channels are needed only for a colour that varies across the triangle.
    for (int k = 0; k < 3 && !flat; ++k) {
        channels(v[k]->diffuse, col[k]);
    }
    const aTexture* tex = dc.texture;
    const double tw = tex ? tex->width() : 0.0, th = tex ? tex->height() : 0.0;
    // Texel position per pixel step: the filter follows how much the texture is
    // shrunk.
    bool linear = false;
    double uA = 0, vA = 0;
    if (tex) {
        double dudi = 0, dvdi = 0, dudj = 0, dvdj = 0;
        for (int k = 0; k < 3; ++k) {
            dudi += v[k]->u * (-256.0 * edy[k]) * inv;
            dvdi += v[k]->v * (-256.0 * edy[k]) * inv;
            dudj += v[k]->u * (256.0 * edx[k]) * inv;
            dvdj += v[k]->v * (256.0 * edx[k]) * inv;
        }
        const double det = std::fabs(dudi * dvdj - dudj * dvdi) * tw * th;
        linear = (det > 1.0 + 1e-9 ? dc.minFilter : dc.magFilter) == A_TEXF_LINEAR;
        // ea does not change from row to row, so du and dv per column are worked out once; only uB
        // and vB change per row.
        for (int k = 0; k < 3; ++k) {
            uA += v[k]->u * ea[k] * inv;
            vA += v[k]->v * ea[k] * inv;
        }
    }
    std::vector<uint32_t>& scratch = *dc.scratch;
    if (scratch.size() < size_t(ix1 - ix0 + 1)) {
        scratch.resize(size_t(ix1 - ix0 + 1));
    }
    // Built in place, so no sampler is allocated per triangle, unlike the reference.
    std::optional<aSampler> sampler;
    int64_t dfx = 0, dfy = 0;
    if (tex) {
        sampler.emplace(*tex, aDeviceRect{0, 0, int32_t(tex->width()), int32_t(tex->height())}, linear);
        dfx = aSampler::fixedStep(uA * tw);
        dfy = aSampler::fixedStep(vA * th);
    }

    // Must run once for every row, skipped rows included. Otherwise eb and the steppers fall
    // behind the row being drawn.
    auto stepRow = [&] {
        for (int k = 0; k < 3; ++k) {
            eb[k] += 256 * edx[k];
            if (ea[k] != 0) {
                bound[k].next();
            }
        }
    };
    for (int64_t j = jy0; j <= jy1; ++j) {
        // The row's walk starts at its anchor, its first column on the device.
        int64_t anchor = ax0, hi = ix1;
        for (int k = 0; k < 3; ++k) {
            if (ea[k] > 0) {
                // -q is ceil((thr - eb) / ea) for this kind of edge, matching the reference's left
                // bound.
                anchor = std::max(anchor, -bound[k].q);
            } else if (ea[k] < 0) {
                hi = std::min(hi, bound[k].q);
            } else if (eb[k] < thr[k]) {
                anchor = hi + 1;
            }
        }
        const int64_t lo = std::max(anchor, ix0);
        if (lo <= hi) {
            const int n = int(hi - lo + 1);
            uint32_t* out = scratch.data();
            uint32_t constColour = 0xFFFFFFFFu;
            if (tex) {
                // u, v are affine in i along the row.
                double uB = 0, vB = 0;
                for (int k = 0; k < 3; ++k) {
                    uB += v[k]->u * eb[k] * inv;
                    vB += v[k]->v * eb[k] * inv;
                }
                const double tx0 = sampler->walkFrom((uA * double(anchor) + uB) * tw, lo - anchor, dfx);
                const double ty0 = sampler->walkFrom((vA * double(anchor) + vB) * th, lo - anchor, dfy);
                uint32_t* target = dc.target + size_t(j) * dc.pitch + lo;
                // A flat colour may be sampled and blended straight onto the target. When that is
                // done the continue skips the stepRow at the end of the loop, so it is called here
                // instead.
                if (flat && sampler->sampleBlendRow(target, n, tx0, ty0, dfx, dfy, v[0]->diffuse, dc.op)) {
                    stepRow();
                    continue;
                }
                sampler->sampleRowStepped(out, n, tx0, ty0, dfx, dfy);
                if (flat) {
                    constColour = v[0]->diffuse;
                }
            } else if (flat) {
                std::fill(out, out + n, v[0]->diffuse);
            }
            if (!flat) {
                for (int i = 0; i < n; ++i) {
                    const int64_t x = lo + i;
                    double c[4] = {0, 0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        const double l = double(ea[k] * x + eb[k]) * inv;
                        for (int ch = 0; ch < 4; ++ch) {
                            c[ch] += l * col[k][ch];
                        }
                    }
                    const uint32_t d = packChannels(c);
                    out[i] = tex ? a_modulate(out[i], d) : d;
                }
            }
            // The non-reference blend, with white as the tint unless a flat textured colour was
            // kept.
            a_blendSpan(dc.target + size_t(j) * dc.pitch + lo, out, n, constColour, dc.op);
        }
        stepRow();
    }
}

} // namespace

// Rejects unknown types. The record is held for comparing, or rastered at once. The draw-call
// count rises either way.
int32_t aDevice::drawVertices(int type, uint32_t count, const aVertex* const* verts) {
    switch (type) {
    case A_PT_POINTLIST:
    case A_PT_LINELIST:
    case A_PT_LINESTRIP:
    case A_PT_TRIANGLELIST:
    case A_PT_TRIANGLESTRIP:
    case A_PT_TRIANGLEFAN:
        break;
    default:
        return A_ERR_INVALIDCALL;
    }
    aDrawRecord r;
    r.kind = aDrawRecord::Vertices;
    r.type = type;
    if (!hold(r, m_texture, verts, count)) {
        rasterVertices(type, count, verts, m_texture);
    }
    ++m_drawCalls;
    return A_OK;
}

// Pending clears are settled in full first, since nothing here calls prepareRow for the rows it
// writes. The clip is the current viewport, which drawRecord narrows to a band when replaying.
void aDevice::rasterVertices(int type, uint32_t count, const aVertex* const* verts, aTexture* texture) {
    keepBack();
    settleClear();
    const aViewport& vp = m_state.viewport;
    DrawContext dc{m_back.data(),
                   m_width,
                   Clip{int(vp.x), int(vp.y), int(vp.x + vp.width), int(vp.y + vp.height)},
                   a_blendOp(m_state.alphaBlend != 0, int(m_state.srcBlend), int(m_state.destBlend)),
                   texture,
                   m_state.magFilter,
                   m_state.minFilter,
                   &m_scratch};
    // The reference state picks the plain triangle rasterizer; points and lines have only one
    // form.
    auto triangle = m_state.reference ? drawTriangleReference : drawTriangle;
    switch (type) {
    case A_PT_POINTLIST:
        for (uint32_t i = 0; i < count; ++i) {
            drawPoint(dc, *verts[i]);
        }
        break;
    case A_PT_LINELIST:
        // A trailing odd vertex is ignored. The same holds for a triangle list with leftover
        // vertices.
        for (uint32_t i = 0; i + 1 < count; i += 2) {
            drawLine(dc, *verts[i], *verts[i + 1]);
        }
        break;
    case A_PT_LINESTRIP:
        for (uint32_t i = 0; i + 1 < count; ++i) {
            drawLine(dc, *verts[i], *verts[i + 1]);
        }
        break;
    case A_PT_TRIANGLELIST:
        for (uint32_t i = 0; i + 2 < count; i += 3) {
            triangle(dc, verts[i], verts[i + 1], verts[i + 2]);
        }
        break;
    case A_PT_TRIANGLESTRIP:
        // No winding alternation is needed: the rasterizer culls nothing and fixes the vertex
        // order by the sign of the area.
        for (uint32_t i = 0; i + 2 < count; ++i) {
            triangle(dc, verts[i], verts[i + 1], verts[i + 2]);
        }
        break;
    case A_PT_TRIANGLEFAN:
        // Every triangle of the fan shares vertex 0.
        for (uint32_t i = 1; i + 1 < count; ++i) {
            triangle(dc, verts[0], verts[i], verts[i + 1]);
        }
        break;
    default:
        break;
    }
}

int32_t aDevice::drawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    // The fault hook comes first. The primitive cap keeps the vertex count well inside 32 bits. A
    // count of zero succeeds without drawing anything.
    if (int32_t f = fault(aDeviceCall::Draw)) {
        return f;
    }
    bool ok;
    const uint32_t n = vertexCount(type, primitiveCount, &ok);
    if (!ok || !vertices || stride != sizeof(aVertex) || m_fvf != A_FVF_TLVERTEX ||
        primitiveCount > (1u << 24)) {
        return A_ERR_INVALIDCALL;
    }
    if (primitiveCount == 0) {
        return A_OK;
    }
    // The pointers aim into the caller's array. Held vertex records are replayed from the
    // comparer's own vertex store (see drawRecord).
    std::vector<const aVertex*> list(n);
    const aVertex* base = static_cast<const aVertex*>(vertices);
    for (uint32_t i = 0; i < n; ++i) {
        list[i] = base + i;
    }
    return drawVertices(type, n, list.data());
}

// The minimum index and vertex count arguments are ignored. The stream and index buffer must be
// bound and not locked, with an aVertex stride and the TL vertex format.
int32_t aDevice::drawIndexedPrimitive(int type, uint32_t, uint32_t, uint32_t startIndex,
                                      uint32_t primitiveCount) {
    if (int32_t f = fault(aDeviceCall::Draw)) {
        return f;
    }
    bool ok;
    const uint32_t n = vertexCount(type, primitiveCount, &ok);
    if (!ok || !m_stream || !m_indices || m_stream->isLocked() || m_indices->isLocked() ||
        m_streamStride != sizeof(aVertex) || m_fvf != A_FVF_TLVERTEX || primitiveCount > (1u << 24)) {
        return A_ERR_INVALIDCALL;
    }
    const uint32_t indexBytes = m_indices->format() == A_FMT_INDEX32 ? 4 : 2;
    // The index range is checked in 64 bits against the index buffer's length.
    if ((uint64_t(startIndex) + n) * indexBytes > m_indices->length()) {
        return A_ERR_INVALIDCALL;
    }
    const uint32_t vertexTotal = m_stream->length() / sizeof(aVertex);
    const aVertex* verts = reinterpret_cast<const aVertex*>(m_stream->data());
    std::vector<const aVertex*> list(n);
    const uint8_t* idx = m_indices->data() + size_t(startIndex) * indexBytes;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index;
        if (indexBytes == 2) {
            uint16_t v16;
            // memcpy reads indices that may not be aligned in the byte buffer.
            std::memcpy(&v16, idx + size_t(i) * 2, 2);
            index = v16;
        } else {
            std::memcpy(&index, idx + size_t(i) * 4, 4);
        }
        const uint64_t at = uint64_t(index) + m_baseVertex;
        // Any index that, with the base vertex added, falls past the stream fails the whole call
        // before anything is drawn.
        if (at >= vertexTotal) {
            return A_ERR_INVALIDCALL;
        }
        list[i] = verts + at;
    }
    return drawVertices(type, n, list.data());
}

// ---- sprites -------------------------------------------------------------------

namespace {
// Whether a sprite draw writes every pixel it covers opaquely, without
// reading the target: no blend, or the normal one with opaque texels under
// an opaque colour (whatever the filter mixes of them is opaque too).
bool writesOpaque(const aBlendOp& op, uint32_t colour, bool opaqueTexels) {
    return op.kind == aBlendOp::Opaque ||
           (op.kind == aBlendOp::Normal && colour >> 24 == 0xFF && opaqueTexels);
}

// Whether a draw of `pixels` pixels is worth reading every texel of the
// texture for (what a texture is made of is looked at once after each lock):
// one of at least a quarter as many pixels as it has texels.
bool worthReading(const aTexture& texture, uint64_t pixels) {
    // Example: a 100 x 100 texture drawn over 2500 pixels gives 2500 * 4 = 10000, which is worth
    // reading; 2499 pixels is not.
    return pixels * 4 >= uint64_t(texture.width()) * texture.height();
}

// Whether every texel of the texture is opaque, as far as a draw of `pixels`
// pixels asks: looked at when worth reading, else what is known (a video
// frame shown through a gap is not read whole for it).
bool opaqueFor(const aTexture& texture, uint64_t pixels) {
    return worthReading(texture, pixels) ? texture.opaque() : texture.knownOpaque();
}

// The clear blocks of the texture when its clear texels leave the target as
// it is under the blend (null otherwise, or when no block is clear): made
// when worth reading, else taken only when they are made already.
const aClearBlocks* clearBlocksFor(const aTexture& texture, const aBlendOp& op, uint64_t pixels) {
    // Only the normal and additive blends are taken as leaving the target alone under a texel of
    // alpha 0.
    if (op.kind != aBlendOp::Normal && op.kind != aBlendOp::Add) {
        return nullptr;
    }
    const aClearBlocks* clear =
        worthReading(texture, pixels) ? texture.clearBlocks() : texture.madeClearBlocks();
    return clear && clear->anyClear() ? clear : nullptr;
}

// The runs of n texels of row ty, from column tx, that are not all in clear
// 8 x 8 blocks (their blend changes no pixel: the target's alpha is 0xFF
// already), as [from, to) counted from tx. Blocks are asked 64 texels at a
// time, then one by one where some of them are clear; the answer holds for
// every row of the same block row.
void unclearRuns(const aClearBlocks& clear, int tx, int ty, int n, std::vector<std::pair<int, int>>& runs) {
    // kChunk spans eight blocks. Chunks are aligned to multiples of it, so the first chunk may be
    // short. Example with 8-texel blocks: tx = 60 first asks 60..63, then 64..127.
    constexpr int kBlock = 1 << aClearBlocks::kShift, kChunk = 8 * kBlock;
    runs.clear();
    for (int done = 0; done < n;) {
        const int at = tx + done;
        const int chunk = std::min(n - done, kChunk - (at & (kChunk - 1)));
        // Asks about a single texture row, but the answer is the same for every row of that block
        // row, which is why drawQuad asks once per block row.
        switch (clear.coverage(at, ty, at + chunk - 1, ty)) {
        case aClearBlocks::None:
            a_joinRun(runs, done, done + chunk);
            done += chunk;
            break;
        case aClearBlocks::Clear:
            done += chunk;
            break;
        case aClearBlocks::Some:
            for (const int end = done + chunk; done < end;) {
                const int b = tx + done;
                const int span = std::min(end - done, kBlock - (b & (kBlock - 1)));
                // A block that is only partly inside the run is still judged by the whole block's
                // state.
                if (!clear.clear(b, ty, b + span - 1, ty)) {
                    a_joinRun(runs, done, done + span);
                }
                done += span;
            }
            break;
        }
    }
}
} // namespace

// Records the quad with its matrix, offset and tint. It is held for comparing or, when not held,
// drawn at once.
void aDevice::drawTexturedQuad(aTexture* texture, const aDeviceRect& src, const float m[4], float ox,
                               float oy, uint32_t colour) {
    aDrawRecord r;
    r.kind = aDrawRecord::Quad;
    r.src = src;
    std::copy(m, m + 4, r.m);
    r.ox = ox;
    r.oy = oy;
    r.colour = colour;
    if (!hold(r, texture, nullptr, 0)) {
        drawQuad(texture, src, m, ox, oy, colour);
    }
}

void aDevice::drawQuad(aTexture* texture, const aDeviceRect& src, const float m[4], float ox, float oy,
                       uint32_t colour) {
    // keepBack runs even when the quad then draws nothing.
    keepBack();
    const int w = src.right - src.left, h = src.bottom - src.top;
    if (!texture || w <= 0 || h <= 0) {
        return;
    }
    const aBlendOp op = a_blendOp(m_state.alphaBlend != 0, int(m_state.srcBlend), int(m_state.destBlend));
    const aViewport& vp = m_state.viewport;
    const int cx0 = int(vp.x), cy0 = int(vp.y), cx1 = int(vp.x + vp.width), cy1 = int(vp.y + vp.height);
    const int fmt = texture->format();
    const int bpp = a_formatBytes(fmt);

    // Unscaled and unrotated at a whole-pixel position: a straight blit.
    if (m[0] == 1.0f && m[1] == 0.0f && m[2] == 0.0f && m[3] == 1.0f && ox == std::floor(ox) &&
        oy == std::floor(oy) && std::fabs(ox) < 1e7f && std::fabs(oy) < 1e7f) {
        const int64_t x0 = std::max<int64_t>(cx0, int64_t(ox)), x1 = std::min<int64_t>(cx1, int64_t(ox) + w);
        const int64_t y0 = std::max<int64_t>(cy0, int64_t(oy)), y1 = std::min<int64_t>(cy1, int64_t(oy) + h);
        if (x0 >= x1 || y0 >= y1) {
            return;
        }
        const int n = int(x1 - x0);
        if (m_scratch.size() < size_t(n)) {
            m_scratch.resize(size_t(n));
        }
        // Opaque texels drawn untinted through the normal blend, or a format
        // without alpha through none: a copy (what the blend would give).
        const uint64_t pixels = uint64_t(n) * uint64_t(y1 - y0);
        const bool opaqueTexels = opaqueFor(*texture, pixels);
        // The reference state always uses the plain blend and never takes the copy.
        const bool copy = !m_state.reference && colour == 0xFFFFFFFFu &&
                          (op.kind == aBlendOp::Normal || op.kind == aBlendOp::Opaque) && opaqueTexels;
        const bool opaque = writesOpaque(op, colour, opaqueTexels);
        // Texels of alpha 0 leave the target as it is under these blends.
        const aClearBlocks* clear =
            m_state.reference || copy ? nullptr : clearBlocksFor(*texture, op, pixels);
        int64_t runsBlockRow = -1; // the block row m_runs is for
        for (int64_t y = y0; y < y1; ++y) {
            // With opaque set, a pending clear skips [x0, x1), since the row's writes will cover
            // it.
            prepareRow(y, x0, x1, opaque);
            // Source texel of the row's first pixel: the screen position less the offset, plus the
            // source rectangle's corner.
            const size_t ty = size_t(y - int64_t(oy) + src.top), tx = size_t(x0 - int64_t(ox) + src.left);
            const uint8_t* row = texture->data() + ty * texture->pitch() + tx * bpp;
            uint32_t* target = m_back.data() + size_t(y) * m_width + x0;
            if (copy) {
                a_convertRow(target, row, fmt, n);
                continue;
            }
            // Clear blocks exist only for A8R8G8B8, so the row can be read as 32-bit texels.
            if (clear) {
                // The runs are worked out again only when the row enters a new block row.
                // runsBlockRow starts at -1, so the first row always computes them.
                if (int64_t(ty >> aClearBlocks::kShift) != runsBlockRow) {
                    runsBlockRow = int64_t(ty >> aClearBlocks::kShift);
                    unclearRuns(*clear, int(tx), int(ty), n, m_runs);
                }
                for (const auto& [from, to] : m_runs) {
                    a_blendSpan(target + from, reinterpret_cast<const uint32_t*>(row) + from, to - from,
                                colour, op);
                }
                continue;
            }
            const uint32_t* s;
            if (fmt == A_FMT_A8R8G8B8) {
                s = reinterpret_cast<const uint32_t*>(row);
            } else {
                (m_state.reference ? a_convertRowReference : a_convertRow)(m_scratch.data(), row, fmt, n);
                s = m_scratch.data();
            }
            (m_state.reference ? a_blendSpanReference : a_blendSpan)(target, s, n, colour, op);
        }
        return;
    }

    // det is the screen area per source texel. A near-zero or non-finite matrix, or a non-finite
    // offset, draws nothing.
    const double det = double(m[0]) * m[3] - double(m[1]) * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(ox) || !std::isfinite(oy)) {
        return;
    }
    // The inverse matrix maps a screen offset from (ox, oy) back to a source position.
    const double i00 = m[3] / det, i01 = -m[1] / det, i10 = -m[2] / det, i11 = m[0] / det;
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    const double cxs[4] = {0, double(w), 0, double(w)}, cys[4] = {0, 0, double(h), double(h)};
    for (int k = 0; k < 4; ++k) {
        const double sx = m[0] * cxs[k] + m[1] * cys[k] + ox, sy = m[2] * cxs[k] + m[3] * cys[k] + oy;
        minx = std::min(minx, sx);
        maxx = std::max(maxx, sx);
        miny = std::min(miny, sy);
        maxy = std::max(maxy, sy);
    }
    // Held within +-1e9 on both sides before the conversion: a quad far off
    // the screen in either direction has corners beyond any integer.
    // [dx0, dx1] are the columns of the device the quad reaches: each row's
    // walk starts at its run within them, whatever part the viewport lets
    // through ([bx0, bx1]).
    const int64_t dx0 = std::max<int64_t>(0, int64_t(std::clamp(std::floor(minx - 0.5), -1e9, 1e9)));
    const int64_t dx1 = std::min<int64_t>(m_width - 1, int64_t(std::clamp(std::ceil(maxx - 0.5), -1e9, 1e9)));
    const int64_t bx0 = std::max<int64_t>(cx0, dx0), bx1 = std::min<int64_t>(cx1 - 1, dx1);
    const int64_t by0 = std::max<int64_t>(cy0, int64_t(std::clamp(std::floor(miny - 0.5), -1e9, 1e9)));
    const int64_t by1 = std::min<int64_t>(cy1 - 1, int64_t(std::clamp(std::ceil(maxy - 0.5), -1e9, 1e9)));
    if (bx0 > bx1 || by0 > by1) {
        return;
    }
    // Here det is pixels per texel, so above 1 the texture is enlarged and the mag filter applies,
    // the reverse of the triangles' texels-per-pixel test.
    const bool linear =
        (std::fabs(det) > 1.0 + 1e-9 ? m_state.magFilter : m_state.minFilter) == A_TEXF_LINEAR;
    aSampler sampler(*texture, src, linear);
    if (m_scratch.size() < size_t(bx1 - bx0 + 1)) {
        m_scratch.resize(size_t(bx1 - bx0 + 1));
    }
    // Neither turned nor sheared: every row samples the same columns.
    const bool axis = !m_state.reference && m[1] == 0.0f && m[2] == 0.0f;
    const bool opaque =
        writesOpaque(op, colour, opaqueFor(*texture, uint64_t(bx1 - bx0 + 1) * uint64_t(by1 - by0 + 1)));
    // Fixed-point steps for the source x and y change per pixel along a row.
    const int64_t dfx = aSampler::fixedStep(i00), dfy = aSampler::fixedStep(i10);
    int64_t axisL = 0, axisR = -1;
    // Neither turned nor sheared, every row inside the quad covers the same
    // run: worked out on the first.
    bool runKnown = false;
    int64_t runA = 0, runL = 0, runR = -1;
    // Source position of pixel i on a row: p = (i00, i10) * i + base. A row
    // is walked from its anchor a: the first column of its run on the
    // device, which neither the viewport nor a redraw of some columns moves.
    for (int64_t j = by0; j <= by1; ++j) {
        const double qy = double(j) + 0.5 - oy;
        // bx and by give the source position of column 0's centre on this row. Pixel i then reads
        // (i00 * i + bx, i10 * i + by).
        const double bx = i00 * (0.5 - ox) + i01 * qy, by = i10 * (0.5 - ox) + i11 * qy;
        int64_t a = runA, l = runL, r = runR;
        if (runKnown) {
            // With the run known, a row inside the quad needs only its source y checked against
            // the height.
            if (by < 0.0 || by >= h) {
                continue;
            }
        } else {
            auto inside = [&](int64_t i) {
                const double px = i00 * double(i) + bx, py = i10 * double(i) + by;
                return px >= 0.0 && px < w && py >= 0.0 && py < h;
            };
            // Estimate the covered run from the four half-planes, then settle its
            // ends with the exact test (the run is one interval).
            double lo = double(dx0), hi = double(dx1);
            // For p = a * i + b to lie in [0, maxv), i lies between -b / a and (maxv - b) / a. The
            // order depends on the sign of a. A zero a makes the row all in or all out. The
            // one-pixel widening is trimmed by the exact test below.
            auto limit = [&](double a, double b, double maxv) {
                if (a > 0) {
                    lo = std::max(lo, std::floor(-b / a) - 1);
                    hi = std::min(hi, std::ceil((maxv - b) / a) + 1);
                } else if (a < 0) {
                    lo = std::max(lo, std::floor((maxv - b) / a) - 1);
                    hi = std::min(hi, std::ceil(-b / a) + 1);
                } else if (b < 0 || b >= maxv) {
                    lo = hi + 1;
                }
            };
            limit(i00, bx, w);
            limit(i10, by, h);
            if (lo > hi) {
                continue;
            }
            l = int64_t(lo);
            r = int64_t(hi);
            while (l <= r && !inside(l)) {
                ++l;
            }
            while (r >= l && !inside(r)) {
                --r;
            }
            // The anchor is the run's first covered device column, taken before the viewport clip.
            a = l;
            l = std::max(l, bx0);
            r = std::min(r, bx1);
            if (l > r) {
                continue;
            }
            // Only an axis-aligned quad keeps the run for later rows. A turned quad works out each
            // row again.
            runKnown = axis;
            runA = a;
            runL = l;
            runR = r;
        }
        const int n = int(r - l + 1);
        // The opaque range handed on is [l, r + 1).
        prepareRow(j, l, r + 1, opaque);
        uint32_t* target = m_back.data() + size_t(j) * m_width + l;
        // src.left and src.top bring the position into texture coordinates before walking from the
        // anchor to l.
        const double tx0 = sampler.walkFrom(src.left + i00 * double(a) + bx, l - a, dfx);
        const double ty0 = sampler.walkFrom(src.top + i10 * double(a) + by, l - a, dfy);
        if (m_state.reference) {
            sampler.sampleRowReference(m_scratch.data(), n, tx0, ty0, i00, i10);
            a_blendSpanReference(target, m_scratch.data(), n, colour, op);
            continue;
        }
        if (axis) {
            // The axis sampler is prepared only when the run changes. axisL and axisR start empty,
            // so each quad prepares it once at least.
            if (l != axisL || r != axisR) {
                m_axis->prepare(sampler, n, tx0, i00,
                                clearBlocksFor(*texture, op, uint64_t(n) * uint64_t(by1 - by0 + 1)));
                axisL = l;
                axisR = r;
            }
            m_axis->blendRow(ty0, target, colour, op);
            continue;
        }
        // Falls back to sampling into scratch and blending when the direct sample-and-blend
        // declines.
        if (sampler.sampleBlendRow(target, n, tx0, ty0, dfx, dfy, colour, op)) {
            continue;
        }
        sampler.sampleRowStepped(m_scratch.data(), n, tx0, ty0, dfx, dfy);
        a_blendSpan(target, m_scratch.data(), n, colour, op);
    }
}

// ---- frames drawn again ----------------------------------------------------------

void aDevice::setRepeatCheck(bool on) {
    // Turning the check off draws what is held first, so no held draw is lost.
    if (!on) {
        drawHeld();
    }
    m_compare->setOn(on);
}

// The caller may write pixels directly. Held draws are drawn and the comparison spoiled, since the
// frame can no longer be judged, and pending clears are settled.
uint32_t* aDevice::backBuffer() {
    drawHeld();
    m_compare->spoil();
    keepBack();
    settleClear();
    return m_back.data();
}

bool aDevice::hold(aDrawRecord& r, aTexture* texture, const aVertex* const* verts, uint32_t count) {
    // When the frame grows too large to compare, everything held is drawn and comparing is
    // spoiled. The false result makes the caller draw this one directly.
    if (m_compare->full(count)) {
        // A frame of that many draws is not kept for comparing.
        drawHeldRecords();
        m_compare->spoil();
        return false;
    }
    // The state is copied into the record so a replay uses the state the draw was made under. The
    // content number tells a later change of the texture apart.
    r.state = m_state;
    r.texture = texture;
    r.content = texture ? texture->content() : 0;
    // A record the comparer does not log is drawn directly by the caller.
    if (!m_compare->log(r, verts, count)) {
        return false;
    }
    if (texture) {
        // The texture is stamped with the comparer's mark, so textureChanging knows it appears in
        // the records now held.
        texture->m_heldMark = m_compare->mark();
    }
    return true;
}

void aDevice::drawHeld() const {
    if (m_compare->holding()) {
        // Const callers can force the held draws; the drawing changes the buffers, so const is
        // cast away.
        const_cast<aDevice*>(this)->drawHeldRecords();
    }
}

void aDevice::textureChanging(const aTexture* texture) {
    // Only a texture stamped with the current mark makes the held records be drawn before its
    // texels change.
    if (m_compare->holding() && texture->m_heldMark == m_compare->mark()) {
        drawHeldRecords();
    }
}

void aDevice::drawHeldRecords() {
    if (!m_compare->holding()) {
        return;
    }
    // Holding ends before replay, so holding() is false while the records draw, and
    // textureChanging and drawHeld do nothing.
    m_compare->stopHolding();
    for (const aDrawRecord& r : m_compare->records()) {
        drawRecord(r, 0, m_height, 0, m_width);
    }
}

void aDevice::drawRecord(const aDrawRecord& r, uint32_t y0, uint32_t y1, uint32_t x0, uint32_t x1) {
    const aViewport& v = r.state.viewport;
    // The record's viewport is cut to the band. A record entirely outside the band is skipped.
    const uint32_t top = std::max(v.y, y0), bottom = std::min(v.y + v.height, y1);
    const uint32_t left = std::max(v.x, x0), right = std::min(v.x + v.width, x1);
    if (top >= bottom || left >= right) {
        return;
    }
    // The record's own state within the band; the device's comes back after.
    const aDrawState saved = m_state;
    m_state = r.state;
    // Drawing clips to the cut viewport, so only the band's pixels change.
    m_state.viewport = aViewport{left, top, right - left, bottom - top, v.minZ, v.maxZ};
    switch (r.kind) {
    case aDrawRecord::Clear:
        clearTarget(r.colour);
        break;
    case aDrawRecord::Vertices:
        m_vertexList.resize(r.count);
        for (uint32_t i = 0; i < r.count; ++i) {
            // Pointers are rebuilt into the comparer's vertex store from the record's first index,
            // not from the caller's vertices.
            m_vertexList[i] = m_compare->vertices() + r.first + i;
        }
        rasterVertices(r.type, r.count, m_vertexList.data(), r.texture);
        break;
    case aDrawRecord::Quad:
        drawQuad(r.texture, r.src, r.m, r.ox, r.oy, r.colour);
        break;
    }
    // The device's own state, viewport included, is put back after each record.
    m_state = saved;
}
