/*
 * Keeps the player list as one record of a per-language profiles file and drives three dialogs
 * over it: the list, the new-name box and the delete question. LoadProfiles opens the file through
 * SaveLoadSystem, whose LoadEntity calls Load with the record; SaveProfiles calls Save, which
 * writes the current player's settings, then a count and every entry. m_settings is the caller's
 * current player, held by reference; while a dialog is open m_records[m_selected] leads, when idle
 * m_settings does, and SaveProfiles copies between them accordingly. InitGui must run before Open:
 * it finds the widgets, binds the handlers and works out which characters a name may hold.
 */
#include "game/profiles/profiles_manager.h"

#include "game/profiles/player_name.h"
#include "mirel/base/a_log.h"
#include "mirel/base/a_utf.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/gfx/a_font.h"
#include "mirel/gui/gui_editbox.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_widget.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kProfileEntryMinSize = 12; // an empty name's 0 byte and 11 bytes of settings

GUI::Widget* findIn(GUI::Widget* parent, const std::string& name) {
    // A missing widget or a null parent gives null and a log line naming the widget.
    GUI::Widget* w = parent ? parent->FindChild(name, true) : nullptr;
    if (!w)
        a_log("ProfilesManager::InitGui - widget '%s' not found", name.c_str());
    return w;
}

void setProperty(GUI::Widget* widget, const std::string& name, const std::string& value) {
    widget->BeginFillProperties();
    widget->Set(name, value);
    widget->EndFillProperties();
}

void raiseAndShow(GUI::Widget* widget) {
    if (!widget)
        return;
    widget->MoveToFront();
    widget->SetVisible(true);
}

void hide(GUI::Widget* widget) {
    if (widget)
        widget->SetVisible(false);
}

// Only spaces are trimmed; "  Ann " gives "Ann", and a name of blanks only gives an empty name.
std::string trimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool hasNonBlank(const std::u16string& text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c != u' '; });
}

// A stored volume: 0..1; a value that is no number gives the default. A
// volume outside that is named in the log.
float volumeOf(float value, float fallback) {
    // E.g. 1.5 is taken as 1 and logged; NaN gives the fallback and is logged too, since NaN never
    // equals itself; 0.4 passes silently.
    const float taken = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback;
    if (taken != value)
        a_log("ProfilesManager: stored volume %g out of range, %g taken", double(value), double(taken));
    return taken;
}

GUI::Widget* widgetOf(const GUI::EventArgs& args) {
    const auto* e = dynamic_cast<const GUI::WidgetEventArgs*>(&args);
    // Null for events that carry no widget, which the handlers treat as no line or as no
    // confirming button.
    return e ? e->widget : nullptr;
}

// The settings of one profile as the file holds them (after the name).
bool readSettings(SaveReader& reader, ProfileRecord& record) {
    // A default record supplies the volume used when a stored one is no number.
    const ProfileRecord defaults;
    float sound = 0.0f;
    float music = 0.0f;
    // Field order must match writeSettings after the name: two floats, then three bytes; any short
    // read fails the whole record.
    if (!reader.ReadF32(sound) || !reader.ReadF32(music) || !reader.ReadU8(record.vsync) ||
        !reader.ReadU8(record.showTips) || !reader.ReadU8(record.fullscreen))
        return false;
    record.soundVolume = volumeOf(sound, defaults.soundVolume);
    record.musicVolume = volumeOf(music, defaults.musicVolume);
    return true;
}

// The characters a name can hold: each byte of the game's code page that
// stands for a printable character, when every font given draws it (a font
// that draws none of them, a damaged one, is passed over). The unbreakable
// blank and the soft hyphen look like a blank or like nothing and are left
// out.
std::u16string nameCharacters(std::vector<const aFont*> fonts) {
    std::u16string stored;
    // Candidates are code-page bytes 0x20 to 0xFF, so control bytes never enter a name.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const char16_t c = ansiToWide(std::string(1, char(byte)))[0];
        if (byte != 0x7F && c != u'\ufffd' && c != u'\u00a0' && c != u'\u00ad')
            stored.push_back(c);
    }
    // If no font is left, all_of below is true for each character and every candidate is kept.
    std::erase_if(fonts, [&stored](const aFont* font) {
        return std::none_of(stored.begin(), stored.end(), [font](char16_t c) { return font->hasGlyph(c); });
    });
    std::u16string chars;
    for (char16_t c : stored) {
        if (std::all_of(fonts.begin(), fonts.end(), [c](const aFont* font) { return font->hasGlyph(c); }))
            chars.push_back(c);
    }
    return chars;
}

