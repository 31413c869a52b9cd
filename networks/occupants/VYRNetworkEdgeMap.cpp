/*
 * Maps network types to 32-bit words, with one pair held inline and the others in a heap array
 * that exists only while count is above zero. An inline word of zero marks the inline slot as
 * free, even while extra entries remain, and the next Set of another type claims it. Lookups try
 * the inline pair first and then scan the array. Write and Read share one field order, so they
 * must change together.
 */
#include "networks/cIVYRNetworkOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>

namespace
{

constexpr Uint16 kNetworkEdgeMapVersion = 2;
// An extra entry: its type byte and its word.
constexpr Uint64 kNetworkEdgeMapEntryBytes = 5;

// Removes the type's extra entry, if any: the last entry moves into its place, and the array
// goes with its last entry.
void _NetworkEdgeMapRemove(VYRNetworkEdgeMap& map, Uint8 type)
{
    VYRNetworkEdgeMap::sEntry* const end = map.extra + map.count;
    VYRNetworkEdgeMap::sEntry* const found =
        std::find_if(map.extra, end,
                     [type](const VYRNetworkEdgeMap::sEntry& entry) { return entry.type == type; });
    // With no extra entries both pointers are equal, so an empty map leaves here before end[-1] is
    // touched.
    if (found == end)
        return;
    *found = end[-1];
    // The array is not made smaller while entries remain, so it can be longer than count; the next
    // _Append allocates the exact size again.
    if (--map.count == 0)
    {
        delete[] map.extra;
        map.extra = nullptr;
    }
}

} // namespace

VYRNetworkEdgeMap::VYRNetworkEdgeMap(const VYRNetworkEdgeMap& other)
    : count(other.count), firstType(other.firstType), firstValue(other.firstValue)
{
    if (count > 0)
    {
        extra = new sEntry[count];
        std::copy_n(other.extra, count, extra);
    }
}

VYRNetworkEdgeMap& VYRNetworkEdgeMap::operator=(const VYRNetworkEdgeMap& other)
{
    if (this != &other)
    {
        // The copy is made before any member changes, so a failed allocation leaves this map as it
        // was. After the swaps, the old array is freed by the destructor of copy.
        VYRNetworkEdgeMap copy(other);
        std::swap(count, copy.count);
        std::swap(firstType, copy.firstType);
        std::swap(firstValue, copy.firstValue);
        std::swap(extra, copy.extra);
    }
    return *this;
}

VYRNetworkEdgeMap::~VYRNetworkEdgeMap()
{
    delete[] extra;
}

void VYRNetworkEdgeMap::Set(Uint8 type, Uint32 word)
{
    // A zero word stays inline here and frees the slot without pulling an extra entry forward.
    // With {2, 5} inline and {3, 7} extra, Set(2, 0) leaves {2, 0} inline, and Set(3, 9) then
    // drops the extra entry and stores {3, 9} inline.
    if (type == firstType)
    {
        firstValue = word;
        return;
    }
    if (firstValue == 0)
    {
        // A type moving inline leaves no older word of its own among the extra entries.
        _NetworkEdgeMapRemove(*this, type);
        firstType = type;
        firstValue = word;
        return;
    }
    // Zero is never stored as an extra entry by this method, because Get already answers 0 for a
    // type it does not find.
    if (word == 0)
    {
        _NetworkEdgeMapRemove(*this, type);
        return;
    }
    sEntry* const end = extra + count;
    sEntry* const found =
        std::find_if(extra, end, [type](const sEntry& entry) { return entry.type == type; });
    if (found != end)
    {
        found->value = word;
        return;
    }
    _Append(type, word);
}

// Adds without looking for the type, so Set searches first. The new array is filled before the old
// one is freed, since its entries are copied from there.
void VYRNetworkEdgeMap::_Append(Uint8 type, Uint32 word)
{
    sEntry* const grown = new sEntry[count + 1];
    std::copy_n(extra, count, grown);
    grown[count] = {type, word};
    delete[] extra;
    extra = grown;
    ++count;
}

Uint32 VYRNetworkEdgeMap::Get(Uint8 type) const
{
    if (type == firstType)
        return firstValue;
    for (Uint8 i = 0; i < count; ++i)
        if (extra[i].type == type)
            return extra[i].value;
    return 0;
}

Uint32 VYRNetworkEdgeMap::OrAll() const
{
    Uint32 all = firstValue;
    for (Uint8 i = 0; i < count; ++i)
        all |= extra[i].value;
    return all;
}

Uint32 VYRNetworkEdgeMap::OrElevated() const
{
    // The mask test binds tighter than the conditional, so the inline word counts only when its
    // type is an elevated one.
    Uint32 all = VYRNetworkTypeBit(firstType) & kVYRElevatedNetworkTypes ? firstValue : 0;
    for (Uint8 i = 0; i < count; ++i)
        if (VYRNetworkTypeBit(extra[i].type) & kVYRElevatedNetworkTypes)
            all |= extra[i].value;
    return all;
}

void VYRNetworkEdgeMap::Clear()
{
    delete[] extra;
    extra = nullptr;
    count = 0;
    // Type 0 is a real type, but with a zero word it reads as absent, and the slot is open to
    // whichever type is set next.
    firstType = 0;
    firstValue = 0;
}

bool VYRNetworkEdgeMap::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint16(kNetworkEdgeMapVersion);
    stream.WriteUint8(count);
    stream.WriteUint8(firstType);
    stream.WriteUint32(firstValue);
    for (Uint8 i = 0; i < count; ++i)
    {
        stream.WriteUint8(extra[i].type);
        stream.WriteUint32(extra[i].value);
    }
    return !stream.IsFailed();
}

bool VYRNetworkEdgeMap::Read(cIKWReadStream& stream)
{
    Clear();
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kNetworkEdgeMapVersion)
    {
        KWLogError("Error: VYRNetworkEdgeMap::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    Uint8 stored = 0;
    stream.ReadUint8(&stored);
    stream.ReadUint8(&firstType);
    stream.ReadUint32(&firstValue);
    Uint64 left = 0;
    // Two entries need 10 bytes, so a record with 9 left is refused before anything is allocated.
    // When the stream cannot tell what is left, the loop below stops at the first failed read
    // instead.
    if (VYRGetBytesLeft(stream, left) && stored * kNetworkEdgeMapEntryBytes > left)
    {
        KWLogError("Error: VYRNetworkEdgeMap::Read : More entries than the record holds (%08x)\n",
                   stored);
        Clear();
        return false;
    }
    // A type above 12 has no bit in a type mask.
    bool known = firstType < kVYRNetworkTypeCount;
    for (Uint8 i = 0; i < stored && known && !stream.IsFailed(); ++i)
    {
        Uint8 type = 0;
        Uint32 word = 0;
        stream.ReadUint8(&type);
        stream.ReadUint32(&word);
        known = type < kVYRNetworkTypeCount;
        if (known && !stream.IsFailed())
            _Append(type, word);
    }
    if (!known)
    {
        KWLogError("Error: VYRNetworkEdgeMap::Read : An entry names no network type (%08x)\n",
                   kVYRNetworkTypeCount);
        Clear();
        return false;
    }
    // A stream that fails partway gives false but keeps the entries read so far, unlike the
    // refusals above, which clear the map.
    return !stream.IsFailed();
}
