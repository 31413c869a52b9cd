#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <unordered_set>
#include <utility>
#include <vector>

// A set of packed cell keys or vertex ids that walks its keys in the order the standard
// library's unordered set of Uint32 walks them: the same buckets, grown by the library's own
// policy, and the same chaining of nodes. What differs is inside: the nodes sit in one array,
// reused once erased or cleared, and a key's bucket comes from two multiplications by a constant
// of the bucket count instead of a division.
class cVYRCellKeySet
{
    static constexpr Uint32 kNone = 0xffffffffu;
    // Stands for the node before the first: the bucket of the first node names it.
    static constexpr Uint32 kHead = 0xfffffffeu;

public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Uint32;
        using difference_type = std::ptrdiff_t;
        using pointer = const Uint32*;
        using reference = const Uint32&;

        const_iterator() = default;
        reference operator*() const { return mpSet->mNodes[mNode].key; }
        pointer operator->() const { return &mpSet->mNodes[mNode].key; }
        const_iterator& operator++()
        {
            mNode = mpSet->mNodes[mNode].next;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return mNode == other.mNode; }

    private:
        friend class cVYRCellKeySet;
        const_iterator(const cVYRCellKeySet* set, Uint32 node) : mpSet(set), mNode(node) {}
        const cVYRCellKeySet* mpSet = nullptr;
        Uint32 mNode = kNone;
    };
    using iterator = const_iterator;
    using value_type = Uint32;
    using size_type = size_t;

    cVYRCellKeySet() = default;
    cVYRCellKeySet(std::initializer_list<Uint32> keys);
    cVYRCellKeySet(const cVYRCellKeySet&) = default;
    cVYRCellKeySet& operator=(const cVYRCellKeySet&) = default;
    cVYRCellKeySet(cVYRCellKeySet&& other) noexcept { swap(other); }
    cVYRCellKeySet& operator=(cVYRCellKeySet&& other) noexcept
    {
        cVYRCellKeySet taken;
        taken.swap(other);
        swap(taken);
        return *this;
    }
    void swap(cVYRCellKeySet& other) noexcept;

    std::pair<iterator, bool> insert(Uint32 key);
    // insert for a key the caller knows the set does not hold, without looking for it.
    void InsertAbsent(Uint32 key);
    // InsertAbsent for each key in turn, with room for their nodes made at once.
    void InsertAbsent(const std::vector<Uint32>& keys) { InsertAbsent(keys.data(), keys.size()); }
    void InsertAbsent(const Uint32* keys, size_t count);
    // For an empty set without freed nodes: the places in keys, in the order the set walks them
    // once InsertAbsent(keys, count) has filed them. False, with order empty, unless the keys
    // filed at each bucket count the set passes lie closer together than that count, as a row's
    // cells joining from one end do: then each key has a bucket of its own throughout, and no
    // set need be filled to tell.
    bool WalkOrderOfInsert(const Uint32* keys, size_t count, std::vector<Uint32>& order) const;
    template <typename tIterator>
    void insert(tIterator first, tIterator last)
    {
        for (; first != last; ++first)
            insert(*first);
    }
    size_t erase(Uint32 key);
    // The key after the one erased.
    iterator erase(iterator at);
    iterator find(Uint32 key) const
    {
        if (mSize == 0)
            return end();
        const Uint32 before = _FindBefore(_Bucket(key), key);
        return {this, before == kNone ? kNone : _Next(before)};
    }
    size_t count(Uint32 key) const { return find(key) == end() ? 0 : 1; }
    void clear();
    void reserve(size_t count);

    bool empty() const { return mSize == 0; }
    size_t size() const { return mSize; }
    size_t bucket_count() const { return mBucketCount; }
    iterator begin() const { return {this, mHead}; }
    iterator end() const { return {this, kNone}; }

