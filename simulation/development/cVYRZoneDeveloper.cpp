/*
 * Keeps the city's lots in two structures at once, a grid giving the lot that covers each cell and
 * a list giving the order in which lots are walked, so adding or removing a lot has to touch both.
 * Init gathers the city's subsystems and either makes an empty grid or fits one that Read filled
 * from a save, and only then registers for messages. From there messages drive the work: a network
 * piece landing on a lot removes it and lays residential, commercial or industrial land out again,
 * then dead-end streets or rail crossings are joined. Shutdown undoes Init in an order that stops
 * the messages first and drops the subsystems last.
 */
#include "simulation/development/cVYRZoneDeveloper.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/cVYRCity.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <set>

namespace
{

constexpr Uint32 kZoneDeveloperRandomSalt = 0x2c6e91b5;
// A network piece carrying any of these bits neither removes a lot nor joins streets or crossings:
// _OnInsertOccupant returns before both.
constexpr Uint32 kZoneInsertIgnoredFlags = 0x80200090;

} // namespace

// An iterator over the lot list; the developer steps it past lots it unlinks.
class cVYRZoneDeveloper::cLotIterator final : public cIVYRLotListIterator
{
public:
    // Does not enter itself in mLotIterators; NewLotIterator does that, and without the entry
    // _UnlinkLot could not step it off an erased lot.
    cLotIterator(cVYRZoneDeveloper& owner, tLotList::iterator start) : mOwner(owner), current(start)
    {
    }
    bool Next(cIVYRLot*& out) override
    {
        // At the end the caller's pointer is left as it was, so only the return value tells that
        // the walk is over.
        if (current == mOwner.mLots.end())
            return false;
        // Steps on before handing the lot out, so the caller may remove the lot it just received
        // without disturbing the walk. No reference is added for the caller.
        out = *current++;
        return true;
    }
    void Rewind() override { current = mOwner.mLots.begin(); }
    void Destroy() override
    {
        // The entry has to go before the object does, or the next _UnlinkLot would write through a
        // freed iterator.
        mOwner.mLotIterators.remove(this);
        delete this;
    }

    cVYRZoneDeveloper& mOwner;
    tLotList::iterator current;
};

cVYRZoneDeveloper::cVYRZoneDeveloper() : mRandom(PXGetCurrentTime() ^ kZoneDeveloperRandomSalt) {}

cVYRZoneDeveloper::~cVYRZoneDeveloper()
{
    // Iterators still out are put at the end, so a walk resumed while the lots below are released
    // finds nothing.
    for (cLotIterator* iterator : mLotIterators)
        iterator->current = mLots.end();
    // Lots read but never shut down, or no longer in the grid, still hold the list's reference.
    for (cIVYRLot* lot : mLots)
        lot->Release();
}

cIKWUnknown* cVYRZoneDeveloper::Create()
{
    // Goes through the same base that QueryInterface returns for kKWUnknownIID, so both give the
    // same address for one object.
    return static_cast<cIVYRZoneDeveloperControl*>(new cVYRZoneDeveloper());
}

bool cVYRZoneDeveloper::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRZoneDeveloperControlIID)
        *out = static_cast<cIVYRZoneDeveloperControl*>(this);
    else if (iid == kVYRZoneDeveloperIID)
        *out = static_cast<cIVYRZoneDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    // Only a successful query takes a reference; an unknown id returns earlier and leaves out
    // untouched.
    AddRef();
    return true;
}

Uint32 cVYRZoneDeveloper::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Shutting down lets go of references to this object: they only count down now.
    mRefCount = 2;
    // A balanced AddRef and Release made during this call move the count 2, 3, 2 and take the
    // early return above, so the object is not deleted twice.
    Shutdown();
    delete this;
    return 0;
}

// ---- Life

