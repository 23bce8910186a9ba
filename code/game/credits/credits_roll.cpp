/*
 * Plays the rolling credits: each screen of lines is spelt out with letter tiles taken from a
 * heap, held for a pause, then broken up again for the next screen, round and round. ReadFile
 * reads layout and timing from the "Global" section and one screen from each section whose name
 * starts with "Screen", turning its Title, Speciality and Text keys into localised lines. FillHeap
 * then gives the heap enough tiles for any single screen. UpdateRoll steps through BUILD, PAUSE,
 * RETURN and REUSE, starting moves of the CCreditsLine objects and waiting on their states and on
 * the heap, while UpdateLight lets an overlay's alpha drift up and down. Load must run before
 * Update and Draw.
 */
#include "game/credits/credits_roll.h"

#include "mirel/base/a_log.h"
#include "mirel/base/a_math.h"
#include "mirel/base/a_random.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gui/gui_server.h"
#include "mirel/locale/a_localeserver.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const char* const kGlobal = "Global";
constexpr int32_t kLineHeight = CCreditsLine::kHeight;

// Up to `count` blank-separated numbers; the ones missing or unreadable are 0.
void readNumbers(const std::string& text, double* out, int count) {
    // strtod skips leading blanks and reports where it stopped. When it reads nothing, the
    // remaining slots are set to 0, so "10 abc" with count 2 gives {10, 0}; values that are not
    // finite also become 0.
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            std::fill(out + i, out + count, 0.0);
            return;
        }
        out[i] = std::isfinite(v) ? v : 0.0;
        p = end;
    }
}

int32_t toInt(double v, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) {
    // Truncates, then clamps while still a double so the conversion stays in range: 3.9 gives 3,
    // and -1e12 gives the lower bound.
    return int32_t(std::clamp(std::trunc(v), double(lo), double(hi)));
}

// Seconds, never negative.
float toSeconds(double v) {
    // Clamped to the range 0 to a million seconds.
    return float(std::clamp(v, 0.0, 1.0e6));
}

} // namespace

// When no locale server is given, the shared instance is used.
CreditsRoll::CreditsRoll(aLocaleServer* locale) : m_locale(locale ? locale : aLocaleServer::getInstance()) {}

CreditsRoll::~CreditsRoll() = default;

void CreditsRoll::Load(aImageManager* images, const std::string& group, const std::string& path) {
    // The file is read first, because the light's range and the heap's rectangle below come from
    // its settings.
    ReadFile(path);
    auto get = [&](const char* name) -> const aImage* {
        // With no image manager, every picture stays null.
        return images ? images->getImage(name, group) : nullptr;
    };
    m_background = get("background");
    m_lightPicture = get("light");
    m_pictures.tiles = get("tiles");
    m_pictures.shadow = get("tile_shadow");
    GUI::Server* gui = GUI::Server::getSingletonPtr();
    m_pictures.font = gui ? gui->GetFont("CreditsFont") : nullptr;
    if (!gui)
        a_log("CreditsRoll::Load - no GUI server for the font 'CreditsFont'");

    m_light = Light();
    // The light starts at rest, with its current alpha equal to a random target within the
    // configured range.
    m_light.current = m_light.target = a_randRange(m_settings.lightAlpha[0], m_settings.lightAlpha[1]);
    m_heap.SetRect(m_settings.heapX, m_settings.heapY, m_settings.heapW, m_settings.heapH);
    Start();
}