private:
    struct sNode
    {
        Uint32 key;
        Uint32 next;
    };

    // key % mBucketCount, exact for 32-bit keys and bucket counts.
    size_t _Bucket(Uint32 key) const
    {
        if (mBucketCount > 0xffffffffu)
            return key % mBucketCount;
        const Uint64 low = mMagic * key;
        return static_cast<size_t>((static_cast<unsigned __int128>(low) * mBucketCount) >> 64);
    }
    Uint32 _Next(Uint32 node) const { return node == kHead ? mHead : mNodes[node].next; }
    void _SetNext(Uint32 node, Uint32 next) { (node == kHead ? mHead : mNodes[node].next) = next; }
    // The node before the key's node within its bucket, or kNone.
    Uint32 _FindBefore(size_t bucket, Uint32 key) const;
    // Files node first in its bucket, the set's head and the head's bucket given apart.
    static void _LinkAtBucketBegin(sNode* nodes, Uint32* buckets, Uint32& head, size_t& headBucket,
                                   size_t bucket, Uint32 node);
    void _InsertBucketBegin(size_t bucket, Uint32 node);
    // Links count absent keys into new nodes while no rehash and no freed node can come.
    void _LinkFresh(const Uint32* keys, size_t count);
    // Files key, absent, in its bucket; answers its node.
    Uint32 _Link(size_t bucket, Uint32 key);
    // Unlinks and frees the node that follows before in its bucket; answers the node after it.
    Uint32 _Erase(size_t bucket, Uint32 before, Uint32 node);
    void _Rehash(size_t buckets);
    void _SetBucketCount(size_t buckets);

    std::vector<sNode> mNodes;
    Uint32 mFree = kNone;
    // Per bucket the node before its first node; one bucket, empty, to begin with.
    std::vector<Uint32> mBuckets = {kNone};
    Uint32 mHead = kNone;
    // The bucket of the first node, while there is one.
    size_t mHeadBucket = 0;
    size_t mSize = 0;
    size_t mBucketCount = 1;
    Uint64 mMagic = 0;
    std::__detail::_Prime_rehash_policy mPolicy;
};

// A bit for each index, set by index or by runs of them, and cleared by the words it set: a
// tool's question "is this cell or vertex among them" without a set's look-up.
class cVYRIndexBits
{
public:
    bool Has(size_t index) const
    {
        return index / 64 < mBits.size() && (mBits[index / 64] >> (index % 64)) & 1;
    }
    void Add(size_t index)
    {
        const size_t word = index / 64;
        if (mBits.size() <= word)
            _Grow(word);
        Uint64& bits = mBits[word];
        if (bits == 0)
            mWords.push_back(word);
        bits |= Uint64(1) << (index % 64);
    }
    // Add that answers whether the bit was clear before, with one look at its word.
    bool AddIfClear(size_t index)
    {
        const size_t word = index / 64;
        if (mBits.size() <= word)
            _Grow(word);
        Uint64& bits = mBits[word];
        const Uint64 bit = Uint64(1) << (index % 64);
        if (bits & bit)
            return false;
        if (bits == 0)
            mWords.push_back(word);
        bits |= bit;
        return true;
    }
    // Add of each index whose bit is set in bits, within the word given.
    void AddBits(size_t word, Uint64 bits)
    {
        if (mBits.size() <= word)
            _Grow(word);
        Uint64& set = mBits[word];
        if (set == 0)
            mWords.push_back(word);
        set |= bits;
    }
    void Remove(size_t index)
    {
        if (index / 64 < mBits.size())
            mBits[index / 64] &= ~(Uint64(1) << (index % 64));
    }
    // Sets the bits first to last.
    void AddRun(size_t first, size_t last);
    // Whether the bits first to last are all set.
    bool HasRun(size_t first, size_t last) const;
    // Whether every bit set in the words first to last of bits is set here too.
    bool HasAllOf(const Uint64* bits, size_t first, size_t last) const;
    // AddRun that appends each index of the run not set before to added, in rising order.
    void AddRunNoting(size_t first, size_t last, std::vector<Uint32>& added);
    void Clear();
    // The words of the bits, index / 64 each; an index past them is not set.
    const Uint64* Words() const { return mBits.data(); }
    size_t WordCount() const { return mBits.size(); }

private:
    // The bits of the word that lie in the run first to last.
    static Uint64 _RunBits(size_t word, size_t first, size_t last);
    // Room for the word, kept apart so that Add stays small enough to inline.
    void _Grow(size_t word);

