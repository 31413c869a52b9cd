#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <functional>
#include <new>
#include <unordered_set>
#include <vector>

// Blocks of one small size for the nodes of a tool's key sets. A drag fills and empties those
// sets by the hundred; a free list hands the same blocks back each time. Counted: every
// allocator holding the pool keeps it, so a set may outlive the tool that made it. Used by one
// thread at a time, as the tool is.
class cVYRKeyNodePool
{
public:
    static constexpr size_t kBlockSize = 16;

    cVYRKeyNodePool() = default;
    cVYRKeyNodePool(const cVYRKeyNodePool&) = delete;
    cVYRKeyNodePool& operator=(const cVYRKeyNodePool&) = delete;

    void AddRef() { ++mRefCount; }
    void Release()
    {
        if (--mRefCount == 0)
            delete this;
    }
    void* Allocate()
    {
        if (!mpFree)
            _Grow();
        sBlock* block = mpFree;
        mpFree = block->next;
        return block;
    }
    void Free(void* pointer)
    {
        sBlock* block = static_cast<sBlock*>(pointer);
        block->next = mpFree;
        mpFree = block;
    }

private:
    union sBlock
    {
        sBlock* next;
        alignas(std::max_align_t) unsigned char bytes[kBlockSize];
    };
    ~cVYRKeyNodePool();
    void _Grow();

    Uint32 mRefCount = 0;
    sBlock* mpFree = nullptr;
    std::vector<sBlock*> mChunks;
};

// Takes single nodes that fit a block from the pool and everything else (bucket arrays) from
// the heap; without a pool it is the plain heap allocator. A copy of a set starts on the heap.
template <typename T>
class cVYRKeyNodeAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    cVYRKeyNodeAllocator() = default;
    explicit cVYRKeyNodeAllocator(cVYRKeyNodePool* pool) : mpPool(pool) { _Hold(); }
    cVYRKeyNodeAllocator(const cVYRKeyNodeAllocator& other) : mpPool(other.mpPool) { _Hold(); }
    template <typename U>
    cVYRKeyNodeAllocator(const cVYRKeyNodeAllocator<U>& other) : mpPool(other.GetPool())
    {
        _Hold();
    }
    cVYRKeyNodeAllocator& operator=(const cVYRKeyNodeAllocator& other)
    {
        cVYRKeyNodePool* previous = mpPool;
        mpPool = other.mpPool;
        _Hold();
        if (previous)
            previous->Release();
        return *this;
    }
    ~cVYRKeyNodeAllocator()
    {
        if (mpPool)
            mpPool->Release();
    }

    T* allocate(size_t n)
    {
        if (_Pooled(n))
            return static_cast<T*>(mpPool->Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* pointer, size_t n)
    {
        if (_Pooled(n))
            mpPool->Free(pointer);
        else
            ::operator delete(pointer);
    }
    cVYRKeyNodeAllocator select_on_container_copy_construction() const
    {
        return cVYRKeyNodeAllocator();
    }
    cVYRKeyNodePool* GetPool() const { return mpPool; }
    template <typename U>
    bool operator==(const cVYRKeyNodeAllocator<U>& other) const
    {
        return mpPool == other.GetPool();
    }

private:
    bool _Pooled(size_t n) const
    {
        return mpPool && n == 1 && sizeof(T) <= cVYRKeyNodePool::kBlockSize &&
               alignof(T) <= alignof(std::max_align_t);
    }
    void _Hold()
    {
        if (mpPool)
            mpPool->AddRef();
    }

    cVYRKeyNodePool* mpPool = nullptr;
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
            mBits.resize(word + 1, 0);
        if (mBits[word] == 0)
            mWords.push_back(word);
        mBits[word] |= Uint64(1) << (index % 64);
    }
    // Sets the bits first to last.
    void AddRun(size_t first, size_t last);
    void Clear();

private:
    std::vector<Uint64> mBits;
    std::vector<size_t> mWords;
};

// The packed cell keys and vertex ids a tool collects, in the standard set's own order.
using tVYRCellKeySet = std::unordered_set<Uint32, std::hash<Uint32>, std::equal_to<Uint32>,
                                          cVYRKeyNodeAllocator<Uint32>>;

// Keys in the standard set's order with a bit each, so that asking for one needs no look-up.
// Cell keys (z << 16) + x are marked by rows of the width given when the set was cleared, and
// a key past that width is asked of the set itself; any other key is its own bit.
class cVYRMarkedKeySet
{
public:
    cVYRMarkedKeySet(const cVYRKeyNodeAllocator<Uint32>& nodes, bool cells)
        : mKeys(nodes), mbCells(cells)
    {
    }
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
        if (mKeys.insert(key).second && _Bit(key, bit))
            mBits.Add(bit);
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
