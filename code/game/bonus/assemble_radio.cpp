/*
 * Runs the radio-assembly round. ReadLayout turns layout.txt into one vector of layers and a
 * vector of parts that hold indices into it. Update and Draw share those layers' visible and alpha
 * fields. Update passes through three phases in order: play, where one part at a time is picked up
 * and dropped; a cover fade once every needed part is placed; and, after completion, subtitles
 * timed by the finish voice. Draw paints the layers in file order and the held picture last.
 */
#include "game/bonus/assemble_radio.h"

#include "game/bonus/bonus_round_factory.h"
#include "game/bonus/bonus_values.h"
#include "game/game_services.h"
#include "mirel/base/a_log.h"
#include "mirel/gfx/a_image.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_statictext.h"
#include "mirel/input/a_inputserver.h"
#include "mirel/sound/a_sound.h"
#include "mirel/util/a_stringlist.h"

#include <algorithm>
#include <cstdlib>

BonusRound* NewAssembleRadio(const aOptionsFile& options, GameServices* game) {
    return BonusRoundFactory::Create<AssembleRadio>(options, game);
}

namespace {

// Runs during static initialisation, so a level's "Class" key can name "AssembleRadio" without
// other code referring to this class.
[[maybe_unused]] const bool g_registered =
    BonusRoundFactory::Instance().Register("AssembleRadio", &NewAssembleRadio);

// Added to each layout x and to the background's x, so a layout x of 10 draws at 189.
constexpr int32_t kPlayLeft = 179;

} // namespace

AssembleRadio::AssembleRadio(const aOptionsFile& options, GameServices* game)
    : BonusRound(kPuzzleName, options, game) {
    m_subtitles.Load(kSubtitleFile);
    // Without a GUI server there is no widget; Update, Draw and StopFinishSound each test it for
    // null.
    GUI::Server* gui = m_app ? m_app->GetGuiServer() : nullptr;
    if (gui) {
        m_subtitleWidget = std::make_unique<GUI::StaticText>("$radio_subs$");
        gui->ApplyTemplate("assemble_radio_subtitles", m_subtitleWidget.get());
        m_subtitleWidget->EndFillProperties();
        m_subtitleWidget->Initialize();
    }
    m_finishSound = GetSound("radio_voice");
    m_soundSelect = GetSound("radio_select");
    m_soundLock = GetSound("radio_lock");
    m_soundPlaceBack = GetSound("radio_placeback");
    m_soundCompleted = GetSound("radio_completed");
    m_background = GetImage("background");
    // Must come before FindLayer("cover"), which searches m_layers; m_cover stays -1 when no layer
    // has that name.
    ReadLayout();
    m_cover = FindLayer("cover");
    m_dragged = -1;
    m_coverPhase = false;
}

AssembleRadio::~AssembleRadio() {
    m_subtitleWidget.reset();
    m_parts.clear();
    m_layers.clear();
}

void AssembleRadio::ReadLayout() {
    aStringList lines(m_imageFolder + "layout.txt");
    // Only whole groups of three count: with 10 lines, 3 layers are read and the tenth line is
    // ignored.
    const uint32_t count = lines.getCount() / 3;
    if (lines.getCount() % 3 != 0)
        a_log("AssembleRadio - %slayout.txt: %u lines, not groups of three; the last are ignored",
              m_imageFolder.c_str(), unsigned(lines.getCount()));
    m_layers.reserve(count);
    lines.begin();
    for (uint32_t i = 0; i < count; ++i) {
        Layer layer;
        layer.name = lines.current();
        lines.next();
        layer.x = kPlayLeft + bonusvalues::ParseInt(lines.current(), -bonusvalues::kCoordinateLimit,
                                                    bonusvalues::kCoordinateLimit);
        lines.next();
        layer.y = bonusvalues::ParseInt(lines.current(), -bonusvalues::kCoordinateLimit,
                                        bonusvalues::kCoordinateLimit);
        lines.next();
        layer.image = layer.name.empty() ? nullptr : GetImage(layer.name);
        bool startsPart = false;
        bool required = true;
        // Plain layers start hidden and transparent, so one shows only when Update both shows it
        // and raises its alpha, as it does for the cover.
        if (layer.name.empty() || layer.name[0] != '#') {
            layer.visible = false;
            layer.alpha = 0.0f;
        } else if (layer.name.back() == 'g') {
            layer.visible = true;
            layer.alpha = 0.0f;
        } else if (layer.name.back() == 'o') {
            layer.visible = true;
            layer.alpha = 1.0f;
            startsPart = true;
            // "#knob_o" makes a part that is never needed; "#knobo" makes a needed one.
            required = !(layer.name.size() >= 2 && layer.name[layer.name.size() - 2] == '_');
        } else {
            // Held, installed and mask layers start hidden at full alpha, so ShowLayer alone
            // reveals them. The mask is never shown, yet it still serves hovering, because
            // HitTestLayer ignores visibility.
            layer.visible = false;
            layer.alpha = 1.0f;
        }
        m_layers.push_back(std::move(layer));
        if (startsPart) {
            Part part;
            part.loose = int32_t(m_layers.size() - 1);
            part.required = required;
            m_parts.push_back(part);
        }
    }
    // Each part's other layers, named like its loose layer with the last letter changed.
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        // For "#knobo" the lookups are "#knobi", "#knobh", "#knobm" and "#knobg"; with duplicate
        // names the first layer wins.
        std::string base = m_layers[size_t(it->loose)].name;
        base.pop_back();
        it->installed = FindLayer(base + "i");
        it->held = FindLayer(base + "h");
        it->mask = FindLayer(base + "m");
        it->glow = FindLayer(base + "g");
        // Dropping incomplete parts here lets later code index m_layers through any part's indices
        // without testing for -1.
        if (it->installed < 0 || it->held < 0 || it->mask < 0 || it->glow < 0) {
            a_log("AssembleRadio - part '%so' lacks a layer and is left out", base.c_str());
            it = m_parts.erase(it);
            continue;
        }
        ++it;
    }
}

