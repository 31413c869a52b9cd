#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cKWVariant;

constexpr Uint32 kVYRPropertyValueTextIID = 0x273b784c;
constexpr Uint32 kVYRPropertyValueFilterIID = 0x873b785a;

// A value formatter: a class named as a property's display kind writes the value's text.
class cIVYRPropertyValueText : public cIKWUnknown
{
public:
    // True when it wrote the text.
    virtual bool FormatValue(Uint32 propertyId, const cKWVariant& value, cIKWString& out) = 0;
};

// Whether a formatter can show a value.
class cIVYRPropertyValueFilter : public cIKWUnknown
{
public:
    virtual bool AcceptsValue(Uint32 propertyId, const cKWVariant& value) = 0;
};
