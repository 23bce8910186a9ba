// The clue-card room on its own: cards won by their names and conditions in
// section order, the owned cards in the slots with the glow, the zoom and
// the reveal of the card popup, and the room's saved record.

#include "room_alone.h"

#include "game/scenes/card_popup.h"
#include "game/scenes/card_room.h"
#include "game/scenes/clue_card.h"
#include "mirel/base/a_clock.h"
#include "mirel/gui/gui_event.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace scenetest;

namespace {

// Colours of the small pictures, the large pictures and the back picture that SetUp writes. Pixel
// checks compare against them, and each has a full 0xFF alpha.
constexpr uint32_t kSmallColour = 0xFF2040A0u;
constexpr uint32_t kLargeColour = 0xFF30C030u;
constexpr uint32_t kBackColour = 0xFF803020u;

// The large pictures are JPEG inside: their colour comes back within a few steps.
bool IsLarge(uint32_t argb) {
    // Only red and green are compared, each within 4 of kLargeColour, and alpha must be full. For
    // example, 0xFF33BD30 passes and 0xFF2040A0 fails.
    const int g = int((argb >> 8) & 0xFF);
    const int r = int((argb >> 16) & 0xFF);
    return (argb >> 24) == 0xFF && std::abs(g - 0xC0) <= 4 && std::abs(r - 0x30) <= 4;
}
// Slots: three of 40 x 60 in the window at (179, 0), and a label between.
constexpr int kSlotY = 100;
// These are offsets inside the card window. With the window at x 179, slot 0 covers screen x 279
// to 318 and y 100 to 159.
constexpr int kSlotX[3] = {100, 200, 300};

// Builds a level with five cards named in ImageList.txt and a card window of three slots and a
// popup. Each test then builds its card room through Cards().
class CardRoomTest : public RoomAlone {
protected:
    void SetUp() override {
        RoomAlone::SetUp();
        // Each card gets a 20 x 30 small PNG and a 100 x 150 large JNG, all of one colour. Each
        // picture is listed in ImageList.txt with the same two fields.
        const std::string cards = data + "images/cluecards/";
        std::filesystem::create_directories(cards + "large");
        std::string list;
        for (const char* name : {"quillby", "crane", "edith", "penhallow", "nell"}) {
            content::saveFile(cards + name + ".png",
                              content::writePng(content::Picture(20, 30, kSmallColour)));
            content::saveFile(cards + "large/" + name + ".jng",
                              content::writeJng(content::Picture(100, 150, kLargeColour)));
            list += std::string(name) + ".png 8888 8888\n";
        }
        content::saveFile(cards + "back.png", content::writePng(content::Picture(100, 150, kBackColour)));
        list += "back.png 8888 8888\n";
        gametest::WriteText(cards + "ImageList.txt", list);
        // Every slot is written with Tag 1. The slot test expects the room to number them 0 to 2
        // itself. The label sits between slot 0 and slot 1 so that a non-slot child comes between
        // them.
        std::string script = "widget card_room\n{\n AreaRect 179 0 845 768\n Visible 0\n";
        for (int i = 0; i < 3; ++i) {
            script += " widget slot" + std::to_string(i) + "\n {\n  AreaRect " + std::to_string(kSlotX[i]) +
                      " " + std::to_string(kSlotY) + " 40 60\n  Tag 1\n }\n";
            if (i == 0)
                script += " widget label\n {\n  AreaRect 0 0 10 10\n }\n";
        }
        script += " widget popup\n {\n  AreaRect 0 0 845 768\n  Visible 0\n }\n}\n";
        gui.LoadScript(script);
    }
    // The popup is closed first because it can hold a pointer to one of the room's cards
    // (GetCardPopupCard returns GetCards()[0]).
    void TearDown() override {
        CloseCardPopup();
        cardRoom.reset();
        RoomAlone::TearDown();
    }
    // The card room over the level's "CardsOrder"; its conditions look at the test room.
    CardRoom& Cards(const std::string& order) {
        // A second call replaces the previous card room. The test room is loaded only once.
        if (!room)
            Loaded();
        cardRoom = std::make_unique<CardRoom>(gui.images.get(), gui.sounds.get(), nullptr);
        // Only "harbour" and the card room's own name resolve. Every other room in a condition
        // finds nothing.
        cardRoom->SetRoomLookup([this](const std::string& name) -> Room* {
            if (name == "harbour")
                return room.get();
            if (name == CardRoom::kName)
                return cardRoom.get();
            return nullptr;
        });
        cardRoom->LoadResources(Level(TestRoomSection() + "[CardsOrder]\n" + order));
        return *cardRoom;
    }
    // A failed win gives "-", so steps compare plain strings.
    std::string Unlock(const std::string& name) {
        ClueCard* card = cardRoom->UnlockNextCard(name);
        return card ? card->GetName() : "-";
    }
    // The click is sent straight to the widget, with no cursor position or hit test.
    void Click(GUI::Widget* widget) {
        GUI::MouseEventArgs args;
        args.widget = widget;
        widget->LaunchEvent(GUI::Widget::EventClick, args);
    }
    // This is the centre of slot i on screen. For slot 1 that is (179 + 200 + 20, 100 + 30) =
    // (399, 130).
    uint32_t SlotPixel(int i) const {
        return gui.Pixel(uint32_t(179 + kSlotX[i] + 20), uint32_t(kSlotY + 30));
    }

