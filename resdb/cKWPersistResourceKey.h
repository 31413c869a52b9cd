#pragma once

#include "util/PXTypes.h"

#include <cstddef>

// The name of every resource: type, group and instance. Keys are copied by value; two keys are
// equal when all three words are, and sort by type, then group, then instance.
class cKWPersistResourceKey
{
public:
    constexpr cKWPersistResourceKey() = default;
    constexpr cKWPersistResourceKey(Uint32 typeValue, Uint32 groupValue, Uint32 instanceValue)
        : type(typeValue), group(groupValue), instance(instanceValue)
    {
    }

    void Set(Uint32 typeValue, Uint32 groupValue, Uint32 instanceValue)
    {
        type = typeValue;
        group = groupValue;
        instance = instanceValue;
    }

    friend constexpr bool operator==(const cKWPersistResourceKey&,
                                     const cKWPersistResourceKey&) = default;
    constexpr bool operator<(const cKWPersistResourceKey& other) const
    {
        if (type != other.type)
            return type < other.type;
        if (group != other.group)
            return group < other.group;
        return instance < other.instance;
    }

    Uint32 type = 0;
    Uint32 group = 0;
    Uint32 instance = 0;
};

using cKWResourceKey = cKWPersistResourceKey;

// Indexes and caches hash a key on its instance alone.
struct cKWPersistResourceKeyHash
{
    std::size_t operator()(const cKWPersistResourceKey& key) const { return key.instance; }
};
