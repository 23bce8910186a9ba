/*
 * A room that shows the player's clue cards in GUI slots, with a popup that zooms one card.
 * LoadResources reads the "CardsOrder" section: each key defines a card, with entry names and
 * "+room.item" conditions. Conditions are merged into shared ids, and each entry name gets a walk
 * over the definitions that list it. UnlockNextCard follows the walk for one entry. It drops
 * definitions that are already owned or can never be met, skips those not met yet, and turns the
 * first one that is met into a new owned card. Owned cards are saved by name and rebuilt on load.
 */
#include "game/scenes/card_room.h"

#include "game/game_services.h"
#include "game/scenes/card_popup.h"
#include "game/scenes/clue_card.h"
#include "game/scenes/spy_room.h"
#include "mirel/base/a_format.h"
#include "mirel/base/a_log.h"
#include "mirel/gfx/a_graphserver.h"
#include "mirel/gfx/a_imagemanager.h"
#include "mirel/gui/gui_draw.h"
#include "mirel/gui/gui_server.h"
#include "mirel/gui/gui_widget.h"
#include "mirel/util/a_optionsfile.h"

#include <algorithm>
#include <cstdio>

namespace {

void setTag(GUI::Widget* widget, int32_t tag) {
    widget->BeginFillProperties();
    widget->Set("Tag", a_format("%d", {tag}));
    widget->Set("NotifyRender", "1");
    widget->EndFillProperties();
}

aRect screenRect(const GUI::Widget* widget) {
    return aRect(int16_t(widget->GetAbsoluteX()), int16_t(widget->GetAbsoluteY()), widget->GetWidth(),
                 widget->GetHeight());
}

} // namespace

CardRoom::CardRoom(aImageManager* images, aSoundManager* sounds, GameServices* game)
    : Room(kName, images, sounds, game) {
    // This default looks rooms up through the application; SetRoomLookup can replace it.
    m_lookup = [this](const std::string& name) { return m_app ? m_app->FindRoom(name) : nullptr; };
    if (m_images)
        m_images->loadList(kImageList, kImageGroup);
    GUI::Server* gui = GUI::Server::getSingletonPtr();
    GUI::Widget* root = gui ? gui->GetRootWidget() : nullptr;
    m_window = root ? root->FindChild("card_room", true) : nullptr;
    if (!m_window) {
        a_log("CardRoom::CardRoom - window 'card_room' not found");
        return;
    }
    // Each child tagged 1 becomes a slot and is retagged with its index, which SlotCard reads as a
    // card index. The third such child gets Tag 2 and shows the third owned card.
    for (GUI::Widget* child : m_window->GetChildren()) {
        if (child->GetTag() != 1)
            continue;
        setTag(child, int32_t(m_slots.size()));
        m_slots.push_back(child);
        m_connections.emplace_back(child->SubscribeEvent(GUI::Widget::EventEndRender, &m_slotRenderBinder));
        m_connections.emplace_back(child->SubscribeEvent(GUI::Widget::EventClick, &m_slotClickBinder));
    }
    m_popup = m_window->FindChild("popup", true);
    if (m_popup) {
        m_popup->BeginFillProperties();
        m_popup->Set("NotifyRender", "1");
        m_popup->EndFillProperties();
        m_connections.emplace_back(
            m_popup->SubscribeEvent(GUI::Widget::EventEndRender, &m_popupRenderBinder));
        m_connections.emplace_back(m_popup->SubscribeEvent(GUI::Widget::EventClick, &m_popupClickBinder));
    }
}

CardRoom::~CardRoom() {
    // Connections are dropped before the cards are deleted, so no render or click handler can
    // reach a deleted card.
    m_connections.clear();
    ClearCards();
}

void CardRoom::OwnedCards::Add(ClueCard* card) {
    m_cards.push_back(card);
    m_names.insert(card->GetName());
}

void CardRoom::OwnedCards::Clear() {
    for (ClueCard* card : m_cards)
        delete card;
    m_cards.clear();
    m_names.clear();
}

void CardRoom::ClearCards() {
    const std::vector<ClueCard*>& cards = m_owned.Cards();
    // The popup is closed only when it shows one of the cards about to be deleted.
    if (GetCardPopupCard() && std::find(cards.begin(), cards.end(), GetCardPopupCard()) != cards.end())
        CloseCardPopup();
    m_zoomed = nullptr;
    m_owned.Clear();
    // A definition left behind as owned may be won again.
    m_walksFresh = false;
}

void CardRoom::Load(SaveLoadSystem& system, SaveReader& record) {
    uint32_t count = 0;
    // Each name takes at least its NUL: a count beyond the record is a bad record.
    if (!record.ReadU32(count) || count > record.GetRemaining()) {
        a_log("CardRoom::Load - bad record, cards not taken");
        return;
    }
    // All names are read before any card changes, so a bad record leaves the owned cards
    // untouched.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!record.ReadString(name)) {
            a_log("CardRoom::Load - bad record, cards not taken");
            return;
        }
        names.push_back(name);
    }
    ClearCards();
    for (const std::string& name : names)
        m_owned.Add(new ClueCard(name, m_images));
    // Room's own data follows the names, in the same order that Save writes them.
    Room::Load(system, record);
}

