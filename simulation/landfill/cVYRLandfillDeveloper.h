#pragma once

#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRBudgetSimulator;
class cIVYRPollutionSimulator;
class cVYRDepartmentBudget;
class cVYRLandfillZone;

// Turns the city's landfill zoning into landfill zones, lets them take the city's garbage every
// month within the funding of the landfill line, and reports their capacity and fill.
class cVYRLandfillDeveloper final
    : public cVYRSimulatorFrame<cIVYRLandfillDeveloper, kVYRLandfillDeveloperIID>
{
public:
    static constexpr Uint16 kVersion = 3;
    static constexpr Uint32 kDepartment = 0x6a42a8f5;
    static constexpr Uint32 kLineItem = 30;
    static constexpr Uint32 kDeveloperTypeID = 0x2a398ed6;
    static constexpr Uint32 kCapacityHistory = 0x2a8c4696;
    static constexpr Uint32 kFilledHistory = 0x2a8c4697;

    cVYRLandfillDeveloper();
    ~cVYRLandfillDeveloper() override;

    static cIKWUnknown* Create();

    void GetFundingRatio(Float32& out) override;
    Uint32 GetDeveloperTypeID() override { return kDeveloperTypeID; }
    Sint64 GetMonthlyCost() override { return mMonthlyCost; }
    Sint64 GetFunding() override;
    Sint64 EstimateLevellingCost(const cPXRectBitGrid& region) override;
    void GetFill(Uint32& filled, Uint32& capacity) override;
    Uint32 GetLandfillCellCount() override;
    Uint32 GetOccupantGroupCount(Uint32 group) override;
    cVYRLandfillZone* GetZoneAt(Sint32 x, Sint32 z) override;
    void GetLandfillCapacity(Uint32& used, Uint32& total) override { GetFill(used, total); }
    Sint32 GetLandfillSize() override { return static_cast<Sint32>(GetLandfillCellCount()); }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 3 only; a zone that does not read is dropped.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLandfillDeveloperCID; }

    void OnNewMonth();
    void OnZoningChange(const cPXRectBitGrid& region, Uint32 zoneType);
    void OnTerrainChange(const KWRect& rect);
    void OnPostCityInit();
    void RecomputeMonthlyCost();
    void RecomputeTotals();

    const std::vector<cKWRefPtr<cVYRLandfillZone>>& GetZones() const { return mZones; }
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }
    bool WasLoaded() const { return mbLoaded; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _RecordHistory();

    bool mbLoaded = false;
    cKWRefPtr<cIVYRPollutionSimulator> mpPollution;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    std::vector<cKWRefPtr<cVYRLandfillZone>> mZones;
    Sint64 mMonthlyCost = 0;
    Uint32 mCapacity = 0;
    // The city's occupants of groups 0x1402 and 0x1406, kept as they come and go.
    Uint32 mGroupCounts[2] = {};
    Uint32 mFilled = 0;
};
