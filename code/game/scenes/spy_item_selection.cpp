#include "game/scenes/spy_item_selection.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr int kBuckets = 7;
constexpr int kMustBeBucket = 6;
constexpr size_t kNone = SIZE_MAX;

// A bucket of candidates in candidate order, from which drawn ones and the
// ones sharing an object with them leave: a Fenwick tree over the places
// still in finds the n-th of them in log time.
class Bucket {
public:
    void Add(size_t candidate) { m_members.push_back(candidate); }
    // After the last Add: every member is in.
    void Fill() {
        m_tree.assign(m_members.size() + 1, 0);
        for (size_t i = 1; i <= m_members.size(); ++i) {
            ++m_tree[i];
            const size_t parent = i + (i & (0 - i));
            if (parent <= m_members.size())
                m_tree[parent] += m_tree[i];
        }
        m_count = m_members.size();
    }
    size_t Size() const { return m_members.size(); }
    size_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The n-th member still in (from 0); n below Count(). kNone when the
    // tree has no such member.
    size_t Nth(size_t n) const {
        size_t place = 0;
        size_t step = 1;
        while (step * 2 <= m_members.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (place + step <= m_members.size() && m_tree[place + step] <= n) {
                place += step;
                n -= m_tree[place];
            }
        }
        return place < m_members.size() ? m_members[place] : kNone;
    }
    // The member at a place (from 0) leaves.
    void Remove(size_t place) {
        for (size_t i = place + 1; i < m_tree.size(); i += i & (0 - i))
            --m_tree[i];
        --m_count;
    }

private:
    std::vector<size_t> m_members;
    std::vector<size_t> m_tree;
    size_t m_count = 0;
};

} // namespace

SpySelection SelectSpyItems(const std::vector<SpyCandidate>& candidates, const int32_t levelQuotas[3],
                            int32_t compositeLimit, const std::function<int()>& random) {
    SpySelection result;
    // Wide enough that quotas moving from level to level cannot overflow,
    // whatever "ItemsCount" says.
    int64_t quota[3] = {levelQuotas[0], levelQuotas[1], levelQuotas[2]};
    Bucket buckets[kBuckets];
    // Each candidate's bucket and place there, whether it is still in, and
    // the candidates holding each item and each object.
    std::vector<int> bucketOf(candidates.size());
    std::vector<size_t> placeOf(candidates.size());
    std::vector<bool> in(candidates.size(), true);
    std::unordered_map<const void*, std::vector<size_t>> holders;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const SpyCandidate& c = candidates[i];
        const int level = std::clamp(c.item->difficulty, 0, 2);
        const int b = c.mustBe ? kMustBeBucket : 2 * level + (c.mark == 0 ? 1 : 0);
        bucketOf[i] = b;
        placeOf[i] = buckets[b].Size();
        buckets[b].Add(i);
        holders[c.item].push_back(i);
        for (const SpyObject* object : c.item->objects)
            holders[object].push_back(i);
    }
    for (Bucket& bucket : buckets)
        bucket.Fill();
    // The drawn item and every candidate sharing an object with it leave all
    // buckets; each holder list is walked once.
    auto leave = [&](const void* key) {
        const auto it = holders.find(key);
        if (it == holders.end())
            return;
        for (size_t k : it->second) {
            if (in[k]) {
                in[k] = false;
                buckets[bucketOf[k]].Remove(placeOf[k]);
            }
        }
        holders.erase(it);
    };
    auto removeSharing = [&](const SpyItem& drawn) {
        leave(&drawn);
        for (const SpyObject* object : drawn.objects)
            leave(object);
    };

    int composite = 0;
    int b = kMustBeBucket;
    while (b >= 0) {
        const int level = b / 2;
        if (level < 3 && quota[level] < 1) {
            if (level == 0)
                break;
            --b;
            continue;
        }
        Bucket& bucket = buckets[b];
        if (!bucket.Empty()) {
            const size_t pick = size_t(unsigned(random())) % bucket.Count();
            const size_t index = bucket.Nth(pick);
            // Each draw takes the drawn candidate out of every bucket, so the
            // draw ends after as many draws as there are candidates. One that
            // is already out (a bucket out of step) ends it at once.
            if (index >= candidates.size() || !in[index])
                break;
            const SpyCandidate& c = candidates[index];
            const SpyItem& item = *c.item;
            const int counted = item.remaining;
            if (!item.bonus) {
                if (c.mustBe || counted == 1 || composite < compositeLimit) {
                    result.chosen.push_back(index);
                    if (counted > 1)
                        composite += counted;
                    ++result.itemsTotal;
                    if (item.clue)
                        ++result.cluesTotal;
                    const int own = std::clamp(item.difficulty, 0, 2);
                    if (!c.mustBe || quota[own] > 0) {
                        --quota[own];
                    } else {
                        // The largest quota left pays for it; the lowest level wins a tie.
                        int largest = -1;
                        for (int l = 0; l < 3; ++l) {
                            if (quota[l] > 0 && (largest < 0 || quota[l] > quota[largest]))
                                largest = l;
                        }
                        if (largest >= 0)
                            --quota[largest];
                    }
                }
            } else if (c.mustBe && !result.bonusChosen) {
                result.chosen.push_back(index);
                result.bonusChosen = true;
            }
            removeSharing(item);
            continue;
        }
        if (b == kMustBeBucket) {
            b = 5;
        } else if (b % 2 == 1) {
            --b;
        } else if (level > 0) {
            quota[level - 1] += quota[level];
            quota[level] = 0;
            --b;
        } else {
            // Level 0 ran dry: its leftover goes to the lowest level with items.
            b = 3;
            while (b <= 5 && buckets[b].Empty()) {
                if (!buckets[b - 1].Empty()) {
                    --b;
                    break;
                }
                b += 2;
            }
            if (b > 5)
                break;
            quota[b / 2] += quota[0];
            quota[0] = 0;
        }
    }
    return result;
}
