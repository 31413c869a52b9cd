/*
 * Files occupants in a square grid of sectors by the ground rectangle of their bounding boxes, and
 * answers queries by walking the sectors that a query can touch. An occupant over several sectors
 * has an entry in each but gives the grid one reference; a tag bit in the entry marks those that
 * lie in a single sector and need no duplicate check. Finds and lists run wholly under the lock,
 * while enumerations gather one sector's matches under it and then call back. Size is set before
 * Init, and queries answer only after Init.
 */
#include "city/cVYROccupantManager.h"

#include "city/cIVYROccupant.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantTypeFilter.h"
#include "framework/KWLog.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Sint32 kLast = cVYROccupantManager::kGridSize - 1;
// This is 1/64 and the next constant 1/16: a sector is 64 world units wide and a cell 16, so a
// sector spans four cells each way. Both are powers of two, so multiplying loses no precision
// against dividing.
constexpr Float32 kInverseSector = 0.015625f;
constexpr Float32 kInverseCell = 0.0625f;
// Moves world 0 to 4096, which is 64 sectors into the grid, so that occupants beyond the city's
// near edges still get sector numbers that are not negative.
constexpr Float32 kGridOffset = 4096.0f;
// Puts the sector boundaries just below the multiples of 64.
constexpr Float32 kSectorBias = 0.499f;
// Boxes wider than this are narrowed by kNarrowing at both ends before filing.
constexpr Float32 kNarrowWidth = 1.0f;
constexpr Float32 kNarrowing = 0.1f;
// Cell queries are drawn in by this much on each side, so a neighbour that reaches less than a
// tenth of a unit into the cell is not found there. Cell 2 is asked as 32.1 to 47.9.
constexpr Float32 kManagerQueryCellInset = 0.1f;
// Used as the vertical limits of a query so that height plays no part: the strict comparisons pass
// for ordinary heights.
constexpr Float32 kHuge = std::numeric_limits<Float32>::max();
// The lowest bit of an occupant's address is free because of its alignment. It is set in an entry
// when the occupant is filed in that one sector alone, so it must be the same in all entries of an
// occupant.
constexpr std::uintptr_t kSingleSector = 1;
// A stored object reference takes at least this many bytes.
constexpr Uint64 kMinReferenceBytes = 4;

Sint32 _Clamp(Sint32 value, Sint32 low, Sint32 high)
{
    return std::max(low, std::min(value, high));
}

// The world coordinate of a cell's edge, in floats so that no cell index overflows.
Float32 _CellEdge(Sint32 cell, Sint32 after)
{
    // With after 0 this is the near edge and with 1 the far edge: cell 3 runs from 48 to 64.
    return (static_cast<Float32>(cell) + static_cast<Float32>(after)) * 16.0f;
}

// The last sector of the city along an axis, wide enough for any stored count.
Sint32 _LastCitySector(Sint32 count)
{
    // The city begins 64 sectors into the grid, so a count of 16 ends at 16 + 63 = 79. The sum is
    // made in 64 bits and then limited, so a stored count near the integer limit cannot overflow.
    return static_cast<Sint32>(std::clamp<Sint64>(Sint64(count) + 63, -1, 1 << 30));
}

// The sector of a world coordinate cut to the grid before it is narrowed to a byte, so that a
// box beyond the grid lands in the border sectors; a coordinate that is no number lands in 0.
Uint8 _GridSector(Float32 w)
{
    // With the bias, rounding to nearest acts almost like rounding down. World 63.9 becomes 64.998
    // - 0.499 = 64.499 and gives sector 64, while world 64 becomes 64.501 and gives 65.
    const Float32 v = (w + kGridOffset) * kInverseSector - kSectorBias;
    // Written as a negated test because comparisons with NaN are false: NaN takes this branch and
    // does not reach the conversion to a byte, which would be undefined for it.
    if (!(v >= 0.0f))
        return 0;
    if (v >= static_cast<Float32>(kLast))
        return static_cast<Uint8>(kLast);
    return static_cast<Uint8>(std::nearbyint(v));
}

cIVYROccupant* _Occupant(std::uintptr_t entry)
{
    // The tag bit has to go before an entry is used as a pointer, so readers of a sector pass
    // their entries through here.
    return reinterpret_cast<cIVYROccupant*>(entry & ~kSingleSector);
}

std::uintptr_t _Entry(cIVYROccupant* occupant, bool single)
{
    return reinterpret_cast<std::uintptr_t>(occupant) | (single ? kSingleSector : 0);
}

bool _IsSingle(const Uint8 (&rect)[4])
{
    // A rectangle holds the near x and z and then the far x and z, all inclusive. {70, 64, 70, 64}
    // is one sector, {70, 64, 71, 64} is two.
    return rect[2] <= rect[0] && rect[3] <= rect[1];
}

bool _InRect(const Uint8 (&rect)[4], Sint32 x, Sint32 z)
{
    return x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3];
}

// Strict on all three axes: boxes that only touch do not overlap.
bool _BoxesOverlap(const Float32 (&low)[3], const Float32 (&high)[3], const Float32 (&minimum)[3],
                   const Float32 (&maximum)[3])
{
    // The negated form also turns away NaN: a box with such a bound on any axis overlaps nothing.
    for (int axis = 0; axis < 3; ++axis)
        if (!(low[axis] < maximum[axis] && minimum[axis] < high[axis]))
            return false;
    return true;
}

bool _Overlaps(cIVYROccupant* occupant, const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    Float32 low[3];
    Float32 high[3];
    occupant->GetBoundingBox(low, high);
    return _BoxesOverlap(low, high, minimum, maximum);
}

// The occupants lie apart in memory: asking for all of a sector's at once hides the wait.
// A kind keeps its box in the fields that follow the base; a walk that hands the occupants to a
// callback fetches the whole of them, about seven lines from the one before the base for a
// network piece, the commonest kind.
void _Prefetch(const std::vector<std::uintptr_t>& sector, bool whole)
{
    constexpr int kLine = 64;
    for (std::uintptr_t entry : sector)
    {
        const char* base = reinterpret_cast<const char*>(_Occupant(entry));
        if (!whole)
        {
            // Testing a box touches the start of the object, for the virtual call, and the fields
            // just behind the base, so these two lines are enough here.
            __builtin_prefetch(base);
            __builtin_prefetch(base + sizeof(cVYROccupant));
            continue;
        }
        // The count of lines is fixed whatever the occupant's size; a prefetch beyond the object's
        // end is only a hint and does not fault.
        for (int line = -1; line < 7; ++line)
            __builtin_prefetch(base + line * kLine);
    }
}

// The lines of a sector's own list of entries.
void _PrefetchList(const std::vector<std::uintptr_t>& sector)
{
    // With 8-byte entries a line holds 8 of them, so one request for every eighth entry covers the
    // list.
    constexpr size_t kPerLine = 64 / sizeof(std::uintptr_t);
    for (size_t i = 0; i < sector.size(); i += kPerLine)
        __builtin_prefetch(sector.data() + i);
}

bool _Accepts(cIVYROccupantFilter* filter, cIVYROccupant* occupant)
{
    // No filter means that everything is accepted. The walks call this with the manager's lock
    // held, so a filter runs inside it.
    return !filter || filter->IsOccupantIncluded(occupant);
}

// Every sector of a stored rectangle that lies in the grid, x outer.
template <typename tVisit>
void _ForRect(const Uint8 (&rect)[4], tVisit visit)
{
    // The far corner is limited here since the rectangle is whatever the occupant reports, and a
    // byte may exceed the last sector. A near corner beyond the far one visits nothing.
    for (Sint32 x = rect[0]; x <= std::min<Sint32>(rect[2], kLast); ++x)
        for (Sint32 z = rect[1]; z <= std::min<Sint32>(rect[3], kLast); ++z)
            visit(x, z);
}

// Whether the occupant is not yet in the sector being read, noting it when it is not: a short
// sector is searched, a long one keeps its occupants in the set, which is empty until then.
bool _ListOnce(const std::vector<std::uintptr_t>* sector, cIVYROccupant* occupant,
               std::unordered_set<cIVYROccupant*>& listed)
{
    constexpr std::size_t kSearchedEntries = 32;
    if (!sector)
        return true;
    if (sector->size() < kSearchedEntries)
        return std::none_of(sector->begin(), sector->end(),
                            [&](std::uintptr_t entry) { return _Occupant(entry) == occupant; });
    // Reached first when the sector holds 32 entries: those are copied into the set once, and from
    // then on each lookup costs the same however long the sector grows. The caller must empty the
    // set before it starts another sector.
    if (listed.empty())
        for (std::uintptr_t entry : *sector)
            listed.insert(_Occupant(entry));
    // A true answer has already noted the occupant as present, so the caller must file it and has
    // to make this its last test.
    return listed.insert(occupant).second;
}