bool cVYRZoneDeveloper::Init()
{
    // A repeated Init does nothing. One that failed keeps what it had found, and since each lookup
    // below is skipped when its pointer is set, the next call goes on from the missing piece.
    if (mbInitialized)
        return true;
    mZoomLevel = 0;
    // A missing lot developer does not stop Init, unlike the subsystems looked up below.
    mpLotDeveloper = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    // The current view transform stands for the city view's camera: only its zoom is read.
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        mZoomLevel = view->zoomIndex;
    if (!mpBuildingDevelopment)
    {
        mpBuildingDevelopment = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        if (!mpBuildingDevelopment)
            return false;
    }
    if (!mpCity)
    {
        mpCity = VYRGetCity();
        if (!mpCity)
            return false;
        // The size is read only when the city is first taken; the grid below is made or fitted
        // from these two counts.
        mCellsX = mpCity->GetCellCountX();
        mCellsZ = mpCity->GetCellCountZ();
    }
    if (!mpOccupantManager)
    {
        mpOccupantManager =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        if (!mpOccupantManager)
            return false;
    }
    if (!mpTerrain)
    {
        mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        if (!mpTerrain)
            return false;
    }
    if (!mpTrafficSimulator)
    {
        mpTrafficSimulator =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
        if (!mpTrafficSimulator)
            return false;
    }
    if (!mpZoneManager)
    {
        mpZoneManager = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
        if (!mpZoneManager)
            return false;
    }

    // An empty grid means no save filled it. Counts are held at 0 or above before the cast, since
    // a negative one would turn into a huge size_t.
    if (mLotGrid.empty())
        mLotGrid.assign(static_cast<size_t>(std::max(mCellsX, 0)),
                        std::vector<cIVYRLot*>(static_cast<size_t>(std::max(mCellsZ, 0)), nullptr));
    else
    {
        // A grid read before the city knew its size keeps only the cells the city has.
        const size_t columns = static_cast<size_t>(std::max(mCellsX, 0));
        const size_t rows = static_cast<size_t>(std::max(mCellsZ, 0));
        if (mLotGrid.size() != columns || mLotGrid[0].size() != rows)
        {
            // Copies the overlap of both sizes: a 128 by 128 grid in a 64 by 64 city keeps cells 0
            // to 63 each way, while a smaller grid gets null in its new cells. Lots left without a
            // cell are dropped from the list just below.
            std::vector<std::vector<cIVYRLot*>> fitted(columns,
                                                       std::vector<cIVYRLot*>(rows, nullptr));
            for (size_t x = 0; x < std::min(columns, mLotGrid.size()); ++x)
                for (size_t z = 0; z < std::min(rows, mLotGrid[x].size()); ++z)
                    fitted[x][z] = mLotGrid[x][z];
            mLotGrid = std::move(fitted);
        }
        // Comes after the fitting and before the lots' Init, so lots that lost every valid cell
        // are gone before any lot is initialised.
        _DropMisplacedLots();
        _ForEachAnchoredLot([](cIVYRLot* lot) { lot->Init(); });
    }

    if (!mpStatusGrid)
    {
        void* raw = nullptr;
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kVYRZurGridUint16CID, kVYRZurGridIID, &raw);
        // The void pointer was asked for as kVYRZurGridIID, so it has to become that interface
        // first; casting it straight to the 16-bit grid could give a wrong address.
        mpStatusGrid.Attach(static_cast<cIVYRZurGridUint16*>(static_cast<cIVYRZurGrid*>(raw)));
        if (mpStatusGrid)
        {
            mpStatusGrid->Init();
            mpStatusGrid->SetCellSize(4);
            mpStatusGrid->SetGridID(kVYRZoneStatusGridID);
        }
    }

    _FillPreviewPieces();

    if (!mpMessageServer)
    {
        // The last step that can fail, so an Init stopped by a missing subsystem leaves no message
        // target registered.
        mpMessageServer = KWGetCachedMessageServer();
        if (!mpMessageServer)
            return false;
        cIKWMessageTarget* target = this;
        mpMessageServer->AddTarget(target, kVYRMessageInsertOccupant);
        mpMessageServer->AddTarget(target, kVYRMessagePostCityInit);
        mpMessageServer->AddTarget(target, kVYRMessageViewZRChange3);
    }
    _RegisterCheatCodes(true);
    mbInitialized = true;
    return true;
}

