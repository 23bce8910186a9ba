/*
 * Keeps the evidence the player has earned: one list entry per picture, plus one record per earned
 * region widget, which may be provisional. The constructor finds the windows and the pointer, and
 * subscribes every cross button and every "Evidence" region to clicks. AddEvidence and
 * RemoveEvidence edit the records from "picture.region" texts. LoadResources drops provisional
 * records and any entry left without a record; OnLevelComplete makes records permanent and applies
 * the level's lists. Enter lays out the buttons and clicks one entry, which reaches ShowEvidence;
 * the clue tip waits in m_clueTipAt until Enter ends or ShowEnterTip runs.
 */
#include "game/scenes/evidence_room.h"

#include "game/game_services.h"
#include "game/scenes/cross_button.h"
#include "game/scenes/evidence.h"
#include "game/tip_manager.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_string.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/locale/a_localeserver.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>

namespace {

// OnRegionClick appends the region's image name and ".jng" to this folder.
constexpr const char* kLargeFolder = "data:images/evidences/large/";
constexpr const char* kNight = "_night";

// picture "." region, "_night" taken off the picture; false without a dot.
bool splitText(const std::string& text, std::string& picture, std::string& region) {
    // Splits at the first dot, so "kitchen_night.cup" gives picture "kitchen_night" and region
    // "cup"; the suffix test below then leaves "kitchen".
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    picture = text.substr(0, dot);
    region = text.substr(dot + 1);
    // The size test keeps the substring in range, and a_stricmp strips "_NIGHT" as well.
    const size_t n = std::char_traits<char>::length(kNight);
    if (picture.size() >= n && a_stricmp(std::string_view(picture).substr(picture.size() - n), kNight) == 0)
        picture.erase(picture.size() - n);
    return true;
}

void setColours(CrossButton* button, uint32_t normal, uint32_t hover) {
    button->SetTextNormalColor(normal);
    button->SetTextHoverColor(hover);
    // The pushed colour is the hover colour.
    button->SetTextPushedColor(hover);
}

} // namespace

EvidenceRoom::EvidenceRoom(aImageManager* images, aSoundManager* sounds, GameServices* game)
    : Room(kName, images, sounds, game) {
    GUI::Server* gui = GUI::Server::getSingletonPtr();
    GUI::Widget* root = gui ? gui->GetRootWidget() : nullptr;
    // Without a GUI server or root widget, the windows stay null and there are no buttons; the
    // other methods check for this.
    if (!root)
        return;
    m_listWindow = root->FindChild("info_evidence_room", true);
    m_pictureWindow = root->FindChild("evidence_room", true);
    m_pointer = root->FindChild("pointer", true);
    if (m_listWindow) {
        for (GUI::Widget* child : m_listWindow->GetChildren()) {
            // Only CrossButton children become entries, in child order; all share one binder, and
            // OnEntryClick tells them apart by pointer.
            if (!child->IsKindOf("CrossButton"))
                continue;
            m_buttons.push_back(static_cast<CrossButton*>(child));
            m_connections.emplace_back(child->SubscribeEvent(GUI::Widget::EventClick, &m_entryBinder));
        }
    } else {
        a_log("EvidenceRoom::EvidenceRoom - window 'info_evidence_room' not found");
    }
    if (m_pictureWindow) {
        for (GUI::Widget* picture : m_pictureWindow->GetChildren()) {
            // Regions are searched two levels down: the window's pictures, then their "Evidence"
            // children.
            for (GUI::Widget* region : picture->GetChildren()) {
                if (region->IsKindOf("Evidence"))
                    m_connections.emplace_back(
                        region->SubscribeEvent(GUI::Widget::EventClick, &m_regionBinder));
            }
        }
    } else {
        a_log("EvidenceRoom::EvidenceRoom - window 'evidence_room' not found");
    }
}

EvidenceRoom::~EvidenceRoom() {
    // The subscriptions are cleared in the body, before any member is destroyed.
    m_connections.clear();
}

GUI::Widget* EvidenceRoom::FindPicture(const std::string& name, bool recursive) const {
    // An empty name gives null without a search.
    return m_pictureWindow && !name.empty() ? m_pictureWindow->FindChild(name, recursive) : nullptr;
}

void EvidenceRoom::HideTip() {
    if (TipManager* tips = m_app ? m_app->GetTipManager() : nullptr)
        tips->HideTip();
}

// ---- granting ----

