/*
 * Keeps one city's entry in the region: its saved state, its neighbour connections and its
 * neighbour deals, which Write and Read turn into and out of a versioned binary record. For the
 * city that is loaded, DoMessage refreshes the entry from the live simulators through
 * UpdateFromCity, before a save and after the city's init. Deals that involve the loaded city can
 * be moved to a set-aside list, from which StoreCurrentCityDeals writes them into this city's own
 * file; a later load or shutdown message merges that list back. Init registers for the messages,
 * and Shutdown ends that and drops connections and deals.
 */
#include "region/cVYRRegionalCity.h"

#include "advisors/cIVYRTutorialRegistry.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "app/VYRAppMessages.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWReadRecord.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

constexpr Uint32 kRegionalCityMessages[] = {kVYRMessagePostLoad, kVYRMessagePreSave,
                                            kVYRMessagePostCityInit, kVYRMessagePostCityShutdown,
                                            kVYRMessageTerrainReconcilation};

// The position of a type here is its index in taxRates, the index passed to the budget simulator
// and the place of its rate in the record. Reordering the list would pair saved rates with the
// wrong types.
constexpr Uint32 kTaxedTypes[cVYRRegionalCity::kTaxRateCount] = {
    0x1010, 0x1020, 0x1030, 0x3110, 0x3120, 0x3130, 0x3320, 0x3330, 0x4100, 0x4200, 0x4300, 0x4400};
constexpr Uint32 kCommercialJobTypes[] = {0x3111, 0x3121, 0x3131, 0x3321, 0x3331};
constexpr Uint32 kIndustrialJobTypes[] = {0x4101, 0x4201, 0x4301, 0x4401};

// The record's limits: counts above them are damage.
constexpr Uint32 kMaxMapCount = 0x20000000;
// Bounds the connections, connection points, deal totals and deals of a record, each list on its
// own.
constexpr Uint32 kMaxListCount = 0x100000;
// The fewest bytes one element takes in the record.
constexpr Uint32 kMapEntryBytes = 8;
// Three values of 4 bytes (type, x, z) and 1 byte for the flag.
constexpr Uint32 kConnectionPointBytes = 13;
// A key of 4 bytes and five totals of 8 bytes each.
constexpr Uint32 kDealTotalBytes = 44;
// The key and the point count, 4 bytes each; an entry may have no points, so these are its least
// size.
constexpr Uint32 kPortEntryBytes = 8;
// Three 4-byte floats.
constexpr Uint32 kPortPointBytes = 12;
constexpr Uint32 kConnectionRecordBytes = 29;
constexpr Uint32 kDealRecordBytes = 72;

constexpr Uint32 kDefaultNameGroup = 0x6a231eaa;
constexpr Uint32 kDefaultNameInstance = 0xaa738c4e;
constexpr Uint32 kLocalCityNameGroup = 0x6aaee931;
constexpr Uint32 kLocalMayorNameGroup = 0x6aaee932;

constexpr Uint32 kLimitCap = 1000;
constexpr Float64 kLimitFactor = 1.1;
constexpr Float32 kTileWorldSize = 1024.0f;
// The deal flag that the deals left behind are cleared of, and the one that keeps a deal out of
// the totals.
constexpr Uint32 kDealFlagCurrentCity = 0x80;
constexpr Uint32 kDealFlagExcluded = 188;

// Null when there is no application or it does not give the interface; callers then act as if no
// city were loaded. The result holds a reference of its own for as long as the caller keeps it.
cKWRefPtr<cIVYRApp> _RegionalCityApp()
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    return app;
}

cIVYRRegion* _CurrentRegion()
{
    cIVYRNation* nation = VYRNationSlot();
    return nation ? nation->GetCurrentRegion() : nullptr;
}

// The cast is unchecked, so T must be the interface that belongs to the subsystem asked for. A
// null city gives null, which lets callers test once for both a missing city and a missing
// subsystem.
template <typename T>
T* _Subsystem(cIVYRCity* city, eVYRCitySubsystem which)
{
    return city ? static_cast<T*>(city->GetSubsystem(which)) : nullptr;
}

cIVYRNeighborsSimulator* _Neighbors(cIVYRCity* city)
{
    return _Subsystem<cIVYRNeighborsSimulator>(city, kVYRSubsystemNeighborsSimulator);
}

// Whether count elements of at least elementBytes each can still be in the stream. A stream that
// cannot tell is read element by element until it runs dry.
bool _Fits(cIKWReadStream& stream, Uint64 count, Uint32 elementBytes)
{
    // The count is taken as 64 bits so that the product cannot wrap: 0x20000000 map entries of 8
    // bytes make 0x100000000, which would be 0 in 32 bits and pass for any stream.
    Uint64 left = 0;
    return !VYRGetBytesLeft(stream, left) || count * elementBytes <= left;
}

bool _ReadValueMap(cIKWReadStream& stream, std::map<Uint32, Sint32>& map)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count) || count > kMaxMapCount || !_Fits(stream, count, kMapEntryBytes))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 key = 0;
        Sint32 value = 0;
        if (!stream.ReadUint32(&key) || !stream.ReadSint32(&value))
            return false;
        // A key that comes twice keeps its last value. Entries already in the map stay unless the
        // record holds their key.
        map[key] = value;
    }
    return true;
}

// The counterpart of _ReadValueMap: the count, then key and value pairs in ascending key order, as
// std::map iterates.
void _WriteValueMap(cIKWWriteStream& stream, const std::map<Uint32, Sint32>& map)
{
    stream.WriteUint32(static_cast<Uint32>(map.size()));
    for (const auto& [key, value] : map)
    {
        stream.WriteUint32(key);
        stream.WriteSint32(value);
    }
}

// False for a null object, for one that cannot be serialized and for one whose own write fails.
// Nothing is put in the stream in the first two cases.
bool _WriteObject(cIKWWriteStream& stream, cIKWUnknown* object)
{
    cKWRefPtr<cIKWSerializableObject> serializable;
    return object && object->QueryInterface(kKWSerializableObjectIID, serializable.AsPPVoid()) &&
           serializable->Write(stream);
}

bool _ReadObject(cIKWReadStream& stream, cIKWUnknown* object)
{
    cKWRefPtr<cIKWSerializableObject> serializable;
    return object && object->QueryInterface(kKWSerializableObjectIID, serializable.AsPPVoid()) &&
           serializable->Read(stream);
}

