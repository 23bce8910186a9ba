// The hidden-object rooms' built pictures, read as the game reads them: what
// a player puts into a heap container (the market's apple crate) stays in
// sight, most of each thing showing where it lands, in front of the
// container or above its rim; a click anywhere inside a listed thing's
// outline counts (its holes and the narrow gaps the eye closes take the
// click); and no picture that only decorates the room takes a click meant
// for a listed thing it lies over.

#include "support/screen_bench.h"

#include "mirel/file/a_fileserver.h"
#include "mirel/gfx/a_image.h"

#include "content/content_ini.h"
#include "content/content_picture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace screentest;

namespace {

namespace fs = std::filesystem;

const std::string kGameres = MIREL_GAME_DIR "/gameres/";

// A pixel of the picture counts as drawn from this alpha up.
constexpr uint32_t kDrawn = 128;
// The marker of a heap position: alpha, red and blue each at least 0x80.
constexpr uint32_t kMarker = 0x80800080u;

content::IniFile ReadIni(const fs::path& path) {
    content::IniFile ini;
    std::string error;
    EXPECT_TRUE(content::readIni(path.string(), ini, error)) << error;
    return ini;
}

// The objects and containers the room's items name.
std::set<std::string> ListedObjects(const content::IniFile& items) {
    std::set<std::string> listed;
    for (const content::IniSection& item : items.sections) {
        for (const char* key : {"Object", "Container"}) {
            for (const std::string& object : content::splitList(item.get(key))) {
                if (object != "<none>")
                    listed.insert(object);
            }
        }
    }
    return listed;
}

// A hidden-object room of the built game: its objects in drawing order, its
// items and the objects they name.
struct BuiltRoom {
    std::string name;
    content::IniFile objects, items;
    std::set<std::string> listed;
};

// The built game's hidden-object rooms.
std::vector<BuiltRoom> BuiltRooms() {
    std::vector<BuiltRoom> rooms;
    for (const auto& entry : fs::directory_iterator(kGameres + "rooms")) {
        if (!fs::exists(entry.path() / "objects.ini") || !fs::exists(entry.path() / "items.ini"))
            continue;
        BuiltRoom room{entry.path().filename().string(),
                       ReadIni(entry.path() / "objects.ini"),
                       ReadIni(entry.path() / "items.ini"),
                       {}};
        room.listed = ListedObjects(room.items);
        rooms.push_back(std::move(room));
    }
    return rooms;
}

// A picture's pixels that the object's hit test takes: alpha from its
// threshold up; a picture of frames side by side is read in its first frame.
struct HitMask {
    int width = 0, height = 0;
    std::vector<uint8_t> hit;
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && hit[size_t(y * width + x)];
    }
};

HitMask MaskOf(const aImage& picture, const content::IniSection& object) {
    HitMask mask;
    const int frames = std::max(1, std::stoi(object.get("FramesCount", "1")));
    mask.width = int(picture.getWidth()) / frames;
    mask.height = int(picture.getHeight());
    const uint32_t threshold = uint32_t(std::stoi(object.get("Alpha", "16")));
    mask.hit.resize(size_t(mask.width * mask.height));
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x)
            mask.hit[size_t(y * mask.width + x)] = (picture.getPixel(x, y) >> 24) >= threshold;
    }
    return mask;
}

// The thing's outline as the eye reads it (the content tool's reading):
// its hit pixels with every hole filled and every gap narrower than twice
// the radius closed.
std::vector<uint8_t> Outline(const HitMask& mask, int radius) {
    content::Picture picture(uint32_t(mask.width), uint32_t(mask.height));
    for (size_t i = 0; i < mask.hit.size(); ++i)
        picture.argb[i] = mask.hit[i] ? 0xFF000000u : 0u;
    return content::closedOutline(picture, 0x80, radius);
}

