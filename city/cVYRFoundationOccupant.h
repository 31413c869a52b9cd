/*
 * Joins the foundation interface to the general occupant, adding owner, size, variant and rotation
 * to what the base keeps. Both bases share one reference count, held by cVYROccupant. Most
 * accessors only store or return a field; the box is derived from position and size.
 */
#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cVYROccupant.h"

// A foundation as an occupant of the city: its position is the centre of the top face.
class cVYRFoundationOccupant
    : public cIVYRFoundationOccupant,
      public cVYROccupant,
      public cVYRPooled<cVYRFoundationOccupant, 13, cPXFixedSizePool::kAsManyAsFit>
{
public:
    // Write stores this number and Read accepts no other, so a change to the record's layout needs
    // a new number, which then shuts out older records.
    static constexpr Uint16 kVersion = 2;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRFoundationOccupant();

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both interfaces declare the counting, so it is sent to the one base that does it.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    // Hands out the same object without adding a reference.
    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 GetOwnerID() const override { return mOwnerID; }
    void SetOwnerID(Uint32 id) override { mOwnerID = id; }
    Float32 GetAuxiliaryValue() const override { return mAuxiliaryValue; }
    void SetAuxiliaryValue(Float32 value) override { mAuxiliaryValue = value; }
    bool SetSize(Float32 width, Float32 depth, Float32 length) override;
    Sint32 GetVariant() const override { return mVariant; }
    void SetVariant(Sint8 variant) override { mVariant = variant; }
    Sint32 GetRotation() const override { return mRotation; }
    bool SetRotation(Sint32 rotation) override;

    void GetPosition(Float32 (&position)[3]) const override;
    // Posts no message.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFoundationOccupantCID; }

private:
    // Private, so outside code cannot make one on the stack or delete it through this type.
    ~cVYRFoundationOccupant() override;

    Uint32 mOwnerID = 0;
    Float32 mAuxiliaryValue = 0;
    Float32 mPosition[3] = {0, 0, 0};
    // Extent along x, depth below the top face, extent along z.
    Float32 mSize[3] = {0, 0, 0};
    Sint8 mVariant = 0;
    Sint8 mRotation = 0;
};