    std::vector<Uint64> mBits;
    std::vector<size_t> mWords;
};

// The packed cell keys and vertex ids a tool collects.
using tVYRCellKeySet = cVYRCellKeySet;

// Keys in the standard set's order with a bit each, so that asking for one needs no look-up.
// Cell keys (z << 16) + x are marked by rows of the width given when the set was cleared, and
// a key past that width is asked of the set itself; any other key is its own bit.
class cVYRMarkedKeySet
{
public:
    explicit cVYRMarkedKeySet(bool cells) : mbCells(cells) {}
    const tVYRCellKeySet& Keys() const { return mKeys; }
    void Reserve(size_t count) { mKeys.reserve(count); }
    void Clear(Uint32 width)
    {
        mKeys.clear();
        mBits.Clear();
        mWidth = width;
    }
    void Insert(Uint32 key)
    {
        size_t bit = 0;
        if (!_Bit(key, bit))
            mKeys.insert(key);
        else if (!mBits.Has(bit))
        {
            // The bits answer for the keys that have one, so the set need not look.
            mKeys.InsertAbsent(key);
            mBits.Add(bit);
        }
    }
    // Insert of each key in turn, for distinct keys the set does not hold.
    void InsertAbsent(const std::vector<Uint32>& keys)
    {
        // Keys one after another in a word of bits, as a row's keys in order, set it at once.
        size_t word = 0;
        Uint64 bits = 0;
        for (Uint32 key : keys)
            if (size_t bit = 0; _Bit(key, bit))
            {
                if (bits != 0 && bit / 64 != word)
                {
                    mBits.AddBits(word, bits);
                    bits = 0;
                }
                word = bit / 64;
                bits |= Uint64(1) << (bit % 64);
            }
        if (bits != 0)
            mBits.AddBits(word, bits);
        mKeys.InsertAbsent(keys);
    }
    bool Contains(Uint32 key) const
    {
        size_t bit = 0;
        return _Bit(key, bit) ? mBits.Has(bit) : mKeys.count(key) != 0;
    }

private:
    bool _Bit(Uint32 key, size_t& bit) const
    {
        const Uint32 x = key & 0xffff;
        if (!mbCells)
            bit = key;
        else if (x < mWidth)
            bit = static_cast<size_t>(key >> 16) * mWidth + x;
        else
            return false;
        return true;
    }

    tVYRCellKeySet mKeys;
    cVYRIndexBits mBits;
    bool mbCells;
    Uint32 mWidth = 0;
};

// Ids with a bit each, listed in the order they first came: membership without a look-up, for
// ids whose order only decides the order of points they make that nothing else reads.
class cVYRMarkedKeyList
{
public:
    const std::vector<Uint32>& Keys() const { return mKeys; }
    void Reserve(size_t count) { mKeys.reserve(count); }
    void Clear()
    {
        mKeys.clear();
        mBits.Clear();
    }
    void Insert(Uint32 key)
    {
        if (mBits.Has(key))
            return;
        mBits.Add(key);
        mKeys.push_back(key);
    }
    // Insert of each key first to last in turn.
    void InsertRun(Uint32 first, Uint32 last) { mBits.AddRunNoting(first, last, mKeys); }
    bool Contains(Uint32 key) const { return mBits.Has(key); }
    const cVYRIndexBits& Bits() const { return mBits; }
    // Whether every id whose bit is set in the words first to last of bits is in the list.
    bool ContainsAllOf(const Uint64* bits, size_t first, size_t last) const
    {
        return mBits.HasAllOf(bits, first, last);
    }

private:
    std::vector<Uint32> mKeys;
    cVYRIndexBits mBits;
};