bool _InitOccupant(cIVYROccupant* occupant, void*)
{
    occupant->Init();
    return true;
}

} // namespace

cVYROccupantManager::cVYROccupantManager() = default;

cVYROccupantManager::~cVYROccupantManager()
{
    // Shutdown leaves entries whose occupant has no property holder or no rectangle; the
    // references for these are given back here, without a message.
    _ReleaseGrid();
}

cIKWUnknown* cVYROccupantManager::Create()
{
    return static_cast<cIVYROccupantManager*>(new cVYROccupantManager());
}

bool cVYROccupantManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYROccupantManagerIID)
        *out = static_cast<cIVYROccupantManager*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYROccupantManager::AddRef()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cVYROccupantManager::Release()
{
    {
        // The lock is a member, so its scope must end before the object is deleted. It must also
        // be left before Shutdown, which sends its messages outside the lock.
        cPXCriticalSectionLock lock(mLock);
        if (mRefCount > 1)
            return --mRefCount;
    }
    Shutdown();
    delete this;
    return 0;
}

bool cVYROccupantManager::Init()
{
    cPXCriticalSectionLock lock(mLock);
    if (mbInitialized)
        return true;
    // Set before the rest because the enumeration at the end refuses to run on a manager that is
    // not initialized.
    mbInitialized = true;
    if (!mpTypeFilter)
        mpTypeFilter = new cVYROccupantTypeFilter(0);
    if (mGrid.empty())
    {
        mGrid.resize(kGridSize);
        for (auto& column : mGrid)
            column.resize(kGridSize);
    }
    else
    {
        // The grid is already there when Read has filled it; its occupants are then initialized
        // here in place of the Init that InsertOccupant gives. This method still holds the lock,
        // so the callbacks run inside it.
        EnumerateOccupantsInBuckets(_InitOccupant, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

bool cVYROccupantManager::Shutdown()
{
    std::vector<cIVYROccupant*> removed;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialized)
            return true;
        // The vector takes over the grid's references, so the occupants live on after the lock is
        // left, until they have been told and shut down.
        _UnfileAll(removed);
        mpTypeFilter.Reset();
        mbInitialized = false;
    }
    _AnnounceRemoved(removed, true, 0);
    return true;
}

bool cVYROccupantManager::SetSize(Float32 sizeX, Float32 sizeZ)
{
    cPXCriticalSectionLock lock(mLock);
    // The size and the counts derived from it set the bounds of queries, so they are fixed once
    // the manager is in use.
    if (mbInitialized)
        return false;
    mSize[0] = sizeX;
    mSize[1] = sizeZ;
    for (int axis = 0; axis < 2; ++axis)
    {
        // Parts of a sector or cell are dropped: a size of 1000 gives 15 sectors and 62 cells.
        mSectorCount[axis] = static_cast<Sint32>(mSize[axis] * kInverseSector);
        mCellCount[axis] = static_cast<Sint32>(mSize[axis] * kInverseCell);
    }
    return true;
}

void cVYROccupantManager::GetSectorSize(Float32& x, Float32& z) const
{
    x = z = kSectorSize;
}

void cVYROccupantManager::GetSectorCount(Sint32& x, Sint32& z) const
{
    x = z = kGridSize;
}

void cVYROccupantManager::GetCitySectorCount(Sint32& x, Sint32& z) const
{
    x = mSectorCount[0];
    z = mSectorCount[1];
}

void cVYROccupantManager::GetCitySectorRange(Sint32& x0, Sint32& z0, Sint32& x1, Sint32& z1) const
{
    x0 = z0 = kCityOrigin;
    x1 = _LastCitySector(mSectorCount[0]);
    z1 = _LastCitySector(mSectorCount[1]);
}

void cVYROccupantManager::SectorToCitySector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const
{
    ox = x - kCityOrigin;
    oz = z - kCityOrigin;
}

void cVYROccupantManager::CitySectorToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const
{
    ox = x + kCityOrigin;
    oz = z + kCityOrigin;
}

void cVYROccupantManager::SectorToCell(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const
{
    // Gives the lowest of the sector's four cells on each axis: two sectors past the city's origin
    // start at cell 8.
    ox = (x - kCityOrigin) * 4;
    oz = (z - kCityOrigin) * 4;
}

void cVYROccupantManager::CellToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const
{
    ox = x / 4 + kCityOrigin;
    oz = z / 4 + kCityOrigin;
}

void cVYROccupantManager::SectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const
{
    ox = (static_cast<Float32>(x) - kCityOrigin) * kSectorSize;
    oz = (static_cast<Float32>(z) - kCityOrigin) * kSectorSize;
}

void cVYROccupantManager::WorldToSector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const
{
    // Uses the same bias as filing, so a point and an occupant there agree on the sector. Nothing
    // is clamped, so world -5000 gives -15; callers must test the range before they look the
    // sector up.
    ox = static_cast<Sint32>(std::lrint((x + kGridOffset) * kInverseSector - kSectorBias));
    oz = static_cast<Sint32>(std::lrint((z + kGridOffset) * kInverseSector - kSectorBias));
}

void cVYROccupantManager::CitySectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const
{
    ox = static_cast<Float32>(x) * kSectorSize;
    oz = static_cast<Float32>(z) * kSectorSize;
}

void cVYROccupantManager::WorldToCitySector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const
{
    ox = static_cast<Sint32>(std::lrint(x * kInverseSector - kSectorBias));
    oz = static_cast<Sint32>(std::lrint(z * kInverseSector - kSectorBias));
}

void cVYROccupantManager::CellToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const
{
    ox = CellEdge(x);
    oz = CellEdge(z);
}

void cVYROccupantManager::WorldToCell(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const
{
    // Rounds down instead of towards zero, so that world -1 falls in cell -1 and not in cell 0.
    ox = static_cast<Sint32>(std::floor(x * kInverseCell));
    oz = static_cast<Sint32>(std::floor(z * kInverseCell));
}

cVYROccupantManager::cSector* cVYROccupantManager::_GetSector(Sint32 x, Sint32 z, bool create)
{
    // Without a grid there is nothing to return, even when asked to create. Otherwise indices
    // beyond the grid are clamped to a border sector, so a caller for whom such a place is empty
    // has to test the range first. A null slot stands for an empty sector.
    if (mGrid.empty())
        return nullptr;
    std::unique_ptr<cSector>& slot = mGrid[_Clamp(x, 0, kLast)][_Clamp(z, 0, kLast)];
    if (!slot && create)
        slot = std::make_unique<cSector>();
    return slot.get();
}

bool cVYROccupantManager::_RemoveEntry(Sint32 x, Sint32 z, cIVYROccupant* occupant)
{
    if (mGrid.empty())
        return false;
    std::unique_ptr<cSector>& slot = mGrid[_Clamp(x, 0, kLast)][_Clamp(z, 0, kLast)];
    if (!slot)
        return false;
    cSector& sector = *slot;
    const auto found =
        std::find_if(sector.begin(), sector.end(),
                     [&](std::uintptr_t entry) { return _Occupant(entry) == occupant; });
    if (found == sector.end())
        return false;
    // Closes the gap and keeps the order of the rest, which decides what a find meets first.
    sector.erase(found);
    // An emptied sector is freed, so no pointer or iterator into it may be used after this call.
    if (sector.empty())
        slot.reset();
    return true;
}

void cVYROccupantManager::_ComputeRect(cIVYROccupant* occupant, Uint8 (&rect)[4]) const
{
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    // Only x and z count. A box from 0 to 64 becomes 0.1 to 63.9 and is filed in one sector;
    // unnarrowed, its far edge would land in the next one as well. Boxes up to 1 wide keep their
    // size, since taking 0.2 from a very small one would turn it inside out.
    for (int axis : {0, 2})
        if (maximum[axis] - minimum[axis] > kNarrowWidth)
        {
            minimum[axis] += kNarrowing;
            maximum[axis] -= kNarrowing;
        }
    const Uint8 x0 = _GridSector(minimum[0]);
    const Uint8 x1 = _GridSector(maximum[0]);
    const Uint8 z0 = _GridSector(minimum[2]);
    const Uint8 z1 = _GridSector(maximum[2]);
    // An inverted box is filed over the sectors between its corners.
    rect[0] = std::min(x0, x1);
    rect[1] = std::min(z0, z1);
    rect[2] = std::max(x0, x1);
    rect[3] = std::max(z0, z1);
}

bool cVYROccupantManager::InsertOccupant(cIVYROccupant* occupant, Uint32 data)
{
    // The filed flag keeps an occupant from being entered twice; a second insertion is refused and
    // changes nothing.
    if (!occupant || occupant->TestFlags(kVYROccupantFlagFiled))
        return false;
    {
        cPXCriticalSectionLock lock(mLock);
        // This becomes the grid's single reference, however many sectors the occupant covers, and
        // is given back below when filing fails.
        occupant->AddRef();
        // Comes before the property holder is asked for and the box is read, so both are taken
        // from an initialized occupant.
        occupant->Init();
        bool filed = occupant->GetPropertyHolder() != nullptr && !mGrid.empty();
        if (filed)
        {
            Uint8 rect[4];
            _ComputeRect(occupant, rect);
            occupant->SetBucketRect(rect);
            const bool single = _IsSingle(rect);
            // An occupant has an entry in each sector of its rectangle, so looking in the first
            // one is enough to notice that it is already filed there.
            cSector* first = _GetSector(rect[0], rect[1], true);
            filed =
                std::none_of(first->begin(), first->end(),
                             [&](std::uintptr_t entry) { return _Occupant(entry) == occupant; });
            if (filed)
                _ForRect(rect, [&](Sint32 x, Sint32 z)
                         { _GetSector(x, z, true)->push_back(_Entry(occupant, single)); });
        }
        if (!filed)
        {
            occupant->Release();
            return false;
        }
    }
    // Set before the message goes out, so that a receiver that moves or removes the occupant finds
    // it marked as filed.
    occupant->SetFlags(kVYROccupantFlagFiled);
    occupant->PostOccupantMessage(kVYRMessageInsertOccupant, data);
    return true;
}

bool cVYROccupantManager::RemoveOccupant(cIVYROccupant* occupant, bool shutDown, Uint32 data)
{
    if (!occupant)
        return false;
    // Keeps the occupant alive to the end: the grid's reference when the grid held it, else one
    // of its own.
    cKWRefPtr<cIVYROccupant> hold;
    // Becomes true with the first entry found. In the walk below the removal stands before the
    // "or", so that an earlier success does not skip the remaining sectors.
    bool removed = false;
    if (occupant->TestFlags(kVYROccupantFlagFiled))
    {
        {
            cPXCriticalSectionLock lock(mLock);
            Uint8 rect[4];
            // Uses the rectangle stored at filing, not a fresh one: the occupant's box may have
            // changed since, and its entries lie where it was then.
            if (occupant->GetPropertyHolder() && occupant->GetBucketRect(rect))
                _ForRect(rect, [&](Sint32 x, Sint32 z)
                         { removed = _RemoveEntry(x, z, occupant) || removed; });
        }
        // Only an occupant that the grid held gives up the grid's reference.
        if (removed)
        {
            // Sent while the occupant still counts as filed, though its entries are gone. The bulk
            // removals differ: they clear the flag first and send the message afterwards.
            occupant->PostOccupantMessage(kVYRMessageRemoveOccupant, data);
            occupant->ClearFlags(kVYROccupantFlagFiled);
            hold.Attach(occupant);
        }
    }
    if (!removed)
        hold = occupant;
    // Also done for an occupant that was not filed, so a false result does not mean that nothing
    // happened.
    if (shutDown)
        occupant->Shutdown();
    return removed;
}

bool cVYROccupantManager::RemoveOccupants(cIVYROccupantFilter* filter, bool shutDown, Uint32 data)
{
    std::vector<cIVYROccupant*> removed;
    {
        cPXCriticalSectionLock lock(mLock);
        // With a filter, each accepted occupant is looked up in all its sectors; without one, a
        // single sweep over the grid does the work and no entry has to be searched for.
        if (filter)
            _UnfileAccepted(filter, removed);
        else
            _UnfileAll(removed);
    }
    _AnnounceRemoved(removed, shutDown, data);
    return true;
}

// Outside the lock, so that a message target on any thread may call the manager again.
void cVYROccupantManager::_AnnounceRemoved(const std::vector<cIVYROccupant*>& removed,
                                           bool shutDown, Uint32 data)
{
    // Each listed occupant carries the reference that the grid held. It is given back last, so the
    // occupant is still alive for the message and the shutdown.
    for (cIVYROccupant* occupant : removed)
    {
        occupant->PostOccupantMessage(kVYRMessageRemoveOccupant, data);
        if (shutDown)
            occupant->Shutdown();
        occupant->Release();
    }
}

void cVYROccupantManager::_UnfileAccepted(cIVYROccupantFilter* filter,
                                          std::vector<cIVYROccupant*>& removed)
{
    std::vector<cIVYROccupant*> accepted;
    for (Sint32 x = 0; x < static_cast<Sint32>(mGrid.size()); ++x)
        for (Sint32 z = 0; z < static_cast<Sint32>(mGrid[x].size()); ++z)
        {
            // The accepted occupants are copied out first because removing them erases from the
            // sector being read and may free it. A wide occupant leaves all its sectors at the
            // first one met, so later sectors no longer show it and it is listed once.
            accepted.clear();
            if (const cSector* sector = mGrid[x][z].get())
                for (std::uintptr_t entry : *sector)
                    if (_Accepts(filter, _Occupant(entry)))
                        accepted.push_back(_Occupant(entry));
            for (cIVYROccupant* occupant : accepted)
            {
                Uint8 rect[4];
                // Without the stored rectangle its entries cannot be located, so such an occupant
                // stays filed and keeps its reference.
                if (!occupant->GetPropertyHolder() || !occupant->GetBucketRect(rect))
                    continue;
                _ForRect(rect, [&](Sint32 rx, Sint32 rz) { _RemoveEntry(rx, rz, occupant); });
                removed.push_back(occupant);
                occupant->ClearFlags(kVYROccupantFlagFiled);
            }
        }
}

void cVYROccupantManager::_UnfileAll(std::vector<cIVYROccupant*>& removed)
{
    for (auto& column : mGrid)
        for (std::unique_ptr<cSector>& slot : column)
        {
            if (!slot)
                continue;
            cSector& sector = *slot;
            // Entries that must stay are moved to the front and the tail is cut once at the end,
            // which avoids an erase for each entry. If only b of a, b, c stays, it moves to the
            // first place and two are cut.
            auto kept = sector.begin();
            for (std::uintptr_t entry : sector)
            {
                cIVYROccupant* occupant = _Occupant(entry);
                Uint8 rect[4];
                if (!occupant->GetPropertyHolder() || !occupant->GetBucketRect(rect))
                {
                    *kept++ = entry;
                    continue;
                }
                // The other entries of a wider occupant go when their sectors are swept.
                if (_IsSingle(rect) ||
                    mSeen.insert(reinterpret_cast<std::uintptr_t>(occupant)).second)
                {
                    // Listed once however many entries it has, since the grid held one reference
                    // and the caller will release each listed occupant once.
                    removed.push_back(occupant);
                    occupant->ClearFlags(kVYROccupantFlagFiled);
                }
            }
            sector.erase(kept, sector.end());
            if (sector.empty())
                slot.reset();
        }
    // The set is shared by the walks that keep the lock, and each must leave it empty: a leftover
    // address would make the next walk pass over that occupant.
    mSeen.clear();
}

cIVYROccupantFilter* cVYROccupantManager::_TypeFilter(Uint32 type)
{
    // One filter object is reused for all the queries by type, so the result is good only under
    // the lock and until the next call. It exists from Init to Shutdown, which is why callers test
    // for initialization first.
    mpTypeFilter->SetType(type);
    return mpTypeFilter;
}

bool cVYROccupantManager::RemoveOccupantsOfType(Uint32 type, bool shutDown, Uint32 data)
{
    std::vector<cIVYROccupant*> removed;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialized)
            return false;
        _UnfileAccepted(_TypeFilter(type), removed);
    }
    _AnnounceRemoved(removed, shutDown, data);
    return true;
}

bool cVYROccupantManager::MoveOccupant(cIVYROccupant* occupant, bool notify)
{
    if (!occupant || !occupant->TestFlags(kVYROccupantFlagFiled))
        return false;
    {
        cPXCriticalSectionLock lock(mLock);
        Uint8 old[4];
        if (!occupant->GetPropertyHolder() || !occupant->GetBucketRect(old))
            return false;
        Uint8 rect[4];
        _ComputeRect(occupant, rect);
        occupant->SetBucketRect(rect);
        // A move inside the same sectors leaves the entries as they are; the message below is sent
        // all the same when asked for.
        if (!std::equal(std::begin(old), std::end(old), std::begin(rect)))
        {
            const bool oldSingle = _IsSingle(old);
            const bool single = _IsSingle(rect);
            // Only the differences are touched: sectors left behind lose their entry, then newly
            // covered ones gain one. Going from {70, 64, 70, 64} to {70, 64, 71, 64} removes
            // nothing and adds an entry in column 71.
            _ForRect(old,
                     [&](Sint32 x, Sint32 z)
                     {
                         if (!_InRect(rect, x, z))
                             _RemoveEntry(x, z, occupant);
                     });
            _ForRect(rect,
                     [&](Sint32 x, Sint32 z)
                     {
                         if (!_InRect(old, x, z))
                             _GetSector(x, z, true)->push_back(_Entry(occupant, single));
                     });
            // Entries in sectors common to both rectangles still carry the old tag. In the example
            // above the one in column 70 must lose it, or a list over both columns would report
            // the occupant twice.
            if (oldSingle != single)
                _ForRect(rect,
                         [&](Sint32 x, Sint32 z)
                         {
                             cSector* sector = _GetSector(x, z, false);
                             if (!sector || !_InRect(old, x, z))
                                 return;
                             for (std::uintptr_t& entry : *sector)
                                 if (_Occupant(entry) == occupant)
                                     entry = _Entry(occupant, single);
                         });
        }
    }
    if (notify)
        occupant->PostOccupantMessage(kVYRMessageMoveOccupant, 0);
    return true;
}

bool cVYROccupantManager::IsSectorEmpty(Sint32 x, Sint32 z)
{
    // Tested here because the lookup would clamp the index and answer for a border sector instead.
    if (x < 0 || x > kLast || z < 0 || z > kLast)
        return true;
    cPXCriticalSectionLock lock(mLock);
    const cSector* sector = _GetSector(x, z, false);
    return !sector || sector->empty();
}

Uint32 cVYROccupantManager::GetNeighbourSectors(Sint32 x, Sint32 z, Sint32 (&pairs)[16],
                                                Uint32& count) const
{
    count = 0;
    // Eight neighbours at most fill the sixteen numbers, and those beyond the grid are left out.
    // Sector (0, 0) has three: (0, 1), (1, 0) and (1, 1).
    for (Sint32 nx = x - 1; nx <= x + 1; ++nx)
        for (Sint32 nz = z - 1; nz <= z + 1; ++nz)
        {
            if ((nx == x && nz == z) || nx < 0 || nx > kLast || nz < 0 || nz > kLast)
                continue;
            pairs[2 * count] = nx;
            pairs[2 * count + 1] = nz;
            ++count;
        }
    return count;
}

bool cVYROccupantManager::ContainsOccupant(cIVYROccupant* occupant, bool searchAll, Sint32* outX,
                                           Sint32* outZ)
{
    if (!occupant)
        return false;
    cPXCriticalSectionLock lock(mLock);
    const auto holds = [&](const cSector* sector)
    {
        return sector &&
               std::any_of(sector->begin(), sector->end(),
                           [&](std::uintptr_t entry) { return _Occupant(entry) == occupant; });
    };
    if (occupant->GetPropertyHolder())
    {
        Uint8 rect[4];
        if (!occupant->GetBucketRect(rect))
            _ComputeRect(occupant, rect);
        // The quick test looks in the first sector of the occupant's rectangle. A hit here leaves
        // outX and outZ untouched; they are written by the full search alone.
        if (holds(_GetSector(rect[0], rect[1], false)))
            return true;
    }
    if (!searchAll)
        return false;
    // Goes by the entries themselves, so it also finds an occupant that has no property holder or
    // whose rectangle no longer matches where it is filed.
    for (Sint32 x = 0; x < static_cast<Sint32>(mGrid.size()); ++x)
        for (Sint32 z = 0; z < static_cast<Sint32>(mGrid[x].size()); ++z)
            if (holds(mGrid[x][z].get()))
            {
                if (outX)
                    *outX = x;
                if (outZ)
                    *outZ = z;
                return true;
            }
    return false;
}

template <typename tTest>
cIVYROccupant* cVYROccupantManager::_FindFirst(const sSectorRange& range,
                                               cIVYROccupantFilter* filter, tTest test)
{
    if (!mbInitialized)
        return nullptr;
    // The first match in walk order wins: x outer, z inner, then the order within the sector.
    // Duplicates need no tracking because the walk ends at once. The pointer returned carries no
    // reference of its own.
    for (Sint32 x = range.x0; x <= range.x1; ++x)
        for (Sint32 z = range.z0; z <= range.z1; ++z)
            if (const cSector* sector = _GetSector(x, z, false))
                for (std::uintptr_t entry : *sector)
                {
                    cIVYROccupant* occupant = _Occupant(entry);
                    if (_Accepts(filter, occupant) && test(occupant))
                        return occupant;
                }
    return nullptr;
}

template <typename tTest>
bool cVYROccupantManager::_FindFirst(cIVYROccupant** out, const sSectorRange& range,
                                     cIVYROccupantFilter* filter, tTest test)
{
    return out && _HandOut(out, _FindFirst(range, filter, test));
}

bool cVYROccupantManager::_HandOut(cIVYROccupant** out, cIVYROccupant* found)
{
    if (!found)
        return false;
    // The caller receives a reference that it must release. When nothing is found, out keeps its
    // old value.
    found->AddRef();
    *out = found;
    return true;
}

bool cVYROccupantManager::GetOccupantAtPoint(cIVYROccupant** out, Float32 x, Float32 z,
                                             cIVYROccupantFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    Sint32 sx = 0;
    Sint32 sz = 0;
    WorldToSector(x, z, sx, sz);
    if (sx < 0 || sx > kLast || sz < 0 || sz > kLast)
        return false;
    return _FindFirst(out, {sx, sz, sx, sz}, filter,
                      [&](cIVYROccupant* occupant)
                      {
                          Float32 low[3];
                          Float32 high[3];
                          occupant->GetBoundingBox(low, high);
                          // The near edges count and the far ones do not, so a point on the border
                          // of two adjoining boxes belongs to one: with boxes 0 to 16 and 16 to
                          // 32, x = 16 is in the second.
                          return low[0] <= x && x < high[0] && low[2] <= z && z < high[2];
                      });
}

bool cVYROccupantManager::GetOccupantAtPointOfType(cIVYROccupant** out, Float32 x, Float32 z,
                                                   Uint32 type)
{
    // Held over both steps, since the shared filter's type must not change between setting it and
    // using it. The inner query takes the lock again on the same thread, so the lock has to allow
    // nesting.
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized && GetOccupantAtPoint(out, x, z, _TypeFilter(type));
}

bool cVYROccupantManager::GetOccupantInSector(cIVYROccupant** out, Sint32 x, Sint32 z,
                                              cIVYROccupantFilter* filter)
{
    if (x < 0 || x > kLast || z < 0 || z > kLast)
        return false;
    cPXCriticalSectionLock lock(mLock);
    return _FindFirst(out, {x, z, x, z}, filter, [](cIVYROccupant*) { return true; });
}

bool cVYROccupantManager::GetOccupantInSectorOfType(cIVYROccupant** out, Sint32 x, Sint32 z,
                                                    Uint32 type)
{
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized && GetOccupantInSector(out, x, z, _TypeFilter(type));
}

bool cVYROccupantManager::GetOccupantInCell(cIVYROccupant** out, Sint32 x, Sint32 z,
                                            cIVYROccupantFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    const Float32 cellMin[3] = {_CellEdge(x, 0) + kManagerQueryCellInset, -kHuge,
                                _CellEdge(z, 0) + kManagerQueryCellInset};
    const Float32 cellMax[3] = {_CellEdge(x, 1) - kManagerQueryCellInset, kHuge,
                                _CellEdge(z, 1) - kManagerQueryCellInset};
    Sint32 sx = 0;
    Sint32 sz = 0;
    // Cells do not straddle sectors, so the near corner decides which one to search: cell 5 starts
    // at world 80, in sector 65.
    WorldToSector(_CellEdge(x, 0), _CellEdge(z, 0), sx, sz);
    if (sx < 0 || sx > kLast || sz < 0 || sz > kLast)
        return false;
    return _FindFirst(out, {sx, sz, sx, sz}, filter,
                      [&](cIVYROccupant* occupant)
                      { return _Overlaps(occupant, cellMin, cellMax); });
}

bool cVYROccupantManager::GetOccupantInCellOfType(cIVYROccupant** out, Sint32 x, Sint32 z,
                                                  Uint32 type)
{
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized && GetOccupantInCell(out, x, z, _TypeFilter(type));
}

cVYROccupantManager::sBox cVYROccupantManager::_CellRectBox(const Sint32* minimum,
                                                            const Sint32* maximum) const
{
    // A city without cells counts as having one, which keeps the upper limit from falling below
    // the lower one in the clamping.
    const Sint32 lastX = std::max(mCellCount[0], 1) - 1;
    const Sint32 lastZ = std::max(mCellCount[1], 1) - 1;
    const Sint32 x0 = minimum ? _Clamp(minimum[0], 0, lastX) : 0;
    const Sint32 z0 = minimum ? _Clamp(minimum[1], 0, lastZ) : 0;
    // An absent far corner reaches one cell past the city's last cell.
    const Sint32 x1 = maximum ? _Clamp(maximum[0], 0, lastX) : mCellCount[0];
    const Sint32 z1 = maximum ? _Clamp(maximum[1], 0, lastZ) : mCellCount[1];
    // Cells 2 to 3 give 32.1 to 63.9. The corners are not put in order, so a rectangle given the
    // wrong way round yields an inverted box.
    return {{_CellEdge(x0, 0) + kManagerQueryCellInset, -kHuge,
             _CellEdge(z0, 0) + kManagerQueryCellInset},
            {_CellEdge(x1, 1) - kManagerQueryCellInset, kHuge,
             _CellEdge(z1, 1) - kManagerQueryCellInset}};
}

cVYROccupantManager::sSectorRange cVYROccupantManager::_BoxSectors(const sBox& box) const
{
    // The numbers lie inside the grid whatever the box is. They are not sorted: when the near
    // sector comes out beyond the far one, the walks visit nothing.
    return {_GridSector(box.minimum[0]), _GridSector(box.minimum[2]), _GridSector(box.maximum[0]),
            _GridSector(box.maximum[2])};
}

bool cVYROccupantManager::GetOccupantInCellRect(cIVYROccupant** out, const Sint32* minimum,
                                                const Sint32* maximum, cIVYROccupantFilter* filter)
{
    cPXCriticalSectionLock lock(mLock);
    return out && _HandOut(out, _FindInCellRect(minimum, maximum, filter));
}

cIVYROccupant* cVYROccupantManager::_FindInCellRect(const Sint32* minimum, const Sint32* maximum,
                                                    cIVYROccupantFilter* filter)
{
    const sBox box = _CellRectBox(minimum, maximum);
    return _FindFirst(_BoxSectors(box), filter,
                      [&](cIVYROccupant* occupant)
                      { return _Overlaps(occupant, box.minimum, box.maximum); });
}

bool cVYROccupantManager::GetOccupantInCellRectOfType(cIVYROccupant** out, const Sint32* minimum,
                                                      const Sint32* maximum, Uint32 type)
{
    cPXCriticalSectionLock lock(mLock);
    return out && _HandOut(out, FindOccupantInCellRectOfType(minimum, maximum, type));
}

cIVYROccupant* cVYROccupantManager::FindOccupantInCellRectOfType(const Sint32* minimum,
                                                                 const Sint32* maximum, Uint32 type)
{
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized ? _FindInCellRect(minimum, maximum, _TypeFilter(type)) : nullptr;
}

cVYROccupantManager::sBox cVYROccupantManager::_DefaultBox(const Float32* minimum,
                                                           const Float32* maximum) const
{
    // Each absent corner falls back to the city's edge at ground level and to unlimited height. A
    // given corner replaces all three of its coordinates, the height included.
    sBox box = {{0.0f, -kHuge, 0.0f}, {mSize[0], kHuge, mSize[1]}};
    if (minimum)
        std::copy_n(minimum, 3, box.minimum);
    if (maximum)
        std::copy_n(maximum, 3, box.maximum);
    return box;
}

cVYROccupantManager::sSectorRange
cVYROccupantManager::_BucketRange(const Sint32* minimum, const Sint32* maximum, Uint32 zIndex) const
{
    // Without corners the range is the city's own sectors. The index says where a corner keeps its
    // z: the list calls pass 1 for pairs of x and z, the enumerations pass 2 for triples whose
    // middle value is not read. Given corners may lie outside the city but are cut to the grid.
    sSectorRange range = {kCityOrigin, kCityOrigin, _LastCitySector(mSectorCount[0]),
                          _LastCitySector(mSectorCount[1])};
    if (minimum)
    {
        range.x0 = minimum[0];
        range.z0 = minimum[zIndex];
    }
    if (maximum)
    {
        range.x1 = maximum[0];
        range.z1 = maximum[zIndex];
    }
    return {_Clamp(range.x0, 0, kLast), _Clamp(range.z0, 0, kLast), _Clamp(range.x1, 0, kLast),
            _Clamp(range.z1, 0, kLast)};
}

// Appends the matches to the list, which is not emptied first, until maxCount new ones are in.
// True means that the walk was made, even if nothing matched; false means no manager state to walk
// or a limit of 0.
bool cVYROccupantManager::_List(cVYROccupantRefList& list, const sSectorRange& range,
                                const sBox* box, cIVYROccupantFilter* filter, Uint32 maxCount)
{
    if (!mbInitialized || maxCount == 0)
        return false;
    // Within one sector an occupant has a single entry, so the cost of the duplicate set is
    // spared.
    const bool oneSector = range.x0 == range.x1 && range.z0 == range.z1;
    Uint32 found = 0;
    for (Sint32 x = range.x0; x <= range.x1 && found < maxCount; ++x)
        for (Sint32 z = range.z0; z <= range.z1 && found < maxCount; ++z)
        {
            const cSector* sector = _GetSector(x, z, false);
            if (!sector)
                continue;
            _Prefetch(*sector, false);
            for (std::uintptr_t entry : *sector)
            {
                cIVYROccupant* occupant = _Occupant(entry);
                // An occupant filed in several sectors is reported from the first one met.
                if (!oneSector && !(entry & kSingleSector) && !mSeen.insert(entry).second)
                    continue;
                // An occupant is noted as seen before it is tested, so one that fails here is not
                // tested again in its other sectors.
                if (!_Accepts(filter, occupant) ||
                    (box && !_Overlaps(occupant, box->minimum, box->maximum)))
                    continue;
                list.emplace_back(occupant);
                if (++found == maxCount)
                    break;
            }
        }
    mSeen.clear();
    return true;
}

bool cVYROccupantManager::GetOccupants(cVYROccupantRefList& list, const Float32* minimum,
                                       const Float32* maximum, cIVYROccupantFilter* filter,
                                       Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    const sBox box = _DefaultBox(minimum, maximum);
    return _List(list, _BoxSectors(box), &box, filter, maxCount);
}

bool cVYROccupantManager::GetOccupantsInBoxOfType(cVYROccupantRefList& list, const Float32* minimum,
                                                  const Float32* maximum, Uint32 type,
                                                  Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    // Type 0 stands for any type and goes on without a filter.
    return mbInitialized &&
           GetOccupants(list, minimum, maximum, type ? _TypeFilter(type) : nullptr, maxCount);
}

bool cVYROccupantManager::GetOccupantsInBuckets(cVYROccupantRefList& list, const Sint32* minimum,
                                                const Sint32* maximum, cIVYROccupantFilter* filter,
                                                Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    return _List(list, _BucketRange(minimum, maximum, 1), nullptr, filter, maxCount);
}

bool cVYROccupantManager::GetOccupantsInSectorsOfType(cVYROccupantRefList& list,
                                                      const Sint32* minimum, const Sint32* maximum,
                                                      Uint32 type, Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized && GetOccupantsInBuckets(list, minimum, maximum,
                                                  type ? _TypeFilter(type) : nullptr, maxCount);
}

bool cVYROccupantManager::GetOccupantsInCellRect(cVYROccupantRefList& list, const Sint32* minimum,
                                                 const Sint32* maximum, cIVYROccupantFilter* filter,
                                                 Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    const sBox box = _CellRectBox(minimum, maximum);
    return GetOccupants(list, box.minimum, box.maximum, filter, maxCount);
}

bool cVYROccupantManager::GetOccupantsInCellRectOfType(cVYROccupantRefList& list,
                                                       const Sint32* minimum, const Sint32* maximum,
                                                       Uint32 type, Uint32 maxCount)
{
    cPXCriticalSectionLock lock(mLock);
    return mbInitialized && GetOccupantsInCellRect(list, minimum, maximum,
                                                   type ? _TypeFilter(type) : nullptr, maxCount);
}

template <typename tHeld>
bool cVYROccupantManager::_Enumerate(VYROccupantCallback callback, void* context,
                                     const sSectorRange& range, const sBox* box,
                                     cIVYROccupantFilter* filter)
{
    // A set of the walk's own instead of the shared one: the lock is left between sectors, and a
    // callback or another thread may then run a query that uses and clears the shared set.
    cSeenSet seen;
    std::vector<tHeld> batch;
    // The sector the walk takes after (x, z), z inner; false past the last.
    const auto nextInRange = [&range](Sint32& x, Sint32& z)
    {
        if (z < range.z1)
            ++z;
        else if (x < range.x1)
        {
            ++x;
            z = range.z0;
        }
        else
            return false;
        return true;
    };
    for (Sint32 x = range.x0; x <= range.x1; ++x)
        for (Sint32 z = range.z0; z <= range.z1; ++z)
        {
            batch.clear();
            {
                cPXCriticalSectionLock lock(mLock);
                // Asked again for each sector, since a callback or another thread may have shut
                // the manager down in the meantime.
                if (!mbInitialized)
                    return true;
                // Fetched ahead in stages, so that no step waits on a sector's memory: the next
                // sector's occupants load while this one's callbacks run, the list of the one
                // after it, and the list's header of the third.
                Sint32 aheadX = x;
                Sint32 aheadZ = z;
                for (int stage = 0; stage < 3 && nextInRange(aheadX, aheadZ); ++stage)
                    if (const cSector* ahead = _GetSector(aheadX, aheadZ, false))
                    {
                        if (stage == 0)
                            _Prefetch(*ahead, true);
                        else if (stage == 1)
                            _PrefetchList(*ahead);
                        else
                            __builtin_prefetch(ahead);
                    }
                if (const cSector* sector = _GetSector(x, z, false))
                {
                    // No earlier step could fetch ahead for the first sector, so its occupants are
                    // requested just before they are read.
                    if (x == range.x0 && z == range.z0)
                        _Prefetch(*sector, true);
                    for (std::uintptr_t entry : *sector)
                    {
                        cIVYROccupant* occupant = _Occupant(entry);
                        if (!(entry & kSingleSector) &&
                            !seen.insert(reinterpret_cast<std::uintptr_t>(occupant)).second)
                            continue;
                        if (_Accepts(filter, occupant) &&
                            (!box || _Overlaps(occupant, box->minimum, box->maximum)))
                            batch.emplace_back(occupant);
                    }
                }
            }
            // Outside the lock, so that a callback may file, move or unfile occupants.
            for (const tHeld& occupant : batch)
                if (!callback(occupant, context))
                    return true;
        }
    // The result is true here as well as when a callback stops the walk, so it does not tell
    // whether all the matches were visited.
    return true;
}

bool cVYROccupantManager::EnumerateOccupants(VYROccupantCallback callback, void* context,
                                             const Float32* minimum, const Float32* maximum,
                                             cIVYROccupantFilter* filter)
{
    sBox box;
    sSectorRange range;
    {
        cPXCriticalSectionLock lock(mLock);
        // Unlike the list form, this one needs both corners and does not fall back to the city's
        // bounds.
        if (!mbInitialized || !callback || !minimum || !maximum)
            return false;
        box = _DefaultBox(minimum, maximum);
        range = _BoxSectors(box);
    }
    return _Enumerate<cKWRefPtr<cIVYROccupant>>(callback, context, range, &box, filter);
}

bool cVYROccupantManager::ForEachOccupantInBoxOfType(VYROccupantCallback callback, void* context,
                                                     const Float32* minimum, const Float32* maximum,
                                                     Uint32 type)
{
    // A filter of the call's own: the lock is left between batches.
    cKWRefPtr<cVYROccupantTypeFilter> filter(type ? new cVYROccupantTypeFilter(type) : nullptr);
    return EnumerateOccupants(callback, context, minimum, maximum, filter);
}

bool cVYROccupantManager::EnumerateOccupantsInBuckets(VYROccupantCallback callback, void* context,
                                                      const Sint32* minimum, const Sint32* maximum,
                                                      cIVYROccupantFilter* filter)
{
    sSectorRange range;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialized || !callback)
            return false;
        range = _BucketRange(minimum, maximum, 2);
    }
    return _Enumerate<cKWRefPtr<cIVYROccupant>>(callback, context, range, nullptr, filter);
}

