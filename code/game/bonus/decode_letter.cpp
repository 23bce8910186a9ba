/*
 * Runs a drag-and-drop letter puzzle. The layout picture is scanned once into rectangular scraps,
 * params.ini then gives the letter its screen origin and each scrap a start place, and ApplyLayout
 * copies those starts into the live positions. Update finds the topmost loose scrap under the
 * pointer and carries it while held. On a later press it either snaps the scrap into its hole
 * through BestHole and Place or sends it back to its start. UseHint and UpdateFlyingPieces move
 * chosen required scraps home while m_flying blocks input, and Solve places the rest at once.
 */
#include "game/bonus/decode_letter.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "game/game_services.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_style.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

BonusRound* NewDecodeLetter(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<DecodeLetter>(options, game);
}

namespace {

// Registers the factory function during static initialisation; the flag itself is never read.
[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("DecodeLetter", &NewDecodeLetter);

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The play area right of the panel, where a held scrap can be dropped.
constexpr int32_t kPlayLeft = 179, kPlayRight = 1023, kPlayBottom = 767;
// The bottom of the area where scraps start at random.
constexpr int32_t kScatterBottom = 718;

} // namespace

// Reads two floats with strtof, which skips leading white space. The comma must follow the first
// number directly, so "12.5,300" gives 12.5 and 300 while "12 ,3" fails. Only the characters up to
// the end of the second number are read.
bool DecodeLetter::ParseStart(const std::string& text, float& x, float& y) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float px = std::strtof(begin, &end);
    if (end == begin || *end != ',')
        return false;
    const char* second = end + 1;
    const float py = std::strtof(second, &end);
    if (end == second || !std::isfinite(px) || !std::isfinite(py) ||
        std::fabs(px) > float(bonusvalues::kCoordinateLimit) ||
        std::fabs(py) > float(bonusvalues::kCoordinateLimit))
        return false;
    x = px;
    y = py;
    return true;
}

namespace {

// The overlap of two rectangles, 0 when they do not meet.
int64_t Overlap(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh) {
    // Each side is the nearer of the two far edges minus the farther of the two near edges:
    // (0,0,10,10) and (5,5,10,10) give 5 by 5, so 25. The product is truncated toward zero, so an
    // overlap under one pixel counts as 0.
    const float w = std::min(ax + aw, bx + bw) - std::max(ax, bx);
    const float h = std::min(ay + ah, by + bh) - std::max(ay, by);
    return w > 0.0f && h > 0.0f ? int64_t(w * h) : 0;
}

} // namespace

// The order matters. ScanLayout finds the scraps and the letter height, ReadParams needs both to
// choose start places, and ApplyLayout then copies those starts into the scraps' positions.
// Without an image manager no letter picture loads and the scrap list stays empty.
DecodeLetter::DecodeLetter(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_soundGrab = GetSound("letter_decode_grab");
    m_soundLock = GetSound("letter_decode_lock");
    m_soundPlaceBack = GetSound("letter_decode_placeback");
    // The letter's own folder inside the puzzle's image folder; the destructor unloads the list
    // from the same path.
    m_letterFolder = m_imageFolder + options.getString("Letter") + "/";
    aImageManager* images = Images();
    if (images) {
        images->loadList(m_letterFolder + "ImageList.txt", kLetterGroup);
        m_layoutImage = images->getImage("layout", kLetterGroup);
        m_paper = images->getImage("paper", kLetterGroup);
        m_placement = images->getImage("placement", kLetterGroup);
        m_text = images->getImage("text", kLetterGroup);
    }
    m_background = GetImage("background");
    if (m_app && m_app->GetGuiServer())
        m_shadowStyle = m_app->GetGuiServer()->GetStyle("shadow");
    ScanLayout();
    m_flying = false;
    ReadParams();
    ApplyLayout(0);
}

DecodeLetter::~DecodeLetter() {
    if (aImageManager* images = Images())
        images->unloadList(m_letterFolder + "ImageList.txt", kLetterGroup);
}

