// Pixel tests of the software rasterizer: fill rule, primitives, blending,
// clipping, buffers, texture storage, presenting and error codes.

#include "mirel/platform/graphics/a_device.h"
#include "mirel/platform/graphics/a_raster.h"
#include "mirel/platform/graphics/device_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using devicetest::makeDevice;

// Builds a vertex at screen position x,y. The next two fields are always 0 and 1 in this file. The
// colour defaults to opaque white and the texture coordinates to 0,0, so untextured draws can
// leave them out.
aVertex vtx(float x, float y, uint32_t c = 0xFFFFFFFFu, float u = 0, float v = 0) {
    return aVertex{x, y, 0.0f, 1.0f, c, u, v};
}

// Pixels that differ from the clear colour.
int countPainted(const aDevice& dev, uint32_t background = 0xFF000000u) {
    // Walks every pixel through backPixel rather than the raw buffer, so the count covers exactly
    // width by height pixels whatever the row layout. The default background is the opaque black a
    // fresh device holds in these tests.
    int n = 0;
    for (uint32_t y = 0; y < dev.height(); ++y) {
        for (uint32_t x = 0; x < dev.width(); ++x) {
            // The comparison's bool adds 0 or 1.
            n += dev.backPixel(x, y) != background;
        }
    }
    return n;
}

// Two triangles as a strip of four corners: top-left, top-right, bottom-left, bottom-right.
void drawRect(aDevice& dev, float x, float y, float w, float h, uint32_t c) {
    const aVertex v[4] = {vtx(x, y, c), vtx(x + w, y, c), vtx(x, y + h, c), vtx(x + w, y + h, c)};
    // An ASSERT inside a void helper returns from this helper only. The calling test keeps
    // running, but gtest still records the failure.
    ASSERT_EQ(dev.drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)), A_OK);
}

TEST(GraphicsDevice, FilledRectanglesCoverExactlyTheirPixels) {
    struct Case {
        float x, y, w, h;
        int x0, y0, x1, y1; // covered pixels, x1/y1 exclusive
    } cases[] = {
        {5, 5, 1, 1, 5, 5, 6, 6}, // one pixel
        {2, 3, 7, 4, 2, 3, 9, 7},
        {4.5f, 4.5f, 2, 2, 5, 5, 7, 7}, // half-pixel corners: pixels 5 and 6
        {4.25f, 4.75f, 1, 1, 5, 5, 6, 6},
        {-3, -3, 5, 5, 0, 0, 2, 2}, // clipped at the buffer's edge
        {30, 30, 10, 10, 30, 30, 32, 32},
    };
    // A fresh device per case, so nothing drawn by one case shows in the next. The default size is
    // 32 by 32, as the last case's clipping at 32 relies on.
    for (const Case& c : cases) {
        auto dev = makeDevice();
        drawRect(*dev, c.x, c.y, c.w, c.h, 0xFFFFFFFFu);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The expected rectangle is half-open, like the coverage rule it checks.
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(dev->backPixel(x, y), in ? 0xFFFFFFFFu : 0xFF000000u)
                    << "rect " << c.x << "," << c.y << " " << c.w << "x" << c.h << " pixel " << x << "," << y;
            }
        }
    }
}

// With source alpha 0x40 and an additive destination, one pass over black gives 0x40 per channel
// and two passes give 0x80. Any pixel other than 0xFF404040 or untouched black would mean a shared
// edge was drawn twice.
TEST(GraphicsDevice, SharedEdgesAreDrawnOnce) {
    // Additive quarter-bright triangles: a pixel drawn twice would be brighter.
    auto dev = makeDevice();
    dev->setRenderState(A_RS_ALPHABLENDENABLE, 1);
    dev->setRenderState(A_RS_SRCBLEND, A_BLEND_SRCALPHA);
    dev->setRenderState(A_RS_DESTBLEND, A_BLEND_ONE);
    // Alpha 0x40 white: 0x40 / 255 of 0xFF adds exactly 0x40 to each channel.
    const uint32_t c = 0x40FFFFFFu;
    // A fan of four triangles around an off-grid centre, and a slanted strip.
    const aVertex fan[6] = {vtx(10.3f, 9.7f, c), vtx(2, 2, c),  vtx(20, 2, c),
                            vtx(20, 20, c),      vtx(2, 20, c), vtx(2, 2, c)};
    // Six vertices make four triangles around the centre. The last vertex repeats the first corner
    // to close the fan.
    ASSERT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLEFAN, 4, fan, sizeof(aVertex)), A_OK);
    const aVertex strip[5] = {vtx(22, 3, c), vtx(31, 1, c), vtx(23.5f, 17.25f, c), vtx(30.2f, 12, c),
                              vtx(25, 30, c)};
    // Five vertices make three triangles, each sharing two edges with its neighbours, with slanted
    // and fractional corners.
    ASSERT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLESTRIP, 3, strip, sizeof(aVertex)), A_OK);
    int fanPixels = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t p = dev->backPixel(x, y);
            ASSERT_TRUE(p == 0xFF000000u || p == 0xFF404040u) << x << "," << y << " " << std::hex << p;
            // The strip lies at x 22 and beyond, so x < 21 counts fan pixels only. The square from
            // 2 to 20 holds 18 integer samples a side, 18 times 18 = 324, with the off-grid centre
            // adding no pixel twice.
            fanPixels += (x < 21 && p != 0xFF000000u);
        }
    }
    EXPECT_EQ(fanPixels, 18 * 18);
}

// Worked numbers for the first case: red 0xFF times 128/255 gives 0x80, and blue 0xFF times
// 127/255 gives 0x7F, so the result is 0xFF80007F. With blending off, the written alpha becomes
// 0xFF whatever the vertex colour says. With ONE and ONE the source alpha of 0 is ignored, so 0x10
// + 0x20 = 0x30.
TEST(GraphicsDevice, BlendModesAndVertexColour) {
    struct Case {
        bool blend;
        int src, dst;
        uint32_t background, colour, expected;
    } cases[] = {
        {true, A_BLEND_SRCALPHA, A_BLEND_INVSRCALPHA, 0xFF0000FFu, 0x80FF0000u, 0xFF80007Fu},
        {true, A_BLEND_SRCALPHA, A_BLEND_INVSRCALPHA, 0xFF102030u, 0xFFABCDEFu, 0xFFABCDEFu},
        {true, A_BLEND_SRCALPHA, A_BLEND_INVSRCALPHA, 0xFF102030u, 0x00ABCDEFu, 0xFF102030u},
        {true, A_BLEND_SRCALPHA, A_BLEND_ONE, 0xFF4000FFu, 0x80FF0000u, 0xFFC000FFu},
        {true, A_BLEND_SRCALPHA, A_BLEND_ONE, 0xFF808080u, 0xFF808080u, 0xFFFFFFFFu}, // saturates
        {false, A_BLEND_SRCALPHA, A_BLEND_INVSRCALPHA, 0xFF808080u, 0x00123456u, 0xFF123456u},
        {true, A_BLEND_ONE, A_BLEND_ONE, 0xFF101010u, 0x00202020u, 0xFF303030u},
    };
    for (const Case& c : cases) {
        // Every case starts on a new 8 by 8 device, cleared to its own background, and all 64
        // pixels must match.
        auto dev = makeDevice(8, 8);
        dev->clear(A_CLEAR_TARGET, c.background);
        // The bool goes in as 0 or 1, the same values the other tests pass for this state.
        dev->setRenderState(A_RS_ALPHABLENDENABLE, c.blend);
        dev->setRenderState(A_RS_SRCBLEND, uint32_t(c.src));
        dev->setRenderState(A_RS_DESTBLEND, uint32_t(c.dst));
        drawRect(*dev, 0, 0, 8, 8, c.colour);
        for (uint32_t i = 0; i < 64; ++i) {
            ASSERT_EQ(dev->backBuffer()[i], c.expected) << std::hex << c.colour << " over " << c.background;
        }
    }
}