bool cVYROccupantManager::EnumerateOccupantsInBucketsUncounted(VYROccupantCallback callback,
                                                               void* context, const Sint32* minimum,
                                                               const Sint32* maximum,
                                                               cIVYROccupantFilter* filter)
{
    sSectorRange range;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!mbInitialized || !callback)
            return false;
        range = _BucketRange(minimum, maximum, 2);
    }
    // The batch holds bare pointers, which spares the counting. In return the callback, and other
    // threads meanwhile, must not release the last reference to an occupant still waiting in the
    // batch.
    return _Enumerate<cIVYROccupant*>(callback, context, range, nullptr, filter);
}

bool cVYROccupantManager::ForEachOccupantInSectorsOfType(VYROccupantCallback callback,
                                                         void* context, const Sint32* minimum,
                                                         const Sint32* maximum, Uint32 type)
{
    cKWRefPtr<cVYROccupantTypeFilter> filter(type ? new cVYROccupantTypeFilter(type) : nullptr);
    return EnumerateOccupantsInBuckets(callback, context, minimum, maximum, filter);
}

bool cVYROccupantManager::ForEachOccupantInCellRectOfType(VYROccupantCallback callback,
                                                          void* context, const Sint32* minimum,
                                                          const Sint32* maximum, Uint32 type)
{
    cKWRefPtr<cVYROccupantTypeFilter> filter(type ? new cVYROccupantTypeFilter(type) : nullptr);
    return ForEachOccupantInCellRect(callback, context, minimum, maximum, filter);
}

