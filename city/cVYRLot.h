#pragma once

#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRTripRequest.h"

#include <cstddef>

struct sVYRBuildingRecord;

// The lot object: a rectangle of city cells with its facing and elevation, the lot
// configuration and building type placed on it, its state and condition, the capacities of its
// building and the shares of them in use, and its traffic figures. Lots and their snapshots
// come from one class-wide pool of 16 KB pages.
class cVYRLot final : public cIVYRLot, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 8;
    static constexpr Uint32 kRandomSeedMask = 0x0c09c461;
    static constexpr Uint8 kNotDrawn = 0xff;

    // Everything zero, the random byte not drawn.
    cVYRLot();
    // A lot at (x, z) of width by depth cells facing the given way (8-bit arithmetic); its zone
    // is the zone manager's zone at the anchor.
    cVYRLot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Uint8 facing);
    ~cVYRLot() override;
    cVYRLot(const cVYRLot&) = delete;
    cVYRLot& operator=(const cVYRLot&) = delete;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    static cIKWUnknown* Create();

    // Ids 1 and the lot interface give the lot, kKWSerializableObjectIID its record.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release shuts the lot down before destroying it.
    Uint32 Release() override;

    cIKWPropertyHolder* GetPropertyHolder() override { return &mProperties; }
    cIVYRLotTripSource* GetTripSource() override { return &mTripSource; }
    bool Init() override;
    bool IsInitialized() const override { return mbInitialized; }
    bool Shutdown() override;
    void ReapplyFlags() override;
    cIVYRLotConfiguration* GetLotConfiguration() const override { return mpConfiguration; }
    void SetLotConfiguration(cIVYRLotConfiguration* configuration) override;
    Uint8 GetFlags() const override { return mFlags; }
    void SetFlags(Uint8 flags) override;
    void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
    {
        x1 = mRect[0];
        z1 = mRect[1];
        x2 = mRect[2];
        z2 = mRect[3];
    }
    void GetCenter(Float32 (&center)[3]) const override;
    Float32 GetElevation() const override { return mElevation; }
    void SetElevation(Float32 elevation) override;
    Float32 GetSlope() const override { return mSlope; }
    Float32 GetLevelledSlope() const override { return mLevelledSlope; }
    void RefreshSlope() override;
    void GetAnchor(Sint32& x, Sint32& z) const override;
    void GetSize(Uint8& width, Uint8& depth) const override
    {
        width = mSize[0];
        depth = mSize[1];
    }
    Uint8 GetFacing() const override { return mFacing; }
    void SetFacing(Uint8 facing) override { mFacing = facing; }
    cIVYRBusinessUnit* GetBusinessUnit() const override { return mpBusinessUnit; }
    void SetBusinessUnit(cIVYRBusinessUnit* unit) override;
    bool HasTrafficValue() override;
    bool HasRoadAccess() override { return HasAccess(0); }
    bool HasAccess(Sint32 family) override;
    void RefreshAccess() override;
    Uint8 GetZoneType() const override { return mZoneType; }
    void RefreshZoneType() override;

    Uint8 GetState() const override { return mState; }
    void SetState(Uint8 state, Uint8 level, Uint8 reason) override;
    Uint8 GetCondition() const override { return mCondition; }
    void SetCondition(Uint8 condition) override;
    bool IsOccupied() const override { return mState == kVYRLotStateOccupied; }
    bool IsDeveloped() const override { return _IsDevelopedState(mState); }
    bool HasBuilding() const override;
    Uint32 GetDaysInState() const override;
    Uint8 GetLevel() const override { return mLevel; }
    Uint64 GetLandValueTotal() const override;
    bool GetFlag5() const override { return _Flag(kFlag5); }
    void SetFlag5(bool on) override { _SetFlag(kFlag5, on); }
    Uint8 GetReason() const override { return mReason; }
    // The stored type inline: passes over every lot ask for it.
    Uint32 GetBuildingTypeId(bool useConfiguration) const override
    {
        return mBuildingTypeId || !useConfiguration ? mBuildingTypeId : _ConfigurationTypeId();
    }
    void SetBuildingTypeId(Uint32 id) override;
    cIVYRBuildingOccupant* GetBuilding() const override;
    void GetOccupants(cVYROccupantRefList& list) override;
    cIVYRLotRetainingWallOccupant* GetRetainingWall() const override { return mpRetainingWall; }
    void SetRetainingWall(cIVYRLotRetainingWallOccupant* wall) override { mpRetainingWall = wall; }
    cVYRLotObject* FindConfigurationObject(cIVYROccupant* occupant) override;

    Uint16 GetTypeCapacity(Uint32 key, bool anyState) const override;
    Uint16 GetTypeCapacityForLevel(Uint8 level) const override;
    Uint16 GetAvailableCapacity(Uint32 key, bool includeVacant) const override;
    Uint16 GetUsedTotal(Uint32 key) const override;
    cVYRUsageGroups& GetUsageGroups() override { return mUsageGroups; }
    bool SetUsage(Uint32 key, Uint16 value) override;
    Uint16 GetTotal(Uint32 key) const override;
    void ClearTotals() override;
    void AddTotalsFrom(cIVYRLot* lot) override;
    cIVYRLot* GetOwnerLot() const override { return mpOwnerLot; }
    void SetOwnerLot(cIVYRLot* lot) override;
    cIVYRLot* GetJobDestinationLot() const override { return mpJobDestinationLot; }
    // Nothing in the city sets one yet; a lot has none unless given.
    void SetJobDestinationLot(cIVYRLot* lot) { mpJobDestinationLot = lot; }
    void GetOccupancyRatio(Float32& out) override;
    void GetKeyShares(std::map<Uint32, Float32>& out) override;
    Float32 GetTrafficFigure(Uint32 index) const override;
    void GetWealthTotals(Float32 (&record)[4]) const override;
    bool GetFlag3() const override { return _Flag(kFlag3); }
    bool GetFlag4() const override { return _Flag(kFlag4); }
    void SetFlag4(bool on) override { _SetFlag(kFlag4, on); }
    bool GetFlag6() const override { return _Flag(kFlag6); }
    void SetFlag6(bool on) override { _SetFlag(kFlag6, on); }

    // Refuses a lot whose counts do not fit the record's bytes, writing nothing.
    bool Write(cIKWWriteStream& stream) override;
    // Records of versions up to 8 into a fresh lot; refuses values out of range.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLotCID; }

    std::vector<sVYRTripRequest>& GetTripRecords() { return mTrips; }
    // Brings the trip records in line with the residents or jobs of the lot.
    void UpdateTrips();
    Uint8 GetRandomByte() const { return mRandomByte; }
    const cVYRUsageGroup& GetTotals() const { return mTotals; }

