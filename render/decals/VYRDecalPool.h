#pragma once

#include "util/PXTypes.h"

#include <vector>

// Index-addressed entries with a queue of freed ones: the oldest freed index is reused first,
// else the array grows. An entry's link is -1 while in use, else the next free index (0 on the
// last). Nothing shrinks the array while the pool lives.
template <class tEntry>
struct cVYRDecalPool
{
    Sint32 Allocate(const tEntry& value)
    {
        Sint32 index;
        if (freeHead < 0)
        {
            entries.push_back(value);
            index = static_cast<Sint32>(entries.size()) - 1;
        }
        else
        {
            index = freeHead;
            if (freeHead == freeTail)
                freeHead = freeTail = -1;
            else
                freeHead = entries[static_cast<size_t>(index)].link;
            entries[static_cast<size_t>(index)] = value;
        }
        entries[static_cast<size_t>(index)].link = -1;
        return index;
    }
    void Free(Sint32 index)
    {
        if (!InUse(index))
            return;
        entries[static_cast<size_t>(index)].link = 0;
        if (freeTail < 0)
            freeHead = index;
        else
            entries[static_cast<size_t>(freeTail)].link = index;
        freeTail = index;
    }
    bool InUse(Sint32 index) const
    {
        return index >= 0 && static_cast<size_t>(index) < entries.size() &&
               entries[static_cast<size_t>(index)].link == -1;
    }
    // Null for an index beyond the array.
    tEntry* At(Sint32 index)
    {
        return index >= 0 && static_cast<size_t>(index) < entries.size()
                   ? &entries[static_cast<size_t>(index)]
                   : nullptr;
    }
    void Clear()
    {
        entries.clear();
        freeHead = freeTail = -1;
    }

    std::vector<tEntry> entries;
    Sint32 freeHead = -1;
    Sint32 freeTail = -1;
};