TEST(GraphicsDevice, GouraudColourReachesTheCornerValues) {
    // Red on the left edge and green on the right, so only x varies the colour. Pixel 0 samples
    // exactly at the red corner.
    auto dev = makeDevice(16, 16);
    const aVertex v[4] = {vtx(0, 0, 0xFFFF0000u), vtx(16, 0, 0xFF00FF00u), vtx(0, 16, 0xFFFF0000u),
                          vtx(16, 16, 0xFF00FF00u)};
    ASSERT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)), A_OK);
    EXPECT_EQ(dev->backPixel(0, 5), 0xFFFF0000u);
    // Pixel 8 is 8/16 of the way across, so each channel is 255 / 2 = 127.5.
    EXPECT_EQ(dev->backPixel(8, 5), 0xFF808000u); // halfway: 127.5 rounds up
    for (uint32_t x = 1; x < 16; ++x) {
        // The shift and mask take the red channel. It must fall strictly at every step of the
        // 16-pixel ramp.
        EXPECT_LT(dev->backPixel(x, 3) >> 16 & 255, dev->backPixel(x - 1, 3) >> 16 & 255);
    }
}

// A point at 7.4,1.6 lands on pixel 7,2 by rounding to the nearest. The line from 0,0 to 4,2 takes
// rows 1 at x 1 (y 0.5) and 2 at x 3 (y 1.5), so halves round up. Because each segment of the
// strip leaves out its end pixel, the next segment's start paints each corner exactly once.
TEST(GraphicsDevice, PointsAndLines) {
    struct Case {
        int type;
        std::vector<aVertex> v;
        uint32_t prims;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {A_PT_POINTLIST, {vtx(3, 4), vtx(7.4f, 1.6f)}, 2, {{3, 4}, {7, 2}}},
        // A line stops short of its end pixel.
        {A_PT_LINELIST, {vtx(1, 1), vtx(5, 1)}, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {A_PT_LINELIST, {vtx(2, 6), vtx(2, 3)}, 1, {{2, 6}, {2, 5}, {2, 4}}},
        {A_PT_LINELIST, {vtx(0, 0), vtx(3, 3)}, 1, {{0, 0}, {1, 1}, {2, 2}}},
        {A_PT_LINELIST, {vtx(0, 0), vtx(4, 2)}, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {A_PT_LINELIST, {vtx(4, 4), vtx(4, 4)}, 1, {}}, // zero length: nothing
        // A closed outline: each corner once.
        {A_PT_LINESTRIP,
         {vtx(1, 1), vtx(3, 1), vtx(3, 3), vtx(1, 3), vtx(1, 1)},
         4,
         {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}}},
    };
    for (const Case& c : cases) {
        auto dev = makeDevice(10, 10);
        // The count passed is of primitives, not vertices: the strip's five vertices are four
        // lines.
        ASSERT_EQ(dev->drawPrimitiveUP(c.type, c.prims, c.v.data(), sizeof(aVertex)), A_OK);
        for (auto [x, y] : c.pixels) {
            EXPECT_EQ(dev->backPixel(x, y), 0xFFFFFFFFu) << "type " << c.type << " at " << x << "," << y;
        }
        // Checks that nothing outside the listed pixels was painted.
        EXPECT_EQ(countPainted(*dev), int(c.pixels.size())) << "type " << c.type;
    }
}

// The viewport spans x 4 to 9 and y 5 to 7. Within it, the clear makes green, the rectangle
// reaching y 6 paints only row 5 red, and the line at y 7 turns row 7 white. Row 6 stays green and
// everything outside stays untouched black.
TEST(GraphicsDevice, ViewportClipsDrawsAndClears) {
    auto dev = makeDevice(16, 16);
    ASSERT_EQ(dev->setViewport(aViewport{4, 5, 6, 3, 0, 1}), A_OK);
    dev->clear(A_CLEAR_TARGET, 0xFF00FF00u);
    drawRect(*dev, 0, 0, 16, 6, 0xFFFF0000u);
    const aVertex line[2] = {vtx(0, 7), vtx(16, 7)};
    // The line's return code is not checked; only its pixels are.
    dev->drawPrimitiveUP(A_PT_LINELIST, 1, line, sizeof(aVertex));
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            uint32_t want = 0xFF000000u;
            if (x >= 4 && x < 10 && y >= 5 && y < 8) {
                want = y == 5 ? 0xFFFF0000u : y == 7 ? 0xFFFFFFFFu : 0xFF00FF00u;
            }
            ASSERT_EQ(dev->backPixel(x, y), want) << x << "," << y;
        }
    }
    // A viewport leaving the buffer is refused and the old one stays.
    EXPECT_EQ(dev->setViewport(aViewport{10, 0, 7, 4, 0, 1}), A_ERR_INVALIDCALL);
    // The refused viewport is at x 10 with width 7, which ends at 17, past the 16-wide buffer.
    EXPECT_EQ(dev->viewport().x, 4u);
}

// Fills a one-level texture from one 32-bit word per texel, row by row at the lock's pitch. Only
// the first a_formatBytes bytes of each word's storage are copied. On a little-endian host those
// are its low-order bytes, so a 16-bit texel is given as the word's low half.
aTexture* makeTexture(aDevice& dev, uint32_t w, uint32_t h, int format, const std::vector<uint32_t>& texels) {
    aTexture* t = nullptr;
    EXPECT_EQ(dev.createTexture(w, h, 1, 0, format, A_POOL_MANAGED, &t), A_OK);
    aLockedRect lr;
    EXPECT_EQ(t->lockRect(&lr, nullptr, 0), A_OK);
    const int bytes = a_formatBytes(format);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = texels[y * w + x];
            // Row starts use the lock's pitch rather than the width times the bytes, so any
            // padding at the end of a row is skipped.
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bytes, &v, size_t(bytes));
        }
    }
    EXPECT_EQ(t->unlockRect(), A_OK);
    return t;
}