void writeSettings(SaveWriter& writer, const ProfileRecord& record) {
    // The name is written here but read by the caller of readSettings just before it, so both
    // sides keep the same order.
    writer.WriteString(record.name);
    writer.WriteF32(record.soundVolume);
    writer.WriteF32(record.musicVolume);
    writer.WriteU8(record.vsync);
    writer.WriteU8(record.showTips);
    writer.WriteU8(record.fullscreen);
}

} // namespace

std::string MakeProfilesFileName(const std::string& languageCode) {
    // E.g. "en" gives "en_profiles.dat".
    return languageCode + "_profiles.dat";
}

ProfilesManager::ProfilesManager(ProfileRecord& settings)
    : SaveLoadEntity("<profiles>"), SaveLoadSystem(0), m_settings(settings) {}

ProfilesManager::~ProfilesManager() = default;

void ProfilesManager::SetStorage(const std::string& userFolder, const std::string& savesFolder,
                                 const std::string& languageCode) {
    m_userFolder = userFolder;
    m_savesFolder = savesFolder;
    m_languageCode = languageCode;
}

std::string ProfilesManager::GetProfilesFileName() const {
    // Plain concatenation: the stored folder must already end with a separator.
    return m_userFolder + MakeProfilesFileName(m_languageCode);
}

std::string ProfilesManager::GetSaveFileName(const ProfileRecord& record) const {
    return m_savesFolder + MakeSaveFileName(m_languageCode, record.name);
}

void ProfilesManager::DeleteSaveFile(const ProfileRecord& record) const {
    const std::string path = GetSaveFileName(record);
    aFileServer* files = aFileServer::getInstance();
    // Only an existing file is deleted; without a file server nothing happens.
    if (files && file_exists(path))
        files->deleteFile(path);
}

uint32_t ProfilesManager::FindProfile(const std::string& name) const {
    // The first entry with the name wins; kNone when none has it.
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].name == name)
            return uint32_t(i);
    }
    return kNone;
}

// ---- the file ----

void ProfilesManager::LoadProfiles() {
    // Cleared first, so a failed or refused read leaves an empty list, which Open answers with the
    // first-run dialog.
    m_records.clear();
    m_selected = kNone;
    m_recordTaken = false;
    const std::string path = GetProfilesFileName();
    bool wholeTaken = false;
    if (SaveLoadSystem::Load(path, kSaveFormatVersion)) {
        // LoadEntity hands the record to Load below, which sets m_recordTaken only when the whole
        // list parsed.
        LoadEntity(*this);
        // The file holds one record: anything more (a second profiles
        // record, whose players the next write would drop) is not taken.
        wholeTaken = m_recordTaken && GetRecordCount() == 1;
        if (m_recordTaken && !wholeTaken)
            a_log(
                "ProfilesManager: the profiles file holds %u records, only the first profiles record is read",
                GetRecordCount());
        EndSave();
        // The selection follows the current player's name as Load restored it.
        m_selected = FindProfile(m_settings.name);
        // The current player plays and saves: they belong on the list.
        if (m_recordTaken && m_selected == kNone && !m_records.empty() && !m_settings.name.empty()) {
            a_log("ProfilesManager: the current player \"%s\" was not on the list, added",
                  NameForLog(m_settings.name).c_str());
            // Appended last and selected, so the next save keeps this player on the list.
            m_selected = uint32_t(m_records.size());
            m_records.push_back(m_settings);
        }
    }
    // A file that lies there and was not wholly taken (damaged, of another
    // version, more than one record, no file at all) stays beside the one the
    // game writes; one that cannot be moved is never written over.
    m_keepFile =
        !wholeTaken && !KeepFileAside(path, "refused", "ProfilesManager::LoadProfiles - the profiles file");
    // Logs the list with the selected player marked by '*'.
    a_log("Profiles list");
    for (size_t i = 0; i < m_records.size(); ++i)
        a_log("%c %s", i == m_selected ? '*' : ' ', NameForLog(m_records[i].name).c_str());
}

