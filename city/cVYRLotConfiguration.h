#pragma once

#include "city/cIVYRLotConfiguration.h"
#include "util/cPXString.h"

#include <vector>

class cIKWPropertyHolder;

// A lot template read from and written to its exemplar. It is never tied to a city; the lot
// configuration manager fills its derived values at every city start.
class cVYRLotConfiguration : public cIVYRLotConfiguration
{
public:
    static constexpr Uint32 kZoneKindCount = 16;
    static constexpr Uint32 kWealthKindCount = 4;
    static constexpr Uint32 kPurposeKindCount = 9;
    static constexpr Uint32 kMaxObjectCount = 1280;
    static constexpr Uint8 kSouthEdge = 0x08;

    cVYRLotConfiguration();
    cVYRLotConfiguration(const cVYRLotConfiguration&) = delete;
    cVYRLotConfiguration& operator=(const cVYRLotConfiguration&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release resets the configuration and destroys it.
    Uint32 Release() override;

    Uint32 GetID() const override { return mId; }
    void GetName(cIKWString& out) const override;
    bool HasListedId(Uint32 id) const override;
    std::vector<Uint32>& GetListedIds() override { return mListedIds; }
    void GetSize(Uint32& sizeX, Uint32& sizeZ) const override;
    Float32 GetMaxSlope() const override { return mMaxSlope; }
    Float32 GetMinSlope() const override { return mMinSlope; }
    Float32 GetAngleLimit() const override { return mAngleLimit; }
    Uint8 GetOptionByte() const override { return mOptionByte; }
    Uint16 GetMinBuildingValue() const override { return mMinBuildingValue; }
    Uint16 GetMaxBuildingValue() const override { return mMaxBuildingValue; }
    bool GetOptionFlagA() const override { return mStage != 0; }
    Uint8 GetStage() const override { return mStage; }
    bool HasZoneKind(Uint32 index) const override { return _Has(mZoneKinds, index); }
    bool HasWealthKind(Uint32 index) const override { return _Has(mWealthKinds, index); }
    bool HasPurposeKind(Uint32 index) const override { return _Has(mPurposeKinds, index); }
    bool HasOccupantGroup(Uint32 group) const override;
    bool TestCondition(Uint32) const override { return true; }
    bool GetOptionFlagB() const override { return mbOptionFlagB; }
    void GetRoadEdges(std::vector<bool>& out) const override;
    Uint32 GetObjectCount() const override { return static_cast<Uint32>(mObjects.size()); }
    std::vector<cVYRLotObject>& GetObjects() override { return mObjects; }
    cVYRLotObject* GetBuildingObject() override { return _First(kVYRLotObjectBuilding); }
    cVYRLotObject* GetLotTextureObject() override { return _First(kVYRLotObjectLotTexture); }
    cVYRLotObject* GetFoundationObject() override { return _First(kVYRLotObjectFoundation); }
    bool HasObjectOfType(Uint32 type) const override;
    std::vector<Uint32>& GetRetainingWalls() override { return mRetainingWalls; }
    std::vector<Uint32>& GetExtraIds() override { return mExtraIds; }
    std::vector<cVYRLotExtraEntry>& GetExtraEntries() override { return mExtraEntries; }
    // A configuration of format version 1 is written back as version 2 into the segment that
    // holds its key; it is used whether or not that write succeeds.
    bool Load(const cKWPersistResourceKey& key, Uint8 cityDetail) override;
    // Refuses, changing nothing, a coordinate that 16.16 fixed point cannot hold.
    bool Save(const cKWPersistResourceKey& key, cIKWDBSegment* segment) override;

    // The values after construction; the occupant groups stay.
    void Reset();
    // Fills the property set as Save stores it; false for a null set or a coordinate out of
    // range, the set then being as it was.
    bool WriteProperties(cIKWPropertyHolder* set);

    void SetID(Uint32 id) override { mId = id; }
    void SetName(const cIKWString& name) override { mName.Assign(name); }
    void SetSize(Uint8 sizeX, Uint8 sizeZ) override;
    void SetMaxSlope(Float32 degrees) override { mMaxSlope = degrees; }
    void SetMinSlope(Float32 degrees) override { mMinSlope = degrees; }
    void SetAngleLimit(Float32 limit) override { mAngleLimit = limit; }
    void SetOptionByte(Uint8 value) override { mOptionByte = value; }
    // Setting keeps a stage already above 0.
    void SetOptionFlagA(bool on) override { mStage = on ? (mStage != 0 ? mStage : 1) : 0; }
    void SetZoneKind(Uint32 index, bool on) override { _Set(mZoneKinds, index, on); }
    void SetWealthKind(Uint32 index, bool on) override { _Set(mWealthKinds, index, on); }
    void SetPurposeKind(Uint32 index, bool on) override { _Set(mPurposeKinds, index, on); }
    void SetRoadEdges(Uint8 bits) override { mEdgeFlags = bits; }
    Uint8 GetPlacementByte() const override { return mPlacementByte; }
    // The values derived at city start.
    void SetDerivedValues(Uint16 minValue, Uint16 maxValue, std::vector<Uint32> groups,
                          bool groupFlag);
    bool GetGroupFlag() const { return mbGroupFlag; }

protected:
    virtual ~cVYRLotConfiguration() = default;

private:
    static bool _Has(const std::vector<bool>& set, Uint32 index)
    {
        return index < set.size() && set[index];
    }
    static void _Set(std::vector<bool>& set, Uint32 index, bool on)
    {
        if (index < set.size())
            set[index] = on;
    }
    cVYRLotObject* _First(Uint8 type);
    void _ReadFields(const cIKWPropertyHolder* set);
    // Every object of the exemplar, whatever its detail.
    void _ReadObjects(const cIKWPropertyHolder* set, Uint8 version);
    void _AppendFoundation(const cIKWPropertyHolder* set);
    void _WriteBack(const cKWPersistResourceKey& key);

    Uint32 mRefCount = 0;
    Uint32 mId = 0;
    cPXString mName;
    Uint8 mSizeX = 0;
    Uint8 mSizeZ = 0;
    std::vector<Uint32> mListedIds;
    Float32 mMaxSlope = 90.0f;
    Float32 mMinSlope = 0.0f;
    Float32 mAngleLimit = 90.0f;
    Uint8 mOptionByte = 1;
    Uint16 mMinBuildingValue = 0xffff;
    Uint16 mMaxBuildingValue = 0;
    Uint8 mStage = 0;
    std::vector<bool> mZoneKinds;
    std::vector<bool> mWealthKinds;
    std::vector<bool> mPurposeKinds;
    std::vector<Uint32> mOccupantGroups;
    bool mbGroupFlag = false;
    bool mbOptionFlagB = false;
    Uint8 mEdgeFlags = kSouthEdge;
    std::vector<cVYRLotObject> mObjects;
    std::vector<Uint32> mRetainingWalls;
    std::vector<Uint32> mExtraIds;
    std::vector<cVYRLotExtraEntry> mExtraEntries;
    Uint8 mPlacementByte = 0;
};