class RoomPictures : public ::testing::Test {
protected:
    void SetUp() override {
        b.files->setAssign("data", kGameres);
        ASSERT_TRUE(fs::is_directory(kGameres + "rooms")) << kGameres;
    }
    const aImage* Picture(const std::string& room, const std::string& name) {
        if (!loaded.count(room)) {
            b.h.images->loadList("data:rooms/" + room + "/images/ImageList.txt", room);
            loaded[room] = true;
        }
        return b.h.images->getImage(name, room);
    }
    // The hit mask of an object's picture, read once; null when the room
    // has no such picture.
    const HitMask* Mask(const BuiltRoom& room, const content::IniSection& object) {
        const auto key = std::make_pair(room.name, object.name);
        auto mask = masks.find(key);
        if (mask == masks.end()) {
            const aImage* picture = Picture(room.name, object.get("Image"));
            if (!picture)
                return nullptr;
            mask = masks.emplace(key, MaskOf(*picture, object)).first;
        }
        return &mask->second;
    }

    ScreenBench b;
    std::map<std::string, bool> loaded;
    std::map<std::pair<std::string, std::string>, HitMask> masks;
};

} // namespace

TEST_F(RoomPictures, WhatIsPutIntoAHeapStaysInSight) {
    int heaps = 0;
    for (const BuiltRoom& room : BuiltRooms()) {
        const content::IniFile& objects = room.objects;
        for (const content::IniSection& heap : objects.sections) {
            if (heap.get("Class") != "HeapContainer")
                continue;
            ++heaps;
            SCOPED_TRACE(room.name + ": " + heap.name);
            // The objects carried into it, each with the frame it shows there.
            std::vector<std::pair<std::string, int>> putIn;
            for (const content::IniSection& item : room.items.sections) {
                const std::vector<std::string> things = content::splitList(item.get("Object"));
                const std::vector<std::string> into = content::splitList(item.get("Container"));
                for (size_t n = 0; n < things.size(); ++n) {
                    const std::string& target = into.size() == 1 ? into[0] : n < into.size() ? into[n] : "";
                    const content::IniSection* thing = objects.find(things[n]);
                    if (target == heap.name && thing)
                        putIn.emplace_back(things[n], std::stoi(thing->get("PosInContainer", "0")));
                }
            }
            ASSERT_FALSE(putIn.empty());
            const aImage* picture = Picture(room.name, heap.get("Image"));
            ASSERT_NE(picture, nullptr);
            const int frames = std::stoi(heap.get("FramesCount", "1"));
            const int width = int(picture->getWidth()) / frames;
            const int height = int(picture->getHeight());
            const bool inFront = heap.get("HeapInFront", "0") != "0";
            std::vector<std::pair<int, int>> places;
            for (int y = height - 1; y >= 0; --y) {
                for (int x = 0; x < width; ++x) {
                    if ((picture->getPixel((frames - 1) * width + x, y) & kMarker) == kMarker)
                        places.emplace_back(x, y);
                }
            }
            ASSERT_GE(places.size(), putIn.size());
            auto drawn = [&](int frame, int x, int y) {
                return x >= 0 && y >= 0 && x < width && y < height &&
                       (picture->getPixel(frame * width + x, y) >> 24) >= kDrawn;
            };
            // Any of the objects may arrive at any of the places they fill.
            for (size_t place = 0; place < putIn.size(); ++place) {
                const auto [px, py] = places[place];
                for (const auto& [name, frame] : putIn) {
                    int shown = 0;
                    int hidden = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            if (!drawn(frame, x, y))
                                continue;
                            (!inFront && drawn(0, px + x, py + y) ? hidden : shown) += 1;
                        }
                    }
                    EXPECT_GE(shown * 4, (shown + hidden) * 3)
                        << name << " put in at " << px << "," << py << " shows " << shown << " of its "
                        << shown + hidden << " pixels";
                }
            }
        }
    }
    EXPECT_GE(heaps, 1);
}

// The eye closes a gap up to this wide between the parts of one thing (the
// two dice, the boots, the fire irons, the jaws of the pliers).
constexpr int kClosedGapRadius = 5;
// A patch of missing pixels this wide inside the outline is a click lost
// (a listed thing's hit test also takes the four neighbours of a pixel).
constexpr int kLostPatch = 3;