void ProfilesManager::Load(SaveLoadSystem&, SaveReader& record) {
    // Reads into a copy so a damaged record leaves m_settings as it was.
    ProfileRecord current = m_settings;
    uint32_t count = 0;
    // A short record, or a count the record cannot hold: nothing changes.
    if (!record.ReadString(current.name) || !readSettings(record, current) || !record.ReadU32(count) ||
        count > record.GetRemaining() / kProfileEntryMinSize) {
        a_log("ProfilesManager: the profiles record is damaged, no profile loaded");
        return;
    }
    // Entries fill a temporary vector; m_records changes only after every one has parsed.
    std::vector<ProfileRecord> records(count);
    for (ProfileRecord& entry : records) {
        if (!record.ReadString(entry.name) || !readSettings(record, entry)) {
            a_log("ProfilesManager: the profiles record is damaged, no profile loaded");
            return;
        }
    }
    // Copies just the fields the file stores rather than the whole record.
    m_settings.name = current.name;
    m_settings.soundVolume = current.soundVolume;
    m_settings.musicVolume = current.musicVolume;
    m_settings.vsync = current.vsync;
    m_settings.showTips = current.showTips;
    m_settings.fullscreen = current.fullscreen;
    m_records = std::move(records);
    m_recordTaken = true;
}

void ProfilesManager::Save(SaveLoadSystem&, SaveWriter& record) {
    // Layout: the current player (name and settings), a 32-bit count, then each entry in the same
    // form, the order Load reads.
    writeSettings(record, m_settings);
    record.WriteU32(uint32_t(m_records.size()));
    for (const ProfileRecord& entry : m_records)
        writeSettings(record, entry);
}

void ProfilesManager::SaveProfiles() {
    // During a dialog the list entry is copied to the current player; when idle the current
    // player's changes go into its entry.
    if (IsSelectionValid()) {
        if (m_mode != MODE_IDLE)
            m_settings = m_records[m_selected];
        else
            m_records[m_selected] = m_settings;
    }
    if (m_keepFile)
        return;
    // BeginSave, SaveEntity (which calls Save) and EndSave run in this order.
    BeginSave(GetProfilesFileName(), kSaveFormatVersion);
    SaveEntity(*this);
    EndSave();
}

// ---- the dialogs ----

