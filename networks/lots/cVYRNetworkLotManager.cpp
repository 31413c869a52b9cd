/*
 * Keeps the surface network cells of a city dressed: a look for each piece, a lot with props and
 * plants, and pothole effects. Messages about zoning, lots and pieces lead to UpdateCell, directly
 * or through a set of pending cells, and it derives zone and wealth once and feeds them to both
 * the look and the lot. Lots and potholes sit in tables under a 16-bit cell key, configurations in
 * lists under the piece texture id they fit. Read restores lots with only a configuration id, so
 * it has to run before Init, which loads the configurations and binds the lots to them. An avenue
 * is handled as a whole connected group instead of cell by cell.
 */
#include "networks/lots/cVYRNetworkLotManager.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRPropOccupantVisualEffect.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/VYRCellArea.h"
#include "networks/VYRNetworkStartupObjects.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/lots/VYRNetworkLotLooks.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace
{

// Init registers and Shutdown unregisters by this one list, so the two stay matched. A type added
// here also needs its case in DoMessage, which otherwise ignores it.
constexpr Uint32 kNetworkLotManagerMessages[] = {
    kVYRMessageNetworkOccupantUsableChange,
    kVYRMessageRemoveOccupant,
    kVYRMessageRepopulateNetworkLot,
    kVYRMessageZoningChange,
    kMessageStateChanged,
    kMsgRoadDamageChange,
};

constexpr size_t kNetworkLotTableRoom = 100;
// A piece a preview shows, or one kept as a single pair of triangles, gets no lot.
constexpr Uint32 kNetworkLotSkippedPieceFlags = 0x00200000;
// UpdateCell tests these with HasAnyFlag, so either bit alone makes it pass the piece over. The
// lower bit is the skipped-piece flag above.
constexpr Uint32 kNetworkLotIgnoredLookFlags = 0x80200000;
// The occupant flag of a prop placed for a mirrored piece.
constexpr Uint8 kNetworkLotMirroredPropFlag = 0x80;
// Highway, LightRail, Monorail and the alternate draw states keep their look.
constexpr Uint32 kNetworkLotFixedLookFlags = 0x40280304;
constexpr Uint32 kNetworkLotBothTriangles = 0x06000000;
constexpr Uint32 kNetworkLotAvenueMask = 0x40;
constexpr Uint32 kNetworkLotRailMask = 0x2;
constexpr Uint32 kNetworkLotRoadHighwayStreetMask = 0xd;
constexpr Uint8 kNetworkLotAvenueEdgeWord = 6;
constexpr Float32 kNetworkLotCellSize = 16.0f;
constexpr Float32 kNetworkLotPotholeStep = 4.0f;
constexpr Float32 kNetworkLotClampArea = 16.0f;
// Objects shown only at detail 3 are never placed on network lots.
constexpr Uint8 kNetworkLotDetailLimit = 3;
// A saved lot: cell key, piece reference, configuration id; a pothole: key and reference.
constexpr Uint64 kNetworkLotRecordBytes = 2 + 4 + 4;
// Both record sizes are the fewest bytes an entry can take. Read uses them to bound a count, so
// they have to follow any change to what Write puts out per entry.
constexpr Uint64 kNetworkLotPotholeBytes = 2 + 4;

constexpr Uint32 kNetworkLotVersionProperty = 0x88edc789;
constexpr Uint32 kNetworkLotPieceTextureProperty = 0xc9a5a1be;
constexpr Uint32 kNetworkLotNameProperty = 0x20;
constexpr Uint32 kNetworkLotIdProperty = 0x21;
constexpr Uint32 kNetworkLotKindProperty = 0x10;
constexpr Uint32 kNetworkLotZoneTypesProperty = 0x88edc793;
constexpr Uint32 kNetworkLotWealthLevelsProperty = 0x88edc795;
constexpr Uint32 kNetworkLotCellPatternProperty = 0x49d55951;
constexpr Uint32 kNetworkLotPatternPeriodProperty = 0xca81b8d4;
constexpr Uint32 kNetworkLotMinSlopeProperty = 0xaa120972;
constexpr Uint32 kNetworkLotMaxSlopeProperty = 0xaa120973;
constexpr Uint32 kNetworkLotRotationsProperty = 0xec3bd470;
constexpr Uint32 kNetworkLotMirrorRuleProperty = 0xcc3e4755;
// LoadConfiguration writes an exemplar with a lower version back in the current form. Raising the
// number therefore makes each older exemplar be saved again when it is next loaded.
constexpr Uint8 kNetworkLotCurrentVersion = 2;

// Pothole offsets in quarter cells by the piece's edge mask: dead ends and curves lean towards
// their edges.
constexpr Sint8 kNetworkLotPotholeOffsets[16][2] = {
    {0, 0}, {-1, 0}, {0, -1}, {-1, -1}, {1, 0}, {0, 0}, {1, -1}, {0, 0},
    {0, 1}, {-1, 1}, {0, 0},  {0, 0},   {1, 1}, {0, 0}, {0, 0},  {0, 0},
};

// Sets one bit for each array element: {1, 3, 7} read into the four wealth bits sets bits 1 and 3,
// and 7 is dropped because bitset::set throws past its size. Bits are only added, never cleared,
// so the set has to start empty to mirror the property.
template <typename tBits>
void _NetworkLotReadBits(const cIKWPropertyHolder* set, Uint32 id, tBits& bits)
{
    std::vector<Uint8> elements;
    GetPropertyUint8Array(set, id, elements);
    for (Uint8 element : elements)
        if (element < bits.size())
            bits.set(element);
}

// The inverse of _NetworkLotReadBits: the indexes of the set bits in ascending order, so bits 1
// and 3 give {1, 3}. An empty set gives an empty array.
template <typename tBits>
std::vector<Uint8> _NetworkLotBitIndexes(const tBits& bits)
{
    std::vector<Uint8> indexes;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits.test(i))
            indexes.push_back(static_cast<Uint8>(i));
    return indexes;
}

// The configuration id is the instance part of the key, so two configurations with the same id
// name the same exemplar and saving one overwrites the other.
cKWPersistResourceKey _NetworkLotConfigurationKey(Uint32 id)
{
    return {kKWExemplarType, cVYRNetworkLotManager::kConfigurationGroup, id};
}

cIVYRNetworkOccupant* _NetworkLotPieceAt(Sint32 x, Sint32 z, Uint32 mask)
{
    // Null stands both for a cell without a matching piece and for a city without the traffic map,
    // so callers treat the two alike and leave the cell as it is.
    auto* map = VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    return map ? map->FindOccupantAt(x, z, mask, true) : nullptr;
}

// Lots, configurations and potholes belong to the surface pieces that are not single triangles.
bool _NetworkLotTakesPiece(const cIVYRNetworkOccupant& piece)
{
    return piece.HasAnyFlag(cVYRNetworkLotManager::kSurfaceMask) &&
           !piece.HasAllFlags(kNetworkLotSkippedPieceFlags);
}

// The index above 0 with the highest count, the lowest one on a tie; 0 when all are 0.
Sint32 _NetworkLotMostCounted(const Uint32* counts, Sint32 size)
{
    // Index 0 takes part in no comparison, since its count is read as 0. Counts {9, 1, 0, 0}
    // therefore give 1: a single member with a real zone or wealth outvotes the members that have
    // none.
    Sint32 best = 0;
    for (Sint32 i = 1; i < size; ++i)
        if (counts[i] > (best == 0 ? 0 : counts[best]))
            best = i;
    return best;
}

} // namespace

