#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRAdviceSubjectCID = 0x6a26d049;
constexpr Uint32 kVYRAdviceSubjectIID = 0x6a26d050;

// What a piece of advice is about: a place in city cells, an object and two numbers of the
// creator's choosing. Made through the object factory, filled and handed over; holders do not
// change a subject once they have it.
class cIVYRAdviceSubject : public cIKWUnknown
{
public:
    // In city cells; clamped to the city.
    virtual void SetLocation(Float32 x, Float32 z) = 0;
    // 0 without a location.
    virtual Float32 GetLocationX() const = 0;
    virtual Float32 GetLocationZ() const = 0;
    virtual bool HasLocation() const = 0;
    // Holds the object with a reference; null clears it.
    virtual bool SetObject(cIKWUnknown* object) = 0;
    // Without a reference.
    virtual cIKWUnknown* GetObject() const = 0;
    virtual Uint32 GetValue1() const = 0;
    virtual Uint32 SetValue1(Uint32 value) = 0;
    virtual Uint32 GetValue2() const = 0;
    virtual Uint32 SetValue2(Uint32 value) = 0;
    // A new subject sharing the object; false, with nothing handed out, for a null out.
    virtual bool Clone(cIVYRAdviceSubject** out) = 0;
};