TEST(GraphicsDevice, IndexedTriangleListsFromBuffers) {
    auto dev = makeDevice(16, 16);
    aVertexBuffer* vb = nullptr;
    aIndexBuffer* ib = nullptr;
    // Room for exactly eight vertices, and for twelve 16-bit indices (24 bytes) in the index
    // buffer.
    ASSERT_EQ(
        dev->createVertexBuffer(8 * sizeof(aVertex), A_USAGE_WRITEONLY, A_FVF_TLVERTEX, A_POOL_MANAGED, &vb),
        A_OK);
    ASSERT_EQ(dev->createIndexBuffer(12 * 2, A_USAGE_WRITEONLY, A_FMT_INDEX16, A_POOL_MANAGED, &ib), A_OK);
    void* p = nullptr;
    // The vertex buffer stays locked through the first draw below, which must be refused for that
    // reason alone.
    ASSERT_EQ(vb->lock(0, 0, &p, 0), A_OK);
    aVertex* v = static_cast<aVertex*>(p);
    // Two quads: (1,1)-(5,4) red, (8,8)-(10,15) green.
    v[0] = vtx(1, 1, 0xFFFF0000u), v[1] = vtx(5, 1, 0xFFFF0000u), v[2] = vtx(1, 4, 0xFFFF0000u),
    v[3] = vtx(5, 4, 0xFFFF0000u);
    v[4] = vtx(8, 8, 0xFF00FF00u), v[5] = vtx(10, 8, 0xFF00FF00u), v[6] = vtx(8, 15, 0xFF00FF00u),
    v[7] = vtx(10, 15, 0xFF00FF00u);
    // Drawing from a locked buffer is refused.
    dev->setStreamSource(0, vb, sizeof(aVertex));
    dev->setIndices(ib, 0);
    // This draw uses all eight vertices and four triangles from index 0. It is refused because of
    // the lock.
    EXPECT_EQ(dev->drawIndexedPrimitive(A_PT_TRIANGLELIST, 0, 8, 0, 4), A_ERR_INVALIDCALL);
    ASSERT_EQ(vb->unlock(), A_OK);
    ASSERT_EQ(ib->lock(0, 0, &p, 0), A_OK);
    // Both triangles of each quad are drawn, though their corners turn opposite ways (signed areas
    // +12 and -12 for the red quad), so no winding is culled here.
    const uint16_t idx[12] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
    std::memcpy(p, idx, sizeof idx);
    ASSERT_EQ(ib->unlock(), A_OK);
    ASSERT_EQ(dev->drawIndexedPrimitive(A_PT_TRIANGLELIST, 0, 8, 0, 4), A_OK);
    // The red quad covers x 1 to 4 and y 1 to 3, which is 4 by 3 = 12 pixels. The green quad
    // covers x 8 to 9 and y 8 to 14, which is 2 by 7 = 14 pixels, 26 in all.
    EXPECT_EQ(countPainted(*dev), 4 * 3 + 2 * 7);
    EXPECT_EQ(dev->backPixel(4, 3), 0xFFFF0000u);
    EXPECT_EQ(dev->backPixel(9, 14), 0xFF00FF00u);
    // An index beyond the vertices (here through the base vertex) draws nothing.
    dev->clear(A_CLEAR_TARGET, 0);
    // A base vertex of 1 turns the largest index, 7, into 8, one past the eight vertices.
    dev->setIndices(ib, 1);
    EXPECT_EQ(dev->drawIndexedPrimitive(A_PT_TRIANGLELIST, 0, 8, 0, 4), A_ERR_INVALIDCALL);
    // Starting at index 6, four triangles would need indices 6 to 17 of the twelve written.
    EXPECT_EQ(dev->drawIndexedPrimitive(A_PT_TRIANGLELIST, 0, 8, 6, 4),
              A_ERR_INVALIDCALL); // past the indices
    EXPECT_EQ(countPainted(*dev), 0);
    // Unbinding before release leaves the device holding neither buffer when they are freed.
    dev->setIndices(nullptr, 0);
    dev->setStreamSource(0, nullptr, 0);
    vb->release();
    ib->release();
}

TEST(GraphicsDevice, TexturedTriangleModulatesTexelsByVertexColour) {
    auto dev = makeDevice(8, 8);
    // A 2 by 2 texture: red and green on the top row, blue and white on the bottom.
    aTexture* t =
        makeTexture(*dev, 2, 2, A_FMT_A8R8G8B8, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    dev->setTexture(0, t);
    // Point sampling: texel floor(u * 2) at the pixel's sample point.
    const uint32_t c = 0xFF808080u;
    // The 4 by 4 quad maps u = x / 4 and v = y / 4, and no filter is set. Pixel 3,1 has u 0.75 and
    // v 0.25, which gives texel 1 of row 0 (green). Modulated by 0x80 grey that becomes 0xFF ×
    // 0x80 / 255 = 0x80, so 0xFF008000.
    const aVertex v[4] = {vtx(0, 0, c, 0, 0), vtx(4, 0, c, 1, 0), vtx(0, 4, c, 0, 1), vtx(4, 4, c, 1, 1)};
    ASSERT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)), A_OK);
    EXPECT_EQ(dev->backPixel(0, 0), 0xFF800000u);
    EXPECT_EQ(dev->backPixel(3, 1), 0xFF008000u);
    EXPECT_EQ(dev->backPixel(1, 3), 0xFF000080u);
    // Pixel 2,2 samples at u and v of 0.5, which falls on the white texel 1,1.
    EXPECT_EQ(dev->backPixel(2, 2), 0xFF808080u);
    dev->setTexture(0, nullptr);
    t->release();
}