// A new object of the class with one reference; null when the class is not registered.
template <typename T>
cKWRefPtr<T> _NewRecordObject(Uint32 classId, Uint32 iid)
{
    cKWRefPtr<T> object;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(classId, iid, object.AsPPVoid());
    return object;
}

// A text of a summary area: up to its first NUL, never past the area.
cPXString _AreaText(const char (&area)[kVYRSummaryTextSize])
{
    // The search is bounded by the area, so a text that fills it without a NUL comes back at the
    // full size instead of running on into the next field.
    const char* end = static_cast<const char*>(std::memchr(area, '\0', sizeof area));
    return cPXString(area, static_cast<Sint32>(end ? end - area : sizeof area));
}

void _CopyToArea(const cPXString& text, char (&area)[kVYRSummaryTextSize])
{
    // One byte is held back for the NUL, so a longer text is cut to kVYRSummaryTextSize - 1 bytes.
    // The rest of the area is zeroed, which both ends the text and leaves no earlier bytes behind.
    const Uint32 length = std::min<Uint32>(text.size(), kVYRSummaryTextSize - 1);
    std::memcpy(area, text.c_str(), length);
    std::memset(area + length, 0, kVYRSummaryTextSize - length);
}

// Compares through the regional city interface because one object can have a different address for
// each of its interfaces, so the raw pointers of a and b need not match for the same city. Two
// nulls are not the same city.
bool _SameCity(cIVYRRegionalCity* a, cIKWUnknown* b)
{
    if (!a || !b)
        return false;
    cKWRefPtr<cIVYRRegionalCity> other;
    return b->QueryInterface(kVYRRegionalCityIID, other.AsPPVoid()) && other.get() == a;
}

} // namespace

cVYRRegionalCity::cVYRRegionalCity()
{
    // The array starts full of the default rate, so a record that holds fewer rates, or a city
    // without a budget simulator, leaves usable values in the remaining places.
    mState.taxRates.fill(kDefaultTaxRate);
    if (cKWRefPtr<cIVYRApp> app = _RegionalCityApp())
        if (cVYRPreferences* preferences = app->GetPreferences())
            mState.difficulty = preferences->GetNewCityDifficulty();
    // The three totals exist from the start, so they are in the record even for a city without
    // deals. They are the same keys that RecomputeDealTotals clears and fills.
    for (Sint32 key : {2, 1, 3})
        mState.dealTotals[key] = {};
}

cVYRRegionalCity::~cVYRRegionalCity() = default;

cIKWUnknown* cVYRRegionalCity::Create()
{
    return static_cast<cIVYRRegionalCity*>(new cVYRRegionalCity());
}

// On success the caller owns one new reference; on failure *out is left untouched. The unknown
// interface is given through cIVYRRegionalCity, as Create does, so both hand out the same address
// for the object.
bool cVYRRegionalCity::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRRegionalCityIID)
        *out = static_cast<cIVYRRegionalCity*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRRegionalCity::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRRegionalCity::Release()
{
    // The last release does not lower the count before Shutdown. A reference taken and dropped
    // during Shutdown then goes from 1 to 2 and back to 1, and does not start a second deletion.
    // An object with a count of 0 is destroyed by Release as well.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRRegionalCity::Init()
{
    // The flag makes repeated calls harmless: the notifications are added once, to match the
    // single removal in Shutdown.
    if (!mbInitialized)
    {
        mbInitialized = true;
        KWAddNotifications(kRegionalCityMessages, static_cast<cIKWMessageTarget*>(this));
    }
    return true;
}

bool cVYRRegionalCity::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared before the work, so a nested or repeated call returns at the test above. The
    // references to connections and deals are dropped here, but the state stays readable.
    mbInitialized = false;
    KWRemoveNotifications(kRegionalCityMessages, static_cast<cIKWMessageTarget*>(this));
    mConnections.clear();
    mDeals.clear();
    mSetAsideDeals.clear();
    return true;
}

void cVYRRegionalCity::GetLocation(Sint32& x, Sint32& z) const
{
    x = mState.location[0];
    z = mState.location[1];
}

void cVYRRegionalCity::SetLocation(Sint32 x, Sint32 z, bool moveDeals)
{
    // The shift is worked out before the old location is overwritten, and as unsigned so that
    // extreme coordinates wrap instead of overflowing a signed value. A move from (3, 4) to (5, 1)
    // gives dx = 2 and dz = -3.
    const Sint32 dx = static_cast<Sint32>(static_cast<Uint32>(x) - mState.location[0]);
    const Sint32 dz = static_cast<Sint32>(static_cast<Uint32>(z) - mState.location[1]);
    mState.location[0] = x;
    mState.location[1] = z;
    if (!moveDeals)
        return;
    // Makes the next terrain reconciliation rebuild the connection points, this city's own
    // included. The connections are told only after the new location is in place.
    mState.connectionsChanged = true;
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        connection->OnRegionalCityMoved();
    // The end points of a deal are region cells, by which _InvolvesCurrentCity looks up both
    // cities, so they must move along with the city. Both ends of each deal shift by the same
    // amount, in the set-aside list as well as in the ordinary one.
    for (cVYRNeighborDealList* list : {&mDeals, &mSetAsideDeals})
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : *list)
        {
            Sint32 px = 0;
            Sint32 pz = 0;
            deal->GetFirstEndPoint(px, pz);
            deal->SetFirstEndPoint(px + dx, pz + dz);
            deal->GetSecondEndPoint(px, pz);
            deal->SetSecondEndPoint(px + dx, pz + dz);
        }
}

void cVYRRegionalCity::GetSize(Sint32& x, Sint32& z) const
{
    x = mState.size[0];
    z = mState.size[1];
}

void cVYRRegionalCity::SetSize(Sint32 x, Sint32 z)
{
    mState.size[0] = x;
    mState.size[1] = z;
}

Sint32 cVYRRegionalCity::GetSharedValue(Uint32 type)
{
    // Uses find rather than the index operator, so asking for an unknown type gives 0 without
    // adding an entry that would then be saved.
    const auto found = mState.sharedValues.find(type);
    return found == mState.sharedValues.end() ? 0 : found->second;
}