bool cVYRZoneDeveloper::Shutdown()
{
    if (!mbInitialized)
    {
        // An Init that stopped short still holds what it took, the city among them.
        _ReleaseSubsystems();
        return true;
    }
    // Cleared before the teardown, so a Shutdown entered again from the calls below does not run
    // it a second time.
    mbInitialized = false;
    _RegisterCheatCodes(false);
    // The three targets go before the lots, so nothing that removing lots sets off can come back
    // through DoMessage as one of these messages.
    if (mpMessageServer)
    {
        cIKWMessageTarget* target = this;
        mpMessageServer->RemoveTarget(target, kVYRMessageInsertOccupant);
        mpMessageServer->RemoveTarget(target, kVYRMessagePostCityInit);
        mpMessageServer->RemoveTarget(target, kVYRMessageViewZRChange3);
        mpMessageServer.Reset();
    }
    mPreviewPieces.clear();
    // A lot of several cells goes at its first cell; its other cells are empty by then.
    for (size_t x = 0; x < mLotGrid.size(); ++x)
        for (size_t z = 0; z < mLotGrid[x].size(); ++z)
            if (cIVYRLot* lot = mLotGrid[x][z])
                RemoveLot(lot);
    mLotGrid.clear();
    for (cKWRefPtr<cIVYRNetworkPlacementTool>* tool : {&mpDirtRoadTool, &mpStreetTool, &mpRoadTool})
    {
        if (*tool)
            (*tool)->Shutdown();
        tool->Reset();
    }
    if (mpStatusGrid)
        mpStatusGrid->Shutdown();
    mpStatusGrid.Reset();
    _ReleaseSubsystems();
    return true;
}

void cVYRZoneDeveloper::_ReleaseSubsystems()
{
    // With these pointers null, a later Init looks each subsystem up again and rereads the city's
    // size.
    mpZoneManager.Reset();
    mpTrafficSimulator.Reset();
    mpTerrain.Reset();
    mpOccupantManager.Reset();
    mpCity.Reset();
    mpBuildingDevelopment.Reset();
    mpLotDeveloper.Reset();
}

void cVYRZoneDeveloper::_RegisterCheatCodes(bool add)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    cIKWMessageTarget* target = this;
    if (!add)
    {
        // Removal goes by what was registered, not by the developer flag, so the codes are taken
        // back even if the flag has changed since.
        if (cheats && mbCheatsRegistered)
            for (Uint32 code : {kCheatPlaceLotConfigurations, kCheatPlaceBuildingTypes})
            {
                cheats->RemoveNotificationTarget(target, code);
                cheats->UnregisterCheatCode(code);
            }
        mbCheatsRegistered = false;
        return;
    }
    const cIVYRApp* app = VYRGetCachedApp();
    // The codes exist only while the application's developer flag is set, and a second call does
    // not register them twice.
    if (!cheats || !app || !app->GetDeveloperFlag() || mbCheatsRegistered)
        return;
    cheats->RegisterCheatCode(kCheatPlaceLotConfigurations, cPXString("TidePitFern"));
    cheats->AddNotificationTarget(target, kCheatPlaceLotConfigurations);
    cheats->RegisterCheatCode(kCheatPlaceBuildingTypes, cPXString("HulkBaySandpiper"));
    cheats->AddNotificationTarget(target, kCheatPlaceBuildingTypes);
    mbCheatsRegistered = true;
}

void cVYRZoneDeveloper::_ForEachAnchoredLot(void (*visit)(cIVYRLot*))
{
    // Relies on GetLot with true giving a lot at one of its cells only. Reading mLotGrid directly
    // would visit a 3 by 2 lot six times.
    for (size_t x = 0; x < mLotGrid.size(); ++x)
        for (size_t z = 0; z < mLotGrid[x].size(); ++z)
            if (cIVYRLot* lot = GetLot(static_cast<Sint32>(x), static_cast<Sint32>(z), true))
                visit(lot);
}

