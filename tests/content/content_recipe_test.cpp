// Recipe faults stop the content build with a message that names the recipe
// (or the game file) and what is wrong; a good room recipe writes exactly its
// pictures, and outputs it no longer makes are removed; an object's Fill
// closes its outline (its holes and narrow gaps) with a faint film that its
// hit test takes.

#include "content/content_art.h"
#include "content/content_fonts.h"
#include "content/content_output.h"
#include "content/content_picture.h"
#include "content/content_tree.h"
#include "content_test_support.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gfx/a_imagedecode.h"
#include "support/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using contenttest::put;

// The room's game object list, objects.ini. Apple sits at 10,20 with Alpha 100. Plain sits at the
// origin with no Alpha key. The recipes below give art to these two names, and the shadow and fill
// cases depend on apple's Alpha.
const char* const kObjects = "[apple]\nClass = Image\nImage = apple\nX = 10\nY = 20\nAlpha = 100\n"
                             "[plain]\nClass = Image\nImage = plain\nX = 0\nY = 0\n";
// Each ImageList line gives a file name and two format codes. Apple and plain are .jng files. The
// game-file test swaps in a list that names apple as a .jpg, and that list is refused with "needs
// alpha for its outline".
const char* const kList =
    "background.jpg 0565 8888\napple.jng 4444 8888\nplain.jng 4444 8888\nflat.jpg 0565 8888\n";
// An 845 by 768 single-colour page. Recipes use it as the Source of pictures and of [background].
const char* const kPage = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"845\" height=\"768\">"
                          "<rect width=\"845\" height=\"768\" fill=\"#336699\"/></svg>";

// A scratch source tree with one room, "room". The constructor writes its game files, and art()
// runs one recipe over it into out/.
struct Tree {
    std::string root = contenttest::scratch();
    std::string src = root + "src/";
    std::string out = root + "out/";
    // The art job fills this set through job.svg.reads. It is a member, so it keeps collecting
    // across repeated art() calls on one Tree.
    std::set<std::string> reads;

    // Writes the game files, the page, and a 10 by 10 disc that most recipes use as Art.
    Tree() {
        put(src + "room/objects.ini", kObjects);
        put(src + "room/images/ImageList.txt", kList);
        put(src + "room/page.svg", kPage);
        put(src + "room/thing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                    "<circle cx=\"5\" cy=\"5\" r=\"5\" fill=\"#C9A227\"/></svg>");
    }
    // Overwrites room/room.art with the recipe, so each call builds only that recipe. The job's
    // outputs are copied out whether runArt succeeds or fails. The error string is only meaningful
    // when it returns false.
    bool art(const std::string& recipe, std::string& error, std::set<std::string>* outputs = nullptr) {
        put(src + "room/room.art", recipe);
        content::ArtJob job;
        job.recipe = src + "room/room.art";
        job.sourceRoot = src;
        job.outputRoot = out;
        job.svg.clipartDir = CONTENT_CLIPART;
        job.svg.reads = &reads;
        bool ok = content::runArt(job, error);
        if (outputs)
            *outputs = job.outputs;
        return ok;
    }
};