// A type outside kTaxedTypes has the default rate, whatever rates the city has set.
Float32 cVYRRegionalCity::GetTaxRate(Uint32 type) const
{
    for (Uint32 i = 0; i < kTaxRateCount; ++i)
        if (kTaxedTypes[i] == type)
            return mState.taxRates[i];
    return kDefaultTaxRate;
}

Sint32 cVYRRegionalCity::GetUsedValue(Uint32 type)
{
    // Until a used value is recorded for the type, the shared value stands in for it.
    const auto found = mState.usedValues.find(type);
    return found == mState.usedValues.end() ? GetSharedValue(type) : found->second;
}

Sint32 cVYRRegionalCity::GetAvailableValue(Uint32 type)
{
    // Subtracted in 64 bits because a negative used value could push the result past the 32-bit
    // range. The result is never below 0: a limit of 220 with 250 used leaves 0, and with 200 used
    // leaves 20. A type missing from either map counts as 0 there.
    const Sint64 left = static_cast<Sint64>(mState.limitValues[type]) - mState.usedValues[type];
    return static_cast<Sint32>(std::clamp<Sint64>(left, 0, std::numeric_limits<Sint32>::max()));
}

void cVYRRegionalCity::AddUsedValue(Uint32 type, Float32 delta)
{
    // A type not seen before starts from 0. The sum is formed in double because a float cannot
    // hold every 32-bit integer exactly; 10 plus a delta of 2.7 is stored as 12. A sum that is not
    // a number leaves the value as it was.
    Sint32& used = mState.usedValues[type];
    const Float64 sum = static_cast<Float64>(used) + delta;
    // Truncated; a sum outside the value's range keeps to its ends.
    used = std::isnan(sum)
               ? used
               : static_cast<Sint32>(std::clamp<Float64>(sum, std::numeric_limits<Sint32>::min(),
                                                         std::numeric_limits<Sint32>::max()));
}

// All three of type, x and z must match; with several matches the first in the list wins. The
// pointer is borrowed from the list and carries no reference for the caller, who must take one to
// keep it beyond a change of the list.
cIVYRNeighborConnection* cVYRRegionalCity::FindConnection(Uint32 type, Sint32 x, Sint32 z)
{
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
    {
        Sint32 cx = 0;
        Sint32 cz = 0;
        connection->GetPosition(cx, cz);
        if (connection->GetConnectionType() == type && cx == x && cz == z)
            return connection.get();
    }
    return nullptr;
}

void cVYRRegionalCity::GetConnections(cVYRConnectionRefList& out)
{
    out.clear();
    out.insert(out.end(), mConnections.begin(), mConnections.end());
}

void cVYRRegionalCity::AddConnectionPoint(cIVYRNeighborConnection* connection, bool fromNeighbor)
{
    if (!connection)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetPosition(x, z);
    // The connection's own position stands in when no city is loaded or it has no neighbours
    // simulator to map the point to an edge cell.
    Sint32 edgeX = x;
    Sint32 edgeZ = z;
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    if (cIVYRNeighborsSimulator* neighbors = _Neighbors(app ? app->GetCity() : nullptr))
        neighbors->MapToEdgeCell(x, z, edgeX, edgeZ);
    mState.connectionPoints.push_back(
        {connection->GetConnectionType(), edgeX, edgeZ, fromNeighbor});
}

// Adding a connection that is already listed changes nothing, while removing takes out every entry
// of it. Connections are told apart by pointer, not by type or position.
void cVYRRegionalCity::RegisterConnection(cIVYRNeighborConnection* connection, bool add)
{
    if (!connection)
        return;
    const auto found = std::find(mConnections.begin(), mConnections.end(), connection);
    if (add && found == mConnections.end())
        mConnections.emplace_back(connection);
    else if (!add)
        mConnections.erase(std::remove(mConnections.begin(), mConnections.end(), connection),
                           mConnections.end());
}

void cVYRRegionalCity::GetSummary(sVYRRegionalCitySummary& out) const
{
    _CopyToArea(mState.cityName, out.cityName);
    _CopyToArea(mState.mayorName, out.mayorName);
    out.difficulty = mState.difficulty;
}

void cVYRRegionalCity::SetSummary(const sVYRRegionalCitySummary& summary)
{
    mState.cityName = _AreaText(summary.cityName);
    mState.mayorName = _AreaText(summary.mayorName);
    mState.difficulty = summary.difficulty;
    // Only the stored path changes here; no file is renamed. The directory of the old path is kept
    // and its last part becomes the new city name with the extension, so the old path must still
    // be in place at this point.
    cPXString folder;
    PXGetPathDirectory(mState.filePath, folder);
    folder.Append(mState.cityName);
    folder.Append(".vyr");
    mState.filePath = folder;
}