int32_t AssembleRadio::FindLayer(const std::string& name) const {
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i].name == name)
            return int32_t(i);
    }
    a_log("AssembleRadio::FindLayer - layer '%s' not found", name.c_str());
    return -1;
}

bool AssembleRadio::HitTestLayer(const Layer& layer, int32_t px, int32_t py) const {
    if (!layer.image)
        return false;
    // Coordinates become relative to the layer's top-left: for a layer at x 200, a hit at 250
    // tests column 50. Inside the image the pixel's top byte must exceed kAlphaThreshold, so
    // 0x30FFFFFF hits and 0x10FFFFFF misses.
    const int32_t u = px - layer.x, v = py - layer.y;
    if (u < 0 || v < 0 || u >= int32_t(layer.image->getWidth()) || v >= int32_t(layer.image->getHeight()))
        return false;
    return (layer.image->getPixel(u, v) >> 24) > kAlphaThreshold;
}

void AssembleRadio::DrawLayer(const Layer& layer, int32_t x, int32_t y) const {
    if (!layer.visible || !layer.image)
        return;
    // Only x is tested against the sentinel; when it matches, y is replaced too.
    if (x == kOwnPlace) {
        x = layer.x;
        y = layer.y;
    }
    layer.image->drawAt(float(x), float(y), (bonusvalues::AlphaByte(layer.alpha) << 24) | 0xFFFFFFu);
}

void AssembleRadio::ShowLayer(int32_t index, bool visible) {
    if (Layer* layer = At(index))
        layer->visible = visible;
}

void AssembleRadio::DropHeld() {
    if (m_dragged < 0)
        return;
    Part& part = m_parts[size_t(m_dragged)];
    ShowLayer(part.held, false);
    ShowLayer(part.loose, true);
    ShowLayer(part.glow, true);
    // Never null, since ReadLayout dropped parts without a glow; the glow restarts from
    // transparent.
    At(part.glow)->alpha = 0.0f;
    m_dragged = -1;
}

