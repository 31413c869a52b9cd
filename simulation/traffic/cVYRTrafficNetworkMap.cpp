/*
 * Keeps a grid of the network pieces on the city's cells and runs the signals, automaton counts
 * and turn shares that hang on them. A cell heads a linked list of pooled records; the records of
 * one piece share its entry in mSignals. Occupant messages add and remove pieces, some by way of
 * mPending until they become usable. The animation tick drives signals, flow figures and a timed
 * release of path data. Read may run before the city knows its size, so Init fits the grid and
 * links junctions and tunnels.
 */
#include "simulation/traffic/cVYRTrafficNetworkMap.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRNetworkPathOwner.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantFilter.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace
{

// 92 records a page, as the 32-bit layout held in 8 KB; ours need a larger page.
constexpr Uint32 kRecordsPerPage = 92;
// A page is 2^14 = 16384 bytes, which leaves at most 178 bytes for each of its 92 records. A
// cVYRTrafficMapPiece that grows beyond this needs a larger page.
constexpr Uint32 kLog2PageBytes = 14;
constexpr Uint32 kInitialBuckets = 100;
// Channels 1 to 12 use list index 0 to 11; _ReadBody refuses a stored index of 12 or more.
constexpr Uint32 kMaxAutomatonClass = 12;
// Bits 16 to 23 of a route key do not count when a channel record is looked up, so keys that
// differ there alone share one record.
constexpr Uint32 kRouteKeyIgnoredBits = 0x00ff0000;
// Weights up to this count as zero when directions are shuffled, and a move this small on all
// three axes counts as standing still in KeepOnNetwork.
constexpr Float32 kNoWeight = 0.00001f;
constexpr Float32 kCellSize = 16.0f;
// The upper edge of a cell already belongs to the next one: cell 3 spans 48 to 64, and 64 / 16
// gives cell 4. KeepOnNetwork pulls points on that edge back to 63.99 so that they stay in the
// cell.
constexpr Float32 kEdgeInset = 0.01f;
// A side or bit of a piece's connection table that stands for any.
constexpr Uint8 kAnySide = 0xff;

// Directions run 0 for -x, 1 for -z, 2 for +x and 3 for +z, so the side opposite d is (d + 2) & 3
// and the lowest bit tells the axis. Signals, neighbour queries and turn tables rest on this
// order.
const Sint32 kOffsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

constexpr Uint32 kTrafficMapUtilityTypes = (1u << kVYRNetworkPipe) | (1u << kVYRNetworkPowerLine);
constexpr Uint32 kTrafficMapRailTypes = (1u << kVYRNetworkRail) | (1u << kVYRNetworkLightRail);
// The networks an approach must connect by before a signal may hold it.
constexpr Uint32 kTrafficMapSignalledTypes[] = {kVYRNetworkRoad,      kVYRNetworkStreet,
                                                kVYRNetworkRail,      kVYRNetworkSubway,
                                                kVYRNetworkLightRail, kVYRNetworkAvenue};
// The transport kinds of the paths that make a piece keep a junction entry: cars and trains.
constexpr Uint32 kTrafficMapJunctionKinds[] = {1, 3};
// The kinds a direction list is filled with: 3, else 7 by a side with no path of kind 3.
constexpr Uint32 kTrafficMapDirectionKinds[] = {3, 7};
// The two bounds keep the weaker axis at no less than a third of the signal cycle: a ratio of 2
// gives the even axis cycle / 3 and the odd axis the rest.
constexpr Float32 kTrafficMapMinRatio = 0.5f;
constexpr Float32 kTrafficMapMaxRatio = 2.0f;
constexpr Float32 kTrafficMapToggledCrossingSeconds = 5.0f;
constexpr Uint32 kTrafficMapLightGroup = 0x5002;
constexpr Uint32 kTrafficMapBarrierGroup = 0x5003;
constexpr Uint32 kTrafficMapVehicleGroup = 0x4005;
constexpr Uint32 kTrafficMapLightProperty = 0x4a70d491;
// Lights without it face the other way.
constexpr Uint8 kTrafficMapFacingFlag = 0x80;
constexpr Uint8 kTrafficMapLightGreen = 0;
constexpr Uint8 kTrafficMapLightAmber = 1;
constexpr Uint8 kTrafficMapLightRed = 2;
constexpr Uint32 kTrafficMapAnyCount = 0xffffffff;
// One update looks at up to 64 cells for coordination and stops earlier once 4 of them held
// records, which bounds the cost on dense and on empty ground.
constexpr Uint32 kTrafficMapCoordinationSteps = 64;
constexpr Uint32 kTrafficMapCoordinationCells = 4;
constexpr Sint32 kTrafficMapViewMargin = 5;
constexpr Uint32 kTrafficMapTickPriority = 0xc0;
// At least a second of animation time builds up between two purge steps, and one step works for
// about 5 ms before it stops.
constexpr Float32 kTrafficMapPurgePeriod = 1000.0f;
constexpr Uint64 kTrafficMapPurgeMicroseconds = 5000;
// The squared camera move, by zoom level, that moves the view rectangle.
constexpr Float32 kTrafficMapZoomSteps[] = {165160.95f, 47349.76f, 14786.56f, 4733.44f, 1600.0f};
constexpr Uint32 kTrafficMapMessages[] = {
    kVYRMessageViewZRChange3,  kVYRMessageViewTChange3,
    kVYRMessageInsertOccupant, kVYRMessageNetworkOccupantUsableChange,
    kVYRMessageRemoveOccupant, kMsgTrafficMapChanged,
    kVYRMessagePostCityInit,   kVYRMessageMouseScrollBegin,
    kVYRMessageMouseScrollEnd,
};
// The fewest bytes that one stored element of each list takes; a reference takes four.
constexpr Uint32 kTrafficMapRecordBytes = 83;
constexpr Uint32 kTrafficMapListBytes = 8;
constexpr Uint32 kTrafficMapRouteBytes = 8;
constexpr Uint32 kTrafficMapDirectionCounterBytes = 10;
constexpr Uint32 kTrafficMapJunctionBytes = 81;
constexpr Uint32 kTrafficMapPendingBytes = 8;
// Four bytes for the piece reference and six for each of the four lists, a count and a cursor: 4 +
// 4 * 6 = 28.
constexpr Uint32 kTrafficMapDirectionListsBytes = 28;
constexpr Uint32 kTrafficMapRefBytes = 4;

// Turns a volume into the 16-bit form the records keep. Zero, negative and NaN input give 0
// because the comparison fails, and 70000 gives 65535. The cast drops any fraction.
Uint16 _CappedVolume(Float64 value)
{
    return value > 0.0 ? static_cast<Uint16>(std::min(value, 65535.0)) : 0;
}

// Tells whether the interface is there and no more; the reference obtained goes away with answer.
bool _TrafficMapAnswers(cIKWUnknown* object, Uint32 iid)
{
    cKWRefPtr<cIKWUnknown> answer;
    return object && object->QueryInterface(iid, answer.AsPPVoid());
}

// The entries of a table kept by piece, in the order of the pieces' cells, row by row: kept by
// address, a city written again after a load would list them in another order.
template <typename tTable>
std::vector<typename tTable::const_pointer> _TrafficMapByCell(const tTable& table)
{
    // Pairs compare z before x, which gives the row-by-row order. A missing piece, or one without
    // an occupant, sorts as cell (0, 0).
    const auto cell = [](cIVYRNetworkOccupant* piece)
    {
        Sint32 rect[4] = {};
        if (cIVYROccupant* occupant = piece ? piece->AsOccupant() : nullptr)
            occupant->GetCellRect(rect);
        return std::pair{rect[1], rect[0]};
    };
    std::vector<typename tTable::const_pointer> entries;
    for (const auto& entry : table)
        entries.push_back(&entry);
    // Stable, so pieces that share a first cell keep the order in which the table lists them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&cell](auto a, auto b) { return cell(a->first) < cell(b->first); });
    return entries;
}

// Loads one object reference into out, which ends up null when the stream yields none. Nothing is
// reported here, so callers that need the object test the pointer.
template <typename T>
void _ReadRef(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& out)
{
    void* raw = nullptr;
    out.Reset();
    if (VYRReadObjectRef(stream, iid, &raw, false) && raw)
        out.Attach(static_cast<T*>(raw));
}

// Writes the count and then the references, the layout that _ReadRefs expects.
template <typename tList>
void _WriteRefs(cIKWWriteStream& stream, const tList& refs)
{
    stream.WriteUint32(static_cast<Uint32>(refs.size()));
    for (const auto& ref : refs)
        VYRWriteObjectRef(stream, ref);
}

// A count, bounded by what the record still holds.
bool _TrafficMapReadCount(cIKWReadStream& stream, Uint32& count, Uint32 bytesEach)
{
    return VYRReadRecordCount(stream, count, bytesEach, "cVYRTrafficNetworkMap::Read");
}

// Reads a counted list of references and appends them to refs. One that does not load still takes
// its place as a null entry; _ReadBody strips such entries from the pending pieces.
template <typename tList>
bool _ReadRefs(cIKWReadStream& stream, Uint32 iid, tList& refs)
{
    Uint32 count = 0;
    if (!_TrafficMapReadCount(stream, count, kTrafficMapRefBytes))
        return false;
    // Without a record behind it the stream gives no reference and reads nothing, so nothing
    // would end a long count but the count itself.
    cKWRefPtr<cIKWReadRecord> record;
    if (count > 0 && !stream.QueryInterface(kKWReadRecordIID, record.AsPPVoid()))
        return false;
    // A stream that cannot tell its length bounds the count only loosely: stop where it fails.
    for (Uint32 n = 0; n < count && !stream.IsFailed(); ++n)
    {
        typename tList::value_type ref;
        _ReadRef(stream, iid, ref);
        refs.push_back(ref);
    }
    return !stream.IsFailed();
}

// Packs a cell into one key: (3, 5) gives 0x00030005. Pending pieces are filed under the first
// cell of their rectangle alone.
Uint32 _PendingKey(Sint32 x, Sint32 z)
{
    return (static_cast<Uint32>(x) << 16) | static_cast<Uint32>(z);
}

// The transport network pieces.
class cTrafficNetworkMapTransportFilter final : public cVYROccupantFilter
{
public:
    // Serves the occupant manager's queries and also tells the message handlers whether an
    // occupant concerns the grid. The type is tested before the interface is asked for, and null
    // is refused.
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        return occupant && occupant->GetOccupantType() == kVYROccupantTypeNetwork &&
               occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
               piece->HasAnyFlag(kVYRTransportTypeMask);
    }
};

// The traffic lights and crossing barriers.
class cTrafficNetworkMapPropFilter final : public cVYROccupantFilter
{
public:
    // A prop in either group passes; ApplySignalStates later tells the two groups apart.
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        return occupant && occupant->GetOccupantType() == kVYROccupantTypeProp &&
               (occupant->IsInGroup(kTrafficMapLightGroup) ||
                occupant->IsInGroup(kTrafficMapBarrierGroup));
    }
};

// Records come from this one pool, built on first use and shared by all maps. It hands out raw
// blocks, so a record is constructed in place and its destructor has to be called by hand before
// the block goes back.
cPXFixedSizePool& _RecordPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRTrafficMapPiece), kLog2PageBytes, kRecordsPerPage);
    return pool;
}

// Network occupants that the near queries list carry it.
constexpr Uint32 kNearUsableFlag = 0x10000000;

// What a channel query on an occupant without a record reads and writes.
sVYRTrafficChannelRecord gDummyChannel;

// What the map reads of an automaton on a piece.
struct sTrafficMapTraveller
{
    Uint32 key = 0;
    Uint32 channel = 0;
    bool finished = false;
};

// False for an automaton that does not travel the network.
bool _TrafficMapTravellerOf(cIKWUnknown* automaton, sTrafficMapTraveller& out)
{
    // The route key and layer come from the ground interface, the finished mark from the general
    // automaton interface. An object that lacks the latter counts as not finished.
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (!automaton || !automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()) ||
        !ground)
        return false;
    cKWRefPtr<cIVYRAutomaton> moving;
    out.key = ground->GetPathKey();
    out.channel = ground->GetLayer();
    out.finished = automaton->QueryInterface(kVYRAutomatonIID, moving.AsPPVoid()) && moving &&
                   moving->IsRemoving();
    return true;
}

// Counts never wrap: a full count stays full, an empty one empty.
void _TrafficMapRaise(Uint16* count)
{
    if (count && *count != 0xffff)
        ++*count;
}

void _TrafficMapLower(Uint16* count)
{
    if (count && *count > 0)
        --*count;
}

// Rounds down rather than towards zero: -5 gives cell -1, outside the city, where a plain cast
// would give cell 0.
Sint32 _FloorCell(Float32 w)
{
    return static_cast<Sint32>(std::floor(w / kCellSize));
}

// Whether the cell (x, z) lies beyond the cell (fromX, fromZ) in the direction.
bool _LiesBeyond(Uint32 direction, Sint32 fromX, Sint32 fromZ, Sint32 x, Sint32 z)
{
    // Compares along the direction's own axis alone; the other coordinate may differ.
    switch (direction)
    {
        case 0:
            return x < fromX;
        case 1:
            return z < fromZ;
        case 2:
            return x > fromX;
        default:
            return z > fromZ;
    }
}

} // namespace

cVYRTrafficNetworkMap::cVYRTrafficNetworkMap()
    : mDirectionLists(kInitialBuckets), mPending(kInitialBuckets)
{
}

// Release has run Shutdown by then, which leaves nothing to free; the call covers a map destroyed
// by another way.
cVYRTrafficNetworkMap::~cVYRTrafficNetworkMap()
{
    _FreeRecords();
}

cIKWUnknown* cVYRTrafficNetworkMap::Create()
{
    return static_cast<cIVYRTrafficNetworkMap*>(new cVYRTrafficNetworkMap());
}