private:
    enum : Uint8
    {
        kFlagLevelled = 1u << 0,
        kFlag3 = 1u << 3,
        kFlag4 = 1u << 4,
        kFlag5 = 1u << 5,
        kFlag6 = 1u << 6,
    };

    // The embedded property set counts with the lot.
    class cProperties final : public cKWPropertyHolder
    {
    public:
        explicit cProperties(cVYRLot& lot) : mLot(lot) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mLot.AddRef(); }
        Uint32 Release() override { return mLot.Release(); }
        // The set's own record is a part of the lot's.
        bool Write(cIKWWriteStream& stream) const override { return mLot.Write(stream); }
        bool Read(cIKWReadStream& stream) override { return mLot.Read(stream); }

    private:
        cVYRLot& mLot;
    };

    // The trip source counts with the lot.
    class cTripSource final : public cIVYRLotTripSource
    {
    public:
        explicit cTripSource(cVYRLot& lot) : mLot(lot) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mLot.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mLot.AddRef(); }
        Uint32 Release() override { return mLot.Release(); }
        std::vector<sVYRTripRequest>& GetTripRecords() override { return mLot.mTrips; }
        void UpdateTrips() override { mLot.UpdateTrips(); }
        void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
        {
            mLot.GetCellRect(x1, z1, x2, z2);
        }

    private:
        cVYRLot& mLot;
    };

    struct tSnapshot
    {
    };
    // A copy of the lot for a message: no access cache, business unit, owner lot or trips.
    cVYRLot(const cVYRLot& source, tSnapshot);

    // Constructing lots count as developed as well as occupied ones.
    static bool _IsDevelopedState(Uint8 state)
    {
        return state == kVYRLotStateConstructing || state == kVYRLotStateOccupied;
    }
    bool _Flag(Uint8 bit) const { return (mFlags & bit) != 0; }
    void _SetFlag(Uint8 bit, bool on) { mFlags = on ? mFlags | bit : mFlags & ~bit; }
    // The record of the building type with a family, or null.
    const sVYRBuildingRecord* _Record(Uint32 buildingTypeId) const;
    // The configuration's id for a lot without a stored type; 0 without one or destroyed.
    Uint32 _ConfigurationTypeId() const;
    void _RecomputeLevel();
    void _RecomputeFlag3();
    void _PostSnapshot(Uint32 type, Uint32 word1, Uint32 word2, Uint32 word4);
    void _HandOnTrafficFigures();
    Float32 _MeasureSlope();
    bool _TestRoadAccess();
    bool _TestSignalAccess();
    bool _TestFamilyAccess(Sint32 family);
    // Counts per trip class and the kind of traveller; false when the zone sends no trips.
    bool _CountTrips(Uint16 (&counts)[3], Uint32& total, Uint8& kind);
    void _ReconcileTripClass(Uint8 tripClass, Uint16 wanted, Uint8 kind);
    bool _ReadGeometry(cIKWReadStream& stream, Uint16 version);
    bool _ReadCounts(cIKWReadStream& stream);
    bool _ReadTrips(cIKWReadStream& stream);

    Uint32 mRefCount = 0;
    // What passes over every lot read (cells, height, state, building, wall) shares the
    // object's first memory line.
    Uint8 mRect[4] = {};
    Float32 mElevation = 0.0f;
    Uint32 mBuildingTypeId = 0;
    cIVYRLotRetainingWallOccupant* mpRetainingWall = nullptr;
    bool mbInitialized = false;
    Uint8 mFlags = 0;
    Uint8 mAnchor[2] = {};
    Uint8 mSize[2] = {};
    Uint8 mFacing = 0;
    Uint8 mState = 0;
    Uint8 mCondition = 0;
    Uint8 mZoneType = 0;
    Uint8 mLevel = 0;
    Uint8 mReason = 0;
    cProperties mProperties{*this};
    cTripSource mTripSource{*this};
    Float32 mSlope = 0.0f;
    Float32 mLevelledSlope = 0.0f;
    Uint32 mPendingConfigurationId = 0;
    cKWRefPtr<cIVYRLotConfiguration> mpConfiguration;
    Uint32 mStateDay = 0;
    std::map<Sint32, bool> mAccessCache;
    cKWRefPtr<cIVYRBusinessUnit> mpBusinessUnit;
    cKWRefPtr<cIVYRLot> mpOwnerLot;
    cKWRefPtr<cIVYRLot> mpJobDestinationLot;
    cVYRUsageGroups mUsageGroups;
    cVYRUsageGroup mTotals;
    Float32 mTrafficFigures[3] = {};
    std::vector<sVYRTripRequest> mTrips;
    Uint8 mRandomByte = kNotDrawn;
};