    std::unique_ptr<CardRoom> cardRoom;
};

} // namespace

TEST_F(CardRoomTest, CardsAreWonByTheirNamesInSectionOrder) {
    CardRoom& cards =
        Cards("quillby = clockshop\ncrane = harbour\npenhallow = inn, harbour\nnell = Harbour\n");
    ASSERT_EQ(cards.GetDefinitions().size(), 4u);
    EXPECT_EQ(cards.GetDefinitions()[2].entries, (std::vector<std::string>{"inn", "harbour"}));
    struct Step {
        const char* name;
        const char* won;
    };
    const Step steps[] = {
        {"harbour", "crane"},                         // quillby is not allowed by the harbour
        {"harbour", "penhallow"},                     // a second call wins the next one that qualifies
        {"harbour", "-"},                             // "Harbour" is not "harbour"
        {"clockshop", "quillby"}, {"clockshop", "-"}, // owned cards are not won again
        {"Harbour", "nell"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Unlock(s.name), s.won);
    }
    ASSERT_EQ(cards.GetCards().size(), 4u);
    EXPECT_EQ(cards.GetCards()[0]->GetName(), "crane") << "the slots fill in the order won";
    EXPECT_EQ(cards.GetCards()[3]->GetName(), "nell");
    EXPECT_TRUE(cards.GetCards()[0]->GetImage().hasTexture());
    EXPECT_TRUE(cards.GetCards()[0]->GetBackImage().hasTexture());
}

TEST_F(CardRoomTest, ALongOrderWinsItsCardsInOrder) {
    std::string order;
    // Card i lists e(i % 3), all, and then e(i % 3) again. So "e1" wins card1, card4, and so on up
    // to card2998, and a repeated entry does not make a card win twice.
    for (int i = 0; i < 3000; ++i)
        order += "card" + std::to_string(i) + " = e" + std::to_string(i % 3) + ", all, e" +
                 std::to_string(i % 3) + "\n";
    CardRoom& cards = Cards(order);
    ASSERT_EQ(cards.GetDefinitions().size(), 3000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Unlock("e1"), "card" + std::to_string(3 * i + 1));
    EXPECT_EQ(Unlock("e1"), "-");
    EXPECT_EQ(Unlock("all"), "card0");
    EXPECT_EQ(Unlock("all"), "card2") << "card1 is owned";
    EXPECT_EQ(Unlock("e0"), "card3") << "card0 is owned";
    // Reset drops every owned card while keeping the definitions, so the order wins from its start
    // again.
    cards.Reset();
    EXPECT_EQ(Unlock("e1"), "card1") << "a new game owns nothing";
}