// Copies the live city into this entry. Each simulator is optional: where one is missing, the
// values it would have supplied keep what they had, apart from the job counts and port positions,
// which are worked out anew each time.
void cVYRRegionalCity::UpdateFromCity(cIVYRCity* city)
{
    if (!city)
        return;
    city->GetMayorName(mState.mayorName);
    city->GetCityName(mState.cityName);
    mState.difficulty = static_cast<Sint32>(city->GetDifficultyLevel());
    city->GetSaveFilePath(mState.filePath);
    SetCityID(city->GetCityID());
    SetEstablished(city->IsEstablished() ? 1 : 0);
    if (auto* aura = _Subsystem<cIVYRAuraSimulator>(city, kVYRSubsystemAuraSimulator))
        mState.auraFlag = static_cast<Uint8>(aura->GetCityAura());
    // Index i stands for kTaxedTypes[i], the order in which GetTaxRate of this class looks the
    // rates up again.
    if (auto* budget = _Subsystem<cIVYRBudgetSimulator>(city, kVYRSubsystemBudgetSimulator))
        for (Uint32 i = 0; i < kTaxRateCount; ++i)
            mState.taxRates[i] = budget->GetTaxRate(i);
    if (cIVYRNeighborsSimulator* neighbors = _Neighbors(city))
    {
        neighbors->GetConnections(mConnections);
        neighbors->UpdateCurrentRegionalCity(city);
    }
    // Taken only while the entry has no tutorial id; once set, later updates keep it.
    if (auto* tutorial = _Subsystem<cIVYRTutorialSystem>(city, kVYRSubsystemTutorialSystem);
        tutorial && mState.tutorialId == kVYRNoTutorialID)
        mState.tutorialId = tutorial->GetTutorialID();
    if (auto* residential =
            _Subsystem<cIVYRResidentialSimulator>(city, kVYRSubsystemResidentialSimulator))
    {
        mState.population = residential->GetTotalPopulation();
        mState.residentialRatio = *residential->GetResidentialRatio();
    }
    // The shared values must be refreshed before the job counts, which are computed from them
    // through GetSharedValue.
    auto* demand = _Subsystem<cIVYRDemandSimulator>(city, kVYRSubsystemDemandSimulator);
    if (demand)
        demand->GetDemandValues(mState.sharedValues);
    // Jobs of a group of types: each type's shared value times the sum of its shares 1 to 3,
    // truncated for each type and then added up. A value of 1000 with shares 0.5, 0.25 and 0.125
    // gives 875. Share 0 is not used, and without a demand simulator the shares stay 0 and so does
    // the count.
    const auto jobs = [&](const auto& types)
    {
        Sint64 sum = 0;
        for (Uint32 type : types)
        {
            Float32 split[4] = {};
            if (demand)
                demand->GetWealthSplit(split, type, 0);
            sum += static_cast<Sint64>(static_cast<Float64>(GetSharedValue(type)) *
                                       (split[1] + split[2] + split[3]));
        }
        return static_cast<Sint32>(sum);
    };
    mState.commercialJobs = jobs(kCommercialJobTypes);
    mState.industrialJobs = jobs(kIndustrialJobTypes);
    // Emptied first because the loop below appends; otherwise each update would add the same ports
    // again. A kind without occupied lots ends up with no entry at all.
    mState.portPositions.clear();
    // Key 0 the airports, key 1 the seaports: the region view marks the working ones.
    const eVYRCitySubsystem ports[2] = {kVYRSubsystemAirportDeveloper,
                                        kVYRSubsystemSeaportDeveloper};
    for (Uint32 key = 0; key < 2; ++key)
    {
        auto* developer = _Subsystem<cIVYRPortDeveloper>(city, ports[key]);
        if (!developer)
            continue;
        std::vector<cKWRefPtr<cIVYRLot>> lots;
        developer->GetPortLots(lots);
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
        {
            if (!lot || !lot->IsOccupied())
                continue;
            Float32 centre[3] = {};
            lot->GetCenter(centre);
            mState.portPositions[key].push_back({centre[0], centre[1], centre[2]});
        }
    }
}

// The opposite direction to UpdateFromCity: the name, mayor, difficulty and size chosen for this
// entry are given to a city that is being started.
void cVYRRegionalCity::SetUpNewCity(cIVYRCity* city)
{
    if (!city)
        return;
    city->SetMayorName(mState.mayorName);
    city->SetCityName(mState.cityName);
    city->SetDifficultyLevel(static_cast<Uint32>(mState.difficulty));
    cPXString path;
    // The city keeps the save path it has when none can be made from the name.
    if (VYRMakeCityFilePathInRegion(mState.cityName, 0, path))
        city->SetSaveFilePath(path);
    // The size is held in region cells and the city wants world units, so a city 4 cells wide
    // becomes 4096 units wide.
    city->SetCitySize(static_cast<Float32>(mState.size[0]) * kTileWorldSize,
                      static_cast<Float32>(mState.size[1]) * kTileWorldSize);
}

bool cVYRRegionalCity::GetAuxIntegerPairA(Sint32& first, Sint32& second) const
{
    first = mState.auxPairA[0];
    second = mState.auxPairA[1];
    return true;
}

bool cVYRRegionalCity::GetAuxIntegerPairB(Sint32& first, Sint32& second) const
{
    first = mState.auxPairB[0];
    second = mState.auxPairB[1];
    return true;
}

void cVYRRegionalCity::GetAuxFloatPair(Float32& first, Float32& second) const
{
    first = mState.auxFloatPair[0];
    second = mState.auxFloatPair[1];
}

void cVYRRegionalCity::SetAuxFloatPair(Float32 first, Float32 second)
{
    mState.auxFloatPair[0] = first;
    mState.auxFloatPair[1] = second;
}

Sint32 cVYRRegionalCity::GetAuxFloatPairClass() const
{
    // Exactly 0 falls in class 2, together with negative values.
    return mState.auxFloatPair[1] > 0.0f ? 1 : 2;
}

void cVYRRegionalCity::_SetTotal(Sint32 key, Uint32 field, Float64 value)
{
    // Totals are kept as amounts of at least 0, with the direction given by the field; a negative
    // or undefined value is stored as 0. The field is not checked, so it must be a valid index of
    // the totals array.
    _Totals(key)[field] = std::isnan(value) || value < 0.0 ? 0.0 : value;
}

Float64 cVYRRegionalCity::GetDealBalance(Sint32 key)
{
    const tDealTotals& totals = _Totals(key);
    // Fields 0 and 3 add, 1 and 2 subtract; field 4 takes no part. Totals of 100, 30, 20 and 50 in
    // fields 0 to 3 give 150 - 50 = 100.
    return (totals[0] + totals[3]) - (totals[1] + totals[2]);
}

// The deal-total key of a resource kind is the kind itself. The fields the balance subtracts
// (1 and 2) are what the city pays for, those it adds (0 and 3) what it is paid for.
Float64 cVYRRegionalCity::GetPurchasedAmount(Uint32 kind) const
{
    const auto found = mState.dealTotals.find(static_cast<Sint32>(kind));
    return found == mState.dealTotals.end() ? 0.0 : found->second[1] + found->second[2];
}

Float64 cVYRRegionalCity::GetSoldAmount(Uint32 kind) const
{
    const auto found = mState.dealTotals.find(static_cast<Sint32>(kind));
    return found == mState.dealTotals.end() ? 0.0 : found->second[0] + found->second[3];
}

bool cVYRRegionalCity::_IsCurrentRegionalCity() const
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    // The const_cast serves only the comparison, which takes a non-const pointer.
    return app && _SameCity(const_cast<cVYRRegionalCity*>(this), app->GetCurrentRegionalCity());
}