cVYRNetworkLotManager::cVYRNetworkLotManager()
{
    mLots.reserve(kNetworkLotTableRoom);
    mConfigurations.reserve(kNetworkLotTableRoom);
    mPotholes.reserve(kNetworkLotTableRoom);
    mPendingCells.reserve(kNetworkLotTableRoom);
}

cVYRNetworkLotManager::~cVYRNetworkLotManager()
{
    // Shutdown returns at once when the manager is not initialized, so one that was shut down
    // earlier does no work twice here.
    Shutdown();
}

cIKWUnknown* cVYRNetworkLotManager::Create()
{
    // The cast goes through the same base that QueryInterface answers kKWUnknownIID with, so both
    // ways yield the same pointer for one manager.
    return static_cast<cIVYRNetworkLotManager*>(new cVYRNetworkLotManager());
}

bool cVYRNetworkLotManager::QueryInterface(Uint32 iid, void** out)
{
    // Each interface lies at its own offset in the object, and the caller sees only a void
    // pointer, so the cast to the exact base has to happen here. An unknown id leaves the output
    // untouched and adds no reference.
    if (iid == kKWUnknownIID || iid == kVYRNetworkLotManagerIID)
        *out = static_cast<cIVYRNetworkLotManager*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNetworkLotManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// Lifecycle

bool cVYRNetworkLotManager::Init()
{
    if (mbInitialized)
        return true;
    // Set before the work below, so a further Init returns early and neither registers the
    // messages nor loads the configurations a second time.
    mbInitialized = true;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kNetworkLotManagerMessages)
            server->AddTarget(this, type);
    // Binding searches the table filled here. In the opposite order it would find no configuration
    // for any saved lot and erase them all.
    LoadAllConfigurations();
    _BindLots();
    return true;
}

void cVYRNetworkLotManager::_BindLots()
{
    // Keys are collected first and erased after the loop, because erasing from the table during
    // the range-for would invalidate the iterator it stands on.
    std::vector<Uint16> missing;
    for (auto& [key, lot] : mLots)
    {
        cVYRNetworkLotConfiguration* found = nullptr;
        const Uint32 wanted = lot->configurationId;
        // The saved id says nothing about the texture the table is keyed by, so the lists are
        // searched one after another until the first match.
        for (auto& [texture, list] : mConfigurations)
        {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [wanted](const auto& c) { return c->GetId() == wanted; });
            if (it != list.end())
            {
                found = it->get();
                break;
            }
        }
        if (found)
            lot->configuration = found;
        else
        {
            KWLogWarning("Missing lot configuration 0x%08x\n", lot->configurationId);
            missing.push_back(key);
        }
    }
    // Only the table entry goes. Without a configuration the lot would have no objects to place
    // and no rule to be judged by, and the cell can get a new lot at its next update.
    for (Uint16 key : missing)
        mLots.erase(key);
}

bool cVYRNetworkLotManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    // The flag is cleared and the messages are unregistered before the tables are emptied, so no
    // message can bring a lot or a pothole back while they are being cleared.
    mbInitialized = false;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kNetworkLotManagerMessages)
            server->RemoveTarget(this, type);
    mLots.clear();
    mConfigurations.clear();
    // Effects are stopped while the table still holds its references; clearing it first could
    // destroy them before StopEffect is called.
    for (auto& [key, effect] : mPotholes)
        effect->StopEffect(true);
    mPotholes.clear();
    return true;
}

// Queries

cVYRNetworkLot* cVYRNetworkLotManager::GetNetworkLotAt(Uint32 x, Uint32 z)
{
    // The key holds x in the high byte and z in the low one: cell (3, 5) is 0x0305.
    const auto it = mLots.find(CellKey(x, z));
    return it == mLots.end() ? nullptr : it->second.get();
}

void cVYRNetworkLotManager::GetConfigurations(cVYRNetworkLotConfigurationSet& out)
{
    // The set is taken to own one reference per entry already in it, and these are given back
    // first. A caller must not pass pointers it holds no reference to.
    for (cVYRNetworkLotConfiguration* held : out)
        held->Release();
    out.clear();
    // A reference is added only when the insert is new, so a configuration met twice still has
    // exactly one to release per set entry.
    for (auto& [texture, list] : mConfigurations)
        for (const cKWRefPtr<cVYRNetworkLotConfiguration>& configuration : list)
            if (out.insert(configuration.get()).second)
                configuration->AddRef();
}

bool cVYRNetworkLotManager::HasConfiguration(Uint32 configurationId, Uint32)
{
    for (auto& [texture, list] : mConfigurations)
        for (const cKWRefPtr<cVYRNetworkLotConfiguration>& configuration : list)
            if (configuration->GetId() == configurationId)
                return true;
    return false;
}

bool cVYRNetworkLotManager::ForEachNetworkLot(tVYRNetworkLotVisitor visit, void* context)
{
    bool result = true;
    // The loop walks the live table and hands out bare pointers. A visitor must not add or remove
    // lots, which could invalidate the iterator, and has to add its own reference to keep a lot
    // beyond the call.
    for (auto& [key, lot] : mLots)
    {
        result = visit(key >> 8, key & 0xFF, lot.get(), context);
        if (!result)
            break;
    }
    return result;
}

void cVYRNetworkLotManager::SetNextConfiguration(cVYRNetworkLotConfiguration* configuration)
{
    // The reference is held until CreateNetworkLot next makes a lot, which uses the configuration
    // up. That lot skips both the texture lookup and AcceptsCell, so the caller decides alone
    // whether it fits.
    mNextConfiguration = configuration;
}

cVYRNetworkLotManager::sCityCells cVYRNetworkLotManager::_CityCells()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? sCityCells{city->GetCellCountX(), city->GetCellCountZ()} : sCityCells{};
}

bool cVYRNetworkLotManager::_IsInCity(Sint32 x, Sint32 z) const
{
    return _CityCells().Contains(x, z);
}

void cVYRNetworkLotManager::_CellOf(cIVYRNetworkOccupant* piece, Sint32& x, Sint32& z) const
{
    // Creation and removal both derive the cell key through here, so a lot is erased under the key
    // it was stored with. The world position decides when there is a city and an occupant;
    // otherwise the piece's own cell does.
    const cIVYRCity* city = VYRGetCity();
    cIVYROccupant* occupant = piece->AsOccupant();
    if (!occupant || !city)
    {
        piece->GetCell(x, z);
        return;
    }
    Float32 position[3] = {};
    occupant->GetPosition(position);
    city->WorldToCell(position[0], position[2], x, z);
}

// Messages

bool cVYRNetworkLotManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageNetworkOccupantUsableChange:
            _OnUsableChange(*message);
            break;
        case kVYRMessageRemoveOccupant:
            _OnRemoveOccupant(*message);
            break;
        case kVYRMessageZoningChange:
            _OnZoningChange(*message);
            break;
        case kMessageStateChanged:
            _OnLotStateChange(*message);
            break;
        case kMsgRoadDamageChange:
            // Words 1 and 2 are the cell; word 3 is nonzero to show a pothole and 0 to take it
            // away. Repeating a state changes nothing, because SetPothole checks its table first.
            SetPothole(message->GetData(1), message->GetData(2), message->GetData(3) != 0);
            break;
        case kVYRMessageRepopulateNetworkLot:
            _OnRepopulate(*message);
            break;
        default:
            break;
    }
    return true;
}