TEST_F(RoomPictures, AClickInsideAListedThingsOutlineCounts) {
    int measured = 0;
    for (const BuiltRoom& room : BuiltRooms()) {
        for (const content::IniSection& object : room.objects.sections) {
            const std::string kind = object.get("Class");
            if (!room.listed.count(object.name) ||
                (kind != "Image" && kind != "Container" && kind != "HeapContainer"))
                continue;
            const HitMask* found = Mask(room, object);
            ASSERT_NE(found, nullptr) << room.name << ": " << object.name;
            ++measured;
            const HitMask& mask = *found;
            const std::vector<uint8_t> outline = Outline(mask, kClosedGapRadius);
            const int w = mask.width;
            // The largest square of outline pixels that no click takes.
            std::vector<int> squares(mask.hit.size(), 0);
            int largest = 0, lost = 0, lostX = 0, lostY = 0;
            for (int y = 0; y < mask.height; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool taken = mask.At(x, y) || mask.At(x - 1, y) || mask.At(x + 1, y) ||
                                       mask.At(x, y - 1) || mask.At(x, y + 1);
                    const size_t i = size_t(y * w + x);
                    if (!outline[i] || taken)
                        continue;
                    ++lost;
                    const int up = y > 0 ? squares[i - size_t(w)] : 0;
                    const int left = x > 0 ? squares[i - 1] : 0;
                    const int diagonal = x > 0 && y > 0 ? squares[i - size_t(w) - 1] : 0;
                    squares[i] = std::min({up, left, diagonal}) + 1;
                    if (squares[i] > largest) {
                        largest = squares[i];
                        lostX = x;
                        lostY = y;
                    }
                }
            }
            EXPECT_LT(largest, kLostPatch)
                << room.name << ": " << object.name << " misses " << lost
                << " pixels inside its outline, a patch " << largest << " wide ending at " << lostX << ","
                << lostY << " of its " << mask.width << " x " << mask.height << " picture (in the room at "
                << std::stoi(object.get("X", "0")) + lostX << "," << std::stoi(object.get("Y", "0")) + lostY
                << ")";
        }
    }
    EXPECT_GT(measured, 250);
}

// A picture drawn later over a listed thing takes the clicks that land on
// it; one that only decorates the room (a net, a curtain) may lie over a
// listed thing only where its hit test lets the click through: it is named
// as a shadow ("#s..."), which is drawn but never hit. Pictures that a click
// opens or moves (ItemClickOnly = 0) are the player's to click.
TEST_F(RoomPictures, NoDecorationTakesTheClickOfAListedThingBelowIt) {
    int decorations = 0;
    for (const BuiltRoom& room : BuiltRooms()) {
        const auto& all = room.objects.sections;
        for (size_t below = 0; below < all.size(); ++below) {
            const content::IniSection& thing = all[below];
            if (!room.listed.count(thing.name) || thing.get("Class") != "Image")
                continue;
            const HitMask* thingMask = Mask(room, thing);
            ASSERT_NE(thingMask, nullptr) << room.name << ": " << thing.name;
            for (size_t above = below + 1; above < all.size(); ++above) {
                const content::IniSection& decoration = all[above];
                if (room.listed.count(decoration.name) || decoration.get("Class") != "Image" ||
                    decoration.name.rfind("#s", 0) == 0 || decoration.get("ItemClickOnly", "1") == "0")
                    continue;
                ++decorations;
                const HitMask* mask = Mask(room, decoration);
                ASSERT_NE(mask, nullptr) << room.name << ": " << decoration.name;
                const int dx = std::stoi(thing.get("X", "0")) - std::stoi(decoration.get("X", "0"));
                const int dy = std::stoi(thing.get("Y", "0")) - std::stoi(decoration.get("Y", "0"));
                int taken = 0, atX = 0, atY = 0;
                for (int y = 0; y < thingMask->height; ++y) {
                    for (int x = 0; x < thingMask->width; ++x) {
                        if (thingMask->At(x, y) && mask->At(x + dx, y + dy) && taken++ == 0) {
                            atX = x + std::stoi(thing.get("X", "0"));
                            atY = y + std::stoi(thing.get("Y", "0"));
                        }
                    }
                }
                EXPECT_EQ(taken, 0) << room.name << ": " << decoration.name << " takes " << taken
                                    << " clicks on " << thing.name << " (first at " << atX << "," << atY
                                    << ")";
            }
        }
    }
    EXPECT_GT(decorations, 0);
}