// Whether a deal ties this city to the loaded one. The parties are found from the deal's end
// points through the region's cells, so the answer depends on both cities standing where the deal
// says. False when there is no application, current region or deal.
bool cVYRRegionalCity::_InvolvesCurrentCity(cIVYRNeighborDeal* deal) const
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    cIVYRRegion* region = _CurrentRegion();
    if (!app || !region || !deal)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    deal->GetFirstEndPoint(x, z);
    sVYRRegionCityHolder* first = region->GetCityAt(x, z);
    deal->GetSecondEndPoint(x, z);
    sVYRRegionCityHolder* second = region->GetCityAt(x, z);
    cIVYRRegionalCity* self = const_cast<cVYRRegionalCity*>(this);
    cIKWUnknown* current = app->GetCurrentRegionalCity();
    const auto is = [](sVYRRegionCityHolder* holder, cIVYRRegionalCity* city)
    { return holder && holder->city.get() == city; };
    // The loaded city's own deals take in those whose partner is gone from the region, which
    // its neighbours simulator ends.
    if (_SameCity(self, current))
        return is(first, self) || is(second, self);
    // For a city that is not loaded, both ends must lie on placed cities, and these must be this
    // city and the loaded one, in either order. A deal between this city and a third one does not
    // count.
    if (!first || !second)
        return false;
    cKWRefPtr<cIVYRRegionalCity> other;
    if (!current || !current->QueryInterface(kVYRRegionalCityIID, other.AsPPVoid()))
        return false;
    return (is(first, self) && is(second, other)) || (is(first, other) && is(second, self));
}

bool cVYRRegionalCity::SetAsideCurrentCityDeals()
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    // Without a loaded city that has a neighbours simulator there is nothing to set aside, which
    // counts as success.
    if (!_Neighbors(app ? app->GetCity() : nullptr))
        return true;
    // Set even if no deal turns out to match. StoreCurrentCityDeals relies on it to drop from the
    // file deals that are no longer in the set-aside list.
    mbKeepsCurrentCityDeals = true;
    cVYRNeighborDealList kept;
    for (cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        (_InvolvesCurrentCity(deal) ? mSetAsideDeals : kept).push_back(std::move(deal));
    mDeals = std::move(kept);
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        deal->SetFlag(kDealFlagCurrentCity, false);
    return true;
}

bool cVYRRegionalCity::TakeCurrentCityDeals(const cVYRNeighborDealList& deals)
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    if (!_Neighbors(app ? app->GetCity() : nullptr))
        return true;
    mbKeepsCurrentCityDeals = true;
    // The given deals replace the set-aside list instead of joining it, so a deal that has ended
    // disappears from it. The totals depend on both lists and are therefore recomputed afterwards.
    mSetAsideDeals.clear();
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : deals)
        if (_InvolvesCurrentCity(deal))
            mSetAsideDeals.push_back(deal);
    RecomputeDealTotals();
    return true;
}

bool cVYRRegionalCity::GetSetAsideDeals(cVYRNeighborDealList& out)
{
    out = mSetAsideDeals;
    return true;
}

void cVYRRegionalCity::RecomputeDealTotals()
{
    // Only fields 2 and 3 are derived from the deals; fields 0, 1 and 4 keep their values. Without
    // the reset each call would add the same deals again.
    for (Sint32 key : {1, 2, 3})
    {
        _Totals(key)[2] = 0.0;
        _Totals(key)[3] = 0.0;
    }
    for (const cVYRNeighborDealList* list : {&mDeals, &mSetAsideDeals})
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : *list)
        {
            cIVYRRegionalCity* other = deal->GetOtherParty();
            const Uint32 type = deal->GetDealType();
            if (!other || deal->TestFlag(kDealFlagExcluded) || type < kVYRNeighborDealFirstType ||
                type > kVYRNeighborDealLastType)
                continue;
            // Deal types come in pairs, one pair for each key: offsets 0 and 1 belong to key 1, 2
            // and 3 to key 2, 4 and 5 to key 3.
            const Uint32 offset = type - kVYRNeighborDealFirstType;
            const Sint32 key = static_cast<Sint32>(offset / 2 + 1);
            const bool even = offset % 2 == 0;
            const bool otherIsSelf = other == static_cast<cIVYRRegionalCity*>(this);
            // Even and odd types run in opposite directions, and so do the two sides of a deal.
            // With another city as the other party an even type adds to field 3, which raises the
            // balance, and an odd type to field 2, which lowers it; when the other party is this
            // city the two swap. A deal of offset 2 with another city and an amount of 50 adds 50
            // to field 3 of key 2.
            _Totals(key)[even == otherIsSelf ? 2 : 3] += static_cast<Float64>(deal->GetAmount());
        }
}

// Rewrites this city's file so that its deals with the loaded city match the set-aside list. True
// also when there is nothing to do: no deals were set aside or taken, the city has no file, or it
// is itself the loaded city. False only when the file could not be read or written.
bool cVYRRegionalCity::StoreCurrentCityDeals()
{
    if (!mbKeepsCurrentCityDeals || mState.filePath.IsEmpty() || _IsCurrentRegionalCity())
        return true;
    // The file's own record is read afresh: what the loaded city changed in this one besides the
    // deals (the connections it registered, what it took of the shared values) is not this
    // city's to keep.
    cKWRefPtr<cVYRRegionalCity> stored(
        static_cast<cVYRRegionalCity*>(static_cast<cIVYRRegionalCity*>(Create())));
    if (!VYRReadRegionalCityFileInto(mState.filePath, stored))
    {
        KWLogError("Error: cVYRRegionalCity::StoreCurrentCityDeals : The file of %s could not be "
                   "read; its deals with the saved city stay as they were\n",
                   mState.cityName.ToChar());
        return false;
    }
    cVYRNeighborDealList deals;
    bool held = false;
    // The test is made on this object, not on the stored copy: it compares pointers with the
    // cities placed in the region, and the copy is not one of them. Deals with the loaded city are
    // left out here, since the set-aside list replaces them below.
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : stored->mDeals)
        if (_InvolvesCurrentCity(deal))
            held = true;
        else
            deals.push_back(deal);
    // Neither the file nor the set-aside list has such a deal, so the file is already right and is
    // not rewritten.
    if (!held && mSetAsideDeals.empty())
        return true;
    deals.insert(deals.end(), mSetAsideDeals.begin(), mSetAsideDeals.end());
    stored->mDeals = std::move(deals);
    // Only the two fields that RecomputeDealTotals derives from deals are carried over; the file
    // keeps its own values for the others.
    for (Sint32 key : {1, 2, 3})
        for (Uint32 field : {2u, 3u})
            stored->_Totals(key)[field] = _Totals(key)[field];
    if (VYRWriteRegionalCityToFile(mState.filePath, stored))
        return true;
    KWLogError("Error: cVYRRegionalCity::StoreCurrentCityDeals : The file of %s could not be "
               "written; its deals with the saved city stay as they were\n",
               mState.cityName.ToChar());
    return false;
}