void cVYRNetworkLotManager::_OnUsableChange(const cIKWMessage& message)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!message.GetObject(2, kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece ||
        !_NetworkLotTakesPiece(*piece))
        return;
    // Word 1 is 0 when the piece stops being usable, and then the lot goes together with what
    // stands on the cell. Otherwise UpdateCell runs at once, without the pending set, and dresses
    // the piece the traffic map gives for the cell.
    if (message.GetData(1) == 0)
    {
        RemoveNetworkLotAt(piece);
        return;
    }
    Sint32 x = 0;
    Sint32 z = 0;
    _CellOf(piece, x, z);
    if (_IsInCity(x, z))
        UpdateCell(x, z);
}

void cVYRNetworkLotManager::_OnRemoveOccupant(const cIKWMessage& message)
{
    // The occupant comes as object 2 as well as in data word 1; the object is asked, not the
    // raw word.
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // Without the surface test, removing a piece of another kind on the same cell would clear the
    // props and the lot of the surface piece that stays there.
    if (message.GetObject(2, kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece &&
        _NetworkLotTakesPiece(*piece))
        RemoveNetworkLotAt(piece);
}

void cVYRNetworkLotManager::_QueueCell(Sint32 x, Sint32 z)
{
    // The bounds are checked before the key is made, because the key keeps only 8 bits of each
    // coordinate: x = -1 would turn into column 255 and update a cell on the far side. The set
    // also folds repeated requests for a cell into one.
    if (_IsInCity(x, z))
        mPendingCells.insert(CellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
}

void cVYRNetworkLotManager::_OnZoningChange(const cIKWMessage& message)
{
    const auto* cells = static_cast<const cPXRectBitGrid*>(message.GetDataPointer(2));
    if (!cells)
        return;
    // The bounds grow by one cell on each side because an unzoned cell takes its zone from its
    // eight neighbours. A change over columns 10 to 12 can thus alter columns 9 to 13. The whole
    // rectangle is queued, whichever cells of the grid are set.
    const KWRect& rect = cells->GetRect();
    VYRCellArea area;
    VYRAreaSetBounds(area, rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    VYRAreaSetCell(area, area.xMin, area.zMin);
    Sint32 x = 0;
    Sint32 z = 0;
    while (VYRAreaNextCell(area, x, z))
        _QueueCell(x, z);
    ProcessPendingCells();
}

void cVYRNetworkLotManager::_OnLotStateChange(const cIKWMessage& message)
{
    cKWRefPtr<cIVYRLot> lot;
    if (!message.GetObject(2, kVYRLotIID, lot.AsPPVoid()) || !lot)
        return;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    VYRCellArea area;
    // Grown by one cell, the rectangle's border is the ring around the lot, where network cells
    // read this lot's wealth. The inside is taken by the lot itself and is not visited.
    VYRAreaSetBounds(area, rect[0] - 1, rect[1] - 1, rect[2] + 1, rect[3] + 1);
    VYRAreaSetCell(area, area.xMin, area.zMin);
    Sint32 x = 0;
    Sint32 z = 0;
    while (VYRAreaNextBorderCell(area, x, z))
        _QueueCell(x, z);
    ProcessPendingCells();
}

void cVYRNetworkLotManager::_OnRepopulate(const cIKWMessage& message)
{
    // The word is a bare pointer: only a lot this manager holds is taken from it.
    const void* pointer = message.GetDataPointer(1);
    // The pointer from the message is only compared, never followed, so one to a lot that is gone
    // simply matches nothing. PopulateNetworkLot places objects without clearing the cell, unlike
    // RepopulateCell.
    for (auto& [key, lot] : mLots)
        if (lot.get() == pointer)
        {
            PopulateNetworkLot(lot);
            return;
        }
}

void cVYRNetworkLotManager::ProcessPendingCells()
{
    while (!mPendingCells.empty())
    {
        // The key is copied and the set asked afresh each round, because UpdateCell can erase
        // entries of its own: an avenue takes its whole group out of the set, this cell included.
        // Erasing by key then finds nothing, where a kept iterator would be invalid.
        const Uint16 key = *mPendingCells.begin();
        UpdateCell(key >> 8, key & 0xFF);
        mPendingCells.erase(key);
    }
}

// Persistence

namespace
{

// The keys of a table in ascending order, so that a city saves the same bytes however its
// tables were filled.
template <typename Table>
std::vector<typename Table::key_type> _NetworkLotSortedKeys(const Table& table)
{
    std::vector<typename Table::key_type> keys;
    keys.reserve(table.size());
    for (const auto& entry : table)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

bool cVYRNetworkLotManager::Write(cIKWWriteStream& stream)
{
    // Read expects this order: version, lot count, lots, pothole count, potholes. A change to the
    // layout needs a new kVersion, because Read refuses any other number.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(mLots.size()));
    for (const auto key : _NetworkLotSortedKeys(mLots))
    {
        const cVYRNetworkLot* lot = mLots.at(key).get();
        stream.WriteUint16(key);
        VYRWriteObjectRef(stream, lot->piece.get());
        // A lot that was read but not yet bound has no configuration, so its saved id is written
        // again; a city saved before Init keeps its lots this way.
        stream.WriteUint32(lot->configuration ? lot->configuration->GetId() : lot->configurationId);
    }
    stream.WriteUint32(static_cast<Uint32>(mPotholes.size()));
    for (const auto key : _NetworkLotSortedKeys(mPotholes))
    {
        stream.WriteUint16(key);
        VYRWriteObjectRef(stream, mPotholes.at(key).get());
    }
    return !stream.IsFailed();
}

namespace
{

// A count whose entries cannot fit in what is left of the record is refused.
bool _NetworkLotCountFits(cIKWReadStream& stream, Uint32 count, Uint64 entryBytes, const char* what)
{
    Uint64 left = 0;
    // The product is formed in 64 bits: 0x20000000 lots of 10 bytes would wrap to 0x40000000 in 32
    // bits and could pass. When the stream cannot tell how much is left, the count is accepted and
    // the reads of the entries have to fail by themselves.
    if (VYRGetBytesLeft(stream, left) && count * entryBytes > left)
    {
        KWLogError("Error: cVYRNetworkLotManager::Read : %s count exceeds the record (%08x)\n",
                   what, count);
        return false;
    }
    return true;
}

} // namespace

bool cVYRNetworkLotManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (stream.IsFailed() || !stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRNetworkLotManager::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    Uint32 count = 0;
    if (!stream.ReadUint32(&count) ||
        !_NetworkLotCountFits(stream, count, kNetworkLotRecordBytes, "Lot"))
        return false;
    // Entries go into the table as they are read, so a failure part way leaves the earlier ones
    // there. A key that occurs twice keeps its last entry.
    for (Uint32 i = 0; i < count; ++i)
    {
        // Only the piece and the configuration id are filled here. The configuration stays null
        // until _BindLots finds it, and until then the lot reports no lot objects.
        cKWRefPtr<cVYRNetworkLot> lot(new cVYRNetworkLot());
        Uint16 key = 0;
        if (!stream.ReadUint16(&key) ||
            !VYRReadObjectRef(stream, kVYRNetworkOccupantIID, lot->piece.AsPPVoid(), false) ||
            !stream.ReadUint32(&lot->configurationId))
            return false;
        mLots[key] = lot;
    }
    if (!stream.ReadUint32(&count) ||
        !_NetworkLotCountFits(stream, count, kNetworkLotPotholeBytes, "Pothole"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint16 key = 0;
        cKWRefPtr<cIVYRPropOccupantVisualEffect> effect;
        if (!stream.ReadUint16(&key) ||
            !VYRReadObjectRef(stream, kVYRPropOccupantVisualEffectIID, effect.AsPPVoid(), false))
            return false;
        mPotholes[key] = effect;
    }
    return !stream.IsFailed();
}

// Configurations

void cVYRNetworkLotManager::LoadAllConfigurations()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType) ||
        !keys)
        return;
    // The kind is a property inside the exemplar, not part of its key, so every exemplar has to be
    // opened to find the configurations among them. One that cannot be opened or is of another
    // kind is passed over.
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        if (!key || !resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
        Uint32 kind = 0;
        if (!GetPropertyUint32(properties, kNetworkLotKindProperty, kind) ||
            kind != kConfigurationKind)
            continue;
        // Each exemplar gets a fresh object, since loading keeps the value of any property that is
        // absent and adds zone and wealth bits to those already set. When loading fails, this
        // reference is the last and frees it.
        cKWRefPtr<cVYRNetworkLotConfiguration> configuration(new cVYRNetworkLotConfiguration());
        if (LoadConfiguration(properties, configuration))
            AddConfiguration(configuration);
    }
}

bool cVYRNetworkLotManager::LoadConfiguration(const cIKWPropertyHolder* properties,
                                              cVYRNetworkLotConfiguration* configuration)
{
    if (!configuration)
        return false;
    // An exemplar without the version property counts as version 1 and so as the old format.
    Uint8 version = 1;
    GetPropertyUint8(properties, kNetworkLotVersionProperty, version);
    const bool oldFormat = version < kNetworkLotCurrentVersion;
    Uint32 texture = 0;
    // The texture id is read into a local and tested before any field is written, so a false
    // return leaves the configuration as it was.
    if (!GetPropertyUint32(properties, kNetworkLotPieceTextureProperty, texture))
        return false;
    // The caller must already own a reference. For an object with none, this one would be the
    // first and also the last, and would delete the configuration on return.
    cKWRefPtr<cVYRNetworkLotConfiguration> held(configuration);
    configuration->pieceTextureId = texture;
    GetPropertyString(properties, kNetworkLotNameProperty, configuration->name);
    GetPropertyUint32(properties, kNetworkLotIdProperty, configuration->id);
    _NetworkLotReadBits(properties, kNetworkLotZoneTypesProperty, configuration->allowedZones);
    _NetworkLotReadBits(properties, kNetworkLotWealthLevelsProperty, configuration->allowedWealths);
    std::vector<Uint8> pattern;
    // A pattern without exactly four rows is ignored as a whole. The default rows of 0x0F then
    // stay, which allow every cell at the default period of 4.
    if (GetPropertyUint8Array(properties, kNetworkLotCellPatternProperty, pattern) &&
        pattern.size() == cVYRNetworkLotConfiguration::kPatternRows)
        std::copy(pattern.begin(), pattern.end(), configuration->cellPattern);
    Uint8 period = 0;
    if (GetPropertyUint8(properties, kNetworkLotPatternPeriodProperty, period))
    {
        // 0 would divide by zero and more than 4 read past the pattern rows.
        if (period >= 1 && period <= cVYRNetworkLotConfiguration::kPatternRows)
            configuration->patternPeriod = period;
        else
            KWLogWarning("Warning: cVYRNetworkLotManager::LoadConfiguration : Pattern period %u "
                         "of network lot configuration %08x kept at 4 (%08x)\n",
                         period, configuration->id, kNetworkLotPatternPeriodProperty);
    }
    GetPropertyFloat32(properties, kNetworkLotMinSlopeProperty, configuration->minSlope);
    GetPropertyFloat32(properties, kNetworkLotMaxSlopeProperty, configuration->maxSlope);
    ReadLotObjects(properties, configuration->lotObjects, version);
    // Removal shifts the objects behind it. The indexes CreateLotObjectProp takes and the ids
    // given to plants count this shortened list, not the one in the exemplar.
    std::erase_if(configuration->lotObjects, [](const cVYRLotObject& object)
                  { return object.GetDetail() >= kNetworkLotDetailLimit; });
    configuration->lotObjects.shrink_to_fit();
    GetPropertyUint8(properties, kNetworkLotRotationsProperty, configuration->allowedRotations);
    GetPropertyUint8(properties, kNetworkLotMirrorRuleProperty, configuration->mirrorRule);
    KeepObjectsInsideLot(&configuration->lotObjects,
                         {kNetworkLotClampArea, kNetworkLotClampArea, 0.0f, 0.0f});
    // An old exemplar is rewritten into the segment that holds it. This comes last because
    // SaveConfiguration writes the fields as they stand, so everything has to be read and clamped
    // by now. The result of the save is not looked at: the load succeeds either way.
    if (oldFormat)
    {
        cKWPersistResourceManagerPtr resources;
        cKWRefPtr<cIKWDBSegment> file;
        if (resources && resources->FindSegmentForKey(
                             _NetworkLotConfigurationKey(configuration->id), file.AsOutParam()))
            SaveConfiguration(configuration, file);
    }
    return true;
}

void cVYRNetworkLotManager::AddConfiguration(cVYRNetworkLotConfiguration* configuration)
{
    // The lists are keyed by piece texture because CreateNetworkLot looks candidates up by the
    // texture of the piece it dresses. Null is ignored.
    if (configuration)
        mConfigurations[configuration->GetPieceTextureId()].emplace_back(configuration);
}

bool cVYRNetworkLotManager::SaveConfiguration(cVYRNetworkLotConfiguration* configuration,
                                              cIKWDBSegment* file)
{
    cKWRefPtr<cIKWDBSegment> heldFile(file);
    cKWRefPtr<cVYRNetworkLotConfiguration> held(configuration);
    cKWPersistResourceManagerPtr resources;
    if (!resources || !configuration)
        return false;
    const cKWPersistResourceKey key = _NetworkLotConfigurationKey(configuration->GetId());
    cKWRefPtr<cIKWExemplar> exemplar;
    // An exemplar that already exists under the key is changed in place; only when there is none
    // is a new one made and given the key.
    if (!resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
    {
        exemplar = new cKWExemplar();
        exemplar->SetKey(key);
    }
    cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    // The objects are encoded before anything is removed. A coordinate out of range then ends the
    // save with the exemplar's old properties intact, where a later check would leave it emptied.
    std::vector<std::vector<Uint32>> objects;
    if (!EncodeLotObjects(configuration->lotObjects, objects))
    {
        KWLogError("Error: cVYRNetworkLotManager::SaveConfiguration : A lot object coordinate "
                   "is out of range (%08x)\n",
                   configuration->GetId());
        return false;
    }
    // Everything old goes first, so that properties of the earlier state, such as those of lot
    // objects since removed, do not survive beside the new ones.
    properties->RemoveAllProperties(false);
    SetPropertyUint8(properties, kNetworkLotVersionProperty, kNetworkLotCurrentVersion);
    SetPropertyUint32(properties, kNetworkLotPieceTextureProperty, configuration->pieceTextureId);
    SetPropertyString(properties, kNetworkLotNameProperty, configuration->name);
    SetPropertyUint32(properties, kNetworkLotIdProperty, configuration->id);
    // LoadAllConfigurations picks exemplars by this property; without it the saved configuration
    // would not be found at the next start.
    SetPropertyUint32(properties, kNetworkLotKindProperty, kConfigurationKind);
    SetPropertyUint8Array(properties, kNetworkLotZoneTypesProperty,
                          _NetworkLotBitIndexes(configuration->allowedZones));
    SetPropertyUint8Array(properties, kNetworkLotWealthLevelsProperty,
                          _NetworkLotBitIndexes(configuration->allowedWealths));
    SetPropertyUint8(properties, kNetworkLotPatternPeriodProperty, configuration->patternPeriod);
    SetPropertyFloat32(properties, kNetworkLotMinSlopeProperty, configuration->minSlope);
    SetPropertyFloat32(properties, kNetworkLotMaxSlopeProperty, configuration->maxSlope);
    SetPropertyUint8Array(properties, kNetworkLotCellPatternProperty,
                          std::vector<Uint8>(std::begin(configuration->cellPattern),
                                             std::end(configuration->cellPattern)));
    SetPropertyUint8(properties, kNetworkLotRotationsProperty, configuration->allowedRotations);
    SetPropertyUint8(properties, kNetworkLotMirrorRuleProperty, configuration->mirrorRule);
    WriteEncodedLotObjects(properties, objects);
    cKWRefPtr<cIKWPersistResource> resource;
    if (!exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()) ||
        !resources->SaveResource(resource, key, file))
        return false;
    // The table changes only after the save has succeeded. An entry of the same id in this
    // texture's list is replaced, while lots made from the earlier object keep it through their
    // own references until they are evaluated again.
    std::vector<cKWRefPtr<cVYRNetworkLotConfiguration>>& list =
        mConfigurations[configuration->pieceTextureId];
    const auto it = std::find_if(list.begin(), list.end(),
                                 [configuration](const auto& entry)
                                 { return entry->GetId() == configuration->GetId(); });
    if (it == list.end())
        list.emplace_back(configuration);
    else if (it->get() != configuration)
        *it = configuration;
    return true;
}

bool cVYRNetworkLotManager::AcceptsCell(const cVYRNetworkLotConfiguration& configuration, Sint32 x,
                                        Sint32 z, Sint32 zone, Sint32 wealth, Uint8 rotation,
                                        bool mirrored) const
{
    // The pattern repeats over the city: with period 4, cell (6, 9) reads row 9 % 4 = 1 and bit 6
    // % 4 = 2. The usable period is always 1 to 4, so the remainder neither divides by zero nor
    // leaves the four rows.
    const Uint32 period = configuration.GetUsablePatternPeriod();
    const Uint32 column = static_cast<Uint32>(x) % period;
    const Uint32 row = static_cast<Uint32>(z) % period;
    if ((configuration.cellPattern[row] >> column & 1) == 0)
        return false;
    // The range is tested first because bitset::test throws past its size. A configuration that
    // lists no zones accepts none, and the same holds for wealths below.
    if (zone < 0 || static_cast<size_t>(zone) >= configuration.allowedZones.size() ||
        !configuration.allowedZones.test(static_cast<size_t>(zone)))
        return false;
    if (wealth < 0 || static_cast<size_t>(wealth) >= configuration.allowedWealths.size() ||
        !configuration.allowedWealths.test(static_cast<size_t>(wealth)))
        return false;
    // The mask has eight bits, so a rotation above 7 has none to read. The default 0x0F accepts
    // rotations 0 to 3.
    if (rotation > 7 || (configuration.allowedRotations >> rotation & 1) == 0)
        return false;
    if (configuration.mirrorRule == cVYRNetworkLotConfiguration::kMirrorOnly && !mirrored)
        return false;
    if (configuration.mirrorRule == cVYRNetworkLotConfiguration::kMirrorNever && mirrored)
        return false;
    // Slope comes last because it is the only test that asks another subsystem. Without a lot
    // developer it is left out and the cell is accepted.
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    if (!developer)
        return true;
    // The rectangle names the same cell as both corners, so the slope of this single cell is
    // compared, and both limits are inclusive.
    const Float32 slope = developer->GetSlope(KWRect{x, z, x, z}, true);
    return slope >= configuration.minSlope && slope <= configuration.maxSlope;
}

// Lots

void cVYRNetworkLotManager::UpdateNetworkLot(cIVYRNetworkOccupant* piece, Sint32 x, Sint32 z,
                                             Sint32 zone, Sint32 wealth)
{
    // A cell without a lot may get its first one here. An existing lot is kept while its
    // configuration still accepts the cell, and otherwise makes way for a new choice.
    const auto it = mLots.find(CellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
    if (it == mLots.end())
    {
        if (piece->IsUsable())
            CreateNetworkLot(piece, zone, wealth);
        return;
    }
    cVYRNetworkLot* lot = it->second;
    if (lot->fixed)
        return;
    // CreateNetworkLot chooses at random, so replacing a lot that still fits would change the
    // decoration at each update nearby.
    if (lot->configuration && AcceptsCell(*lot->configuration, x, z, zone, wealth,
                                          piece->GetRotation(), piece->IsMirrored()))
        return;
    if (!lot->piece)
        return;
    // Removal erases the lot, and its reference to the piece may be the last one. This copy keeps
    // the piece alive for the call after it; the bare lot pointer must not be used from there on.
    const cKWRefPtr<cIVYRNetworkOccupant> held(lot->piece);
    RemoveNetworkLotAt(held);
    CreateNetworkLot(held, zone, wealth);
}

void cVYRNetworkLotManager::CreateNetworkLot(cIVYRNetworkOccupant* piece, Sint32 zone,
                                             Sint32 wealth)
{
    // Pieces whose texture has no configurations get no lot, unless a next configuration is
    // waiting. The early return also guarantees that the candidates exist wherever they are read
    // below.
    const auto candidates = mConfigurations.find(piece->GetTextureId());
    if (candidates == mConfigurations.end() && !mNextConfiguration)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    _CellOf(piece, x, z);
    cKWRefPtr<cVYRNetworkLotConfiguration> choice = mNextConfiguration;
    if (!choice)
    {
        std::vector<cVYRNetworkLotConfiguration*> accepted;
        for (const cKWRefPtr<cVYRNetworkLotConfiguration>& c : candidates->second)
            if (AcceptsCell(*c, x, z, zone, wealth, piece->GetRotation(), piece->IsMirrored()))
                accepted.push_back(c.get());
        // When nothing accepts the cell it stays without a lot. The test is needed before the draw
        // too, which would otherwise be made from an empty range.
        if (accepted.empty())
            return;
        choice = accepted[VYRNetworkLotRandom().Uniform(static_cast<Uint32>(accepted.size()))];
    }
    cKWRefPtr<cVYRNetworkLot> lot(new cVYRNetworkLot());
    lot->configuration = choice;
    lot->piece = piece;
    // The lot enters the table before its objects are placed, so GetNetworkLotAt already finds it
    // while the props and plants are being made.
    mLots[CellKey(static_cast<Uint32>(x), static_cast<Uint32>(z))] = lot;
    PopulateNetworkLot(lot);
    // The waiting configuration serves one lot only. The fixed mark keeps UpdateNetworkLot from
    // replacing that lot when its zone or wealth no longer fits.
    if (mNextConfiguration)
    {
        lot->fixed = true;
        mNextConfiguration.Reset();
    }
}

void cVYRNetworkLotManager::_RemoveCellContents(Sint32 x, Sint32 z)
{
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
        props->RemoveCellPropsAt(x, z);
    if (auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator))
        flora->RemoveFloraInCellRect({x, z, x, z});
}

void cVYRNetworkLotManager::RemoveNetworkLotAt(cIVYRNetworkOccupant* piece)
{
    Sint32 x = 0;
    Sint32 z = 0;
    _CellOf(piece, x, z);
    // The cell is cleared even when the table holds no lot for it, and the erase then does
    // nothing. The piece is not used after the erase, which may drop its last reference.
    _RemoveCellContents(x, z);
    mLots.erase(CellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
}

void cVYRNetworkLotManager::RepopulateCell(Uint32 x, Uint32 z, cVYRNetworkLot* lot)
{
    // The coordinates are cut to 8 bits just as the cell key does, so the cell cleared is the one
    // the key names. With a null lot the cell is left empty.
    _RemoveCellContents(static_cast<Sint32>(x & 0xFF), static_cast<Sint32>(z & 0xFF));
    if (lot)
        PopulateNetworkLot(lot);
}

void cVYRNetworkLotManager::PopulateNetworkLot(cVYRNetworkLot* lot)
{
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    // The loop keeps a reference to the configuration's own list, shared by all lots using it, so
    // nothing called from here may add or remove lot objects.
    const std::vector<cVYRLotObject>& objects = lot->GetLotObjects();
    std::vector<Uint32> ids;
    for (Uint32 i = 0; i < objects.size(); ++i)
    {
        const cVYRLotObject& object = objects[i];
        // Each object offers a list of occupant ids and one is drawn at random, so two lots of the
        // same configuration can look different. Props marked optional are left out, and an empty
        // list places nothing.
        if (object.type == kVYRLotObjectProp && !object.IsOptional() && configurations)
        {
            configurations->GetObjectOccupantIds(&object, ids);
            if (!ids.empty())
                CreateLotObjectProp(
                    lot, i, ids[VYRNetworkLotRandom().Uniform(static_cast<Uint32>(ids.size()))]);
        }
        else if (object.type == kVYRLotObjectFlora && configurations && flora)
        {
            configurations->GetObjectOccupantIds(&object, ids);
            if (ids.empty())
                continue;
            const Uint32 id = ids[VYRNetworkLotRandom().Uniform(static_cast<Uint32>(ids.size()))];
            Float32 position[3] = {};
            Uint32 rotation = 0;
            GetLotObjectPosition(lot, object, position, rotation);
            cKWRefPtr<cIVYRFloraOccupant> plant;
            // A plant is tagged with the index of its lot object, while CreateLotObjectProp tags a
            // prop with the object's own objectId. Code that traces one back to its lot object has
            // to tell them apart.
            if (cIVYROccupant* planted = flora->PlaceFlora(id, position, true))
                if (planted->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()) && plant)
                    plant->SetLotObjectId(i);
        }
    }
    // The traffic lights among the lot's props join the signal of the junction they stand on.
    if (lot->piece)
        if (auto* map =
                VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap))
            map->RefreshSignalWaiting(lot->piece);
}

cIVYROccupant* cVYRNetworkLotManager::CreateLotObjectProp(cVYRNetworkLot* lot, Uint32 index,
                                                          Uint32 propId)
{
    // An index past the lot's objects would read past the list.
    if (!lot || !lot->piece || index >= lot->GetLotObjects().size())
        return nullptr;
    const cVYRLotObject& object = lot->GetLotObjects()[index];
    Float32 position[3] = {};
    Uint32 rotation = 0;
    GetLotObjectPosition(lot, object, position, rotation);
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    if (propId == 0 || !props)
        return nullptr;
    cIVYROccupant* placed = props->PlaceCellProp(propId, position, static_cast<Sint32>(rotation));
    if (!placed)
        return nullptr;
    cKWRefPtr<cIVYRPropOccupant> prop;
    // A placed occupant that does not answer the prop interface still stands and is returned, only
    // without a lot object id.
    if (placed->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) && prop)
        prop->SetLotObjectId(object.objectId);
    // The flag tells the prop that it faces the other way, as the mirrored piece does.
    if (lot->piece->IsMirrored())
        placed->SetFlags(kNetworkLotMirroredPropFlag);
    return placed;
}

void cVYRNetworkLotManager::GetLotObjectPosition(cVYRNetworkLot* lot, const cVYRLotObject& object,
                                                 Float32 (&position)[3], Uint32& rotation) const
{
    cIVYRNetworkOccupant* piece = lot->piece;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    piece->GetCell(cellX, cellZ);
    const Float32 x0 = kNetworkLotCellSize * static_cast<Float32>(static_cast<Uint32>(cellX));
    const Float32 z0 = kNetworkLotCellSize * static_cast<Float32>(static_cast<Uint32>(cellZ));
    const Float32 x1 = x0 + kNetworkLotCellSize;
    const Float32 z1 = z0 + kNetworkLotCellSize;
    const Uint32 r = piece->GetRotation();
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    // Each rotation is a quarter turn about the cell centre, with 2 as the unturned layout. In
    // cell (2, 3), from (32, 48) to (48, 64), an object at x 4, z 2 lands at (36, 50) for 2, (46,
    // 52) for 3, (44, 62) for 0 and (34, 60) for 1.
    switch (r)
    {
        case 0:
            x = x1 - object.x;
            z = z1 - object.z;
            break;
        case 1:
            x = x0 + object.z;
            z = z1 - object.x;
            break;
        case 2:
            x = x0 + object.x;
            z = z0 + object.z;
            break;
        case 3:
            x = x1 - object.z;
            z = z0 + object.x;
            break;
        default:
            break;
    }
    const Float32 y = piece->GetHeightAt(x, z) + object.y;
    // The object's own quarter turns add to the piece's and wrap at 4: piece rotation 3 with
    // object rotation 2 makes 5 turns, which is rotation 1.
    const Uint32 turns = r + (object.rotation & 3);
    if (piece->IsMirrored())
    {
        // Reflects x about the middle of the cell: with x0 = 32, an x of 44 becomes 64 + 16 - 44 =
        // 36.
        x = 2.0f * x0 + kNetworkLotCellSize - x;
        // Mirroring reverses the sense of turning, so 1 and 3 swap while 0 and 2 stay. The outer
        // remainder brings the 4 that 0 turns would give back to 0.
        rotation = (4 - turns % 4) % 4;
    }
    else
        rotation = turns % 4;
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

// Looks

Sint32 cVYRNetworkLotManager::GetZoneAt(Sint32 x, Sint32 z)
{
    return _ZoneAt(_CityCells(), x, z);
}

Sint32 cVYRNetworkLotManager::_ZoneAt(const sCityCells& cells, Sint32 x, Sint32 z)
{
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!zones)
        return 0;
    // Clamping keeps every zone inside the 16 entries of the preference table it indexes below.
    const auto zoneOf = [zones](Sint32 cx, Sint32 cz)
    { return std::clamp<Sint32>(zones->GetZoneType(cx, cz), 0, kVYRNetworkLookZoneCount - 1); };
    const Sint32 own = cells.Contains(x, z) ? zoneOf(x, z) : 0;
    if (own != 0)
        return own;
    // Zone 0 has the highest preference number, 18, so any zoned neighbour beats it. Only a
    // strictly lower number replaces the best: zone 9 (1) beats zone 2 (7), while zones 1 and 5
    // (both 4) leave the one met first.
    Sint32 best = 0;
    bool useDiagonals = true;
    for (Uint32 k = 0; k < 8; ++k)
    {
        if (k >= 4 && !useDiagonals)
            break;
        const Sint32 nx = x + kVYRNetworkLookNeighbourDX[k];
        const Sint32 nz = z + kVYRNetworkLookNeighbourDZ[k];
        if (cells.Contains(nx, nz))
        {
            const Sint32 zone = zoneOf(nx, nz);
            if (kVYRNetworkZonePreference[zone] < kVYRNetworkZonePreference[best])
                best = zone;
        }
        // After the four sides, the diagonals are asked only if the best is still 0, 7 or 14. They
        // can still improve on it: a diagonal zone 10 (16) replaces 14 (17) but not 7 (8).
        if (k == 3)
            useDiagonals = best == 0 || best == 7 || best == 14;
    }
    return best;
}

void cVYRNetworkLotManager::_PrefetchLotAhead(cIVYRZoneDeveloper* lots, const sCityCells& cells,
                                              Sint32 x, Sint32 z)
{
    // Cells are mostly updated row by row. The lot a few cells on in the next row is the first
    // that such a walk has not read yet; its level would otherwise be waited for from memory.
    constexpr Sint32 kAhead = 8;
    if (lots && cells.Contains(x + kAhead, z + 1))
        if (const cIVYRLot* lot = lots->GetLot(x + kAhead, z + 1, false))
        {
            // A lot's small fields may lie on the memory line after its table pointer.
            __builtin_prefetch(lot);
            __builtin_prefetch(reinterpret_cast<const char*>(lot) + 64);
        }
}

Sint32 cVYRNetworkLotManager::GetWealthAt(Sint32 x, Sint32 z)
{
    return _WealthAt(VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager),
                     _CityCells(), x, z);
}