void CardRoom::Save(SaveLoadSystem& system, SaveWriter& record) {
    record.WriteU32(uint32_t(m_owned.Cards().size()));
    for (const ClueCard* card : m_owned.Cards())
        record.WriteString(card->GetName());
    Room::Save(system, record);
}

void CardRoom::LoadResources(const aOptionsFile& level) {
    Room::LoadResources(level);
    m_background = m_images ? m_images->getImage("background", m_name) : nullptr;
    m_definitions.clear();
    m_conditions.clear();
    m_conditionsOf.clear();
    m_walks.clear();
    m_walksFresh = false;
    aOptionsFile file(level);
    if (!file.setSection("CardsOrder"))
        return;
    std::map<std::pair<std::string, std::string>, size_t> conditionIds;
    for (file.firstKey(); !file.isKeyEnd(); file.nextKey()) {
        CardDef def;
        def.name = file.getKeyName();
        std::vector<std::string> words;
        file.getStringList("CardsOrder", def.name, words);
        for (const std::string& word : words) {
            // A word that does not start with '+' is an entry name whose walk can unlock this
            // card.
            if (word.empty() || word[0] != '+') {
                def.entries.push_back(word);
                continue;
            }
            char room[51] = {};
            char item[51] = {};
            // The room is the text up to the first '.' and the item is the rest, each up to 50
            // bytes. For example, "+hall.key" gives room "hall" and item "key".
            if (std::sscanf(word.c_str(), "+%50[^.].%50s", room, item) == 2)
                def.conditions.push_back(Condition{room, item});
            else
                a_log("CardRoom::LoadResources - condition error '%s'", word.c_str());
        }
        for (const std::string& entry : def.entries) {
            std::vector<size_t>& places = m_walks[entry].places;
            // Definitions are appended in order, so checking only the last place keeps a
            // definition from being listed twice when an entry repeats.
            if (places.empty() || places.back() != m_definitions.size())
                places.push_back(m_definitions.size());
        }
        // m_conditionsOf is indexed like m_definitions: one list of condition ids for each
        // definition.
        std::vector<size_t>& ids = m_conditionsOf.emplace_back();
        for (const Condition& c : def.conditions) {
            // The same room and item always get the same id, so its checks are cached once and
            // shared by every definition that uses it.
            const auto [it, added] =
                conditionIds.emplace(std::make_pair(c.room, c.item), m_conditions.size());
            if (added)
                m_conditions.push_back(c);
            ids.push_back(it->second);
        }
        m_definitions.push_back(std::move(def));
    }
}

void CardRoom::SetRoomLookup(RoomLookup lookup) {
    m_lookup = std::move(lookup);
    m_walksFresh = false;
}

void CardRoom::RestartWalks() {
    for (auto& [name, walk] : m_walks) {
        // Each walk is a singly linked list over its place indexes: next[i] = i + 1, and
        // places.size() marks the end.
        walk.next.resize(walk.places.size());
        for (size_t i = 0; i < walk.next.size(); ++i)
            walk.next[i] = i + 1;
        walk.head = 0;
    }
    // -1 means a condition's possibility has not been worked out yet; m_askedIn starts at 0 so
    // that no condition is cached for a call.
    m_possible.assign(m_conditions.size(), -1);
    m_askedIn.assign(m_conditions.size(), 0);
    m_held.assign(m_conditions.size(), false);
    m_walksFresh = true;
}

bool CardRoom::ConditionPossible(size_t id) {
    // Possibility is worked out once per restart: the room must exist, be a hidden-object room and
    // have the item at all.
    if (m_possible[id] < 0) {
        const Condition& c = m_conditions[id];
        Room* room = m_lookup ? m_lookup(c.room) : nullptr;
        m_possible[id] = room && room->IsKind(KIND_HIDDEN_OBJECT) &&
                         static_cast<const SpyRoom*>(room)->FindItem(c.item, false) != nullptr;
    }
    return m_possible[id] != 0;
}

bool CardRoom::ConditionsHold(size_t place) {
    for (size_t id : m_conditionsOf[place]) {
        // A cache stamped with m_call, so a condition shared by several definitions is checked
        // once per UnlockNextCard call.
        if (m_askedIn[id] != m_call) {
            m_askedIn[id] = m_call;
            m_held[id] = ConditionHolds(m_conditions[id]);
        }
        if (!m_held[id])
            return false;
    }
    return true;
}

void CardRoom::Reset() {
    Room::Reset();
    ClearCards();
}

void CardRoom::Draw() {
    if (m_background)
        m_background->drawAt(float(SpyRoom::kPlayfieldLeft), 0.0f, 0xFFFFFFFFu);
}