void cVYRRegionalCity::GetPortPositions(Uint32 key, std::vector<sVYRPortPoint>& out) const
{
    // With no positions under the key, out is left as the caller passed it, not emptied.
    const auto found = mState.portPositions.find(key);
    if (found != mState.portPositions.end())
        out = found->second;
}

bool cVYRRegionalCity::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    cKWRefPtr<cIVYRCity> shutDown;
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    // The shutdown of a city is posted: one that arrives once the next city has loaded finds
    // the set-aside list holding that city's deals, which stay where they are.
    if (type == kVYRMessagePostLoad || (type == kVYRMessagePostCityShutdown &&
                                        message->GetObject(1, kVYRCityIID, shutDown.AsPPVoid()) &&
                                        (!city || city == shutDown.get())))
    {
        // The set-aside deals return to the ordinary list, and clearing the flag stops
        // StoreCurrentCityDeals from writing until deals are set aside or taken again. The
        // moved-from entries are then cleared away.
        for (cKWRefPtr<cIVYRNeighborDeal>& deal : mSetAsideDeals)
            mDeals.push_back(std::move(deal));
        mSetAsideDeals.clear();
        mbKeepsCurrentCityDeals = false;
        return true;
    }
    // The remaining messages concern only the entry of the loaded city; the entries of its
    // neighbours ignore them.
    if (!city || !_IsCurrentRegionalCity())
        return true;
    if (type == kVYRMessagePreSave)
    {
        // Must come first, because the loop below derives the limits and used values from the
        // shared values it refreshes.
        UpdateFromCity(city);
        for (const auto& [developer, value] : mState.sharedValues)
        {
            // The limit is a tenth above the current value, truncated and capped: 500 gives 550,
            // 950 gives 1000, and 0 or less gives 0. As the used value is set to the current one,
            // 500 leaves 50 available.
            mState.limitValues[developer] =
                value > 0 ? static_cast<Sint32>(std::min<Float64>(value * kLimitFactor, kLimitCap))
                          : 0;
            mState.usedValues[developer] = value;
        }
    }
    else if (type == kVYRMessagePostCityInit)
        UpdateFromCity(city);
    else if (type == kVYRMessageTerrainReconcilation)
        _OnTerrainReconciled(message);
    return true;
}

void cVYRRegionalCity::_OnTerrainReconciled(cIKWMessage* message)
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    // Points are gathered anew for a city not yet established, when the message asks for it, or
    // when the connections have changed since the last time. Otherwise the stored points are used
    // again.
    const bool rebuild =
        (city && !city->IsEstablished()) || message->GetData(3) != 0 || mState.connectionsChanged;
    if (rebuild)
    {
        mState.connectionPoints.clear();
        // This city's own connections are gathered only after a change to them; those of the
        // neighbours are gathered on every rebuild.
        if (mState.connectionsChanged)
            _CollectOwnConnectionPoints();
        _CollectNeighborConnectionPoints();
    }
    // Runs with or without a rebuild, since the edge connections are built from whatever points
    // are stored. The flag is cleared only afterwards, once the change has been dealt with.
    BuildEdgeConnections(city);
    mState.connectionsChanged = false;
}

void cVYRRegionalCity::_CollectOwnConnectionPoints()
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    cIVYRNeighborsSimulator* neighbors = _Neighbors(app ? app->GetCity() : nullptr);
    if (!neighbors)
        return;
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        connection->GetPosition(x, z);
        // A connection yields a point only if an established city lies beyond it; one that leads
        // to empty land or an unstarted city is passed over.
        cIVYRRegionalCity* beyond = neighbors->GetNeighborCityAt(x, z);
        if (beyond && beyond->IsEstablished())
            mState.connectionPoints.push_back({connection->GetConnectionType(), x, z, false});
    }
}

void cVYRRegionalCity::_CollectNeighborConnectionPoints()
{
    cKWRefPtr<cIVYRApp> app = _RegionalCityApp();
    cIVYRNeighborsSimulator* neighbors = _Neighbors(app ? app->GetCity() : nullptr);
    if (!neighbors)
        return;
    cVYRRegionalCityList cities;
    neighbors->GetNeighborCities(cities);
    for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : cities)
    {
        cVYRConnectionRefList connections;
        neighbor->GetConnections(connections);
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
        {
            // A neighbour may also have connections to other cities, and only those that lead to
            // this one matter here.
            if (connection->GetNeighborCity() != static_cast<cIVYRRegionalCity*>(this))
                continue;
            Sint32 x = 0;
            Sint32 z = 0;
            connection->GetPosition(x, z);
            Sint32 tx = x;
            Sint32 tz = z;
            // The neighbour gives positions in its own terms, so they are translated before being
            // stored. The point is marked as coming from a neighbour, unlike those from
            // _CollectOwnConnectionPoints.
            neighbors->TranslateFromNeighbor(neighbor, x, z, tx, tz);
            mState.connectionPoints.push_back({connection->GetConnectionType(), tx, tz, true});
        }
    }
}

