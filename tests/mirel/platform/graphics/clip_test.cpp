// Where a sample falls depends on the primitive and the pixel alone: a
// picture drawn through a viewport, or drawn again in part because something
// moved over it while the frame saving kept the rest, gives in every pixel
// what drawing all of it gives, in the reference rasterizer and at every
// vector level.

#include "mirel/base/a_simd.h"
#include "mirel/platform/graphics/a_device.h"
#include "mirel/platform/graphics/device_test_support.h"
#include "support/simd_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 320, kH = 160;
constexpr uint32_t kBackground = 0xFF1D3B59u;
constexpr int kFrames = 8;

// Texels of every kind side by side (opaque, clear and translucent runs), so
// that a sample moved by one step shows.
aTexture* picture(aDevice& dev, int format) {
    constexpr uint32_t w = 211, h = 97;
    aTexture* t = nullptr;
    EXPECT_EQ(dev.createTexture(w, h, 1, 0, format, A_POOL_MANAGED, &t), A_OK);
    aLockedRect lr{};
    EXPECT_EQ(t->lockRect(&lr, nullptr, 0), A_OK);
    std::mt19937 rng(format);
    const int bytes = a_formatBytes(format);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = rng();
            const uint32_t kind = (x / 9 + y / 7) % 3;
            v = kind == 0 ? v | 0xFF000000u : kind == 1 ? v & 0x00FFFFFFu : v;
            std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * uint32_t(lr.pitch) + size_t(x) * bytes,
                        &v, size_t(bytes));
        }
    }
    EXPECT_EQ(t->unlockRect(), A_OK);
    return t;
}

struct Placement {
    const char* name;
    float m[4];
    float ox, oy;
};

Placement turned(const char* name, double degrees, double scale, float ox, float oy) {
    const double a = degrees * M_PI / 180.0;
    return Placement{name,
                     {float(scale * std::cos(a)), float(-scale * std::sin(a)), float(scale * std::sin(a)),
                      float(scale * std::cos(a))},
                     ox,
                     oy};
}

const Placement kPlacements[] = {
    {"scaled 1.01", {1.01f, 0, 0, 1.01f}, 17.3f, 9.6f},
    {"shrunk 0.73", {0.73f, 0, 0, 0.73f}, 40.45f, 20.2f},
    {"scaled 1.37 x 1.21", {1.37f, 0, 0, 1.21f}, 12.6f, 4.3f},
    {"scaled 4.37 x 1.21, wider than the screen", {4.37f, 0, 0, 1.21f}, -300.4f, 30.7f},
    {"mirrored", {-1.37f, 0, 0, 1.21f}, 300.3f, 12.5f},
    {"doubled at a fraction", {2.0f, 0, 0, 2.0f}, -20.5f, -30.25f},
    turned("turned 5 degrees", 5.0, 1.0, 30.2f, 10.1f),
    turned("turned 45 degrees", 45.0, 0.9f, 150.5f, -20.3f),
    {"sheared", {1.2f, -0.3f, 0.3f, 1.2f}, 40.5f, -5.25f},
};

const aViewport kViewports[] = {
    {61, 23, 97, 71, 0, 1}, {1, 1, kW - 2, kH - 2, 0, 1}, {200, 0, 3, kH, 0, 1},
    {5, 97, 300, 1, 0, 1},  {150, 40, 170, 20, 0, 1},
};

struct Style {
    int format;
    uint32_t filter;
    bool triangles; // the picture as two textured triangles rather than a quad
};

// Draws the picture placed as p (the quad's map, or triangles through its
// corners with the whole texture).
void drawPicture(aDevice& dev, aTexture* tex, const Placement& p, const Style& s) {
    dev.setRenderState(A_RS_ALPHABLENDENABLE, 1);
    dev.setRenderState(A_RS_SRCBLEND, A_BLEND_SRCALPHA);
    dev.setRenderState(A_RS_DESTBLEND, A_BLEND_INVSRCALPHA);
    dev.setTextureStageState(0, A_TSS_MAGFILTER, s.filter);
    dev.setTextureStageState(0, A_TSS_MINFILTER, s.filter);
    const float w = float(tex->width()), h = float(tex->height());
    if (!s.triangles) {
        dev.drawTexturedQuad(tex, aDeviceRect{0, 0, int32_t(w), int32_t(h)}, p.m, p.ox, p.oy, 0xFFF0E0D0u);
        return;
    }
    const auto at = [&](float u, float v) {
        return aVertex{p.m[0] * u * w + p.m[1] * v * h + p.ox,
                       p.m[2] * u * w + p.m[3] * v * h + p.oy,
                       0.0f,
                       1.0f,
                       0xFFF0E0D0u,
                       u,
                       v};
    };
    const aVertex strip[4] = {at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
    dev.setTexture(0, tex);
    ASSERT_EQ(dev.drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, strip, sizeof(aVertex)), A_OK);
    dev.setTexture(0, nullptr);
}

