#pragma once

#include "city/cIVYRZurGrid.h"
#include "city/cVYRRandomCellIterator.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/dispatch/cVYRStationDispatchSource.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

class cIKWUnknown;
class cIVYRBudgetSimulator;
class cVYRPiecewiseLinearCurve;
class cIVYRCity;
class cIVYRZoneManager;
class cVYRDepartmentBudget;

constexpr Uint32 kVYRMessageBuildingOccupantStateChange = 0xc8dac052;

// What a station or one of its working units adds to the coverage.
struct VYRCoverageInfo
{
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    Float32 radius = 0.0f;
    Sint32 centreValue = 0;
    Sint32 edgeValue = 0;
    Sint32 baseCentreValue = 0;
};

// A cell the daily step refreshed, with the value it published.
struct VYRRefreshedCell
{
    Sint32 x;
    Sint32 z;
    Uint32 value;
};

// The base of the protection services: it keeps the service's stations, sums their coverage
// (and that of units working at a dispatch target) into an accumulation grid, publishes it
// clamped into a coverage grid refreshed around each change and a slice of random cells a day,
// and serves the service's units to the dispatch manager. The derived class supplies the
// identity and the hooks.
class cVYRProtectionSimulator : public cIKWMessageTarget,
                                public cVYRStationDispatchSource,
                                public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 3;
    // Used when a derived class leaves the passes per cycle at 0.
    static constexpr Sint32 kDefaultPassesPerCycle = 50;

    cVYRProtectionSimulator();
    ~cVYRProtectionSimulator() override;
    cVYRProtectionSimulator(const cVYRProtectionSimulator&) = delete;
    cVYRProtectionSimulator& operator=(const cVYRProtectionSimulator&) = delete;

    bool DoMessage(cIKWMessage* message) override;

    bool CanDispatchAt(Float32 x, Float32 z, bool* allBusy) override;
    // Empties the list first.
    bool GetStations(cVYROccupantRefList& out) override;

    // The base's own record; a derived record embeds it.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    cIVYRZurGridUint8* GetCoverageGrid() const { return mpCoverageGrid.get(); }
    cIVYRZurGridSint16* GetAccumulationGrid() const { return mpAccumulationGrid.get(); }
    Float32 GetAverageCoverage() const { return mAverageCoverage; }
    const Float32* GetCoveredFractionPointer() const { return &mCoveredFraction; }
    Sint32 GetCellsPerDay() const { return mCellsPerDay; }
    Uint32 GetNextUnitID() const { return mNextUnitID; }

    // The daily refresh step.
    virtual void OnNewDay(Uint32 dayNumber);
    virtual void OnNewMonth() {}
    virtual void OccupantInserted(cIVYROccupant* occupant);
    virtual void OccupantRemoved(cIVYROccupant* occupant);
    virtual void BuildingStateChanged(cIVYROccupant* occupant);
    virtual void SetAvailableUnits(cIVYROccupant* station, Uint32 mask) = 0;
    virtual bool GetStationCost(cIVYROccupant* station, Uint32* cost) = 0;
    virtual bool GetDispatchCoverage(cIVYROccupant* station, VYRCoverageInfo& info) = 0;
    virtual Uint32 GetDispatchSourceType() = 0;
    // False when the building is no station of the service.
    virtual bool GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info) = 0;
    virtual void SetFirstUnitID(cIVYROccupant* station, Uint32 id) = 0;
    virtual void CellCoverageRefreshed(Sint32 x, Sint32 z, Uint32 value) = 0;
    // A run of the daily step's cells, in walk order, once they are refreshed; each goes to
    // CellCoverageRefreshed. A service whose cell hook does nothing skips the call per cell.
    // Neither hook is called while mbCellHooksUsed is false.
    virtual void CellRunCoverageRefreshed(const VYRRefreshedCell* cells, Sint32 count);
    virtual void CoverageCycleComplete() = 0;

    // Sums every station and every active dispatch of the service into the accumulation grid.
    void RebuildAccumulation();