bool cVYRTrafficNetworkMap::QueryInterface(Uint32 iid, void** out)
{
    // The object can have a different address for each of its bases, so each interface is cast to
    // its own. cIKWUnknown is answered through one fixed base, so that two queries for it give
    // equal pointers.
    if (iid == kVYRTrafficNetworkMapIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRTrafficNetworkMap*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRTrafficNetworkMapSerializableIID || iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRTrafficNetworkMap::Release()
{
    // The last reference is not counted down before Shutdown. With the count still at 1,
    // references taken and dropped while the map unregisters cannot bring it here a second time.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

// Fills the signal periods, the turn share range, the spread depth and the two masks from the
// property set. The range is taken over when it has both of its ends, otherwise the old one stays.
// The masks are later tested against the class and purpose bits that _ReadLotFlow builds.
void sVYRSignalTuning::Read(const cIKWPropertyHolder* set)
{
    GetPropertyFloat32(set, 0x4998c912, stopTime);
    GetPropertyFloat32(set, 0x4998c913, streetSignalTime);
    GetPropertyFloat32(set, 0x4998c914, roadSignalTime);
    GetPropertyFloat32(set, 0x4998c915, avenueSignalTime);
    std::vector<Float32> range;
    if (GetPropertyFloat32Array(set, 0x4998c90a, range) && range.size() >= 2)
        std::copy_n(range.begin(), 2, turnShareFactor);
    GetPropertyUint8(set, 0x4998c91d, spreadDepth);
    std::vector<Uint8> bits;
    if (GetPropertyUint8Array(set, 0xa9af1e54, bits))
        classMask = VYRBitListFromOne(bits);
    if (GetPropertyUint8Array(set, 0xa9af1e55, bits))
        purposeMask = VYRBitListFromOne(bits);
}

// Prepares the map once the city has a size, and succeeds at once when that is already done. The
// grid is settled first, then tuning, filters and message targets; a loaded map finally gets its
// junction and tunnel links, which Read does not make. It fails without a city, with one of no
// cells, or when the grid cannot be made.
bool cVYRTrafficNetworkMap::Init()
{
    if (mbInitialized)
        return true;
    const cIVYRCity* city = VYRGetCity();
    if (!city || city->GetCellCountX() <= 0 || city->GetCellCountZ() <= 0)
        return false;
    const Sint32 width = city->GetCellCountX();
    const Sint32 height = city->GetCellCountZ();
    // A grid read before the city knew its size takes the city's rows when its cells fill
    // them; a loaded grid that fits is kept, one that does not is refused.
    if (mbUnfitted && static_cast<Sint64>(width) * height == mWidth &&
        !_FitLoadedGrid(width, height))
    {
        _FreeRecords();
        return false;
    }
    // Covers a first start with no grid as well as a loaded grid of another shape. The latter is
    // dropped with all its records for an empty one, and mbLoaded is cleared so that the linking
    // at the end is skipped.
    if (!mpGrid || mWidth != width || mHeight != height)
    {
        if (mpGrid && mbLoaded)
        {
            KWLogError("Error: cVYRTrafficNetworkMap::Init : Grid does not fit the city (%08x)\n",
                       static_cast<Uint32>(mWidth) * static_cast<Uint32>(mHeight));
            mbLoaded = false;
        }
        _FreeRecords();
        if (!_AllocateGrid(width, height))
            return false;
    }
    mbInitialized = true;
    // The signal periods and the traffic figures' shaping come with the automata's tuning.
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> tuning;
    if (resources &&
        resources->GetResource(
            {kKWExemplarType, kVYRAutomataTuningGroup, kVYRAutomataTuningInstance}, kKWExemplarIID,
            tuning.AsPPVoid(), 0, 0) &&
        tuning)
        mTuning.Read(tuning->GetPropertySet());
    // Fetched here and let go in Shutdown. Until it is there, FindNetworkOccupantsNear and
    // AttachSignalProps find nothing.
    if (!mpOccupantManager)
        mpOccupantManager =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!mpTransportFilter)
        mpTransportFilter = new cTrafficNetworkMapTransportFilter();
    if (!mpPropFilter)
        mpPropFilter = new cTrafficNetworkMapPropFilter();
    // Shutdown walks the same table to unregister, so a message type added to it needs no second
    // entry there, but it does need a case in DoMessage.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kTrafficMapMessages)
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kTrafficMapTickPriority);
    if (mbLoaded)
    {
        _LinkJunctions();
        _LinkTunnels();
    }
    return true;
}

void cVYRTrafficNetworkMap::_LinkTunnels()
{
    // A saved tunnel end keeps its pair but not the lanes that ran on into it.
    std::set<cIVYRNetworkOccupant*> linked;
    // Rows are 2^mShift heads apart, which may be wider than the city. The heads past the city's
    // width stay null, so the whole block can be walked without working out cells.
    const size_t heads = mpGrid ? static_cast<size_t>(mHeight) << mShift : 0;
    for (size_t head = 0; head < heads; ++head)
        for (cVYRTrafficMapPiece* record = mpGrid[head]; record; record = record->next)
        {
            cIVYRNetworkOccupant* piece = record->occupant;
            cKWRefPtr<cIVYRNetworkTunnelOccupant> tunnel;
            // insert fails for a piece met before, so a tunnel end with records on several cells
            // is linked once. Its partner is linked back when the walk reaches the partner's own
            // record.
            if (!piece->HasAnyFlag(kVYRNetworkFlagTunnel) || !linked.insert(piece).second ||
                !piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()))
                continue;
            cIVYRNetworkOccupant* pair = tunnel->GetOtherEnd();
            cIVYRPathInfo* paths = pair ? piece->GetPathInfo() : nullptr;
            if (!paths)
                continue;
            cVYRNetworkPathOwner own(*piece);
            cVYRNetworkPathOwner other(*pair);
            paths->ConnectToNeighbour(own, other);
        }
}

// Stops the messages before the records go, so no handler can meet a freed grid. A second call
// does nothing, because mbInitialized is already cleared.
bool cVYRTrafficNetworkMap::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kTrafficMapMessages)
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kTrafficMapTickPriority);
    mpOccupantManager.Reset();
    mpTransportFilter.Reset();
    mpPropFilter.Reset();
    _FreeRecords();
    return true;
}

// Gives back the reference that the record holds on its piece, which may destroy the piece, then
// destroys the record in place and returns its block. The caller must have read next beforehand
// and must drop the record from its list.
void cVYRTrafficNetworkMap::_FreeRecord(cVYRTrafficMapPiece* record)
{
    record->occupant->Release();
    record->~cVYRTrafficMapPiece();
    _RecordPool().Free(record);
}

// Empties the map: signals with their props and queued automata, the records, the grid array, the
// direction lists and the pending pieces. It copes with an absent or partly filled grid, which
// Read relies on when loading fails.
void cVYRTrafficNetworkMap::_FreeRecords()
{
    for (auto& [piece, entry] : mSignals)
        ClearJunctionEntry(entry);
    mSignals.clear();
    if (mpGrid)
    {
        const size_t heads = static_cast<size_t>(mHeight) << mShift;
        for (size_t i = 0; i < heads; ++i)
            for (cVYRTrafficMapPiece* record = mpGrid[i]; record;)
            {
                // The link is read before the record goes back to the pool, as it cannot be
                // followed afterwards.
                cVYRTrafficMapPiece* next = record->next;
                _FreeRecord(record);
                record = next;
            }
        delete[] mpGrid;
        mpGrid = nullptr;
    }
    mbUnfitted = false;
    mDirectionLists.clear();
    mPending.clear();
}

// Puts a record for the piece at the head of the cell's list, so the newest piece answers first.
// Cells outside the grid are refused one by one, which lets a piece that overhangs the city keep
// records on its inner cells. The record holds one reference on the piece, given back in
// _FreeRecord.
bool cVYRTrafficNetworkMap::InsertCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece)
{
    if (!piece || !mpGrid || x < 0 || z < 0 || x >= mWidth || z >= mHeight)
        return false;
    void* block = _RecordPool().Allocate();
    if (!block)
        return false;
    auto* record = new (block) cVYRTrafficMapPiece();
    piece->AddRef();
    record->occupant = piece;
    // Finds the entry of a piece that already has one; a new piece gets the link from AddJunction
    // afterwards.
    record->junction = _JunctionForCell(piece, x, z);
    cVYRTrafficMapPiece*& head = mpGrid[(static_cast<size_t>(z) << mShift) + x];
    record->next = head;
    head = record;
    return true;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::GetFirstOccupantAt(Sint32 x, Sint32 z) const
{
    const cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z);
    return record ? record->occupant : nullptr;
}

// Picks the first record in the cell whose piece stands at a height from low up to but not
// including high, so two bands that share a bound cannot both claim one piece. Answers null before
// Init.
cVYRTrafficMapPiece* cVYRTrafficNetworkMap::FindPieceInRange(Sint32 x, Sint32 z, Float32 low,
                                                             Float32 high) const
{
    if (!mbInitialized)
        return nullptr;
    for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record; record = record->next)
    {
        const cIVYROccupant* occupant = record->occupant->AsOccupant();
        if (!occupant)
            continue;
        Float32 position[3] = {};
        occupant->GetPosition(position);
        if (position[1] >= low && position[1] < high)
            return record;
    }
    return nullptr;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::GetOccupantInRange(Sint32 x, Sint32 z, Float32 low,
                                                                Float32 high) const
{
    const cVYRTrafficMapPiece* record = FindPieceInRange(x, z, low, high);
    return record ? record->occupant : nullptr;
}

// Counts the automata listed on the piece that travel by exactly this key, leaving out those being
// removed. The whole key must match here, unlike in the channel records, and the count stops at
// 32767 rather than turn negative.
Sint16 cVYRTrafficNetworkMap::CountAutomataOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) const
{
    const cVYRTrafficMapPiece* record = FindPiece(piece);
    if (!record)
        return 0;
    Sint16 count = 0;
    for (const cKWRefPtr<cIKWUnknown>& automaton : record->automata)
    {
        sTrafficMapTraveller traveller;
        if (_TrafficMapTravellerOf(automaton, traveller) && !traveller.finished &&
            traveller.key == key && count < std::numeric_limits<Sint16>::max())
            ++count;
    }
    return count;
}

// Asks whether the piece joins the side from to the side to by paths of a kind. Sides above 255
// become 255 instead of being cut to eight bits, where 256 would turn into side 0.
bool cVYRTrafficNetworkMap::CanOccupantConnect(cIVYRNetworkOccupant* piece, Uint32 from,
                                               Uint32 to, Uint32 kind) const
{
    // The piece's connection table is kept by kind, entry side and exit side; 0xFF is any side.
    return piece && piece->CountConnections(kind, static_cast<Uint8>(std::min(from, 0xffu)),
                                            static_cast<Uint8>(std::min(to, 0xffu))) != 0;
}

// Here a is the entry side, b the exit side and c the kind. One connecting piece in the cell is
// enough, and an empty cell gives false.
bool cVYRTrafficNetworkMap::CanCellConnect(Sint32 x, Sint32 z, Uint32 a, Uint32 b, Uint32 c) const
{
    for (const cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record;
         record = record->next)
        if (CanOccupantConnect(record->occupant, a, b, c))
            return true;
    return false;
}

// Lists the automaton on the piece and, if it travels the network, raises two counts: the one of
// its channel and key, and a direction counter. An automaton already listed is refused, so neither
// count rises twice for it. The list holds a reference until RemoveAutomatonFromPiece.
bool cVYRTrafficNetworkMap::AddAutomatonToPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece)
{
    cVYRTrafficMapPiece* record = automaton ? FindPiece(piece) : nullptr;
    if (!record)
        return false;
    for (const cKWRefPtr<cIKWUnknown>& on : record->automata)
        if (on == automaton)
            return false;
    record->automata.emplace_back(automaton);
    sTrafficMapTraveller traveller;
    if (_TrafficMapTravellerOf(automaton, traveller))
    {
        _TrafficMapRaise(GetChannelValueC(piece, traveller.channel, traveller.key));
        // Bits 24 to 27 of the key pick the direction counter, so key 0x02000301 raises counter 2.
        _TrafficMapRaise(
            GetPieceRecordCount(piece, static_cast<Sint32>((traveller.key >> 24) & 0xf)));
    }
    return true;
}

// Takes the automaton off the piece and lowers its counts there. The key comes from the caller, as
// the automaton's own may have changed since it was added; it has to be the key the automaton was
// added with, or counters of another route go down.
bool cVYRTrafficNetworkMap::RemoveAutomatonFromPiece(cIKWUnknown* automaton,
                                                     cIVYRNetworkOccupant* piece, Uint32 key)
{
    cVYRTrafficMapPiece* record = automaton ? FindPiece(piece) : nullptr;
    if (!record)
        return false;
    sTrafficMapTraveller traveller;
    const bool known = _TrafficMapTravellerOf(automaton, traveller);
    bool removed = false;
    for (auto it = record->automata.begin(); it != record->automata.end();)
    {
        if (*it != automaton)
        {
            ++it;
            continue;
        }
        if (known)
            _TrafficMapLower(GetChannelValueC(piece, traveller.channel, key));
        _TrafficMapLower(GetPieceRecordCount(piece, static_cast<Sint32>((key >> 24) & 0xf)));
        it = record->automata.erase(it);
        removed = true;
    }
    return removed;
}