// The 16-bit formats widen by repeating the top bits. For 0x8410 in R5G6B5, red 16 becomes (16 <<
// 3) | (16 >> 2) = 0x84, green 32 becomes (32 << 2) | (32 >> 4) = 0x82, and blue matches red. In
// A4R4G4B4 each nibble doubles, so 5, A and 3 become 55, AA and 33. With blending off, every
// texel's alpha is dropped in the drawn pixel.
TEST(GraphicsDevice, TextureFormatsKeepTheirOwnLayout) {
    struct Case {
        int format;
        uint32_t stored;   // as written through the lock
        uint32_t expected; // as drawn opaque
    } cases[] = {
        {A_FMT_A8R8G8B8, 0x80123456u, 0xFF123456u}, {A_FMT_X8R8G8B8, 0x00ABCDEFu, 0xFFABCDEFu},
        {A_FMT_R5G6B5, 0xF800u, 0xFFFF0000u},       {A_FMT_R5G6B5, 0x07E0u, 0xFF00FF00u},
        {A_FMT_R5G6B5, 0x8410u, 0xFF848284u}, // 16/32/16: the low bits repeat the top ones
        {A_FMT_A1R5G5B5, 0x801Fu, 0xFF0000FFu},     {A_FMT_A1R5G5B5, 0x7C00u, 0xFFFF0000u},
        {A_FMT_A4R4G4B4, 0xF5A3u, 0xFF55AA33u},
    };
    for (const Case& c : cases) {
        auto dev = makeDevice(4, 4);
        aTexture* t = makeTexture(*dev, 3, 2, c.format, std::vector<uint32_t>(6, c.stored));
        // Rows are packed with no padding: the pitch is exactly three texels.
        EXPECT_EQ(t->pitch(), 3u * uint32_t(a_formatBytes(c.format)));
        // The bytes come back through the lock as they were written.
        aLockedRect lr;
        // The rectangle is left, top, right, bottom with exclusive ends, so it selects texel 2,1
        // alone. The lock's bits point at that texel.
        const aDeviceRect one{2, 1, 3, 2};
        ASSERT_EQ(t->lockRect(&lr, &one, A_LOCK_READONLY), A_OK);
        uint32_t back = 0;
        std::memcpy(&back, lr.bits, size_t(a_formatBytes(c.format)));
        EXPECT_EQ(back, c.stored) << c.format;
        // A second lock while one is held is refused, whatever rectangle it names.
        EXPECT_EQ(t->lockRect(&lr, nullptr, 0), A_ERR_INVALIDCALL); // already locked
        ASSERT_EQ(t->unlockRect(), A_OK);
        dev->setTexture(0, t);
        // The quad covers the 3 by 2 texture once. All its texels are equal, so the pixel sampled
        // at 1,1 shows the format's conversion alone.
        const aVertex v[4] = {vtx(0, 0, 0xFFFFFFFFu, 0, 0), vtx(3, 0, 0xFFFFFFFFu, 1, 0),
                              vtx(0, 2, 0xFFFFFFFFu, 0, 1), vtx(3, 2, 0xFFFFFFFFu, 1, 1)};
        ASSERT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)), A_OK);
        EXPECT_EQ(dev->backPixel(1, 1), c.expected) << c.format << " " << std::hex << c.stored;
        dev->setTexture(0, nullptr);
        t->release();
    }
    // Lock rectangles outside the texture and unknown formats are refused.
    auto dev = makeDevice(4, 4);
    aTexture* t = nullptr;
    EXPECT_EQ(dev->createTexture(4, 4, 1, 0, 24, A_POOL_MANAGED, &t), A_ERR_INVALIDCALL);
    // A refused create leaves the out pointer null.
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(dev->createTexture(0, 4, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &t), A_ERR_INVALIDCALL);
    ASSERT_EQ(dev->createTexture(4, 4, 1, 0, A_FMT_R5G6B5, A_POOL_MANAGED, &t), A_OK);
    aLockedRect lr;
    const aDeviceRect outside{2, 2, 5, 3};
    // The rectangle's right edge of 5 passes the 4-texel width.
    EXPECT_EQ(t->lockRect(&lr, &outside, 0), A_ERR_INVALIDCALL);
    // Unlocking a texture that holds no lock is refused.
    EXPECT_EQ(t->unlockRect(), A_ERR_INVALIDCALL);
    t->release();
}

TEST(GraphicsDevice, BlendKernelsMatchThePlainFormula) {
    // A fixed seed makes any failure repeat with the same texels.
    std::mt19937 rng(7);
    const aBlendOp ops[] = {a_blendOp(false, A_BLEND_ONE, A_BLEND_ZERO),
                            a_blendOp(true, A_BLEND_SRCALPHA, A_BLEND_INVSRCALPHA),
                            a_blendOp(true, A_BLEND_SRCALPHA, A_BLEND_ONE),
                            a_blendOp(true, A_BLEND_INVSRCALPHA, A_BLEND_SRCALPHA)};
    const uint32_t colours[] = {0xFFFFFFFFu, 0x80FF4020u, 0x00FFFFFFu, 0xFF000000u, 0x7F7F7F7Fu};
    for (const aBlendOp& op : ops) {
        for (uint32_t colour : colours) {
            // The lengths include values that are and are not multiples of 4 and 8. A failure then
            // shows whether the end of a span or its body is at fault.
            for (int n : {1, 3, 4, 7, 8, 9, 31, 64, 203}) {
                std::vector<uint32_t> src(n), dst(n);
                for (int i = 0; i < n; ++i) {
                    src[i] = rng();
                    // Destinations are opaque, as the back buffer is in these tests.
                    dst[i] = rng() | 0xFF000000u;
                    // Runs of fully opaque and fully clear texels take shortcuts.
                    if ((i / 8) % 3 == 1) {
                        src[i] |= 0xFF000000u;
                    } else if ((i / 8) % 3 == 2) {
                        src[i] &= 0x00FFFFFFu;
                    }
                }
                // Both kernels start from the same destination copy and must leave identical
                // words.
                std::vector<uint32_t> fast = dst, plain = dst;
                a_blendSpan(fast.data(), src.data(), n, colour, op);
                a_blendSpanReference(plain.data(), src.data(), n, colour, op);
                ASSERT_EQ(fast, plain)
                    << "kind " << op.kind << " colour " << std::hex << colour << " n " << n;
            }
        }
    }
}

// Remembers how many frames arrived and the first pixel and width of the last one. It returns
// result, which a test can set to make a present fail.
struct RecordingSink : aPresentSink {
    int frames = 0;
    uint32_t first = 0, width = 0;
    int32_t result = A_OK;
    int32_t present(const aFrame& f) override {
        ++frames;
        first = f.pixels[0];
        width = f.width;
        return result;
    }
};

TEST(GraphicsDevice, PresentHandsTheFrameOverAndKeepsItForReadback) {
    RecordingSink sink;
    // A 4 by 3 device whose presents go to the sink.
    auto dev = makeDevice(4, 3, &sink);
    dev->clear(A_CLEAR_TARGET, 0xFF336699u);
    ASSERT_EQ(dev->present(), A_OK);
    // Clearing the back buffer after the present must change neither what the sink saw nor what
    // getFrontBuffer reads back.
    dev->clear(A_CLEAR_TARGET, 0xFF000000u);
    EXPECT_EQ(sink.frames, 1);
    EXPECT_EQ(sink.first, 0xFF336699u);
    EXPECT_EQ(sink.width, 4u);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(dev->getFrontBuffer(&px, &w, &h), A_OK);
    // 4 by 3 gives 12 pixels, all of the presented colour.
    EXPECT_EQ(w * h, 12u);
    EXPECT_EQ(px, std::vector<uint32_t>(12, 0xFF336699u));
    // A sink that reports the device lost makes it lost until reset.
    sink.result = A_ERR_DEVICELOST;
    EXPECT_EQ(dev->present(), A_ERR_DEVICELOST);
    // The failed present leaves the device reporting the loss from then on.
    EXPECT_EQ(dev->testCooperativeLevel(), A_ERR_DEVICELOST);
}

