/*
 * Keeps the traffic simulation's state in step with a city: it builds that state when the city
 * starts, tears it down at the end, and in between turns game messages into updates. _OnInit reads
 * the city's size first, because the grids, border records, cell lists and cursors are all sized
 * from it, and mbLoaded decides how much saved state survives. DoMessage then passes lot, network,
 * border, budget and terrain changes to the code that handles them. Network class nodes hang in a
 * linked list on each cell and come from one shared pool, so they must be handed back through the
 * functions here.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr Uint32 kTrafficZurEvents[] = {kVYRZurBegin, kVYRZurNewMonth, kVYRZurNewDay};
// Each type listed here has its own case in DoMessage, so the two have to be changed together.
constexpr Uint32 kTrafficMessages[] = {
    kVYRMessageInsertOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessagePostCityInit,
    kMessageStateChanged,
    kKWMessageExemplarChanged,
    kVYRMessageNeighborConnectionAdded,
    kVYRMessageNeighborConnectionRemoved,
    kMessageTypeFundingPercentageChanged,
    kVYRMessageOrdinanceUpdated,
    kVYRMessageTerrainHeightsChanged,
    kVYRMessageWaterHeightsChanged,
    kVYRMessageLongTerrainOperationEnd,
};

constexpr Uint32 kTrafficBudgetGroup = 0xaa369059;
constexpr Uint32 kTrafficTextGroup = 0x6a3ff01c;
constexpr Uint32 kTrafficRoadName = 0x4a493b73;
constexpr Uint32 kTrafficTransitName = 0xea493b83;
// A department's line item: its number, its name and its funding mode (1 for the trips, whose
// cost the department's funding does not rescale).
struct sTrafficItem
{
    Uint32 number;
    Uint32 name;
    Uint32 mode;
};
constexpr sTrafficItem kTrafficRoadItems[] = {
    {1, 0xea8446be, 0}, {2, 0x2a8446da, 0}, {3, 0x2a8446df, 0}};
constexpr sTrafficItem kTrafficTransitItems[] = {
    {1, 0xea5f96e7, 0}, {2, 0x8a5f978c, 1}, {3, 0x6a8b0cfb, 0}};
// The items a loaded city may lack, with their department.
struct sTrafficLaterItem
{
    bool transit;
    sTrafficItem item;
};
// The numbers carry on from the three basic items, giving 4 to 6 in both departments. New
// departments get these items too, because _MakeDepartments walks this table after making the
// basic ones.
constexpr sTrafficLaterItem kTrafficLaterItems[] = {
    {true, {4, 0x2ab7ea93, 0}}, {true, {5, 0x8bce33e0, 0}},  {false, {4, 0xcbce33d5, 0}},
    {true, {6, 0x8bce33e1, 0}}, {false, {5, 0x0c3bf3c4, 1}}, {false, {6, 0xea5f96e7, 0}},
};

// Does nothing when the department hands back no item, so a refused item is simply left out.
void TrafficCreateItem(cVYRDepartmentBudget& department, const sTrafficItem& spec)
{
    if (cVYRLineItem* item = department.CreateLineItem(spec.number, false))
    {
        item->SetNameKey(kTrafficTextGroup, spec.name);
        item->SetFundingMode(spec.mode);
    }
}

constexpr Uint32 kTrafficSubwayFlag = 0x80000000;

// One block of the cell nodes' pool per node, 84 to a page.
cPXFixedSizePool& _TrafficNodePool()
{
    // Built on first use and shared by every simulator in the process. Nodes left in a cell list
    // when their simulator goes would stay taken here, which is why the destructor clears the
    // lists.
    static cPXFixedSizePool pool(
        sizeof(sVYRTrafficCellNode),
        cPXFixedSizePool::SmallestPageLog2(sizeof(sVYRTrafficCellNode), 84, 10), 84);
    return pool;
}

} // namespace

cVYRTrafficSimulator::cVYRTrafficSimulator()
{
    mLotRecords.reserve(100);
    mCellModeRecords.reserve(100);
    mTunnelLinks.reserve(100);
    mFerryTerminalsByEntry.reserve(100);
    mFerryTerminalsByExit.reserve(100);
    // A factor of 1 leaves costs unscaled, and below every travel type may load the network and
    // arrive. These are the values in force until _OnInit calls LoadTunables.
    for (Uint32 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
        mNetworkTypeCostFactor[t] = 1.0f;
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
        mTravelTypeLoadsNetwork[t] = mTravelTypeCanArrive[t] = true;
}

cVYRTrafficSimulator::~cVYRTrafficSimulator()
{
    // The cell lists hold plain pointers into the pool, so destroying the vectors alone would not
    // return the nodes. After _OnShutdown the lists are already empty and this does nothing.
    _ClearCellNodes();
}

// Adds no reference of its own, unlike CreatePathFinder, which hands its object over with one.
cIKWUnknown* cVYRTrafficSimulator::Create()
{
    return static_cast<cIVYRTrafficSimulator*>(new cVYRTrafficSimulator());
}

bool cVYRTrafficSimulator::QueryInterface(Uint32 iid, void** out)
{
    // Only the message target interface is answered here; other ids go on to the frame. The cast
    // matters because the pointer must be to that base, and the reference added belongs to the
    // caller.
    if (iid != kMessageTargetIID)
        return cVYRSimulatorFrame::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

// Runs for new and loaded cities alike. Members that are already set, such as the city, the
// finders and the cursors, are mostly kept, while the cell lists, connection records and border
// records are built afresh.
void cVYRTrafficSimulator::_OnInit()
{
    LoadTunables();
    mRegistrations.AddZurEvents(kTrafficZurEvents, "cVYRTrafficSimulator", kVYRZurModeEstablished);
    mRegistrations.AddMessages(kTrafficMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    // Without a city the counts are 0 and the largest cells are -1, so the tables below come out
    // empty and the rectangles hold no cell.
    mCellCountX = mpCity ? mpCity->GetCellCountX() : 0;
    mCellCountZ = mpCity ? mpCity->GetCellCountZ() : 0;
    mMaxCellX = mCellCountX - 1;
    mMaxCellZ = mCellCountZ - 1;
    // Sides 0 and 2 have one record per cell along z, sides 1 and 3 one per cell along x.
    mBorderRecords[0].assign(static_cast<size_t>(mCellCountZ), {});
    mBorderRecords[1].assign(static_cast<size_t>(mCellCountX), {});
    mBorderRecords[2].assign(static_cast<size_t>(mCellCountZ), {});
    mBorderRecords[3].assign(static_cast<size_t>(mCellCountX), {});
    if (!mpTrafficNetworkMap)
        mpTrafficNetworkMap =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    if (mbLoaded)
        _FitLoadedRecordToCity();
    _MakeGrids();
    // Flags read from a save are kept only in the city's own shape: cells are looked up by index.
    const size_t flagRows = static_cast<size_t>(mCellCountX + 2);
    // Two more than the city in each direction, which matches the span from cell -1 to cell
    // mCellCountX that the border cursor covers: 258 entries for 256 cells.
    const size_t flagColumns = static_cast<size_t>(mCellCountZ + 2);
    if (!mbLoaded || mCellFlags.size() != flagRows ||
        std::any_of(mCellFlags.begin(), mCellFlags.end(),
                    [flagColumns](const std::vector<Uint8>& row)
                    { return row.size() != flagColumns; }))
        mCellFlags.assign(flagRows, std::vector<Uint8>(flagColumns, 0));
    // Must come before the assign below, which overwrites the list heads and would leave their
    // nodes with nothing pointing at them.
    _ClearCellNodes();
    mCellClassEntries.assign(static_cast<size_t>(mCellCountX),
                             std::vector<sVYRTrafficCellNode*>(static_cast<size_t>(mCellCountZ)));
    // One record for each 16-bit value, whatever the city's size. Each is then put into its
    // starting state by the reset function.
    mCellConnections = std::make_unique<sVYRTrafficCellRecord[]>(65536);
    for (Uint32 i = 0; i < 65536; ++i)
        VYRResetTrafficCellRecord(mCellConnections[i]);
    if (!mpRandom)
        mpRandom = std::make_unique<cPXMersenneTwister>(PXGetCurrentTime());
    _MakeDepartments();
    // A saved cursor goes on where it stood, unless it would step off the city or not at all.
    if (mpScanCursor &&
        (mpScanCursor->step < 1 || mpScanCursor->startX < 0 || mpScanCursor->startZ < 0 ||
         mpScanCursor->endX > mMaxCellX || mpScanCursor->endZ > mMaxCellZ ||
         mpScanCursor->x < mpScanCursor->startX || mpScanCursor->z < mpScanCursor->startZ))
        mpScanCursor.reset();
    if (!mpScanCursor)
    {
        // The new cursor starts at cell 0, 0 with step 1 and ends at the last cell of the city,
        // inclusive.
        mpScanCursor = std::make_unique<sVYRTrafficRectWalker>();
        *mpScanCursor = {0, 0, 0, 1, 0, 0, mMaxCellX, mMaxCellZ};
    }
    if (!mbLoaded)
    {
        mStage = 0;
        mbDirtyRectValid = 0;
    }
    for (auto& finder : mpPathFinders)
        if (!finder)
        {
            cIVYRTrafficPathFinder* made = nullptr;
            // The finder arrives holding one reference. The member has to take its own before that
            // one is released, or the count would fall from 1 to 0 and destroy the finder.
            if (CreatePathFinder(&made))
                finder = static_cast<cVYRTrafficPathFinder*>(made);
            // The creation's reference passes to the member.
            if (made)
                made->Release();
            // A finder made just now has no earlier search to go on with, so the flag is cleared.
            // When the first finder already exists, the flag keeps its value.
            if (&finder == &mpPathFinders[0])
                mRouting.keepSearch = 0;
        }
    // These are plain pointers that hold no reference. They are set again on each init, and
    // _OnShutdown clears mRouting before it lets the finders go.
    mRouting.finders[0] = mpPathFinders[0].get();
    mRouting.finders[1] = mpPathFinders[1].get();
    if (!mpLotIterator)
        if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
            mpLotIterator = lots->NewLotIterator();
    // Unlike the scan cursor, this one also takes in the ring of cells just outside the city: -1
    // to 256 for 256 cells.
    if (!mpBorderCursor)
    {
        mpBorderCursor = std::make_unique<sVYRTrafficRectWalker>();
        *mpBorderCursor = {0, -1, -1, 1, -1, -1, mCellCountX, mCellCountZ};
    }
    mbTripSourceCursor = true;
    ResetTripSourceCursor();
    mbPathFinderReset = true;
    // A loaded city keeps the totals it was saved with; a new one starts its three kinds at zero.
    if (!mbLoaded)
        for (Uint32 k = 0; k < 3; ++k)
            mLotCapacityTotals[k] = mTripsAttempted[k] = mTripsRouted[k] = 0;
    mpDefaultBorderHolder = new cKWPropertyHolder();
    // Gives the default holder the largest Uint32 as its value for kind 3.
    SetLotCapacityValue(mpDefaultBorderHolder.get(), 3, 0xFFFFFFFF);
    if (!mpWaterPathFinder)
        mpWaterPathFinder = std::make_unique<cVYRWaterPathFinder>();
    // Runs on each init, even for a finder kept from before, because _OnShutdown shuts the finder
    // down without destroying it and the next city may differ in size.
    mpWaterPathFinder->Init(mCellCountX, mCellCountZ);
    mNextIncidentTime = 0;
    mpIncidentTimer = std::make_unique<cPXTimer>(cPXTimer::kSeconds);
    mpIncidentTimer->Start();
}

// The number passed with each grid is its cell size: 4 for the coarse grids, 1 for those with an
// entry per city cell, and the tuned size for the two volume grids. A grid added here also needs
// releasing in _OnShutdown, where each has its place in a list by element type.
void cVYRTrafficSimulator::_MakeGrids()
{
    const Sint32 volumeCells = static_cast<Sint32>(mTrafficGridCellSize);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpTrafficVolumeByteGrid, volumeCells,
                                         kVYRTrafficVolumeByteGridID);
    VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpTrafficVolumeGrid, volumeCells,
                                           kVYRTrafficVolumeGridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCoarseGridA, 4, kVYRCoarseGridAID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCoarseTrafficGrid, 4, kVYRCoarseTrafficGridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCellByteGridA, 1, kVYRCellByteGridAID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCommuteTimeGrid, 1, kVYRCommuteTimeGridID);
    // The ids run on from kVYRModeVolumeGridID, one per network class, so that whole range has to
    // stay free of other grids.
    for (Uint32 i = 0; i < kVYRNetworkClassCount; ++i)
        VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpModeVolumeGrids[i], 1, kVYRModeVolumeGridID + i);
    VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpFloatGridC, 1, kVYRFloatGridCID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCongestionByteGrid, 1, kVYRCongestionByteGridID);
    VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpCongestionRatioGrid, 1, kVYRCongestionRatioGridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpLotEntryTypeGrid, 1, kVYRLotEntryTypeGridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint32>>(mpLotKeyGrid, 1, kVYRLotKeyGridID);
}

// Returns null when there is no budget simulator or it gives no department. A department that
// already exists is reused, but its name and funding limit are set again.
cVYRDepartmentBudget* cVYRTrafficSimulator::_MakeDepartment(Uint32 id, Uint32 nameInstance,
                                                            Float32 costFactor)
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    cVYRDepartmentBudget* department =
        budget ? budget->GetOrCreateDepartmentBudget(id, kTrafficBudgetGroup) : nullptr;
    if (!department)
        return nullptr;
    department->SetNameKey(kTrafficTextGroup, nameInstance);
    department->SetMaximumFundingFraction(&costFactor);
    return department;
}

// A department pointer that is already set skips the naming and the basic items, and goes straight
// to the check for later ones. One that could not be had stays null and is tried again at the next
// call.
void cVYRTrafficSimulator::_MakeDepartments()
{
    if (!mpRoadDepartment)
    {
        mpRoadDepartment =
            _MakeDepartment(kVYRRoadDepartmentID, kTrafficRoadName, mRoadDepartmentCostFactor);
        if (mpRoadDepartment)
            for (const sTrafficItem& item : kTrafficRoadItems)
                TrafficCreateItem(*mpRoadDepartment, item);
    }
    if (!mpTransitDepartment)
    {
        mpTransitDepartment = _MakeDepartment(kVYRTransitDepartmentID, kTrafficTransitName,
                                              mTransitDepartmentCostFactor);
        if (mpTransitDepartment)
            for (const sTrafficItem& item : kTrafficTransitItems)
                TrafficCreateItem(*mpTransitDepartment, item);
    }
    for (const sTrafficLaterItem& later : kTrafficLaterItems)
    {
        cVYRDepartmentBudget* department =
            later.transit ? mpTransitDepartment.get() : mpRoadDepartment.get();
        // The lookup by number keeps existing items from being made twice. A transit department
        // that holds items 1 to 4 gets only 5 and 6.
        if (department && !department->GetLineItem(later.item.number))
            TrafficCreateItem(*department, later.item);
    }
}

// Undoes _OnInit so that the same object can be started again. Most pointers must end up null,
// because _OnInit makes many of its parts only when it finds none.
void cVYRTrafficSimulator::_OnShutdown()
{
    mpTrafficNetworkMap.Reset();
    mpCity.Reset();
    // The grids are grouped by element type, since the pointers in one braced list must all have
    // the same type.
    for (auto* grid :
         {&mpTrafficVolumeByteGrid, &mpCoarseGridA, &mpCoarseTrafficGrid, &mpCellByteGridA,
          &mpCommuteTimeGrid, &mpCongestionByteGrid, &mpLotEntryTypeGrid})
        VYRReleaseZurGrid(*grid);
    for (auto* grid : {&mpTrafficVolumeGrid, &mpFloatGridC, &mpCongestionRatioGrid})
        VYRReleaseZurGrid(*grid);
    for (auto& grid : mpModeVolumeGrids)
        VYRReleaseZurGrid(grid);
    VYRReleaseZurGrid(mpLotKeyGrid);
    // The nodes go back to the pool while the lists still point at them. Clearing the table
    // afterwards leaves it with no rows, so FindCellClassEntry finds nothing from then on.
    _ClearCellNodes();
    mCellClassEntries.clear();
    mCellConnections.reset();
    mpRandom.reset();
    mpRoadDepartment.Reset();
    mpTransitDepartment.Reset();
    mRouting = {};
    for (auto& finder : mpPathFinders)
        finder.Reset();
    mpScanCursor.reset();
    mpBorderCursor.reset();
    // The next init treats the city as new unless a load sets this again.
    mbLoaded = false;
    // The iterator is ended through its own Destroy call. The pointer is then cleared so that
    // _OnInit asks for a new one.
    if (mpLotIterator)
        mpLotIterator->Destroy();
    mpLotIterator = nullptr;
    mbTripSourceCursor = false;
    mTripConnections.clear();
    mNeighborHolders.clear();
    mpDefaultBorderHolder.Reset();
    mpIncidentTimer.reset();
    if (mpWaterPathFinder)
        mpWaterPathFinder->Shutdown();
}

// Fails when there is no water path finder. The value the finder writes to nodes is dropped, so
// callers get only the route and whether one was found.
bool cVYRTrafficSimulator::FindWaterPath(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                         cVYRTrafficPathRecord& route)
{
    Uint32 nodes = 0;
    return mpWaterPathFinder &&
           mpWaterPathFinder->FindWaterPath(x1, z1, x2, z2, nodes, &route, nullptr);
}

// Leaves each head null, so calling it again is harmless. Free only returns the block and runs no
// destructor, so the node type must not gain members that need one.
void cVYRTrafficSimulator::_ClearCellNodes()
{
    for (auto& row : mCellClassEntries)
        for (sVYRTrafficCellNode*& head : row)
            while (head)
            {
                // The link lies inside the block being freed, so it is read first.
                sVYRTrafficCellNode* next = head->next;
                _TrafficNodePool().Free(head);
                head = next;
            }
}

sVYRTrafficCellNode* cVYRTrafficSimulator::FindCellClassEntry(Uint32 networkClass, Sint32 x,
                                                              Sint32 z) const
{
    // Nothing is filed outside the grid, nor once the city has gone.
    if (x < 0 || z < 0 || static_cast<size_t>(x) >= mCellClassEntries.size() ||
        static_cast<size_t>(z) >= mCellClassEntries[static_cast<size_t>(x)].size())
        return nullptr;
    // A cell holds at most one node per class, because GetOrAddCellClassEntry looks for an
    // existing one before it adds, so the first match is the only one.
    for (sVYRTrafficCellNode* node = mCellClassEntries[x][z]; node; node = node->next)
        if (node->networkClass == networkClass)
            return node;
    return nullptr;
}

// Does not check the cell, unlike FindCellClassEntry: x and z must lie in the city and the table
// must be built. Returns null when the pool has no block to give.
sVYRTrafficCellNode* cVYRTrafficSimulator::GetOrAddCellClassEntry(Uint32 networkClass, Sint32 x,
                                                                  Sint32 z)
{
    sVYRTrafficCellNode** link = &mCellClassEntries[x][z];
    // Walks the addresses of the links rather than the nodes. When the class is not found, link is
    // left at the empty slot at the end of the list, which is where the new node is hung.
    for (; *link; link = &(*link)->next)
        if ((*link)->networkClass == networkClass)
            return *link;
    void* block = _TrafficNodePool().Allocate();
    if (!block)
        return nullptr;
    auto* node = new (block) sVYRTrafficCellNode{};
    // Stored in eight bits, while lookups compare the full argument. A class must therefore be
    // below 256: 256 would be filed as 0 and not found again.
    node->networkClass = static_cast<Uint8>(networkClass);
    *link = node;
    return node;
}

// Working on the link itself lets the first node and later ones be unlinked in the same way. A
// class that is not there changes nothing, but the cell must lie inside the table.
void cVYRTrafficSimulator::RemoveCellClassEntry(Uint32 networkClass, Sint32 x, Sint32 z)
{
    for (sVYRTrafficCellNode** link = &mCellClassEntries[x][z]; *link; link = &(*link)->next)
        if ((*link)->networkClass == networkClass)
        {
            sVYRTrafficCellNode* node = *link;
            *link = node->next;
            _TrafficNodePool().Free(node);
            // The walk has to stop here, since link may now be null and the loop's step would read
            // through it.
            return;
        }
}

void cVYRTrafficSimulator::ClearCellNodeComponents()
{
    mComponentsReset = 1;
    // The nodes stay filed and only their component ids go back to 0. The inner loop moves a copy
    // of each head, so the lists themselves are untouched.
    for (auto& row : mCellClassEntries)
        for (sVYRTrafficCellNode* node : row)
            for (; node; node = node->next)
                for (Uint16& id : node->componentId)
                    id = 0;
}

// Answers true for each message, including types it does not know, except a new day, where
// OnNewDay's result is passed on.
bool cVYRTrafficSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            OnPostCityInit();
            break;
        case kVYRMessageZurBegin:
            mbNetworkChanged = 1;
            break;
        case kVYRMessageZurNewDay:
            return OnNewDay();
        case kVYRMessageZurNewMonth:
            MonthlyNetworkUpdate();
            break;
        case kMessageTypeFundingPercentageChanged:
            if (message->GetData2() == kVYRTransitDepartmentID)
                OnTransitFundingChanged();
            break;
        case kVYRMessageOrdinanceUpdated:
            RebuildTripModeShares();
            break;
        // Other exemplars change too, so the tunables are read again only when both group and
        // instance match the traffic tuning.
        case kKWMessageExemplarChanged:
            if (message->GetData1() == kVYRTrafficTuningGroup &&
                message->GetData2() == kVYRTrafficTuningInstance)
                LoadTunables();
            break;
        case kVYRMessageNeighborConnectionAdded:
            RegisterBorderConnection(message->GetData1(), static_cast<Sint32>(message->GetData2()),
                                     static_cast<Sint32>(message->GetData3()));
            break;
        case kVYRMessageNeighborConnectionRemoved:
            UnregisterBorderConnection(message->GetData1(),
                                       static_cast<Sint32>(message->GetData2()),
                                       static_cast<Sint32>(message->GetData3()));
            break;
        case kMessageStateChanged:
            _OnStateChanged(message);
            break;
        // The first cell is moved back by one and the last is passed as it is: a word of
        // 0x000A000C marks cells 9 to 12. A change that starts at cell 0 passes -1.
        case kVYRMessageTerrainHeightsChanged:
        case kVYRMessageWaterHeightsChanged:
            // Each word holds a first (high half) and a last (low half) cell.
            if (mpWaterPathFinder)
                mpWaterPathFinder->MarkDirty(static_cast<Sint32>(message->GetData1() >> 16) - 1,
                                             static_cast<Sint32>(message->GetData2() >> 16) - 1,
                                             static_cast<Sint32>(message->GetData1() & 0xFFFF),
                                             static_cast<Sint32>(message->GetData2() & 0xFFFF));
            break;
        // Height changes only mark areas; the rebuild waits for this message, so a long operation
        // with many changes leads to one rebuild at its end.
        case kVYRMessageLongTerrainOperationEnd:
            if (mpWaterPathFinder)
                mpWaterPathFinder->RebuildDirty();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            if (message->GetData3() == kVYROccupantTypeNetwork)
                _OnNetworkOccupant(message, message->GetType() == kVYRMessageInsertOccupant);
            break;
        default:
            break;
    }
    return true;
}

// Objects that are not lots are ignored. A 3 in the first data word drops the lot, a 3 in the
// second files it, and other changes do nothing. The first word is tested first.
void cVYRTrafficSimulator::_OnStateChanged(cIKWMessage* message)
{
    cIKWUnknown* object = message->GetObject2();
    cKWRefPtr<cIVYRLot> lot;
    if (!object || !object->QueryInterface(kVYRLotIID, lot.AsPPVoid()) || !lot)
        return;
    if (message->GetData1() == 3)
        RemoveTrafficLot(lot.get());
    else if (message->GetData2() == 3)
        AddTrafficLot(lot.get());
}

void cVYRTrafficSimulator::_OnNetworkOccupant(cIKWMessage* message, bool inserted)
{
    auto* occupant = message->GetDataAs<cIVYROccupant>(1);
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece)
        return;
    if (piece->CarriesNetworkType(6))
        OnRoadPieceChanged(piece.get(), inserted, 6);
    if (piece->CarriesNetworkType(0))
        OnRoadPieceChanged(piece.get(), inserted, 0);
    // Types 6 and 0 above are each reported on their own, but of these four only the first match
    // in this order is. A piece that carries 0, 3 and 2 is reported for 0 and 3.
    for (Uint32 type : {10u, 3u, 2u, 12u})
        if (piece->CarriesNetworkType(type))
        {
            OnRoadPieceChanged(piece.get(), inserted, type);
            break;
        }
    if (piece->CarriesNetworkType(1))
        OnRailPieceChanged(piece.get(), inserted);
    // Pieces with the top flag bit set are left out, even though they carry type 7.
    if (piece->CarriesNetworkType(7) && !piece->HasAnyFlag(kTrafficSubwayFlag))
        OnSubwayPieceChanged(inserted);
    if (piece->HasAnyFlag(kVYRTransportTypeMask))
    {
        cKWRefPtr<cIKWUnknown> tunnel;
        if (piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()) && tunnel)
            OnTunnelChanged(piece.get(), inserted);
        Float32 position[3] = {};
        if (cIVYROccupant* asOccupant = piece->AsOccupant())
            asOccupant->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        if (mpCity)
            mpCity->WorldToCell(position[0], position[2], x, z);
        // A removed piece takes its cell's turn counts with it, for both directions and each
        // travel type. The key must be put together exactly as in AddTurnCount, or the old counts
        // would stay.
        if (!inserted)
            for (Uint32 direction = 0; direction < 2; ++direction)
                for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
                    mCellModeRecords.erase(direction << 24 | t << 16 |
                                           static_cast<Uint32>(VYRTrafficCellKey(x, z)));
        RebuildCellConnections(x, z, x, z);
    }
    // Set for any network piece that gets this far, even if none of the types above matched.
    mbNetworkChanged = 1;
}

// The finder's count starts at 0, so the AddRef gives the caller the one reference it must
// release. The finder keeps only a plain pointer back to this simulator, so neither holds the
// other alive in a circle.
bool cVYRTrafficSimulator::CreatePathFinder(cIVYRTrafficPathFinder** out)
{
    auto* finder = new cVYRTrafficPathFinder();
    finder->AddRef();
    finder->Init();
    finder->SetOwner(this);
    *out = finder;
    return true;
}

void cVYRTrafficSimulator::AddTurnCount(Uint32 travelType, Sint32 x, Sint32 z, bool returning,
                                        Uint32 from, Uint32 to, Uint32 count)
{
    // Besides keeping the index below inside the 16 counters, this keeps the travel type within
    // its own bits of the key.
    if (travelType >= kVYRTravelTypeCount || from > 3 || to > 3)
        return;
    // The direction sits from bit 24, the travel type from bit 16 and the cell below them. Travel
    // type 5 on a return trip gives 0x01050000 combined with the cell's key.
    const Uint32 key = static_cast<Uint32>(returning ? 1 : 0) << 24 | travelType << 16 |
                       static_cast<Uint32>(VYRTrafficCellKey(x, z));
    // Four entry sides by four exit sides, so a turn from side 2 to side 3 is counter 11. The
    // first turn for a key creates its record.
    Uint16& turns = mCellModeRecords[key].turns[from * 4 + to];
    // The count stops at 65535 instead of wrapping: 65000 plus 1000 stays at 65535. Capping count
    // before the addition matters as well, since 1 plus 0xFFFFFFFF would wrap to 0 in 32 bits.
    turns =
        static_cast<Uint16>(std::min<Uint32>(0xFFFFu, turns + std::min<Uint32>(count, 0xFFFFu)));
}

// Without a message server or a message, nothing is sent and the caller is not told. The simulator
// travels both as the first data pointer and as the second object, so a receiver can read it from
// either.
void cVYRTrafficSimulator::_Post(Uint32 type)
{
    cKWRefPtr<cIKWMessageServer> server;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!GetMessageServer(server) || !message)
        return;
    message->SetDataPointer(1, static_cast<cIVYRTrafficSimulator*>(this));
    message->SetObject2(static_cast<cIVYRTrafficSimulator*>(this));
    server->MessagePost(message.get(), false);
}