void DecodeLetter::ScanLayout() {
    m_scraps.clear();
    m_letterHeight = -1;
    if (!m_layoutImage)
        return;
    // Capped at INT16_MAX because the rectangles built from these sizes hold int16_t values.
    const int32_t w = std::min<int32_t>(int32_t(m_layoutImage->getWidth()), INT16_MAX);
    const int32_t h = std::min<int32_t>(int32_t(m_layoutImage->getHeight()), INT16_MAX);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    uint32_t* bits = nullptr;
    int pitch = 0;
    const aRect all(0, 0, int16_t(w), int16_t(h));
    // A locked surface is copied row by row, stepping the source by pitch pixels but the copy by
    // w, because a surface row can be longer than the picture. When the lock fails, each pixel is
    // read with getPixel instead.
    if (m_layoutImage->lock(&all, true, &bits, &pitch)) {
        for (int32_t y = 0; y < h; ++y)
            std::copy(bits + size_t(y) * size_t(pitch), bits + size_t(y) * size_t(pitch) + size_t(w),
                      pixels.begin() + ptrdiff_t(size_t(y) * size_t(w)));
        m_layoutImage->unlock();
    } else {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = m_layoutImage->getPixel(x, y);
    }
    m_letterHeight = FindScraps(pixels, w, h, m_scraps);
}

// Each scrap is taken as a solid rectangle. Its top-left corner is the first opaque pixel met that
// no earlier scrap covers. Its size is the run of opaque pixels to the right along that row and
// down that column. A zero size or a vector shorter than w times h gives -1 and an empty list.
int32_t DecodeLetter::FindScraps(const std::vector<uint32_t>& pixels, int32_t w, int32_t h,
                                 std::vector<Scrap>& scraps) {
    scraps.clear();
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h))
        return -1;
    int32_t letterHeight = -1;
    const auto at = [&](int32_t x, int32_t y) { return size_t(y) * size_t(w) + size_t(x); };
    const auto opaque = [&](int32_t x, int32_t y) { return (pixels[at(x, y)] >> 24) >= kScrapAlpha; };
    // The scrap whose rectangle first covered each pixel, -1 for none.
    std::vector<int32_t> cover(pixels.size(), -1);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w;) {
            if (!opaque(x, y)) {
                ++x;
                continue;
            }
            // A covered pixel lets the scan jump to the right edge of the scrap covering it. For a
            // 2 x 2 block at columns 1 and 2 of rows 0 and 1, row 0 makes the scrap at column 1,
            // and row 1 skips from column 1 straight to 3.
            if (const int32_t inside = cover[at(x, y)]; inside >= 0) {
                const aRect& r = scraps[size_t(inside)].rect;
                x = r.x + r.width;
                continue;
            }
            Scrap scrap;
            scrap.required = (pixels[at(x, y)] & kRequiredBit) != 0;
            // Only the first decoy in scan order sets the letter height; later scraps, decoys
            // included, leave it as it is.
            if (!scrap.required && letterHeight < 0)
                letterHeight = y;
            int32_t width = 1, height = 1;
            while (x + width < w && opaque(x + width, y))
                ++width;
            while (y + height < h && opaque(x, y + height))
                ++height;
            scrap.rect = aRect(int16_t(x), int16_t(y), int16_t(width), int16_t(height));
            const int32_t index = int32_t(scraps.size());
            // Only still-free pixels are claimed, so where rectangles overlap, the earlier scrap
            // keeps them and decides the jumps.
            for (int32_t v = y; v < y + height; ++v)
                for (int32_t u = x; u < x + width; ++u)
                    if (cover[at(u, v)] < 0)
                        cover[at(u, v)] = index;
            scraps.push_back(scrap);
            x += width;
        }
    }
    return letterHeight;
}

