/*
 * Keeps two distance grids up to date, one for each of two office development types, with the help
 * of a small stage counter. A building of the office purpose that comes or goes only raises a
 * flag; the day and idle messages call _Step, which turns the flag into a new cycle and then fills
 * one grid per call. The simulator counts as ready only if _OnInit finds both demands, otherwise
 * Init shuts it down again. The saved record holds the grids and whether work was outstanding, not
 * the stage.
 */
#include "simulation/services/cVYRCommercialSimulator.h"

#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"

namespace
{

constexpr Uint32 kCommercialSimulatorEvents[] = {kVYRZurBegin, kVYRZurIdle, kVYRZurNewDay,
                                                 kVYRZurNewMonth};
constexpr Uint32 kCommercialSimulatorMessages[] = {kVYRMessageInsertOccupant,
                                                   kVYRMessageRemoveOccupant};
constexpr Uint32 kCommercialDemandID = 0x3000;
constexpr Uint32 kCommercialConnectionDemandID = 0x3800;
constexpr Uint32 kCommercialOfficePurpose = 3;

} // namespace

cVYRCommercialSimulator::cVYRCommercialSimulator() = default;

cVYRCommercialSimulator::~cVYRCommercialSimulator() = default;

cIKWUnknown* cVYRCommercialSimulator::Create()
{
    return static_cast<cIVYRCommercialSimulator*>(new cVYRCommercialSimulator());
}

// _OnInit returns nothing and reports through mbReady. A repeated call on an initialised simulator
// gives the earlier answer and registers nothing twice.
bool cVYRCommercialSimulator::Init()
{
    if (IsInitialised())
        return mbReady;
    cVYRSimulatorFrame::Init();
    if (mbReady)
        return true;
    // Without its demands the simulator keeps nothing running and hands out no grids.
    Shutdown();
    return false;
}

void cVYRCommercialSimulator::_OnInit()
{
    mbReady = false;
    mRegistrations.AddZurEvents(kCommercialSimulatorEvents, "cVYRCommercialSimulator",
                                kVYRZurModeEstablished);
    mRegistrations.AddMessages(kCommercialSimulatorMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpBuildingDevelopment, kVYRSubsystemBuildingDevelopmentSimulator);
    auto* demands = VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    // This early return and the next leave mbReady false, which is how Init learns of the failure.
    if (!demands)
        return;
    mpCommercialDemand = demands->GetDemand(kCommercialDemandID, 0);
    mpConnectionDemand = demands->GetDemand(kCommercialConnectionDemandID, 0);
    if (!mpCommercialDemand || !mpConnectionDemand)
        return;
    // The grids are made only after both demands are known, so a simulator that is not ready never
    // gets this far.
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCo3Grid, mGridResolution, kCo3GridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCo2Grid, mGridResolution, kCo2GridID);
    mbReady = true;
}

void cVYRCommercialSimulator::_OnShutdown()
{
    mbReady = false;
    VYRReleaseZurGrid(mpCo3Grid);
    VYRReleaseZurGrid(mpCo2Grid);
    mpCity.Reset();
    mpBuildingDevelopment.Reset();
    mpCommercialDemand.Reset();
    mpConnectionDemand.Reset();
}

// The pointer is borrowed from the simulator. Any type other than these two gives null.
cIVYRZurGridUint8* cVYRCommercialSimulator::GetOfficeDistanceGrid(Uint32 developmentType)
{
    if (developmentType == kVYRDevelopmentTypeCo2)
        return mpCo2Grid;
    if (developmentType == kVYRDevelopmentTypeCo3)
        return mpCo3Grid;
    return nullptr;
}

// Does one piece of work per call. With a change pending, the first call moves from idle (3) to 0,
// the second fills the Co2 grid and moves to 2, and the third fills the Co3 grid and returns to 3.
void cVYRCommercialSimulator::_Step()
{
    if (mStage == kStageIdle)
    {
        if (mbRecomputePending)
        {
            // The flag is cleared at the start of the cycle and not at its end, so an office that
            // changes while the grids are being built raises it again and brings another full
            // cycle.
            mbRecomputePending = false;
            mStage = 0;
        }
        return;
    }
    cIVYRZurGridUint8* development =
        mpBuildingDevelopment ? mpBuildingDevelopment->GetBuildingGrid() : nullptr;
    // Stages 0 and 1 do the same work.
    if (mStage <= 1)
    {
        // Without the building simulator the grid is left as it is, but the stage still moves on,
        // so the cycle ends.
        if (mpBuildingDevelopment)
            VYRGridBuildDistanceField(mpCo2Grid, development,
                                      mpBuildingDevelopment->MakePurposeWealthCode(3, 2));
        mStage = 2;
        return;
    }
    // The first argument is the office purpose, as in kCommercialOfficePurpose; only the second
    // tells this grid from the Co2 grid.
    if (mpBuildingDevelopment)
        VYRGridBuildDistanceField(mpCo3Grid, development,
                                  mpBuildingDevelopment->MakePurposeWealthCode(3, 3));
    mStage = kStageIdle;
}

void cVYRCommercialSimulator::_OnOccupantMessage(cIKWMessage* message)
{
    // The occupant type travels in the message, so other occupants are turned away before any
    // interface is asked for.
    if (message->GetData(3) != kVYROccupantTypeBuilding || !mpBuildingDevelopment)
        return;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!message->GetObject(2, kVYRBuildingOccupantIID, building.AsPPVoid()))
        return;
    const sVYRBuildingRecord* record =
        mpBuildingDevelopment->FindBuildingRecord(building->GetBuildingKey());
    // Only the flag is set here. Many offices changing on one day therefore cost a single
    // recomputation.
    if (record && record->purpose == kCommercialOfficePurpose)
        mbRecomputePending = true;
}

bool cVYRCommercialSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
        case kVYRMessageZurIdle:
            _Step();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(message);
            break;
        default:
            break;
    }
    return true;
}

bool cVYRCommercialSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    // A cycle that is under way is saved as pending, since a half-finished pair of grids has to be
    // built again from the start.
    stream.WriteUint8(mbRecomputePending || mStage != kStageIdle ? 1 : 0);
    VYRWriteObjectRef(stream, mpCo2Grid);
    VYRWriteObjectRef(stream, mpCo3Grid);
    return !stream.IsFailed();
}

bool cVYRCommercialSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint8 pending = 0;
    // The single reads are not tested; a failure stays in the stream and is reported by the return
    // at the end.
    stream.ReadUint8(&pending);
    mbRecomputePending = pending != 0;
    // Co2 comes before Co3, as in Write.
    VYRReadZurGridRef(stream, mpCo2Grid);
    VYRReadZurGridRef(stream, mpCo3Grid);
    return !stream.IsFailed();
}
