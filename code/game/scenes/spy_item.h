#pragma once
// One item of a hidden-object room: a thing on the player's list, found by
// taking one or more scene objects (a section of the room's "items.ini").

#include "mirel/base/a_string.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SpyObject;

// A message shown when an item is completed or its first object is taken.
struct SpyMessage {
    std::string picture; // picture name as written ("" or "-": a text box only)
    std::string textKey; // locale key, lower case
    bool present = false;
};

struct SpyItem {
    explicit SpyItem(std::string itemName = std::string()) : name(std::move(itemName)) {}

    // Given when the item is made and kept: a list's name index holds.
    const std::string name;
    std::vector<SpyObject*> objects;    // "Object", in order
    std::vector<SpyObject*> containers; // "Container", one per object; null for "<none>"
    int32_t difficulty = 1;             // "DiffLevel", 0..2
    std::vector<std::u16string> displayNames;
    int32_t remaining = 0;         // objects still to take that have a container; 0: found
    SpyMessage completionMessage;  // "Message0"
    SpyMessage firstObjectMessage; // "Message1"
    bool bonus = false;
    bool clue = false;
    bool hasTip = false;
    bool mustBe = false;
    bool findOnce = false;
    int32_t markIndex = 0; // position in "items.ini"
    std::vector<SpyObject*> objectsToActivate;

    bool IsFound() const { return remaining == 0; }
};

// A room's list of items with the first place of each name (any letter case).
// The list is only ever replaced whole, and its index with it; its items may
// change but not their names, which stay what they were when the list was
// given.
class SpyItemList {
public:
    void Assign(std::vector<SpyItem> items) {
        m_items = std::move(items);
        m_byName.clear();
        for (size_t i = 0; i < m_items.size(); ++i)
            m_byName.emplace(m_items[i].name, i);
    }
    void Clear() { Assign({}); }
    // The first item of that name, any letter case; null when none.
    const SpyItem* Find(const std::string& name) const {
        const auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : &m_items[it->second];
    }
    const std::vector<SpyItem>& All() const { return m_items; }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    SpyItem& operator[](size_t i) { return m_items[i]; }
    const SpyItem& operator[](size_t i) const { return m_items[i]; }
    std::vector<SpyItem>::iterator begin() { return m_items.begin(); }
    std::vector<SpyItem>::iterator end() { return m_items.end(); }
    std::vector<SpyItem>::const_iterator begin() const { return m_items.begin(); }
    std::vector<SpyItem>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<SpyItem> m_items;
    std::map<std::string, size_t, StringLessNoCase> m_byName;
};