TEST_F(CardRoomTest, ACardHeldBackByItsConditionStaysInTurnAndALoadedRecordStartsTheOrderAgain) {
    // Cards of a name that can never be won lie between the others.
    std::string order = "crane = harbour +harbour.anchor\n";
    for (int i = 0; i < 200; ++i)
        order += "never" + std::to_string(i) + " = harbour +harbour.ghost\ncard" + std::to_string(i) +
                 " = harbour\n";
    CardRoom& cards = Cards(order);
    EXPECT_EQ(Unlock("harbour"), "card0") << "the anchor is not found yet";
    EXPECT_EQ(Unlock("harbour"), "card1");
    ASSERT_TRUE(Take("anchor"));
    // Crane was held back while card0 and card1 won. Once the anchor is taken it wins before
    // card2, so a held-back card keeps its place in the order.
    EXPECT_EQ(Unlock("harbour"), "crane") << "held back, not passed over for good";
    EXPECT_EQ(Unlock("harbour"), "card2");

    // A saved game owning only card1: crane and card0 are to win again, in order.
    std::vector<uint8_t> bytes;
    // The record holds a count of 1 and "card1", without the visit count that Save writes. The
    // steps below show it is still taken and resets which cards are owned.
    SaveWriter writer(bytes);
    writer.WriteU32(1);
    writer.WriteString("card1");
    SaveLoadSystem system(1);
    SaveReader reader(bytes.data(), bytes.size());
    cards.Load(system, reader);
    EXPECT_EQ(Unlock("harbour"), "crane");
    EXPECT_EQ(Unlock("harbour"), "card0");
    EXPECT_EQ(Unlock("harbour"), "card2") << "card1 is owned";
    for (int i = 3; i < 200; ++i)
        ASSERT_EQ(Unlock("harbour"), "card" + std::to_string(i));
    EXPECT_EQ(Unlock("harbour"), "-");
}

TEST_F(CardRoomTest, ConditionsNeedTheirItemFoundAndBadOnesAreLoggedAndDropped) {
    // Each condition is written "+room.item". A missing dot, an empty room or an empty item is
    // logged and dropped. Well-formed conditions that name no real item or room are kept, and they
    // just never hold.
    CardRoom& cards = Cards("crane = harbour +harbour.anchor\n"
                            "fenn = harbour +harbour.ghost\n"    // no such item
                            "nell = harbour +market.anchor\n"    // no such room
                            "marigold = harbour +#card_room.x\n" // not a hidden-object room
                            "edith = harbour +nodot +.anchor +harbour. +harbour.bottle\n");
    EXPECT_TRUE(log.has("CardRoom::LoadResources - condition error '+nodot'"));
    EXPECT_TRUE(log.has("CardRoom::LoadResources - condition error '+.anchor'"));
    EXPECT_TRUE(log.has("CardRoom::LoadResources - condition error '+harbour.'"));
    const CardRoom::CardDef& edith = cards.GetDefinitions()[4];
    EXPECT_EQ(edith.entries, (std::vector<std::string>{"harbour"})) << "the bad ones leave the plain names";
    ASSERT_EQ(edith.conditions.size(), 1u);
    EXPECT_EQ(edith.conditions[0].room, "harbour");
    EXPECT_EQ(edith.conditions[0].item, "bottle");

    EXPECT_EQ(Unlock("harbour"), "-") << "nothing is found yet";
    ASSERT_TRUE(Take("anchor"));
    EXPECT_EQ(Unlock("harbour"), "crane");
    EXPECT_EQ(Unlock("harbour"), "-");
    ASSERT_TRUE(Take("bottle"));
    EXPECT_EQ(Unlock("harbour"), "edith");
    EXPECT_EQ(Unlock("harbour"), "-") << "fenn, nell and marigold can never be won";
}

TEST_F(CardRoomTest, AnItemFoundForGoodInAnEarlierLevelCounts) {
    // The anchor is found once for all levels.
    const std::string items = data + "rooms/harbour/items.ini";
    std::string text;
    {
        const gametest::Bytes bytes = gametest::ReadBytes(items);
        text.assign(bytes.begin(), bytes.end());
    }
    // The 9 bytes replaced are exactly "[anchor]\n". Inserting FindOnce after the header marks the
    // anchor as found for every level.
    text.replace(text.find("[anchor]\n"), 9, "[anchor]\nFindOnce = 1\n");
    gametest::WriteText(items, text);
    Loaded();
    room->Enter(nullptr);
    ASSERT_TRUE(Take("anchor"));
    // Completing the level keeps the anchor as found. The reload then leaves it out of the active
    // list, yet ConditionHolds still reports it found.
    room->OnLevelComplete();
    // The next level draws its list without the anchor.
    room->LoadResources(Level(TestRoomSection()));
    ASSERT_EQ(Active("anchor"), nullptr);
    CardRoom& cards = Cards("crane = harbour +harbour.anchor\nfenn = harbour +harbour.bottle\n");
    EXPECT_TRUE(cards.ConditionHolds(CardRoom::Condition{"harbour", "anchor"}));
    EXPECT_FALSE(cards.ConditionHolds(CardRoom::Condition{"harbour", "bottle"}));
    EXPECT_EQ(Unlock("harbour"), "crane");
}