bool cVYRTrafficNetworkMap::IsIntersection(cIVYRNetworkOccupant* piece) const
{
    return piece && piece->HasPathsOfKind(0);
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::_FirstOfType(const cVYRTrafficMapPiece* records,
                                                          Uint32 mask)
{
    for (const cVYRTrafficMapPiece* record = records; record; record = record->next)
        if (record->occupant->HasAnyFlag(mask))
            return record->occupant;
    return nullptr;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::FindOccupantAt(Sint32 x, Sint32 z, Uint32 typeMask,
                                                            bool searchPending) const
{
    if (cIVYRNetworkOccupant* piece = _FirstOfType(GetCellPiecesChecked(x, z), typeMask))
        return piece;
    if (!searchPending)
        return nullptr;
    // A pending piece is found by the first cell of its rectangle, and asking for another of its
    // cells gives null. The pieces placed in the grid have been tried before this.
    const auto it = mPending.find(_PendingKey(x, z));
    if (it == mPending.end())
        return nullptr;
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : it->second)
        if (piece->HasAnyFlag(typeMask))
            return piece;
    return nullptr;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::FindOccupantAtPosition(const Float32* position,
                                                                    Uint32 typeMask,
                                                                    bool searchPending) const
{
    return FindOccupantAt(static_cast<Sint32>(position[0] / kCellSize),
                          static_cast<Sint32>(position[2] / kCellSize), typeMask, searchPending);
}

// Rounds down to the cell, so a point just outside the city finds nothing rather than the piece in
// the border cell.
cIVYRNetworkOccupant*
cVYRTrafficNetworkMap::GetFirstOccupantAtPosition(const Float32* position) const
{
    if (!position)
        return nullptr;
    return GetFirstOccupantAt(_FloorCell(position[0]), _FloorCell(position[2]));
}

// Finds the piece's record in the one cell that GetCell names. A piece that covers several cells
// has other records too, yet its automata, channel records and direction counters are added and
// sought on this one, since those methods go through here.
cVYRTrafficMapPiece* cVYRTrafficNetworkMap::FindPiece(cIVYRNetworkOccupant* piece) const
{
    if (!piece)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record; record = record->next)
        if (record->occupant == piece)
            return record;
    return nullptr;
}

// Finds what lies one cell away in a direction. Without check and with kind 0 it returns the head
// of the cell's list as it is; otherwise it wants a usable piece with paths of that kind. With
// check, the piece must also have a way out on that side and the candidate a way in on the facing
// side.
cVYRTrafficMapPiece* cVYRTrafficNetworkMap::GetNeighbourPiece(cIVYRNetworkOccupant* piece,
                                                              Uint32 direction, bool check,
                                                              Uint32 kind) const
{
    if (!piece || direction > 3)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    cVYRTrafficMapPiece* candidates =
        GetCellPiecesChecked(x + kOffsets[direction][0], z + kOffsets[direction][1]);
    cKWRefPtr<cIVYRNetworkTunnelOccupant> tunnel;
    // From a tunnel end whose next cell is empty the way leads on at the other end. That end
    // counts as the neighbour just in the direction where it lies: a portal at x = 10 with its
    // pair at x = 20 finds it for direction 2 and not for 0.
    if (!candidates && piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()))
        if (cIVYRNetworkOccupant* pair = tunnel->GetOtherEnd())
        {
            Sint32 pairX = 0;
            Sint32 pairZ = 0;
            pair->GetCell(pairX, pairZ);
            if (_LiesBeyond(direction, x, z, pairX, pairZ))
                candidates = GetCellPiecesChecked(pairX, pairZ);
        }
    if (!check && kind == 0)
        return candidates;
    // A checked move leaves the piece by the direction and enters the candidate by the side
    // that faces the piece.
    if (check && piece->CountConnections(0, kAnySide, static_cast<Uint8>(direction)) == 0)
        return nullptr;
    // Leaving by direction 1, towards -z, means entering the candidate by its side 3.
    const Uint8 facing = static_cast<Uint8>((direction + 2) & 3);
    for (cVYRTrafficMapPiece* record = candidates; record; record = record->next)
    {
        cIVYRNetworkOccupant* candidate = record->occupant;
        if (candidate->IsUsable() &&
            candidate->CountConnections(kind, check ? facing : kAnySide, kAnySide) != 0)
            return record;
    }
    return nullptr;
}

// Gives the height to stand on at a point: that of a ground-level piece, the path height of an
// elevated piece where a path runs there, else the terrain. Pending pieces count too. A point
// outside the city gives 0.
Float32 cVYRTrafficNetworkMap::GetSurfaceHeight(Float32 x, Float32 z) const
{
    const cIVYRCity* city = VYRGetCity();
    if (!city || !city->IsPointInCity(x, z))
        return 0.0f;
    cIVYRNetworkOccupant* piece =
        FindOccupantAt(_FloorCell(x), _FloorCell(z), kVYRSurfaceTypeMask, true);
    if (piece && !piece->HasAnyFlag(kVYRElevatedTypeMask))
        return piece->GetHeightAt(x, z);
    // An elevated piece answers where its paths run, at the point asked about.
    Float32 height = 0.0f;
    if (piece && piece->GetPathSurfaceHeight(x, z, height))
        return height;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain ? terrain->GetAltitude(x, z) : 0.0f;
}

// Looks at the head of the cell's list alone, so a matching piece further down does not count. An
// empty or missing cell gives false.
bool cVYRTrafficNetworkMap::_CellHasType(Float32 x, Float32 z, Uint32 mask) const
{
    const cVYRTrafficMapPiece* record = GetCellPiecesChecked(_FloorCell(x), _FloorCell(z));
    return record && record->occupant->HasAnyFlag(mask);
}

// Moves a position to the nearest point of a cell that carries a wanted type, searching two cells
// out each way. A position already on such a cell is left as it is, height included. When nothing
// is near it returns false and changes nothing.
bool cVYRTrafficNetworkMap::SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const
{
    if (_CellHasType(position[0], position[2], typeMask))
        return true;
    const Sint32 cellX = _FloorCell(position[0]);
    const Sint32 cellZ = _FloorCell(position[2]);
    bool found = false;
    Float32 best = 0.0f;
    Float32 bestX = 0.0f;
    Float32 bestZ = 0.0f;
    for (Sint32 x = cellX - 2; x <= cellX + 2; ++x)
        for (Sint32 z = cellZ - 2; z <= cellZ + 2; ++z)
        {
            const cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z);
            if (!record || !record->occupant->HasAnyFlag(typeMask))
                continue;
            // Clamping to the cell's square gives its nearest point: from x = 70 to the cell
            // spanning 96 to 112 that is 96, a distance of 26. Squared distances are enough to
            // compare, and of two equal ones the first found stays.
            const Float32 nearX = std::clamp(position[0], x * kCellSize, (x + 1) * kCellSize);
            const Float32 nearZ = std::clamp(position[2], z * kCellSize, (z + 1) * kCellSize);
            const Float32 dx = nearX - position[0];
            const Float32 dz = nearZ - position[2];
            const Float32 distance = dx * dx + dz * dz;
            if (!found || distance < best)
            {
                found = true;
                best = distance;
                bestX = nearX;
                bestZ = nearZ;
            }
        }
    if (!found)
        return false;
    position[0] = bestX;
    position[2] = bestZ;
    position[1] = GetSurfaceHeight(bestX, bestZ);
    return true;
}

// Holds a moving position on the network. A position that left it is brought back to the edge of
// the cell it came from, shifted sideways by the amount it overshot, if that point is on the
// network. Otherwise it is clamped into the previous cell and false is returned, with the position
// changed all the same.
bool cVYRTrafficNetworkMap::KeepOnNetwork(Uint32 typeMask, Float32 (&position)[3],
                                          const Float32 (&previous)[3]) const
{
    if (_CellHasType(position[0], position[2], typeMask))
        return true;
    // Without a move no edge was crossed, so the nearest network cell is taken instead.
    if (std::fabs(position[0] - previous[0]) <= kNoWeight &&
        std::fabs(position[1] - previous[1]) <= kNoWeight &&
        std::fabs(position[2] - previous[2]) <= kNoWeight)
        return SnapToNetwork(position, typeMask);
    const Float32 loX = _FloorCell(previous[0]) * kCellSize;
    const Float32 loZ = _FloorCell(previous[2]) * kCellSize;
    const Float32 hiX = loX + kCellSize;
    const Float32 hiZ = loZ + kCellSize;
    // The overshoot on one axis is spent on the other in the direction it was already moving; an
    // axis that stands still counts as moving up.
    const Float32 sx = position[0] - previous[0] < 0.0f ? -1.0f : 1.0f;
    const Float32 sz = position[2] - previous[2] < 0.0f ? -1.0f : 1.0f;
    Float32 cuts[2][2];
    int count = 0;
    const auto cut = [&](Float32 x, Float32 z)
    {
        cuts[count][0] = x;
        cuts[count][1] = z;
        ++count;
    };
    // In the cell from 32 to 48, a move from (40, 40) to (50, 41) overshoots x by 2, so the cut is
    // x = 47.99 and z = 41 + 2 = 43. A move across a corner yields two cuts, of which the one for
    // x is tried first.
    if (position[0] < loX)
        cut(loX, position[2] + (loX - position[0]) * sz);
    else if (position[0] >= hiX)
        cut(hiX - kEdgeInset, position[2] + (position[0] - hiX) * sz);
    if (position[2] < loZ)
        cut(position[0] + (loZ - position[2]) * sx, loZ);
    else if (position[2] >= hiZ)
        cut(position[0] + (position[2] - hiZ) * sx, hiZ - kEdgeInset);
    // The position is still inside the previous cell, which lacks the type itself.
    if (count == 0)
        return SnapToNetwork(position, typeMask);
    bool result = false;
    for (int i = 0; i < count && !result; ++i)
        if (_CellHasType(cuts[i][0], cuts[i][1], typeMask))
        {
            position[0] = cuts[i][0];
            position[2] = cuts[i][1];
            result = true;
        }
    if (!result)
    {
        position[0] = std::clamp(position[0], loX, hiX - kEdgeInset);
        position[2] = std::clamp(position[2], loZ, hiZ - kEdgeInset);
    }
    position[1] = GetSurfaceHeight(position[0], position[2]);
    return result;
}

// Draws the four directions into a random order in which heavier ones tend to come early, and
// returns how many have a weight. Weighted directions are drawn ahead of the others, which follow
// in an even shuffle. The weights passed in must not be negative, as a negative value marks a
// direction already placed.
Uint8 cVYRTrafficNetworkMap::ShuffleDirections(const Float32 (&weights)[4], Uint8 (&order)[4])
{
    Float32 w[4];
    std::copy_n(weights, 4, w);
    Float32 sum = 0.0f;
    Uint8 count = 0;
    for (Float32 weight : w)
    {
        sum += weight;
        if (weight > kNoWeight)
            ++count;
    }
    Sint32 zeros = 4 - count;
    for (Uint8& place : order)
    {
        Float32 workingSum = sum;
        Sint32 workingZeros = zeros;
        for (Uint8 direction = 0; direction < 4; ++direction)
        {
            if (w[direction] < 0.0f)
                continue;
            // A direction is tried against the weight not yet passed over, which gives it weight /
            // sum overall. For weights 1, 0, 3, 0 direction 0 has a chance of 1/4; failing that
            // the sum left is 3, so direction 1 has 0 and direction 2 has 3/3. Four directions
            // without weight get 1/4, 1/3, 1/2 and 1.
            const Float32 probability =
                workingSum > kNoWeight ? w[direction] / workingSum : 1.0f / workingZeros;
            if (workingSum > kNoWeight)
                workingSum -= w[direction];
            else
                workingZeros -= 1;
            if (mRandom.NextDouble() > probability)
                continue;
            place = direction;
            if (w[direction] > kNoWeight)
                sum -= w[direction];
            else
                zeros -= 1;
            w[direction] = -1.0f;
            break;
        }
    }
    return count;
}

// Finds the counters for a channel and route key on the piece, adding an empty record on first
// use, so even a mere query makes one. The address holds until another key is added to the same
// list, so it should be used at once. Null means that the piece has no record in the grid.
sVYRTrafficChannelRecord* cVYRTrafficNetworkMap::_FindChannelRecord(cIVYRNetworkOccupant* piece,
                                                                    Uint32 channel, Uint32 key)
{
    cVYRTrafficMapPiece* record = FindPiece(piece);
    if (!record)
        return nullptr;
    // A channel of 0 or above 12 shares the first list with channel 1.
    const Uint32 index = channel >= 1 && channel <= kMaxAutomatonClass ? channel - 1 : 0;
    if (record->channels.size() <= index)
        record->channels.resize(index + 1);
    std::vector<sVYRTrafficChannelRecord>& records = record->channels[index];
    // With bits 16 to 23 masked, 0x02150301 and 0x02000301 are the same key.
    const Uint32 wanted = key & ~kRouteKeyIgnoredBits;
    for (sVYRTrafficChannelRecord& found : records)
        if ((found.key & ~kRouteKeyIgnoredBits) == wanted)
            return &found;
    records.push_back({wanted, 0.0f, 0, 0});
    return &records.back();
}

Float32* cVYRTrafficNetworkMap::GetChannelValueA(cIVYRNetworkOccupant* piece, Uint32 channel,
                                                 Uint32 key)
{
    sVYRTrafficChannelRecord* record = _FindChannelRecord(piece, channel, key);
    // The dummy is cleared on every query, so what was written through an earlier pointer is not
    // read back as a figure of some piece. Callers get a pointer they can use without a null test,
    // valid until the next channel query.
    gDummyChannel = {};
    return record ? &record->value : &gDummyChannel.value;
}

Uint32* cVYRTrafficNetworkMap::GetChannelValueB(cIVYRNetworkOccupant* piece, Uint32 channel,
                                                Uint32 key)
{
    sVYRTrafficChannelRecord* record = _FindChannelRecord(piece, channel, key);
    gDummyChannel = {};
    return record ? &record->extra : &gDummyChannel.extra;
}

Uint16* cVYRTrafficNetworkMap::GetChannelValueC(cIVYRNetworkOccupant* piece, Uint32 channel,
                                                Uint32 key)
{
    sVYRTrafficChannelRecord* record = _FindChannelRecord(piece, channel, key);
    gDummyChannel = {};
    return record ? &record->count : &gDummyChannel.count;
}

// Builds the key from its parts, where 2, 3 and 1 give 0x02000301. Bits 16 to 23, which the lookup
// ignores, stay clear as long as high is a small number.
Uint16* cVYRTrafficNetworkMap::GetChannelValueCByParts(cIVYRNetworkOccupant* piece, Uint32 channel,
                                                       Uint32 high, Uint32 middle, Uint32 low)
{
    return GetChannelValueC(piece, channel, (high << 24) | ((middle & 0xff) << 8) | (low & 0xff));
}

// Collects the transport pieces of the given types around a cell rectangle whose corner cells are
// both included. out starts empty, and the result tells whether anything was found. Before Init
// there is no occupant manager to ask, and the answer is false.
bool cVYRTrafficNetworkMap::FindNetworkOccupantsNear(const Sint32 (&rect)[4], Sint32 margin,
                                                     Uint32 typeMask, cVYRNetworkOccupantRefs& out,
                                                     Sint32 exclude)
{
    out.clear();
    if (!mpOccupantManager || !mpTransportFilter)
        return false;
    constexpr Float32 kUnbounded = std::numeric_limits<Float32>::max();
    // The +1 turns the last cell into its far edge: cells 10 to 10 with a margin of 2 search from
    // 8 * 16 = 128 to 13 * 16 = 208, at any height.
    const Float32 minimum[3] = {static_cast<Float32>(rect[0] - margin) * kCellSize, -kUnbounded,
                                static_cast<Float32>(rect[1] - margin) * kCellSize};
    const Float32 maximum[3] = {static_cast<Float32>(rect[2] + 1 + margin) * kCellSize, kUnbounded,
                                static_cast<Float32>(rect[3] + 1 + margin) * kCellSize};
    cVYROccupantRefList found;
    if (mpOccupantManager->GetOccupants(found, minimum, maximum, mpTransportFilter,
                                        kTrafficMapAnyCount))
        for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
                !piece || !piece->HasAnyFlag(typeMask) || !piece->HasAnyFlag(kNearUsableFlag))
                continue;
            Sint32 cells[4] = {};
            _CellRectOf(piece.get(), cells);
            // Pieces lying wholly inside the rectangle grown by exclude - 1 cells are left out: 1
            // drops those within the rectangle itself, and 0 or less keeps all.
            if (exclude > 0 && cells[0] > rect[0] - exclude && cells[1] > rect[1] - exclude &&
                cells[2] < rect[2] + exclude && cells[3] < rect[3] + exclude)
                continue;
            out.push_back(piece);
        }
    mpOccupantManager->ReleaseOccupantList(found);
    return !out.empty();
}