// After a present the back buffer still holds the presented frame for what
// the next frame draws over it, whatever comes first.
TEST(GraphicsDevice, ThePresentedFrameStaysInTheBackBuffer) {
    // Older is presented before shown. A device that swapped two buffers on present would then
    // leave older in the back buffer, which the corner checks would catch.
    const uint32_t shown = 0xFF336699u, older = 0xFF102030u, other = 0xFFAABBCCu;
    struct Case {
        const char* what;
        std::function<void(aDevice&)> next;
        uint32_t corner, middle; // back pixels (0, 0) and (2, 1) afterwards
        uint32_t presented;      // pixel (0, 0) of the frame a second present shows
    } cases[] = {
        {"a present: it shows the same frame again", [&](aDevice& d) { EXPECT_EQ(d.present(), A_OK); }, shown,
         shown, shown},
        {"a clear of a part keeps the rest",
         [&](aDevice& d) {
             // The viewport covers pixel 2,1 alone, so this clear touches only the middle pixel.
             d.setViewport(aViewport{2, 1, 1, 1, 0, 1});
             d.clear(A_CLEAR_TARGET, other);
         },
         shown, other, shown},
        {"a clear of all of it", [&](aDevice& d) { d.clear(A_CLEAR_TARGET, other); }, other, other, other},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        auto dev = makeDevice(4, 3, &sink);
        dev->clear(A_CLEAR_TARGET, older);
        ASSERT_EQ(dev->present(), A_OK);
        dev->clear(A_CLEAR_TARGET, shown);
        ASSERT_EQ(dev->present(), A_OK);
        c.next(*dev);
        EXPECT_EQ(dev->backPixel(0, 0), c.corner) << c.what;
        EXPECT_EQ(dev->backPixel(2, 1), c.middle) << c.what;
        // The front buffer keeps the shown frame in every case, even after a full clear, until the
        // next present.
        EXPECT_EQ(dev->frontBuffer()[0], shown) << c.what;
        ASSERT_EQ(dev->present(), A_OK);
        // The second present shows whatever the back buffer held after c.next.
        EXPECT_EQ(sink.first, c.presented) << c.what;
    }
}

// Keeps every frame it is given and whether it came as the one before again.
struct FrameKeeper : aPresentSink {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<bool> repeated;
    int32_t present(const aFrame& f) override {
        // Copies pitch times height words, so the pitch is counted in pixels here. Each frame is
        // kept, since the device may reuse its buffer.
        frames.emplace_back(f.pixels, f.pixels + size_t(f.pitch) * f.height);
        repeated.push_back(f.repeated);
        return A_OK;
    }
};

// The same frames drawn by a device that shows a frame drawn as the one
// before again and by one that draws every frame: the same pixels, frame for
// frame, and only frames that begin with a clear of all of the buffer and
// draw what the frame before drew, with the same texels, come again.
TEST(GraphicsDevice, AFrameDrawnAsTheOneBeforeComesAgainWithTheSamePixels) {
    struct Frame {
        const char* what;
        bool repeated; // with the check on
        bool differs;  // from the frame before
    };
    const Frame frames[] = {
        {"the first frame", false, true},
        {"the same draws", true, false},
        {"the same draws again", true, false},
        {"a texture written between frames", false, true},
        {"the same draws over the new texels", true, false},
        {"another vertex colour", false, true},
        {"the same draws", true, false},
        {"a texture written after a held draw of it", false, true},
        {"a texture written within the frame again", false, true},
        {"no clear: an additive draw over the last frame", false, true},
        {"no clear again: brighter still", false, true},
        {"a clear and the draws", false, true},
        {"the same draws with the back buffer read between them", false, false},
        {"the same draws", true, false},
        {"the same draws, a texture freed after its held draw", false, false},
        {"without the freed texture", false, true},
        {"the same draws", true, false},
        {"a clear of a part only", false, false},
        {"the same clear of a part", false, false},
        {"a sprite moved by a quarter of a pixel", false, true},
        {"the sprite moved to a whole pixel", false, true},
        {"the same draws", true, false},
    };
    struct Run {
        FrameKeeper sink;
        std::unique_ptr<aDevice> dev;
        aTexture* tex = nullptr;
        aTexture* spare = nullptr;
    };
    // Writes texels from the seed, opaque except the diagonal, which has alpha 0x40. A different
    // seed changes every texel.
    const auto paint = [](aTexture* t, uint32_t seed) {
        aLockedRect lr{};
        ASSERT_EQ(t->lockRect(&lr, nullptr, 0), A_OK);
        for (uint32_t y = 0; y < t->height(); ++y) {
            for (uint32_t x = 0; x < t->width(); ++x) {
                // Dividing the pitch by 4 turns bytes per row into words per row.
                static_cast<uint32_t*>(lr.bits)[y * uint32_t(lr.pitch) / 4 + x] =
                    ((x * 37 + y * 11 + seed) * 0x01030507u) | (x == y ? 0x40000000u : 0xFF000000u);
            }
        }
        ASSERT_EQ(t->unlockRect(), A_OK);
    };
    // Both runs go through exactly the same calls; only the repeat check differs.
    const auto run = [&](Run& r, bool check) {
        r.dev = makeDevice(32, 64, &r.sink);
        r.dev->setRepeatCheck(check);
        ASSERT_EQ(r.dev->createTexture(8, 8, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &r.tex), A_OK);
        ASSERT_EQ(r.dev->createTexture(4, 4, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &r.spare), A_OK);
        paint(r.tex, 1);
        paint(r.spare, 2);
        aDevice& d = *r.dev;
        for (int f = 0; f < int(std::size(frames)); ++f) {
            // The texture is written before frame 3 draws, so frame 3 draws the same calls over
            // new texels.
            if (f == 3) {
                paint(r.tex, 3);
            }
            // Frames 9 and 10 skip the clear and every textured draw. They only add the rectangle
            // below over what the back buffer still holds.
            const bool clear = f < 9 || f > 10;
            // Frame 19 puts the sprite at 12.5 + 0.25 = 12.75. Frame 20 puts it at 13.0, and frame
            // 21 keeps 13.0 because f is capped at 20.
            const float spriteX = f >= 19 ? 12.5f + 0.25f * float(std::min(f, 20) - 18) : 12.5f;
            if (clear) {
                // A viewport one row short makes frames 17 and 18 clear all but the last row. So
                // they are neither repeated nor different from the frames before.
                if (f == 17 || f == 18) {
                    d.setViewport(aViewport{0, 0, 32, 63, 0, 1});
                }
                d.clear(A_CLEAR_TARGET, 0xFF203040u);
                // The full viewport comes back before drawing, so only the clear is ever limited.
                d.setViewport(aViewport{0, 0, 32, 64, 0, 1});
                d.setRenderState(A_RS_ALPHABLENDENABLE, 1);
                d.setRenderState(A_RS_SRCBLEND, A_BLEND_SRCALPHA);
                d.setRenderState(A_RS_DESTBLEND, A_BLEND_INVSRCALPHA);
                d.setTextureStageState(0, A_TSS_MAGFILTER, A_TEXF_LINEAR);
                d.setTexture(0, r.tex);
                const aVertex quad[4] = {vtx(3, 2, 0xC0FFFFFFu, 0, 0), vtx(19, 2, 0xC0FFFFFFu, 1, 0),
                                         vtx(3, 18, 0xC0FFFFFFu, 0, 1), vtx(19, 18, 0xC0FFFFFFu, 1, 1)};
                ASSERT_EQ(d.drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, quad, sizeof(aVertex)), A_OK);
                d.setTexture(0, nullptr);
                // The texture is written after the quad that uses it and before the sprite that
                // uses it again. The quad must still show the texels it was drawn with.
                if (f == 7 || f == 8) {
                    paint(r.tex, uint32_t(10 + f));
                }
                const float twice[4] = {2.0f, 0.0f, 0.0f, 2.0f};
                d.drawTexturedQuad(r.tex, aDeviceRect{0, 0, 8, 8}, twice, spriteX, 36.0f, 0xFFFFFFFFu);
                // Reading a back pixel mid-frame must see the sprite already drawn. This frame is
                // then not shown as a repeat, although its pixels match frame 11.
                if (f == 12) {
                    EXPECT_NE(d.backPixel(13, 37), 0u);
                }
                if (r.spare) {
                    const float one[4] = {1.0f, 0.0f, 0.0f, 1.0f};
                    d.drawTexturedQuad(r.spare, aDeviceRect{0, 0, 4, 4}, one, 25.0f, 17.0f, 0xFFFFFFFFu);
                }
                // The spare texture is freed right after its draw in frame 14. From frame 15 it is
                // no longer drawn.
                if (f == 14) {
                    r.spare->release();
                    r.spare = nullptr;
                }
            }
            // Every frame ends with an additive rectangle. Render states left from earlier frames
            // still apply in the frames without a clear. The colour changes at frame 5.
            d.setRenderState(A_RS_DESTBLEND, A_BLEND_ONE);
            drawRect(d, 6, 10, 20, 9, f >= 5 ? 0x30408020u : 0x30208040u);
            ASSERT_EQ(d.present(), A_OK);
        }
        if (r.spare) {
            r.spare->release();
        }
        r.tex->release();
    };
    Run checked, plain;
    run(checked, true);
    run(plain, false);
    ASSERT_EQ(checked.sink.frames.size(), std::size(frames));
    ASSERT_EQ(plain.sink.frames.size(), std::size(frames));
    uint32_t again = 0;
    for (size_t f = 0; f < std::size(frames); ++f) {
        // The check may show a frame again only if its pixels are exactly those the plain run
        // draws.
        EXPECT_TRUE(checked.sink.frames[f] == plain.sink.frames[f])
            << "frame " << f << ": " << frames[f].what;
        EXPECT_EQ(checked.sink.repeated[f], frames[f].repeated) << "frame " << f << ": " << frames[f].what;
        EXPECT_FALSE(plain.sink.repeated[f]) << "frame " << f;
        // Counts the expected repeats for the device's own count below.
        again += frames[f].repeated ? 1 : 0;
        if (f > 0) {
            EXPECT_EQ(plain.sink.frames[f] != plain.sink.frames[f - 1], frames[f].differs)
                << "frame " << f << ": " << frames[f].what;
        }
    }
    EXPECT_EQ(checked.dev->repeatCount(), again);
    // A repeated frame still counts as a present and keeps its draw calls in the count.
    EXPECT_EQ(checked.dev->presentCount(), plain.dev->presentCount());
    EXPECT_EQ(checked.dev->drawCallCount(), plain.dev->drawCallCount());
}

