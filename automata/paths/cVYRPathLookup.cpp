/*
 * Answers questions about a path set by scanning or probing mPaths, whose 32-bit keys pack a kind
 * in the top four bits, then type, number, entry side and exit side down to the lowest byte.
 * Nothing here changes the set. Queries come in two strengths: exact ones compare type and sides
 * literally, while the looser ones let 255 stand for any side. Record pointers handed out point
 * into the map, so they hold only while that record stays in it. Paths and stop points share the
 * map, which is why nearly every scan tests the kind first.
 */
#include "automata/paths/cVYRPathInfo.h"

#include "util/cPXMersenneTwister.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

// Distances this close count as a tie that a coin settles.
constexpr Float32 kLookupTieDistance = 0.01f;

bool _LookupIsPath(Uint32 key)
{
    return VYRPathKeyKind(key) == kVYRPathKindPath;
}

// 255 accepts every stored side.
bool _LookupSideMatches(Uint8 wanted, Uint8 stored)
{
    return wanted == kVYRPathAnySide || wanted == stored;
}

Float32 _LookupDistance3D(const cVYRPathPoint& a, const cVYRPathPoint& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

// Paths of the exact type and sides, any number.
bool _LookupConnects(Uint32 key, Uint32 type, Uint8 entry, Uint8 exit)
{
    return _LookupIsPath(key) && VYRPathKeyType(key) == type && VYRPathKeyEntry(key) == entry &&
           VYRPathKeyExit(key) == exit;
}

// The nearest path goes first; the others follow in the order met.
tVYRPathKeyList _LookupNear(const tVYRPathMap& paths, Uint32 type, const cVYRPathPoint& point,
                            Uint8 entry, Uint8 exit, Float32 maximum, bool lastPoint)
{
    // The list is not fully sorted: only its first key is sure to be the nearest. Distances met as
    // 5, 3, 4, 1 give the order 1, 3, 5, 4, since each new best goes to the front and anything
    // else to the back.
    tVYRPathKeyList keys;
    Float32 best = FLT_MAX;
    for (const auto& [key, record] : paths)
    {
        if (!_LookupIsPath(key) || VYRPathKeyType(key) != type ||
            !_LookupSideMatches(entry, VYRPathKeyEntry(key)) ||
            !_LookupSideMatches(exit, VYRPathKeyExit(key)) || record.points.empty())
            continue;
        const Float32 d =
            _LookupDistance3D(point, lastPoint ? record.points.back() : record.points.front());
        // A path at exactly the maximum distance is still accepted.
        if (d > maximum)
            continue;
        if (d < best)
        {
            keys.insert(keys.begin(), key);
            best = d;
        }
        else
            keys.push_back(key);
    }
    return keys;
}

} // namespace

// The length is written only when the key is found, so a caller that ignores a null result must
// have set its variable beforehand. Any kind of key can be looked up, stop points included.
const cVYRPathRecord* cVYRPathInfo::FindPath(Uint32 key, Float32* length) const
{
    const auto it = mPaths.find(key);
    if (it == mPaths.end())
        return nullptr;
    if (length)
        *length = it->second.length;
    return &it->second;
}

const cVYRPathRecord* cVYRPathInfo::FindPathByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                                    Uint8 number, Float32* length) const
{
    return FindPath(VYRMakePathKey(kVYRPathKindPath, type, entry, exit, number), length);
}