// A 6 x 6 box, before the picture (seen through its clear texels) or after.
void drawBox(aDevice& dev, float x, float y, uint32_t colour) {
    dev.setRenderState(A_RS_ALPHABLENDENABLE, 0);
    const aVertex v[4] = {{x, y, 0, 1, colour, 0, 0},
                          {x + 6, y, 0, 1, colour, 0, 0},
                          {x, y + 6, 0, 1, colour, 0, 0},
                          {x + 6, y + 6, 0, 1, colour, 0, 0}};
    ASSERT_EQ(dev.drawPrimitiveUP(A_PT_TRIANGLESTRIP, 2, v, sizeof(aVertex)), A_OK);
}

std::unique_ptr<aDevice> device(bool reference) {
    auto dev = devicetest::makeDevice(kW, kH);
    dev->setReferenceRaster(reference);
    return dev;
}

std::vector<uint32_t> backPixels(const aDevice& dev) {
    return std::vector<uint32_t>(dev.backBuffer(), dev.backBuffer() + size_t(kW) * kH);
}

// The pixels where got differs from want (within the rectangle), with the
// first of them, for the failure's message.
std::string difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, uint32_t x0 = 0,
                       uint32_t y0 = 0, uint32_t x1 = kW, uint32_t y1 = kH) {
    int count = 0;
    std::string first;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            const size_t i = size_t(y) * kW + x;
            if (got[i] != want[i] && count++ == 0) {
                first = " (first at " + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ" + first;
}

// The frames of a box moving across the picture while another passes
// beneath it, presented with the frame saving on or off.
std::vector<std::vector<uint32_t>> movingFrames(bool reference, bool saving, const Placement& p,
                                                const Style& s) {
    auto dev = device(reference);
    dev->setRepeatCheck(saving);
    aTexture* tex = picture(*dev, s.format);
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < kFrames; ++f) {
        dev->setViewport(aViewport{0, 0, kW, kH, 0, 1});
        dev->clear(A_CLEAR_TARGET, kBackground);
        drawBox(*dev, float(kW - 30 - 37 * f), float(10 + 17 * f), 0xFF20E040u);
        drawPicture(*dev, tex, p, s);
        drawBox(*dev, float(15 + 39 * f) + 0.5f, float(8 + 19 * f), 0xFFE04020u);
        EXPECT_EQ(dev->present(), A_OK);
        frames.push_back(dev->frontBuffer());
    }
    tex->release();
    return frames;
}

TEST(ExactSamples, NoViewportOrPartialRedrawMovesASample) {
    SimdLevels levels;
    const Style styles[] = {
        {A_FMT_A8R8G8B8, A_TEXF_LINEAR, false}, {A_FMT_A8R8G8B8, A_TEXF_POINT, false},
        {A_FMT_A4R4G4B4, A_TEXF_LINEAR, false}, {A_FMT_R5G6B5, A_TEXF_POINT, false},
        {A_FMT_A8R8G8B8, A_TEXF_LINEAR, true},  {A_FMT_R5G6B5, A_TEXF_POINT, true},
    };
    // -1: the reference rasterizer.
    std::vector<int> rasters{-1};
    for (int level : levels.all()) {
        rasters.push_back(level);
    }
    for (const Placement& p : kPlacements) {
        for (const Style& s : styles) {
            const std::string what = std::string(p.name) + ", format " + std::to_string(s.format) +
                                     (s.filter == A_TEXF_LINEAR ? ", linear" : ", point") +
                                     (s.triangles ? ", triangles" : ", quad");
            std::vector<uint32_t> reference;
            for (int raster : rasters) {
                a_setSimdLevel(raster < 0 ? levels.before : raster);
                const std::string where = what + ", " + (raster < 0 ? "reference" : a_simdName(raster));
                // Drawn whole: the picture every other way must give.
                auto dev = device(raster < 0);
                dev->clear(A_CLEAR_TARGET, kBackground);
                aTexture* tex = picture(*dev, s.format);
                drawPicture(*dev, tex, p, s);
                const std::vector<uint32_t> whole = backPixels(*dev);
                if (raster < 0) {
                    reference = whole;
                } else {
                    EXPECT_EQ(difference(whole, reference), "") << where << ": whole, against the reference";
                }
                // Through each viewport: that part of the whole picture.
                for (const aViewport& v : kViewports) {
                    dev->setViewport(aViewport{0, 0, kW, kH, 0, 1});
                    dev->clear(A_CLEAR_TARGET, kBackground);
                    ASSERT_EQ(dev->setViewport(v), A_OK);
                    drawPicture(*dev, tex, p, s);
                    EXPECT_EQ(difference(backPixels(*dev), whole, v.x, v.y, v.x + v.width, v.y + v.height),
                              "")
                        << where << ": viewport " << v.x << "," << v.y << " " << v.width << "x" << v.height;
                }
                tex->release();
                // Frames kept in part against frames drawn whole.
                const auto saved = movingFrames(raster < 0, true, p, s);
                const auto drawn = movingFrames(raster < 0, false, p, s);
                for (int f = 0; f < kFrames; ++f) {
                    EXPECT_EQ(difference(saved[size_t(f)], drawn[size_t(f)]), "")
                        << where << ": frame " << f << " with the frame saving";
                }
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

} // namespace