// Keeps every frame it is given with the rows and columns said to differ
// from the frame before.
struct ChangeKeeper : aPresentSink {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::vector<aRowSpan>> spans; // per row; empty span: kept
    int32_t present(const aFrame& f) override {
        frames.emplace_back(f.pixels, f.pixels + size_t(f.pitch) * f.height);
        // Rows start as wholly changed, which is what a frame with no change information means.
        std::vector<aRowSpan> rows(f.height, aRowSpan{0, int32_t(f.width)});
        for (uint32_t y = 0; y < f.height; ++y) {
            // Rows of a repeated frame, or rows marked unchanged, get the empty default span.
            if (f.repeated || (f.changedRows && !f.changedRows[y])) {
                rows[y] = aRowSpan{};
            } else if (f.changedRows && f.changedSpans) {
                rows[y] = f.changedSpans[y];
            }
        }
        spans.push_back(rows);
        return A_OK;
    }
};

// A scene as a title screen draws it: a sky, a cloud with clear rows above
// and below its body drifting by fractions of a pixel, a picture playing
// below (a texture written every other frame), a foreground opaque at both
// sides with a clear gap, birds that come and go (draws more or fewer),
// then a panel. Drawn with and without the frame check: the same pixels;
// with it, only the rows the cloud's body reaches and the gap's columns of
// the playing picture are said to differ, whatever the birds do.
TEST(GraphicsDevice, OnlyWhatDiffersInAFrameIsDrawnAgain) {
    // The scene's textures: a 64 by 24 sky at the top, and a 16 by 10 cloud drawn at twice the
    // size from y 2. Then a 64 by 16 film at y 70 under a 64 by 20 foreground at y 68, 4 by 4
    // birds, and a kite of the same texture at y 12.
    constexpr uint32_t kW = 64, kH = 96;
    struct Run {
        ChangeKeeper sink;
        std::unique_ptr<aDevice> dev;
        aTexture *sky = nullptr, *cloud = nullptr, *film = nullptr, *front = nullptr, *bird = nullptr;
    };
    const auto make = [](aDevice& d, uint32_t w, uint32_t h, auto texel) {
        aTexture* t = nullptr;
        EXPECT_EQ(d.createTexture(w, h, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &t), A_OK);
        aLockedRect lr{};
        EXPECT_EQ(t->lockRect(&lr, nullptr, 0), A_OK);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                static_cast<uint32_t*>(lr.bits)[y * uint32_t(lr.pitch) / 4 + x] = texel(x, y);
            }
        }
        EXPECT_EQ(t->unlockRect(), A_OK);
        return t;
    };
    // Clear texels carry colour that must never show.
    const auto cloudTexel = [](uint32_t x, uint32_t y) {
        // Texture rows 3 to 5 are half-translucent, with red rising one step per column. The other
        // rows have alpha 0.
        return y >= 3 && y < 6 ? 0x80E0E0F0u + x * 0x010000u : 0x00FF00FFu;
    };
    const auto frontTexel = [](uint32_t x, uint32_t y) {
        // Columns below 20 and from 44 on are opaque. Columns 20 and 43 are half-translucent, and
        // 21 to 42 are clear, so the film shows through columns 20 to 43 only.
        return x < 20 || x >= 44 ? 0xFF304050u + y * 0x0100u : x == 20 || x == 43 ? 0x80102030u : 0x00FFFF00u;
    };
    constexpr int kFrames = 12;
    const auto run = [&](Run& r, bool check) {
        r.dev = makeDevice(kW, kH, &r.sink);
        aDevice& d = *r.dev;
        d.setRepeatCheck(check);
        // The sky is static: red grows with x and blue with y.
        r.sky = make(d, kW, 24, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 4 << 16) | (y * 8); });
        r.cloud = make(d, 16, 10, cloudTexel);
        r.film = make(d, kW, 16, [](uint32_t x, uint32_t) { return 0xFF000000u | x; });
        r.front = make(d, kW, 20, frontTexel);
        r.bird = make(d, 4, 4, [](uint32_t, uint32_t) { return 0xC0202020u; });
        for (int f = 0; f < kFrames; ++f) {
            // Odd frames free the film and make a new texture with new texels. Even frames draw
            // the film made the frame before.
            if (f % 2 == 1) {
                r.film->release();
                r.film = make(d, kW, 16,
                              [f](uint32_t x, uint32_t y) { return 0xFF000000u | (x * y * uint32_t(f)); });
            }
            d.clear(A_CLEAR_TARGET, 0xFF000000u);
            d.setRenderState(A_RS_ALPHABLENDENABLE, 1);
            d.setRenderState(A_RS_SRCBLEND, A_BLEND_SRCALPHA);
            d.setRenderState(A_RS_DESTBLEND, A_BLEND_INVSRCALPHA);
            d.setTextureStageState(0, A_TSS_MAGFILTER, A_TEXF_LINEAR);
            const float one[4] = {1.0f, 0.0f, 0.0f, 1.0f}, twice[4] = {2.0f, 0.0f, 0.0f, 2.0f};
            d.drawTexturedQuad(r.sky, aDeviceRect{0, 0, int32_t(kW), 24}, one, 0.0f, 0.0f, 0xFFFFFFFFu);
            // The cloud moves 0.3 pixels each frame, so its filtered edges change in every frame.
            d.drawTexturedQuad(r.cloud, aDeviceRect{0, 0, 16, 10}, twice, 3.0f + 0.3f * float(f), 2.0f,
                               0xFFFFFFFFu);
            d.drawTexturedQuad(r.film, aDeviceRect{0, 0, int32_t(kW), 16}, one, 0.0f, 70.0f, 0xFFFFFFFFu);
            d.drawTexturedQuad(r.front, aDeviceRect{0, 0, int32_t(kW), 20}, one, 0.0f, 68.0f, 0xFFFFFFFFu);
            // Birds: none, then two, then three, then one, flying up.
            const int birds = f < 4 ? 0 : f < 7 ? 2 : f < 9 ? 3 : 1;
            for (int b = 0; b < birds; ++b) {
                // The birds start at y 42 in frame 4 and rise 2 rows each frame, at x 40, 45 and
                // 50.
                d.drawTexturedQuad(r.bird, aDeviceRect{0, 0, 4, 4}, one, 40.0f + 5.0f * float(b),
                                   float(50 - 2 * f), 0xFFFFFFFFu);
            }
            drawRect(d, 50, 2, 10, 8, 0xFF808080u); // the panel
            // A kite beside the cloud's lower rows: rows that changed in
            // other columns than their neighbours, drawn together.
            d.drawTexturedQuad(r.bird, aDeviceRect{0, 0, 4, 4}, one, 48.0f + float(f % 3), 12.0f,
                               0xFFFFFFFFu);
            ASSERT_EQ(d.present(), A_OK);
        }
        for (aTexture* t : {r.sky, r.cloud, r.film, r.front, r.bird}) {
            t->release();
        }
    };
    Run checked, plain;
    run(checked, true);
    run(plain, false);
    ASSERT_EQ(checked.sink.frames.size(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        // The check must not change a single pixel.
        EXPECT_TRUE(checked.sink.frames[size_t(f)] == plain.sink.frames[size_t(f)]) << "frame " << f;
    }
    // From frame 2 (the cloud's clear rows known): the cloud's body (texture
    // rows 3 to 5 and the filter's reach, screen rows 6 to 16, and a row or
    // three more) and, where the film changes, the gap of the foreground
    // alone (its opaque sides cover the film in both frames). Birds come and
    // go from frame 4: the rows above the cloud and around the panel stay.
    for (int f = 2; f < kFrames; ++f) {
        const std::vector<aRowSpan>& rows = checked.sink.spans[size_t(f)];
        for (uint32_t y = 0; y < kH; ++y) {
            const aRowSpan& s = rows[y];
            // Rows 0 to 3 hold only the static sky, the cloud's clear rows and the static panel.
            // Rows 20 to 27 get no bird before frame 4.
            if (y < 4 || (y > 19 && y < 28 && f < 4)) {
                EXPECT_EQ(s.x1, s.x0) << "frame " << f << " row " << y << ": no draw that differs reaches it";
            }
            // In the film's rows, in frames where the film changes, the span stays within columns
            // 18 to 46. That is the foreground's gap with a couple of columns for the filter. The
            // span must not be empty.
            if (y >= 70 && y < 86 && f % 2 == 1) {
                EXPECT_GE(s.x0, 18) << "frame " << f << " row " << y;
                EXPECT_LE(s.x1, 46) << "frame " << f << " row " << y;
                EXPECT_LT(s.x0, s.x1) << "frame " << f << " row " << y;
            }
        }
    }
}