// Measures to every vertex of each matching path, not just its ends, so a point beside the middle
// of a long path can find it. A path without points can never win. Type must match exactly, and 0
// is no wildcard here. The key and length are written only on success.
const cVYRPathRecord* cVYRPathInfo::FindNearestPath(Uint32 type, Uint8 entry, Uint8 exit,
                                                    const cVYRPathPoint& point, Uint32* key,
                                                    Float32* length) const
{
    Float32 best = FLT_MAX;
    const cVYRPathRecord* found = nullptr;
    Uint32 foundKey = 0;
    for (const auto& [candidateKey, record] : mPaths)
    {
        if (!_LookupIsPath(candidateKey) || VYRPathKeyType(candidateKey) != type ||
            !_LookupSideMatches(entry, VYRPathKeyEntry(candidateKey)) ||
            !_LookupSideMatches(exit, VYRPathKeyExit(candidateKey)))
            continue;
        for (const cVYRPathPoint& vertex : record.points)
        {
            const Float32 d = _Distance(point, vertex);
            bool take = d < best;
            // A vertex nearer by any amount is taken without a coin. With a best of 3.000, a
            // distance of 2.995 wins outright, 3.005 goes to the coin and 3.020 is refused. The
            // first vertex cannot reach the coin, as best still holds FLT_MAX.
            if (!take && std::fabs(d - best) < kLookupTieDistance)
            {
                // Near ties are settled afresh on every call, so lanes share the traffic.
                cPXRandom coin(cPXRandom::kSeedFromClock);
                take = coin.NextRaw() < 0x7FFFFFFFu;
            }
            if (take)
            {
                found = &record;
                foundKey = candidateKey;
                best = d;
            }
        }
    }
    if (!found)
        return nullptr;
    if (key)
        *key = foundKey;
    if (length)
        *length = found->length;
    return found;
}

tVYRPathKeyList cVYRPathInfo::GetPathsStartingNear(Uint32 type, const cVYRPathPoint& point,
                                                   Uint8 entry, Uint8 exit, Float32 maximum) const
{
    return _LookupNear(mPaths, type, point, entry, exit, maximum, false);
}

tVYRPathKeyList cVYRPathInfo::GetPathsEndingNear(Uint32 type, const cVYRPathPoint& point,
                                                 Uint8 entry, Uint8 exit, Float32 maximum) const
{
    return _LookupNear(mPaths, type, point, entry, exit, maximum, true);
}

// Sides are compared literally, so 255 finds only paths that store 255. PickRandomPathMatching is
// the variant with wildcards.
const cVYRPathRecord* cVYRPathInfo::PickRandomPath(Uint32 type, Uint8 entry, Uint8 exit,
                                                   cPXMersenneTwister& random,
                                                   Float32* length) const
{
    std::vector<const cVYRPathRecord*> matching;
    for (const auto& [key, record] : mPaths)
        if (_LookupConnects(key, type, entry, exit))
            matching.push_back(&record);
    if (matching.empty())
        return nullptr;
    // The empty case has already returned, so Uniform is never asked to choose among zero paths.
    const cVYRPathRecord* picked = matching[random.Uniform(Uint32(matching.size()))];
    if (length)
        *length = picked->length;
    return picked;
}

// Here type 0 accepts every type and 255 accepts every side, so passing 0, 255, 255 draws from all
// the paths in the set. Stop points are still left out.
const cVYRPathRecord* cVYRPathInfo::PickRandomPathMatching(Uint32 type, Uint8 entry, Uint8 exit,
                                                           cPXMersenneTwister& random,
                                                           Uint32* key, Float32* length) const
{
    // Iterators are kept rather than record pointers because the caller may want the key as well
    // as the record.
    std::vector<tVYRPathMap::const_iterator> matching;
    for (auto it = mPaths.begin(); it != mPaths.end(); ++it)
        if (_LookupIsPath(it->first) && (type == 0 || VYRPathKeyType(it->first) == type) &&
            _LookupSideMatches(entry, VYRPathKeyEntry(it->first)) &&
            _LookupSideMatches(exit, VYRPathKeyExit(it->first)))
            matching.push_back(it);
    if (matching.empty())
        return nullptr;
    const auto picked = matching[random.Uniform(Uint32(matching.size()))];
    if (key)
        *key = picked->first;
    if (length)
        *length = picked->second.length;
    return &picked->second;
}

// A missing key gives 0, which looks the same as a stored path of length 0; use FindPath where the
// difference matters.
Float32 cVYRPathInfo::GetPathLength(Uint32 key) const
{
    const cVYRPathRecord* record = FindPath(key, nullptr);
    return record ? record->length : 0.0f;
}

Float32 cVYRPathInfo::GetPathLengthByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                           Uint8 number) const
{
    return GetPathLength(VYRMakePathKey(kVYRPathKindPath, type, entry, exit, number));
}