bool EvidenceRoom::AddEvidence(const std::string& text) {
    std::string picture, region;
    if (!splitText(text, picture, region))
        return false;
    // Only direct children of the picture window count here, while ShowEvidence searches
    // recursively.
    GUI::Widget* widget = FindPicture(picture, false);
    if (!widget)
        return false;
    std::vector<GUI::Widget*> found;
    // A child named exactly R wins; otherwise R_1, R_2 and so on are taken up to the first gap, so
    // with R_1 and R_3 present only R_1 is found.
    if (GUI::Widget* plain = widget->FindChild(region, false)) {
        found.push_back(plain);
    } else {
        for (int32_t i = 1;; ++i) {
            GUI::Widget* numbered = widget->FindChild(region + "_" + std::to_string(i), false);
            if (!numbered)
                break;
            found.push_back(numbered);
        }
    }
    // Nothing checks for an existing record, so granting the same text twice records each region
    // twice.
    for (GUI::Widget* child : found) {
        auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&](const Entry& e) { return e.picture == picture; });
        if (entry == m_entries.end()) {
            m_entries.push_back(Entry{picture, false});
            // Points at the entry just appended for this picture.
            entry = m_entries.end() - 1;
        }
        entry->isNew = true;
        // The record keeps the child's own name (e.g. "cup_2") and flag 1, so the next
        // LoadResources drops it unless the level completes.
        m_records.push_back(Record{child->GetName(), picture, 1});
    }
    return !found.empty();
}

void EvidenceRoom::RemoveEvidence(const std::string& text) {
    std::string picture, region;
    if (!splitText(text, picture, region))
        return;
    auto removeOne = [&](const std::string& name) {
        // Erases only the first record matching both names, ignoring letter case; the picture has
        // already lost "_night".
        auto it = std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) {
            return a_stricmp(r.picture, picture) == 0 && a_stricmp(r.region, name) == 0;
        });
        if (it == m_records.end())
            return false;
        m_records.erase(it);
        return true;
    };
    // If the plain region is removed, nothing numbered is touched; otherwise one record each of
    // R_1, R_2 and so on goes, stopping at the first number with none.
    if (removeOne(region))
        return;
    for (int32_t i = 1; removeOne(region + "_" + std::to_string(i)); ++i) {
    }
}

void EvidenceRoom::OnLevelComplete() {
    // What the level granted while it ran is the player's for good now.
    for (Record& record : m_records)
        record.flag = 0;
    // The delete list runs before the add list, so a text on both ends up granted.
    for (const std::string& text : m_toDelete)
        RemoveEvidence(text);
    for (const std::string& text : m_toAdd)
        AddEvidence(text);
    // The level end's own grants stay too.
    for (Record& record : m_records)
        record.flag = 0;
}

void EvidenceRoom::LoadResources(const aOptionsFile& level) {
    // The lists are reset first, so a level without a list keeps none from the previous level.
    Room::LoadResources(level);
    m_toAdd.clear();
    m_toDelete.clear();
    // A chapter without one of the lists simply has none.
    if (level.findValue("General", "EvidencesToAdd"))
        level.getStringList("General", "EvidencesToAdd", m_toAdd);
    if (level.findValue("General", "EvidencesToDel"))
        level.getStringList("General", "EvidencesToDel", m_toDelete);
    // Flagged records come from an attempt that never completed.
    m_records.erase(
        std::remove_if(m_records.begin(), m_records.end(), [](const Record& r) { return r.flag != 0; }),
        m_records.end());
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) {
                                       // An entry stays only while a record names its picture; if
                                       // the current picture goes, m_current is cleared and Enter
                                       // falls back to the first button.
                                       const bool kept = std::any_of(
                                           m_records.begin(), m_records.end(),
                                           [&](const Record& r) { return r.picture == e.picture; });
                                       if (!kept && e.picture == m_current)
                                           m_current.clear();
                                       return !kept;
                                   }),
                    m_entries.end());
    // The shown picture may display regions no longer earned; Enter shows one again.
    if (m_shown)
        m_shown->SetVisible(false);
    m_shown = nullptr;
}

void EvidenceRoom::Reset() {
    Room::Reset();
    // The add and delete lists survive a reset.
    m_entries.clear();
    m_records.clear();
    m_current.clear();
    if (m_shown)
        m_shown->SetVisible(false);
    m_shown = nullptr;
}

// ---- the room ----

void EvidenceRoom::Draw() {}