protected:
    // What a service's station strikes follow.
    struct sVYRStrikeRules
    {
        // Funding percent to strike chance percent.
        const cVYRPiecewiseLinearCurve* chanceCurve;
        // A strike ends once it is older, or once the station's own funding reaches endFunding.
        Sint32 maxDays;
        Float32 endFunding;
        const char* picketController;
        Uint32 beginMessage;
        Uint32 endMessage;
    };
    // The day a station's strike began, 0 when it is not on strike.
    static constexpr Uint32 kStrikeDayProperty = 0xeaa69f83;

    Uint32 Today() const;
    static bool IsStationStrikingNow(cIVYROccupant* station);
    // The own funding share of the station's budget record, 1 without one.
    Float32 OwnFunding(cIVYROccupant* station) const;
    // The cost (low 32 bits) and own funding share of the station's budget record, 0 and 1
    // without one; null outputs are skipped.
    void StationBudgetValues(cIVYROccupant* station, Float32* cost, Float32* funding) const;
    // The monthly check of one station; true when its strike began or ended.
    bool UpdateStationStrike(cIVYROccupant* station, const sVYRStrikeRules& rules);
    // Every station's check; a change begins the service strike at a striking station, or ends
    // it when none strikes, and the coverage is rebuilt.
    void RunStationStrikes(const sVYRStrikeRules& rules);
    bool BeginServiceStrike(cIVYROccupant* cause, const sVYRStrikeRules& rules);
    bool EndServiceStrike(const sVYRStrikeRules& rules);
    // The chance that at least one station begins a strike this month; 1 while on strike.
    Float32 CombinedStrikeChance(const sVYRStrikeRules& rules) const;
    // Days since the service strike began; 0xFFFFFFFF without one.
    Uint32 ServiceStrikeDays() const;
    // Appends the striking stations with new references; how many.
    Uint32 AppendStrikingStations(cVYROccupantRefList& out) const;
    // Posted, with the data pointer in word 1 and the object in slot 2, each when given.
    static void PostMessage(Uint32 type, const void* data, cIKWUnknown* object);

    // Called by the derived Init once the cell size and the passes per cycle are set.
    bool Init();
    bool Shutdown();
    // The coverage grid's cells within r of (cx, cz) take the accumulation times the scale.
    void RefreshSquare(Sint32 cx, Sint32 cz, Sint32 r);
    // Rebuilds, then refreshes the square around the world point.
    void RefreshAround(Float32 x, Float32 z, Float32 radius);
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }
    void SetDepartment(cVYRDepartmentBudget* department);
    // What a service's department budgets are made with.
    struct sVYRDepartmentKeys
    {
        Uint32 group;
        Uint32 nameGroup;
        // The one line item the stations are booked to, made per occupant.
        Uint32 lineItem;
    };
    // The department budget of the id in the budget simulator, named and capped at the
    // maximum funding, with its line item; null without a budget simulator.
    cVYRDepartmentBudget* MakeDepartment(const sVYRDepartmentKeys& keys, Uint32 id,
                                         Uint32 nameInstance, const Float32* maximumFunding) const;
    // Radius and values times the factor, the values truncated.
    static void ScaleCoverage(VYRCoverageInfo& info, Float32 factor);
    // The distance from the centre of scaled coverage at which it falls to the share of its
    // unscaled centre value: 0 above the centre, the radius below the edge.
    static Float32 RadiusForShare(const VYRCoverageInfo& info, Float32 share);
    // The lot under the station, if any, passes its check.
    bool StationLotPasses(cIVYROccupant* station) const;
    void StoreUnitMask(cIVYROccupant* station, Uint32 mask) override
    {
        SetAvailableUnits(station, mask);
    }
    bool AcceptsStation(cIVYROccupant* station) const override { return StationLotPasses(station); }

    cPXRandom mRandom;
    Sint32 mCellsPerDay = 0;
    Sint32 mCellSize = 0;
    Sint32 mPassesPerCycle = 0;
    // A service whose cell hooks do nothing clears it: the daily step then files no cells.
    bool mbCellHooksUsed = true;
    cVYRRandomCellIterator mCellIterator;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudgetSimulator;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRZurGridUint8> mpCoverageGrid;
    cKWRefPtr<cIVYRZurGridSint16> mpAccumulationGrid;
    Sint32 mPassZonedCells = 0;
    Sint32 mPassCoverageSum = 0;
    Sint32 mPassCoveredCells = 0;
    Float32 mAverageCoverage = 0.0f;
    Float32 mCoveredFraction = 0.0f;
    Float32 mCoverageScale = 1.0f;
    bool mbOnStrike = false;
    Uint32 mStrikeStartDay = 0;
    Uint32 mNextUnitID = 1;
    Uint32 mBudgetItemType = 0;
    cVYRSimulatorRegistrations mRegistrations;

private:
    Uint32 _RefreshCell(Sint32 x, Sint32 z);
    void _AddCoverage(const VYRCoverageInfo& info, Float32 x, Float32 z, Float32 factor);
    void _BookStation(cIVYROccupant* station, bool add);

    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
};