// Takes the rectangle of the lot when the occupant has one and the occupant's own otherwise;
// margin and exclude both count from that rectangle.
bool cVYRTrafficNetworkMap::FindNetworkOccupantsNearOccupant(cIVYROccupant* occupant, Sint32 margin,
                                                             Uint32 typeMask,
                                                             cVYRNetworkOccupantRefs& out,
                                                             Sint32 exclude)
{
    out.clear();
    if (!occupant)
        return false;
    // A building is reached from the roads around its whole lot.
    Sint32 rect[4] = {};
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (const cIVYRLot* lot = lots ? lots->GetLotAtOccupant(occupant) : nullptr)
        lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    else
        occupant->GetCellRect(rect);
    return FindNetworkOccupantsNear(rect, margin, typeMask, out, exclude);
}

// Finds the piece's counter for a direction key, adding an empty one on first use. The address
// holds until a further key is added to the piece.
sVYRTrafficPieceRecord* cVYRTrafficNetworkMap::_FindDirectionCounter(cIVYRNetworkOccupant* piece,
                                                                     Sint32 key)
{
    cVYRTrafficMapPiece* record = FindPiece(piece);
    if (!record)
        return nullptr;
    for (sVYRTrafficPieceRecord& counter : record->pieceRecords)
        if (counter.key == key)
            return &counter;
    record->pieceRecords.push_back({key, 0.0f, 0});
    return &record->pieceRecords.back();
}

// Null for a piece without a record, unlike the channel queries, which hand out a dummy instead;
// _TrafficMapRaise and _TrafficMapLower accept the null.
Uint16* cVYRTrafficNetworkMap::GetPieceRecordCount(cIVYRNetworkOccupant* piece, Sint32 key)
{
    sVYRTrafficPieceRecord* counter = _FindDirectionCounter(piece, key);
    return counter ? &counter->count : nullptr;
}

Float32* cVYRTrafficNetworkMap::GetPieceRecordValue(cIVYRNetworkOccupant* piece, Sint32 key)
{
    sVYRTrafficPieceRecord* counter = _FindDirectionCounter(piece, key);
    return counter ? &counter->value : nullptr;
}

// Gives the value that the direction's cursor stands on, or 0 with no list, an empty list or a
// direction above 3. StepDirectionEntries moves the cursor, so repeated calls around it take the
// values in turn.
Uint32 cVYRTrafficNetworkMap::GetDirectionEntry(cIVYRNetworkOccupant* piece, Uint32 direction) const
{
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end() || direction > 3)
        return 0;
    const sDirectionList& list = it->second.lists[direction];
    return list.values.empty() ? 0 : list.values[list.cursor];
}

// Moves the cursors of all four sides on by one, each wrapping at the end of its own list, so a
// list of three runs 0, 1, 2, 0. False means that the piece has no lists.
bool cVYRTrafficNetworkMap::StepDirectionEntries(cIVYRNetworkOccupant* piece)
{
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end())
        return false;
    for (sDirectionList& list : it->second.lists)
        if (!list.values.empty())
            list.cursor = static_cast<Uint16>((list.cursor + 1) % list.values.size());
    return true;
}

// Hands out a copy of the list with the cursor and returns its length, so the caller's list
// outlives the piece's entry.
Uint32 cVYRTrafficNetworkMap::GetDirectionEntries(cIVYRNetworkOccupant* piece, Uint32 direction,
                                                  std::vector<Uint32>& out, Uint16& cursor) const
{
    out.clear();
    cursor = 0;
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end() || direction > 3 || it->second.lists[direction].values.empty())
        return 0;
    const sDirectionList& list = it->second.lists[direction];
    out = list.values;
    cursor = list.cursor;
    return static_cast<Uint32>(list.values.size());
}

cVYRTrafficSignal* cVYRTrafficNetworkMap::_FindJunction(cIVYRNetworkOccupant* piece)
{
    const auto it = mSignals.find(piece);
    return it == mSignals.end() ? nullptr : &it->second;
}

cVYRTrafficSignal* cVYRTrafficNetworkMap::_JunctionForCell(cIVYRNetworkOccupant* piece, Sint32 x,
                                                           Sint32 z)
{
    // Removing a piece frees its records over its own cells only, so only those may point at
    // its entry.
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    if (x < rect[0] || z < rect[1] || x > rect[2] || z > rect[3])
        return nullptr;
    return _FindJunction(piece);
}

// Read fills the records without junction pointers, since the signals are stored after them. This
// sets the pointers over the whole grid, once the grid has its final rows.
void cVYRTrafficNetworkMap::_LinkJunctions()
{
    for (Sint32 z = 0; z < mHeight; ++z)
        for (Sint32 x = 0; x < mWidth; ++x)
            for (cVYRTrafficMapPiece* record = GetCellPieces(x, z); record; record = record->next)
                record->junction = _JunctionForCell(record->occupant, x, z);
}

// Finds or creates the piece's signal entry and points the piece's records at it. The records keep
// the plain address of the entry in mSignals, so it must not go while they are in use. They have
// to be inserted first, as those present now are the ones linked.
cVYRTrafficSignal& cVYRTrafficNetworkMap::AddJunction(cIVYRNetworkOccupant* piece)
{
    cVYRTrafficSignal& entry = mSignals[piece];
    entry.piece = piece;
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record;
                 record = record->next)
                if (record->occupant == piece)
                    record->junction = &entry;
    return entry;
}

// Decides how the approach on one side is controlled: a crossing on rail pieces, a stop towards a
// street, else a light. The side starts uncontrolled and open, and stays so when no listed network
// connects there or the piece does not answer that approach. Phase 1 lets traffic go and phase 0
// holds it.
void cVYRTrafficNetworkMap::_SetupDirection(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry,
                                            Uint32 direction)
{
    cVYRTrafficSignalApproach& control = entry.approach[direction];
    control.mode = kVYRSignalUncontrolled;
    control.phase = 1;
    control.warned = 0;
    const bool connected =
        std::any_of(std::begin(kTrafficMapSignalledTypes), std::end(kTrafficMapSignalledTypes),
                    [piece, direction](Uint32 type)
                    { return piece->HasConnectionOnSide(direction, static_cast<Uint8>(type)); });
    if (!connected || !piece->AnswersApproach(static_cast<Uint8>(direction)))
        return;
    if (piece->HasAnyFlag(kTrafficMapRailTypes))
    {
        control.mode = kVYRSignalCrossing;
        control.phaseOneTime = control.phaseZeroTime = control.remaining = 0.0f;
        // A crossing has no timing. It is closed while an automaton is queued and open otherwise,
        // so a rebuild does not raise the barrier in front of one that is there.
        control.phase = entry.queue.empty() ? 1 : 0;
        return;
    }
    // The piece beside this one decides between stop and light and, for a light, sets the open
    // time, while the piece itself sets the held time. Where nothing lies there the road period is
    // used as the open time.
    const cVYRTrafficMapPiece* beside = GetNeighbourPiece(piece, direction, false, 0);
    cIVYRNetworkOccupant* neighbour = beside ? beside->occupant : nullptr;
    if (neighbour && neighbour->CarriesNetworkType(kVYRNetworkStreet))
    {
        control.mode = kVYRSignalStop;
        control.phaseZeroTime = mTuning.stopTime;
        control.phaseOneTime = mTuning.streetSignalTime;
        control.phase = 0;
        control.remaining = mTuning.stopTime;
        return;
    }
    control.mode = kVYRSignalLight;
    if (piece->CarriesNetworkType(kVYRNetworkStreet))
        control.phaseZeroTime = mTuning.streetSignalTime;
    else if (piece->CarriesNetworkType(kVYRNetworkRoad))
        control.phaseZeroTime = mTuning.roadSignalTime;
    else if (piece->CarriesNetworkType(kVYRNetworkAvenue))
        control.phaseZeroTime = mTuning.avenueSignalTime;
    if (!neighbour || neighbour->CarriesNetworkType(kVYRNetworkRoad))
        control.phaseOneTime = mTuning.roadSignalTime;
    else if (neighbour->CarriesNetworkType(kVYRNetworkAvenue))
        control.phaseOneTime = mTuning.avenueSignalTime;
    // Every light of a kind starts in step with that kind's clock.
    const bool oddAxis = (direction & 1) != 0;
    const sVYRSignalClock* clock = nullptr;
    Float32 period = 0.0f;
    if (piece->CarriesNetworkType(kVYRNetworkRoad))
    {
        clock = &mRoadClock;
        period = mTuning.roadSignalTime;
    }
    else if (piece->CarriesNetworkType(kVYRNetworkAvenue))
    {
        clock = &mAvenueClock;
        period = mTuning.avenueSignalTime;
    }
    if (!clock)
        return;
    // A clock axis of 0 opens directions 0 and 2 and holds 1 and 3; axis 1 does the reverse. With
    // a period of 8 s and 3 s gone, 5 s remain, so a light rebuilt midway falls in with the others
    // of its kind.
    control.phase = oddAxis == (clock->axis != 0) ? 1 : 0;
    control.remaining = period - clock->elapsed;
}

// Works out all four approaches afresh and shows the result. The props known so far are set at
// once, barriers without animation, and mbSignalDisplayDirty makes the next UpdateSignals collect
// the props anew. Times that CoordinateSignalGroup had given the lights give way to the tuned
// ones.
void cVYRTrafficNetworkMap::RebuildJunction(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry)
{
    // Only a piece whose path model exists is rebuilt; one without paths has none to control.
    if (!piece || !piece->HasPathsOfKind(0))
        return;
    entry.enabled = 0;
    entry.dirty = 1;
    for (Uint32 direction = 0; direction < 4; ++direction)
        _SetupDirection(piece, entry, direction);
    ApplySignalStates(piece, entry, true);
    mbSignalDisplayDirty = true;
}

void cVYRTrafficNetworkMap::RebuildAllJunctions()
{
    for (auto& [piece, entry] : mSignals)
        RebuildJunction(piece, entry);
}

// Counts the approaches down and refreshes the props when one of them changed. dirty may also have
// been set between ticks, and is then acted on here without a change of phase.
void cVYRTrafficNetworkMap::TickSignals(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry,
                                        Float32 elapsed)
{
    for (cVYRTrafficSignalApproach& control : entry.approach)
        if (VYRCountDownSignal(control, elapsed))
            entry.dirty = 1;
    if (entry.dirty)
        ApplySignalStates(piece, entry, false);
}

// Divides the cycle between the axes in the ratio of their volumes. Volumes of 10 and 15 over 20 s
// give a ratio of 1.5, so the even axis gets 20 / 2.5 = 8 s and the odd one 12 s. The second time
// is taken as the rest, so that both add up to the cycle.
void cVYRTrafficNetworkMap::SplitSignalCycle(Float32 volumeEven, Float32 volumeOdd, Float32 cycle,
                                             Float32& greenEven, Float32& greenOdd)
{
    Float32 ratio = 1.0f;
    // Volumes under 1 are handled apart, as dividing by 0 must not happen: two idle axes share
    // evenly, and one idle axis gets the smaller part, a third.
    if (volumeEven < 1.0f)
        ratio = volumeOdd < 1.0f ? 1.0f : kTrafficMapMaxRatio;
    else if (volumeOdd < 1.0f)
        ratio = kTrafficMapMinRatio;
    else
        ratio = std::clamp(volumeOdd / volumeEven, kTrafficMapMinRatio, kTrafficMapMaxRatio);
    greenEven = cycle / (ratio + 1.0f);
    greenOdd = cycle - greenEven;
}

