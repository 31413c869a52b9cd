#pragma once

#include "editors/properties/cIVYRPropertyValueText.h"
#include "util/cKWRefCount.h"

constexpr Uint32 kVYRColorValueFormatterCID = 0xa73b81f0;

// Shows a three-byte colour value as its red, green and blue numbers.
class cVYRColorValueFormatter : public cIVYRPropertyValueText,
                                public cIVYRPropertyValueFilter,
                                public cPXRefCounted
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Refuses values it cannot read whole, so that FormatValue never reads past them.
    bool FormatValue(Uint32 propertyId, const cKWVariant& value, cIKWString& out) override;
    bool AcceptsValue(Uint32 propertyId, const cKWVariant& value) override;
};