void cVYRZoneDeveloper::_DropMisplacedLots()
{
    // A saved cell may name a lot whose rectangle lies elsewhere: the cell is emptied, and a lot
    // left in no cell leaves the list, so that removing lots never frees one twice.
    std::set<cIVYRLot*> placed;
    for (size_t x = 0; x < mLotGrid.size(); ++x)
        for (size_t z = 0; z < mLotGrid[x].size(); ++z)
            if (cIVYRLot* lot = mLotGrid[x][z])
            {
                // The corners are inclusive: with a rectangle from (10,10) to (11,12), cell
                // (11,12) stays and cell (12,10) is emptied. Each cell is judged alone, so a lot
                // keeps its good cells when a stray one is cleared.
                Sint32 x1, z1, x2, z2;
                lot->GetCellRect(x1, z1, x2, z2);
                const Sint32 cx = static_cast<Sint32>(x), cz = static_cast<Sint32>(z);
                if (cx < x1 || cx > x2 || cz < z1 || cz > z2)
                    mLotGrid[x][z] = nullptr;
                else
                    placed.insert(lot);
            }
    for (auto it = mLots.begin(); it != mLots.end();)
    {
        // Steps on first, because _UnlinkLot may erase the node the loop stands on.
        cIVYRLot* lot = *it++;
        if (!placed.count(lot))
        {
            // Goes through _UnlinkLot rather than erasing here, so the lot count and the iterators
            // follow; the Release then gives back the list's reference.
            _UnlinkLot(lot);
            lot->Release();
        }
    }
}

void cVYRZoneDeveloper::_OnPostCityInit()
{
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    // Pairs each tool member with the network type it is fetched by. A tool already held is kept,
    // so a repeated message does not fetch or initialise it again.
    const std::pair<cKWRefPtr<cIVYRNetworkPlacementTool>*, Uint32> tools[] = {
        {&mpStreetTool, 3}, {&mpDirtRoadTool, 11}, {&mpRoadTool, 0}};
    for (const auto& [tool, type] : tools)
        if (!*tool && networks)
        {
            *tool = networks->GetNetworkTool(type, true);
            if (*tool)
                (*tool)->Init();
        }
    // Only lots that came through Read need this, and the message is the point at which it runs,
    // after Init has dropped the misplaced ones.
    if (mbLoadedFromSave)
        _ForEachAnchoredLot([](cIVYRLot* lot) { lot->ReapplyFlags(); });
}

// ---- Messages

bool cVYRZoneDeveloper::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            _OnPostCityInit();
            break;
        case kVYRMessageViewZRChange3:
            // A message without a zoom record leaves the last known zoom in place.
            if (const auto* record = message->GetDataAs<const Sint32>(2))
                mZoomLevel = *record;
            break;
        case kVYRMessageInsertOccupant:
            if (message->GetData(3) == kVYROccupantTypeNetwork)
                _OnInsertOccupant(message);
            break;
        case kVYRMessageCheatCode:
            if (message->GetData(1) == kCheatPlaceLotConfigurations)
                _DebugPlaceAllLotConfigurations();
            else if (message->GetData(1) == kCheatPlaceBuildingTypes)
                _DebugPlaceAllBuildingTypes();
            break;
        default:
            break;
    }
    return true;
}

void cVYRZoneDeveloper::_OnInsertOccupant(cIKWMessage* message)
{
    auto* occupant = message->GetDataAs<cIVYROccupant>(1);
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // The order matters: the flags are read through piece, which is set only once the query has
    // succeeded.
    if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
        piece->HasAnyFlag(kZoneInsertIgnoredFlags) || !mpCity)
        return;
    Float32 position[3];
    occupant->GetPosition(position);
    Sint32 x = 0, z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    if (_InCity(x, z))
        if (cIVYRLot* lot = mLotGrid[x][z])
        {
            // All that the refill needs is copied out here, because the lot may be gone once
            // RemoveLot returns.
            Sint32 x1, z1, x2, z2;
            lot->GetCellRect(x1, z1, x2, z2);
            const Sint32 orientation = lot->GetFacing();
            const Sint32 zone = lot->GetZoneType();
            // Holds the old zone type for the length of both the removal and the refill, and goes
            // back to 0 afterwards.
            mCurrentZoneType = zone;
            RemoveLot(lot);
            // The corners are inclusive, hence the + 1: x1 = 10 and x2 = 12 give a width of 3. A
            // lot of another zone type is removed without a refill.
            if (mpZoneManager && mpZoneManager->IsRCIZoneType(static_cast<Uint32>(zone)))
                FillStrips(x1, z1, x2 - x1 + 1, z2 - z1 + 1, orientation);
            mCurrentZoneType = 0;
        }
    // Runs whether or not a lot was in the way, and after the refill, so the joins meet the new
    // layout. A mode other than 1, 2 or 3 joins nothing.
    const Uint32 mode = message->GetData(4);
    if (mode == 1 || mode == 2)
        ConnectDeadEndStreets(piece);
    else if (mode == 3)
        BridgeRailCrossings(piece);
}

