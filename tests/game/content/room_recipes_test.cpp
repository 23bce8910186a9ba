// The sample game's hidden-object rooms as their recipes and texts give them:
// nothing else of a listed object's kind is painted into its room (its own
// drawing again, or another drawing a player takes for the same thing, as
// clutter, as another object, inside another picture or painted on the
// background page), so no look-alike there fails to count; no picture of the
// game is mirrored while it carries lettering; and every item carried into a
// container has both its texts, the tip for the empty container and the
// message for a wrong drop.

#include "content/content_ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kContent = MIREL_CONTENT_DIR;
const fs::path kRooms = kContent / "gameres/rooms";
const fs::path kClipart = MIREL_CLIPART_DIR;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

content::IniFile ReadIni(const fs::path& path) {
    content::IniFile ini;
    std::string error;
    EXPECT_TRUE(content::readIni(path.string(), ini, error)) << error;
    return ini;
}

// A drawing a recipe or a page refers to: "clipart:<path>[#id]" or a path
// relative to the referring file's folder.
struct Drawing {
    std::string key; // the same for every reference to the same drawing
    fs::path file;
};

Drawing Resolve(const std::string& ref, const fs::path& folder) {
    const size_t hash = ref.find('#');
    const std::string path = ref.substr(0, hash);
    const std::string element = hash == std::string::npos ? std::string() : ref.substr(hash);
    if (path.rfind("clipart:", 0) == 0)
        return {path + element, kClipart / path.substr(8)};
    const fs::path file = fs::weakly_canonical(folder / path);
    return {file.string() + element, file};
}

// What a drawing shows, as a player reads it: drawings of one kind are
// look-alikes. A drawing that is not in the table is a kind of its own.
const std::map<std::string, std::string> kKinds = {
    // A brass case with a handle and a dial: a lantern clock reads as one.
    {"props/clock_carriage.svg", "carriage clock"},
    {"props/clock_lantern.svg", "carriage clock"},
    // Any of them answers a list's "Lamp".
    {"clipart:office/liberty_architetto_franc_01.svg", "lamp"},
    {"props/paraffin_lamp.svg", "lamp"},
    {"props/sanctuary_lamp.svg", "lamp"},
    // A small book lying shut, alone or in a pile.
    {"clipart:education/books/closed_bible_01_01.svg", "small book"},
    {"clipart:education/books/book_01.svg", "small book"},
    {"clipart:education/books/stack_of_books_01.svg", "small book"},
    {"clipart:education/books/stack_of_books_taller_ga_.svg", "small book"},
    // A sheet drawn over with lines and wheels.
    {"props/clockwork_plan.svg", "plan"},
    {"props/chart.svg", "plan"},
};

// The kind of a drawing (its key from Resolve).
std::string KindOf(const std::string& key) {
    const std::string gameres = fs::weakly_canonical(kContent / "gameres").string() + "/";
    const std::string name = key.rfind(gameres, 0) == 0 ? key.substr(gameres.size()) : key;
    const auto kind = kKinds.find(name);
    return kind == kKinds.end() ? name : kind->second;
}

// The kinds of the things a page paints itself, each marked on its shape
// with data-kind="...".
std::vector<std::string> PaintedKinds(const std::string& svg) {
    std::vector<std::string> kinds;
    const std::string attribute = "data-kind=\"";
    for (size_t at = svg.find(attribute); at != std::string::npos; at = svg.find(attribute, at + 1)) {
        const size_t start = at + attribute.size();
        kinds.push_back(svg.substr(start, svg.find('"', start) - start));
    }
    return kinds;
}

