/*
 * Runs the ring puzzle: the constructor reads the ring count and radii, loads one picture per ring
 * and turns every ring but ring 0 by a random angle. Update either turns the hinted ring on its
 * own or follows the pointer. A press picks the ring under it by radius, dragging turns that ring
 * by the pointer's change of angle, and letting go near 0 locks it. The round completes when all
 * rings are locked. Draw paints the rings over the background, and a kept still picture replaces
 * that work while nothing changes, as StillKey and StillFits allow.
 */
#include "game/bonus/circular_puzzle.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "mirel/base/a_format.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_math.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_image.h"
#include "mirel/input/a_inputserver.h"
#include "mirel/sound/a_sound.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

BonusRound* NewCircularPuzzle(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<CircularPuzzle>(options, game);
}

namespace {

[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("CircularPuzzle", &NewCircularPuzzle);

constexpr float kOneDegree = 0.017453292f;
constexpr float kHintSpeed = 1.0471976f; // pi / 3 a second more than the distance left

} // namespace

CircularPuzzle::CircularPuzzle(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_soundRotateStart = GetSound("circular_rotate_start");
    m_soundRotateEnd = GetSound("circular_rotate_end");
    m_soundRotating = GetSound("circular_rotating");
    m_soundLock = GetSound("circular_lock");
    m_soundOpen = GetSound("circular_open");
    m_background = GetImage("background");
    m_backgroundOpen = GetImage("background_open");
    m_overlay = GetImage("overlay");

    // Counts outside 0 to kMaxRings are logged and clamped.
    int32_t count = bonusvalues::ParseInt(options.getString("CirclesCount"), -1, kMaxRings + 1);
    m_radius0 = bonusvalues::ParseInt(options.getString("Radius0"), 0, bonusvalues::kCoordinateLimit);
    m_radiusDelta = bonusvalues::ParseInt(options.getString("RadiusDelta"), 0, bonusvalues::kCoordinateLimit);
    if (count < 0 || count > kMaxRings) {
        a_log("CircularPuzzle - CirclesCount must be 0 to %d; %d rings are used", int(kMaxRings),
              int(std::clamp(count, 0, kMaxRings)));
        count = std::clamp(count, 0, kMaxRings);
    }
    // With RadiusDelta 0 every ring has ring 0's radius, so RingAt always finds ring 0 first, and
    // ring 0 is locked.
    if (count > 1 && m_radiusDelta <= 0)
        a_log("CircularPuzzle - RadiusDelta is 0: only the innermost ring can be reached");
    m_rings.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        Ring& ring = m_rings[size_t(i)];
        // Ring i's picture is named by i + 1 in two digits: ring 0 uses "01".
        ring.image = GetImage(a_format("%02d", {i + 1}));
        if (i == 0) {
            ring.locked = true;
            ring.angle = 0.0f;
        } else {
            // The added 0.5235988 keeps the start angle above kLockAngle on the low side.
            ring.angle = float(a_rand()) * 5.7595867f / 32767.0f + 0.5235988f;
        }
        ring.dragBase = ring.angle;
    }
}

CircularPuzzle::~CircularPuzzle() {
    // The rotating sound may still be looping when the round is destroyed.
    bonusvalues::Stop(m_soundRotating);
}

float CircularPuzzle::PointerAngle(float dx, float dy) {
    // Screen y grows downward, hence the minus: a pointer straight above the centre (dx 0, dy -1)
    // gives pi / 2.
    return wrapAngle2Pi(-std::atan2(dy, dx));
}

float CircularPuzzle::WrapAngle(float a) {
    return wrapAngle2Pi(a);
}

int32_t CircularPuzzle::RingAt(float dx, float dy) const {
    // Squared distances in double avoid the root and any overflow. Ring i reaches Radius0 + i *
    // RadiusDelta: with 100 and 50, a point 120 from the centre lies in ring 1.
    const double d2 = double(dx) * dx + double(dy) * dy;
    for (size_t i = 0; i < m_rings.size(); ++i) {
        const double r = double(m_radius0) + double(i) * m_radiusDelta;
        if (d2 <= r * r)
            return int32_t(i);
    }
    return -1;
}