void CreditsRoll::ReadFile(const std::string& path) {
    aOptionsFile file(path);
    Settings& s = m_settings;
    // Every value below is overwritten from the file; unreadable numbers become 0.
    s = Settings();
    auto value = [&](const char* key, double* out, int count) {
        readNumbers(file.getValue(kGlobal, key), out, count);
    };
    double v[4];
    // Places on the screen, within the range the heap's are read in, so
    // that a line laid out from them stays within an integer.
    value("CenterTitleCoord", v, 2);
    s.titleX = toInt(v[0], INT16_MIN, INT16_MAX);
    s.titleY = toInt(v[1], INT16_MIN, INT16_MAX);
    value("CenterTextCoord", v, 2);
    s.textX = toInt(v[0], INT16_MIN, INT16_MAX);
    s.textY = toInt(v[1], INT16_MIN, INT16_MAX);
    value("HeapRect", v, 4);
    // The heap's rectangle is kept in 16 bits, with an unsigned size.
    s.heapX = int16_t(toInt(v[0], INT16_MIN, INT16_MAX));
    s.heapY = int16_t(toInt(v[1], INT16_MIN, INT16_MAX));
    s.heapW = uint16_t(toInt(v[2], 0, UINT16_MAX));
    s.heapH = uint16_t(toInt(v[3], 0, UINT16_MAX));
    value("LineSpacingAfterSpeciality", v, 1);
    // Spacings are clamped so that a screen's height sum stays well within an int32.
    s.lineSpacingAfterSpeciality = toInt(v[0], -10000, 10000);
    value("LineSpacing", v, 1);
    s.lineSpacing = toInt(v[0], -10000, 10000);
    value("IntervalMoveLetterFromHeap", v, 1);
    s.intervalFromHeap = toSeconds(v[0]);
    value("IntervalMoveLetterToHeap", v, 1);
    s.intervalToHeap = toSeconds(v[0]);
    value("SpeedMoveLetterFromHeap", v, 1);
    s.speedFromHeap = toInt(v[0], 1, 1000000); // a tile always arrives
    value("SpeedMoveLetterToHeap", v, 1);
    s.speedToHeap = toInt(v[0], 1, 1000000);
    value("TimeReposLetter", v, 1);
    s.timeReposLetter = toSeconds(v[0]);
    value("PauseTime", v, 1);
    s.pauseTime = toSeconds(v[0]);
    // The light's alpha, speed and delay are each read as a low and a high bound for a_randRange;
    // they are not clamped.
    float* const pairs[3] = {s.lightAlpha, s.lightSpeed, s.lightDelay};
    const char* const pairKeys[3] = {"LightAlpha", "LightSpeed", "LightDelay"};
    for (int i = 0; i < 3; ++i) {
        value(pairKeys[i], v, 2);
        pairs[i][0] = float(v[0]);
        pairs[i][1] = float(v[1]);
    }

    m_screens.clear();
    bool cutLogged = false, dropLogged = false;
    for (size_t i = 0; file.selectSection(i); ++i) {
        const std::string& section = file.getSectionName();
        // Only sections whose names begin with "Screen" become screens, taken in the file's order.
        if (section.rfind("Screen", 0) != 0)
            continue;
        CreditsScreen screen;
        bool titled = false;
        auto text = [&](const std::string& key) {
            std::u16string line = m_locale ? m_locale->getString(key) : std::u16string();
            // Lines longer than kMaxLineLength are cut; this cut and the drop below are each
            // logged only once for the whole file.
            if (line.size() > kMaxLineLength) {
                if (!cutLogged)
                    a_log("CreditsRoll::Load - a line of [%s] cut at %u characters", section.c_str(),
                          unsigned(kMaxLineLength));
                cutLogged = true;
                line.resize(kMaxLineLength);
            }
            return line;
        };
        for (file.firstKey(); !file.isKeyEnd(); file.nextKey()) {
            const std::string key = file.getKeyName();
            const bool line = key == "Text" || key == "Speciality";
            // The 1 counts the title line, which BuildScreen always makes, so a screen holds at
            // most kMaxLinesPerScreen lines; Title keys are not counted against the limit.
            if (line && 1 + screen.names.size() + screen.specialities.size() >= kMaxLinesPerScreen) {
                if (!dropLogged)
                    a_log("CreditsRoll::Load - more than %u lines in [%s], the rest not shown",
                          unsigned(kMaxLinesPerScreen), section.c_str());
                dropLogged = true;
                continue;
            }
            // Only the first Title key is used; each key's value is a locale string id.
            if (key == "Title" && !titled) {
                screen.title = text(file.getKeyValue());
                titled = true;
            } else if (key == "Text") {
                screen.names.push_back(text(file.getKeyValue()));
            } else if (key == "Speciality") {
                screen.specialities.push_back(text(file.getKeyValue()));
            }
        }
        // A section with no keys still gives a screen, with an empty title line.
        m_screens.push_back(std::move(screen));
    }
}

void CreditsRoll::FillHeap() {
    m_heap.Clear();
    // Each character as many times as one screen needs it most, in the
    // order of the characters: counted in tables indexed by the character,
    // so that the fill costs time in proportion to the letters of the
    // credits however many different ones they hold.
    constexpr size_t kCodes = size_t(1) << 16;
    // 65536 entries cover every char16_t, so indexing by a character never leaves the tables.
    std::vector<uint32_t> most(kCodes, 0), counts(kCodes, 0);
    std::vector<char16_t> seen;
    for (const CreditsScreen& screen : m_screens) {
        auto count = [&counts, &seen](const std::u16string& line) {
            for (char16_t c : line) {
                // Spaces get no tile. counts[c] is reset only for characters in seen, so the table
                // starts each screen at zero without being cleared as a whole.
                if (c != u' ' && counts[c]++ == 0)
                    seen.push_back(c);
            }
        };
        count(screen.title);
        for (const std::u16string& line : screen.specialities)
            count(line);
        for (const std::u16string& line : screen.names)
            count(line);
        for (char16_t c : seen) {
            most[c] = std::max(most[c], counts[c]);
            counts[c] = 0;
        }
        seen.clear();
    }
    for (size_t c = 0; c < kCodes; ++c) {
        for (uint32_t i = 0; i < most[c]; ++i) {
            // Once kMaxTiles tiles are in the heap, the rest are left out.
            if (m_heap.GetCount() >= kMaxTiles) {
                a_log("CreditsRoll::Start - more than %u letter tiles needed, the rest left out",
                      unsigned(kMaxTiles));
                return;
            }
            // Each tile gets a random number from 0 to 15.
            m_heap.Add(CLetter(char16_t(c), uint8_t(a_rand() & 15)), false);
        }
    }
}