TEST_F(CardRoomTest, SlotsDrawTheOwnedCardsAndGlowUnderTheMouse) {
    CardRoom& cards = Cards("crane = harbour\nnell = harbour\n");
    // Three slots come from slot0 to slot2. The label in between is not counted.
    ASSERT_EQ(cards.GetSlots().size(), 3u) << "the label is no slot";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(cards.GetSlots()[i]->GetTag(), int32_t(i));
    Unlock("harbour");
    Unlock("harbour");
    cards.Enter(nullptr);
    EXPECT_TRUE(cards.GetWindow()->IsVisible());
    EXPECT_FALSE(cards.GetPopup()->IsVisible());
    // The cursor at (5, 700) lies over no slot, so no glow is drawn.
    gui.SetCursor(5, 700);
    gui.Frame();
    EXPECT_EQ(SlotPixel(0), kSmallColour);
    EXPECT_EQ(SlotPixel(1), kSmallColour);
    EXPECT_EQ(SlotPixel(2), 0xFF000000u) << "an empty slot";

    gui.SetCursor(179 + kSlotX[1] + 5, kSlotY + 5);
    gui.Frame();
    const uint32_t glow = SlotPixel(1);
    EXPECT_EQ(SlotPixel(0), kSmallColour);
    // The glow raises red and green and leaves blue as it was, which is how it adds yellow.
    EXPECT_GT((glow >> 16) & 0xFF, (kSmallColour >> 16) & 0xFF) << "a faint yellow added";
    EXPECT_GT((glow >> 8) & 0xFF, (kSmallColour >> 8) & 0xFF);
    EXPECT_EQ(glow & 0xFF, kSmallColour & 0xFF);
}

TEST_F(CardRoomTest, ASlotClickZoomsItsCardAndThePopupClickClosesIt) {
    CardRoom& cards = Cards("crane = harbour\nnell = harbour\n");
    Unlock("harbour");
    Unlock("harbour");
    cards.Enter(nullptr);
    GUI::Widget* slot = cards.GetSlots()[0];
    // Slot 2 has no card, so clicking it opens nothing.
    Click(cards.GetSlots()[2]);
    EXPECT_EQ(cards.GetZoomedCard(), nullptr) << "an empty slot";
    Click(slot);
    ASSERT_EQ(cards.GetZoomedCard(), cards.GetCards()[0]);
    EXPECT_EQ(GetCardPopupCard(), cards.GetCards()[0]);
    EXPECT_TRUE(IsCardPopupZoom());
    // A zoom runs at speed 4, so UpdateCardPopup(0.125) below gives 0.125 x 4 = 0.5.
    EXPECT_FLOAT_EQ(GetCardPopupSpeed(), 4.0f);
    EXPECT_TRUE(cards.GetPopup()->IsVisible());
    EXPECT_TRUE(cards.GetCards()[0]->GetLargeImage().hasTexture());
    // At progress 0 the large picture covers the slot at the slot's size: the
    // slot itself no longer draws its card.
    gui.SetCursor(5, 700);
    gui.Frame(0.0f);
    EXPECT_TRUE(IsLarge(SlotPixel(0)));
    // This pixel is 25 right of the slot's centre and lies outside its 40-wide area. It stays
    // black, so at progress 0 the large picture is drawn at the slot's size, not at its own 100
    // width.
    EXPECT_EQ(gui.Pixel(uint32_t(179 + kSlotX[0] + 20 + 25), uint32_t(kSlotY + 30)), 0xFF000000u);
    UpdateCardPopup(0.125f);
    EXPECT_FLOAT_EQ(GetCardPopupProgress(), 0.5f);
    UpdateCardPopup(1.0f);
    EXPECT_FLOAT_EQ(GetCardPopupProgress(), 1.0f) << "capped";
    // Now drawn at (601, 384) at full size: 100 x 150.
    gui.Frame(0.0f);
    // The window centre is (179 + 845 / 2, 768 / 2), about (601, 384). A pixel 45 left of it falls
    // inside the 100 x 150 picture and one 55 left falls outside.
    EXPECT_TRUE(IsLarge(gui.Pixel(601 - 45, 384 - 70)));
    EXPECT_EQ(gui.Pixel(601 - 55, 384), 0xFF000000u);

    Click(slot);
    EXPECT_FLOAT_EQ(GetCardPopupProgress(), 1.0f) << "the zoomed card's slot does nothing";
    Click(cards.GetPopup());
    EXPECT_EQ(cards.GetZoomedCard(), nullptr);
    EXPECT_EQ(GetCardPopupCard(), nullptr);
    EXPECT_FALSE(cards.GetPopup()->IsVisible());
    EXPECT_FALSE(cards.GetCards()[0]->GetLargeImage().hasTexture()) << "released with the popup";
}