// The order and width of the fields here are the file format, and _ReadBody must match them step
// by step. Nothing in the record labels a field, so a field added or moved on one side alone
// shifts all that follow; a change of layout needs a new version and a branch for it in the
// reader.
bool cVYRRegionalCity::Write(cIKWWriteStream& stream)
{
    const sState& s = mState;
    stream.WriteUint16(kRecordVersion);
    for (Sint32 value : {s.location[0], s.location[1], s.size[0], s.size[1], s.population,
                         s.commercialJobs, s.industrialJobs})
        stream.WriteSint32(value);
    stream.WriteFloat32(s.residentialRatio);
    stream.WriteSint8(static_cast<Sint8>(s.auraFlag));
    stream.WriteUint8(static_cast<Uint8>(s.difficulty));
    VYRWriteBool(stream, s.connectionsChanged);
    stream.WriteUint32(s.cityId);
    for (Sint32 value : {s.auxPairA[0], s.auxPairA[1], s.auxPairB[0], s.auxPairB[1]})
        stream.WriteSint32(value);
    stream.WriteUint32(s.auxValue);
    stream.WriteUint8(s.established);
    for (const cPXString* text : {&s.cityName, &s.auxTextC, &s.mayorName, &s.auxTextD, &s.auxTextA,
                                  &s.auxTextB, &s.auxTextE})
        stream.WriteString(*text);
    stream.WriteFloat32(s.auxFloatPair[0]);
    stream.WriteFloat32(s.auxFloatPair[1]);
    stream.WriteFloat32(s.auxFloat);
    stream.WriteSint32(static_cast<Sint32>(s.tutorialId));
    _WriteValueMap(stream, s.sharedValues);
    _WriteValueMap(stream, s.usedValues);
    _WriteValueMap(stream, s.limitValues);
    stream.WriteUint32(kTaxRateCount);
    for (Float32 rate : s.taxRates)
        stream.WriteFloat32(rate);
    bool objectsWritten = true;
    stream.WriteUint32(static_cast<Uint32>(mConnections.size()));
    // The object is written before the earlier result is looked at, so one failure does not stop
    // the rest from being written. The count in front has already promised them all.
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        objectsWritten = _WriteObject(stream, connection) && objectsWritten;
    stream.WriteUint32(static_cast<Uint32>(s.connectionPoints.size()));
    for (const sVYRConnectionPoint& point : s.connectionPoints)
    {
        stream.WriteUint32(point.connectionType);
        stream.WriteSint32(point.x);
        stream.WriteSint32(point.z);
        VYRWriteBool(stream, point.fromNeighbor);
    }
    stream.WriteFloat64(s.funds);
    stream.WriteFloat64(s.auxDouble);
    stream.WriteSint32(static_cast<Sint32>(s.dealTotals.size()));
    for (const auto& [key, totals] : s.dealTotals)
    {
        stream.WriteSint32(key);
        // Field 3 goes before field 2 in the record, and the reader uses the same order. Sorting
        // the list on one side would swap the two totals that carry the deals.
        for (Uint32 field : {0u, 1u, 3u, 2u, 4u})
            stream.WriteFloat64(totals[field]);
    }
    // The set-aside deals form a second list, so a save made while they are apart does not lose
    // them.
    for (const cVYRNeighborDealList* deals : {&mDeals, &mSetAsideDeals})
    {
        stream.WriteSint32(static_cast<Sint32>(deals->size()));
        for (const cKWRefPtr<cIVYRNeighborDeal>& deal : *deals)
            objectsWritten = _WriteObject(stream, deal) && objectsWritten;
    }
    // The reader expects this block from version 12 on.
    stream.WriteUint32(static_cast<Uint32>(s.portPositions.size()));
    for (const auto& [key, points] : s.portPositions)
    {
        stream.WriteUint32(key);
        stream.WriteUint32(static_cast<Uint32>(points.size()));
        for (const sVYRPortPoint& point : points)
        {
            stream.WriteFloat32(point.x);
            stream.WriteFloat32(point.y);
            stream.WriteFloat32(point.z);
        }
    }
    // A failed object makes the result false even though the stream itself is still good.
    return objectsWritten && !stream.IsFailed();
}

bool cVYRRegionalCity::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Both newer and too old versions are refused before anything else is read.
    if (!stream.ReadUint16(&version) || version > kRecordVersion || version < kOldestRecordVersion)
        return false;
    // The record is read into copies, which replace the members only at the end. A record that is
    // refused halfway therefore leaves the city as it was.
    sState state = mState;
    cVYRConnectionRefList connections = mConnections;
    cVYRNeighborDealList deals = mDeals;
    if (!_ReadBody(stream, version, state, connections, deals) || stream.IsFailed())
        return false;
    // A city that is not established shows the localized default name in place of the one in the
    // record.
    if (!state.established)
        VYRLoadLocalizedText(state.cityName, kDefaultNameGroup, kDefaultNameInstance);
    cKWRefPtr<cIKWReadRecord> record;
    cIKWDBSegmentSaveFile* segment = nullptr;
    // Only a stream that belongs to a save file segment can offer names for the current language.
    // They are read after the record and the default name, so they come last and can replace both.
    if (stream.QueryInterface(kKWReadRecordIID, record.AsPPVoid()))
        segment = record->GetSegment();
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    if (segment && languages)
    {
        const Uint32 language = languages->GetCurrentLanguage();
        VYRReadStringRecord(segment->GetDBSegment(), kLocalCityNameGroup, language, state.cityName);
        VYRReadStringRecord(segment->GetDBSegment(), kLocalMayorNameGroup, language,
                            state.mayorName);
    }
    mState = std::move(state);
    mConnections = std::move(connections);
    mDeals = std::move(deals);
    return true;
}