// Brings neighbouring light-controlled junctions into step. It spreads from the seed over pieces
// joined by paths of kind 1, sums their turn counts by axis, splits the cycle once for the whole
// group and gives the members one common phase and remaining time. A seed without a light changes
// nothing.
void cVYRTrafficNetworkMap::CoordinateSignalGroup(cIVYRNetworkOccupant* seed,
                                                  cVYRTrafficSignal& entry)
{
    const auto entryOf = [&](cIVYRNetworkOccupant* piece)
    { return piece == seed ? &entry : _FindJunction(piece); };
    const auto signalled = [](const cVYRTrafficSignal* junction)
    {
        return junction && std::any_of(std::begin(junction->approach), std::end(junction->approach),
                                       [](const cVYRTrafficSignalApproach& control)
                                       { return control.mode == kVYRSignalLight; });
    };
    std::set<cIVYRNetworkOccupant*> group;
    std::set<cIVYRNetworkOccupant*> rejected;
    std::set<cIVYRNetworkOccupant*> queue = {seed};
    while (!queue.empty())
    {
        // A piece goes into group or rejected when it leaves the queue, and members of neither set
        // are queued again, so the spread ends even where the roads form a ring.
        cIVYRNetworkOccupant* piece = *queue.begin();
        queue.erase(queue.begin());
        if (!signalled(entryOf(piece)))
        {
            rejected.insert(piece);
            continue;
        }
        group.insert(piece);
        for (Uint32 direction = 0; direction < 4; ++direction)
        {
            // The checked query wants a way out on this side and a way in on the facing one, so
            // pieces that merely lie side by side do not join the group.
            const cVYRTrafficMapPiece* beside = GetNeighbourPiece(piece, direction, true, 1);
            if (beside && entryOf(beside->occupant) && !group.count(beside->occupant) &&
                !rejected.count(beside->occupant))
                queue.insert(beside->occupant);
        }
    }
    if (group.empty())
        return;
    // Trips entering across edges 0 and 2 load the even axis, across 1 and 3 the odd one.
    Float32 volumeEven = 0.0f;
    Float32 volumeOdd = 0.0f;
    if (auto* traffic =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator))
        for (cIVYRNetworkOccupant* piece : group)
        {
            Sint32 rect[4] = {};
            _CellRectOf(piece, rect);
            const sVYRCellModeRecord& counts =
                traffic->GetCellModeRecord(rect[0], rect[1], 1, false);
            // Turn counts are indexed 4 * from + to, so i / 4 is the entry edge and its parity the
            // axis: index 6 is an entry by edge 1 and loads the odd axis.
            for (Uint32 i = 0; i < 16; ++i)
                ((i / 4) % 2 == 0 ? volumeEven : volumeOdd) += counts.publishedTurns[i];
        }
    // The seed's own type sets the base period for the whole group, road before avenue and else
    // street. A full cycle is two base periods, one for each axis.
    Float32 base = mTuning.streetSignalTime;
    if (seed->CarriesNetworkType(kVYRNetworkRoad))
        base = mTuning.roadSignalTime;
    else if (seed->CarriesNetworkType(kVYRNetworkAvenue))
        base = mTuning.avenueSignalTime;
    Float32 greenEven = 0.0f;
    Float32 greenOdd = 0.0f;
    SplitSignalCycle(volumeEven, volumeOdd, 2.0f * base, greenEven, greenOdd);

    // The lowest address leads, so a group of the same members keeps one leader whichever of them
    // was the seed. The leader's first light gives the common phase: open means that the odd axis
    // may go, hence the flip for an even direction.
    const cVYRTrafficSignal* leader = entryOf(*group.begin());
    bool open = false;
    Float32 remaining = 0.0f;
    for (Uint32 direction = 0; direction < 4; ++direction)
        if (leader->approach[direction].mode == kVYRSignalLight)
        {
            open = leader->approach[direction].phase != 0;
            remaining = leader->approach[direction].remaining;
            if ((direction & 1) == 0)
                open = !open;
            break;
        }
    for (cIVYRNetworkOccupant* piece : group)
    {
        cVYRTrafficSignal& member = *entryOf(piece);
        bool changed = false;
        for (Uint32 direction = 0; direction < 4; ++direction)
        {
            cVYRTrafficSignalApproach& control = member.approach[direction];
            if (control.mode != kVYRSignalLight)
                continue;
            const bool odd = (direction & 1) != 0;
            // One axis is held just as long as the other may go. Together with the shared
            // remaining time this keeps the members switching together and the two axes from being
            // open at once.
            control.phaseOneTime = odd ? greenOdd : greenEven;
            control.phaseZeroTime = odd ? greenEven : greenOdd;
            control.remaining = remaining;
            // With open false an even direction gets phase 1 and an odd one phase 0.
            const Uint8 wanted = odd == open ? 1 : 0;
            changed = changed || control.phase != wanted;
            control.phase = wanted;
        }
        if (changed)
            ApplySignalStates(piece, member, false);
    }
}

// Sets a junction's props to match its approaches, lights by the approach they face and barriers
// by whether some crossing approach is closed. entry.waiting holds those props, while the automata
// are in entry.queue. With rebuilt the barriers jump to their end state. dirty is cleared at the
// end, so a caller has to set it before the call.
void cVYRTrafficNetworkMap::ApplySignalStates(cIVYRNetworkOccupant*, cVYRTrafficSignal& entry,
                                              bool rebuilt)
{
    const bool crossingClosed =
        std::any_of(std::begin(entry.approach), std::end(entry.approach),
                    [](const cVYRTrafficSignalApproach& control)
                    { return control.mode == kVYRSignalCrossing && !control.phase; });
    for (const cKWRefPtr<cIVYRPropOccupant>& prop : entry.waiting)
    {
        cIVYROccupant* occupant = prop->GetOccupant();
        if (!occupant)
            continue;
        const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
        if (occupant->IsInGroup(kTrafficMapLightGroup) && properties &&
            properties->HasProperty(kTrafficMapLightProperty))
        {
            // Orientation and facing use the four directions: a light of orientation 1 without the
            // flag shows the approach on side 3.
            const Sint32 orientation = prop->GetOrientation() & 3;
            const Sint32 facing =
                occupant->TestFlags(kTrafficMapFacingFlag) ? orientation : (orientation + 2) & 3;
            const cVYRTrafficSignalApproach& control = entry.approach[facing];
            if (control.mode != kVYRSignalLight)
                continue;
            // A held approach shows red. An open one shows green until kVYRSignalAmberSeconds or
            // less remain, then amber.
            if (!control.phase)
                prop->SetState(kTrafficMapLightRed);
            else if (control.remaining > kVYRSignalAmberSeconds)
                prop->SetState(kTrafficMapLightGreen);
            else
                prop->SetState(kTrafficMapLightAmber);
        }
        else if (occupant->IsInGroup(kTrafficMapBarrierGroup))
        {
            // States 1 and 2 show the barrier up, 0 and 3 down; the first of each pair is
            // reached without the animation.
            const Uint8 state = prop->GetState();
            // A barrier already in either state of the wanted pair is left alone, so its movement
            // is not started again by every refresh.
            if (!crossingClosed && state != 1 && state != 2)
                prop->SetState(rebuilt ? 2 : 1);
            else if (crossingClosed && state != 0 && state != 3)
                prop->SetState(rebuilt ? 0 : 3);
        }
    }
    entry.dirty = 0;
}

// Collects afresh the lights and barriers standing in the one cell that GetCell names. The old
// list goes first, so a missing manager or filter leaves it empty. No state is set here; that is
// the work of ApplySignalStates.
void cVYRTrafficNetworkMap::AttachSignalProps(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry)
{
    entry.waiting.clear();
    if (!piece || !mpOccupantManager || !mpPropFilter)
        return;
    Sint32 cell[2] = {};
    piece->GetCell(cell[0], cell[1]);
    cVYROccupantRefList found;
    if (mpOccupantManager->GetOccupantsInCellRect(found, cell, cell, mpPropFilter,
                                                  kTrafficMapAnyCount))
        for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        {
            cKWRefPtr<cIVYRPropOccupant> prop;
            if (occupant && occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
                entry.waiting.push_back(prop);
        }
    mpOccupantManager->ReleaseOccupantList(found);
}

// Does nothing for a piece without a signal entry.
void cVYRTrafficNetworkMap::RefreshSignalWaiting(cIVYRNetworkOccupant* piece)
{
    if (cVYRTrafficSignal* entry = _FindJunction(piece))
        AttachSignalProps(piece, *entry);
}

void cVYRTrafficNetworkMap::RefreshAllSignalProps()
{
    for (auto& [piece, entry] : mSignals)
        AttachSignalProps(piece, entry);
}

// Lets go of the references to props and automata; the approaches keep their settings. Used just
// before an entry is erased.
void cVYRTrafficNetworkMap::ClearJunctionEntry(cVYRTrafficSignal& entry)
{
    entry.waiting.clear();
    entry.queue.clear();
}

// Tells an automaton on piece whether it must wait before leaving in a direction: 0 to go on,
// otherwise the mode that holds it. The control sits on the piece ahead, not on this one. Outside
// the view the answer is 0, since signals there are not counted down and could hold traffic
// without end.
Uint32 cVYRTrafficNetworkMap::GetSignalState(cIVYRNetworkOccupant* piece, cIKWUnknown* automaton,
                                             Uint32 direction, Float32* elapsed) const
{
    if (elapsed)
        *elapsed = std::numeric_limits<Float32>::max();
    if (!piece || direction > 3)
        return 0;
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    if (x < mViewRect[0] || z < mViewRect[1] || x > mViewRect[2] || z > mViewRect[3])
        return 0;
    const cVYRTrafficMapPiece* beside = GetNeighbourPiece(piece, direction, false, 0);
    const cVYRTrafficSignal* junction = beside ? beside->junction : nullptr;
    if (!junction)
        return 0;
    // Going in direction 2 enters the next piece by its side 0, so approach 0 is the one that
    // applies.
    const cVYRTrafficSignalApproach& control = junction->approach[(direction + 2) & 3];
    switch (control.mode)
    {
        case kVYRSignalCrossing:
            // The automaton at the front of the queue may pass and others are held; with nobody
            // queued the way is free.
            return junction->queue.empty() || junction->queue.front() == automaton
                       ? 0u
                       : Uint32{kVYRSignalCrossing};
        case kVYRSignalStop:
        case kVYRSignalLight:
            // Time since the phase began, the full period less what remains: 10 s with 4 s left
            // gives 6. For a stop or a crossing elapsed keeps the largest float set above.
            if (control.mode == kVYRSignalLight && elapsed)
                *elapsed = (control.phase ? control.phaseOneTime : control.phaseZeroTime) -
                           control.remaining;
            return control.phase ? 0 : control.mode;
        default:
            return 0;
    }
}

// Flips the lights and closes the crossings of the junctions in the object's cell, leaving stops
// as they are. A flipped light starts its new phase with the full period, and a crossing that was
// already closed counts as no change.
void cVYRTrafficNetworkMap::SwitchSignalsAt(cIVYROccupant* object)
{
    if (!object)
        return;
    Float32 position[3] = {};
    object->GetPosition(position);
    const Sint32 x = static_cast<Sint32>(position[0] / kCellSize);
    const Sint32 z = static_cast<Sint32>(position[2] / kCellSize);
    for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record; record = record->next)
    {
        cVYRTrafficSignal* junction = record->junction;
        if (!junction)
            continue;
        bool changed = false;
        for (cVYRTrafficSignalApproach& control : junction->approach)
            if (control.mode == kVYRSignalLight)
            {
                control.phase = control.phase ? 0 : 1;
                control.remaining = control.phase ? control.phaseOneTime : control.phaseZeroTime;
                changed = true;
            }
            else if (control.mode == kVYRSignalCrossing)
            {
                changed = changed || control.phase;
                control.phase = 0;
                // Kept with the map, never counted down.
                control.remaining = kTrafficMapToggledCrossingSeconds;
            }
        if (changed)
            ApplySignalStates(record->occupant, *junction, false);
    }
}

// Sets all four approaches to one phase, lights and stops included, and refreshes the props when
// one of them changed or a refresh was still due.
void cVYRTrafficNetworkMap::_SetAllOpen(cIVYRNetworkOccupant* piece, cVYRTrafficSignal& entry,
                                        bool open)
{
    for (cVYRTrafficSignalApproach& control : entry.approach)
    {
        if ((control.phase != 0) != open)
            entry.dirty = 1;
        control.phase = open ? 1 : 0;
    }
    if (entry.dirty)
        ApplySignalStates(piece, entry, false);
}

// Queues an automaton at the junctions in a cell. One already queued is not added again and keeps
// its place. The first arrival closes the junction; later ones find it closed and change nothing
// but the queue.
void cVYRTrafficNetworkMap::AddWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z)
{
    if (!automaton)
        return;
    for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record; record = record->next)
    {
        cVYRTrafficSignal* junction = record->junction;
        if (!junction || std::find(junction->queue.begin(), junction->queue.end(), automaton) !=
                             junction->queue.end())
            continue;
        // An automaton gives no kind to put it first: every one waits in turn.
        junction->queue.emplace_back(automaton);
        if (junction->queue.size() == 1)
            _SetAllOpen(record->occupant, *junction, false);
    }
}

// Takes the automaton out of the queues in the cell and opens each junction whose queue is empty
// afterwards. That includes one where nobody was queued to begin with.
void cVYRTrafficNetworkMap::RemoveWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z)
{
    for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record; record = record->next)
    {
        cVYRTrafficSignal* junction = record->junction;
        if (!junction)
            continue;
        auto& vehicles = junction->queue;
        vehicles.erase(std::remove(vehicles.begin(), vehicles.end(), automaton), vehicles.end());
        if (vehicles.empty())
            _SetAllOpen(record->occupant, *junction, true);
    }
}

// Advances the road and avenue clocks, counts down the junctions in view and moves the
// coordination on by a few cells. The clocks advance whatever is in view, so that junctions coming
// into view later can be set to a current phase.
void cVYRTrafficNetworkMap::UpdateSignals(Float32 elapsedMilliseconds)
{
    const Float32 elapsed = elapsedMilliseconds * 0.001f;
    const auto advance = [elapsed](sVYRSignalClock& clock, Float32 period)
    {
        clock.elapsed += elapsed;
        if (clock.elapsed < period)
            return;
        // Starts over from 0 rather than carry the excess: with a period of 10 s, reaching 10.3 s
        // gives 0. The axis that may go changes at the same moment.
        clock.elapsed = 0.0f;
        clock.axis = clock.axis ? 0 : 1;
    };
    advance(mRoadClock, mTuning.roadSignalTime);
    advance(mAvenueClock, mTuning.avenueSignalTime);
    // The props are collected before the countdown, so that changes made in this tick already
    // reach them.
    if (mbSignalDisplayDirty)
    {
        RefreshAllSignalProps();
        mbSignalDisplayDirty = false;
    }
    if (!mpGrid)
        return;
    // The view's cells inside the grid, walked row by row through each row's heads.
    const Sint32 left = std::max(mViewRect[0], 0);
    const Sint32 right = std::min(mViewRect[2], mWidth - 1);
    const Sint32 top = std::max(mViewRect[1], 0);
    const Sint32 bottom = std::min(mViewRect[3], mHeight - 1);
    // A row's records and their junctions lie apart in memory: they are asked for a few cells
    // ahead, the records first and their junctions once the records are in.
    constexpr Sint32 kRecordsAhead = 8;
    constexpr Sint32 kJunctionsAhead = 4;
    for (Sint32 z = top; z <= bottom; ++z)
    {
        cVYRTrafficMapPiece* const* row = mpGrid + (static_cast<size_t>(z) << mShift);
        for (Sint32 x = left; x <= right; ++x)
        {
            if (x + kRecordsAhead <= right && row[x + kRecordsAhead])
                __builtin_prefetch(row[x + kRecordsAhead]);
            if (x + kJunctionsAhead <= right && row[x + kJunctionsAhead])
                __builtin_prefetch(row[x + kJunctionsAhead]->junction);
            for (cVYRTrafficMapPiece* record = row[x]; record; record = record->next)
                if (cVYRTrafficSignal* junction = record->junction)
                    TickSignals(record->occupant, *junction, elapsed);
        }
    }
    // Coordination ignores the view and goes round the grid from where the last update stopped.
    // Empty cells use up steps but not the quota of occupied ones, so 65536 empty cells would take
    // 65536 / 64 = 1024 updates.
    Uint32 occupiedCells = 0;
    for (Uint32 step = 0;
         step < kTrafficMapCoordinationSteps && occupiedCells < kTrafficMapCoordinationCells;
         ++step)
    {
        if (++mSignalCursor[0] >= mWidth)
        {
            mSignalCursor[0] = 0;
            if (++mSignalCursor[1] >= mHeight)
                mSignalCursor[1] = 0;
        }
        cVYRTrafficMapPiece* records = GetCellPiecesChecked(mSignalCursor[0], mSignalCursor[1]);
        if (records)
            ++occupiedCells;
        for (cVYRTrafficMapPiece* record = records; record; record = record->next)
            if (cVYRTrafficSignal* junction = record->junction)
                CoordinateSignalGroup(record->occupant, *junction);
    }
}

