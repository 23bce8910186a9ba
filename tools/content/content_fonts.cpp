/*
 * Reads a font recipe, an INI file with one section per font, and builds each font's atlas picture
 * and description with buildFont, writing them as <section>.png and <section>.fnt in the output
 * folder that mirrors the recipe's folder. Each section needs Face and Size; Chars, Spacing, Space
 * and Underline are optional. Named character sets are taken as given, while hexadecimal codes and
 * ranges are first checked against the face. Every file read and written is recorded in the job.
 */
#include "content/content_fonts.h"

#include "content/content_ini.h"
#include "content/content_output.h"
#include "content/content_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace content {

namespace {

namespace fs = std::filesystem;

// Windows-1252's printable characters between 0x80 and 0x9F.
const uint32_t kWesternExtras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                   0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

// Opens the face anew for each query and reports false when FreeType or the face cannot be opened.
bool faceHas(const std::string& path, uint32_t code) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return false;
    FT_Face face;
    bool has = false;
    if (!FT_New_Face(lib, path.c_str(), 0, &face)) {
        has = FT_Get_Char_Index(face, code) != 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return has;
}

} // namespace

// Named sets go into named and hexadecimal codes into listed, so the caller checks only the listed
// ones against the face. For example "ascii 2013-2014" adds 0x20..0x7E to named and 0x2013 and
// 0x2014 to listed.
bool parseChars(const std::string& value, std::vector<uint32_t>& named, std::vector<uint32_t>& listed,
                std::string& error) {
    for (const std::string& t : splitList(value)) {
        if (t == "ascii" || t == "latin1" || t == "cp1252") {
            for (uint32_t c = 0x20; c <= 0x7E; ++c)
                named.push_back(c);
            // latin1 and cp1252 add 0xA0..0xFF to ASCII; cp1252 also adds the Windows-1252 extras.
            if (t != "ascii")
                for (uint32_t c = 0xA0; c <= 0xFF; ++c)
                    named.push_back(c);
            if (t == "cp1252")
                named.insert(named.end(), std::begin(kWesternExtras), std::end(kWesternExtras));
            continue;
        }
        unsigned a = 0, b = 0;
        char extra = 0;
        // "41" scans one number with no dash and means the single code 0x41; "41-" also scans one
        // number but has a dash, and text after a range makes n 3, so both are rejected.
        int n = std::sscanf(t.c_str(), "%x-%x%c", &a, &b, &extra);
        if (n == 1 && t.find('-') == std::string::npos)
            b = a;
        else if (n != 2) {
            error = "'" + t + "' is neither ascii, latin1, cp1252 nor a hexadecimal code or range";
            return false;
        }
        // Codes must lie below 0x10000, the limit buildFont also applies.
        if (a > b || b >= 0x10000) {
            error = "'" + t + "' is not a range of codes below 10000";
            return false;
        }
        for (uint32_t c = a; c <= b; ++c)
            listed.push_back(c);
    }
    return true;
}

