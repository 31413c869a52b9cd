#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cVYROccupant.h"

// A one-cell block standing on the ground: 16 units square and 16 high.
class cVYRLandfillOccupant
    : public cIVYRLandfillOccupant,
      public cVYROccupant,
      public cVYRPooled<cVYRLandfillOccupant, 13, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint16 kVersion = 3;
    static constexpr Uint32 kDefaultInstance = 0x02f10000;
    static constexpr Float32 kHalfWidth = 8;
    static constexpr Float32 kHeight = 16;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRLandfillOccupant();
    cVYRLandfillOccupant(Uint32 instance, Sint32 orientation);

    static cIKWUnknown* Create();

    // Answers only the ids it lists; the property set is not asked.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    bool Init() override { return cVYROccupant::Init(); }
    bool Shutdown() override { return cVYROccupant::Shutdown(); }
    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 SetExemplarInstance(Uint32 instance) override;
    Uint32 GetExemplarInstance() const { return mInstance; }
    Sint32 GetOrientation() const override { return mOrientation; }
    bool SetOrientation(Sint32 orientation) override;
    bool IsBaseStage() const override { return mbBaseStage; }
    // Written by the landfill developer.
    void SetBaseStage(bool baseStage) { mbBaseStage = baseStage; }

    void GetPosition(Float32 (&position)[3]) const override;
    // Moves the box with it; posts no message.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLandfillOccupantCID; }

private:
    ~cVYRLandfillOccupant() override;

    Float32 mPosition[3] = {0, 0, 0};
    Float32 mMinimum[3] = {0, 0, 0};
    Float32 mMaximum[3] = {0, 0, 0};
    Uint32 mInstance = kDefaultInstance;
    Sint32 mOrientation = 0;
    bool mbBaseStage = false;
};