Sint32 cVYRNetworkLotManager::_WealthAt(cIVYRZoneDeveloper* lots, const sCityCells& cells, Sint32 x,
                                        Sint32 z)
{
    // Counts cells rather than lots, so a lot that touches the cell along several neighbours
    // weighs once for each of them.
    Uint32 count[4] = {};
    bool useDiagonals = true;
    for (Uint32 k = 0; k < 8 && lots; ++k)
    {
        if (k >= 4 && !useDiagonals)
            break;
        const Sint32 nx = x + kVYRNetworkLookNeighbourDX[k];
        const Sint32 nz = z + kVYRNetworkLookNeighbourDZ[k];
        if (!cells.Contains(nx, nz))
            continue;
        cIVYRLot* lot = lots->GetLot(nx, nz, false);
        if (!lot)
            continue;
        Uint32 wealth = lot->GetLevel();
        // An occupied lot that gives no wealth of its own has its building's.
        if (wealth == 0 && lot->IsOccupied())
            if (const cIVYRBuildingOccupant* building = lot->GetBuilding())
                wealth = building->GetBuildingRecord().wealth;
        // A level outside 0 to 3 counts as no wealth, which also keeps the index inside the four
        // counters.
        if (wealth > 3)
            wealth = 0;
        ++count[wealth];
        // One lot on any side, even of wealth 0, rules the diagonals out. They matter only where
        // the four sides have no lot at all, as at the outside of a corner.
        if (k < 4)
            useDiagonals = false;
    }
    Uint32 result = 0;
    // The count of 0 does compete here, unlike in the avenue vote: {3, 1, 0, 0} gives 0. On a tie
    // the later level wins, so {1, 1, 0, 1} gives 3.
    for (Uint32 level = 1; level < 4; ++level)
        if (count[level] > 0 && count[level] >= count[result])
            result = level;
    return static_cast<Sint32>(result);
}

