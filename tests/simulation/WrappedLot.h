#pragma once

#include "city/cVYRLot.h"
#include "util/cKWRefPtr.h"

#include <map>

// A lot of another class than the city's own, answering as the lot it wraps.
class cWrappedLot final : public cIVYRLot
{
public:
    explicit cWrappedLot(cVYRLot* lot) : mLot(lot) {}
    bool QueryInterface(Uint32 iid, void** out) override { return mLot->QueryInterface(iid, out); }
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override
    {
        if (--mRefs > 0)
            return mRefs;
        delete this;
        return 0;
    }
    cIKWPropertyHolder* GetPropertyHolder() override { return mLot->GetPropertyHolder(); }
    cIVYRLotTripSource* GetTripSource() override { return mLot->GetTripSource(); }
    bool Init() override { return mLot->Init(); }
    bool IsInitialized() const override { return mLot->IsInitialized(); }
    bool Shutdown() override { return mLot->Shutdown(); }
    void ReapplyFlags() override { mLot->ReapplyFlags(); }
    cIVYRLotConfiguration* GetLotConfiguration() const override
    {
        return mLot->GetLotConfiguration();
    }
    void SetLotConfiguration(cIVYRLotConfiguration* configuration) override
    {
        mLot->SetLotConfiguration(configuration);
    }
    Uint8 GetFlags() const override { return mLot->GetFlags(); }
    void SetFlags(Uint8 flags) override { mLot->SetFlags(flags); }
    void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
    {
        mLot->GetCellRect(x1, z1, x2, z2);
    }
    void GetCenter(Float32 (&center)[3]) const override { mLot->GetCenter(center); }
    Float32 GetElevation() const override { return mLot->GetElevation(); }
    void SetElevation(Float32 elevation) override { mLot->SetElevation(elevation); }
    Float32 GetSlope() const override { return mLot->GetSlope(); }
    Float32 GetLevelledSlope() const override { return mLot->GetLevelledSlope(); }
    void RefreshSlope() override { mLot->RefreshSlope(); }
    void GetAnchor(Sint32& x, Sint32& z) const override { mLot->GetAnchor(x, z); }
    void GetSize(Uint8& width, Uint8& depth) const override { mLot->GetSize(width, depth); }
    Uint8 GetFacing() const override { return mLot->GetFacing(); }
    void SetFacing(Uint8 facing) override { mLot->SetFacing(facing); }
    cIVYRBusinessUnit* GetBusinessUnit() const override { return mLot->GetBusinessUnit(); }
    void SetBusinessUnit(cIVYRBusinessUnit* unit) override { mLot->SetBusinessUnit(unit); }
    bool HasTrafficValue() override { return mLot->HasTrafficValue(); }
    bool HasRoadAccess() override { return mLot->HasRoadAccess(); }
    bool HasAccess(Sint32 family) override { return mLot->HasAccess(family); }
    void RefreshAccess() override { mLot->RefreshAccess(); }
    Uint8 GetZoneType() const override { return mLot->GetZoneType(); }
    void RefreshZoneType() override { mLot->RefreshZoneType(); }
    Uint8 GetState() const override { return mLot->GetState(); }
    void SetState(Uint8 state, Uint8 level, Uint8 reason) override
    {
        mLot->SetState(state, level, reason);
    }
    Uint8 GetCondition() const override { return mLot->GetCondition(); }
    void SetCondition(Uint8 condition) override { mLot->SetCondition(condition); }
    bool IsOccupied() const override { return mLot->IsOccupied(); }
    bool IsDeveloped() const override { return mLot->IsDeveloped(); }
    bool HasBuilding() const override { return mLot->HasBuilding(); }
    Uint32 GetDaysInState() const override { return mLot->GetDaysInState(); }
    Uint8 GetLevel() const override { return mLot->GetLevel(); }
    Uint64 GetLandValueTotal() const override { return mLot->GetLandValueTotal(); }
    bool GetFlag5() const override { return mLot->GetFlag5(); }
    void SetFlag5(bool on) override { mLot->SetFlag5(on); }
    Uint8 GetReason() const override { return mLot->GetReason(); }
    Uint32 GetBuildingTypeId(bool useConfiguration) const override
    {
        return mLot->GetBuildingTypeId(useConfiguration);
    }
    void SetBuildingTypeId(Uint32 id) override { mLot->SetBuildingTypeId(id); }
    cIVYRBuildingOccupant* GetBuilding() const override { return mLot->GetBuilding(); }
    void GetOccupants(cVYROccupantRefList& list) override { mLot->GetOccupants(list); }
    cIVYRLotRetainingWallOccupant* GetRetainingWall() const override
    {
        return mLot->GetRetainingWall();
    }
    void SetRetainingWall(cIVYRLotRetainingWallOccupant* wall) override
    {
        mLot->SetRetainingWall(wall);
    }
    cVYRLotObject* FindConfigurationObject(cIVYROccupant* occupant) override
    {
        return mLot->FindConfigurationObject(occupant);
    }
    Uint16 GetTypeCapacity(Uint32 key, bool anyState) const override
    {
        return mLot->GetTypeCapacity(key, anyState);
    }
    Uint16 GetTypeCapacityForLevel(Uint8 level) const override
    {
        return mLot->GetTypeCapacityForLevel(level);
    }
    Uint16 GetAvailableCapacity(Uint32 key, bool includeVacant) const override
    {
        return mLot->GetAvailableCapacity(key, includeVacant);
    }
    Uint16 GetUsedTotal(Uint32 key) const override { return mLot->GetUsedTotal(key); }
    cVYRUsageGroups& GetUsageGroups() override { return mLot->GetUsageGroups(); }
    bool SetUsage(Uint32 key, Uint16 value) override { return mLot->SetUsage(key, value); }
    Uint16 GetTotal(Uint32 key) const override { return mLot->GetTotal(key); }
    void ClearTotals() override { mLot->ClearTotals(); }
    void AddTotalsFrom(cIVYRLot* lot) override { mLot->AddTotalsFrom(lot); }
    cIVYRLot* GetOwnerLot() const override { return mLot->GetOwnerLot(); }
    void SetOwnerLot(cIVYRLot* lot) override { mLot->SetOwnerLot(lot); }
    void GetOccupancyRatio(Float32& out) override { mLot->GetOccupancyRatio(out); }
    void GetKeyShares(std::map<Uint32, Float32>& out) override { mLot->GetKeyShares(out); }
    Float32 GetTrafficFigure(Uint32 index) const override { return mLot->GetTrafficFigure(index); }
    void GetWealthTotals(Float32 (&record)[4]) const override { mLot->GetWealthTotals(record); }
    bool GetFlag3() const override { return mLot->GetFlag3(); }
    bool GetFlag4() const override { return mLot->GetFlag4(); }
    void SetFlag4(bool on) override { mLot->SetFlag4(on); }
    bool GetFlag6() const override { return mLot->GetFlag6(); }
    void SetFlag6(bool on) override { mLot->SetFlag6(on); }

private:
    cKWRefPtr<cVYRLot> mLot;
    Uint32 mRefs = 0;
};
