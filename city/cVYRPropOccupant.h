#pragma once

#include "city/VYRGeometry.h"
#include "city/VYRPooledClass.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRLotObject.h"
#include "city/cVYROccupant.h"
#include "city/cVYRPropOccupantCalendar.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cPXDate.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

class cPXMersenneTwister;

// A prop's own fields; see the order of the prop's bases.
class cVYRPropOccupantFields
{
public:
    static constexpr Uint32 kNoAuxiliaryID = 0xffffffff;

protected:
    Float32 mBoundsMin[3] = {};
    Float32 mBoundsMax[3] = {};
    Uint32 mAuxiliaryID = kNoAuxiliaryID;
    Uint16 mPropIDIndex = 0;
    Uint8 mStartHour10 = 0;
    Uint8 mEndHour10 = 0;
    Sint8 mOrientation = 0;
    Uint8 mChance = 100;
    Uint8 mPropState = kVYRPropStateOn;
    Uint8 mPlacementKind = 0;
    cVYRLotObjectIdTag mLotObjectId;
};

// A placed prop: a world-space box, the id of its exemplar, quarter turns, an on/off state
// with a chance of switching on, a daily time-of-day window and a recurring calendar window.
// Props come from a class-wide pool; the kinds built on it take pools of their own.
// The bases' order keeps apart what a prop's steps touch: the table pointers and what its last
// release reads come first, the occupant's property set (made on first use) next, and the
// calendar with the fields that placing writes last, so that the daily calendar step reads one
// short stretch and a prop never given a property set leaves the middle alone.
class cVYRPropOccupant : public cIVYRPropOccupant,
                         public cIKWMessageTarget,
                         public cVYROccupant,
                         private cVYRPropOccupantCalendar,
                         private cVYRPropOccupantFields
{
public:
    static constexpr Uint16 kVersion = 6;
    // Records up to this version carry no condition bits.
    static constexpr Uint16 kVersionWithoutConditions = 5;
    using cVYRPropOccupantFields::kNoAuxiliaryID;
    static constexpr Uint32 kRandomSeedMask = 0xac09c2ec;
    static constexpr Uint32 kIntervalYearly = 365;

    cVYRPropOccupant() { mType = kVYROccupantTypeProp; }

    // Inline, as is the pool's look-up: props are made and dropped by the thousand.
    static void* operator new(std::size_t bytes) { return VYRPooledNew(GetPropPool(), bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept
    {
        VYRPooledDelete(GetPropPool(), block, bytes);
    }

    // The creation function of the class directors: a prop with a count of 0.
    static cIKWUnknown* Create();
    // The pool of plain props: 78 blocks a page, a full page taking requests again at 58.
    static cPXFixedSizePool& GetPropPool()
    {
        // The page grows to hold all the blocks, so that the return count keeps its meaning.
        static cPXFixedSizePool pool(sizeof(cVYRPropOccupant),
                                     cPXFixedSizePool::SmallestPageLog2(sizeof(cVYRPropOccupant),
                                                                        kBlocksPerPage,
                                                                        kSmallestPageLog2),
                                     kBlocksPerPage, kReturnCount);
        return pool;
    }
    // The generator that every prop draws from.
    static cPXMersenneTwister& GetRandom();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    // Deletes through the prop's own type, so that a plain prop's destructor and pool can be
    // reached without a further call.
    Uint32 Release() override
    {
        const Uint32 count = DropReference();
        if (count == 0)
            delete this;
        return count;
    }

    cIVYROccupant* GetOccupant() override { return this; }
    // The kinds keep the box as it is set: final, so that calls on a prop go straight here.
    void SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3]) final
    {
        std::copy(std::begin(minimum), std::end(minimum), mBoundsMin);
        std::copy(std::begin(maximum), std::end(maximum), mBoundsMax);
    }
    Uint32 ReservedQuery() const override { return 0; }
    void ReservedSet(Uint32) override {}
    Uint32 GetPropID() const override;
    void SetPropID(Uint32 id) override;
    Sint32 GetOrientation() const override { return mOrientation; }
    void SetOrientation(Sint32 quarterTurns) override
    {
        mOrientation = static_cast<Sint8>(std::clamp(quarterTurns, 0, 3));
    }
    void SetState(Uint8 state) override;
    Uint8 GetState() const override { return mPropState; }
    bool SetTimeOfDayWindow(Float32 startHour, Float32 endHour) override;
    void GetTimeOfDayWindow(Float32& startHour, Float32& endHour) const override;
    void SetTiming(Uint32 intervalDays, Uint32 durationDays, Uint8 month, Uint8 day) override;
    // Final and inline up to the rare day that opens or closes the window: it runs over every
    // prop each day.
    void UpdateTiming(const cIPXDate& today) final
    {
        if (!mTiming || mTiming->intervalDays == 0)
            return;
        const Uint32 now = today.GetDayNumber();
        if ((mConditions & kVYRPropConditionCalendar) == 0 ? now >= mTiming->start
                                                           : now >= mTiming->end)
            _TurnCalendar();
    }
    void SetChance(Uint8 percent) override { mChance = percent; }
    Uint8 GetChance() const override { return mChance; }
    Uint8 GetConditionFlags() const override { return mConditions; }
    bool HasConditionFlag(Uint8 mask) const override { return (mConditions & mask) != 0; }
    void SetConditionFlag(Uint8 mask, bool on) override;
    Uint8 GetPlacementKind() const override { return mPlacementKind; }
    void SetPlacementKind(Uint8 kind) final { mPlacementKind = kind; }
    bool GetLotObjectId(Uint32& out) const override { return mLotObjectId.Get(out); }
    void SetLotObjectId(Uint32 id) override { mLotObjectId.Set(id); }

    bool DoMessage(cIKWMessage* message) override;

    // Frees the calendar window before the base shuts down.
    bool Shutdown() override;
    // The centre of the box's base.
    void GetPosition(Float32 (&position)[3]) const override
    {
        VYRBoxBottomCentre(mBoundsMin, mBoundsMax, position);
    }
    // Moves the box without resizing it.
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        VYRBoxMovedToBottomCentre(mBoundsMin, mBoundsMax, x, y, z, mBoundsMin, mBoundsMax);
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    bool GetAuxiliaryID(Uint32& id) const override;
    void SetAuxiliaryID(Uint32 id) override { mAuxiliaryID = id; }

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPropOccupantCID; }

protected:
    ~cVYRPropOccupant() override = default;

    // For kinds that react to a new state themselves: no message, no model instances told.
    void StoreState(Uint8 state) { mPropState = state; }
    // Asks for the memory of the box, which may span two lines, to be written soon.
    void PrefetchBounds() const
    {
        __builtin_prefetch(mBoundsMin, 1);
        __builtin_prefetch(mBoundsMax + 2, 1);
    }

private:
    // Opens a closed calendar window and sets its next start, or closes an open one and sets
    // its next end.
    void _TurnCalendar();

    static constexpr Uint32 kSmallestPageLog2 = 13;
    static constexpr Uint32 kBlocksPerPage = 78;
    static constexpr Uint32 kReturnCount = 58;
};