TEST(CardPopupGeometry, TheRevealRisesTurnsOverAndDims) {
    struct Case {
        float p;
        float x, y, scaleX, scaleY, rotation;
        bool back;
        uint8_t dim;
    };
    const float pi = 3.14159265f;
    const float r25 = std::sin(pi / 8.0f), r50 = std::sin(pi / 4.0f), r75 = std::sin(3.0f * pi / 8.0f);
    const Case cases[] = {
        {0.0f, 512.0f, 768.0f, 0.0f, 0.0f, -pi / 2.0f, true, 0},
        {0.25f, 512.0f, 768.0f - 384.0f * r25, r25, r25 * 0.5f, -pi * 3.0f / 8.0f, true, 38},
        {0.5f, 512.0f, 768.0f - 384.0f * r50, r50, 0.0f, -pi / 4.0f, false, 77},
        {0.75f, 512.0f, 768.0f - 384.0f * r75, r75, r75 * 0.5f, -pi / 8.0f, false, 115},
        {1.0f, 512.0f, 384.0f, 1.0f, 1.0f, 0.0f, false, 153},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        // The table shows the reveal over p. The card rises from y = 2 x 384 to 384 as sin(p x pi
        // / 2), and scaleX follows the same sine. The back shows before p = 0.5, where scaleY is 0
        // as the face turns over. Rotation goes from -pi/2 to 0, and dim rounds 153 x p, so 0.5
        // gives 76.5 and then 77.
        const CardPopupPose pose = CardRevealPose(c.p, 512.0f, 384.0f);
        EXPECT_NEAR(pose.x, c.x, 1e-3f);
        EXPECT_NEAR(pose.y, c.y, 1e-3f);
        EXPECT_NEAR(pose.scaleX, c.scaleX, 1e-4f);
        EXPECT_NEAR(pose.scaleY, c.scaleY, 1e-4f);
        EXPECT_NEAR(pose.rotation, c.rotation, 1e-5f);
        EXPECT_EQ(pose.back, c.back);
        EXPECT_EQ(pose.dim, c.dim);
    }
    // The zoom pose moves halfway from (120, 130) to (601, 384), giving (360.5, 257). Its scale
    // goes from 0.25 to 1, so at 0.5 it is 0.25 + 0.75 x 0.5 = 0.625, and there is no dim and no
    // back.
    const CardPopupPose zoom = CardZoomPose(0.5f, 120.0f, 130.0f, 601.0f, 384.0f, 0.25f);
    EXPECT_FLOAT_EQ(zoom.x, 360.5f);
    EXPECT_FLOAT_EQ(zoom.y, 257.0f);
    EXPECT_FLOAT_EQ(zoom.scaleX, 0.625f);
    EXPECT_FLOAT_EQ(zoom.scaleY, 0.625f);
    EXPECT_EQ(zoom.dim, 0);
    EXPECT_FALSE(zoom.back);
}

namespace {

// A clock that moves a quarter of a second whenever it is read.
class SlowClock : public aManualClock {
public:
    // Every read advances the clock 0.25 s, so loading the large picture inside ShowCardPopup
    // takes a measurable time.
    int64_t counter() override {
        advance(0.25);
        return aManualClock::counter();
    }
};

} // namespace

