/*
 * Lets a test hand the simulation a lot whose concrete class is not cVYRLot while every figure
 * still comes from a real one. The template keeps a counted pointer to the wrapped object and a
 * reference count of its own, and the lot class under it passes each interface call straight
 * through. All lot state therefore lives in the wrapped lot, and a change made through either
 * object shows in both. A test derives from the lot class and overrides the few answers it wants
 * to differ. Such an override is seen by callers of the wrapper only, because the wrapped lot
 * knows nothing of it.
 */
#pragma once

#include "city/cVYRLot.h"
#include "util/cKWRefPtr.h"

#include <map>

// An object of another class than the city's own, answering as the one it wraps; tSelf is the
// wrapping class, which forwards the rest of tInterface to mWrapped.
template <typename tSelf, typename tInterface, typename tWrapped>
class cTestWrapper : public tInterface
{
public:
    // The wrapper starts with no references of its own, so it should be created with new and put
    // into a counted pointer, whose last Release deletes it.
    explicit cTestWrapper(tWrapped* wrapped) : mWrapped(wrapped) {}
    // The query is answered by the wrapped object, so the pointer that comes back leads to that
    // object and not to the wrapper. Whoever goes on through it bypasses the overrides of a
    // derived class, and a reference taken with it is not counted in mRefs.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return mWrapped->QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override
    {
        // Each Release has to match an earlier AddRef: with two references the count drops to 1
        // and is returned, with one it reaches 0 and the object goes.
        if (--mRefs > 0)
            return mRefs;
        // Deleting as tSelf runs the destructor of the wrapping class without asking the interface
        // for a virtual one. The cast holds only if tSelf really derives from this very instance
        // of the template.
        delete static_cast<tSelf*>(this);
        return 0;
    }

protected:
    // Protected, so that the forwarding class and a test's subclass can reach the real object. The
    // counted pointer keeps that object alive as long as the wrapper lives.
    cKWRefPtr<tWrapped> mWrapped;

private:
    // Counts the holders of the wrapper alone; the references on the wrapped object are separate.
    Uint32 mRefs = 0;
};

