/*
 * Holds the picture operations built on the writers: compositing, cropping, alpha tests, outline
 * filling and encoding by file extension. encodePicture picks a writer from the lowercased
 * extension. Before the formats that keep alpha, it runs bleedColours on a copy. fillOutline calls
 * closedOutline, which pads the picture and measures distances with squaredDistances. It
 * flood-fills the reachable margin, measures distances again, then lays a shaded film and draws
 * the picture back over it with drawOver. Every operation reads Picture as non-premultiplied
 * 0xAARRGGBB, rows top to bottom.
 */
#include "content/content_picture.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace content {

namespace {

// Returns the lowercased text after the last dot, or empty when there is no dot or the dot lies
// before the last slash. For example "dir.v2/file" gives "" and "a/B.PNG" gives "png".
std::string extension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

} // namespace

void bleedColours(Picture& p) {
    const uint32_t w = p.width, h = p.height;
    std::vector<uint8_t> known(p.argb.size());
    uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (p.argb[i] >> 24) {
            known[i] = 1;
            for (int c = 0; c < 3; ++c)
                sum[c] += (p.argb[i] >> (8 * c)) & 255;
            ++count;
        }
    // With no pixel of nonzero alpha there is no colour to spread, and the picture is left
    // unchanged.
    if (!count)
        return;
    // Each pass gives the transparent pixels next to coloured ones their
    // neighbours' mean colour, so the colour runs on past the outline.
    for (int pass = 0; pass < 16; ++pass) {
        // New colours are gathered and written only after the scan, so a pass reads only pixels
        // known before it. Each pass therefore grows the coloured area by exactly one pixel in
        // every direction.
        std::vector<std::pair<size_t, uint32_t>> found;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                size_t i = size_t(y) * w + x;
                if (known[i])
                    continue;
                uint32_t acc[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
                        if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= int64_t(w) || ny >= int64_t(h))
                            continue;
                        size_t j = size_t(ny) * w + size_t(nx);
                        if (!known[j])
                            continue;
                        for (int c = 0; c < 3; ++c)
                            acc[c] += (p.argb[j] >> (8 * c)) & 255;
                        ++n;
                    }
                // For example, two known neighbours with red 200 and 100 give red 150. Channels
                // are averaged separately and the alpha byte is left 0.
                if (n)
                    found.emplace_back(i, ((acc[2] / n) << 16) | ((acc[1] / n) << 8) | (acc[0] / n));
            }
        if (found.empty())
            break;
        for (const auto& [i, rgb] : found) {
            p.argb[i] = rgb; // alpha stays 0
            known[i] = 1;
        }
    }
    // Pixels more than 16 steps from any visible pixel stay unknown after the passes. They take
    // the mean colour of all visible pixels, still with alpha 0.
    uint32_t mean = uint32_t(((sum[2] / count) << 16) | ((sum[1] / count) << 8) | (sum[0] / count));
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!known[i])
            p.argb[i] = mean;
}