// Works out which buildings the piece serves. edgeInfo gathers class, wealth and purpose bits from
// all four sides together, while edgeWeight keeps the traffic of each side apart. Both are cleared
// first, so without a lot manager they stay zero. RefreshTurnShares adds to these weights and must
// come after.
void cVYRTrafficNetworkMap::RefreshRecordFlow(cIVYRNetworkOccupant* piece,
                                              cVYRTrafficMapPiece& record)
{
    std::fill(std::begin(record.edgeInfo), std::end(record.edgeInfo), 0u);
    std::fill(std::begin(record.edgeWeight), std::end(record.edgeWeight), Uint16{0});
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots || !piece)
        return;
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    // Each side looks up to three cells out, along the piece's span, for the first built lot.
    for (Uint32 side = 0; side < 4; ++side)
    {
        const bool acrossX = side == 0 || side == 2;
        bool found = false;
        // At each place along the side the nearer cells are tried first, and the first hit ends
        // the side. For side 0 of a piece whose first cell is x = 10 those are 9, 8 and 7.
        for (Sint32 along = acrossX ? rect[1] : rect[0];
             !found && along <= (acrossX ? rect[3] : rect[2]); ++along)
            for (Sint32 out = 1; !found && out <= 3; ++out)
            {
                const Sint32 x = side == 0 ? rect[0] - out : side == 2 ? rect[2] + out : along;
                const Sint32 z = side == 1 ? rect[1] - out : side == 3 ? rect[3] + out : along;
                found = _ReadLotFlow(*lots, x, z, side, record);
            }
    }
}

// Adds the lot at a cell to the record and tells whether the search on that side may stop. A lot
// with a building stops it even when its purpose is out of range or masked off, which leaves the
// side's weight at 0.
bool cVYRTrafficNetworkMap::_ReadLotFlow(const cIVYRZoneDeveloper& lots, Sint32 x, Sint32 z,
                                         Uint32 side, cVYRTrafficMapPiece& record) const
{
    if (x < 0 || z < 0 || x >= mWidth || z >= mHeight)
        return false;
    cIVYRLot* lot = lots.GetLot(x, z, false);
    cIVYRBuildingOccupant* building = lot && lot->IsOccupied() ? lot->GetBuilding() : nullptr;
    if (!building)
        return false;
    const sVYRBuildingRecord& type = building->GetBuildingRecord();
    // Purposes 1 to 8 by bit, then their class: homes, the three kinds of commerce, industry.
    Uint32 purposeBit = 0;
    Uint32 classBit = 0;
    if (type.purpose >= 1 && type.purpose <= 8)
    {
        // Purpose 3 gives the purpose bit 0x4 and the class bit 0x2.
        purposeBit = 1u << (type.purpose - 1);
        classBit = type.purpose == 1 ? 0x1u : type.purpose <= 4 ? 0x2u : 0x4u;
    }
    record.edgeInfo[0] |= classBit;
    if (type.wealth >= 1 && type.wealth <= 3)
        record.edgeInfo[1] |= 1u << (type.wealth - 1);
    record.edgeInfo[2] |= purposeBit;
    const auto* types = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    // The weight is the lot's total for the demand that its purpose and level select. It counts
    // when both the purpose and the class pass the tuning masks.
    if (types && (purposeBit & mTuning.purposeMask) && (classBit & mTuning.classMask))
        record.edgeWeight[side] =
            _CappedVolume(lot->GetTotal(types->GetDemandId(type.purpose, lot->GetLevel())));
    return true;
}

// Adds to volume what the lots along the road ahead bring in, fading with distance. It follows one
// chain of connected pieces, straight on by preference, and stops when depth runs out, so a ring
// of roads cannot keep it going.
void cVYRTrafficNetworkMap::PropagateWeight(cIVYRNetworkOccupant* neighbour, Uint32 direction,
                                            Uint32 depth, Uint16& volume) const
{
    Sint32 x = 0;
    Sint32 z = 0;
    neighbour->GetCell(x, z);
    const cVYRTrafficMapPiece* first = GetCellPiecesChecked(x, z);
    if (!first || mTuning.spreadDepth == 0)
        return;
    // With a spread depth of 4 the first piece counts 3/4, and the next ones 2/4, 1/4 and 0. The
    // early return for a depth of 0 keeps this from dividing by zero.
    const Float32 factor =
        static_cast<Float32>(static_cast<Sint32>(depth) - 1) / mTuning.spreadDepth;
    // A side with a neighbouring piece leads on rather than to a lot, so its weight is left out.
    // The weights added are those the piece ahead got at its own last refresh. The sum is capped
    // again after each side.
    for (Uint32 side = 0; side < 4; ++side)
        if (!GetNeighbourPiece(first->occupant, side, false, 0))
            volume = _CappedVolume(volume + std::round(factor * first->edgeWeight[side]));
    if (depth <= 1)
        return;
    const Uint8 entered = static_cast<Uint8>((direction + 2) & 3);
    // Turn 0 is straight on, 1 and 3 are the sides and 2 is back the way it came. The first
    // connected one is followed and the rest are not tried.
    for (Uint32 turn = 0; turn < 4; ++turn)
    {
        const Uint32 onward = (direction + turn) & 3;
        const cVYRTrafficMapPiece* beside = GetNeighbourPiece(neighbour, onward, false, 0);
        if (beside && neighbour->CountConnections(0, entered, static_cast<Uint8>(onward)) != 0)
        {
            PropagateWeight(beside->occupant, onward, depth - 1, volume);
            return;
        }
    }
}

// Spreads the record's side weights along the roads and splits them into turns. It needs
// edgeWeight fresh from RefreshRecordFlow because it adds to what is there; run twice in a row it
// would count the spread twice.
void cVYRTrafficNetworkMap::RefreshTurnShares(cIVYRNetworkOccupant* piece,
                                              cVYRTrafficMapPiece& record)
{
    for (Uint32 direction = 0; direction < 4; ++direction)
        if (const cVYRTrafficMapPiece* beside = GetNeighbourPiece(piece, direction, false, 0))
            PropagateWeight(beside->occupant, direction, mTuning.spreadDepth,
                            record.edgeWeight[direction]);
    for (auto& row : record.turnTable)
        std::fill(std::begin(row), std::end(row), Uint16{0});
    Uint32 total = 0;
    for (Uint16 volume : record.edgeWeight)
        total += volume;
    const Float64 low = mTuning.turnShareFactor[0];
    const Float64 span = mTuning.turnShareFactor[1] - low;
    for (Uint32 arrival = 0; arrival < 4; ++arrival)
    {
        if (record.edgeWeight[arrival] == 0)
            continue;
        for (Uint32 departure = 0; departure < 4; ++departure)
        {
            if (departure == arrival)
                continue;
            // Weights of 100, 50, 50 and 0 total 200, so the turn from 0 to 1 gets 100 * 50 / 200
            // = 25. The total is above 0 here because the arrival's weight is, and the product of
            // two 16-bit weights still fits 32 bits.
            const Uint32 share =
                Uint32{record.edgeWeight[arrival]} * record.edgeWeight[departure] / total;
            // The share is scaled by a random factor between the two tuned bounds, so the same
            // weights can give another table at the next refresh.
            const Float64 factor = low + span * mRandom.NextDouble();
            record.turnTable[arrival][departure] = _CappedVolume(std::round(share * factor));
        }
    }
}

// Handles the messages registered in Init and the animation tick. A changed traffic map just sets
// mbDirty; the figures are worked out on a later tick, so several such messages cost one pass. The
// result is true whatever the message.
bool cVYRTrafficNetworkMap::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kMsgTrafficMapChanged:
            mbDirty = true;
            break;
        case kVYRMessagePostCityInit:
            RebuildAfterLoad();
            break;
        case kVYRMessageAnimationTick:
        {
            // The elapsed time travels as the raw bits of a float in an integer slot, so it is
            // copied over rather than converted.
            const Uint32 bits = message->GetData(3);
            Float32 elapsed = 0.0f;
            std::memcpy(&elapsed, &bits, sizeof(elapsed));
            OnAnimationTick(message->GetData(2), elapsed);
            break;
        }
        case kVYRMessageNetworkOccupantUsableChange:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            // Acted on when data 1 is non-zero: the piece then moves from mPending into the grid
            // with its signals and lists.
            if (message->GetData(1) != 0 &&
                message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) && mpTransportFilter &&
                mpTransportFilter->IsOccupantIncluded(occupant) &&
                occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
                AddNetworkOccupant(piece, true);
            break;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(message);
            break;
        case kVYRMessageViewZRChange3:
            RecomputeVisibleRect();
            break;
        case kVYRMessageViewTChange3:
        {
            // Camera moves during a scroll are skipped; the message that ends the scroll catches
            // up in one go.
            if (mbScrolling)
                break;
            _ReadCamera();
            Float32 distance = 0.0f;
            for (Uint32 axis = 0; axis < 3; ++axis)
            {
                const Float32 delta = mCamera.position[axis] - mLastCameraPosition[axis];
                distance += delta * delta;
            }
            // The limits are squared distances: at zoom 4 the camera may drift 40 units, 40 * 40 =
            // 1600, before the view is worked out again. The last position is replaced just then,
            // so that small moves add up.
            const Uint32 zoom = std::min<Uint32>(mCamera.zoom, std::size(kTrafficMapZoomSteps) - 1);
            if (distance <= kTrafficMapZoomSteps[zoom])
                break;
            std::copy_n(mCamera.position, 3, mLastCameraPosition);
            RecomputeVisibleRect();
            break;
        }
        case kVYRMessageMouseScrollBegin:
            mbScrolling = true;
            break;
        case kVYRMessageMouseScrollEnd:
            mbScrolling = false;
            RecomputeVisibleRect();
            break;
        default:
            break;
    }
    return true;
}

// Sorts inserted and removed occupants: network pieces go into or out of the grid and the pending
// table, a new light or barrier makes the junction in its cell show its state again, and a removed
// vehicle leaves the crossing queues.
void cVYRTrafficNetworkMap::_OnOccupantMessage(cIKWMessage* message)
{
    const bool insert = message->GetType() == kVYRMessageInsertOccupant;
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()))
        return;
    if (mpTransportFilter && mpTransportFilter->IsOccupantIncluded(occupant))
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (!occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
            return;
        // Removal clears the grid and the pending table alike. On insertion subways and tunnel
        // ends go straight into the grid, while other pieces wait for the usable change that
        // DoMessage handles.
        if (!insert)
            RemoveNetworkOccupant(piece);
        else if (piece->CarriesNetworkType(kVYRNetworkSubway) ||
                 _TrafficMapAnswers(piece, kVYRNetworkTunnelOccupantIID))
            AddNetworkOccupant(piece, true);
        else
            AddPendingOccupant(piece);
        return;
    }
    if (insert && mpPropFilter && mpPropFilter->IsOccupantIncluded(occupant))
    {
        Float32 position[3] = {};
        occupant->GetPosition(position);
        const cIVYRCity* city = VYRGetCity();
        Sint32 x = 0;
        Sint32 z = 0;
        if (city)
            city->WorldToCell(position[0], position[2], x, z);
        cVYRTrafficMapPiece* record = city ? GetCellPiecesChecked(x, z) : nullptr;
        if (record && record->junction)
            ApplySignalStates(record->occupant, *record->junction, true);
        return;
    }
    if (!insert && occupant->GetOccupantType() == kVYROccupantTypeVehicle &&
        occupant->IsInGroup(kTrafficMapVehicleGroup))
        _RemoveCrossingVehicle(occupant);
}

// Finishes a loaded map once the city is complete: pending pieces go into the grid, the signals
// are set up again and the utility pieces are dropped. A map that was not loaded returns at once.
void cVYRTrafficNetworkMap::RebuildAfterLoad()
{
    if (!mbLoaded)
        return;
    // The pieces are moved to a list that holds references, so that mPending can be emptied first.
    // AddNetworkOccupant then gets fromPending as false, as there is nothing left to drop.
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> pending;
    for (auto& [key, pieces] : mPending)
        pending.insert(pending.end(), pieces.begin(), pieces.end());
    mPending.clear();
    // Nothing says how a pending piece's flags 0x4000 and 0x10000000 change.
    for (cIVYRNetworkOccupant* piece : pending)
        AddNetworkOccupant(piece, false);
    RebuildAllJunctions();
    // Pipes and power lines have no records to keep.
    std::set<cIVYRNetworkOccupant*> utilities;
    const size_t heads = mpGrid ? static_cast<size_t>(mHeight) << mShift : 0;
    // The pieces are gathered before they are removed, because RemoveNetworkOccupant unlinks
    // records from the very lists walked here. The set takes a piece with records on several cells
    // once.
    for (size_t head = 0; head < heads; ++head)
        for (cVYRTrafficMapPiece* record = mpGrid[head]; record; record = record->next)
            if (record->occupant->HasAnyFlag(kTrafficMapUtilityTypes))
                utilities.insert(record->occupant);
    for (cIVYRNetworkOccupant* piece : utilities)
        RemoveNetworkOccupant(piece);
}

void cVYRTrafficNetworkMap::_RemoveCrossingVehicle(cIVYROccupant* vehicle)
{
    for (auto& [piece, entry] : mSignals)
    {
        auto& vehicles = entry.queue;
        const size_t before = vehicles.size();
        vehicles.erase(std::remove_if(vehicles.begin(), vehicles.end(),
                                      [vehicle](const cKWRefPtr<cIKWUnknown>& automaton)
                                      {
                                          // Compared through the occupant interface, as the
                                          // automaton and the occupant may be different addresses
                                          // of one object.
                                          cKWRefPtr<cIVYROccupant> occupant;
                                          return automaton->QueryInterface(kVYROccupantIID,
                                                                           occupant.AsPPVoid()) &&
                                                 occupant == vehicle;
                                      }),
                       vehicles.end());
        if (before != 0 && vehicles.empty())
            entry.dirty = 1;
    }
}