void CircularPuzzle::Update(float dt) {
    if (m_completed)
        return;
    // While a hint runs, pointer input is ignored.
    if (m_hint) {
        RotateHintedRing(dt);
        return;
    }
    aInputServer* input = Input();
    // Without input the pointer stays on the centre and no button counts.
    int32_t mx = kCentreX, my = kCentreY;
    if (input)
        input->getMousePos(mx, my);
    const uint32_t button = input ? input->getButtonState(0) : 0;
    const float dx = float(mx - kCentreX), dy = float(my - kCentreY);

    if (m_grabbed >= 0) {
        Ring& ring = m_rings[size_t(m_grabbed)];
        // States 2 and 3 keep the drag going; any other state lets the ring go.
        if (button != 2 && button != 3) {
            bonusvalues::Stop(m_soundRotating);
            // The lock zone is on both sides of 0, since angles just under 2 pi are just short of
            // the right angle.
            if (ring.angle <= kLockAngle || ring.angle >= A_2PI - kLockAngle) {
                ring.locked = true;
                ring.angle = 0.0f;
                bonusvalues::Play(m_soundLock);
            } else {
                bonusvalues::Play(m_soundRotateEnd);
            }
            ring.dragBase = ring.angle;
            m_grabbed = -1;
        } else {
            // The ring turns by the pointer's change of angle since the grab, added to its angle
            // at the grab: grabbed at 1.0 with the pointer at 0.5, a pointer at 0.8 gives 1.3.
            const float angle = WrapAngle(PointerAngle(dx, dy) + ring.dragBase - m_grabReference);
            // The rotating loop plays only while the ring moves at least a degree per frame.
            if (std::fabs(angle - ring.angle) < kOneDegree)
                bonusvalues::Stop(m_soundRotating);
            else
                bonusvalues::PlayLooped(m_soundRotating);
            ring.angle = angle;
        }
    } else if (button == 2) {
        // A drag starts only on state 2, and a locked ring, such as ring 0 in the middle, is never
        // grabbed.
        const int32_t i = RingAt(dx, dy);
        if (i >= 0 && !m_rings[size_t(i)].locked) {
            m_grabReference = PointerAngle(dx, dy);
            m_grabbed = i;
            bonusvalues::Play(m_soundRotateStart);
        }
    }

    // A locked ring's glow reaches full in a third of a second. With no rings at all, the round
    // completes at once.
    bool allLocked = true;
    for (Ring& ring : m_rings) {
        if (ring.locked)
            ring.glow = std::min(1.0f, ring.glow + 3.0f * dt);
        allLocked = allLocked && ring.locked;
    }
    if (allLocked)
        m_completed = true;
}

void CircularPuzzle::RotateHintedRing(float dt) {
    if (m_grabbed < 0 || size_t(m_grabbed) >= m_rings.size()) {
        m_hint = false;
        m_grabbed = -1;
        return;
    }
    Ring& ring = m_rings[size_t(m_grabbed)];
    // d is the shortest signed turn to 0, in (-pi, pi].
    float d = -ring.angle;
    if (d <= -A_PI)
        d += A_2PI;
    else if (d > A_PI)
        d -= A_2PI;
    bool done = false;
    // The speed is the distance left plus pi / 3 a second. From 0.5, d is -0.5 and the ring falls
    // at 1.55 rad/s until it passes 0; from 5.8, d is about 0.48 and the ring rises until it
    // passes 2 pi.
    if (d <= 0.0f) {
        ring.angle += (d - kHintSpeed) * dt;
        done = ring.angle <= 0.0f;
    } else {
        ring.angle += (d + kHintSpeed) * dt;
        done = ring.angle >= A_2PI;
    }
    if (!done)
        return;
    // Either way the ring snaps to exactly 0.
    ring.locked = true;
    ring.angle = 0.0f;
    ring.dragBase = 0.0f;
    m_hint = false;
    m_grabbed = -1;
    bonusvalues::Stop(m_soundRotating);
}

void CircularPuzzle::UseHint() {
    if (m_hint)
        return;
    // Any drag is dropped and the innermost unlocked ring becomes the hinted one; with every ring
    // locked nothing happens.
    m_grabbed = -1;
    for (size_t i = 0; i < m_rings.size(); ++i) {
        if (!m_rings[i].locked) {
            m_grabbed = int32_t(i);
            break;
        }
    }
    if (m_grabbed < 0)
        return;
    m_hint = true;
    bonusvalues::PlayLooped(m_soundRotating);
}