// The origin stays at 229, 50 when params.ini has no section. Every scrap first gets a random
// start, so one left out of the second section still has a place. With origin y 50 and the first
// decoy at row 400, top is 450 and y lies in 450 to 717. Without decoys, top is the origin's y
// minus one.
void DecodeLetter::ReadParams() {
    m_originX = 229;
    m_originY = 50;
    aOptionsFile params(m_letterFolder + "params.ini");
    const std::vector<std::string> sections = params.getSectionNames();
    if (!sections.empty() && params.selectSection(0)) {
        m_originX = bonusvalues::ParseInt(params.getString("x"), -bonusvalues::kCoordinateLimit,
                                          bonusvalues::kCoordinateLimit);
        m_originY = bonusvalues::ParseInt(params.getString("y"), -bonusvalues::kCoordinateLimit,
                                          bonusvalues::kCoordinateLimit);
    }
    // Random places between the bottom of the letter and the bottom of the screen.
    const int32_t top = m_letterHeight + m_originY;
    // When the letter reaches kScatterBottom there is no range to draw from. Every random start
    // then gets y kScatterBottom itself, and the modulo by zero is never taken.
    const int32_t span = kScatterBottom - top;
    if (span <= 0)
        a_log("DecodeLetter - the letter reaches the bottom of the screen (row %d): scraps without a start "
              "place lie at its foot",
              int(top));
    for (Scrap& scrap : m_scraps) {
        scrap.startX = float(a_rand() % 745 + 229);
        scrap.startY = float(span > 0 ? a_rand() % span + top : kScatterBottom);
    }
    if (sections.size() < 2 || !params.selectSection(1))
        return;
    size_t index = 0;
    // Keys pair with scraps purely by position: the n-th key of the second section is scrap n in
    // scan order. Keys past the last scrap are ignored, and a value ParseStart refuses leaves the
    // random start in place.
    for (bool more = params.firstKey(); more && index < m_scraps.size(); more = params.nextKey(), ++index) {
        Scrap& scrap = m_scraps[index];
        if (!ParseStart(params.getKeyValue(), scrap.startX, scrap.startY))
            a_log("DecodeLetter - params.ini: the start of scrap %u (\"%s\") is not \"x,y\"",
                  unsigned(index + 1), params.getKeyValue().c_str());
    }
}

// Besides moving each scrap back to its start, this clears placed, hover and glow and drops any
// hold or flight; the layout number is only stored.
void DecodeLetter::ApplyLayout(int32_t layout) {
    for (Scrap& scrap : m_scraps) {
        scrap.x = scrap.startX;
        scrap.y = scrap.startY;
        scrap.glow = 0.0f;
        scrap.placed = false;
        scrap.hovered = false;
    }
    m_layout = layout;
    m_dragged = -1;
    m_flyingScraps.clear();
    m_flying = false;
}

// A placed scrap sits exactly over its hole, at the origin plus its rectangle's place in the
// letter. Update's hover search and Draw's loose-scrap pass skip it from then on.
void DecodeLetter::Place(Scrap& scrap) {
    scrap.x = float(m_originX + scrap.rect.x);
    scrap.y = float(m_originY + scrap.rect.y);
    scrap.placed = true;
    scrap.hovered = false;
}

// Works in letter coordinates by taking off the origin. The bar starts at a quarter of the held
// scrap's area and must be passed strictly. A 40 x 20 scrap (800) needs more than 200; covering
// its own hole by 30 x 20 = 600 wins unless another required hole is covered more. Decoys are
// never returned.
int32_t DecodeLetter::BestHole(const Scrap& dragged) const {
    const float w = float(dragged.rect.width), h = float(dragged.rect.height);
    const float x = dragged.x - float(m_originX), y = dragged.y - float(m_originY);
    int64_t best = int64_t(dragged.rect.width) * dragged.rect.height / 4;
    int32_t found = -1;
    for (size_t i = 0; i < m_scraps.size(); ++i) {
        const Scrap& hole = m_scraps[i];
        if (!hole.required)
            continue;
        const int64_t overlap = Overlap(x, y, w, h, float(hole.rect.x), float(hole.rect.y),
                                        float(hole.rect.width), float(hole.rect.height));
        if (overlap > best) {
            best = overlap;
            found = int32_t(i);
        }
    }
    return found;
}