void EvidenceRoom::Enter(aSound* defaultSound) {
    Room::Enter(defaultSound);
    if (m_listWindow)
        m_listWindow->SetVisible(true);
    if (m_pictureWindow)
        m_pictureWindow->SetVisible(true);
    if (m_pointer)
        m_pointer->SetVisible(false);
    aLocaleServer* locale = aLocaleServer::getInstance();
    // Entries beyond the number of buttons get no button.
    const size_t shown = std::min(m_entries.size(), m_buttons.size());
    CrossButton* toClick = nullptr;
    for (size_t i = 0; i < shown; ++i) {
        CrossButton* button = m_buttons[i];
        if (i > 0) {
            const CrossButton* previous = m_buttons[i - 1];
            // Stacks each button under the previous one: previous y 40 and height 30 put this
            // button at y 70, with x kept.
            button->SetPosition(button->GetAreaRect().x,
                                int16_t(previous->GetAreaRect().y + previous->GetHeight()));
        }
        button->BeginFillProperties();
        // ClickEntry reads this tag back as the entry index.
        button->Set("Tag", std::to_string(i));
        button->EndFillProperties();
        const std::string key = "list." + m_entries[i].picture;
        // The label comes from the locale key "list." plus the picture, or is empty without a
        // locale server.
        button->SetText(locale ? locale->getString(key) : std::u16string());
        button->SetVisible(true);
        // The current entry's button is left uncoloured; ClickEntry colours it as seen.
        if (m_entries[i].picture == m_current) {
            toClick = button;
            continue;
        }
        if (m_entries[i].isNew)
            setColours(button, kNewColour, kNewHoverColour);
        else
            setColours(button, kSeenColour, kSeenHoverColour);
    }
    if (!toClick && shown > 0)
        toClick = m_buttons[0];
    m_clueTipAt = nullptr;
    // While set, ShowEvidence leaves the clue tip pending instead of showing it under boxes that
    // Enter may open.
    m_entering = true;
    if (toClick)
        ClickEntry(toClick);
    m_entering = false;
    for (size_t i = shown; i < m_buttons.size(); ++i)
        m_buttons[i]->SetVisible(false);
    // Still nothing shown means there are no entries or the picture widget is missing.
    if (!m_shown && m_app)
        m_app->ShowMessageBox("msgbox_text", GameServices::ACTION_NONE, "evidence_room_empty", nullptr,
                              nullptr);
    // Help shows only on the first visit.
    if (m_visitCount == 1 && m_app)
        m_app->ShowGameHelp();
    // Without a box the clue's tip shows at once; else when they are closed.
    if (m_app && !m_app->IsPopupActive())
        ShowClueTip();
}

void EvidenceRoom::ShowClueTip() {
    // The pending widget is taken and cleared, so each pending tip shows at most once.
    GUI::Widget* at = m_clueTipAt;
    m_clueTipAt = nullptr;
    TipManager* tips = m_app ? m_app->GetTipManager() : nullptr;
    if (at && tips)
        tips->ShowTip(at->GetAbsoluteX() + at->GetWidth() / 4, at->GetAbsoluteY(),
                      "evidence_room_click_clue");
}

void EvidenceRoom::Leave(aSound* defaultSound) {
    Room::Leave(defaultSound);
    if (m_listWindow)
        m_listWindow->SetVisible(false);
    if (m_pictureWindow)
        m_pictureWindow->SetVisible(false);
}

bool EvidenceRoom::ShowEnterTip() {
    // A popup or another tip on screen gives false with nothing shown; otherwise the result is
    // true.
    if (!m_app)
        return true;
    TipManager* tips = m_app->GetTipManager();
    if (m_app->IsPopupActive() || (tips && tips->IsTipShown()))
        return false;
    // A pending clue tip comes before the tip at the list's centre.
    if (m_clueTipAt) {
        ShowClueTip();
        return true;
    }
    if (!m_shown && !m_entries.empty() && !m_buttons.empty() && tips) {
        const CrossButton* first = m_buttons[0];
        tips->ShowTip(first->GetAbsoluteX() + first->GetWidth() / 2,
                      first->GetAbsoluteY() + first->GetHeight() / 2, "evidence_room_click_room");
    }
    return true;
}

void EvidenceRoom::ClickEntry(CrossButton* button) {
    // An out-of-range tag, such as a button whose entry has gone, is ignored.
    const int32_t index = button->GetTag();
    if (index < 0 || size_t(index) >= m_entries.size())
        return;
    setColours(button, kSeenColour, kSeenHoverColour);
    Entry& entry = m_entries[size_t(index)];
    entry.isNew = false;
    ShowEvidence(entry.picture);
    if (!m_pointer)
        return;
    m_pointer->SetVisible(true);
    // The pointer's own tag is its inset: a button at y 70 with height 30 and next spacing 4, and
    // tag 3, gives y 73 and height 20.
    const int32_t tag = m_pointer->GetTag();
    const aRect& area = m_pointer->GetAreaRect();
    m_pointer->SetAreaRect(area.x, int16_t(button->GetAreaRect().y + tag), area.width,
                           int16_t(button->GetHeight() - 2 * tag - button->GetNextSpacing()));
}

