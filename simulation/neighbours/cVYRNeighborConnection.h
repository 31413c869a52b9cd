#pragma once

#include "city/cIVYRLotTripSource.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/neighbours/cVYROwnedPropertyHolder.h"

#include <vector>

// One crossing of the city's edge. The region keeps the connections of every city so that the
// two sides of a crossing find each other; the trips the neighbour's side counted come into
// this city through the connection's trip source.
class cVYRNeighborConnection final : public cIVYRNeighborConnection, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    // The trip classes and the categories of each.
    static constexpr Uint32 kTripClasses = 3;
    static constexpr Uint32 kTripCategories = 9;
    // The neighbour's trip counts of class k are the Uint32 array of this property + k.
    static constexpr Uint32 kTripCountsProperty = 0xaa9ea81d;
    // A record the source may resize.
    static constexpr Uint8 kResizableTrip = 5;

    cVYRNeighborConnection();
    cVYRNeighborConnection(Uint32 kind, Sint32 x, Sint32 z);
    cVYRNeighborConnection(const cVYRNeighborConnection&) = delete;
    cVYRNeighborConnection& operator=(const cVYRNeighborConnection&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    cIKWPropertyHolder* GetPropertyHolder() override { return &mProperties; }
    cIVYRLotTripSource* GetTripSource() override { return &mTripSource; }
    Uint32 GetKind() const override { return mKind; }
    void GetCell(Sint32& x, Sint32& z) const override;
    bool GetInsideCell(Sint32& x, Sint32& z) const override;
    void GetNeighborTile(Sint32& x, Sint32& z) const override;
    cIVYRRegionalCity* GetNeighborCity() const override;
    void UpdateNeighborTile(cIVYRRegionalCity* city) override;
    bool IsClaimed() const override { return (mFlags & kFlagClaimed) != 0; }
    void SetClaimed(bool claimed) override;
    // The stored bit says NotUsable.
    bool IsUsable() const override { return (mFlags & kFlagNotUsable) == 0; }
    void SetUsable(bool usable) override;

    bool Write(cIKWWriteStream& stream) override;
    // Version 1 only. A kind or cell out of place still reads; the holder drops it.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNeighborConnectionCID; }

    // The trip source's work, reachable for tests.
    std::vector<sVYRTripRequest>& GetTrips() { return mTrips; }
    // Brings the trips to the neighbour's counts once they are marked dirty.
    void RefreshTrips();
    void MarkTripsDirty() { mbTripsDirty = true; }
    Uint8 GetFlags() const { return mFlags; }

private:
    ~cVYRNeighborConnection() override;

    static constexpr Uint8 kFlagClaimed = 0x01;
    static constexpr Uint8 kFlagNotUsable = 0x02;

    class cTripSource final : public cIVYRLotTripSource
    {
    public:
        explicit cTripSource(cVYRNeighborConnection& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        std::vector<sVYRTripRequest>& GetTripRecords() override { return mOwner.mTrips; }
        void UpdateTrips() override { mOwner.RefreshTrips(); }
        // The outside cell.
        void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override;

    private:
        cVYRNeighborConnection& mOwner;
    };

    void _SetTrips(Uint32 tripClass, Uint32 category, Uint32 target);

    Uint32 mRefCount = 0;
    Uint32 mKind = 0;
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    Sint32 mTileX = 0;
    Sint32 mTileZ = 0;
    Uint8 mFlags = 0;
    std::vector<sVYRTripRequest> mTrips;
    bool mbTripsDirty = true;
    cVYROwnedPropertyHolder mProperties{*static_cast<cIVYRNeighborConnection*>(this)};
    cTripSource mTripSource{*this};
};
