/*
 * Stores a set of paths and stop points in one map, keyed by a number packing kind, type, entry,
 * exit and path number, and supplies the set's memory, interfaces and copies. The insertions go
 * through AddPath, which refuses a key in use, except the reversed twins, which look for a free
 * number first. Stops also mark the object flags and the per-type bytes.
 */
#include "automata/paths/cVYRPathInfo.h"

#include "city/VYRPooledClass.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "util/cIKWLanguage.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace
{

constexpr Uint32 kPathInfoBlocksPerPage = 68;
// A full page takes requests again once 17 of its blocks are free.
constexpr Uint32 kPathInfoReturnCount = kPathInfoBlocksPerPage - 17;
constexpr Uint32 kPathInfoSmallestPageLog2 = 12;

} // namespace

void VYRDecodePathKey(Uint32 key, Uint32* type, Uint8* entry, Uint8* exit, Uint8* number)
{
    if (type)
        *type = VYRPathKeyType(key);
    if (entry)
        *entry = VYRPathKeyEntry(key);
    if (exit)
        *exit = VYRPathKeyExit(key);
    if (number)
        *number = VYRPathKeyNumber(key);
}

void VYRComputePathLength(cVYRPathRecord& record)
{
    Float64 length = 0;
    for (std::size_t i = 1; i < record.points.size(); ++i)
    {
        const cVYRPathPoint& a = record.points[i - 1];
        const cVYRPathPoint& b = record.points[i];
        const Float64 dx = Float64(b.x) - a.x, dy = Float64(b.y) - a.y, dz = Float64(b.z) - a.z;
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // The sum runs in double precision to limit rounding and is narrowed once. The stored length
    // goes stale if the points change later, until this runs again.
    record.length = Float32(length);
}

cPXFixedSizePool& VYRGetPathInfoPool()
{
    // Built on first use, so it is ready whatever the order of static initialisation. Blocks must
    // go back to the pool they came from, so new and delete both call this.
    static cPXFixedSizePool pool(
        sizeof(cVYRPathInfo),
        cPXFixedSizePool::SmallestPageLog2(sizeof(cVYRPathInfo), kPathInfoBlocksPerPage,
                                           kPathInfoSmallestPageLog2),
        kPathInfoBlocksPerPage, kPathInfoReturnCount);
    return pool;
}

bool VYRIsRightHandTraffic()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const cIKWLanguage* current = languages ? languages->GetLanguageSettings(0) : nullptr;
    return !current || current->TrafficKeepsRight();
}

void* cVYRPathInfo::operator new(std::size_t bytes)
{
    return VYRPooledNew(VYRGetPathInfoPool(), bytes);
}

void cVYRPathInfo::operator delete(void* block, std::size_t bytes) noexcept
{
    VYRPooledDelete(VYRGetPathInfoPool(), block, bytes);
}

bool cVYRPathInfo::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The two bases may sit at different addresses in the object, so each id needs its own cast
    // before the pointer becomes void*. Success adds a reference that the caller must release.
    if (iid == kVYRPathInfoIID)
        *out = static_cast<cIVYRPathInfo*>(this);
    else if (iid == kKWPersistResourceIID)
        *out = static_cast<cIKWPersistResource*>(this);
    else
    {
        *out = nullptr;
        return false;
    }
    AddRef();
    return true;
}

void cVYRPathInfo::Set3D(bool is3D)
{
    mFlags = is3D ? mFlags | kVYRPathInfoFlag3D : mFlags & ~kVYRPathInfoFlag3D;
}

cIVYRPathInfo* cVYRPathInfo::Clone() const
{
    auto* copy = new cVYRPathInfo;
    copy->mPaths = mPaths;
    copy->mFlags = mFlags;
    for (Uint32 t = 0; t < 8; ++t)
        copy->mStopTypes[t] = mStopTypes[t];
    // The copy keeps its own reference count; this reference is the caller's to release.
    copy->AddRef();
    return copy;
}

