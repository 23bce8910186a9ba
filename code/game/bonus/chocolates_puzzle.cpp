/*
 * Runs the candy box: the constructor loads the sounds and pictures, measures the sheet's cells
 * and deals a shuffled box, then each Update passes the frame's pointer and press to
 * UpdateOrdering in the first stage, or to UpdateKnife once m_ordered is set. Draw shows the same
 * state. The candies in m_candies keep fixed screen cells, indexed row by row, and only their
 * pictures move. A candy counts as in place when its picture's cell in the sheet matches its own
 * cell in the box. A cell width of 0 makes the box unplayable: clicks are ignored and the box
 * never counts as ordered.
 */
#include "game/bonus/chocolates_puzzle.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "game/game_services.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/input/a_inputserver.h"
#include "mirel/locale/a_localeserver.h"

#include <algorithm>
#include <cmath>
#include <utility>

BonusRound* NewChocolatesPuzzle(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<ChocolatesPuzzle>(options, game);
}

namespace {

[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("ChocolatesPuzzle", &NewChocolatesPuzzle);

constexpr float kPi = 3.14159265f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kSelectedGlow = 0x60FFFFFFu;
// The candies that lie in place from the start.
constexpr int32_t kStartInPlace[] = {3, 16, 18};

} // namespace

ChocolatesPuzzle::ChocolatesPuzzle(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_soundSelect = GetSound("chocolates_select");
    m_soundSwap = GetSound("chocolates_swap");
    m_soundLock = GetSound("chocolates_lock");
    m_soundOrdered = GetSound("chocolates_ordered");
    m_soundTakeKnife = GetSound("chocolates_take_knife");
    m_soundTestTrue = GetSound("chocolates_test_true");
    m_soundTestFalse = GetSound("chocolates_test_false");
    m_background = GetImage("background");
    m_sheet = GetImage("candies");
    m_shadows = GetImage("candies_shadow");
    m_knife = GetImage("knife");
    if (m_sheet) {
        // Five rows of cells, four of candies and one of cups: a 600 x 500 sheet gives 100 x 100
        // cells.
        m_cellWidth = int32_t(m_sheet->getWidth()) / kColumns;
        m_cellHeight = int32_t(m_sheet->getHeight()) / (kRows + 1);
    }
    // A sheet narrower than 6 pixels or lower than 5 gives a zero cell; both sizes are then set to
    // 0, and the clicks and the ordered test check m_cellWidth for that.
    if (m_cellWidth <= 0 || m_cellHeight <= 0) {
        a_log("ChocolatesPuzzle - the picture 'candies' is %ux%u, smaller than its 6x5 cells; the box cannot "
              "be played",
              m_sheet ? unsigned(m_sheet->getWidth()) : 0u, m_sheet ? unsigned(m_sheet->getHeight()) : 0u);
        m_cellWidth = m_cellHeight = 0;
    }
    // Dealing needs the cell size, so it comes after the sheet is measured.
    Shuffle();
}

ChocolatesPuzzle::~ChocolatesPuzzle() = default;

aRect ChocolatesPuzzle::Cell(int32_t column, int32_t row) const {
    return aRect(int16_t(column * m_cellWidth), int16_t(row * m_cellHeight), int16_t(m_cellWidth),
                 int16_t(m_cellHeight));
}

void ChocolatesPuzzle::Shuffle() {
    // p[i] is the candy whose picture box cell i shows. Each shuffle step swaps p[i] only with a
    // later entry, never with itself, which makes one cycle through all 24 cells, so no picture
    // starts at home.
    int32_t p[kCount];
    for (int32_t i = 0; i < kCount; ++i)
        p[i] = i;
    // Every candy leaves its place...
    for (int32_t i = 0; i < kCount - 1; ++i)
        std::swap(p[i], p[i + 1 + a_rand() % (kCount - 1 - i)]);
    // ...but these three, which show the player how a candy in place looks.
    for (int32_t candy : kStartInPlace) {
        // Brings this candy's picture to its own cell; a candy fixed earlier sits at its own
        // index, not at this one, so it is not moved.
        for (int32_t m = 0; m < kCount; ++m) {
            if (p[m] == candy) {
                std::swap(p[m], p[candy]);
                break;
            }
        }
    }
    // Cell i is at column i % 6, row i / 6: with 100 px cells, cell 14 lies at 474, 359 on the
    // screen.
    for (int32_t i = 0; i < kCount; ++i) {
        Candy& candy = m_candies[i];
        candy.x = kBoxX + (i % kColumns) * m_cellWidth;
        candy.y = kBoxY + (i / kColumns) * m_cellHeight;
        candy.picture = Cell(p[i] % kColumns, p[i] / kColumns);
        candy.inPlace = p[i] == i;
        candy.placedTime = 0.0f;
    }
    // -1 means no selection and no swap running; a fresh deal also returns to the first stage with
    // the knife at rest.
    m_first = m_second = -1;
    m_swapTimer = -1.0f;
    m_ordered = false;
    m_knifeTaken = false;
    m_knifeX = kKnifeStartX;
    m_knifeY = kKnifeStartY;
    m_knifePhase = 0.0f;
}

// The candy's offset in the box and its picture's offset in the sheet use the same cell size, so
// they match only when the picture belongs here: with 100 px cells, cell 7 is at offset 100, 100
// and is in place when it shows the sheet cell at 100, 100.
bool ChocolatesPuzzle::IsCandyInPlace(const Candy& candy) const {
    return candy.x - kBoxX == candy.picture.x && candy.y - kBoxY == candy.picture.y;
}

// Positions and inPlace stay put, so the caller sets the locks afterwards.
void ChocolatesPuzzle::SwapCandies(Candy& a, Candy& b) {
    std::swap(a.picture, b.picture);
}

void ChocolatesPuzzle::Update(float dt) {
    // Nothing moves while a popup is open or after the cut.
    if (m_completed || (m_app && m_app->IsPopupActive()))
        return;
    aInputServer* input = Input();
    int32_t mx = 0, my = 0;
    if (input)
        input->getMousePos(mx, my);
    // Only button state 2 counts as a press; without an input server the pointer stays at 0, 0 and
    // nothing is pressed.
    const bool pressed = input && input->getButtonState(0) == 2;
    if (!m_ordered)
        UpdateOrdering(dt, mx, my, pressed);
    else
        UpdateKnife(dt, mx, my, pressed);
}

void ChocolatesPuzzle::UpdateOrdering(float dt, int32_t mx, int32_t my, bool pressed) {
    // m_swapTimer is -1 between swaps; from 0 it runs to kSwapTime while Draw slides the two
    // candies, and only then are the pictures exchanged.
    if (m_swapTimer >= 0.0f) {
        m_swapTimer += dt;
        if (m_swapTimer >= kSwapTime) {
            Candy& a = m_candies[m_first];
            Candy& b = m_candies[m_second];
            SwapCandies(a, b);
            bool locked = false;
            // One swap may bring either candy or both home; one lock sound covers both.
            for (Candy* candy : {&a, &b}) {
                if (IsCandyInPlace(*candy)) {
                    candy->inPlace = true;
                    locked = true;
                }
            }
            if (locked)
                bonusvalues::Play(m_soundLock);
            m_swapTimer = -1.0f;
            m_first = m_second = -1;
        }
    } else if (pressed && m_cellWidth > 0 && mx >= kBoxX && my >= kBoxY) {
        // Clicks during a swap are dropped. Division gives the cell: with 100 px cells a click at
        // 480, 370 is column 2, row 2, index 14. The column and row checks keep clicks right of or
        // below the box out of the array.
        const int32_t column = (mx - kBoxX) / m_cellWidth, row = (my - kBoxY) / m_cellHeight;
        const int32_t index = row * kColumns + column;
        if (column < kColumns && row < kRows && !m_candies[index].inPlace) {
            // Clicking the selected candy again deselects it; locked candies cannot be chosen at
            // all.
            if (index == m_first) {
                m_first = -1;
            } else if (m_first < 0) {
                m_first = index;
                bonusvalues::Play(m_soundSelect);
            } else {
                m_second = index;
                // The offset from the first candy to the second, which Draw scales by the timer's
                // progress.
                m_swapDX = m_candies[m_second].x - m_candies[m_first].x;
                m_swapDY = m_candies[m_second].y - m_candies[m_first].y;
                m_swapTimer = 0.0f;
                bonusvalues::Play(m_soundSwap);
            }
        }
    }

    // Time counts only for candies in place. The box is ordered when all 24 have lain there for
    // kSettleTime, so the last lock is seen before the stage changes.
    bool ordered = true;
    for (Candy& candy : m_candies) {
        if (candy.inPlace)
            candy.placedTime += dt;
        ordered = ordered && candy.inPlace && candy.placedTime >= kSettleTime;
    }
    if (!ordered || m_cellWidth <= 0)
        return;
    // Set before the text update, so UpdateDescriptionStage shows the knife's text.
    m_ordered = true;
    if (m_app)
        m_app->ShowMessageBox("msgbox_completed", GameServices::ACTION_NONE,
                              MakeLevelKey("bonus_candies_ordered"), nullptr, nullptr);
    UpdateDescriptionStage();
    bonusvalues::Play(m_soundOrdered);
}

bool ChocolatesPuzzle::IsOnKnife(int32_t mx, int32_t my) const {
    if (!m_knife)
        return false;
    // Only the top quarter of the picture, frame 0 (the knife itself), is hit-tested, and only
    // where its pixel's alpha byte is not zero.
    const int32_t u = mx - m_knifeX, v = my - m_knifeY;
    if (u < 0 || v < 0 || u >= int32_t(m_knife->getWidth()) || v >= int32_t(m_knife->getHeight()) / 4)
        return false;
    return (m_knife->getPixel(u, v) >> 24) != 0;
}

void ChocolatesPuzzle::UpdateKnife(float dt, int32_t mx, int32_t my, bool pressed) {
    if (!m_knifeTaken) {
        // One glow cycle a second.
        m_knifePhase += 2.0f * kPi * dt;
        if (IsOnKnife(mx, my)) {
            // Hovering holds the phase at pi, where Draw's glow is full.
            m_knifePhase = std::min(m_knifePhase, kPi);
            if (pressed) {
                m_knifeTaken = true;
                bonusvalues::Play(m_soundTakeKnife);
            }
        } else {
            // Off the knife the phase wraps into [0, 2 pi).
            m_knifePhase = std::fmod(m_knifePhase, 2.0f * kPi);
        }
        // The press that takes the knife cuts nothing.
        return;
    }
    // The held knife follows the pointer, keeping its handle point under it.
    m_knifeX = mx - kKnifeHoldX;
    m_knifeY = my - kKnifeHoldY;
    if (!pressed)
        return;
    // The blade's tip, in the sheet's coordinates.
    const int32_t tx = mx - kKnifeHoldX + kKnifeTipX - kBoxX, ty = my - kKnifeHoldY + kKnifeTipY - kBoxY;
    // The tip is measured from the box's corner. The ordered box shows each picture in its own
    // cell, so that offset is also the sheet position. With 100 px cells the hiding candy's rect
    // is 200 to 300 on both axes, and the pixel's alpha leaves out the transparent corners.
    const aRect hiding = Cell(kHidingCandy % kColumns, kHidingCandy / kColumns);
    const bool onCandy = m_cellWidth > 0 && tx >= hiding.x && tx < hiding.x + hiding.width &&
                         ty >= hiding.y && ty < hiding.y + hiding.height && m_sheet &&
                         (m_sheet->getPixel(tx, ty) >> 24) != 0;
    // A miss only plays a sound; a hit ends the round.
    if (onCandy)
        m_completed = true;
    else
        bonusvalues::Play(m_soundTestFalse);
}

bool ChocolatesPuzzle::DrawsPointer() const {
    if (!m_ordered || !m_knifeTaken || m_completed)
        return false;
    // Over the panel the knife lies under it: the arrow shows there.
    const aInputServer* input = Input();
    int32_t mx = 0, my = 0;
    if (input)
        input->getMousePos(mx, my);
    // A pointer x below kPictureLeft is over the panel.
    return mx >= kPictureLeft;
}

void ChocolatesPuzzle::DrawCandy(const Candy& candy, float x, float y) const {
    // The shadow sits 3 pixels right of and below the candy.
    if (m_shadows)
        m_shadows->drawRectAtInt(int16_t(x + 3.0f), int16_t(y + 3.0f), candy.picture, kWhite);
    if (m_sheet)
        m_sheet->drawRectAtInt(int16_t(x), int16_t(y), candy.picture, kWhite);
}

void ChocolatesPuzzle::DrawKnifeFrame(int32_t frame, uint32_t colour) const {
    if (!m_knife)
        return;
    // Each of the four frames is a quarter of the picture's height, stacked top to bottom.
    const int32_t h = int32_t(m_knife->getHeight()) / 4;
    const aRect rect(0, int16_t(frame * h), int16_t(m_knife->getWidth()), int16_t(h));
    m_knife->drawRectAtInt(int16_t(m_knifeX), int16_t(m_knifeY), rect, colour);
}

void ChocolatesPuzzle::Draw() {
    if (m_background)
        m_background->drawAt(179.0f, 0.0f, kWhite);
    const bool swapping = m_swapTimer >= 0.0f;
    for (int32_t i = 0; i < kCount; ++i) {
        const Candy& candy = m_candies[i];
        if (candy.inPlace) {
            // The cup comes from row kRows, in the column of the candy's picture; max(1, ...)
            // keeps the division defined when the cell width is 0. The cup fades in, and 2 *
            // placedTime reaches 1 after half a second.
            const aRect cup = Cell(candy.picture.x / std::max(1, m_cellWidth), kRows);
            const uint32_t alpha = bonusvalues::AlphaByte(std::min(1.0f, 2.0f * candy.placedTime));
            if (m_sheet) {
                m_sheet->drawRectAtInt(int16_t(candy.x), int16_t(candy.y), cup, (alpha << 24) | 0xFFFFFFu);
                m_sheet->drawRectAtInt(int16_t(candy.x), int16_t(candy.y), candy.picture, kWhite);
            }
            continue;
        }
        // The two swapping candies are drawn last, over the others.
        if (swapping && (i == m_first || i == m_second))
            continue;
        DrawCandy(candy, float(candy.x), float(candy.y));
        if (i == m_first && m_sheet) {
            aGraphServer* gs = aImage::getGraphServer();
            // The glow is drawn in blend mode 1, and the previous mode is put back.
            const int32_t mode = gs ? gs->getBlendMode() : 0;
            if (gs)
                gs->setBlendMode(1);
            m_sheet->drawRectAtInt(int16_t(candy.x), int16_t(candy.y), candy.picture, kSelectedGlow);
            if (gs)
                gs->setBlendMode(mode);
        }
    }
    if (swapping) {
        // f runs from 0 to 1; the first candy slides toward the second's cell and the second the
        // other way.
        const float f = m_swapTimer / kSwapTime;
        const float px = float(m_swapDX) * f, py = float(m_swapDY) * f;
        const Candy& a = m_candies[m_first];
        const Candy& b = m_candies[m_second];
        DrawCandy(a, float(a.x) + px, float(a.y) + py);
        DrawCandy(b, float(b.x) - px, float(b.y) - py);
    }
    if (!m_ordered)
        return;
    // The shadow first, then the knife over it.
    DrawKnifeFrame(1, kWhite);
    DrawKnifeFrame(0, kWhite);
    if (m_completed) {
        DrawKnifeFrame(3, kWhite);
        return;
    }
    if (!m_knifeTaken) {
        // (1 - cos phase) / 2 is 0 at phase 0 and 1 at pi.
        const uint32_t alpha = bonusvalues::AlphaByte((1.0f - std::cos(m_knifePhase)) * 0.5f);
        DrawKnifeFrame(2, (alpha << 24) | 0xFFFFFFu);
    }
}

void ChocolatesPuzzle::Show() {
    BonusRound::Show();
    // Back in the room during the second stage, its text is the knife's.
    UpdateDescriptionStage();
}

void ChocolatesPuzzle::OnCompleted() {
    bonusvalues::Play(m_soundTestTrue);
}

void ChocolatesPuzzle::Solve() {
    // Each candy not yet locked is moved to the cell its picture belongs to, so IsCandyInPlace
    // holds for all of them.
    m_ordered = true;
    m_swapTimer = -1.0f;
    m_first = m_second = -1;
    for (Candy& candy : m_candies) {
        if (candy.inPlace)
            continue;
        candy.x = candy.picture.x + kBoxX;
        candy.y = candy.picture.y + kBoxY;
        candy.inPlace = true;
    }
    // Puts the knife's tip on the centre of column 2, row 2, the hiding candy: with 100 px cells x
    // is 50 + 200 + 274 - 7 = 517, so the tip is at 524.
    m_knifeX = m_cellWidth / 2 + 2 * m_cellWidth + kBoxX - kKnifeTipX;
    m_knifeY = m_cellHeight / 2 + 2 * m_cellHeight + kBoxY - kKnifeTipY;
    BonusRound::Solve();
}

// First stage: the base description. Second stage: the level's "bonus_desc_2", when both a
// description widget and a locale server exist.
void ChocolatesPuzzle::UpdateDescriptionStage() {
    if (!m_ordered) {
        UpdateDescription();
        return;
    }
    aLocaleServer* locale = m_app ? m_app->GetLocaleServer() : nullptr;
    if (m_description && locale)
        m_description->SetText(locale->getString(MakeLevelKey("bonus_desc_2")));
}