TEST(GraphicsDevice, TexturesMadeFromDecodedPixelsTakeTheirWords) {
    const std::vector<uint32_t> argb = {0x80123456u, 0x00ABCDEFu, 0xFF000000u, 0x7F7F7F7Fu, 0u, 0xFFFFFFFFu};
    struct Case {
        int format;
        uint32_t width, height;
        size_t words;
        int32_t result;
    } cases[] = {
        {A_FMT_A8R8G8B8, 3, 2, 6, A_OK},
        {A_FMT_X8R8G8B8, 2, 3, 6, A_OK},
        {A_FMT_R5G6B5, 3, 2, 6, A_ERR_INVALIDCALL}, // 16-bit formats are converted by a lock
        {A_FMT_A4R4G4B4, 3, 2, 6, A_ERR_INVALIDCALL},
        {A_FMT_A8R8G8B8, 3, 2, 5, A_ERR_INVALIDCALL}, // fewer words than texels
        {A_FMT_A8R8G8B8, 0, 2, 0, A_ERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        auto dev = makeDevice(4, 4);
        // Each case takes the first c.words words of argb.
        std::vector<uint32_t> pixels(argb.begin(), argb.begin() + std::ptrdiff_t(c.words));
        aTexture* t = nullptr;
        // On success the texture takes the vector's words and leaves it empty. On refusal the
        // vector keeps all of its words.
        ASSERT_EQ(dev->createTextureFromPixels(pixels, c.width, c.height, c.format, A_POOL_MANAGED, &t),
                  c.result)
            << c.format << " " << c.words;
        if (c.result != A_OK) {
            EXPECT_EQ(t, nullptr);
            EXPECT_EQ(pixels.size(), c.words); // left as it was
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(pixels.empty());
        EXPECT_EQ(t->width(), c.width);
        // The pitch is exactly four bytes per texel, since the words are taken as they stand.
        EXPECT_EQ(t->pitch(), c.width * 4u);
        for (uint32_t i = 0; i < 6; ++i) {
            // An X8R8G8B8 texel reads back with alpha 0xFF, whatever its word held.
            const uint32_t want = c.format == A_FMT_X8R8G8B8 ? argb[i] | 0xFF000000u : argb[i];
            EXPECT_EQ(t->texel(i % c.width, i / c.width), want) << c.format << " texel " << i;
        }
        t->release();
    }
    // An injected fault refuses it like any texture.
    auto dev = makeDevice(4, 4);
    std::vector<uint32_t> pixels(argb);
    aTexture* t = nullptr;
    // The fault table entry for CreateTexture reaches this path too. The words stay with the
    // caller.
    dev->setFault(aDeviceCall::CreateTexture, A_ERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dev->createTextureFromPixels(pixels, 3, 2, A_FMT_A8R8G8B8, A_POOL_MANAGED, &t),
              A_ERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(pixels.size(), 6u);
}

TEST(GraphicsDevice, LostDeviceAndInjectedFaults) {
    auto dev = makeDevice(8, 8);
    // Lost: nothing is shown and reset is refused until the device may be reset.
    dev->setCooperativeState(A_ERR_DEVICELOST);
    EXPECT_EQ(dev->present(), A_ERR_DEVICELOST);
    aPresentParams pp = dev->presentParams();
    pp.backBufferWidth = 16;
    EXPECT_EQ(dev->reset(pp), A_ERR_DEVICELOST);
    // Only in the not-reset state does reset go through.
    dev->setCooperativeState(A_ERR_DEVICENOTRESET);
    EXPECT_EQ(dev->testCooperativeLevel(), A_ERR_DEVICENOTRESET);
    dev->setRenderState(A_RS_ALPHABLENDENABLE, 1);
    // The reset takes the 16-wide parameters. The buffer, the viewport and the render states
    // follow them, as the checks below show.
    ASSERT_EQ(dev->reset(pp), A_OK);
    EXPECT_EQ(dev->testCooperativeLevel(), A_OK);
    EXPECT_EQ(dev->width(), 16u);
    EXPECT_EQ(dev->viewport().width, 16u);
    EXPECT_EQ(dev->renderState(A_RS_ALPHABLENDENABLE), 0u); // states back to their defaults
    EXPECT_EQ(dev->present(), A_OK);
    // An internal driver error refuses both the cooperative test and reset.
    dev->setCooperativeState(A_ERR_DRIVERINTERNALERROR);
    EXPECT_EQ(dev->testCooperativeLevel(), A_ERR_DRIVERINTERNALERROR);
    EXPECT_EQ(dev->reset(pp), A_ERR_DRIVERINTERNALERROR);
    dev->setCooperativeState(A_OK);

    // Every forced call fails with its code and does nothing.
    const int32_t code = A_ERR_OUTOFVIDEOMEMORY;
    aTexture* t = nullptr;
    ASSERT_EQ(dev->createTexture(2, 2, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &t), A_OK);
    aVertexBuffer* vb = nullptr;
    aIndexBuffer* ib = nullptr;
    aLockedRect lr;
    // Needs no initial value: only the vertex buffer's faulted lock below uses it.
    void* p;
    const aVertex v[4] = {vtx(0, 0), vtx(8, 0), vtx(0, 8), vtx(8, 8)};
    struct Case {
        aDeviceCall call;
        std::function<int32_t()> run;
    } cases[] = {
        {aDeviceCall::Reset, [&] { return dev->reset(pp); }},
        {aDeviceCall::Clear, [&] { return dev->clear(A_CLEAR_TARGET, 0xFFFFFFFFu); }},
        {aDeviceCall::BeginScene, [&] { return dev->beginScene(); }},
        {aDeviceCall::EndScene, [&] { return dev->endScene(); }},
        {aDeviceCall::Present, [&] { return dev->present(); }},
        {aDeviceCall::Draw, [&] { return dev->drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)); }},
        {aDeviceCall::CreateTexture,
         [&] {
             aTexture* x = nullptr;
             int32_t r = dev->createTexture(2, 2, 1, 0, A_FMT_A8R8G8B8, A_POOL_MANAGED, &x);
             // A create that hands back a texture counts as a success. So a fault that still
             // produced one would not match the code.
             return x ? A_OK : r;
         }},
        {aDeviceCall::LockTexture, [&] { return t->lockRect(&lr, nullptr, 0); }},
        {aDeviceCall::CreateVertexBuffer, [&] { return dev->createVertexBuffer(28, 0, 0, 0, &vb); }},
        {aDeviceCall::CreateIndexBuffer,
         [&] { return dev->createIndexBuffer(12, 0, A_FMT_INDEX16, 0, &ib); }},
    };
    for (const Case& c : cases) {
        // Each fault is cleared right after its call, so the next case meets a working device.
        dev->setFault(c.call, code);
        EXPECT_EQ(c.run(), code) << int(c.call);
        dev->setFault(c.call, A_OK);
    }
    // The faulted clear and draw painted nothing.
    EXPECT_EQ(countPainted(*dev), 0);
    // Only the present after the reset went through. The lost present and the faulted one are not
    // counted.
    EXPECT_EQ(dev->presentCount(), 1u);
    // Buffers share the table: their locks can be made to fail as well.
    ASSERT_EQ(dev->createVertexBuffer(28, 0, 0, 0, &vb), A_OK);
    // The vertex buffer's lock takes its fault from the device's table.
    dev->setFault(aDeviceCall::LockVertexBuffer, A_ERR_INVALIDCALL);
    EXPECT_EQ(vb->lock(0, 0, &p, 0), A_ERR_INVALIDCALL);
    vb->release();
    t->release();

    // The create fault is held by aDevice itself, not by one device. It must be cleared again or
    // later device creations would fail.
    aDevice::setCreateFault(A_ERR_DRIVERINTERNALERROR);
    std::unique_ptr<aDevice> other;
    EXPECT_EQ(aDevice::create(pp, nullptr, &other), A_ERR_DRIVERINTERNALERROR);
    EXPECT_EQ(other, nullptr);
    aDevice::setCreateFault(A_OK);
    EXPECT_STREQ(a_deviceErrorText(A_ERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(a_deviceErrorText(A_ERR_DRIVERINTERNALERROR), "D3DERR_DRIVERINTERNALERROR");
}

TEST(GraphicsDevice, BadInputIsRefusedNotDrawn) {
    auto dev = makeDevice(8, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const aVertex bad[3] = {vtx(nan, 0), vtx(8, 0), vtx(0, 8)};
    // A NaN corner is accepted with A_OK, but the final count shows it paints nothing.
    EXPECT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLELIST, 1, bad, sizeof(aVertex)), A_OK);
    const aVertex huge[3] = {vtx(-1e30f, -1e30f), vtx(1e30f, 0), vtx(0, 1e30f)};
    // Coordinates of 1e30 are accepted with A_OK, but the final count shows they paint nothing.
    EXPECT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLELIST, 1, huge, sizeof(aVertex)), A_OK);
    // A stride of 24 bytes is refused with A_ERR_INVALIDCALL.
    EXPECT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLELIST, 1, bad, 24), A_ERR_INVALIDCALL);
    // An unknown primitive type is refused with A_ERR_INVALIDCALL.
    EXPECT_EQ(dev->drawPrimitiveUP(9, 1, bad, sizeof(aVertex)), A_ERR_INVALIDCALL);
    dev->setVertexShader(0x142);
    // After setVertexShader(0x142) the same draw is refused.
    EXPECT_EQ(dev->drawPrimitiveUP(A_PT_TRIANGLELIST, 1, bad, sizeof(aVertex)), A_ERR_INVALIDCALL);
    EXPECT_EQ(countPainted(*dev), 0);
    // A blend factor outside the known values is refused.
    EXPECT_EQ(dev->setRenderState(A_RS_SRCBLEND, 99), A_ERR_INVALIDCALL);
    // A clear with a flag bit beyond A_CLEAR_TARGET is refused.
    EXPECT_EQ(dev->clear(A_CLEAR_TARGET | 2, 0xFFFFFFFFu), A_ERR_INVALIDCALL);
}

} // namespace