void cVYRZoneDeveloper::_PostDefer(Uint32 value)
{
    if (!mpMessageServer)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageDeferOccupantOperations);
    message->SetData(1, value);
    mpMessageServer->Post(message, false);
}

// ---- Cheats

void cVYRZoneDeveloper::_DebugPlaceAllLotConfigurations()
{
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    if (!configurations || !mpBuildingDevelopment)
        return;
    cVYRLotConfigurationSet all;
    configurations->GetLotConfigurations(all, nullptr);
    // One cursor serves all configurations and only moves forward, along x and then to the next z,
    // so cells passed over for a large lot are not tried again for a smaller one.
    Sint32 x = 0, z = 0;
    // The application gives no debug text buffer to fill between configurations.
    for (cIVYRLotConfiguration* configuration : all)
    {
        Uint32 w = 0, d = 0;
        configuration->GetSize(w, d);
        cIVYRLot* lot = nullptr;
        while (z < mCellsZ && !PlaceLot(x, z, static_cast<Sint32>(w), static_cast<Sint32>(d), -1,
                                        &lot, false, false))
            if (++x >= mCellsX)
                x = 0, ++z;
        // No lot means the cursor ran past the last row, so the remaining configurations are given
        // up.
        if (!lot)
            break;
        mpBuildingDevelopment->BuildOnLot(lot, configuration->GetID());
        lot->Release();
        // Leaves one free cell between neighbours: a lot 3 wide at x = 5 covers 5 to 7 and the
        // next try is at 9.
        x += static_cast<Sint32>(w) + 1;
        if (x >= mCellsX)
            x = 0, ++z;
    }
    configurations->ReleaseLotConfigurations(all);
}

void cVYRZoneDeveloper::_DebugPlaceAllBuildingTypes()
{
    // Left out: the lot size of a bare building type, which the spiral walk from the city's centre
    // would place at the first cell PlaceLot accepts, is not named anywhere.
}

// ---- Lot list

void cVYRZoneDeveloper::_LinkLot(cIVYRLot* lot)
{
    // With no traffic simulator or no scan under way this is null, which matches no registered
    // iterator, so the lot goes to the end of the list.
    cIVYRLotListIterator* scan =
        mpTrafficSimulator ? mpTrafficSimulator->GetScanLotList() : nullptr;
    auto found = std::find_if(mLotIterators.begin(), mLotIterators.end(),
                              [scan](cLotIterator* it) { return it == scan; });
    if (found == mLotIterators.end())
        mLots.push_back(lot);
    else
    {
        // The traffic pass walking the list meets the new lot next, at its position.
        cLotIterator& iterator = **found;
        // insert returns the new node, so the scan moves back onto it: in A, B, C with the scan at
        // C, adding N gives A, B, N, C with N next. Other iterators at C stay there and do not
        // meet N.
        iterator.current = mLots.insert(iterator.current, lot);
    }
    // No reference is added, yet the destructor releases one for each entry, so the caller has to
    // bring the list's reference with the lot.
    ++mLotCount;
}

void cVYRZoneDeveloper::_UnlinkLot(cIVYRLot* lot)
{
    // A linear search; a lot that is not listed changes neither the list nor the count.
    const auto entry = std::find(mLots.begin(), mLots.end(), lot);
    if (entry == mLots.end())
        return;
    // Has to come before the erase, which invalidates iterators to this node only; those at other
    // lots stay valid.
    for (cLotIterator* iterator : mLotIterators)
        if (iterator->current == entry)
            ++iterator->current;
    // The list's reference is not released here; that is left to the caller, as in
    // _DropMisplacedLots.
    mLots.erase(entry);
    --mLotCount;
}

cIVYRLotListIterator* cVYRZoneDeveloper::NewLotIterator()
{
    // The caller ends the iterator with Destroy, which also takes it out of mLotIterators.
    auto* iterator = new cLotIterator(*this, mLots.begin());
    mLotIterators.push_back(iterator);
    return iterator;
}

// ---- Save record