// A lot of another class than the city's own, answering as the lot it wraps; a test may
// answer some questions itself.
class cWrappedLot : public cTestWrapper<cWrappedLot, cIVYRLot, cVYRLot>
{
public:
    using cTestWrapper::cTestWrapper;
    // The holder belongs to the wrapped lot, so properties set through it change that lot.
    cIKWPropertyHolder* GetPropertyHolder() override { return mWrapped->GetPropertyHolder(); }
    cIVYRLotTripSource* GetTripSource() override { return mWrapped->GetTripSource(); }
    bool Init() override { return mWrapped->Init(); }
    bool IsInitialized() const override { return mWrapped->IsInitialized(); }
    bool Shutdown() override { return mWrapped->Shutdown(); }
    void ReapplyFlags() override { mWrapped->ReapplyFlags(); }
    cIVYRLotConfiguration* GetLotConfiguration() const override
    {
        return mWrapped->GetLotConfiguration();
    }
    void SetLotConfiguration(cIVYRLotConfiguration* configuration) override
    {
        mWrapped->SetLotConfiguration(configuration);
    }
    Uint8 GetFlags() const override { return mWrapped->GetFlags(); }
    void SetFlags(Uint8 flags) override { mWrapped->SetFlags(flags); }
    void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
    {
        mWrapped->GetCellRect(x1, z1, x2, z2);
    }
    void GetCenter(Float32 (&center)[3]) const override { mWrapped->GetCenter(center); }
    Float32 GetElevation() const override { return mWrapped->GetElevation(); }
    void SetElevation(Float32 elevation) override { mWrapped->SetElevation(elevation); }
    Float32 GetSlope() const override { return mWrapped->GetSlope(); }
    Float32 GetLevelledSlope() const override { return mWrapped->GetLevelledSlope(); }
    void RefreshSlope() override { mWrapped->RefreshSlope(); }
    void GetAnchor(Sint32& x, Sint32& z) const override { mWrapped->GetAnchor(x, z); }
    void GetSize(Uint8& width, Uint8& depth) const override { mWrapped->GetSize(width, depth); }
    Uint8 GetFacing() const override { return mWrapped->GetFacing(); }
    void SetFacing(Uint8 facing) override { mWrapped->SetFacing(facing); }
    cIVYRBusinessUnit* GetBusinessUnit() const override { return mWrapped->GetBusinessUnit(); }
    void SetBusinessUnit(cIVYRBusinessUnit* unit) override { mWrapped->SetBusinessUnit(unit); }
    bool HasTrafficValue() override { return mWrapped->HasTrafficValue(); }
    bool HasRoadAccess() override { return mWrapped->HasRoadAccess(); }
    bool HasAccess(Sint32 family) override { return mWrapped->HasAccess(family); }
    void RefreshAccess() override { mWrapped->RefreshAccess(); }
    Uint8 GetZoneType() const override { return mWrapped->GetZoneType(); }
    void RefreshZoneType() override { mWrapped->RefreshZoneType(); }
    Uint8 GetState() const override { return mWrapped->GetState(); }
    void SetState(Uint8 state, Uint8 level, Uint8 reason) override
    {
        mWrapped->SetState(state, level, reason);
    }
    Uint8 GetCondition() const override { return mWrapped->GetCondition(); }
    void SetCondition(Uint8 condition) override { mWrapped->SetCondition(condition); }
    // Worked out by the wrapped lot from its own state. A subclass that overrides GetState has to
    // override this one as well if the two answers are to agree.
    bool IsOccupied() const override { return mWrapped->IsOccupied(); }
    bool IsDeveloped() const override { return mWrapped->IsDeveloped(); }
    bool HasBuilding() const override { return mWrapped->HasBuilding(); }
    Uint32 GetDaysInState() const override { return mWrapped->GetDaysInState(); }
    Uint8 GetLevel() const override { return mWrapped->GetLevel(); }
    Uint64 GetLandValueTotal() const override { return mWrapped->GetLandValueTotal(); }
    bool GetFlag5() const override { return mWrapped->GetFlag5(); }
    void SetFlag5(bool on) override { mWrapped->SetFlag5(on); }
    Uint8 GetReason() const override { return mWrapped->GetReason(); }
    Uint32 GetBuildingTypeId(bool useConfiguration) const override
    {
        return mWrapped->GetBuildingTypeId(useConfiguration);
    }
    void SetBuildingTypeId(Uint32 id) override { mWrapped->SetBuildingTypeId(id); }
    cIVYRBuildingOccupant* GetBuilding() const override { return mWrapped->GetBuilding(); }
    void GetOccupants(cVYROccupantRefList& list) override { mWrapped->GetOccupants(list); }
    cIVYRLotRetainingWallOccupant* GetRetainingWall() const override
    {
        return mWrapped->GetRetainingWall();
    }
    void SetRetainingWall(cIVYRLotRetainingWallOccupant* wall) override
    {
        mWrapped->SetRetainingWall(wall);
    }
    cVYRLotObject* FindConfigurationObject(cIVYROccupant* occupant) override
    {
        return mWrapped->FindConfigurationObject(occupant);
    }
    Uint16 GetTypeCapacity(Uint32 key, bool anyState) const override
    {
        return mWrapped->GetTypeCapacity(key, anyState);
    }
    Uint16 GetTypeCapacityForLevel(Uint8 level) const override
    {
        return mWrapped->GetTypeCapacityForLevel(level);
    }
    Uint16 GetAvailableCapacity(Uint32 key, bool includeVacant) const override
    {
        return mWrapped->GetAvailableCapacity(key, includeVacant);
    }
    Uint16 GetUsedTotal(Uint32 key) const override { return mWrapped->GetUsedTotal(key); }
    // Hands out a reference to the wrapped lot's own groups, so edits by the caller take effect
    // there at once.
    cVYRUsageGroups& GetUsageGroups() override { return mWrapped->GetUsageGroups(); }
    bool SetUsage(Uint32 key, Uint16 value) override { return mWrapped->SetUsage(key, value); }
    Uint16 GetTotal(Uint32 key) const override { return mWrapped->GetTotal(key); }
    void ClearTotals() override { mWrapped->ClearTotals(); }
    // The other lot is passed on as given and may itself be a wrapper; only the receiver is
    // unwrapped here.
    void AddTotalsFrom(cIVYRLot* lot) override { mWrapped->AddTotalsFrom(lot); }
    // The pointer comes back as the wrapped lot gives it. If that lot names itself, the result
    // differs from the wrapper's address, so a test should not compare the two.
    cIVYRLot* GetOwnerLot() const override { return mWrapped->GetOwnerLot(); }
    cIVYRLot* GetJobDestinationLot() const override { return mWrapped->GetJobDestinationLot(); }
    void SetOwnerLot(cIVYRLot* lot) override { mWrapped->SetOwnerLot(lot); }
    void GetOccupancyRatio(Float32& out) override { mWrapped->GetOccupancyRatio(out); }
    void GetKeyShares(std::map<Uint32, Float32>& out) override { mWrapped->GetKeyShares(out); }
    Float32 GetTrafficFigure(Uint32 index) const override
    {
        return mWrapped->GetTrafficFigure(index);
    }
    void GetWealthTotals(Float32 (&record)[4]) const override { mWrapped->GetWealthTotals(record); }
    bool GetFlag3() const override { return mWrapped->GetFlag3(); }
    bool GetFlag4() const override { return mWrapped->GetFlag4(); }
    void SetFlag4(bool on) override { mWrapped->SetFlag4(on); }
    bool GetFlag6() const override { return mWrapped->GetFlag6(); }
    void SetFlag6(bool on) override { mWrapped->SetFlag6(on); }
};