void CircularPuzzle::Solve() {
    bonusvalues::Stop(m_soundRotating);
    m_hint = false;
    m_grabbed = -1;
    for (Ring& ring : m_rings) {
        if (!ring.locked) {
            ring.locked = true;
            ring.angle = 0.0f;
            ring.dragBase = 0.0f;
        }
    }
    BonusRound::Solve();
}

namespace {

constexpr float kPictureX = 179.0f;

uint32_t RingGrey(const CircularPuzzle::Ring& ring) {
    // Glow 0 draws white and glow 1 half grey; the byte goes into all three colour channels, with
    // full alpha.
    const uint32_t c = bonusvalues::AlphaByte(1.0f - 0.5f * ring.glow);
    return 0xFF000000u | (c * 0x010101u);
}

void AddPointer(aStillPicture::Key& key, const void* p) {
    // Both halves of the address go in, so different pictures give different keys.
    const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
    key.push_back(uint32_t(v));
    key.push_back(uint32_t(v >> 32));
}

} // namespace

aStillPicture::Key CircularPuzzle::StillKey() const {
    aStillPicture::Key key;
    AddPointer(key, m_background);
    AddPointer(key, m_overlay);
    for (const Ring& ring : m_rings) {
        AddPointer(key, ring.image);
        // The angle's bits, so any turn changes the key.
        key.push_back(std::bit_cast<uint32_t>(ring.angle));
        key.push_back(RingGrey(ring));
    }
    return key;
}

bool CircularPuzzle::StillFits() {
    // Cached: 1 fits, 0 does not. It is set to 0 first so that every early return is remembered.
    if (m_stillFits >= 0)
        return m_stillFits == 1;
    m_stillFits = 0;
    bool opaque = false;
    double reach = 0.0;
    // The background must report itself opaque, since the kept picture replaces it whole.
    if (!m_background || !a_readPictureCover(*m_background, &opaque, &reach) || !opaque)
        return false;
    const double x0 = kPictureX, x1 = kPictureX + m_background->getWidth(), y1 = m_background->getHeight();
    if (m_overlay && (m_overlay->getWidth() > m_background->getWidth() ||
                      m_overlay->getHeight() > m_background->getHeight()))
        return false;
    // A turned ring reaches pixels within its farthest texel's distance of
    // the centre, and a few more for the filter.
    for (const Ring& ring : m_rings) {
        if (!ring.image || !ring.image->hasTexture())
            continue;
        if (!a_readPictureCover(*ring.image, &opaque, &reach))
            return false;
        const double r = reach + 3.0;
        // Each turned ring plus 3 pixels must stay inside the background around the centre: with
        // kCentreX 585 and the left edge at 179, the reach can be at most 403 to the left.
        if (kCentreX - r < x0 || kCentreX + r > x1 || kCentreY - r < 0.0 || kCentreY + r > y1)
            return false;
    }
    m_stillFits = 1;
    return true;
}

void CircularPuzzle::Draw() {
    m_drawnFromStill = false;
    // Once completed, only the open picture shows.
    if (m_completed) {
        if (m_backgroundOpen)
            m_backgroundOpen->drawAt(kPictureX, 0.0f);
        return;
    }
    const aStillPicture::Key key = StillKey();
    const bool still = StillFits();
    // When the kept picture is drawn, nothing else is drawn this frame.
    if (still && m_still.draw(key)) {
        m_drawnFromStill = true;
        return;
    }
    if (m_background)
        m_background->drawAt(kPictureX, 0.0f);
    // Outermost first, so each inner ring covers the one outside it.
    for (auto it = m_rings.rbegin(); it != m_rings.rend(); ++it) {
        if (!it->image)
            continue;
        const float x = float(kCentreX) - float(it->image->getWidth()) * 0.5f;
        const float y = float(kCentreY) - float(it->image->getHeight()) * 0.5f;
        it->image->drawAt(x, y, RingGrey(*it), nullptr, it->angle);
    }
    if (m_overlay)
        m_overlay->drawAt(kPictureX, 0.0f);
    // Kept once the rings have stood still for a frame.
    if (still && key == m_lastKey)
        m_still.take(aRect(int16_t(kPictureX), 0, int16_t(m_background->getWidth()),
                           int16_t(m_background->getHeight())),
                     key);
    // Updated only on frames drawn in full, so a picture is kept on the second identical frame.
    m_lastKey = key;
}

void CircularPuzzle::OnCompleted() {
    bonusvalues::Play(m_soundOpen);
}