// Fonts are built in recipe order and the run stops at the first failing section.
bool runFonts(FontJob& job, std::string& error) {
    job.recipe = fs::absolute(job.recipe).lexically_normal().string();
    job.sourceRoot = fs::absolute(job.sourceRoot).lexically_normal().string();
    job.outputRoot = fs::absolute(job.outputRoot).lexically_normal().string();
    IniFile recipe;
    job.reads.insert(job.recipe);
    if (!readIni(job.recipe, recipe, error))
        return false;
    fs::path dir = fs::path(job.recipe).parent_path();
    std::string rel = fs::relative(dir, job.sourceRoot).generic_string();
    fs::path outDir = fs::path(job.outputRoot) / (rel == "." ? "" : rel);
    for (const IniSection& s : recipe.sections) {
        const IniKey* face = s.find("Face");
        const IniKey* size = s.find("Size");
        if (!face || !size) {
            error = recipe.where(s.line) + "font [" + s.name + "] needs Face and Size";
            return false;
        }
        FontBuildOptions o;
        // A relative Face is taken from the job's font folder, not from the recipe's folder.
        o.facePath = fs::path(face->value).is_absolute() ? face->value
                                                         : (fs::path(job.fontDir) / face->value).string();
        if (!fs::is_regular_file(o.facePath)) {
            error = recipe.where(face->line) + "font face " + o.facePath +
                    " not found (its Debian font package is listed in setup.sh)";
            return false;
        }
        job.reads.insert(o.facePath);
        // atoi reads only the leading number, so the value must give a height from 4 to 256 there.
        int px = std::atoi(size->value.c_str());
        if (px < 4 || px > 256) {
            error =
                recipe.where(size->line) + "Size '" + size->value + "' is not a pixel height from 4 to 256";
            return false;
        }
        o.pixelHeight = uint32_t(px);
        std::vector<uint32_t> named, listed;
        const IniKey* chars = s.find("Chars");
        // Without Chars, the cp1252 set is used.
        if (!parseChars(chars ? chars->value : "cp1252", named, listed, error)) {
            error = recipe.where(chars->line) + "Chars: " + error;
            return false;
        }
        for (uint32_t c : listed)
            if (!faceHas(o.facePath, c)) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%04X", c);
                error = recipe.where(chars->line) + "the face " + o.facePath + " has no glyph for " + hex;
                return false;
            }
        // Both lists are joined, sorted and stripped of duplicates, so the charlist comes out in
        // code order.
        o.codes = named;
        o.codes.insert(o.codes.end(), listed.begin(), listed.end());
        std::sort(o.codes.begin(), o.codes.end());
        o.codes.erase(std::unique(o.codes.begin(), o.codes.end()), o.codes.end());
        o.charSpacing = float(std::atof(s.get("Spacing", "0").c_str()));
        if (const IniKey* space = s.find("Space")) {
            char* end = nullptr;
            const double v = std::strtod(space->value.c_str(), &end);
            // The Space advance must be the whole text and lie from 0 to the pixel size.
            if (end == space->value.c_str() || *end != 0 || !(v >= 0.0 && v <= px)) {
                error = recipe.where(space->line) + "Space '" + space->value +
                        "' is not an advance in pixels from 0 to the Size";
                return false;
            }
            o.spaceAdvance = float(v);
        }
        if (const IniKey* u = s.find("Underline")) {
            float dy = 0;
            unsigned colour = 0;
            // Underline is a float offset and a hexadecimal colour, as in "2 ff000000".
            if (std::sscanf(u->value.c_str(), "%f %x", &dy, &colour) != 2) {
                error = recipe.where(u->line) + "Underline is an offset and a colour (aarrggbb)";
                return false;
            }
            o.underlineDY = dy;
            o.underlineColor = colour;
        }
        // An atlas about as wide as it is high.
        uint32_t width = 256;
        // Doubles from 256 up to at most 2048 until width squared reaches 0.8 times the codes'
        // area. With the 218 codes of cp1252: at 16 pixels 256 already suffices (65536 against
        // about 44646), at 32 pixels it becomes 512.
        while (width < 2048 && double(width) * width < double(o.codes.size()) * px * px * 0.8)
            width *= 2;
        o.atlasWidth = width;
        // The texture name written into the description matches the png written below.
        o.textureName = s.name + ".png";
        FontBuildResult r;
        if (!buildFont(o, r)) {
            error = recipe.where(s.line) + "font [" + s.name + "]: " + r.error;
            return false;
        }
        fs::path fnt = outDir / (s.name + ".fnt"), png = outDir / (s.name + ".png");
        if (!writeOutput(png.string(), writePng(r.atlas), error) ||
            !writeOutput(fnt.string(), r.fontFile, error))
            return false;
        job.outputs.insert(fnt.lexically_normal().string());
        job.outputs.insert(png.lexically_normal().string());
    }
    return true;
}

} // namespace content
