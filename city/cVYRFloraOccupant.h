#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cVYRFloraType.h"
#include "city/cVYRLotObject.h"
#include "city/cVYROccupant.h"

// One plant standing at a point; its type record gives its size and, as the parent of its
// properties, every property of its type.
class cVYRFloraOccupant : public cIVYRFloraOccupant,
                          public cVYROccupant,
                          public cVYRPooled<cVYRFloraOccupant, 13, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint16 kVersion = 3;
    static constexpr Uint8 kPlantFlag = 8;
    static constexpr Uint32 kNoAuxiliaryID = 0xffffffff;
    // The size of a plant without a type record.
    static constexpr Float32 kDefaultExtent = 1;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRFloraOccupant();

    static cIKWUnknown* Create();

    // The interface id and the class id give the plant's interface.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 GetTypeID() const override { return mTypeId; }
    void SetTypeID(Uint32 typeId) override { mTypeId = typeId; }
    Uint32 GetPlantedDay() const override { return mPlantedDay; }
    void SetPlantedDay(Uint32 day) override { mPlantedDay = day; }
    Uint32 GetLastSeedDay() const override { return mLastSeedDay; }
    void SetLastSeedDay(Uint32 day) override { mLastSeedDay = day; }
    Sint32 GetGrowthStage() const override { return mGrowthStage; }
    void SetGrowthStage(Sint8 stage) override { mGrowthStage = stage; }
    Uint8 GetOrientation() const override { return mOrientation; }
    void SetOrientation(Uint8 orientation) override { mOrientation = orientation; }
    bool GetLotObjectId(Uint32& out) const override { return mLotObjectId.Get(out); }
    void SetLotObjectId(Uint32 id) override { mLotObjectId.Set(id); }
    void SetTypeRecord(cVYRFloraType* record) override;
    cVYRFloraType* GetTypeRecord() const { return mpTypeRecord; }

    void GetPosition(Float32 (&position)[3]) const override;
    // Posts no message; the box follows at once.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    // Stands on the position, as wide and high as the type record says.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    bool GetAuxiliaryID(Uint32& id) const override;
    void SetAuxiliaryID(Uint32 id) override { mAuxiliaryId = id; }

    // The type record is not stored: it is attached again after a load.
    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFloraOccupantCID; }

private:
    ~cVYRFloraOccupant() override;

    Uint32 mTypeId = 0;
    Uint32 mAuxiliaryId = kNoAuxiliaryID;
    Float32 mPosition[3] = {0, 0, 0};
    Uint32 mPlantedDay = 0;
    Uint32 mLastSeedDay = 0;
    cKWRefPtr<cVYRFloraType> mpTypeRecord;
    Sint8 mGrowthStage = 0;
    Uint8 mOrientation = 0;
    cVYRLotObjectIdTag mLotObjectId;
};