// Glow changes every frame, even after completion, going from 0 to 1 or back in kGlowTime seconds.
// Input is ignored while hinted scraps fly.
void DecodeLetter::Update(float dt) {
    for (Scrap& scrap : m_scraps) {
        const float step = dt / kGlowTime;
        scrap.glow = scrap.hovered ? std::min(1.0f, scrap.glow + step) : std::max(0.0f, scrap.glow - step);
    }
    if (m_completed)
        return;
    if (m_flying) {
        UpdateFlyingPieces(dt);
        return;
    }
    const Pointer pointer = ReadPointer();
    const int32_t mx = pointer.x, my = pointer.y;
    const bool pressed = pointer.leftPressed;

    if (m_dragged < 0) {
        int32_t hovered = -1;
        // Walks backwards so the scrap drawn last, on top, wins where scraps overlap. Once one is
        // found, every other loose scrap is marked not hovered.
        for (size_t i = m_scraps.size(); i-- > 0;) {
            Scrap& scrap = m_scraps[i];
            if (scrap.placed)
                continue;
            const bool over = hovered < 0 && float(mx) >= scrap.x && float(mx) < scrap.x + scrap.rect.width &&
                              float(my) >= scrap.y && float(my) < scrap.y + scrap.rect.height;
            scrap.hovered = over;
            if (over)
                hovered = int32_t(i);
        }
        if (hovered >= 0 && pressed) {
            m_dragged = hovered;
            bonusvalues::Play(m_soundGrab);
        }
    } else {
        // The press that took the scrap (an update ago or more) is not the one that drops it.
        Scrap& scrap = m_scraps[size_t(m_dragged)];
        // The held scrap follows the pointer's motion rather than its position, so the offset from
        // the grab point is kept.
        scrap.x += float(pointer.dx);
        scrap.y += float(pointer.dy);
        // A press outside the play area keeps the scrap in hand. Inside it, the drop sticks only
        // if the best hole is the scrap's own index, so a decoy always goes back to its start.
        if (pressed && mx >= kPlayLeft && mx <= kPlayRight && my >= 0 && my <= kPlayBottom) {
            if (BestHole(scrap) == m_dragged) {
                Place(scrap);
                bonusvalues::Play(m_soundLock);
            } else {
                bonusvalues::Play(m_soundPlaceBack);
                scrap.x = scrap.startX;
                scrap.y = scrap.startY;
            }
            m_dragged = -1;
        }
    }

    // Decoys never count; with no required scraps at all, the round completes on the first update
    // that gets here.
    bool allPlaced = true;
    for (const Scrap& scrap : m_scraps)
        allPlaced = allPlaced && (!scrap.required || scrap.placed);
    if (allPlaced)
        m_completed = true;
}

// Chooses at random among required scraps that are neither placed nor already flying, so repeated
// hints add more flyers. Setting m_flying stops input in Update until every flyer has landed. With
// no candidate, nothing changes.
void DecodeLetter::UseHint() {
    std::vector<int32_t> candidates;
    for (size_t i = 0; i < m_scraps.size(); ++i) {
        const Scrap& scrap = m_scraps[i];
        if (scrap.required && !scrap.placed &&
            std::find(m_flyingScraps.begin(), m_flyingScraps.end(), int32_t(i)) == m_flyingScraps.end())
            candidates.push_back(int32_t(i));
    }
    if (candidates.empty())
        return;
    m_flying = true;
    const int32_t chosen = candidates[size_t(a_rand()) % candidates.size()];
    // A held scrap that flies leaves the hand.
    if (chosen == m_dragged)
        m_dragged = -1;
    m_flyingScraps.push_back(chosen);
}

// Each flyer moves toward its hole with FlyStep; one that FlyStep reports as arrived is placed and
// taken off the list. The iterator comes from erase, so no entry is skipped. Input resumes once
// the list is empty.
void DecodeLetter::UpdateFlyingPieces(float dt) {
    for (auto it = m_flyingScraps.begin(); it != m_flyingScraps.end();) {
        Scrap& scrap = m_scraps[size_t(*it)];
        const float tx = float(m_originX + scrap.rect.x), ty = float(m_originY + scrap.rect.y);
        if (bonusvalues::FlyStep(scrap.x, scrap.y, tx, ty, kFlySpeed, dt)) {
            Place(scrap);
            it = m_flyingScraps.erase(it);
            continue;
        }
        ++it;
    }
    if (m_flyingScraps.empty())
        m_flying = false;
}