// Starts with an inverted box and shrinks it around each qualifying pixel. With no qualifying
// pixel it returns a default Bounds, whose width and height are 0.
Bounds alphaBounds(const Picture& p, uint32_t minAlpha) {
    uint32_t x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
    bool any = false;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            if ((p.at(x, y) >> 24) >= minAlpha) {
                any = true;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (!any)
        return {};
    // The extremes are inclusive, so pixels at x 3 to 5 give x 3 and width 3.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The output always has the bounds' size. Any part of the bounds beyond the source keeps the
// constructor's fill of 0, which is transparent black.
Picture crop(const Picture& p, const Bounds& b) {
    Picture out(b.width, b.height);
    for (uint32_t y = 0; y < b.height && b.y + y < p.height; ++y)
        for (uint32_t x = 0; x < b.width && b.x + x < p.width; ++x)
            out.at(x, y) = p.at(b.x + x, b.y + y);
    return out;
}

void drawOver(Picture& dst, const Picture& src, int ox, int oy) {
    for (uint32_t y = 0; y < src.height; ++y) {
        int64_t dy = int64_t(oy) + y;
        if (dy < 0 || dy >= int64_t(dst.height))
            continue;
        for (uint32_t x = 0; x < src.width; ++x) {
            int64_t dx = int64_t(ox) + x;
            if (dx < 0 || dx >= int64_t(dst.width))
                continue;
            // Destination pixels outside dst are clipped, and fully transparent source pixels
            // leave the destination untouched.
            uint32_t s = src.at(x, y), a = s >> 24;
            if (!a)
                continue;
            uint32_t& d = dst.at(uint32_t(dx), uint32_t(dy));
            uint32_t da = d >> 24;
            // Source-over alpha: for example a = 128 over da = 255 gives 128 + 255 * 127 / 255 =
            // 255.
            uint32_t oa = a + da * (255 - a) / 255;
            uint32_t out = oa << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
                // Each colour is weighted by its share of the result and divided by the result
                // alpha. With a = 255 this gives sc exactly. The min guards against integer
                // rounding pushing a channel past 255.
                uint32_t c = oa ? (sc * a + dc * da * (255 - a) / 255) / oa : 0;
                out |= std::min<uint32_t>(c, 255) << shift;
            }
            d = out;
        }
    }
}

// Returns 0 for an empty picture.
uint32_t maxAlpha(const Picture& p) {
    uint32_t m = 0;
    for (uint32_t v : p.argb)
        m = std::max(m, v >> 24);
    return m;
}

namespace {

// The squared distance from every pixel of a w x h grid to the nearest set
// one: exact, one dimension after the other (the lower envelope of the
// parabolas rooted at the samples).
std::vector<int64_t> squaredDistances(const std::vector<uint8_t>& set, int w, int h) {
    // Stands for "no set pixel". It exceeds any real squared distance in the grid, and results are
    // clamped to it, so a grid with nothing set stays at far everywhere.
    const int64_t far = int64_t(w + h) * (w + h) * 4;
    std::vector<int64_t> d(set.size());
    std::vector<int64_t> f, out;
    std::vector<int> v;
    std::vector<double> z;
    // One-dimensional transform of f into out. v holds the roots of the parabolas on the lower
    // envelope, z holds the boundaries between them, and k indexes the last one.
    auto pass = [&](int n) {
        out.assign(size_t(n), 0);
        v.assign(size_t(n), 0);
        z.assign(size_t(n) + 1, 0);
        const double inf = std::numeric_limits<double>::infinity();
        // The position where the parabolas rooted at q and p take equal values.
        auto cross = [&](int q, int p) {
            return (double(f[size_t(q)] + int64_t(q) * q) - double(f[size_t(p)] + int64_t(p) * p)) /
                   (2.0 * (q - p));
        };
        int k = 0;
        z[0] = -inf;
        z[1] = inf;
        for (int q = 1; q < n; ++q) {
            double s = cross(q, v[size_t(k)]);
            // Drops every parabola the new one hides before appending it.
            while (s <= z[size_t(k)]) {
                --k;
                s = cross(q, v[size_t(k)]);
            }
            ++k;
            v[size_t(k)] = q;
            z[size_t(k)] = s;
            z[size_t(k) + 1] = inf;
        }
        k = 0;
        // Second sweep: each q takes the envelope parabola whose interval contains it.
        for (int q = 0; q < n; ++q) {
            while (z[size_t(k) + 1] < q)
                ++k;
            const int p = v[size_t(k)];
            out[size_t(q)] = std::min(far, int64_t(q - p) * (q - p) + f[size_t(p)]);
        }
    };
    // Rows are transformed first, then columns over the row results, which gives the exact
    // two-dimensional squared distance.
    for (int y = 0; y < h; ++y) {
        f.assign(size_t(w), 0);
        for (int x = 0; x < w; ++x)
            f[size_t(x)] = set[size_t(y) * size_t(w) + size_t(x)] ? 0 : far;
        pass(w);
        for (int x = 0; x < w; ++x)
            d[size_t(y) * size_t(w) + size_t(x)] = out[size_t(x)];
    }
    for (int x = 0; x < w; ++x) {
        f.assign(size_t(h), 0);
        for (int y = 0; y < h; ++y)
            f[size_t(y)] = d[size_t(y) * size_t(w) + size_t(x)];
        pass(h);
        for (int y = 0; y < h; ++y)
            d[size_t(y) * size_t(w) + size_t(x)] = out[size_t(y)];
    }
    return d;
}

} // namespace

std::vector<uint8_t> closedOutline(const Picture& p, uint32_t minAlpha, int radius) {
    // A negative radius is treated as 0.
    radius = std::max(radius, 0);
    // A margin wide enough for the disc to roll round the whole picture.
    const int pad = radius + 2;
    // For example, radius 3 on a 10 x 8 picture gives pad 5 and a 20 x 18 grid.
    const int w = int(p.width) + 2 * pad, h = int(p.height) + 2 * pad;
    std::vector<uint8_t> inked(size_t(w) * size_t(h), 0);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            inked[size_t(int(y) + pad) * size_t(w) + size_t(int(x) + pad)] = (p.at(x, y) >> 24) >= minAlpha;
    // Where the disc's centre may go: farther than the radius from every
    // inked pixel, and reached from the margin.
    const std::vector<int64_t> toInk = squaredDistances(inked, w, h);
    const int64_t r2 = int64_t(radius) * radius;
    std::vector<uint8_t> outside(inked.size(), 0);
    // The corner is at least pad pixels from any inked pixel on both axes. Its squared distance of
    // at least 2 * (radius + 2)^2 exceeds r2, so it is always a valid start.
    std::vector<size_t> stack = {0};
    outside[0] = 1;
    while (!stack.empty()) {
        const size_t at = stack.back();
        stack.pop_back();
        const int x = int(at % size_t(w)), y = int(at / size_t(w));
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            const size_t i = size_t(n[1]) * size_t(w) + size_t(n[0]);
            // Four-connected growth only through centres strictly farther than the radius from
            // ink. Centres inside holes or narrow gaps are never reached.
            if (outside[i] || toInk[i] <= r2)
                continue;
            outside[i] = 1;
            stack.push_back(i);
        }
    }
    // What the disc covers is outside; the rest is the outline.
    const std::vector<int64_t> toOutside = squaredDistances(outside, w, h);
    std::vector<uint8_t> outline(size_t(p.width) * p.height, 0);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            outline[size_t(y) * p.width + x] =
                toOutside[size_t(int(y) + pad) * size_t(w) + size_t(int(x) + pad)] > r2;
    return outline;
}