void ProfilesManager::InitGui(GUI::Server& gui, const std::vector<const GUI::Widget*>& alsoShowingNames) {
    m_gui = &gui;
    // Drops what an earlier call kept, so InitGui can run again.
    m_connections.clear();
    m_lines.clear();
    GUI::Widget* root = gui.GetRootWidget();
    auto bind = [this](GUI::Widget* widget, const std::string& event, GUI::SubscriberInterface* handler) {
        // Null widgets are skipped; each subscription is kept in m_connections.
        if (widget)
            m_connections.emplace_back(widget->SubscribeEvent(event, handler));
    };

    m_listWindow = findIn(root, "profiles_list");
    m_newButton = findIn(m_listWindow, "new_profile");
    m_deleteButton = findIn(m_listWindow, "del_profile");
    GUI::Widget* close = findIn(m_listWindow, "close");
    m_selectionFrame = findIn(m_listWindow, "selection");
    m_createWindow = findIn(root, "create_new_profile");
    m_okButton = findIn(m_createWindow, "btn_ok");
    GUI::Widget* cancel = findIn(m_createWindow, "btn_cancel");
    m_nameEditbox = findIn(m_createWindow, "name");
    m_confirmWindow = findIn(root, "confirm_profile_delete");
    GUI::Widget* yes = findIn(m_confirmWindow, "btn_yes");
    GUI::Widget* no = findIn(m_confirmWindow, "btn_no");
    m_confirmName = findIn(m_confirmWindow, "name");
    m_refusal = findIn(m_createWindow, "refused");

    if (m_listWindow) {
        // Children with tag 0 are not name lines; each other child's tag is rewritten to its index
        // in m_lines, which OnSelectLine reads back as the record index.
        for (GUI::Widget* child : m_listWindow->GetChildren()) {
            if (child->GetTag() == 0)
                continue;
            setProperty(child, "Tag", std::to_string(m_lines.size()));
            setProperty(child, "MultiClick", "1");
            m_lines.push_back(child);
            bind(child, GUI::Widget::EventMouseDown, &m_selectBinder);
            bind(child, GUI::Widget::EventDoubleClick, &m_acceptBinder);
        }
    }
    bind(m_newButton, GUI::Widget::EventClick, &m_newBinder);
    bind(m_deleteButton, GUI::Widget::EventClick, &m_askDeleteBinder);
    // Closing the list acts like double-clicking a line: both accept the selection.
    bind(close, GUI::Widget::EventClick, &m_acceptBinder);
    // OK and Cancel share one handler, told apart by their tag.
    bind(m_okButton, GUI::Widget::EventClick, &m_dialogButtonBinder);
    bind(cancel, GUI::Widget::EventClick, &m_dialogButtonBinder);
    bind(m_nameEditbox, GUI::Widget::EventTextChanged, &m_nameChangedBinder);
    bind(m_nameEditbox, GUI::Widget::EventKeyDown, &m_nameKeyBinder);
    bind(m_nameEditbox, GUI::Editbox::EventCharRefused, &m_nameRefusedBinder);
    bind(yes, GUI::Widget::EventClick, &m_deleteAnswerBinder);
    bind(no, GUI::Widget::EventClick, &m_deleteAnswerBinder);

    // Fonts of every widget that shows a name; a name character must be drawable by all of them.
    std::vector<const aFont*> fonts;
    auto fontOf = [&fonts](const GUI::Widget* widget) {
        if (widget && widget->GetFont())
            fonts.push_back(widget->GetFont());
    };
    fontOf(m_nameEditbox);
    fontOf(m_confirmName);
    for (const GUI::Widget* widget : m_lines)
        fontOf(widget);
    for (const GUI::Widget* widget : alsoShowingNames)
        fontOf(widget);
    m_nameCharacters = nameCharacters(fonts);
    // The confirm line's base size is kept, since ShowOnOneLine lowers the widget's own size for
    // long names.
    if (m_confirmName)
        m_confirmNameSize = m_confirmName->GetFontSize(true);

    // Names become file names: the box takes no more than the cap, and no
    // character the file or the fonts would lose.
    if (auto* box = dynamic_cast<GUI::Editbox*>(m_nameEditbox)) {
        // A limit of zero or below, or one above kMaxNameLength, is replaced by the cap.
        if (box->GetMaxLength() <= 0 || size_t(box->GetMaxLength()) > kMaxNameLength)
            setProperty(box, "MaxLength", std::to_string(kMaxNameLength));
        box->SetAllowedChars(m_nameCharacters);
    }
}

bool ProfilesManager::Open(bool onlyIfNone) {
    // Returns false while a dialog is already open.
    if (m_mode != MODE_IDLE)
        return false;
    // Open(false) with players shows the list; with no players either call opens the create dialog
    // in first-run mode; Open(true) with players does nothing.
    if (!onlyIfNone && !m_records.empty()) {
        // The list entry takes the current player's latest settings before it is shown.
        if (IsSelectionValid())
            m_records[m_selected] = m_settings;
        raiseAndShow(m_listWindow);
        UpdateDialog();
        m_mode = MODE_LIST;
        return true;
    }
    if (m_records.empty()) {
        OpenCreateDialog();
        m_mode = MODE_FIRST_RUN;
        return true;
    }
    return false;
}

void ProfilesManager::UpdateDialog() {
    // Records beyond the number of lines are neither shown nor selectable.
    const size_t shown = std::min(m_lines.size(), m_records.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i < shown)
            m_lines[i]->SetText(ansiToWide(m_records[i].name));
        m_lines[i]->SetVisible(i < shown);
    }
    // A selection outside the shown lines hides the frame.
    const bool framed = m_selected != kNone && m_selected < m_lines.size();
    if (m_selectionFrame) {
        if (framed)
            m_selectionFrame->SetAreaRect(m_lines[m_selected]->GetAreaRect());
        m_selectionFrame->SetVisible(framed);
    }
    // New needs a free line; Delete is enabled only with two or more shown players.
    if (m_newButton)
        m_newButton->SetEnabled(shown < m_lines.size());
    if (m_deleteButton)
        m_deleteButton->SetEnabled(shown > 1);
    // Each refresh also writes the profiles file.
    SaveProfiles();
}