void CreditsRoll::Start() {
    FillHeap();
    m_screenIndex = 0;
    m_lines.clear();
    m_previousLines.clear();
    // BuildScreen moves the empty current lines into m_previousLines before it lays out screen 0.
    BuildScreen(0);
    m_rollState = BUILD;
    m_lineIndex = 0;
    if (!m_lines.empty())
        m_lines[0]->StartGetLettersFromHeap(m_settings.speedFromHeap, m_settings.intervalFromHeap);
}

void CreditsRoll::BuildScreen(size_t index) {
    // An index past the last screen is ignored, so with no screens there are no lines to build.
    if (index >= m_screens.size())
        return;
    const CreditsScreen& screen = m_screens[index];
    // The old lines are kept as previous lines, both to return their tiles and to be handed to
    // each new line's Init.
    m_previousLines = std::move(m_lines);
    m_lines.clear();
    const Settings& s = m_settings;
    const int32_t S = int32_t(screen.specialities.size());
    const int32_t T = int32_t(screen.names.size());
    int32_t H = 0;
    // H is the height of the block of specialities and names: with S = 1, T = 2, spacing 10 and 30
    // after the specialities, H = 3 kLineHeight + 40.
    if (S > 0)
        H += (S - 1) * s.lineSpacing + S * kLineHeight;
    if (T > 0)
        H += (T - 1) * s.lineSpacing + s.lineSpacingAfterSpeciality + T * kLineHeight;
    auto add = [this](const std::u16string& text, int32_t x, int32_t y, bool jitter) {
        auto line = std::make_unique<CCreditsLine>();
        line->Init(&m_heap, text, m_previousLines, x, y, jitter);
        m_lines.push_back(std::move(line));
    };
    // The title is centred on titleY and does not jitter; the block below it is centred on textY.
    add(screen.title, s.titleX, s.titleY - kLineHeight / 2, false);
    int32_t y = s.textY - H / 2;
    for (const std::u16string& line : screen.specialities) {
        add(line, s.textX, y, true);
        y += kLineHeight + s.lineSpacing;
    }
    // After the last speciality, the usual spacing is replaced by the after-speciality one: with
    // the numbers above, the first name starts kLineHeight + 30 below the speciality.
    if (S > 0)
        y += s.lineSpacingAfterSpeciality - s.lineSpacing;
    for (const std::u16string& line : screen.names) {
        add(line, s.textX, y, true);
        y += kLineHeight + s.lineSpacing;
    }
    m_lineIndex = 0;
}

void CreditsRoll::NewLightStep(float from, float to) {
    m_light.current = from;
    m_light.target = to;
    // Each step of the light gets its own random speed and delay from the configured ranges.
    m_light.speed = a_randRange(m_settings.lightSpeed[0], m_settings.lightSpeed[1]);
    m_light.delay = a_randRange(m_settings.lightDelay[0], m_settings.lightDelay[1]);
}

void CreditsRoll::UpdateLight(float dt) {
    Light& l = m_light;
    // The light holds still until the delay has run out.
    l.delay -= dt;
    if (l.delay > 0.0f)
        return;
    // On rising to its target, the light picks a new lower target between the lowest alpha and the
    // one reached; on falling, it picks a higher one up to the highest, so it wavers within
    // LightAlpha.
    if (l.current <= l.target) {
        l.current += l.speed * dt;
        if (l.current >= l.target)
            NewLightStep(l.target, a_randRange(m_settings.lightAlpha[0], l.target));
    } else {
        l.current -= l.speed * dt;
        if (l.current <= l.target)
            NewLightStep(l.target, a_randRange(l.target, m_settings.lightAlpha[1]));
    }
}