void fillOutline(Picture& p, uint32_t alpha, int radius, const Picture& under, int ux, int uy) {
    // The caller's alpha serves as the outline's minAlpha before it is clamped for the film.
    const std::vector<uint8_t> outline = closedOutline(p, alpha, radius);
    // The film starts transparent black. Pixels outside the outline stay so, and the picture is
    // drawn over the film at the end.
    Picture film(p.width, p.height, 0);
    alpha = std::min<uint32_t>(alpha, 255);
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            if (!outline[size_t(y) * p.width + x])
                continue;
            const int64_t bx = int64_t(ux) + x, by = int64_t(uy) + y;
            uint32_t rgb = 0;
            if (bx >= 0 && by >= 0 && bx < int64_t(under.width) && by < int64_t(under.height)) {
                // Shaded to four fifths, as the shade inside a thing.
                const uint32_t c = under.at(uint32_t(bx), uint32_t(by));
                for (int shift = 0; shift <= 16; shift += 8)
                    rgb |= ((c >> shift & 255) * 4 / 5) << shift;
            }
            film.at(x, y) = alpha << 24 | rgb;
        }
    }
    // The picture's own pixels cover the film: opaque ones fully, partly transparent ones blended
    // over it.
    drawOver(film, p, 0, 0);
    p = std::move(film);
}

bool isPictureFile(const std::string& path) {
    std::string e = extension(path);
    return e == "jpg" || e == "jpeg" || e == "png" || e == "jng" || e == "bmp" || e == "tga";
}

// BMP is left out because encodePicture writes it only as a 1-bit mask of the alpha.
bool keepsAlpha(const std::string& path) {
    std::string e = extension(path);
    return e == "png" || e == "jng" || e == "tga";
}

Bytes encodePicture(const std::string& path, const Picture& p, const WriteOptions& o, std::string& error) {
    std::string e = extension(path);
    Bytes b;
    if (e == "jpg" || e == "jpeg") {
        // JPEG keeps no alpha: transparent parts show as black.
        Picture opaque = p;
        for (uint32_t& v : opaque.argb) {
            uint32_t a = v >> 24, out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8)
                out |= (((v >> shift) & 255) * a / 255) << shift;
            v = out;
        }
        b = writeJpeg(opaque, o.quality);
    } else if (e == "png" || e == "jng" || e == "tga") {
        // Scaled drawing blends neighbouring texels and JPEG blurs colour
        // across edges: colour under the transparent parts keeps both from
        // darkening the outline.
        Picture bled = p;
        // Only the copy is bled, so the caller's picture is unchanged.
        bleedColours(bled);
        b = e == "png"   ? writePng(bled, true)
            : e == "jng" ? writeJng(bled, o.jngAlpha, o.quality)
                         : writeTga(bled, 32, true);
    } else if (e == "bmp") {
        std::vector<uint8_t> mask(p.argb.size());
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = (p.argb[i] >> 24) >= o.threshold ? 1 : 0;
        b = writeBmp1(p.width, p.height, mask);
    } else {
        error = path + ": unknown picture type (use .jpg, .png, .jng, .bmp or .tga)";
        return {};
    }
    // The writers return empty bytes on failure. error is set only in that case and otherwise left
    // as the caller passed it.
    if (b.empty())
        error = path + ": cannot encode the picture";
    return b;
}

} // namespace content