void cVYRNetworkLotManager::UpdateCell(Sint32 x, Sint32 z)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const sCityCells cells = _CityCells();
    _PrefetchLotAhead(lots, cells, x, z);
    // A cell without a surface piece is left alone. Its lot, if it had one, is taken away by the
    // messages about the piece, not here.
    cIVYRNetworkOccupant* piece = _NetworkLotPieceAt(x, z, kSurfaceMask);
    if (!piece || piece->HasAnyFlag(kNetworkLotIgnoredLookFlags))
        return;
    // An avenue's group update has updated the lots of the group.
    if (piece->HasAllFlags(kNetworkLotAvenueMask))
    {
        ApplyPieceLook(x, z, piece);
        return;
    }
    // The look and the lot ask the same two questions of the same cell.
    const Sint32 wealth = _WealthAt(lots, cells, x, z);
    const Sint32 zone = _ZoneAt(cells, x, z);
    // The two calls judge the piece separately: one with a fixed look keeps its textures here, yet
    // its lot is still created or replaced by the next call.
    _ApplyLook(piece, zone, wealth);
    UpdateNetworkLot(piece, x, z, zone, wealth);
}

void cVYRNetworkLotManager::ApplyPieceLook(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece)
{
    // Tested on the starting piece before the avenue case, so an unusable avenue piece does not
    // set off an update of its group.
    if (piece->HasAnyFlag(kNetworkLotFixedLookFlags) || !piece->IsUsable())
        return;
    if (piece->HasAllFlags(kNetworkLotAvenueMask))
        ApplyAvenueGroupLook(x, z);
    else
        _ApplyLook(piece, GetZoneAt(x, z), GetWealthAt(x, z));
}

