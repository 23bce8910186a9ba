/*
 * Renders chosen characters of a font face with FreeType into a white atlas picture whose alpha is
 * each glyph's coverage, and writes the matching font description text. Glyphs are rendered and
 * copied out first, then packed left to right into rows of cells that are all one line high, then
 * drawn into the atlas. The description's [General] section gives the formats, texture, spacing
 * and optional underline; its [Charlist] section gives one line per glyph with its hexadecimal
 * code, cell position, width, cell height and the bearings on either side.
 */
#include "content/content_writers.h"

#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace content {

namespace {

// %g gives the shortest form, so 3.0 is written as "3" and 0.5 as "0.5".
std::string fmtFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// One rendered glyph, with its coverage bytes copied out of FreeType's slot because the slot is
// reused by the next load.
struct Glyph {
    uint32_t code;
    uint32_t w = 0, h = 0;
    int left = 0, top = 0; // bitmap bearing
    float advance = 0;
    std::vector<uint8_t> coverage;
    uint32_t ax = 0, ay = 0; // cell position in the atlas
};

} // namespace

bool buildFont(const FontBuildOptions& o, FontBuildResult& r) {
    r = FontBuildResult();
    std::vector<uint32_t> codes = o.codes;
    // Without codes, the printable ASCII and Latin-1 ranges are used.
    if (codes.empty()) {
        for (uint32_t c = 0x20; c <= 0x7E; ++c)
            codes.push_back(c);
        for (uint32_t c = 0xA0; c <= 0xFF; ++c)
            codes.push_back(c);
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        r.error = "FreeType initialisation failed";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, o.facePath.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        r.error = "cannot open font face " + o.facePath;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, o.pixelHeight);
    // FreeType's size metrics are 26.6 fixed point, so >> 6 gives whole pixels; the descender is
    // negative, so negating it makes the cell height the sum of both.
    int ascender = int(face->size->metrics.ascender >> 6);
    int descender = int(-(face->size->metrics.descender >> 6));
    uint32_t cellH = uint32_t(ascender + descender);

    std::vector<Glyph> glyphs;
    for (uint32_t code : codes) {
        // Codes from 0x10000 up, codes the face has no glyph for and glyphs that fail to load are
        // skipped without an error.
        if (code >= 0x10000 || !FT_Get_Char_Index(face, code))
            continue;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot s = face->glyph;
        Glyph g;
        g.code = code;
        g.w = s->bitmap.width;
        g.h = s->bitmap.rows;
        g.left = s->bitmap_left;
        g.top = s->bitmap_top;
        g.advance = float(s->advance.x) / 64.0f;
        // Space and no-break space take the configured advance when it is zero or more; a negative
        // spaceAdvance keeps the face's own.
        if (o.spaceAdvance >= 0.0f && (code == 0x20 || code == 0xA0))
            g.advance = o.spaceAdvance;
        g.coverage.resize(size_t(g.w) * g.h);
        for (uint32_t y = 0; y < g.h; ++y)
            for (uint32_t x = 0; x < g.w; ++x)
                g.coverage[size_t(y) * g.w + x] =
                    s->bitmap.buffer[size_t(y) * uint32_t(std::abs(s->bitmap.pitch)) + x];
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (glyphs.empty()) {
        r.error = "no glyphs rendered";
        return false;
    }

    // Cells of the full line height side by side in rows; the glyph stands on
    // the baseline inside its cell so that every cell draws at the same y.
    uint32_t x = o.padding, y = o.padding;
    for (Glyph& g : glyphs) {
        // A glyph that would pass the right edge, padding included, starts a new row one cell
        // height plus padding lower. With width 256 and padding 1, a first glyph 10 wide sits at x
        // = 1 and the next at x = 12.
        if (x + g.w + o.padding > o.atlasWidth) {
            x = o.padding;
            y += cellH + o.padding;
        }
        if (g.w + 2 * o.padding > o.atlasWidth) {
            r.error = "atlas too narrow";
            return false;
        }
        g.ax = x;
        g.ay = y;
        x += g.w + o.padding;
    }
    uint32_t height = y + cellH + o.padding;
    // 0x00FFFFFF is transparent white, so the atlas is white everywhere and only alpha carries the
    // glyphs.
    r.atlas = Picture(o.atlasWidth, height, 0x00FFFFFFu);
    for (const Glyph& g : glyphs) {
        // Each glyph's top row lies ascender - bitmap_top below the cell top, which puts every
        // baseline at the same height; rows outside the cell are dropped.
        int top = ascender - g.top;
        for (uint32_t gy = 0; gy < g.h; ++gy) {
            int ty = top + int(gy);
            if (ty < 0 || ty >= int(cellH))
                continue;
            for (uint32_t gx = 0; gx < g.w; ++gx)
                r.atlas.at(g.ax + gx, g.ay + uint32_t(ty)) =
                    (uint32_t(g.coverage[size_t(gy) * g.w + gx]) << 24) | 0xFFFFFFu;
        }
    }

    std::string f;
    f += "[General]\n";
    f += "Format16 = " + std::to_string(o.format16) + "\n";
    f += "Format32 = " + std::to_string(o.format32) + "\n";
    f += "Texture = " + o.textureName + "\n";
    f += "CharSpacing = " + fmtFloat(o.charSpacing) + "\n";
    if (o.underlineDY != 0.0f) {
        f += "UnderlineDY = " + fmtFloat(o.underlineDY) + "\n";
        char buf[16];
        // The colour is written as hexadecimal without padding.
        std::snprintf(buf, sizeof buf, "%x", o.underlineColor);
        f += std::string("UnderlineColor = ") + buf + "\n";
    }
    f += "\n[Charlist]\n";
    for (const Glyph& g : glyphs) {
        char line[160];
        // The right bearing is what remains of the advance after the left bearing and the bitmap
        // width.
        float right = g.advance - float(g.left) - float(g.w);
        std::snprintf(line, sizeof line, "%X = %u %u %u %u %s %s\n", g.code, g.ax, g.ay, g.w, cellH,
                      fmtFloat(float(g.left)).c_str(), fmtFloat(right).c_str());
        f += line;
    }
    r.fontFile = f;
    return true;
}

} // namespace content