void AssembleRadio::Update(float dt) {
    if (m_completed) {
        // The subtitle clock waits for PlayFinishSound, so the text follows the voice rather than
        // the moment of completion.
        if (m_voiceStarted)
            m_subtitles.Update(dt);
        if (m_subtitleWidget) {
            std::u16string text;
            if (const std::vector<std::u16string>* lines = m_subtitles.GetCurrentText()) {
                for (size_t i = 0; i < lines->size(); ++i)
                    text += (i ? u"\n" : u"") + (*lines)[i];
            }
            if (text != m_subtitleWidget->GetText())
                m_subtitleWidget->SetText(text);
            m_subtitleWidget->UpdateFade(dt);
        }
        return;
    }
    if (m_coverPhase) {
        Layer* cover = At(m_cover);
        // Without a cover layer, m_coverTime carries the fade, so the delay before completion is
        // the same.
        float& alpha = cover ? cover->alpha : m_coverTime;
        // The fade lasts 0.5 s: with dt = 0.3 the alpha reads 0.6, then 1.2, which is clamped and
        // completes the round.
        alpha += 2.0f * dt;
        if (alpha > 1.0f) {
            alpha = 1.0f;
            m_completed = true;
        }
        return;
    }

    aInputServer* input = Input();
    int32_t mx = 0, my = 0;
    if (input)
        input->getMousePos(mx, my);
    const bool pressed = input && input->getButtonState(0) == 2;

    if (m_dragged < 0) {
        // Each part's glow moves every frame: down when the part is placed or not hovered, up when
        // it is hovered.
        for (size_t i = 0; i < m_parts.size(); ++i) {
            Part& part = m_parts[i];
            Layer& glow = m_layers[size_t(part.glow)];
            if (part.placed || !HitTestLayer(m_layers[size_t(part.mask)], mx, my)) {
                glow.alpha = std::max(0.0f, glow.alpha - dt / kGlowTime);
                continue;
            }
            glow.alpha = std::min(1.0f, glow.alpha + dt / kGlowTime);
            // The m_dragged test stops one press from picking up two parts whose masks overlap;
            // the first in part order wins, and later ones only glow.
            if (m_dragged < 0 && pressed) {
                ShowLayer(part.loose, false);
                ShowLayer(part.glow, false);
                ShowLayer(part.held, true);
                const Layer& held = m_layers[size_t(part.held)];
                // Centres the held picture on the cursor: a 100 by 60 picture at cursor (400, 300)
                // goes to (350, 270).
                const int32_t hw = held.image ? int32_t(held.image->getWidth()) / 2 : 0;
                const int32_t hh = held.image ? int32_t(held.image->getHeight()) / 2 : 0;
                part.dragX = mx - hw;
                part.dragY = my - hh;
                m_dragged = int32_t(i);
                bonusvalues::Play(m_soundSelect);
            }
        }
    } else {
        // The part is held: the press that picked it up is not this frame's.
        Part& part = m_parts[size_t(m_dragged)];
        const Layer& held = m_layers[size_t(part.held)];
        const int32_t hw = held.image ? int32_t(held.image->getWidth()) / 2 : 0;
        const int32_t hh = held.image ? int32_t(held.image->getHeight()) / 2 : 0;
        part.dragX = mx - hw;
        part.dragY = my - hh;
        if (pressed) {
            ShowLayer(part.held, false);
            // Compares the held picture's top-left with the held layer's own place. For a place at
            // (500, 200), a drop at (515, 190) is within 20 on both axes and locks. Parts that are
            // not needed always go back.
            if (part.required && std::abs(part.dragX - held.x) <= kPlaceDistance &&
                std::abs(part.dragY - held.y) <= kPlaceDistance) {
                bonusvalues::Play(m_soundLock);
                part.placed = true;
                ShowLayer(part.installed, true);
            } else {
                bonusvalues::Play(m_soundPlaceBack);
                ShowLayer(part.loose, true);
                ShowLayer(part.glow, true);
                m_layers[size_t(part.glow)].alpha = 0.0f;
            }
            m_dragged = -1;
        }
    }

    // With no needed parts, or no parts at all, this check passes on the first play update and the
    // cover closes at once.
    for (const Part& part : m_parts) {
        if (part.required && !part.placed)
            return;
    }
    // A part still held (one not needed) is put down before the cover closes.
    DropHeld();
    // Parts that are not needed vanish here; only installed pictures stay under the cover.
    for (const Part& part : m_parts) {
        ShowLayer(part.loose, false);
        ShowLayer(part.glow, false);
    }
    ShowLayer(m_cover, true);
    m_coverPhase = true;
}

void AssembleRadio::Draw() {
    if (m_background)
        m_background->drawAt(float(kPlayLeft), 0.0f, 0xFFFFFFFFu);
    // The held picture is skipped in the file-order pass and drawn last at the drag position, so
    // it lies above every layer.
    const int32_t skipped = m_dragged >= 0 ? m_parts[size_t(m_dragged)].held : -1;
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (int32_t(i) != skipped)
            DrawLayer(m_layers[i], kOwnPlace, kOwnPlace);
    }
    if (skipped >= 0) {
        const Part& part = m_parts[size_t(m_dragged)];
        DrawLayer(m_layers[size_t(skipped)], part.dragX, part.dragY);
    }
    if (m_completed && m_subtitleWidget)
        m_subtitleWidget->Draw();
}

void AssembleRadio::OnCompleted() {
    bonusvalues::Play(m_soundCompleted);
}

void AssembleRadio::PlayFinishSound() {
    BonusRound::PlayFinishSound();
    m_voiceStarted = true;
}

void AssembleRadio::StopFinishSound() {
    m_voiceStarted = false;
    if (m_subtitleWidget) {
        m_subtitleWidget->SetText(std::u16string());
        m_subtitleWidget->UpdateFade(0.0f);
    }
    BonusRound::StopFinishSound();
}

void AssembleRadio::Solve() {
    // Putting a held part down first keeps its held picture from staying drawn. m_completed is not
    // set here: the next Update finds all needed parts placed and runs the cover fade, which
    // completes the round.
    DropHeld();
    for (Part& part : m_parts) {
        if (part.required && !part.placed) {
            part.placed = true;
            ShowLayer(part.installed, true);
        }
    }
}