// Stops all flights and any hold, places every required scrap still missing, then hands on to
// BonusRound::Solve.
void DecodeLetter::Solve() {
    m_flyingScraps.clear();
    m_flying = false;
    m_dragged = -1;
    for (Scrap& scrap : m_scraps) {
        if (scrap.required && !scrap.placed)
            Place(scrap);
    }
    BonusRound::Solve();
}

// Rounds the position to the nearest whole pixel, and draws nothing for a null picture or an empty
// rectangle.
void DecodeLetter::DrawPart(const aImage* image, const aRect& part, float x, float y, uint32_t colour) const {
    if (image && part.width > 0 && part.height > 0)
        image->drawRectAtInt(int16_t(std::lround(x)), int16_t(std::lround(y)), part, colour);
}

// Paper and text are drawn only down to the letter height, because the rows below hold the decoys'
// pictures; without decoys the full height is drawn.
void DecodeLetter::Draw() {
    if (m_background)
        m_background->drawAt(179.0f, 0.0f);
    // Without decoys the whole paper is the letter.
    for (const aImage* image : {m_paper, m_text}) {
        if (!image)
            continue;
        const int32_t height = m_letterHeight >= 0
                                   ? std::min<int32_t>(m_letterHeight, int32_t(image->getHeight()))
                                   : int32_t(image->getHeight());
        DrawPart(image, aRect(0, 0, int16_t(image->getWidth()), int16_t(height)), float(m_originX),
                 float(m_originY), kWhite);
    }
    // Only unfilled holes are drawn, paper and then placement, over the letter. A placed scrap
    // draws nothing at all, so the whole letter shows through where it sits.
    for (const Scrap& scrap : m_scraps) {
        if (!scrap.required || scrap.placed)
            continue;
        const float x = float(m_originX + scrap.rect.x), y = float(m_originY + scrap.rect.y);
        DrawPart(m_paper, scrap.rect, x, y, kWhite);
        DrawPart(m_placement, scrap.rect, x, y, kWhite);
    }
    // Loose scraps are drawn in index order, later ones on top, matching the backward hover
    // search. The held scrap is drawn last so it lies above all.
    for (size_t i = 0; i < m_scraps.size(); ++i) {
        if (int32_t(i) != m_dragged && !m_scraps[i].placed)
            DrawPiece(m_scraps[i]);
    }
    if (m_dragged >= 0)
        DrawPiece(m_scraps[size_t(m_dragged)]);
}

// Only the held scrap, while the hovered flag set before the grab is still on, is lifted: drawn 2
// pixels up and left, with its shadow 6 rather than 4 pixels away.
void DecodeLetter::DrawPiece(const Scrap& scrap) const {
    const bool lifted = &scrap == (m_dragged >= 0 ? &m_scraps[size_t(m_dragged)] : nullptr) && scrap.hovered;
    const float x = lifted ? scrap.x - 2.0f : scrap.x, y = lifted ? scrap.y - 2.0f : scrap.y;
    const float offset = lifted ? 6.0f : 4.0f;
    if (m_shadowStyle) {
        const aRect frame(int16_t(std::lround(x + offset)), int16_t(std::lround(y + offset)),
                          scrap.rect.width, scrap.rect.height);
        m_shadowStyle->Draw(frame, kWhite);
    }
    DrawPart(m_paper, scrap.rect, x, y, kWhite);
    // The green tint's alpha comes from half the glow, so a fully lit scrap gets a half-opaque
    // green pass over both paper and text.
    const uint32_t green = (bonusvalues::AlphaByte(std::min(1.0f, scrap.glow * 0.5f)) << 24) | 0x00FF00u;
    if (scrap.glow > 0.0f)
        DrawPart(m_paper, scrap.rect, x, y, green);
    DrawPart(m_text, scrap.rect, x, y, kWhite);
    if (scrap.glow > 0.0f)
        DrawPart(m_text, scrap.rect, x, y, green);
}