cVYRPathRecord* cVYRPathInfo::AddPath(Uint32 key)
{
    const auto [it, added] = mPaths.try_emplace(key);
    return added ? &it->second : nullptr;
}

cVYRPathRecord* cVYRPathInfo::AddPathByParts(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number)
{
    return AddPath(VYRMakePathKey(kVYRPathKindPath, type, entry, exit, number));
}

// A stop is a record of one point in the same map as the paths, so loops over mPaths meet both
// unless they test the kind.
bool cVYRPathInfo::AddStopPoint(const cVYRPathPoint& point, Uint32 key)
{
    cVYRPathRecord* record = AddPath(key);
    if (!record)
        return false;
    record->points.push_back(point);
    mFlags |= kVYRPathInfoFlagStops;
    // The type field has four bits; only types 0 to 7 have a byte.
    if (VYRPathKeyType(key) < 8)
        mStopTypes[VYRPathKeyType(key)] = 1;
    return true;
}

bool cVYRPathInfo::AddStopPointByParts(const cVYRPathPoint& point, Uint32 type, Uint8 entry,
                                       Uint8 exit, Uint8 number, bool otherSide)
{
    const Uint32 kind = otherSide ? kVYRPathKindOtherStop : kVYRPathKindStop;
    return AddStopPoint(point, VYRMakePathKey(kind, type, entry, exit, number));
}

void cVYRPathInfo::AddReversedTwins()
{
    // The keys are gathered before anything is added, as twins are type 2 paths themselves and
    // could otherwise be met by the same loop and reversed again.
    tVYRPathKeyList sources;
    for (const auto& [key, record] : mPaths)
        if (VYRPathKeyKind(key) == kVYRPathKindPath && VYRPathKeyType(key) == 2)
            sources.push_back(key);
    for (const Uint32 key : sources)
    {
        // Entry and exit trade places: a path from side 1 to side 3 gets a twin from 3 to 1, with
        // the same number or the next free one. A second call would add further twins.
        const Uint32 twin = FindFreeKey(2, VYRPathKeyExit(key), VYRPathKeyEntry(key),
                                        VYRPathKeyNumber(key));
        // FindFreeKey can answer a key in use when the numbers run out; that source then gets no
        // twin.
        if (mPaths.count(twin))
            continue;
        const cVYRPathRecord& source = mPaths.at(key);
        cVYRPathRecord reversed;
        reversed.points.assign(source.points.rbegin(), source.points.rend());
        reversed.length = source.length;
        reversed.flags = source.flags;
        mPaths.emplace(twin, std::move(reversed));
    }
}

Uint8 cVYRPathInfo::GetHighestPathNumber() const
{
    Uint8 highest = 0;
    for (const auto& entry : mPaths)
        highest = std::max(highest, VYRPathKeyNumber(entry.first));
    return highest;
}

Uint32 cVYRPathInfo::FindFreeKey(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number) const
{
    Uint32 n = number;
    Uint32 key = VYRMakePathKey(kVYRPathKindPath, type, entry, exit, n);
    // With 3 and 4 taken, a start at 3 gives 5. The limit ends the search even if the last key is
    // in use, so callers must check the result.
    while (mPaths.count(key) && n < kVYRPathHighestFreeNumber)
        key = VYRMakePathKey(kVYRPathKindPath, type, entry, exit, ++n);
    return key;
}

Float32 cVYRPathInfo::_Distance(const cVYRPathPoint& a, const cVYRPathPoint& b) const
{
    // A flat set ignores height: offsets of 3 in x, 12 in y and 4 in z give 5, but 13 under the 3D
    // flag.
    const Float32 dy = Is3D() ? b.y - a.y : 0.0f;
    return std::sqrt((b.x - a.x) * (b.x - a.x) + dy * dy + (b.z - a.z) * (b.z - a.z));
}