// Copies the view's bounds, eye and zoom. Without a valid view the last known camera stays in
// place. Zoom is held to 0 to 4, the range of kTrafficMapZoomSteps.
void cVYRTrafficNetworkMap::_ReadCamera()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view || !view->IsValid())
        return;
    Vec3 minimum;
    Vec3 maximum;
    view->GetViewBounds(minimum, maximum);
    const Float32 rect[4] = {minimum.x, minimum.z, maximum.x, maximum.z};
    std::copy_n(rect, 4, mCamera.visibleRect);
    const Float32 eye[3] = {view->eye.x, view->eye.y, view->eye.z};
    std::copy_n(eye, 3, mCamera.position);
    mCamera.zoom = static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4));
    mbHasCamera = true;
}

bool cVYRTrafficNetworkMap::GetViewWorldRect(Float32 (&rect)[4]) const
{
    if (!mbHasCamera)
        return false;
    std::copy_n(mCamera.visibleRect, 4, rect);
    return true;
}

// Works out the cells in view plus a margin, held inside the grid, and rebuilds the junctions in
// cells that were not in view before: those were not counted down meanwhile and have to catch up
// with the clocks. The result is true in all cases.
bool cVYRTrafficNetworkMap::RecomputeVisibleRect()
{
    _ReadCamera();
    const cIVYRCity* city = VYRGetCity();
    if (!city || !mpGrid)
        return true;
    Sint32 old[4];
    std::copy_n(mViewRect, 4, old);
    Sint32 cells[4] = {};
    city->WorldToCell(mCamera.visibleRect[0], mCamera.visibleRect[1], cells[0], cells[1]);
    city->WorldToCell(mCamera.visibleRect[2], mCamera.visibleRect[3], cells[2], cells[3]);
    // The two corners may come back in either order, so the smaller and the larger are picked.
    // Cells 20 to 40 become 15 to 45, cut at the edge of the grid.
    mViewRect[0] = std::clamp(std::min(cells[0], cells[2]) - kTrafficMapViewMargin, 0, mWidth - 1);
    mViewRect[1] = std::clamp(std::min(cells[1], cells[3]) - kTrafficMapViewMargin, 0, mHeight - 1);
    mViewRect[2] = std::clamp(std::max(cells[0], cells[2]) + kTrafficMapViewMargin, 0, mWidth - 1);
    mViewRect[3] = std::clamp(std::max(cells[1], cells[3]) + kTrafficMapViewMargin, 0, mHeight - 1);
    for (Sint32 x = mViewRect[0]; x <= mViewRect[2]; ++x)
        for (Sint32 z = mViewRect[1]; z <= mViewRect[3]; ++z)
        {
            if (x >= old[0] && x <= old[2] && z >= old[1] && z <= old[3])
                continue;
            for (cVYRTrafficMapPiece* record = GetCellPieces(x, z); record; record = record->next)
                if (cVYRTrafficSignal* junction = record->junction)
                    RebuildJunction(record->occupant, *junction);
        }
    return true;
}

// Runs the periodic work: signals while automata are active, flow figures when mbDirty was set,
// and a purge step each time a second has built up. The elapsed time arrives in milliseconds.
void cVYRTrafficNetworkMap::OnAnimationTick(Uint32, Float32 elapsedMilliseconds)
{
    // The lights only change while cars or pedestrians may wait at them.
    if (_AutomataActive())
        UpdateSignals(elapsedMilliseconds);
    if (mbDirty && mpGrid)
    {
        mbDirty = false;
        // Covers the cells in view; records elsewhere keep their figures. A record's flow comes
        // before its turn shares, which are built on it.
        for (Sint32 x = mViewRect[0]; x <= mViewRect[2]; ++x)
            for (Sint32 z = mViewRect[1]; z <= mViewRect[3]; ++z)
                for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x, z); record;
                     record = record->next)
                {
                    RefreshRecordFlow(record->occupant, *record);
                    RefreshTurnShares(record->occupant, *record);
                }
    }
    mTickAccumulator += elapsedMilliseconds;
    if (mTickAccumulator >= kTrafficMapPurgePeriod)
    {
        mTickAccumulator = 0.0f;
        _PurgeStep();
    }
}

// One of the two managers running is enough, and a missing manager counts as idle.
bool cVYRTrafficNetworkMap::_AutomataActive()
{
    for (const eVYRCitySubsystem which :
         {kVYRSubsystemVehicleManager, kVYRSubsystemPedestrianManager})
    {
        const auto* automata = VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(which);
        if (automata && !automata->AreUpdatesSuspended())
            return true;
    }
    return false;
}

// Releases the path data of pieces bit by bit, going on from where the last step stopped, until
// the time is up or the end of the grid is reached. Records, signals and counters stay.
void cVYRTrafficNetworkMap::_PurgeStep()
{
    // The cursor may date from a grid of another size, so it is brought into range before it is
    // used.
    if (mPurgeCursor[0] < 0 || mPurgeCursor[0] >= mWidth)
        mPurgeCursor[0] = 0;
    if (mPurgeCursor[1] < 0 || mPurgeCursor[1] >= mHeight)
        mPurgeCursor[1] = 0;
    // Pieces in view keep their paths while automata may be walking them; tunnel ends keep
    // theirs, as their pairing lives in it.
    const bool keepView = _AutomataActive();
    cPXTimer stopwatch(cPXTimer::kMicroseconds);
    stopwatch.Start();
    while (mpGrid)
    {
        const Sint32 x = mPurgeCursor[0];
        const Sint32 z = mPurgeCursor[1];
        if (!keepView || x < mViewRect[0] || x > mViewRect[2] || z < mViewRect[1] ||
            z > mViewRect[3])
            for (cVYRTrafficMapPiece* record = GetCellPieces(x, z); record; record = record->next)
                if (!record->occupant->HasAnyFlag(kVYRNetworkFlagTunnel))
                    record->occupant->ReleasePathInfo();
        if (++mPurgeCursor[0] >= mWidth)
        {
            mPurgeCursor[0] = 0;
            if (++mPurgeCursor[1] >= mHeight)
            {
                mPurgeCursor[1] = 0;
                break;
            }
        }
        // Tested after a cell is done, so a step moves on by at least one cell however slow that
        // cell was.
        if (stopwatch.GetElapsed() >= kTrafficMapPurgeMicroseconds)
            break;
    }
}

// Gives the first and last cell of a piece, both included, so loops over it run with <=. A piece
// without an occupant counts as the single cell of GetCell.
void cVYRTrafficNetworkMap::_CellRectOf(cIVYRNetworkOccupant* piece, Sint32 (&rect)[4])
{
    if (cIVYROccupant* occupant = piece->AsOccupant())
    {
        occupant->GetCellRect(rect);
        return;
    }
    piece->GetCell(rect[0], rect[1]);
    rect[2] = rect[0];
    rect[3] = rect[1];
}

// Keeps a new piece aside until it may enter the grid; FindOccupantAt can see it there when asked
// to. It is filed under the first cell of its rectangle, and a second call for the same piece adds
// nothing.
void cVYRTrafficNetworkMap::AddPendingOccupant(cIVYRNetworkOccupant* piece)
{
    if (!piece)
        return;
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    cPendingPieces& pieces = mPending[_PendingKey(rect[0], rect[1])];
    if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
        pieces.emplace_back(piece);
}

// The rectangle must start at the same cell as when the piece was filed, or the piece is not
// found. A key left without pieces is removed, so a key that exists has at least one.
void cVYRTrafficNetworkMap::_DropPending(cIVYRNetworkOccupant* piece, const Sint32 (&rect)[4])
{
    const auto it = mPending.find(_PendingKey(rect[0], rect[1]));
    if (it == mPending.end())
        return;
    it->second.erase(std::remove(it->second.begin(), it->second.end(), piece), it->second.end());
    if (it->second.empty())
        mPending.erase(it);
}

// Brings a piece into the map: a record on each of its cells inside the grid, then the signal
// entry when it has paths of a junction kind, then its direction lists. The order matters, as
// AddJunction links records that already exist. A piece with no transport type gets records and
// nothing more.
void cVYRTrafficNetworkMap::AddNetworkOccupant(cIVYRNetworkOccupant* piece, bool fromPending)
{
    if (!piece)
        return;
    // Dropping the piece from mPending can give up the last reference when no record took one, as
    // with cells outside the grid; the hold keeps the piece alive to the end.
    const cKWRefPtr<cIVYRNetworkOccupant> hold(piece);
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            InsertCellRecord(x, z, piece);
    if (fromPending)
        _DropPending(piece, rect);
    if (!piece->HasAnyFlag(kVYRTransportTypeMask))
        return;
    if (std::any_of(std::begin(kTrafficMapJunctionKinds), std::end(kTrafficMapJunctionKinds),
                    [piece](Uint32 kind) { return piece->HasPathsOfKind(kind); }))
    {
        RebuildJunction(piece, AddJunction(piece));
        // Whether an approach is a stop or a light, and how long it stays open, depends on the
        // piece beside it, so the junctions around a new piece are worked out again.
        _RebuildNeighbourJunctions(piece);
    }
    _BuildDirectionLists(piece);
}

void cVYRTrafficNetworkMap::_RebuildNeighbourJunctions(cIVYRNetworkOccupant* piece)
{
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    for (const auto& offset : kOffsets)
        for (cVYRTrafficMapPiece* record = GetCellPiecesChecked(x + offset[0], z + offset[1]);
             record; record = record->next)
            if (record->junction && record->occupant != piece)
                RebuildJunction(record->occupant, *record->junction);
}

// Replaces the piece's lists of paths by entry side. They are stored when at least one side has a
// path; otherwise the piece ends up with no entry, and GetDirectionEntry answers 0 for it.
void cVYRTrafficNetworkMap::_BuildDirectionLists(cIVYRNetworkOccupant* piece)
{
    mDirectionLists.erase(piece);
    cIVYRPathInfo* info = piece->GetPathInfo();
    if (!info)
        return;
    sDirectionLists lists;
    bool filled = false;
    for (Uint8 direction = 0; direction < 4; ++direction)
    {
        std::vector<Uint32>& values = lists.lists[direction].values;
        for (const Uint32 kind : kTrafficMapDirectionKinds)
            if (info->GetPathsByEntry(kind, direction, values) != 0)
                break;
        filled = filled || !values.empty();
    }
    if (!filled)
        return;
    lists.piece = piece;
    mDirectionLists[piece] = std::move(lists);
}

// Takes a piece out of all tables: signal entry, direction lists, the records on its cells and the
// pending table. The records still point at the erased entry until the loop frees them, so nothing
// may look at their junction in between.
void cVYRTrafficNetworkMap::RemoveNetworkOccupant(cIVYRNetworkOccupant* piece)
{
    if (!piece)
        return;
    // Freeing the records gives up their references on the piece; the hold keeps it valid to the
    // end of the call.
    const cKWRefPtr<cIVYRNetworkOccupant> hold(piece);
    if (cVYRTrafficSignal* junction = _FindJunction(piece))
    {
        ClearJunctionEntry(*junction);
        mSignals.erase(piece);
    }
    mDirectionLists.erase(piece);
    Sint32 rect[4] = {};
    _CellRectOf(piece, rect);
    for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        {
            cVYRTrafficMapPiece** link = mpGrid && x >= 0 && z >= 0 && x < mWidth && z < mHeight
                                             ? &mpGrid[(static_cast<size_t>(z) << mShift) + x]
                                             : nullptr;
            // link is the address of the pointer that leads to the current record, the head or a
            // next field, so unlinking is the same for both. After a removal it stays where it is,
            // as it already leads to the following record.
            while (link && *link)
            {
                cVYRTrafficMapPiece* record = *link;
                if (record->occupant != piece)
                {
                    link = &record->next;
                    continue;
                }
                *link = record->next;
                _FreeRecord(record);
            }
        }
    _DropPending(piece, rect);
}

// Stores the grid, signals, pending pieces, view, clocks and direction lists in the order in which
// Read and _ReadBody take them. A change of layout here needs a new version number and a branch
// there.
bool cVYRTrafficNetworkMap::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVYRTrafficNetworkMapVersion);
    const Uint32 cells = mpGrid ? static_cast<Uint32>(mWidth) * static_cast<Uint32>(mHeight) : 0;
    stream.WriteUint32(cells);
    // Visits the records by cell number, z * width + x, rather than by place in the block, so the
    // padding between rows does not reach the stream. It runs twice, to count and then to write.
    const auto forEachRecord = [&](auto&& visit)
    {
        for (Uint32 i = 0; i < cells; ++i)
            for (cVYRTrafficMapPiece* record = GetCellPieces(i % mWidth, i / mWidth); record;
                 record = record->next)
                visit(i, *record);
    };
    Uint32 count = 0;
    forEachRecord([&count](Uint32, const cVYRTrafficMapPiece&) { ++count; });
    stream.WriteUint32(count);
    // A record with empty lists takes 83 bytes, the value of kTrafficMapRecordBytes: cell 4, piece
    // 4, two counts 8, flag 1, edgeInfo 12, four sides of 4 + 4 * 2 = 12 each, padding 2 and the
    // number of counters 4.
    forEachRecord(
        [&stream](Uint32 i, const cVYRTrafficMapPiece& record)
        {
            stream.WriteUint32(i);
            VYRWriteObjectRef(stream, record.occupant);
            stream.WriteUint32(static_cast<Uint32>(record.channels.size()));
            for (size_t k = 0; k < record.channels.size(); ++k)
            {
                stream.WriteUint32(static_cast<Uint32>(k));
                stream.WriteUint32(static_cast<Uint32>(record.channels[k].size()));
                for (const sVYRTrafficChannelRecord& counter : record.channels[k])
                {
                    // Key and value are all that is stored of a channel record; its extra and
                    // count fields are not, so after loading they hold their initial values.
                    stream.WriteUint32(counter.key);
                    stream.WriteFloat32(counter.value);
                }
            }
            _WriteRefs(stream, record.automata);
            // This false and the 0 after the turn shares keep places that _ReadBody reads and
            // throws away.
            VYRWriteBool(stream, false);
            VYRWriteUint32x3(stream, record.edgeInfo);
            for (Uint32 d = 0; d < 4; ++d)
            {
                stream.WriteFloat32(record.edgeWeight[d]);
                for (Uint16 share : record.turnTable[d])
                    stream.WriteUint16(share);
            }
            stream.WriteUint16(0);
            stream.WriteUint32(static_cast<Uint32>(record.pieceRecords.size()));
            for (const sVYRTrafficPieceRecord& counter : record.pieceRecords)
            {
                stream.WriteSint32(counter.key);
                stream.WriteFloat32(counter.value);
                stream.WriteUint16(counter.count);
            }
        });
    stream.WriteUint32(static_cast<Uint32>(mSignals.size()));
    for (const auto* signal : _TrafficMapByCell(mSignals))
    {
        const auto& [piece, entry] = *signal;
        VYRWriteObjectRef(stream, piece);
        VYRWriteBool(stream, entry.enabled != 0);
        _WriteRefs(stream, entry.queue);
        for (const cVYRTrafficSignalApproach& control : entry.approach)
        {
            stream.WriteUint32(control.mode);
            VYRWriteBool(stream, control.phase != 0);
            stream.WriteFloat32(control.phaseOneTime);
            stream.WriteFloat32(control.phaseZeroTime);
            stream.WriteFloat32(control.remaining);
        }
    }
    stream.WriteUint32(static_cast<Uint32>(mPending.size()));
    for (const auto& [key, pieces] : mPending)
    {
        stream.WriteUint32(key);
        _WriteRefs(stream, pieces);
    }
    VYRWriteSint32x4(stream, mViewRect);
    for (const sVYRSignalClock* clock : {&mRoadClock, &mAvenueClock})
    {
        stream.WriteFloat32(clock->elapsed);
        VYRWriteBool(stream, clock->axis != 0);
    }
    stream.WriteUint32(static_cast<Uint32>(mDirectionLists.size()));
    for (const auto* entry : _TrafficMapByCell(mDirectionLists))
    {
        const auto& [piece, lists] = *entry;
        VYRWriteObjectRef(stream, piece);
        for (const sDirectionList& list : lists.lists)
        {
            stream.WriteUint32(static_cast<Uint32>(list.values.size()));
            for (Uint32 value : list.values)
                stream.WriteUint32(value);
            stream.WriteUint16(list.cursor);
        }
    }
    return !stream.IsFailed();
}