void ProfilesManager::OpenCreateDialog() {
    ShowRefusal(false);
    raiseAndShow(m_createWindow);
    if (m_nameEditbox) {
        // The box starts empty and takes the focus so typing goes to it.
        m_nameEditbox->SetText(std::u16string());
        if (m_gui)
            m_gui->SetFocus(m_nameEditbox);
    }
}

bool ProfilesManager::OnNewProfile(const GUI::EventArgs&) {
    OpenCreateDialog();
    return true;
}

bool ProfilesManager::OnSelectLine(const GUI::EventArgs& args) {
    GUI::Widget* line = widgetOf(args);
    // The tag is the record index InitGui gave; a line without a record is ignored.
    if (!line || line->GetTag() < 0 || size_t(line->GetTag()) >= m_records.size())
        return true;
    m_selected = uint32_t(line->GetTag());
    if (m_selectionFrame)
        m_selectionFrame->SetAreaRect(line->GetAreaRect());
    return true;
}

bool ProfilesManager::OnAccept(const GUI::EventArgs&) {
    hide(m_listWindow);
    // Accepting makes the selected entry the current player.
    if (IsSelectionValid())
        m_settings = m_records[m_selected];
    m_mode = MODE_IDLE;
    return true;
}

bool ProfilesManager::OnDialogButton(const GUI::EventArgs& args) {
    GUI::Widget* button = widgetOf(args);
    // A tag above zero acts as Enter; any other button, or none, as Escape.
    HandleNameKey(button && button->GetTag() > 0 ? KEY_ENTER : KEY_ESCAPE);
    return true;
}

bool ProfilesManager::OnNameChanged(const GUI::EventArgs&) {
    // OK is enabled only while the name has a character other than a space.
    if (m_okButton && m_nameEditbox)
        m_okButton->SetEnabled(hasNonBlank(m_nameEditbox->GetText()));
    // A name that grew took a character (typed, pasted or from an input method).
    const size_t length = m_nameEditbox ? m_nameEditbox->GetText().size() : 0;
    // Compared with the previous length, so deleting never counts as taking a character.
    if (length > m_nameLength)
        m_tookThisKey = true;
    m_nameLength = length;
    return true;
}

bool ProfilesManager::OnNameKey(const GUI::EventArgs& args) {
    const auto* e = dynamic_cast<const GUI::KeybEventArgs*>(&args);
    if (!e)
        return true;
    // The box has handled the key (or the text an input method typed): the
    // refusal line goes once a key has given the box a character and none
    // it refused, when the line has been up long enough to be read.
    if (m_tookThisKey && !m_refusedThisKey) {
        m_refusalGoes = true;
        UpdateRefusal(0.0f);
    }
    // Cleared for the next key whatever happened to this one.
    m_tookThisKey = false;
    m_refusedThisKey = false;
    HandleNameKey(e->key);
    return true;
}

bool ProfilesManager::OnNameRefused(const GUI::EventArgs&) {
    // Marks this key as refused so OnNameKey keeps the line up.
    m_refusedThisKey = true;
    ShowRefusal(true);
    return true;
}

void ProfilesManager::ShowRefusal(bool shown) {
    // Showing or hiding restarts the read timer and cancels a pending removal.
    m_refusalShownFor = 0.0f;
    m_refusalGoes = false;
    if (m_refusal)
        m_refusal->SetVisible(shown);
}

void ProfilesManager::UpdateRefusal(float dt) {
    if (!m_refusal || !m_refusal->IsVisible())
        return;
    m_refusalShownFor += dt;
    // OnNameKey passes 0, so the line goes at once only if it has been shown long enough;
    // otherwise a later update with its dt removes it.
    if (m_refusalGoes && m_refusalShownFor >= kRefusalReadTime)
        ShowRefusal(false);
}

