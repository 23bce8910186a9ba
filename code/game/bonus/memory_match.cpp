/*
 * Runs a pairs game from one 5 x 6 card sheet. The constructor cuts the sheet into equal cells and
 * gives each of the 24 cards a face cell and a pair number, cards 2k and 2k + 1 sharing pair k.
 * Shuffle then deals the cards around the empty middle place. Update turns left clicks into a
 * first and second choice kept in m_first and m_second, and settles a pair in the same update the
 * second card is picked. Matched cards animate through flipPhase, which DrawCardShadow and
 * DrawCard turn into a vertical squash through CardFlipScale.
 */
#include "game/bonus/memory_match.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/input/a_inputserver.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>
#include <cmath>
#include <utility>

BonusRound* NewMemoryMatch(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<MemoryMatch>(options, game);
}

namespace {

[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("MemoryMatch", &NewMemoryMatch);

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

} // namespace

MemoryMatch::MemoryMatch(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_soundSelect = GetSound("memory_select");
    m_soundGood = GetSound("memory_pair_good");
    m_soundBad = GetSound("memory_pair_bad");
    m_background = GetImage("background");
    const std::string sheet = options.getString("Image");
    // The round owns its sheet. Cell sizes are the sheet's size divided by 5 columns and 6 rows,
    // with any remainder dropped.
    m_sheet = std::make_unique<aImage>(m_imageFolder + sheet, aImageManager::formatFromText("4444"),
                                       aImageManager::formatFromText("8888"));
    m_cardWidth = int32_t(m_sheet->getWidth()) / kSheetColumns;
    m_cardHeight = int32_t(m_sheet->getHeight()) / kSheetRows;
    if (m_cardWidth <= 0 || m_cardHeight <= 0) {
        a_log("MemoryMatch - the card sheet '%s' is %ux%u, smaller than its 5x6 cells; the cards cannot be "
              "played",
              sheet.c_str(), unsigned(m_sheet->getWidth()), unsigned(m_sheet->getHeight()));
        // Zero sizes make Draw skip the cards and give every card an empty rectangle, so no click
        // can hit one.
        m_cardWidth = m_cardHeight = 0;
    }
    m_cards.resize(kCardCount);
    for (int32_t i = 0; i < kCardCount; ++i) {
        m_cards[size_t(i)].pair = i / 2;
        m_cards[size_t(i)].face = Cell(i);
    }
    // Cell 24 is the back; cells 25 and 26, the first two of row 5, are the shadow and the frame.
    m_back = Cell(kCardCount);
    m_frame = Cell(5 * kSheetColumns + 1);
    m_shadow = Cell(5 * kSheetColumns);
    Shuffle();
}

MemoryMatch::~MemoryMatch() {
    m_cards.clear();
}

aRect MemoryMatch::Cell(int32_t index) const {
    return aRect(int16_t(index % kSheetColumns * m_cardWidth), int16_t(index / kSheetColumns * m_cardHeight),
                 int16_t(m_cardWidth), int16_t(m_cardHeight));
}

void MemoryMatch::Shuffle() {
    // The steps of the C++98 random_shuffle with the engine's generator: a
    // seed gives one layout.
    for (size_t i = 1; i < m_cards.size(); ++i)
        std::swap(m_cards[i], m_cards[size_t(a_rand()) % (i + 1)]);
    // Deals the cards onto the 25 grid places in order, skipping place 12, the middle. The grid is
    // centred on kCentreX, kCentreY: with 100 x 140 cards, place 0 is at 350, 34 and place 24 at
    // 750, 594.
    size_t next = 0;
    for (int32_t t = 0; t < 25; ++t) {
        if (t == 12)
            continue;
        Card& card = m_cards[next++];
        card.x = (t % 5) * m_cardWidth - (5 * m_cardWidth) / 2 + kCentreX;
        card.y = (t / 5) * m_cardHeight - (5 * m_cardHeight) / 2 + kCentreY;
    }
}

// A linear search that returns the first card in vector order holding the point. Matched cards are
// found too, and Update ignores them.
MemoryMatch::Card* MemoryMatch::CardAt(int32_t x, int32_t y) {
    for (Card& card : m_cards) {
        if (x >= card.x && x < card.x + m_cardWidth && y >= card.y && y < card.y + m_cardHeight)
            return &card;
    }
    return nullptr;
}

const MemoryMatch::Card* MemoryMatch::FindCardAt(int32_t x, int32_t y) const {
    return const_cast<MemoryMatch*>(this)->CardAt(x, y);
}

float MemoryMatch::CardFlipScale(float phase) {
    return phase <= kHalfPi ? 1.0f - phase / kHalfPi : (phase - kHalfPi) / kHalfPi;
}

// Matched cards turn at 4 pi a second, so a flip to pi takes a quarter second; they keep turning
// after completion.
void MemoryMatch::Update(float dt) {
    for (Card& card : m_cards) {
        if (card.matched)
            card.flipPhase = std::min(kPi, card.flipPhase + 4.0f * kPi * dt);
    }
    if (m_completed)
        return;
    aInputServer* input = Input();
    int32_t mx = 0, my = 0;
    if (input)
        input->getMousePos(mx, my);
    Card* card = CardAt(mx, my);
    // Button state 2 is the press. m_first and m_second point into m_cards, which is never resized
    // after the constructor.
    if (card && !card->matched && input && input->getButtonState(0) == 2) {
        // Clicking the first choice again clears it. A third click while both are chosen cannot
        // happen, because the pair is settled below in the same update.
        if (card == m_first) {
            card->selected = false;
            m_first = nullptr;
        } else if (!m_first) {
            m_first = card;
            card->selected = true;
            bonusvalues::Play(m_soundSelect);
        } else if (!m_second) {
            m_second = card;
            card->selected = true;
        }
    }
    // Judged at once, with no pause showing both faces: a match locks the two cards, a mismatch
    // only plays a sound. Both choices are cleared either way.
    if (m_first && m_second) {
        if (m_first->pair == m_second->pair) {
            m_first->matched = m_second->matched = true;
            bonusvalues::Play(m_soundGood);
        } else {
            bonusvalues::Play(m_soundBad);
        }
        m_first->selected = m_second->selected = false;
        m_first = m_second = nullptr;
    }
    const bool all = std::all_of(m_cards.begin(), m_cards.end(), [](const Card& c) { return c.matched; });
    if (all)
        m_completed = true;
}

// At rest, the shadow cell is drawn 4 pixels down and right; while the card turns, the shadow is
// squashed the same way.
void MemoryMatch::DrawCardShadow(const Card& card) const {
    if (card.flipPhase == 0.0f) {
        m_sheet->drawRectAtInt(int16_t(card.x + 4), int16_t(card.y + 4), m_shadow, kWhite);
        return;
    }
    const float f = CardFlipScale(card.flipPhase);
    const float scale[2] = {1.0f, f};
    // Moving the top down by half the lost height keeps the squashed card centred on its place: at
    // f = 0.5 and height 140, the top drops by 35.
    const float pos[2] = {float(card.x + 4), float(card.y + 4) + (1.0f - f) * float(m_cardHeight) / 2.0f};
    m_sheet->draw(pos, &m_shadow, kWhite, scale, 0.0f, nullptr, true);
}

void MemoryMatch::DrawCard(const Card& card) const {
    if (card.flipPhase == 0.0f) {
        m_sheet->drawRectAtInt(int16_t(card.x), int16_t(card.y), card.face, kWhite);
        if (card.selected)
            m_sheet->drawRectAtInt(int16_t(card.x), int16_t(card.y), m_frame, kWhite);
        return;
    }
    const float f = CardFlipScale(card.flipPhase);
    const float scale[2] = {1.0f, f};
    const float pos[2] = {float(card.x), float(card.y) + (1.0f - f) * float(m_cardHeight) / 2.0f};
    // The face shows until pi / 2, where the card is edge on, and the back after that.
    m_sheet->draw(pos, card.flipPhase <= kHalfPi ? &card.face : &m_back, kWhite, scale, 0.0f, nullptr, true);
}

// All shadows are drawn first, so no shadow falls over a neighbouring card.
void MemoryMatch::Draw() {
    if (m_background)
        m_background->drawAt(179.0f, 0.0f);
    if (m_cardWidth <= 0)
        return;
    for (const Card& card : m_cards)
        DrawCardShadow(card);
    for (const Card& card : m_cards)
        DrawCard(card);
}