TEST_F(CardRoomTest, TheRevealKeepsTheLoadOfItsPictureOutOfItsAnimation) {
    CardRoom& cards = Cards("crane = harbour\n");
    ClueCard* card = cards.UnlockNextCard("harbour");
    ASSERT_NE(card, nullptr);
    SlowClock slow;
    a_setClock(&slow);
    ShowCardPopup(card);
    // The test clock is put back at once, so only the load ran on the slow clock.
    a_setClock(&gui.clock);
    EXPECT_FALSE(IsCardPopupZoom());
    EXPECT_FLOAT_EQ(GetCardPopupSpeed(), 1.0f);
    const float load = GetCardPopupLoadTime();
    ASSERT_GT(load, 0.0f);
    // The reveal runs at speed 1. The first update subtracts the load time from its step, so load
    // + 0.1 moves the progress by only 0.1 and then clears the load time.
    UpdateCardPopup(load + 0.1f);
    EXPECT_NEAR(GetCardPopupProgress(), 0.1f, 1e-4f) << "the frame that held the load moves on by the rest";
    EXPECT_FLOAT_EQ(GetCardPopupLoadTime(), 0.0f);
    UpdateCardPopup(0.2f);
    EXPECT_NEAR(GetCardPopupProgress(), 0.3f, 1e-4f);
    // Still turning: the back shows, rising from the bottom.
    const CardPopupPose early = CardRevealPose(GetCardPopupProgress(), 512.0f, 384.0f);
    ASSERT_TRUE(early.back);
    // At progress 0.3 the pose still shows the back, so the pixel at its centre is the back
    // picture's colour.
    gui.DrawFrame([] { DrawCardPopup(); });
    EXPECT_EQ(gui.Pixel(uint32_t(early.x), uint32_t(early.y)), kBackColour);

    // At the end the screen is dimmed and the front is up at (512, 384).
    UpdateCardPopup(1.0f);
    gui.DrawFrame([] { DrawCardPopup(); });
    EXPECT_TRUE(IsLarge(gui.Pixel(512, 384)));
    // A corner far from the card is expected black once the reveal ends.
    EXPECT_EQ(gui.Pixel(10, 10), 0xFF000000u);
    CloseCardPopup();
    EXPECT_FALSE(card->GetLargeImage().hasTexture());
}

TEST_F(CardRoomTest, TheRecordHoldsTheOwnedCardsInOrder) {
    CardRoom& cards = Cards("crane = harbour\nnell = harbour\npenhallow = harbour\n");
    for (int i = 0; i < 3; ++i)
        Unlock("harbour");
    std::vector<uint8_t> bytes;
    SaveLoadSystem system(1);
    SaveWriter writer(bytes);
    cards.Save(system, writer);
    // The record is the u32 count, then "crane", "nell" and "penhallow" each followed by a 0 byte,
    // then a u32 visit count: 4 + 6 + 5 + 10 + 4 = 29 bytes.
    const size_t own = 4 + (5 + 1) + (4 + 1) + (9 + 1);
    ASSERT_EQ(bytes.size(), own + 4) << "the count, the names with their NULs, then the visit count";
    EXPECT_EQ(bytes[0], 3);

    // This room has no lookup and never ran LoadResources, yet Load still builds its cards with
    // their images.
    CardRoom other(gui.images.get(), gui.sounds.get(), nullptr);
    SaveReader reader(bytes.data(), bytes.size());
    other.Load(system, reader);
    ASSERT_EQ(other.GetCards().size(), 3u);
    EXPECT_EQ(other.GetCards()[0]->GetName(), "crane");
    EXPECT_EQ(other.GetCards()[2]->GetName(), "penhallow");
    EXPECT_TRUE(other.GetCards()[1]->GetImage().hasTexture());

    // A count beyond the record, and a name without its end.
    std::vector<uint8_t> huge = bytes;
    // The top byte of the little-endian count becomes 0x7F, making the count 0x7F000003. That is
    // far more names than the record holds, so the whole record is refused.
    huge[3] = 0x7F;
    SaveReader hugeReader(huge.data(), huge.size());
    other.Load(system, hugeReader);
    EXPECT_EQ(other.GetCards().size(), 3u) << "a bad record changes nothing";
    EXPECT_TRUE(log.has("CardRoom::Load - bad record, cards not taken"));
    // Eight bytes keep the count and "cran" without its 0 byte, so the first name never ends and
    // the owned cards stay as they were.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8);
    SaveReader cutReader(cut.data(), cut.size());
    other.Load(system, cutReader);
    EXPECT_EQ(other.GetCards().size(), 3u);

    other.Reset();
    EXPECT_TRUE(other.GetCards().empty());
}
