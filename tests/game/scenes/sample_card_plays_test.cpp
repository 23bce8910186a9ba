// The sample game's clue cards over every way through its eight chapters:
// in each chapter the rooms are completed one at a time in every order, and
// any choice of up to "RandomLeft" rooms stays incomplete (the chapter's goal
// forgives that many items). The built level files are read by the game's
// own rooms: each chapter's rooms draw their lists, the card room reads the
// chapter's "CardsOrder", and every completed room asks it for the next card.
// A condition "+room.item" holds once its room is complete in the chapter;
// at a chapter's end every clue of its rooms is found, so the game keeps it
// for good in later chapters. Every card the game has a picture for must be
// won by the end of the last chapter, whatever the play.

#include "sample_rooms.h"

#include "game/save/save_load.h"
#include "game/save/save_record.h"
#include "game/scenes/card_room.h"
#include "game/scenes/clue_card.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/util/a_stringlist.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

using namespace scenetest;

namespace {

constexpr int kChapters = 8;

// A room of the sample game as a chapter leaves it: complete, or with items
// still to find.
class PlayedRoom : public SpyRoom {
public:
    explicit PlayedRoom(const std::string& name) : SpyRoom(name, nullptr, nullptr, nullptr) {}

    // The chapter's list drawn, nothing found yet.
    void Begin(const aOptionsFile& level) {
        LoadResources(level);
        m_toFind.clear();
        for (const SpyItem& item : m_activeItems)
            m_toFind.push_back(item.remaining);
        SetComplete(false);
    }
    void SetComplete(bool complete) {
        for (size_t i = 0; i < m_activeItems.size(); ++i)
            m_activeItems[i].remaining = complete ? 0 : m_toFind[i];
    }
    // The chapter's goal: every clue is found, whatever else stays; then the chapter ends.
    void End() {
        SetComplete(false);
        for (SpyItem& item : m_activeItems) {
            if (item.clue)
                item.remaining = 0;
        }
        m_visitCount = std::max<uint32_t>(m_visitCount, 1);
        OnLevelComplete();
    }

private:
    std::vector<int32_t> m_toFind;
};

// The cards owned after some plays of the chapters so far, how many plays
// lead there and the first of them.
struct Outcome {
    uint64_t plays = 0;
    std::string example;
};
using Owned = std::set<std::string>;

std::string LevelPath(int chapter) {
    return std::string("data:levels/0") + char('0' + chapter) + ".ini";
}

class SampleCardPlays : public ::testing::Test {
protected:
    void SetUp() override {
        if (BuiltData().empty() || !std::filesystem::exists(BuiltData() + "levels/01.ini"))
            GTEST_SKIP() << "the built program folder is not there";
        files = std::make_unique<gametest::FileServerFixture>(gametest::Scratch());
        files->server->setAssign("data", BuiltData());
    }

    // The card room made to own these cards, through its saved record.
    void Own(CardRoom& cards, const Owned& owned) {
        std::vector<uint8_t> record;
        SaveWriter writer(record);
        writer.WriteU32(uint32_t(owned.size()));
        for (const std::string& name : owned)
            writer.WriteString(name);
        SaveLoadSystem system(1);
        SaveReader reader(record.data(), record.size());
        cards.Load(system, reader);
    }

    std::unique_ptr<gametest::FileServerFixture> files;
};

} // namespace

TEST_F(SampleCardPlays, EveryCardIsWonByTheLastChapterInEveryPlay) {
    // The cards: every picture of the card list but the shared back.
    std::vector<std::string> all;
    aStringList list("data:images/cluecards/ImageList.txt");
    for (list.begin(); !list.isEnd(); list.next()) {
        const std::string name = list.current().substr(0, list.current().find_first_of(" \t."));
        if (!name.empty() && name != "back")
            all.push_back(name);
    }
    ASSERT_EQ(all.size(), 12u);

    std::map<std::string, std::unique_ptr<PlayedRoom>> rooms;
    CardRoom cards(nullptr, nullptr, nullptr);
    cards.SetRoomLookup([&](const std::string& name) -> Room* {
        const auto it = rooms.find(name);
        return it == rooms.end() ? nullptr : it->second.get();
    });

    std::map<Owned, Outcome> outcomes{{Owned(), Outcome{1, std::string()}}};
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        const aOptionsFile level(LevelPath(chapter));
        std::vector<std::string> names;
        for (const std::string& section : level.getSectionNames()) {
            if (section.rfind("Room.", 0) == 0)
                names.push_back(section.substr(5));
        }
        ASSERT_FALSE(names.empty()) << "chapter " << chapter;
        for (const std::string& name : names) {
            std::unique_ptr<PlayedRoom>& room = rooms[name];
            if (!room)
                room = std::make_unique<PlayedRoom>(name);
            room->Begin(level);
        }
        cards.LoadResources(level);
        const size_t randomLeft =
            size_t(std::max(0, std::atoi(level.getValue("General", "RandomLeft").c_str())));

        // Every choice of rooms left incomplete (a bit mask), and every order of the others.
        std::map<Owned, Outcome> next;
        for (uint32_t left = 0; left < (1u << names.size()); ++left) {
            std::vector<size_t> order;
            std::string leftText;
            for (size_t i = 0; i < names.size(); ++i) {
                if (left & (1u << i))
                    leftText += (leftText.empty() ? " (left: " : ", ") + names[i];
                else
                    order.push_back(i);
            }
            if (names.size() - order.size() > randomLeft)
                continue;
            if (!leftText.empty())
                leftText += ")";
            do {
                for (const auto& [owned, outcome] : outcomes) {
                    Own(cards, owned);
                    for (const std::string& name : names)
                        rooms[name]->SetComplete(false);
                    std::string play = "chapter " + std::to_string(chapter) + ":";
                    for (size_t k = 0; k < order.size(); ++k) {
                        const std::string& name = names[order[k]];
                        rooms[name]->SetComplete(true);
                        const ClueCard* won = cards.UnlockNextCard(name);
                        play += (k ? ", " : " ") + name + (won ? " -> " + won->GetName() : std::string());
                    }
                    Owned after;
                    for (const ClueCard* card : cards.GetCards())
                        after.insert(card->GetName());
                    Outcome& o = next[after];
                    if (o.plays == 0)
                        o.example = outcome.example + (outcome.example.empty() ? "" : "; ") + play + leftText;
                    o.plays += outcome.plays;
                }
            } while (std::next_permutation(order.begin(), order.end()));
        }
        outcomes = std::move(next);
        for (const std::string& name : names)
            rooms[name]->End();
    }

    uint64_t total = 0, losing = 0;
    std::map<std::string, std::pair<uint64_t, std::string>> lost; // card: plays, the first
    for (const auto& [owned, outcome] : outcomes) {
        total += outcome.plays;
        bool whole = true;
        for (const std::string& card : all) {
            if (owned.count(card))
                continue;
            whole = false;
            auto& l = lost[card];
            if (l.first == 0)
                l.second = outcome.example;
            l.first += outcome.plays;
        }
        if (!whole)
            losing += outcome.plays;
    }
    for (const auto& [card, l] : lost)
        ADD_FAILURE() << "the card '" << card << "' is lost in " << l.first << " of " << total
                      << " plays, for instance: " << l.second;
    EXPECT_EQ(losing, 0u) << losing << " of " << total << " plays lose at least one card";
}