TEST(ContentRecipes, FaultsNameTheirPlace) {
    struct Case {
        std::string recipe;
        std::string where;   // the file and line the message starts with
        std::string message; // what it says
    } cases[] = {
        {"[sign.png]\nSource = nothing.svg\n", "room.art:2", "picture 'nothing.svg' not found"},
        {"[sign.png]\nArt = clipart:food/none.svg\nSize = 10 10\n", "room.art:1",
         "clip art 'food/none.svg' not found"},
        {"[sign.png]\nSource = page.svg\nArt = thing.svg\n", "room.art:1", "needs either Source"},
        {"[sign.png]\nArt = thing.svg\n", "room.art:1", "needs Size"},
        {"[sign.png]\nArt = thing.svg\nSize = 10\n", "room.art:3", "is not a width and a height"},
        {"[sign.gif]\nSource = page.svg\n", "room.art:1", "is not a picture file name"},
        {"[sign.png]\nSource = page.svg\nQuality = 300\n", "room.art:3", "Quality '300' is not a number"},
        {"[room]\n[pear]\nArt = thing.svg\nSize = 5 5\n", "room.art:2", "is no object of"},
        {"[room]\nObjects = other.ini\n", "room.art:1", "object list"},
        {"[room]\n[apple]\nArt = thing.svg\n", "room.art:2", "needs Art and Size"},
        {"[room]\nShadow = 2 2 1 0.5\n[apple]\nArt = thing.svg\nSize = 5 5\n", "objects.ini:1",
         "give it Alpha = 129 or more"},
        {"[room]\n[apple]\nArt = thing.svg\nSize = 5 5\nOpacity = 0.2\n", "room.art:5", "too faint"},
        {"[room]\n[apple]\nArt = thing.svg\nSize = 5 5\nFill = wide\n", "room.art:5", "is not a gap width"},
        {"[room]\nFill = 99\n[apple]\nArt = thing.svg\nSize = 5 5\n", "room.art:3", "is not a gap width"},
        {"[room]\n[background]\n", "room.art:2", "needs Source"},
        {"[room]\n[clutter.pot]\nArt = thing.svg\nBox = 1 2 3 4\n", "room.art:2", "add [background]"},
        {"[room]\n[background]\nSource = page.svg\n[clutter.pot]\nArt = thing.svg\n", "room.art:4",
         "needs Art and Box"},
        {"[background]\nSource = page.svg\n", "room.art:1", "need a [room] section"},
        {"[room]\n[flat.jpg]\nSource = page.svg\n[plain]\nArt = thing.svg\nSize = 4 4\n[plain]\nArt = "
         "thing.svg\nSize = 4 4\n",
         "room.art:7", "a second picture for images/plain.jng"},
    };
    // A fresh Tree per case, so outputs or files from an earlier recipe cannot change a later
    // result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        Tree t;
        std::string error;
        EXPECT_FALSE(t.art(c.recipe, error));
        // The ": " after the place keeps "room.art:1" from matching inside "room.art:12: ".
        EXPECT_NE(error.find(c.where + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The recipe is the same good one every time, so each fault must come from objects.ini or
// ImageList.txt. The message must still name what is wrong there: a missing Image key, an image
// name with a trailing blank, a Rect key, a list with no line for apple, or apple listed as a
// .jpg.
TEST(ContentRecipes, GameFileFaultsAreReportedInTheGameFile) {
    const struct {
        std::string objects, list, message;
    } cases[] = {
        {"[apple]\nClass = Image\nX = 1\nY = 1\n", kList, "object 'apple' has no Image key"},
        {"[apple]\nClass = Image\nImage = apple \nX = 1\n", kList, "has blanks around it"},
        {"[apple]\nClass = Image\nImage = apple\nRect = 0 0 4 4\n", kList, "has a Rect"},
        {kObjects, "background.jpg 0565 8888\n", "has no line for image 'apple'"},
        {kObjects, "apple.jpg 0565 8888\n", "needs alpha for its outline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Tree t;
        put(t.src + "room/objects.ini", c.objects);
        put(t.src + "room/images/ImageList.txt", c.list);
        std::string error;
        EXPECT_FALSE(t.art("[room]\n[apple]\nArt = thing.svg\nSize = 8 8\n", error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Output names come from ImageList's lines (apple.jng, plain.jng, background.jpg), not from the
// recipe's section names.
TEST(ContentRecipes, ARoomWritesItsPicturesAndForgetsOldOnes) {
    Tree t;
    std::string error;
    std::set<std::string> outputs;
    ASSERT_TRUE(t.art("[room]\n[background]\nSource = page.svg\n[apple]\nArt = thing.svg\nSize = 8 8\n"
                      "[plain]\nArt = thing.svg\nSize = 4 4\n",
                      error, &outputs))
        << error;
    const std::string images = t.out + "room/images/";
    EXPECT_EQ(outputs,
              (std::set<std::string>{images + "apple.jng", images + "background.jpg", images + "plain.jng"}));
    // Every file read is a dependency of the recipe's step.
    for (const char* f : {"room/room.art", "room/objects.ini", "room/images/ImageList.txt", "room/page.svg",
                          "room/thing.svg"})
        EXPECT_EQ(t.reads.count(t.src + f), 1u) << f;
    // The stamp lies outside out/. writeStamp records the set of outputs, so the next writeStamp
    // can compare against it.
    std::string stamp = t.root + "room.stamp";
    ASSERT_TRUE(content::writeStamp(stamp, outputs, error));

    // Without the plain object's section its picture goes at the next build.
    ASSERT_TRUE(t.art("[room]\n[background]\nSource = page.svg\n[apple]\nArt = thing.svg\nSize = 8 8\n",
                      error, &outputs))
        << error;
    // Between the two stamps plain.jng dropped out of the outputs. This writeStamp removes it from
    // disk, while apple.jng, still produced, stays.
    ASSERT_TRUE(content::writeStamp(stamp, outputs, error));
    EXPECT_TRUE(fs::exists(images + "apple.jng"));
    EXPECT_FALSE(fs::exists(images + "plain.jng"));
}

// The room's Fill films what the game hits: a ring's hole takes its clicks.
// A shadow image ("#s...") is never hit, and the same ring drawn as one (a
// net over things to find) keeps its hole clear.
TEST(ContentRecipes, TheRoomsFillLeavesShadowImagesClear) {
    // Two objects share ring.svg. Only the name of the second starts with "#s", which makes it a
    // shadow image. Both images are 8888 .png files, and both objects have Alpha = 100.
    Tree t;
    put(t.src + "room/objects.ini", "[ring]\nClass = Image\nImage = ring\nX = 10\nY = 10\nAlpha = 100\n"
                                    "[#s_ring]\nClass = Image\nImage = veil\nX = 60\nY = 10\nAlpha = 100\n");
    put(t.src + "room/images/ImageList.txt",
        "background.jpg 0565 8888\nring.png 8888 8888\nveil.png 8888 8888\n");
    put(t.src + "room/ring.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                                 "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"none\" stroke=\"#C9A227\" "
                                 "stroke-width=\"3\"/></svg>");
    std::string error;
    // "Fill = 10" in [room] applies to every object section that follows.
    ASSERT_TRUE(t.art("[room]\nFill = 10\n[background]\nSource = page.svg\n[ring]\nArt = ring.svg\nSize = "
                      "20 20\n[#s_ring]\nArt = ring.svg\nSize = 20 20\n",
                      error))
        << error;
    // In the centre pixel, the ring's hole, ring.png must carry the film at alpha 100, the
    // object's Alpha. veil.png must stay fully clear, at alpha 0.
    for (const auto& [file, middle] : {std::pair<const char*, uint32_t>{"ring.png", 100}, {"veil.png", 0}}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadWholeFile(t.out + "room/images/" + file);
        aDecodedImage ring;
        ASSERT_TRUE(a_decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ring, error))
            << error;
        // Pixels are ARGB, so the top byte is the alpha. The index is row height/2 times width
        // plus column width/2, which is the middle of the picture.
        EXPECT_EQ(ring.pixels.at(size_t(ring.height / 2) * ring.width + ring.width / 2) >> 24, middle);
    }
}

// Builds a font recipe of the scratch tree (src/fonts/game.fonts) into out/fonts/.
bool BuildFonts(const std::string& root, const std::string& recipe, std::string& error) {
    put(root + "src/fonts/game.fonts", recipe);
    content::FontJob job;
    job.recipe = root + "src/fonts/game.fonts";
    job.sourceRoot = root + "src";
    job.outputRoot = root + "out";
    return content::runFonts(job, error);
}

// All cases share one root. The last case, with an empty message, must succeed; the others must
// fail with their message. Space must lie from 0 to the Size, so with Size 12 the values 13 and -1
// are refused, as is a word. Chars accepts "ascii" plus a hex range.
TEST(ContentRecipes, FontRecipes) {
    std::string root = contenttest::scratch();
    struct Case {
        std::string recipe, message;
    } cases[] = {
        {"[f]\nSize = 12\n", "needs Face and Size"},
        {"[f]\nFace = truetype/none/None.ttf\nSize = 12\n",
         "font face /usr/share/fonts/truetype/none/None.ttf not found"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 1\n", "is not a pixel height"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 12\nChars = latin2\n", "is neither ascii"},
        {"[f]\nFace = opentype/dancingscript/DancingScript-Regular.otf\nSize = 12\nChars = 4E00\n",
         "has no glyph for 4E00"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 12\nSpace = 13\n",
         "Space '13' is not an advance in pixels from 0 to the Size"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 12\nSpace = wide\n", "Space 'wide' is not"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 12\nSpace = -1\n", "Space '-1' is not"},
        {"[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 12\nChars = ascii 2190-2193\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        std::string error;
        bool ok = BuildFonts(root, c.recipe, error);
        // An empty message marks a build that must write both the .fnt and its atlas .png.
        if (c.message.empty()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_TRUE(fs::exists(root + "out/fonts/f.fnt"));
            EXPECT_TRUE(fs::exists(root + "out/fonts/f.png"));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

// A font's advance of a character as the game reads the font file: glyph
// width, left and right offset added up (0 when it has no glyph).
float FontAdvance(const std::string& fnt, uint32_t code) {
    const aFont font(fnt);
    return float(font.getCharRect(code).width) + font.getCharLeftOffset(code) + font.getCharRightOffset(code);
}

// Space sets the blank's advance (and the no-break space's); the letters keep the face's.
TEST(ContentRecipes, TheSpaceKeySetsTheBlanksAdvance) {
    // Both builds write the same f.fnt. The first gives the face's own advances, and the second,
    // with "Space = 2.5", overwrites it. The exact comparison with 2.5 shows that a fractional
    // advance is kept as given, while 'n' keeps the advance it had without Space.
    std::string root = contenttest::scratch();
    auto build = [&](const std::string& extra) {
        std::string error;
        EXPECT_TRUE(
            BuildFonts(root, "[f]\nFace = truetype/dejavu/DejaVuSans.ttf\nSize = 20\n" + extra, error))
            << error;
        return root + "out/fonts/f.fnt";
    };
    const std::string fnt = build("");
    const float ownSpace = FontAdvance(fnt, 0x20), ownN = FontAdvance(fnt, 'n');
    EXPECT_GT(ownSpace, 3.0f);
    EXPECT_EQ(FontAdvance(fnt, 0xA0), ownSpace);
    build("Space = 2.5\n");
    EXPECT_EQ(FontAdvance(fnt, 0x20), 2.5f);
    EXPECT_EQ(FontAdvance(fnt, 0xA0), 2.5f);
    EXPECT_EQ(FontAdvance(fnt, 'n'), ownN);
}

// A 6 by 3 picture where only two pixels have colour: (0,1) is opaque red and (1,1) is
// half-transparent red. After bleeding, those two are unchanged. Every fully transparent pixel, on
// every row, takes red at alpha 0.
TEST(ContentRecipes, ColourRunsOnUnderTransparentPixels) {
    content::Picture p(6, 3, 0);
    p.at(0, 1) = 0xFFFF0000u;
    p.at(1, 1) = 0x80FF0000u;
    content::bleedColours(p);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            // Only the two coloured pixels keep their alpha. All others read 0x00FF0000.
            uint32_t expected = x == 0 && y == 1 ? 0xFFFF0000u : x == 1 && y == 1 ? 0x80FF0000u : 0x00FF0000u;
            EXPECT_EQ(p.at(x, y), expected) << x << "," << y;
        }
    // With no coloured pixel to spread, a transparent picture stays all zeros.
    content::Picture clear(3, 3, 0);
    content::bleedColours(clear);
    EXPECT_EQ(clear.argb, std::vector<uint32_t>(9, 0));
}

// Three faults, in this order: the ImageList line for missing.jng, the .fnt's atlas line, and the
// SoundList line. The blank third line of ImageList and the present here.jpg raise nothing.
TEST(ContentRecipes, TheTreeCheckFindsEveryMissingFile) {
    std::string root = contenttest::scratch();
    put(root + "a/ImageList.txt", "here.jpg 0565 8888\nmissing.jng 4444 8888\n\n");
    put(root + "a/here.jpg", "x");
    put(root + "s/SoundList.txt", "gone.ogg 1.0\n");
    put(root + "f/big.fnt", "[General]\nTexture = big.png\n[Charlist]\n");
    std::vector<std::string> faults = content::checkTree(root);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("ImageList.txt:2: missing.jng"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("big.fnt:2: the atlas big.png"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("SoundList.txt:1: gone.ogg"), std::string::npos) << faults[2];
}

} // namespace

// A ring, and two bars beside it with a narrow gap and a wide one: the
// outline of radius 3 fills the ring's hole and closes the narrow gap (5
// wide), not the wide one (9); the film under it takes the colour beneath,
// shaded, at the given alpha, and leaves the drawing's own pixels as they are.
TEST(ContentRecipes, AFillClosesTheOutlineWithAFilmOfWhatLiesBeneath) {
    // A 60 by 24 picture. The ring is centred at 11,11, with squared distance above 25 and up to
    // 100. Three 4-pixel bars cover rows 2 to 21 at columns 26–29, 35–38 and 48–51. That leaves a
    // 5-pixel gap (30–34) and a 9-pixel gap (39–47). Probe 32,12 lies in the first gap, 43,12 in
    // the second, and 57,12 lies beyond the last bar.
    content::Picture p(60, 24, 0);
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 60; ++x) {
            const int dx = int(x) - 11, dy = int(y) - 11;
            const bool ring = dx * dx + dy * dy <= 100 && dx * dx + dy * dy > 25;
            const bool bar =
                y >= 2 && y < 22 && ((x >= 26 && x < 30) || (x >= 35 && x < 39) || (x >= 48 && x < 52));
            if (ring || bar)
                p.at(x, y) = 0xFFC9A227u;
        }
    }
    const std::vector<uint8_t> outline = content::closedOutline(p, 100, 3);
    auto in = [&](uint32_t x, uint32_t y) { return outline[size_t(y) * p.width + x] != 0; };
    EXPECT_TRUE(in(11, 11)) << "the ring's hole";
    EXPECT_TRUE(in(32, 12)) << "the narrow gap";
    EXPECT_FALSE(in(43, 12)) << "the wide gap";
    EXPECT_FALSE(in(0, 0));
    EXPECT_FALSE(in(57, 12));

    // The picture sits at 10,10 in this 100 by 100 page of 0xFF5080A0. Four fifths of each channel
    // gives 0x50→0x40, 0x80→0x66 and 0xA0→0x80, and the alpha is 100, so the film reads
    // 0x64406680.
    const content::Picture under(100, 100, 0xFF5080A0u);
    content::Picture filled = p;
    content::fillOutline(filled, 100, 3, under, 10, 10);
    EXPECT_EQ(filled.at(11, 11), 0x64406680u) << "four fifths of the colour beneath, at the alpha";
    EXPECT_EQ(filled.at(32, 12), 0x64406680u);
    EXPECT_EQ(filled.at(43, 12), 0u);
    EXPECT_EQ(filled.at(0, 0), 0u);
    EXPECT_EQ(filled.at(27, 12), 0xFFC9A227u) << "the drawing itself";
    // Beyond the picture beneath, the film is black.
    content::Picture outside = p;
    // At 90,90, pixel 11,11 falls on 101,101, which is beyond the 100 by 100 picture. The film
    // keeps alpha 0x64 over black.
    content::fillOutline(outside, 100, 3, under, 90, 90);
    EXPECT_EQ(outside.at(11, 11), 0x64000000u);
}