bool EvidenceRoom::OnEntryClick(const GUI::EventArgs& args) {
    const auto& e = static_cast<const GUI::WidgetEventArgs&>(args);
    // Clicks always count as handled, even from an unknown widget.
    auto it = std::find(m_buttons.begin(), m_buttons.end(), e.widget);
    if (it != m_buttons.end())
        ClickEntry(*it);
    return true;
}

void EvidenceRoom::ShowEvidence(const std::string& picture) {
    // The name is stored even when no widget of that name exists.
    m_current = picture;
    if (m_shown)
        m_shown->SetVisible(false);
    m_shown = FindPicture(picture, true);
    if (!m_shown)
        return;
    m_shown->SetVisible(true);
    GUI::Widget* first = nullptr;
    for (GUI::Widget* child : m_shown->GetChildren()) {
        if (!child->IsKindOf("Evidence"))
            continue;
        // A region shows only when a record matches its name in any letter case and the picture
        // exactly; the first such region gets the clue tip.
        const bool earned = std::any_of(m_records.begin(), m_records.end(), [&](const Record& r) {
            return a_stricmp(r.region, child->GetName()) == 0 && r.picture == picture;
        });
        child->SetVisible(earned);
        if (earned && !first)
            first = child;
    }
    HideTip();
    m_clueTipAt = first;
    if (!m_entering)
        ShowClueTip();
}

bool EvidenceRoom::OnRegionClick(const GUI::EventArgs& args) {
    const auto& e = static_cast<const GUI::WidgetEventArgs&>(args);
    // Clicks from widgets that are not Evidence are ignored.
    auto* region = dynamic_cast<Evidence*>(e.widget);
    if (!region)
        return true;
    HideTip();
    // Only one large drawing is held, and each click replaces it.
    m_largePicture.unload();
    m_largePicture.load(kLargeFolder + region->GetImageName() + ".jng", 21, 21);
    // A non-zero region tag picks the large box; the text key is "evd.", the current picture, ".",
    // and the region name.
    if (m_app)
        m_app->ShowMessageBox(region->GetTag() != 0 ? "msgbox_comment_large" : "msgbox_comment",
                              GameServices::ACTION_NONE, "evd." + m_current + "." + region->GetName(),
                              &m_largePicture, nullptr);
    return true;
}

// ---- saving ----

void EvidenceRoom::Save(SaveLoadSystem& system, SaveWriter& record) {
    // Load reads these fields back in this order.
    record.WriteString(m_current);
    record.WriteU32(uint32_t(m_entries.size()));
    for (const Entry& entry : m_entries) {
        record.WriteString(entry.picture);
        record.WriteU8(entry.isNew ? 1 : 0);
    }
    record.WriteU32(uint32_t(m_records.size()));
    for (const Record& r : m_records) {
        record.WriteString(r.region);
        record.WriteString(r.picture);
        record.WriteU8(r.flag);
    }
    Room::Save(system, record);
}

void EvidenceRoom::Load(SaveLoadSystem& system, SaveReader& record) {
    std::string current;
    std::vector<Entry> entries;
    std::vector<Record> records;
    // On a bad record, nothing is assigned and Room::Load is not called.
    auto bad = [&]() { a_log("EvidenceRoom::Load - bad record, evidence not taken"); };
    uint32_t count = 0;
    // An entry takes at least 2 bytes and a record 3: a count beyond what is
    // left is a bad record.
    if (!record.ReadString(current) || !record.ReadU32(count) || count > record.GetRemaining() / 2)
        return bad();
    // With 100 bytes left, a count of up to 50 entries passes the check above.
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        uint8_t isNew = 0;
        if (!record.ReadString(entry.picture) || !record.ReadU8(isNew))
            return bad();
        entry.isNew = isNew != 0;
        entries.push_back(entry);
    }
    if (!record.ReadU32(count) || count > record.GetRemaining() / 3)
        return bad();
    for (uint32_t i = 0; i < count; ++i) {
        Record r;
        if (!record.ReadString(r.region) || !record.ReadString(r.picture) || !record.ReadU8(r.flag))
            return bad();
        records.push_back(r);
    }
    // Members change only once every field has been read, so a short record keeps the old state.
    m_current = current;
    m_entries = std::move(entries);
    m_records = std::move(records);
    // The Room record comes last, as in Save.
    Room::Load(system, record);
}