// The drawings a page places with <image>: (reference, whether mirrored).
std::vector<std::pair<std::string, bool>> PlacedDrawings(const std::string& svg) {
    std::vector<std::pair<std::string, bool>> placed;
    for (size_t at = svg.find("<image"); at != std::string::npos; at = svg.find("<image", at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        for (const char* attribute : {" href=\"", ":href=\""}) {
            const size_t from = tag.find(attribute);
            if (from == std::string::npos)
                continue;
            const size_t start = from + std::string(attribute).size();
            const std::string ref = tag.substr(start, tag.find('"', start) - start);
            if (ref.find(".svg") != std::string::npos)
                placed.emplace_back(ref, tag.find("data-flip=") != std::string::npos);
            break;
        }
    }
    return placed;
}

// Whether the drawing, or a drawing it places, holds lettering.
bool HasLettering(const fs::path& file, int depth = 0) {
    const std::string svg = ReadText(file);
    if (svg.find("<text") != std::string::npos)
        return true;
    if (depth < 4) {
        for (const auto& [ref, flipped] : PlacedDrawings(svg)) {
            if (ref.rfind("clipart:", 0) == 0 || ref[0] != '#')
                if (HasLettering(Resolve(ref, file.parent_path()).file, depth + 1))
                    return true;
        }
    }
    return false;
}

std::vector<fs::path> RoomFolders() {
    std::vector<fs::path> rooms;
    for (const auto& entry : fs::directory_iterator(kRooms)) {
        if (entry.is_directory() && fs::exists(entry.path() / "room.art"))
            rooms.push_back(entry.path());
    }
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

// For each object or container of an item, the items it serves.
std::map<std::string, std::set<std::string>> ItemsOfObjects(const fs::path& room) {
    std::map<std::string, std::set<std::string>> items;
    for (const content::IniSection& item : ReadIni(room / "items.ini").sections) {
        for (const char* key : {"Object", "Container"}) {
            for (const std::string& object : content::splitList(item.get(key))) {
                if (object != "<none>")
                    items[object].insert(item.name);
            }
        }
    }
    return items;
}

} // namespace

// Nothing of a listed object's kind appears in its room but that object, or
// another object of the same item (the second of a pair).
TEST(RoomRecipes, NoListedObjectHasALookAlikeInItsRoom) {
    const std::vector<fs::path> rooms = RoomFolders();
    ASSERT_EQ(rooms.size(), 8u);
    int listed = 0;
    int paintedOnPages = 0;
    for (const fs::path& room : rooms) {
        SCOPED_TRACE(room.filename().string());
        const auto itemsOf = ItemsOfObjects(room);
        const content::IniFile art = ReadIni(room / "room.art");
        // Where each kind is painted: the sections that draw it, and the
        // pages (the background, strips) that place it or paint it.
        std::map<std::string, std::vector<std::string>> paintedAs;
        for (const content::IniSection& section : art.sections) {
            if (section.has("Art"))
                paintedAs[KindOf(Resolve(section.get("Art"), room).key)].push_back(section.name);
            if (section.has("Source")) {
                const Drawing page = Resolve(section.get("Source"), room);
                const std::string svg = ReadText(page.file);
                const std::string where = section.name + " (" + page.file.filename().string() + ")";
                for (const auto& [ref, flipped] : PlacedDrawings(svg)) {
                    if (ref[0] != '#')
                        paintedAs[KindOf(Resolve(ref, page.file.parent_path()).key)].push_back(where);
                }
                for (const std::string& kind : PaintedKinds(svg)) {
                    ++paintedOnPages;
                    paintedAs[kind].push_back(where + ", painted");
                }
            }
        }
        for (const content::IniSection& section : art.sections) {
            const auto items = itemsOf.find(section.name);
            if (items == itemsOf.end() || !section.has("Art"))
                continue;
            ++listed;
            const std::string kind = KindOf(Resolve(section.get("Art"), room).key);
            for (const std::string& other : paintedAs[kind]) {
                if (other == section.name)
                    continue;
                const auto otherItems = itemsOf.find(other);
                EXPECT_TRUE(otherItems != itemsOf.end() && otherItems->second == items->second)
                    << section.name << " (" << *items->second.begin() << ", " << section.get("Art") << ", a "
                    << kind << ") has a look-alike: " << other;
            }
        }
    }
    EXPECT_GT(listed, 250);
    EXPECT_GT(paintedOnPages, 0);
}

// Mirroring a drawing mirrors its lettering: a flipped picture, in a recipe or
// placed on a page, holds none.
TEST(RoomRecipes, NoMirroredPictureCarriesLettering) {
    int flipped = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kContent)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file())
            continue;
        const fs::path folder = entry.path().parent_path();
        if (ext == ".art") {
            const content::IniFile art = ReadIni(entry.path());
            for (const content::IniSection& section : art.sections) {
                if (!section.has("Flip") || !section.has("Art"))
                    continue;
                ++flipped;
                EXPECT_FALSE(HasLettering(Resolve(section.get("Art"), folder).file))
                    << art.where(section.line) << section.name << " mirrors the lettering of "
                    << section.get("Art");
            }
        } else if (ext == ".svg") {
            for (const auto& [ref, mirrored] : PlacedDrawings(ReadText(entry.path()))) {
                if (!mirrored || ref[0] == '#')
                    continue;
                ++flipped;
                EXPECT_FALSE(HasLettering(Resolve(ref, folder).file))
                    << entry.path() << " mirrors the lettering of " << ref;
            }
        }
    }
    EXPECT_GT(flipped, 3);
}

// An item whose objects go into a container says so: clicking the empty
// container shows "tip.cont." + room + "." + item, a drop in the wrong place
// "tip.error." + room + "." + item.
TEST(RoomTexts, EveryContainerHasItsTipAndItsWrongDropMessage) {
    std::set<std::string> keys;
    {
        std::ifstream in(kContent / "gameres/loc/items_comments.txt");
        for (std::string line; std::getline(in, line);) {
            const size_t equals = line.find('=');
            if (line.empty() || line[0] == ';' || equals == std::string::npos)
                continue;
            const std::string key = content::trim(line.substr(0, equals));
            const std::string text = content::trim(line.substr(equals + 1));
            if (text.size() > 2)
                keys.insert(key);
        }
    }
    int containers = 0;
    for (const fs::path& room : RoomFolders()) {
        const std::string prefix = room.filename().string() + ".";
        for (const content::IniSection& item : ReadIni(room / "items.ini").sections) {
            bool carried = false;
            for (const std::string& container : content::splitList(item.get("Container")))
                carried = carried || container != "<none>";
            if (!carried)
                continue;
            ++containers;
            for (const char* kind : {"tip.cont.", "tip.error."})
                EXPECT_TRUE(keys.count(kind + prefix + item.name))
                    << "no text " << kind << prefix << item.name;
        }
    }
    EXPECT_GE(containers, 4);
}