Uint32 cVYRPathInfo::CountPaths(Uint32 type, Uint8 entry, Uint8 exit) const
{
    Uint32 count = 0;
    for (const auto& entryPair : mPaths)
        count += _LookupConnects(entryPair.first, type, entry, exit) ? 1 : 0;
    return count;
}

// Type 0 asks about the set as a whole and is answered from mFlags, so the byte at index 0 is
// never read here. A type of 8 or more gives false before the array is indexed.
bool cVYRPathInfo::HasStopPoints(Uint32 type) const
{
    if (type == 0)
        return (mFlags & kVYRPathInfoFlagStops) != 0;
    // Only types 0 to 7 have a byte.
    return type < 8 && mStopTypes[type] != 0;
}

Uint32 cVYRPathInfo::GetPathsByEntry(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const
{
    return _ListPaths(type, entry, true, list);
}

Uint32 cVYRPathInfo::GetPathsByExit(Uint32 type, Uint8 exit, tVYRPathKeyList& list) const
{
    return _ListPaths(type, exit, false, list);
}

// Shared by both side queries, with byEntry choosing which side of the key is compared. The list
// is replaced, not extended, and a side of 255 matches only a stored 255.
Uint32 cVYRPathInfo::_ListPaths(Uint32 type, Uint8 side, bool byEntry, tVYRPathKeyList& list) const
{
    list.clear();
    for (const auto& pair : mPaths)
        if (_LookupIsPath(pair.first) && VYRPathKeyType(pair.first) == type &&
            (byEntry ? VYRPathKeyEntry(pair.first) : VYRPathKeyExit(pair.first)) == side)
            list.push_back(pair.first);
    return Uint32(list.size());
}

// Replaces the list and returns whether it holds anything, unlike the two queries above, which
// return a count.
bool cVYRPathInfo::GetFlaggedPaths(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const
{
    list.clear();
    for (const auto& [key, record] : mPaths)
        if ((record.flags & kVYRPathFlagFile) && VYRPathKeyType(key) == type &&
            VYRPathKeyEntry(key) == entry)
            list.push_back(key);
    return !list.empty();
}

// Picks the path whose first point lies nearest the centre of the spread of all matching first
// points. With first points at x 2, 6 and 14 and equal z, the middle is 8, the distances are 6, 2
// and 6, and the second path is chosen.
Uint32 cVYRPathInfo::FindMiddlePath(Uint32 type, Uint8 entry, Uint8 exit) const
{
    std::vector<std::pair<Uint32, cVYRPathPoint>> firsts;
    for (const auto& [key, record] : mPaths)
        if (_LookupConnects(key, type, entry, exit) && !record.points.empty())
            firsts.emplace_back(key, record.points.front());
    // With nothing to choose from, the key for number 0 is returned although no such path need
    // exist, so the caller still has to look the key up.
    if (firsts.empty())
        return VYRMakePathKey(kVYRPathKindPath, type, entry, exit, 0);
    Float32 minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
    for (const auto& [key, first] : firsts)
    {
        minX = std::min(minX, first.x);
        maxX = std::max(maxX, first.x);
        minZ = std::min(minZ, first.z);
        maxZ = std::max(maxZ, first.z);
    }
    // Only the wider axis is used, since lanes side by side differ mainly along it. Equal spreads
    // choose x.
    const bool alongX = std::fabs(maxX - minX) >= std::fabs(maxZ - minZ);
    const Float32 middle = alongX ? minX + (maxX - minX) / 2 : minZ + (maxZ - minZ) / 2;
    Uint32 bestKey = firsts.front().first;
    Float32 best = FLT_MAX;
    for (const auto& [key, first] : firsts)
    {
        const Float32 d = std::fabs((alongX ? first.x : first.z) - middle);
        // The strict comparison keeps the earlier path on a tie, so of two lanes equally far from
        // the middle the one met first in the map wins.
        if (d < best)
        {
            best = d;
            bestKey = key;
        }
    }
    return bestKey;
}

// Accepts a key of any kind, because the kind bits are replaced by the stop kind before comparing.
// A path's own key can thus be passed to count the stop points that apply to it.
Uint32 cVYRPathInfo::CountStopPoints(Uint32 key) const
{
    const Uint32 query = (key & 0x0fffffffu) | kVYRPathKindStop << 28;
    const bool anyNumber = VYRPathKeyNumber(query) == kVYRPathAnyNumber;
    Uint32 count = 0;
    for (const auto& pair : mPaths)
    {
        const Uint32 stored = pair.first;
        if (VYRPathKeyKind(stored) != kVYRPathKindStop)
            continue;
        Uint32 mask = 0xffffffffu;
        if (anyNumber)
            mask &= ~0x00ff0000u;
        // XOR leaves a bit set wherever the two keys differ, and the mask drops the bits that may
        // differ. Unless the query asks for any number, the mask is full and this is plain
        // equality.
        const bool exactButNumber = ((stored ^ query) & mask) == 0;
        // Sides the stop point stores as 255 match anything.
        Uint32 sideMask = 0xffffffffu;
        if (VYRPathKeyEntry(stored) == kVYRPathAnySide)
            sideMask &= ~0x0000ff00u;
        if (VYRPathKeyExit(stored) == kVYRPathAnySide)
            sideMask &= ~0x000000ffu;
        // The number must agree in this test. A stop point stored with entry 2, exit 255 and
        // number 1 gets the mask 0xffffff00, so a query for entry 2, exit 3, number 1 counts it. A
        // stop point passing both tests is counted once.
        const bool exactButSides = ((stored ^ query) & sideMask) == 0;
        count += exactButNumber || exactButSides ? 1 : 0;
    }
    return count;
}

// Unlike CountStopPoints, all the wildcards here work together, and a side of 255 counts as a
// match whether it comes from the query or from the stored key.
Uint32 cVYRPathInfo::CountStopPointsByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                            Uint8 number) const
{
    Uint32 count = 0;
    for (const auto& pair : mPaths)
    {
        const Uint32 stored = pair.first;
        if (VYRPathKeyKind(stored) != kVYRPathKindStop)
            continue;
        const bool typeOk = type == 0 || VYRPathKeyType(stored) == type;
        const bool numberOk = number == kVYRPathAnyNumber || VYRPathKeyNumber(stored) == number;
        const bool entryOk = entry == kVYRPathAnySide ||
                             VYRPathKeyEntry(stored) == kVYRPathAnySide ||
                             VYRPathKeyEntry(stored) == entry;
        const bool exitOk = exit == kVYRPathAnySide || VYRPathKeyExit(stored) == kVYRPathAnySide ||
                            VYRPathKeyExit(stored) == exit;
        count += typeOk && numberOk && entryOk && exitOk ? 1 : 0;
    }
    return count;
}

// Tries the key as given, then falls back to a scan in which a side of 255 on either end matches.
// Type and number must agree even in the fallback, so the any-number value is not a wildcard. If
// several stop points fit, the first in map order is used, and out is left untouched on failure.
bool cVYRPathInfo::GetStopPoint(cVYRPathPoint& out, Uint32 key) const
{
    const auto exact = mPaths.find(key);
    if (exact != mPaths.end() && !exact->second.points.empty())
    {
        out = exact->second.points.front();
        return true;
    }
    const auto sideMatches = [](Uint8 a, Uint8 b) {
        return a == kVYRPathAnySide || b == kVYRPathAnySide || a == b;
    };
    for (const auto& [stored, record] : mPaths)
    {
        if (VYRPathKeyKind(stored) != kVYRPathKindStop || record.points.empty() ||
            VYRPathKeyType(stored) != VYRPathKeyType(key) ||
            VYRPathKeyNumber(stored) != VYRPathKeyNumber(key) ||
            !sideMatches(VYRPathKeyEntry(stored), VYRPathKeyEntry(key)) ||
            !sideMatches(VYRPathKeyExit(stored), VYRPathKeyExit(key)))
            continue;
        out = record.points.front();
        return true;
    }
    return false;
}

bool cVYRPathInfo::GetStopPointByParts(cVYRPathPoint& out, Uint32 type, Uint8 entry, Uint8 exit,
                                       Uint8 number) const
{
    return GetStopPoint(out, VYRMakePathKey(kVYRPathKindStop, type, entry, exit, number));
}