void ProfilesManager::HandleNameKey(uint32_t key) {
    // Keys reach the box while it has the focus, shown or not.
    if (m_createWindow && !m_createWindow->IsVisible())
        return;
    bool created = false;
    if (key == KEY_ENTER) {
        const std::u16string text = m_nameEditbox ? m_nameEditbox->GetText() : std::u16string();
        // With an OK button its enabled state decides; without one, any non-blank text.
        const bool okEnabled = m_okButton ? m_okButton->IsEnabled(true) : hasNonBlank(text);
        // The name is converted to the code page and trimmed; cutting it to kMaxNameLength may
        // leave a trailing space, hence the second trim.
        std::string name = trimBlanks(wideToAnsi(text));
        if (name.size() > kMaxNameLength)
            name = trimBlanks(name.substr(0, kMaxNameLength));
        // Nothing happens and the dialog stays open.
        if (!okEnabled || name.empty())
            return;
        const uint32_t found = FindProfile(name);
        // An existing name selects that player instead of adding a duplicate.
        if (found != kNone) {
            m_selected = found;
            if (m_mode == MODE_LIST)
                UpdateDialog(); // the frame follows the selection
        } else {
            ProfileRecord record;
            record.name = name;
            // A new player takes vsync and fullscreen from the current one; volumes and tips start
            // at ProfileRecord's defaults.
            record.vsync = m_settings.vsync;
            record.fullscreen = m_settings.fullscreen;
            m_selected = uint32_t(m_records.size());
            m_records.push_back(record);
            created = true;
        }
    } else if (key == KEY_ESCAPE) {
        if (m_mode == MODE_FIRST_RUN) {
            // Escape on first run makes the current settings the first player rather than leaving
            // the list empty.
            m_records.insert(m_records.begin(), m_settings);
            m_selected = 0;
            created = true;
        }
    } else {
        // Other keys leave the dialog open.
        return;
    }
    if (created) {
        const ProfileRecord& record = m_records[m_selected];
        a_log("Created new profile \"%s\"", NameForLog(record.name).c_str());
        // The new profile starts afresh; a saved game an earlier player of
        // that name left (their profile lost) is kept, not deleted. One that
        // cannot be moved aside stays where it is, and no save writes over
        // it (the save system refuses to, with a line).
        KeepFileAside(GetSaveFileName(record), "kept",
                      "ProfilesManager - the saved game of an earlier \"" + NameForLog(record.name) + "\"");
        if (m_mode == MODE_FIRST_RUN) {
            // First run ends with the new player current.
            m_settings = record;
            m_mode = MODE_IDLE;
        }
        UpdateDialog();
    }
    // Reached for Escape and for an accepted Enter, whether the name was found or created.
    CloseCreateDialog();
}

void ProfilesManager::CloseCreateDialog() {
    hide(m_createWindow);
    // The focus is dropped only if the box holds it, so keys stop reaching the hidden box.
    if (m_gui && m_nameEditbox && m_gui->GetFocusWidget() == m_nameEditbox)
        m_gui->SetFocus(nullptr);
}

bool ProfilesManager::OnAskDelete(const GUI::EventArgs&) {
    if (!IsSelectionValid())
        return true;
    // Shown at the stored base size, and smaller only if the name needs it.
    if (m_confirmName)
        ShowOnOneLine(m_confirmName, ansiToWide(m_records[m_selected].name), m_confirmNameSize);
    raiseAndShow(m_confirmWindow);
    return true;
}

bool ProfilesManager::OnDeleteAnswer(const GUI::EventArgs& args) {
    GUI::Widget* button = widgetOf(args);
    // A nonzero tag is Yes; No only hides the question.
    if (button && button->GetTag() != 0 && IsSelectionValid()) {
        const std::string name = m_records[m_selected].name;
        // The save file goes first, while the entry still gives its name.
        DeleteSaveFile(m_records[m_selected]);
        m_records.erase(m_records.begin() + m_selected);
        // E.g. with three players and the last selected, deleting it moves the selection to the
        // new last one, index 1.
        if (m_selected == m_records.size())
            m_selected = uint32_t(m_records.size()) - 1; // none when the list is empty
        a_log("Profile \"%s\" deleted", NameForLog(name).c_str());
        // Refreshing also writes the shortened list to the file.
        UpdateDialog();
    }
    hide(m_confirmWindow);
    return true;
}
