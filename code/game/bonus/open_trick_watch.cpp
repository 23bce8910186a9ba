/*
 * Runs the trick-watch puzzle. The constructor places twelve chips round the dial and loads the
 * one colour sequence as a single level. Update replays that sequence by flashing chips, turns the
 * minute hand while it is dragged or while a hint runs, and on release checks the hands' hour
 * indices against the next step. The hands' angles, the progress, the show index and the pause
 * timer are shared by Update, UseHint and Draw. A grab set by UseHint makes Update turn the hand
 * until the hint is used up and then treat that as a release.
 */
#include "game/bonus/open_trick_watch.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "game/game_services.h"
#include "mirel/base/a_math.h"
#include "mirel/gfx/a_image.h"
#include "mirel/input/a_inputserver.h"

#include <cmath>

// Hands the construction to the factory's Create for this type.
BonusRound* NewOpenTrickWatch(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<OpenTrickWatch>(options, game);
}

namespace {

// Registers the maker under "OpenTrickWatch" during static initialisation, so the factory can
// build the puzzle by that name.
[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("OpenTrickWatch", &NewOpenTrickWatch);

// One hour on the dial, a twelfth of a turn.
constexpr float kHourAngle = A_PI / 6.0f;
constexpr float kHourOffset = 4.9741883f;
constexpr float kHintSpeed = 25.132741f; // 8 pi a second
constexpr float kHintMinimum = 0.021816617f;

// Brings an angle difference into (-pi, pi], so that differences across the zero angle come out
// small: 3 pi / 2 becomes -pi / 2, and -pi becomes pi.
float Centred(float d) {
    d = std::fmod(d, A_2PI);
    if (d > A_PI)
        return d - A_2PI;
    if (d <= -A_PI)
        return d + A_2PI;
    return d;
}

// The watch's one sequence: hour hand, minute hand, colour.
const OpenTrickWatch::Step kSequence[] = {
    {2, 11, 0xFFFF0000u}, {0, 11, 0xFFFF0000u}, {6, 11, 0xFF00FF00u},
    {9, 11, 0xFFFF00FFu}, {4, 11, 0xFF00FFFFu},
};

} // namespace

OpenTrickWatch::OpenTrickWatch(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_soundOpen = GetSound("trick_watch_open");
    m_soundMatch = GetSound("trick_watch_match");
    m_background = GetImage("background");
    m_backgroundOpen = GetImage("background_open");
    m_clock = GetImage("clock");
    m_winder = GetImage("winder");
    m_glass = GetImage("glass");
    aImage* chip = GetImage("chip");
    // The sequence becomes a level of its own; Steps() reads the level at m_level.
    m_levels.emplace_back(std::begin(kSequence), std::end(kSequence));

    Hand& minute = m_hands[MINUTE_HAND];
    minute.image = GetImage("clock_hand_1");
    minute.pivotX = 16.0f;
    minute.pivotY = 17.0f;
    // The minute hand starts at twelve (pi / 2) and the hour hand at two (pi / 6), with angles
    // counted counter-clockwise from three o'clock.
    minute.angle = A_PI / 2.0f;
    Hand& hour = m_hands[HOUR_HAND];
    hour.image = GetImage("clock_hand_2");
    hour.pivotX = 15.0f;
    hour.pivotY = 16.0f;
    hour.angle = A_PI / 6.0f;

    // One chip per hour index, each centred on its hour at kChipRadius from the centre.
    m_chips.resize(kHours);
    for (int32_t k = 0; k < kHours; ++k)
        PlaceOnDial(m_chips[size_t(k)], chip, ChipAngle(k));
    // The hands as they start are no change.
    m_lastHour = HourIndex(hour.angle);
    m_lastMinute = HourIndex(minute.angle);
}

OpenTrickWatch::~OpenTrickWatch() = default;

float OpenTrickWatch::ChipAngle(int32_t index) {
    // Hour index 0 lies at pi / 3 (one o'clock), and each further index is a twelfth of a turn
    // clockwise: index 11 gives pi / 3 - 11 pi / 6 = -3 pi / 2, the same direction as twelve
    // o'clock.
    return A_PI / 3.0f - float(index) * kHourAngle;
}

int32_t OpenTrickWatch::HourIndex(float angle) {
    // Splits the offset angle into twelfths and counts them backwards, so the index grows
    // clockwise as ChipAngle's does; a negative remainder from a negative sum is first brought
    // back into 0 to 11.
    const int32_t sector = int32_t((angle + kHourOffset) / kHourAngle) % kHours;
    return kHours - 1 - (sector < 0 ? sector + kHours : sector);
}

void OpenTrickWatch::PlaceOnDial(Chip& chip, aImage* image, float angle) const {
    chip.image = image;
    const float w = image ? float(image->getWidth()) : 0.0f, h = image ? float(image->getHeight()) : 0.0f;
    // Screen y grows downwards, so the sine is subtracted; half the picture's size is taken off to
    // centre it on the point, and a missing picture counts as size 0.
    chip.x = std::cos(angle) * kChipRadius + float(kCentreX) - w / 2.0f;
    chip.y = float(kCentreY) - std::sin(angle) * kChipRadius - h / 2.0f;
    // Turns the chip by its angle less a quarter turn, so the chip at twelve (pi / 2) is drawn
    // unturned.
    chip.rotation = angle - A_PI / 2.0f;
}

float OpenTrickWatch::PointerAngle(float x, float y) {
    // The negation makes angles counter-clockwise on a screen whose y grows downwards, matching
    // the hands' angles.
    return wrapAngle2Pi(-std::atan2(y - float(kCentreY), x - float(kCentreX)));
}

bool OpenTrickWatch::IsAngleNear(const Hand& hand, float x, float y) const {
    // Centring the difference lets a pointer at 0.05 find a hand at 2 pi - 0.03: the difference is
    // 0.08 rather than almost a whole turn.
    return std::fabs(Centred(PointerAngle(x, y) - hand.angle)) <= kNearAngle;
}

void OpenTrickWatch::UpdateChip(Chip& chip, float dt) const {
    // A negative timer means the effect is idle; a flash runs for kFlashTime seconds and a ring
    // for one second, then each goes back to -1.
    if (chip.flash >= 0.0f) {
        chip.flash += dt;
        if (chip.flash >= kFlashTime)
            chip.flash = -1.0f;
    }
    if (chip.ring >= 0.0f) {
        chip.ring += dt;
        if (chip.ring >= 1.0f)
            chip.ring = -1.0f;
    }
}

void OpenTrickWatch::TurnMinuteHand(float delta) {
    Hand& minute = m_hands[MINUTE_HAND];
    Hand& hour = m_hands[HOUR_HAND];
    minute.angle = bonusvalues::WrapTurns(minute.angle + delta);
    // The hour hand moves a twelfth as far, so a full turn of the minute hand moves it one hour.
    hour.angle = bonusvalues::WrapTurns(hour.angle + delta / 12.0f);
}

void OpenTrickWatch::Update(float dt) {
    for (Chip& chip : m_chips)
        UpdateChip(chip, dt);

    // Nothing new flashes while the pause between replays runs; when the pause ends, the replay
    // restarts from the step the player has reached.
    if (m_pauseTimer >= 0.0f) {
        m_pauseTimer += dt;
        if (m_pauseTimer > kShowPause) {
            m_pauseTimer = -1.0f;
            m_showIndex = m_progress;
        }
    }
    const int32_t count = int32_t(Steps().size());
    // Each step's chip flashes for kShowStepTime before the next step's chip starts, while the
    // earlier flash goes on fading for the rest of kFlashTime. After the last step, the pause
    // starts.
    if (!m_solved && m_pauseTimer < 0.0f && m_showIndex < count) {
        Chip* chip = &m_chips[size_t(Steps()[size_t(m_showIndex)].hourHand)];
        bool start = true;
        if (chip->flash > kShowStepTime) {
            if (++m_showIndex >= count) {
                m_pauseTimer = 0.0f;
                m_showIndex = m_progress;
                start = false;
            } else {
                chip = &m_chips[size_t(Steps()[size_t(m_showIndex)].hourHand)];
            }
        }
        // A chip still in the first part of its flash is left alone, so the flash is not restarted
        // every frame; a chip later in its fade is started afresh.
        if (start && !(chip->flash >= 0.0f && chip->flash < kShowStepTime)) {
            chip->flash = 0.0f;
            chip->flashColour = Steps()[size_t(m_showIndex)].colour;
        }
    }

    // Input is ignored once the round is complete or while a popup is shown; the replay above
    // still runs.
    if (m_completed || (m_app && m_app->IsPopupActive()))
        return;
    aInputServer* input = Input();
    int32_t mx = 0, my = 0;
    if (input)
        input->getMousePos(mx, my);
    const uint32_t button = input ? input->getButtonState(0) : 0;
    Hand& minute = m_hands[MINUTE_HAND];
    const int32_t hourIndex = HourIndex(m_hands[HOUR_HAND].angle), minuteIndex = HourIndex(minute.angle);
    // Checked every frame, so any change of either hand's hour index while it is held is
    // remembered until the release, even if the hands come back to where they were.
    if (hourIndex != m_lastHour || minuteIndex != m_lastMinute) {
        m_lastHour = hourIndex;
        m_lastMinute = minuteIndex;
        m_changed = true;
    }

    if (m_grabbed >= 0) {
        // A hint turns the minute hand at kHintSpeed until m_hintRemaining is used up, with the
        // last frame taking only what is left. Since m_grabbed stays set, the next frame goes to
        // the release branch and checks the step. One hour of the hour hand needs 2 pi of the
        // minute hand, which takes a quarter of a second.
        if (m_hint) {
            const float step = kHintSpeed * dt;
            float delta = m_hintRemaining;
            if (std::fabs(m_hintRemaining) > step) {
                delta = m_hintRemaining > 0.0f ? step : -step;
                m_hintRemaining -= delta;
            } else {
                m_hintRemaining = 0.0f;
                m_hint = false;
            }
            TurnMinuteHand(delta);
            m_lastAngle = minute.angle;
        } else if (button == 2 || button == 3) {
            const float delta = Centred(PointerAngle(float(mx), float(my)) - m_lastAngle);
            TurnMinuteHand(delta);
            m_lastAngle = minute.angle;
        } else {
            // A release counts only when a hand's hour index changed since the grab, so letting go
            // without moving cannot enter the same step again. A match rings the step's chip, and
            // finishing a level's steps moves to the next level or solves the round.
            if (m_changed && m_progress < count) {
                const Step& step = Steps()[size_t(m_progress)];
                if (hourIndex == step.hourHand && minuteIndex == step.minuteHand) {
                    bonusvalues::Play(m_soundMatch);
                    Chip& chip = m_chips[size_t(step.hourHand)];
                    chip.ring = 0.0f;
                    chip.ringColour = step.colour;
                    if (++m_progress >= count) {
                        if (size_t(m_level) + 1 < m_levels.size()) {
                            ++m_level;
                            m_pauseTimer = -1.0f;
                            m_progress = m_showIndex = 0;
                        } else {
                            m_solved = true;
                        }
                    }
                }
            }
            m_grabbed = -1;
            m_changed = false;
            if (m_solved)
                m_completed = true;
        }
        return;
    }
    // While the hand is not held, it lights when the pointer is within kNearAngle of it, and
    // button state 2 grabs it. m_lastAngle starts at the hand rather than the pointer, so the
    // first drag frame brings the hand onto the pointer.
    minute.lit = IsAngleNear(minute, float(mx), float(my));
    if (minute.lit && button == 2) {
        m_grabbed = MINUTE_HAND;
        m_lastAngle = minute.angle;
    }
}

void OpenTrickWatch::UseHint() {
    if (m_solved || m_hint || m_progress >= int32_t(Steps().size()))
        return;
    const Step& step = Steps()[size_t(m_progress)];
    // The hour hand must reach the chip of the step's hour, and the minute hand turns twelve times
    // as far. When the hour hand is already there, a whole turn backwards is asked instead, so the
    // hour indices change and the release still checks the step.
    float d = Centred(ChipAngle(step.hourHand) - m_hands[HOUR_HAND].angle);
    if (std::fabs(d) < kHintMinimum)
        d -= A_2PI;
    m_hintRemaining = 12.0f * d;
    m_hint = true;
    // Taking the grab makes Update run the hint turn.
    m_grabbed = MINUTE_HAND;
    m_lastAngle = m_hands[MINUTE_HAND].angle;
}

void OpenTrickWatch::Solve() {
    // Clearing the hint and the grab stops Update from turning the hands any further.
    m_solved = true;
    m_hint = false;
    m_grabbed = -1;
    BonusRound::Solve();
}

void OpenTrickWatch::DrawHand(const Hand& hand) const {
    if (!hand.image)
        return;
    // The top half of the picture is the normal hand and the bottom half the lit one. Both are
    // turned by the hand's angle about its pivot and placed so the pivot lands on the dial's
    // centre; the lit half is drawn first and the normal half over it.
    const int16_t w = int16_t(hand.image->getWidth()), half = int16_t(hand.image->getHeight() / 2);
    const float pos[2] = {float(kCentreX) - hand.pivotX, float(kCentreY) - hand.pivotY};
    const float centre[2] = {hand.pivotX, hand.pivotY};
    if (hand.lit) {
        const aRect lit(0, half, w, half);
        hand.image->draw(pos, &lit, 0xFFFFFFFFu, nullptr, hand.angle, centre, true);
    }
    const aRect normal(0, 0, w, half);
    hand.image->draw(pos, &normal, 0xFFFFFFFFu, nullptr, hand.angle, centre, true);
}

void OpenTrickWatch::DrawChip(const Chip& chip) const {
    if (!chip.image)
        return;
    if (chip.flash >= 0.0f) {
        // The flash fades from opaque to clear over kFlashTime; it keeps the low 24 bits of the
        // step's colour, with this alpha in the top byte.
        const uint32_t alpha = bonusvalues::AlphaByte(1.0f - chip.flash / kFlashTime);
        chip.image->drawAt(chip.x, chip.y, (alpha << 24) | (chip.flashColour & 0xFFFFFFu), nullptr,
                           chip.rotation);
    }
    if (chip.ring >= 0.0f) {
        // The ring grows from once to twice the chip's size over its second while it fades, and
        // the offset keeps it centred: at s = 1.5, a chip 40 pixels wide is drawn 10 pixels
        // further left.
        const float s = 1.0f + chip.ring;
        const float scale[2] = {s, s};
        const float w = float(chip.image->getWidth()), h = float(chip.image->getHeight());
        const uint32_t alpha = bonusvalues::AlphaByte(1.0f - chip.ring);
        chip.image->drawAt(chip.x + w * 0.5f * (1.0f - s), chip.y + h * 0.5f * (1.0f - s),
                           (alpha << 24) | (chip.ringColour & 0xFFFFFFu), scale, chip.rotation);
    }
}

void OpenTrickWatch::Draw() {
    // Once the round is solved, only the open background is drawn.
    if (m_solved) {
        if (m_backgroundOpen)
            m_backgroundOpen->drawAt(179.0f, 0.0f);
        return;
    }
    if (m_background)
        m_background->drawAt(179.0f, 0.0f);
    const float clockHeight = m_clock ? float(m_clock->getHeight()) : 0.0f;
    // The winder's top sits above the face's and rises 10 pixels with each step entered: 110
    // pixels above the face's top at progress 0, 140 at progress 3.
    if (m_winder)
        m_winder->drawAt(499.0f, float(kCentreY) - clockHeight / 2.0f - float(m_progress + 11) * 10.0f);
    if (m_clock)
        m_clock->drawAt(float(kCentreX) - float(m_clock->getWidth()) / 2.0f,
                        float(kCentreY) - clockHeight / 2.0f);
    // The hour hand is drawn first so the minute hand lies over it; the glass covers both, and the
    // chips come last, over the glass.
    DrawHand(m_hands[HOUR_HAND]);
    DrawHand(m_hands[MINUTE_HAND]);
    if (m_glass)
        m_glass->drawAt(float(kCentreX) - float(m_glass->getWidth()) / 2.0f,
                        float(kCentreY) - float(m_glass->getHeight()) / 2.0f);
    for (const Chip& chip : m_chips)
        DrawChip(chip);
}

void OpenTrickWatch::OnCompleted() {
    // Only the opening sound is played here.
    bonusvalues::Play(m_soundOpen);
}