void CardRoom::Enter(aSound* defaultSound) {
    Room::Enter(defaultSound);
    if (m_window)
        m_window->SetVisible(true);
    if (m_popup)
        m_popup->SetVisible(false);
    m_zoomed = nullptr;
    if (m_owned.Cards().empty() && m_app)
        m_app->ShowMessageBox("msgbox_text", GameServices::ACTION_NONE, "card_room_empty", nullptr, nullptr);
}

void CardRoom::Leave(aSound* defaultSound) {
    Room::Leave(defaultSound);
    if (m_window)
        m_window->SetVisible(false);
    CloseCardPopup();
    m_zoomed = nullptr;
}

bool CardRoom::ConditionHolds(const Condition& c) const {
    Room* room = m_lookup ? m_lookup(c.room) : nullptr;
    if (!room || !room->IsKind(KIND_HIDDEN_OBJECT))
        return false;
    const auto* spy = static_cast<const SpyRoom*>(room);
    // Found in this level...
    if (const SpyItem* active = spy->FindItem(c.item, true))
        if (active->IsFound())
            return true;
    // ...or for good in an earlier one.
    const SpyItem* item = spy->FindItem(c.item, false);
    if (!item)
        return false;
    const std::vector<uint8_t>& marks = spy->GetMarks();
    // The bounds check means an item whose mark lies outside the marks counts as not held.
    const size_t mark = size_t(item->markIndex);
    return mark < marks.size() && marks[mark] == SpyRoom::MARK_GONE;
}

ClueCard* CardRoom::UnlockNextCard(const std::string& name) {
    const auto found = m_walks.find(name);
    if (found == m_walks.end())
        return nullptr;
    // Walks are rebuilt lazily after LoadResources, ClearCards or a new lookup.
    if (!m_walksFresh)
        RestartWalks();
    ++m_call;
    EntryWalk& walk = found->second;
    // `link` is where the place being looked at is linked from.
    for (size_t* link = &walk.head; *link < walk.places.size();) {
        const size_t i = *link;
        const size_t place = walk.places[i];
        const CardDef& def = m_definitions[place];
        const std::vector<size_t>& conditions = m_conditionsOf[place];
        // A definition that is owned or has a condition that can never be met is unlinked until
        // the walks restart.
        if (m_owned.Has(def.name) || !std::all_of(conditions.begin(), conditions.end(),
                                                  [&](size_t id) { return ConditionPossible(id); })) {
            *link = walk.next[i];
            continue;
        }
        if (!ConditionsHold(place)) {
            link = &walk.next[i];
            continue;
        }
        *link = walk.next[i];
        m_owned.Add(new ClueCard(def.name, m_images));
        return m_owned.Cards().back();
    }
    return nullptr;
}

ClueCard* CardRoom::SlotCard(const GUI::EventArgs& args, GUI::Widget** slot) const {
    const auto& e = static_cast<const GUI::WidgetEventArgs&>(args);
    if (!e.widget)
        return nullptr;
    const int32_t index = e.widget->GetTag();
    const std::vector<ClueCard*>& cards = m_owned.Cards();
    if (index < 0 || size_t(index) >= cards.size())
        return nullptr;
    if (slot)
        *slot = e.widget;
    ClueCard* card = cards[size_t(index)];
    // The zoomed card's slot draws nothing and ignores clicks while the popup shows that card.
    return card == m_zoomed ? nullptr : card;
}

bool CardRoom::OnSlotRender(const GUI::EventArgs& args) {
    GUI::Widget* slot = nullptr;
    ClueCard* card = SlotCard(args, &slot);
    if (!card)
        return true;
    const aImage& image = card->GetImage();
    const aRect source(0, 0, int16_t(image.getWidth()), int16_t(image.getHeight()));
    const aRect dest = screenRect(slot);
    GUI::DrawImageStretched(&image, source, dest, 0xFFFFFFFFu);
    GUI::Server* gui = GUI::Server::getSingletonPtr();
    // The slot under the mouse is drawn a second time in kGlowColour with blend mode 1, and the
    // mode is set back to 0 afterwards.
    if (gui && gui->GetMouseWidget() == slot) {
        aGraphServer* gs = aImage::getGraphServer();
        if (gs)
            gs->setBlendMode(1);
        GUI::DrawImageStretched(&image, source, dest, kGlowColour);
        if (gs)
            gs->setBlendMode(0);
    }
    return true;
}

bool CardRoom::OnSlotClick(const GUI::EventArgs& args) {
    GUI::Widget* slot = nullptr;
    ClueCard* card = SlotCard(args, &slot);
    if (!card)
        return true;
    // Storing the zoomed card hides it in its slot through SlotCard until the popup is clicked.
    m_zoomed = card;
    ShowCardZoom(card, screenRect(slot));
    if (m_popup)
        m_popup->SetVisible(true);
    return true;
}

bool CardRoom::OnPopupRender(const GUI::EventArgs&) {
    DrawCardPopup();
    return true;
}

bool CardRoom::OnPopupClick(const GUI::EventArgs&) {
    CloseCardPopup();
    m_zoomed = nullptr;
    if (m_popup)
        m_popup->SetVisible(false);
    return true;
}