bool cVYRZoneDeveloper::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    const Uint32 columns = static_cast<Uint32>(mLotGrid.size());
    // Columns are all of one length, so the first speaks for the rest; an empty grid is written as
    // 0 by 0.
    const Uint32 rows = columns ? static_cast<Uint32>(mLotGrid[0].size()) : 0;
    stream.WriteUint32(columns);
    stream.WriteUint32(rows);
    // Each cell is written, empty ones too, and a 3 by 2 lot appears six times. Read depends on
    // this order, z running within x.
    for (const std::vector<cIVYRLot*>& column : mLotGrid)
        for (cIVYRLot* lot : column)
            VYRWriteObjectRef(stream, lot);
    // The lots in the order the city lists them: its reviews and trips go lot by lot in it.
    stream.WriteUint32(static_cast<Uint32>(mLots.size()));
    for (cIVYRLot* lot : mLots)
        VYRWriteObjectRef(stream, lot);
    return !stream.IsFailed();
}

bool cVYRZoneDeveloper::Read(cIKWReadStream& stream)
{
    // Set before any check, so it stays true even if the record is then refused.
    mbLoadedFromSave = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < 1 || version > kVersion)
        return false;
    Uint32 columns = 0, rows = 0;
    if (!stream.ReadUint32(&columns) || !stream.ReadUint32(&rows))
        return false;
    // The grid must match the city before anything is allocated for it. A city being opened is
    // read after its subsystems: until it knows its size the grid is bounded by the largest
    // city, and Init fits it to the city.
    const cIVYRCity* city = VYRGetCity();
    const Uint32 cityX = city ? static_cast<Uint32>(std::max(city->GetCellCountX(), 0)) : 0;
    const Uint32 cityZ = city ? static_cast<Uint32>(std::max(city->GetCellCountZ(), 0)) : 0;
    const bool sized = cityX > 0 && cityZ > 0;
    constexpr Uint32 kMaxCells = static_cast<Uint32>(cVYRCity::kMaxCellCount);
    // With a known city the sizes must be equal: 64 by 128 is refused in a 64 by 64 city. Zero
    // columns pass, as an empty grid that Init will replace.
    if (columns != 0 && (sized ? columns != cityX || rows != cityZ
                               : columns > kMaxCells || rows > kMaxCells))
        return false;
    if (columns == 0 && rows != 0)
        return false;
    mLotGrid.assign(columns, std::vector<cIVYRLot*>(rows, nullptr));
    std::set<cIVYRLot*> seen;
    for (Uint32 x = 0; x < columns && !stream.IsFailed(); ++x)
        for (Uint32 z = 0; z < rows && !stream.IsFailed(); ++z)
        {
            void* raw = nullptr;
            if (!VYRReadObjectRef(stream, kVYRLotIID, &raw, false) || !raw)
                continue;
            auto* lot = static_cast<cIVYRLot*>(raw);
            mLotGrid[x][z] = lot;
            // A reference arrives with every cell but the list needs one per lot: of the four read
            // for a 2 by 2 lot the first is kept and three are released.
            if (seen.insert(lot).second)
            {
                mLots.push_back(lot);
                ++mLotCount;
            }
            else
                lot->Release();
        }
    // Version 1 ends after the grid, so its lots stay in the order in which the grid first names
    // them.
    if (version < 2 || stream.IsFailed())
        return !stream.IsFailed();
    // An object reference is a 32-bit index into the record's table.
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, 4, "cVYRZoneDeveloper::Read"))
        return false;
    tLotList order;
    // Once false it stays false, but the loop still reads the remaining references, so the stream
    // ends up past the whole list.
    bool listed = count == mLots.size();
    for (Uint32 i = 0; i < count; ++i)
    {
        void* raw = nullptr;
        if (!VYRReadObjectRef(stream, kVYRLotIID, &raw, false))
            return false;
        auto* lot = static_cast<cIVYRLot*>(raw);
        // The grid holds each lot's reference; the list only orders them.
        listed = listed && lot && seen.erase(lot);
        if (lot)
            lot->Release();
        if (listed)
            order.push_back(lot);
    }
    // A list that is not the grid's lots, each once, leaves them in the grid's order.
    if (listed && seen.empty())
        mLots = std::move(order);
    else
        KWLogError("Warning: cVYRZoneDeveloper::Read : The saved lot order does not list the "
                   "lots of the grid; they are listed in the grid's order\n");
    return !stream.IsFailed();
}