bool cVYROccupantManager::ForEachOccupantInCellRect(VYROccupantCallback callback, void* context,
                                                    const Sint32* minimum, const Sint32* maximum,
                                                    cIVYROccupantFilter* filter)
{
    sBox box;
    {
        cPXCriticalSectionLock lock(mLock);
        // The lock is needed for the cell counts alone; the enumeration below takes it again by
        // itself.
        box = _CellRectBox(minimum, maximum);
    }
    return EnumerateOccupants(callback, context, box.minimum, box.maximum, filter);
}

void cVYROccupantManager::ReleaseOccupantList(cVYROccupantRefList& list)
{
    list.clear();
}

// Answers many cell rectangle queries in one walk. Rectangle i's occupants lie from starts[i] up
// to, but not including, starts[i + 1], in the order its own query would list them. Three
// rectangles with 2, 0 and 3 finds give the starts 0, 2, 2, 5. An occupant in several rectangles
// appears once for each. Both outputs are reset first, and before Init the starts stay 0 and the
// result is false.
bool cVYROccupantManager::GetOccupantsInCellRects(std::vector<cKWRefPtr<cIVYROccupant>>& occupants,
                                                  std::vector<Uint32>& starts,
                                                  const std::vector<KWRect>& rects)
{
    cPXCriticalSectionLock lock(mLock);
    occupants.clear();
    starts.assign(rects.size() + 1, 0);
    if (!mbInitialized)
        return false;
    if (rects.empty())
        return true;
    // The rectangles as their own queries see them: clamped to the city's cells. An inverted
    // one keeps its box and spans the cells between its corners.
    const Sint32 lastX = std::max(mCellCount[0], 1) - 1;
    const Sint32 lastZ = std::max(mCellCount[1], 1) - 1;
    const auto clamped = [&](const KWRect& rect)
    {
        return KWRect{_Clamp(rect.left, 0, lastX), _Clamp(rect.top, 0, lastZ),
                      _Clamp(rect.right, 0, lastX), _Clamp(rect.bottom, 0, lastZ)};
    };
    const auto ordered = [](const KWRect& cell)
    {
        return KWRect{std::min(cell.left, cell.right), std::min(cell.top, cell.bottom),
                      std::max(cell.left, cell.right), std::max(cell.top, cell.bottom)};
    };
    const auto spanOf = [&](Uint32 index) { return ordered(clamped(rects[index])); };
    // What the walk asks of a rectangle for every occupant it meets, worked out once: the box
    // of its own query and the sectors of that query's range. The cells it spans are worked
    // out again where they are asked, which is seldom, so that the list stays short: fresh
    // pages cost more than the work done on them here.
    struct sFind
    {
        Float32 minimum[2];
        Float32 maximum[2];
        Uint8 sectors[4];
    };
    std::vector<sFind> finds(rects.size());
    // Begins inside out, so the first rectangle's span replaces all four sides and the later ones
    // widen it.
    KWRect all = {lastX, lastZ, 0, 0};
    for (Uint32 i = 0; i < finds.size(); ++i)
    {
        const KWRect cell = clamped(rects[i]);
        const KWRect span = ordered(cell);
        sFind& find = finds[i];
        // The insets must match those of _CellRectBox, or this method and the single queries would
        // disagree about occupants near a cell's edge.
        find.minimum[0] = _CellEdge(cell.left, 0) + kManagerQueryCellInset;
        find.minimum[1] = _CellEdge(cell.top, 0) + kManagerQueryCellInset;
        find.maximum[0] = _CellEdge(cell.right, 1) - kManagerQueryCellInset;
        find.maximum[1] = _CellEdge(cell.bottom, 1) - kManagerQueryCellInset;
        find.sectors[0] = _GridSector(find.minimum[0]);
        find.sectors[1] = _GridSector(find.minimum[1]);
        find.sectors[2] = _GridSector(find.maximum[0]);
        find.sectors[3] = _GridSector(find.maximum[1]);
        all = {std::min(all.left, span.left), std::min(all.top, span.top),
               std::max(all.right, span.right), std::max(all.bottom, span.bottom)};
    }
    // The rectangles over each cell of the whole range, chained by cell from the cell's head
    // (a link is one past its entry, 0 ends a chain). The order within a chain is of no
    // account: an occupant goes to each of its rectangles once.
    const Sint32 depth = all.bottom - all.top + 1;
    std::vector<Uint32> heads(static_cast<std::size_t>((all.right - all.left + 1) * depth), 0);
    // The top is subtracted here so that callers can add the plain z. With left 10, top 20 and a
    // depth of 5, cell (11, 22) is 5 - 20 + 22 = 7, the third cell of the second column.
    const auto column = [&](Sint32 x) { return (x - all.left) * depth - all.top; };
    struct sLink
    {
        Uint32 index;
        Uint32 next;
    };
    std::vector<sLink> links;
    links.reserve(rects.size());
    for (Uint32 i = 0; i < finds.size(); ++i)
    {
        const KWRect span = spanOf(i);
        for (Sint32 x = span.left; x <= span.right; ++x)
        {
            Uint32* cells = heads.data() + column(x);
            for (Sint32 z = span.top; z <= span.bottom; ++z)
            {
                // The new link goes to the front of the cell's chain and points to the former
                // head. After two rectangles over one empty cell the head is 2, the second link's
                // next is 1 and the first link's is 0, which ends the chain.
                links.push_back({i, cells[z]});
                cells[z] = static_cast<Uint32>(links.size());
            }
        }
    }
    // The range's cells are not negative, so that truncating the clamped cell floors it.
    const Float32 cellLow[2] = {static_cast<Float32>(all.left), static_cast<Float32>(all.top)};
    const Float32 cellHigh[2] = {static_cast<Float32>(all.right), static_cast<Float32>(all.bottom)};
    // Clamped while still a float, since converting a coordinate too large for an integer would be
    // undefined. World 50 is 3.125 cells and gives 3, or 2 in a range that ends at cell 2.
    const auto cellOf = [](Float32 w, Float32 low, Float32 high)
    { return static_cast<Sint32>(std::clamp(w * kInverseCell, low, high)); };
    // The whole range without insets makes a cheap first test. It may let through a box that no
    // rectangle takes, but it drops none that one of them would.
    const Float32 lowest[3] = {_CellEdge(all.left, 0), -kHuge, _CellEdge(all.top, 0)};
    const Float32 highest[3] = {_CellEdge(all.right, 1), kHuge, _CellEdge(all.bottom, 1)};
    const sSectorRange range =
        _BoxSectors({{_CellEdge(all.left, 0) + kManagerQueryCellInset, -kHuge,
                      _CellEdge(all.top, 0) + kManagerQueryCellInset},
                     {_CellEdge(all.right, 1) - kManagerQueryCellInset, kHuge,
                      _CellEdge(all.bottom, 1) - kManagerQueryCellInset}});
    // Each rectangle's own query meets an occupant first in the first sector of its range that
    // the occupant is filed in. One walk lists the finds in its order with their rectangles;
    // they are then placed grouped by rectangle, each rectangle's in walk order.
    std::size_t filed = 0;
    for (Sint32 x = range.x0; x <= range.x1; ++x)
        for (Sint32 z = range.z0; z <= range.z1; ++z)
            if (const cSector* sector = _GetSector(x, z, false))
                filed += sector->size();
    // The finds go to the output in walk order, each with its rectangle, and are then moved in
    // place to their rectangles' groups.
    std::vector<Uint32> placed;
    // An estimate to limit regrowth and not a bound: one occupant may be found by several
    // rectangles, and many entries may be found by none.
    occupants.reserve(filed);
    placed.reserve(filed);
    const auto hit = [&](Uint32 index, cIVYROccupant* occupant)
    {
        occupants.emplace_back(occupant);
        placed.push_back(index);
        // Counted one place further on, so that the running sum at the end turns the counts into
        // starting positions.
        ++starts[index + 1];
    };
    for (Sint32 x = range.x0; x <= range.x1; ++x)
        for (Sint32 z = range.z0; z <= range.z1; ++z)
        {
            const cSector* sector = _GetSector(x, z, false);
            if (!sector)
                continue;
            // The next sector's occupants are fetched while this one's boxes are read.
            const bool lastZ = z == range.z1;
            // Follows the walk's own order: at the end of a column the next sector is the first of
            // the following one.
            if (!lastZ || x < range.x1)
                if (const cSector* next =
                        _GetSector(lastZ ? x + 1 : x, lastZ ? range.z0 : z + 1, false))
                    _Prefetch(*next, false);
            for (std::uintptr_t entry : *sector)
            {
                cIVYROccupant* occupant = _Occupant(entry);
                Float32 low[3];
                Float32 high[3];
                occupant->GetBoundingBox(low, high);
                // Also leaves out boxes that are not numbers.
                if (!_BoxesOverlap(low, high, lowest, highest))
                    continue;
                const Sint32 cx0 = cellOf(std::min(low[0], high[0]), cellLow[0], cellHigh[0]);
                const Sint32 cz0 = cellOf(std::min(low[2], high[2]), cellLow[1], cellHigh[1]);
                // A box from 16 to 32 gets cells 1 to 2 at first. The near edge of cell 2 with its
                // inset is 32.1, which 32 does not pass, so the loop below brings the far cell
                // back to 1.
                Sint32 cx1 = cellOf(std::max(low[0], high[0]), cellLow[0], cellHigh[0]);
                Sint32 cz1 = cellOf(std::max(low[2], high[2]), cellLow[1], cellHigh[1]);
                // A rectangle first met in a far cell whose near edge the box does not pass
                // cannot overlap it: a box that ends on a cell edge skips the cells beyond it.
                while (cx1 > cx0 && !(_CellEdge(cx1, 0) + kManagerQueryCellInset < high[0]))
                    --cx1;
                while (cz1 > cz0 && !(_CellEdge(cz1, 0) + kManagerQueryCellInset < high[2]))
                    --cz1;
                // Over one cell, filed in this sector alone, as most occupants are: the cell is
                // the first of every rectangle on it that the box covers, and this sector is
                // the occupant's only one.
                if ((entry & kSingleSector) && cx0 == cx1 && cz0 == cz1)
                {
                    for (Uint32 link = heads[column(cx0) + cz0]; link != 0;
                         link = links[link - 1].next)
                    {
                        const Uint32 index = links[link - 1].index;
                        const sFind& find = finds[index];
                        const Float32 minimum[3] = {find.minimum[0], -kHuge, find.minimum[1]};
                        const Float32 maximum[3] = {find.maximum[0], kHuge, find.maximum[1]};
                        // The sector limits keep the result equal to the rectangle's own query,
                        // which does not look outside its range even when the box of an occupant
                        // filed there would overlap.
                        if (!_BoxesOverlap(low, high, minimum, maximum) || x < find.sectors[0] ||
                            x > find.sectors[2] || z < find.sectors[1] || z > find.sectors[3])
                            continue;
                        hit(index, occupant);
                    }
                    continue;
                }
                // For a tagged entry the current sector is the whole rectangle. Others are asked
                // for theirs, which is needed to tell which of their sectors comes first.
                Uint8 bucket[4] = {static_cast<Uint8>(x), static_cast<Uint8>(z),
                                   static_cast<Uint8>(x), static_cast<Uint8>(z)};
                if (!(entry & kSingleSector))
                    occupant->GetBucketRect(bucket);
                for (Sint32 cx = cx0; cx <= cx1; ++cx)
                {
                    const Uint32* cells = heads.data() + column(cx);
                    for (Sint32 cz = cz0; cz <= cz1; ++cz)
                        for (Uint32 link = cells[cz]; link != 0; link = links[link - 1].next)
                        {
                            const Uint32 index = links[link - 1].index;
                            // A rectangle is linked from each cell it spans and would be met once
                            // per shared cell. If the box covers columns 1 to 3 and the rectangle
                            // 2 to 5, only column 2 passes, and the same holds for z.
                            const KWRect span = spanOf(index);
                            // Once per rectangle, at the first of its cells the box covers.
                            if (std::max(cx0, span.left) != cx || std::max(cz0, span.top) != cz)
                                continue;
                            const sFind& find = finds[index];
                            const Float32 minimum[3] = {find.minimum[0], -kHuge, find.minimum[1]};
                            const Float32 maximum[3] = {find.maximum[0], kHuge, find.maximum[1]};
                            if (!_BoxesOverlap(low, high, minimum, maximum))
                                continue;
                            // Only a sector of the rectangle's own range counts; a box inverted
                            // across sectors has none.
                            if (x > find.sectors[2] || z > find.sectors[3] ||
                                std::max<Sint32>(bucket[0], find.sectors[0]) != x ||
                                std::max<Sint32>(bucket[1], find.sectors[1]) != z)
                                continue;
                            // Of the occupant's several sectors one passes for a given rectangle.
                            // Filed in columns 70 to 72 and asked for 71 to 75, it is taken at 71,
                            // where that query would meet it first, so the order also agrees.
                            hit(index, occupant);
                        }
                }
            }
        }
    // Turns counts into starts: 0, 2, 0, 3 becomes 0, 2, 2, 5.
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    // Each start serves as its rectangle's cursor and ends at the next one's start; each find
    // is given its place, and every swap then brings one find to its own.
    for (Uint32& place : placed)
        place = starts[place]++;
    // Each number says where the find in that slot belongs. With 1, 2, 0 the first swap gives 2,
    // 1, 0 and the second 0, 1, 2. Every swap settles one find for good, so the work grows with
    // their number and no second array is needed.
    for (Uint32 i = 0; i < placed.size(); ++i)
        while (placed[i] != i)
        {
            const Uint32 to = placed[i];
            std::swap(occupants[i], occupants[to]);
            std::swap(placed[i], placed[to]);
        }
    // After the placing, each start has advanced to the next one's: 0, 2, 2, 5 has become 2, 2, 5,
    // 5. Moving them up one place and setting the first to 0 restores them; the copy runs backward
    // because the ranges overlap.
    std::copy_backward(starts.begin(), starts.end() - 1, starts.end());
    starts[0] = 0;
    return true;
}