void cVYRNetworkLotManager::_ApplyLook(cIVYRNetworkOccupant* piece, Sint32 zone, Sint32 wealth)
{
    if (piece->HasAnyFlag(kNetworkLotFixedLookFlags) || !piece->IsUsable())
        return;
    Uint32 overlay = VYRNetworkOverlayFor(zone, wealth);
    // Rail without any road, highway or street on it has one overlay for every zone and none where
    // there is no zone. A piece that carries both, such as a level crossing, keeps the overlay of
    // the table.
    if (piece->HasAnyFlag(kNetworkLotRailMask) &&
        !piece->HasAnyFlag(kNetworkLotRoadHighwayStreetMask))
        overlay = zone != 0 ? kVYRNetworkRailOverlay : 0;
    piece->SetOverlayTextureId(overlay);
    // The flags are only ever added here; an overlay that goes back to 0 does not clear them.
    if (overlay != 0)
        piece->SetFlags(kNetworkLotBothTriangles);
    piece->SetTextureVariant(VYRNetworkVariantFor(zone, wealth));
}

void cVYRNetworkLotManager::ApplyAvenueGroupLook(Sint32 x, Sint32 z)
{
    cIVYRNetworkOccupant* start = _NetworkLotPieceAt(x, z, kNetworkLotAvenueMask);
    if (!start)
        return;
    // The group holds only pieces that give the same answer as the first. A neighbour with the
    // other answer is not a member and the walk does not continue past it.
    const bool listed = start->UsesListedAvenueTexture();
    // A breadth-first walk from the starting cell gathers the connected avenue pieces and counts
    // zone and wealth for each. Only when the group is complete does the vote decide one look for
    // all its members.
    std::deque<Uint16> open{CellKey(static_cast<Uint32>(x), static_cast<Uint32>(z))};
    std::unordered_set<Uint16> queued(open.begin(), open.end());
    std::vector<Uint16> members;
    Uint32 zoneCount[kVYRNetworkLookZoneCount] = {};
    Uint32 wealthCount[4] = {};
    while (!open.empty())
    {
        const Uint16 key = open.front();
        open.pop_front();
        const Sint32 cx = key >> 8;
        const Sint32 cz = key & 0xFF;
        cIVYRNetworkOccupant* piece = _NetworkLotPieceAt(cx, cz, kNetworkLotAvenueMask);
        if (!piece || piece->UsesListedAvenueTexture() != listed)
            continue;
        members.push_back(key);
        // The counters need no bounds check: GetZoneAt stays within 0 to 15 and GetWealthAt within
        // 0 to 3.
        ++zoneCount[GetZoneAt(cx, cz)];
        ++wealthCount[GetWealthAt(cx, cz)];
        const Uint32 edges = piece->GetEdgeWord(kNetworkLotAvenueEdgeWord);
        for (Uint32 side = 0; side < 4; ++side)
        {
            // The edge word has one byte per side, of which the low three bits tell whether the
            // avenue goes on there. With 0x00020002, sides 0 and 2 connect and the walk goes both
            // ways.
            if ((edges >> (8 * side) & 7) == 0)
                continue;
            const Sint32 nx = cx + kVYRNetworkSideDX[side];
            const Sint32 nz = cz + kVYRNetworkSideDZ[side];
            // Checked before the key is made, since a neighbour beyond the edge would wrap to a
            // cell at the opposite border.
            if (!_IsInCity(nx, nz))
                continue;
            const Uint16 next = CellKey(static_cast<Uint32>(nx), static_cast<Uint32>(nz));
            // Each cell is looked at once: as a member or as rejected.
            if (queued.insert(next).second)
                open.push_back(next);
        }
    }
    const Sint32 zone = _NetworkLotMostCounted(zoneCount, kVYRNetworkLookZoneCount);
    const Sint32 wealth = _NetworkLotMostCounted(wealthCount, 4);
    const Uint32 overlay = VYRNetworkOverlayFor(zone, wealth);
    const Uint8 variant = VYRNetworkVariantFor(zone, wealth);
    for (Uint16 key : members)
    {
        const Sint32 mx = key >> 8;
        const Sint32 mz = key & 0xFF;
        cIVYRNetworkOccupant* piece = _NetworkLotPieceAt(mx, mz, kNetworkLotAvenueMask);
        if (piece && piece->IsUsable())
        {
            piece->SetOverlayTextureId(overlay);
            piece->SetTextureVariant(variant);
            // The lot is judged by the group's zone and wealth, not the cell's own, so that it
            // agrees with the look. Pattern, rotation and slope still differ from member to
            // member.
            UpdateNetworkLot(piece, mx, mz, zone, wealth);
        }
        // The whole group is done now, so its other queued cells need no turn. Without this, a
        // zoning change along an avenue of 40 cells could walk and vote on the same group 40
        // times.
        mPendingCells.erase(key);
    }
}