void CreditsRoll::UpdateRoll(float dt) {
    const Settings& s = m_settings;
    switch (m_rollState) {
    case BUILD:
        // Waits until the line being spelt is DONE, then starts the next one; with no lines it
        // goes straight to PAUSE.
        if (m_lineIndex < m_lines.size() && m_lines[m_lineIndex]->GetState() != CCreditsLine::DONE)
            break;
        ++m_lineIndex;
        if (m_lineIndex >= m_lines.size()) {
            m_rollState = PAUSE;
            m_pauseTimer = 0.0f;
        } else {
            m_lines[m_lineIndex]->StartGetLettersFromHeap(s.speedFromHeap, s.intervalFromHeap);
        }
        break;
    case PAUSE:
        m_pauseTimer += dt;
        // With no screens, the pause never ends.
        if (!(m_pauseTimer > s.pauseTime) || m_screens.empty())
            break;
        // After the last screen the roll starts again from the first; with only one screen, that
        // screen is rebuilt each time.
        m_screenIndex = m_screenIndex + 1 < m_screens.size() ? m_screenIndex + 1 : 0;
        BuildScreen(m_screenIndex);
        // With no interval between lines, all previous lines start back to the heap at once;
        // otherwise only the first starts, and RETURN starts each next one when the one before it
        // is done.
        for (auto& line : m_previousLines) {
            line->StartReturnToHeap(s.speedToHeap, s.intervalToHeap);
            if (s.intervalToHeap != 0.0f)
                break; // the others follow one after the other
        }
        m_rollState = RETURN;
        break;
    case RETURN:
        // BuildScreen reset m_lineIndex to 0, so this walks the previous lines in order.
        if (m_lineIndex < m_previousLines.size()) {
            if (m_previousLines[m_lineIndex]->GetState() != CCreditsLine::DONE)
                break;
            ++m_lineIndex;
            if (m_lineIndex < m_previousLines.size() && s.intervalToHeap != 0.0f)
                m_previousLines[m_lineIndex]->StartReturnToHeap(s.speedToHeap, s.intervalToHeap);
            break;
        }
        // The new lines take their letters from the previous lines only once every tile in the
        // heap has settled.
        if (!m_heap.IsSettled())
            break;
        for (auto& line : m_lines)
            line->StartGetLettersFromPrevLines(s.timeReposLetter);
        m_rollState = REUSE;
        break;
    case REUSE:
        for (auto& line : m_lines) {
            if (line->GetState() == CCreditsLine::PLACING)
                return;
        }
        m_lineIndex = 0;
        m_rollState = BUILD;
        if (!m_lines.empty())
            m_lines[0]->StartGetLettersFromHeap(s.speedFromHeap, s.intervalFromHeap);
        break;
    default:
        break;
    }
}

void CreditsRoll::Update(float dt) {
    // The lines move before UpdateRoll, so it sees this frame's states; the heap moves last.
    UpdateLight(dt);
    for (auto& line : m_previousLines)
        line->Update(dt);
    for (auto& line : m_lines)
        line->Update(dt);
    UpdateRoll(dt);
    m_heap.Update(dt);
}

void CreditsRoll::Draw() {
    aGraphServer* gs = aImage::getGraphServer();
    if (!gs)
        return;
    const float sw = float(gs->getBackBufferWidth());
    const float sh = float(gs->getBackBufferHeight());
    // The background is stretched over the whole back buffer, each axis scaled separately.
    if (m_background && m_background->getWidth() > 0 && m_background->getHeight() > 0) {
        const float scale[2] = {sw / float(m_background->getWidth()), sh / float(m_background->getHeight())};
        m_background->drawAt(0.0f, 0.0f, 0xFFFFFFFFu, scale);
    }
    // All shadows are drawn before any tile, so no shadow falls on a tile; the heap's tiles are
    // drawn over the lines' tiles.
    for (const auto& line : m_previousLines)
        line->DrawShadows(m_pictures);
    for (const auto& line : m_lines)
        line->DrawShadows(m_pictures);
    for (const auto& line : m_previousLines)
        line->DrawTiles(m_pictures);
    for (const auto& line : m_lines)
        line->DrawTiles(m_pictures);
    m_heap.DrawTiles(m_pictures);
    if (m_lightPicture && m_lightPicture->getWidth() > 0) {
        // The light is drawn with blend mode 1, scaled evenly to the screen's width, and the blend
        // mode in use before is put back afterwards.
        const int32_t mode = gs->getBlendMode();
        gs->setBlendMode(1);
        const float k = sw / float(m_lightPicture->getWidth());
        const float scale[2] = {k, k};
        m_lightPicture->drawAt(0.0f, 0.0f, whiteWithAlpha(m_light.current), scale);
        gs->setBlendMode(mode);
    }
}
