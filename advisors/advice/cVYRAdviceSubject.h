/*
 * Carries what an advice is about: an optional place, an optional object and two plain numbers,
 * under one reference count and with a stream form for saving.
 */
#pragma once

#include "advisors/cIVYRAdviceSubject.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"

class cVYRAdviceSubject final : public cIVYRAdviceSubject, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 4;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void SetLocation(Float32 x, Float32 z) override;
    // Reads 0 while no location is set, so only HasLocation tells a real 0 from no place.
    Float32 GetLocationX() const override { return mbHasLocation ? mLocationX : 0.0f; }
    Float32 GetLocationZ() const override { return mbHasLocation ? mLocationZ : 0.0f; }
    bool HasLocation() const override { return mbHasLocation; }
    bool SetObject(cIKWUnknown* object) override;
    // Hands out the plain pointer without adding a reference; it is held here through mpObject.
    cIKWUnknown* GetObject() const override { return mpObject.get(); }
    Uint32 GetValue1() const override { return mValue1; }
    Uint32 SetValue1(Uint32 value) override { return mValue1 = value; }
    Uint32 GetValue2() const override { return mValue2; }
    Uint32 SetValue2(Uint32 value) override { return mValue2 = value; }
    bool Clone(cIVYRAdviceSubject** out) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAdviceSubjectCID; }

private:
    // Starts at 0, so a new object has no owner until the first AddRef, which a counting pointer
    // makes.
    Uint32 mRefCount = 0;
    bool mbHasLocation = false;
    Float32 mLocationX = 0.0f;
    Float32 mLocationZ = 0.0f;
    Uint32 mValue1 = 0;
    Uint32 mValue2 = 0;
    cKWRefPtr<cIKWUnknown> mpObject;
};