// Potholes

void cVYRNetworkLotManager::SetPothole(Uint32 x, Uint32 z, bool on)
{
    const Uint16 key = CellKey(x, z);
    const auto it = mPotholes.find(key);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!on)
    {
        if (it == mPotholes.end())
            return;
        // This copy keeps the effect alive after the erase, which may drop the table's reference,
        // because it is still needed for stopping and for finding the occupant to remove.
        const cKWRefPtr<cIVYRPropOccupantVisualEffect> effect = it->second;
        mPotholes.erase(it);
        effect->StopEffect(true);
        if (occupants)
            occupants->RemoveOccupant(effect->GetOccupant(), true, 0);
        return;
    }
    // A cell has at most one pothole. A second effect would take over the entry of the first,
    // which could then no longer be stopped through the table.
    if (it != mPotholes.end())
        return;
    cKWRefPtr<cIVYRPropOccupantVisualEffect> effect;
    cIKWCOM* com = KWGetCOM();
    if (!com ||
        !com->GetClassObject(kVYRPropOccupantVisualEffectCID, kVYRPropOccupantVisualEffectIID,
                             effect.AsPPVoid()) ||
        !effect)
        return;
    // Without a city the centre follows from the cell size: column 3 gives (3 + 0.5) * 16 = 56.
    // With one, CellCenterToWorld has the last word.
    Float32 wx = (static_cast<Float32>(x) + 0.5f) * kNetworkLotCellSize;
    Float32 wz = (static_cast<Float32>(z) + 0.5f) * kNetworkLotCellSize;
    if (const cIVYRCity* city = VYRGetCity())
        city->CellCenterToWorld(static_cast<Sint32>(x), static_cast<Sint32>(z), wx, wz);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    Float32 wy = terrain ? terrain->GetAltitude(wx, wz) : 0.0f;
    bool rail = false;
    if (occupants)
    {
        // The filter limits the search to surface networks, so another occupant of the cell is not
        // mistaken for the piece. Without such a piece the effect stays at the centre of the cell
        // on the terrain.
        cKWRefPtr<cVYROccupantFilter> filter(new cVYRNetworkOccupantFilter(kSurfaceMask));
        cKWRefPtr<cIVYROccupant> occupant;
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupants->GetOccupantInCell(occupant.AsOutParam(), static_cast<Sint32>(x),
                                         static_cast<Sint32>(z), filter) &&
            occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
        {
            wy = piece->GetHeightAt(wx, wz);
            // The low four bits, one per side, pick the shift: mask 1 gives {-1, 0}, which moves
            // the effect 4 units towards lower x, while the straight mask 5 leaves it in the
            // middle. Masking with 15 keeps the index inside the table.
            const Sint8(&offset)[2] = kNetworkLotPotholeOffsets[piece->GetEdgeMaskAll() & 15];
            wx += kNetworkLotPotholeStep * offset[0];
            wz += kNetworkLotPotholeStep * offset[1];
            // The type flags have to be rail and nothing else, so a piece that also carries a road
            // gets the ordinary pothole.
            rail = (piece->GetFlags() & kVYRNetworkFlagTypes) == kNetworkLotRailMask;
        }
    }
    effect->SetEffectName(rail ? "pothole_rail" : "pothole");
    cIVYROccupant* occupant = effect->GetOccupant();
    // The position is set before the insert, so the occupant manager receives the occupant already
    // at its place in the right cell.
    occupant->SetPosition(wx, wy, wz);
    if (occupants)
        occupants->InsertOccupant(occupant, 0);
    effect->StartEffect(true);
    // Recorded last, so the returns above leave no entry and a later message can try again. The
    // table's reference is what the off case stops and removes.
    mPotholes[key] = effect;
}