// Reads the fields in the order of Write, with branches for older versions. On failure it returns
// at once and leaves its outputs partly filled, which is why Read passes copies. New connections
// and deals are added behind those already in the lists.
bool cVYRRegionalCity::_ReadBody(cIKWReadStream& stream, Uint16 version, sState& s,
                                 cVYRConnectionRefList& connectionList,
                                 cVYRNeighborDealList& dealList)
{
    Sint32* const integers[] = {&s.location[0], &s.location[1],    &s.size[0],       &s.size[1],
                                &s.population,  &s.commercialJobs, &s.industrialJobs};
    for (Sint32* value : integers)
        if (!stream.ReadSint32(value))
            return false;
    if (version >= 10)
    {
        Float32 ratio = 0.0f;
        if (!stream.ReadFloat32(&ratio))
            return false;
        // Version 10 holds a percentage and later ones a fraction, so 45 from version 10 becomes
        // 0.45. Versions before 10 have no ratio, and a half is assumed.
        s.residentialRatio = version >= 11 ? ratio : ratio * 0.01f;
    }
    else
        s.residentialRatio = 0.5f;
    Sint8 aura = 0;
    // The value for records before version 13, which do not hold a difficulty.
    Uint8 difficulty = 2;
    if (!stream.ReadSint8(&aura) || (version >= 13 && !stream.ReadUint8(&difficulty)))
        return false;
    s.auraFlag = static_cast<Uint8>(aura);
    // Several results from here on are not tested one by one; Read asks the stream at the end
    // whether it has failed.
    VYRReadBool(stream, s.connectionsChanged);
    stream.ReadUint32(&s.cityId);
    for (Sint32* value : {&s.auxPairA[0], &s.auxPairA[1], &s.auxPairB[0], &s.auxPairB[1]})
        stream.ReadSint32(value);
    stream.ReadUint32(&s.auxValue);
    if (!stream.ReadUint8(&s.established))
        return false;
    // A city not yet established keeps the difficulty it already has, such as the preference taken
    // by the constructor. The byte has been read in any case, so the stream stays in step.
    if (s.established)
        s.difficulty = difficulty;
    for (cPXString* text : {&s.cityName, &s.auxTextC, &s.mayorName, &s.auxTextD, &s.auxTextA,
                            &s.auxTextB, &s.auxTextE})
        if (!stream.ReadString(*text))
            return false;
    stream.ReadFloat32(&s.auxFloatPair[0]);
    stream.ReadFloat32(&s.auxFloatPair[1]);
    stream.ReadFloat32(&s.auxFloat);
    Sint32 tutorial = 0;
    if (!stream.ReadSint32(&tutorial))
        return false;
    s.tutorialId = VYRMapDefaultId(static_cast<Uint32>(tutorial));
    if (!_ReadValueMap(stream, s.sharedValues) || !_ReadValueMap(stream, s.usedValues) ||
        !_ReadValueMap(stream, s.limitValues))
        return false;
    Uint32 rates = 0;
    // More rates than the array holds would write past its end, so they are refused. Fewer are
    // accepted, and the remaining types keep the rates they had.
    if (!stream.ReadUint32(&rates) || rates > kTaxRateCount)
        return false;
    for (Uint32 i = 0; i < rates; ++i)
        if (!stream.ReadFloat32(&s.taxRates[i]))
            return false;
    Uint32 connections = 0;
    if (!stream.ReadUint32(&connections) || connections > kMaxListCount ||
        !_Fits(stream, connections, kConnectionRecordBytes))
        return false;
    for (Uint32 i = 0; i < connections; ++i)
    {
        cKWRefPtr<cIVYRNeighborConnection> connection = _NewRecordObject<cIVYRNeighborConnection>(
            kVYRNeighborConnectionCID, kVYRNeighborConnectionIID);
        // Without the object nothing can read its part of the record, and everything behind it
        // would be out of step, so the whole record is refused.
        if (!connection)
            return false;
        // It stays whatever its own read reports.
        connectionList.push_back(connection);
        _ReadObject(stream, connection);
        if (stream.IsFailed())
            return false;
    }
    Uint32 points = 0;
    if (!stream.ReadUint32(&points) || points > kMaxListCount ||
        !_Fits(stream, points, kConnectionPointBytes))
        return false;
    for (Uint32 i = 0; i < points; ++i)
    {
        sVYRConnectionPoint point{};
        stream.ReadUint32(&point.connectionType);
        stream.ReadSint32(&point.x);
        stream.ReadSint32(&point.z);
        if (!VYRReadBool(stream, point.fromNeighbor).IsOK())
            return false;
        s.connectionPoints.push_back(point);
    }
    stream.ReadFloat64(&s.funds);
    stream.ReadFloat64(&s.auxDouble);
    Sint32 totals = 0;
    // The sign is tested before the casts, which would turn a negative count into a huge one.
    if (!stream.ReadSint32(&totals) || totals < 0 || static_cast<Uint32>(totals) > kMaxListCount ||
        !_Fits(stream, static_cast<Uint32>(totals), kDealTotalBytes))
        return false;
    for (Sint32 i = 0; i < totals; ++i)
    {
        Sint32 key = 0;
        if (!stream.ReadSint32(&key))
            return false;
        // A key that the constructor has already set up is overwritten in place; another key gets
        // a new entry.
        tDealTotals& entry = s.dealTotals[key];
        for (Uint32 field : {0u, 1u, 3u, 2u, 4u})
            if (!stream.ReadFloat64(&entry[field]))
                return false;
    }
    // The set-aside deals of the record come back as deals.
    for (int list = 0; list < 2; ++list)
    {
        Sint32 deals = 0;
        if (!stream.ReadSint32(&deals) || deals < 0 || static_cast<Uint32>(deals) > kMaxListCount ||
            !_Fits(stream, static_cast<Uint32>(deals), kDealRecordBytes))
            return false;
        for (Sint32 i = 0; i < deals; ++i)
        {
            cKWRefPtr<cIVYRNeighborDeal> deal =
                _NewRecordObject<cIVYRNeighborDeal>(kVYRNeighborDealCID, kVYRNeighborDealIID);
            if (!deal)
                return false;
            // Unlike a connection, a deal that reports a failed read is dropped, and reading goes
            // on as long as the stream itself is good.
            if (_ReadObject(stream, deal))
            {
                // Each deal read from a record starts with the flag set; SetAsideCurrentCityDeals
                // clears it on those it leaves in mDeals.
                deal->SetFlag(kDealFlagCurrentCity, true);
                dealList.push_back(deal);
            }
            if (stream.IsFailed())
                return false;
        }
    }
    // Older records end here, and the city keeps whatever port positions it had.
    if (version < 12)
        return true;
    Uint32 ports = 0;
    // No fixed limit applies to ports: the count is checked against the bytes left, and where the
    // stream cannot tell, the loop ends at the first read that fails.
    if (!stream.ReadUint32(&ports) || !_Fits(stream, ports, kPortEntryBytes))
        return false;
    for (Uint32 i = 0; i < ports; ++i)
    {
        Uint32 key = 0;
        Uint32 count = 0;
        if (!stream.ReadUint32(&key) || !stream.ReadUint32(&count) ||
            !_Fits(stream, count, kPortPointBytes))
            return false;
        // The entry is made even when the count is 0, so a kind without points comes back as an
        // empty list.
        std::vector<sVYRPortPoint>& list = s.portPositions[key];
        for (Uint32 p = 0; p < count; ++p)
        {
            sVYRPortPoint point{};
            if (!stream.ReadFloat32(&point.x) || !stream.ReadFloat32(&point.y) ||
                !stream.ReadFloat32(&point.z))
                return false;
            list.push_back(point);
        }
    }
    return true;
}
