// Internal to the scene builder: the index from object ids to object numbers, and the lists of
// links between objects (a model's children, attributes, materials, textures) that the connections
// make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fbxscene
{

// An object number that names no object: an unknown id, a model without a parent yet.
constexpr std::uint32_t kNoObject = 0xffffffffu;

// A hash index from 64-bit keys to object numbers, open addressing with linear probing. Large files
// connect hundreds of thousands of objects by id; a node-based map costs two cache misses per lookup
// there (bucket, then node), this one mostly one.
class FlatIndex
{
public:
    void Reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
        {
            capacity *= 2;
        }
        slots.assign(capacity, Slot{0, kNoObject});
        mask = capacity - 1;
        used = 0;
    }

    // Adds the key unless it is there; false when it was (the first entry stays).
    bool Insert(std::uint64_t key, std::uint32_t value)
    {
        if (2 * (used + 1) > slots.size())
        {
            Grow();
        }
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            if (slots[i].value == kNoObject)
            {
                slots[i] = Slot{key, value};
                ++used;
                return true;
            }
            if (slots[i].key == key)
            {
                return false;
            }
        }
    }

    std::uint32_t Find(std::uint64_t key) const
    {
        if (slots.empty())
        {
            return kNoObject;
        }
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            if (slots[i].value == kNoObject || slots[i].key == key)
            {
                return slots[i].value;
            }
        }
    }

private:
    struct Slot
    {
        std::uint64_t key;
        std::uint32_t value; // kNoObject: empty
    };

    // Ids from exporters are often sequential or share their high bits: mix them all.
    static std::size_t Hash(std::uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        Reserve(old.size() < 8 ? 8 : old.size());
        for (const Slot& s : old)
        {
            if (s.value != kNoObject)
            {
                Insert(s.key, s.value);
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t mask = 0;
    std::size_t used = 0;
};

// Lists per owner in the order the pairs were added (compressed rows). A pair added again says
// nothing new (some files connect an attribute or a material twice): only its first place counts.
class Links
{
public:
    void Add(std::uint32_t owner, std::uint32_t item) { pairs.emplace_back(owner, item); }

    void Build(std::size_t owners)
    {
        if (pairs.empty())
        {
            return; // Count() is 0 for every owner.
        }
        offsets.assign(owners + 1, 0);
        for (const auto& p : pairs)
        {
            ++offsets[p.first + 1];
        }
        for (std::size_t i = 1; i <= owners; ++i)
        {
            offsets[i] += offsets[i - 1];
        }
        items.resize(pairs.size());
        {
            std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
            for (const auto& p : pairs)
            {
                items[next[p.first]++] = p.second;
            }
        }
        pairs.clear();
        pairs.shrink_to_fit();
        RemoveRepeats(owners);
    }

    std::size_t Count(std::uint32_t owner) const
    {
        return offsets.empty() ? 0 : offsets[owner + 1] - offsets[owner];
    }
    std::uint32_t At(std::uint32_t owner, std::size_t i) const { return items[offsets[owner] + i]; }

private:
    // Lists are short as a rule (a model's one attribute, its few materials): those are searched;
    // a long one, which a hostile file can make, is checked against a hash index.
    void RemoveRepeats(std::size_t owners)
    {
        constexpr std::uint32_t kShortList = 16;
        std::uint32_t kept = 0;
        for (std::size_t o = 0; o < owners; ++o)
        {
            const std::uint32_t begin = offsets[o];
            const std::uint32_t end = offsets[o + 1];
            offsets[o] = kept;
            const bool longList = end - begin > kShortList;
            FlatIndex seen;
            if (longList)
            {
                seen.Reserve(end - begin);
            }
            for (std::uint32_t i = begin; i < end; ++i)
            {
                const std::uint32_t item = items[i];
                bool repeat = false;
                if (longList)
                {
                    repeat = !seen.Insert(item, 0);
                }
                else
                {
                    for (std::uint32_t j = offsets[o]; j < kept && !repeat; ++j)
                    {
                        repeat = items[j] == item;
                    }
                }
                if (!repeat)
                {
                    items[kept++] = item;
                }
            }
        }
        offsets[owners] = kept;
        items.resize(kept);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> items;
};

} // namespace fbxscene