// Replaces the map's content by a stored one. A refused version or cell count leaves the present
// content alone; once the body is being read the old content is gone, and a failure there leaves
// an empty map. The junction and tunnel links are left to Init.
bool cVYRTrafficNetworkMap::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < kVYRTrafficNetworkMapOldestVersion ||
        version > kVYRTrafficNetworkMapVersion)
    {
        KWLogError("Error: cVYRTrafficNetworkMap::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    // A city being opened is read after the map: until it knows its size the stored cells
    // go into one row, bounded by the largest city, and Init fits them to the city's rows.
    const cIVYRCity* city = VYRGetCity();
    const bool sized = city && city->GetCellCountX() > 0 && city->GetCellCountZ() > 0;
    constexpr Uint32 kMaxCells =
        static_cast<Uint32>(cVYRCity::kMaxCellCount) * static_cast<Uint32>(cVYRCity::kMaxCellCount);
    Uint32 cells = 0;
    const bool read = stream.ReadUint32(&cells);
    if (!read || (sized ? cells != static_cast<Uint32>(city->GetCellCountX()) *
                                       static_cast<Uint32>(city->GetCellCountZ())
                        : cells == 0 || cells > kMaxCells))
    {
        KWLogError("Error: cVYRTrafficNetworkMap::Read : Grid does not fit the city (%08x)\n",
                   cells);
        return false;
    }
    _FreeRecords();
    const Sint32 width = sized ? city->GetCellCountX() : static_cast<Sint32>(cells);
    const Sint32 height = sized ? city->GetCellCountZ() : 1;
    if (!_AllocateGrid(width, height) || !_ReadBody(stream, version))
    {
        _FreeRecords();
        return false;
    }
    mbUnfitted = !sized;
    // The view rectangle can be clamped once the real rows are known; for a grid held in one row
    // _FitLoadedGrid does it later.
    if (sized)
        _ClampViewRect();
    mbLoaded = true;
    return true;
}

void cVYRTrafficNetworkMap::_ClampViewRect()
{
    // A stored rectangle beyond the grid would walk cells that do not exist.
    for (Uint32 corner = 0; corner < 4; ++corner)
        mViewRect[corner] = std::clamp(mViewRect[corner], 0, (corner & 1 ? mHeight : mWidth) - 1);
}

// Spreads a grid loaded as one row over the city's rows. The lists move by their heads, so the
// records keep their addresses. When the new array cannot be had, the old one and its measures are
// put back, since _AllocateGrid overwrites them before it fails.
bool cVYRTrafficNetworkMap::_FitLoadedGrid(Sint32 width, Sint32 height)
{
    cVYRTrafficMapPiece** const row = mpGrid;
    const Sint32 cells = mWidth;
    const Uint8 shift = mShift;
    if (!_AllocateGrid(width, height))
    {
        mpGrid = row;
        mWidth = cells;
        mHeight = 1;
        mShift = shift;
        return false;
    }
    // With a width of 4, cell 9 goes to row 2, column 1.
    for (Sint32 i = 0; i < cells; ++i)
        mpGrid[(static_cast<size_t>(i / width) << mShift) + i % width] = row[i];
    delete[] row;
    mbUnfitted = false;
    _ClampViewRect();
    return true;
}

// Reads what follows the cell count into a grid that is allocated and empty. A false result may
// leave some of the content in place, which Read then frees.
bool cVYRTrafficNetworkMap::_ReadBody(cIKWReadStream& stream, Uint16 version)
{
    // Versions 3 and 4 kept the turn shares and the padding word as floats; direction counters
    // came with 5, direction lists with 6, the junctions' crossing vehicles with 7.
    const bool floatShares = version <= 4;
    // A stream that cannot tell its length bounds a count only loosely: every loop stops where
    // the stream fails rather than run to the count.
    const Uint32 cells = static_cast<Uint32>(mWidth) * static_cast<Uint32>(mHeight);
    Uint32 count = 0;
    if (!_TrafficMapReadCount(stream, count, kTrafficMapRecordBytes))
        return false;
    for (Uint32 n = 0; n < count && !stream.IsFailed(); ++n)
    {
        Uint32 i = 0;
        stream.ReadUint32(&i);
        if (i >= cells)
        {
            KWLogError("Error: cVYRTrafficNetworkMap::Read : Cell outside the grid (%08x)\n", i);
            return false;
        }
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        _ReadRef(stream, kVYRNetworkOccupantIID, piece);
        // Filled here and moved into a pooled record at the end, so an early return needs no
        // clean-up of its own.
        cVYRTrafficMapPiece record;
        Uint32 lists = 0;
        if (!_TrafficMapReadCount(stream, lists, kTrafficMapListBytes))
            return false;
        for (Uint32 l = 0; l < lists && !stream.IsFailed(); ++l)
        {
            Uint32 k = 0;
            Uint32 m = 0;
            stream.ReadUint32(&k);
            if (k >= kMaxAutomatonClass)
            {
                KWLogError("Error: cVYRTrafficNetworkMap::Read : Unknown automaton class (%08x)\n",
                           k);
                return false;
            }
            if (!_TrafficMapReadCount(stream, m, kTrafficMapRouteBytes))
                return false;
            // Lists may come in any order and with gaps; an index that is not stored keeps an
            // empty list.
            if (record.channels.size() <= k)
                record.channels.resize(k + 1);
            for (Uint32 e = 0; e < m && !stream.IsFailed(); ++e)
            {
                sVYRTrafficChannelRecord counter;
                stream.ReadUint32(&counter.key);
                stream.ReadFloat32(&counter.value);
                record.channels[k].push_back(counter);
            }
        }
        bool unused = false;
        if (!_ReadRefs(stream, kKWUnknownIID, record.automata))
            return false;
        VYRReadBool(stream, unused);
        VYRReadUint32x3(stream, record.edgeInfo);
        for (Uint32 d = 0; d < 4; ++d)
        {
            Float32 volume = 0.0f;
            stream.ReadFloat32(&volume);
            // Side weights are stored as floats but kept as 16-bit volumes, so a negative stored
            // value becomes 0 and one that is too large becomes 65535.
            record.edgeWeight[d] = _CappedVolume(std::round(volume));
            for (Uint16& share : record.turnTable[d])
            {
                if (!floatShares)
                {
                    stream.ReadUint16(&share);
                    continue;
                }
                Float32 value = 0.0f;
                stream.ReadFloat32(&value);
                share = _CappedVolume(std::round(value));
            }
        }
        if (floatShares)
        {
            Float32 zero = 0.0f;
            stream.ReadFloat32(&zero);
        }
        else
        {
            Uint16 zero = 0;
            stream.ReadUint16(&zero);
        }
        Uint32 counters = 0;
        if (version >= 5 &&
            !_TrafficMapReadCount(stream, counters, kTrafficMapDirectionCounterBytes))
            return false;
        for (Uint32 c = 0; c < counters && !stream.IsFailed(); ++c)
        {
            sVYRTrafficPieceRecord counter;
            stream.ReadSint32(&counter.key);
            stream.ReadFloat32(&counter.value);
            stream.ReadUint16(&counter.count);
            record.pieceRecords.push_back(counter);
        }
        // A record whose piece did not load could answer no query.
        if (piece && !_AppendCellRecord(i % mWidth, i / mWidth, piece, std::move(record)))
            return false;
    }
    // Before version 7 an entry had no saved flag and no vehicle count.
    if (!_TrafficMapReadCount(
            stream, count, version >= 7 ? kTrafficMapJunctionBytes : kTrafficMapJunctionBytes - 5))
        return false;
    for (Uint32 n = 0; n < count && !stream.IsFailed(); ++n)
    {
        cVYRTrafficSignal entry;
        _ReadRef(stream, kVYRNetworkOccupantIID, entry.piece);
        bool flag = false;
        if (version >= 7)
        {
            VYRReadBool(stream, flag);
            entry.enabled = flag ? 1 : 0;
            if (!_ReadRefs(stream, kKWUnknownIID, entry.queue))
                return false;
        }
        for (cVYRTrafficSignalApproach& control : entry.approach)
        {
            stream.ReadUint32(&control.mode);
            VYRReadBool(stream, flag);
            control.phase = flag ? 1 : 0;
            stream.ReadFloat32(&control.phaseOneTime);
            stream.ReadFloat32(&control.phaseZeroTime);
            stream.ReadFloat32(&control.remaining);
        }
        if (entry.piece)
        {
            // Copied out before the move, after which entry.piece can no longer be relied on for
            // the key.
            cIVYRNetworkOccupant* key = entry.piece;
            mSignals[key] = std::move(entry);
        }
    }
    if (!_TrafficMapReadCount(stream, count, kTrafficMapPendingBytes))
        return false;
    for (Uint32 n = 0; n < count && !stream.IsFailed(); ++n)
    {
        Uint32 key = 0;
        stream.ReadUint32(&key);
        cPendingPieces pieces;
        if (!_ReadRefs(stream, kVYRNetworkOccupantIID, pieces))
            return false;
        // Pieces that did not load are dropped, so that FindOccupantAt can use the entries without
        // a null test, and a key left with none is not stored.
        pieces.erase(std::remove(pieces.begin(), pieces.end(), nullptr), pieces.end());
        if (!pieces.empty())
            mPending[key] = std::move(pieces);
    }
    VYRReadSint32x4(stream, mViewRect);
    for (sVYRSignalClock* clock : {&mRoadClock, &mAvenueClock})
    {
        bool axis = false;
        stream.ReadFloat32(&clock->elapsed);
        VYRReadBool(stream, axis);
        clock->axis = axis ? 1 : 0;
    }
    // Cleared because a version before 6 skips the read below, and the number of pending pieces
    // would otherwise run the loop.
    count = 0;
    if (version >= 6 && !_TrafficMapReadCount(stream, count, kTrafficMapDirectionListsBytes))
        return false;
    for (Uint32 n = 0; n < count && !stream.IsFailed(); ++n)
    {
        sDirectionLists lists;
        _ReadRef(stream, kVYRNetworkOccupantIID, lists.piece);
        for (sDirectionList& list : lists.lists)
        {
            Uint32 values = 0;
            if (!_TrafficMapReadCount(stream, values, sizeof(Uint32)))
                return false;
            for (Uint32 v = 0; v < values && !stream.IsFailed(); ++v)
            {
                Uint32 value = 0;
                stream.ReadUint32(&value);
                list.values.push_back(value);
            }
            stream.ReadUint16(&list.cursor);
            // A cursor past its list would read beyond it.
            if (list.cursor >= list.values.size())
                list.cursor = 0;
        }
        if (lists.piece)
        {
            // As with the signals, the key is taken before the move empties its source.
            cIVYRNetworkOccupant* key = lists.piece;
            mDirectionLists[key] = std::move(lists);
        }
    }
    return !stream.IsFailed();
}

// Sets the measures and makes an array of null heads, so the cells start empty. The measures
// change even when memory is short and the result is false. An array already in mpGrid is not
// freed here; that is up to the caller.
bool cVYRTrafficNetworkMap::_AllocateGrid(Sint32 width, Sint32 height)
{
    mWidth = width;
    mHeight = height;
    // Rows are a power of two apart; a width that is none gets the next one up rather than
    // rows that overlap.
    mShift = 1;
    // A width of 256 gives shift 8 and rows of 256 heads; 300 gives shift 9 and rows of 512, of
    // which 212 stay unused. The head of a cell is then found at (z << mShift) + x.
    while (mShift < 31 && (Sint64{1} << mShift) < mWidth)
        ++mShift;
    const size_t heads = static_cast<size_t>(mHeight) << mShift;
    mpGrid = new (std::nothrow) cVYRTrafficMapPiece*[heads]();
    return mpGrid != nullptr;
}

// Adds a loaded record at the end of its cell's list, where InsertCellRecord would put it at the
// head and turn the stored order round. The caller has checked that the cell lies in the grid. The
// record takes its own reference on the piece, and false means that the pool gave no block.
bool cVYRTrafficNetworkMap::_AppendCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece,
                                              cVYRTrafficMapPiece&& loaded)
{
    void* block = _RecordPool().Allocate();
    if (!block)
        return false;
    auto* record = new (block) cVYRTrafficMapPiece(std::move(loaded));
    piece->AddRef();
    record->occupant = piece;
    record->next = nullptr;
    cVYRTrafficMapPiece** link = &mpGrid[(static_cast<size_t>(z) << mShift) + x];
    while (*link)
        link = &(*link)->next;
    *link = record;
    return true;
}