bool cVYROccupantManager::DoMessage(cIKWMessage* message)
{
    if (message)
        message->GetType();
    return true;
}

bool cVYROccupantManager::Write(cIKWWriteStream& stream)
{
    cPXCriticalSectionLock lock(mLock);
    // Read expects exactly this order: version, size, counts, number of columns, then for each
    // column its number of sectors and for each sector its number of occupants and their
    // references. An occupant over several sectors is written in each of them.
    stream.WriteUint16(kVersion);
    stream.WriteFloat32(mSize[0]);
    stream.WriteFloat32(mSize[1]);
    for (Sint32 value : {mSectorCount[0], mSectorCount[1], mCellCount[0], mCellCount[1]})
        stream.WriteSint32(value);
    stream.WriteUint32(static_cast<Uint32>(mGrid.size()));
    // The counts of a run of empty sectors are zeros in any byte order: they go out at once.
    static constexpr Uint32 kNoEntries[kGridSize] = {};
    Uint32 empty = 0;
    const auto writeEmpty = [&]
    {
        if (empty != 0)
            stream.WriteBytes(kNoEntries, empty * sizeof(Uint32));
        empty = 0;
    };
    for (const auto& column : mGrid)
    {
        stream.WriteUint32(static_cast<Uint32>(column.size()));
        for (const std::unique_ptr<cSector>& sector : column)
        {
            if (!sector || sector->empty())
            {
                // The block of zeros is one column long, so a run may not grow beyond that before
                // it is written.
                if (++empty == static_cast<Uint32>(kGridSize))
                    writeEmpty();
                continue;
            }
            // The zeros held back belong to earlier sectors and must go out before this sector's
            // count, or the reader would assign its occupants to the wrong place.
            writeEmpty();
            stream.WriteUint32(static_cast<Uint32>(sector->size()));
            for (std::uintptr_t entry : *sector)
                VYRWriteObjectRef(stream, _Occupant(entry));
        }
        // A run may not cross into the next column, whose own sector count comes first.
        writeEmpty();
    }
    return !stream.IsFailed();
}

bool cVYROccupantManager::Read(cIKWReadStream& stream)
{
    cPXCriticalSectionLock lock(mLock);
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    stream.ReadFloat32(&mSize[0]);
    stream.ReadFloat32(&mSize[1]);
    for (Sint32* value : {&mSectorCount[0], &mSectorCount[1], &mCellCount[0], &mCellCount[1]})
        stream.ReadSint32(value);
    Uint32 columns = 0;
    if (!stream.ReadUint32(&columns))
        return false;
    // The old grid goes only once the version and the column count have been read, so a record
    // refused before this point leaves the filed occupants alone.
    _ReleaseGrid();
    // A grid is written whole or, before Init, not at all.
    if (columns != 0 && columns != static_cast<Uint32>(kGridSize))
    {
        KWLogError("Error: cVYROccupantManager::Read : stored column count refused (%08x)\n",
                   columns);
        return false;
    }
    mGrid.resize(columns);
    std::unordered_set<cIVYROccupant*> listed;
    for (Sint32 x = 0; x < static_cast<Sint32>(columns); ++x)
    {
        Uint32 sectors = 0;
        if (!stream.ReadUint32(&sectors) || sectors != static_cast<Uint32>(kGridSize))
        {
            KWLogError("Error: cVYROccupantManager::Read : stored sector count refused (%08x)\n",
                       sectors);
            // A failed read drops what was filed so far, together with its references, instead of
            // leaving a partly filled grid.
            _ReleaseGrid();
            return false;
        }
        mGrid[x].resize(kGridSize);
        for (Sint32 z = 0; z < kGridSize; ++z)
        {
            Uint32 count = 0;
            // With 64 bits the product below cannot wrap; in 32 bits a count of 0x40000000 times 4
            // would be 0 and pass. The count has to be checked before it is used to reserve
            // memory.
            Uint64 left = 0;
            if (!stream.ReadUint32(&count))
                break;
            // Most sectors are empty: only a count that holds entries asks the record its size.
            if (count != 0 &&
                (count >= kVYRMaxReferenceCount ||
                 (VYRGetBytesLeft(stream, left) && count * kMinReferenceBytes > left)))
            {
                KWLogError("Error: cVYROccupantManager::Read : stored occupant count refused "
                           "(%08x)\n",
                           count);
                _ReleaseGrid();
                mSeen.clear();
                return false;
            }
            if (!listed.empty())
                listed.clear();
            // Made at the first entry that is accepted, so a sector whose references are all
            // turned down stays an empty slot.
            cSector* sector = nullptr;
            for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
            {
                void* raw = nullptr;
                // A reference that does not read may have consumed nothing.
                if (!VYRReadObjectRef(stream, kVYROccupantIID, &raw, true))
                {
                    KWLogError("Error: cVYROccupantManager::Read : stored occupant reference "
                               "refused (%08x)\n",
                               i);
                    _ReleaseGrid();
                    mSeen.clear();
                    return false;
                }
                if (!raw)
                    continue;
                cIVYROccupant* occupant = static_cast<cIVYROccupant*>(raw);
                Uint8 rect[4];
                // An entry outside the occupant's own rectangle could never be unfiled.
                const bool valid = occupant->GetBucketRect(rect) && _InRect(rect, x, z) &&
                                   _ListOnce(sector, occupant, listed);
                const bool single = valid && _IsSingle(rect);
                // Reading hands over a reference each time, but the grid wants one per occupant.
                // An occupant over three sectors is read three times: the first accepted entry
                // keeps its reference and the other two give theirs back. An entry that is turned
                // down gives its reference back too.
                const bool kept =
                    valid &&
                    (single || mSeen.insert(reinterpret_cast<std::uintptr_t>(occupant)).second);
                if (valid)
                {
                    if (!sector)
                    {
                        sector = _GetSector(x, z, true);
                        sector->reserve(count);
                    }
                    sector->push_back(_Entry(occupant, single));
                }
                // The grid keeps one reference per occupant.
                if (!kept)
                    occupant->Release();
            }
        }
    }
    // The set told first entries from repeated ones across the whole grid; it must be empty again
    // before the next walk uses it.
    mSeen.clear();
    return !stream.IsFailed();
}

void cVYROccupantManager::_ReleaseGrid()
{
    // A set of its own, because Read calls this on failure while the shared set still holds its
    // marks.
    cSeenSet released;
    for (auto& column : mGrid)
        for (std::unique_ptr<cSector>& sector : column)
        {
            if (!sector)
                continue;
            // Release may destroy an occupant whose address still stands in later sectors. Those
            // entries are only compared with the set and not followed, so each occupant is
            // released once.
            for (std::uintptr_t entry : *sector)
                if (released.insert(reinterpret_cast<std::uintptr_t>(_Occupant(entry))).second)
                    _Occupant(entry)->Release();
            sector.reset();
        }
    mGrid.clear();
}
