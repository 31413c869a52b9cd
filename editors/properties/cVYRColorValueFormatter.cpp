/*
 * Writes a three-byte colour value as text, so that bytes 255, 128 and 0 become "Color: R:255
 * G:128 B:0", and refuses every other value through the same test that its filter interface
 * offers.
 */
#include "editors/properties/cVYRColorValueFormatter.h"

#include "util/cIKWString.h"
#include "util/cKWVariant.h"

#include <new>

cIKWUnknown* cVYRColorValueFormatter::Create()
{
    return static_cast<cIVYRPropertyValueFilter*>(new (std::nothrow) cVYRColorValueFormatter);
}

bool cVYRColorValueFormatter::QueryInterface(Uint32 iid, void** out)
{
    // Both interface bases derive from cIKWUnknown, so the unknown interface is answered through
    // one fixed base, the same one that Create returns.
    if (iid == kKWUnknownIID || iid == kVYRPropertyValueFilterIID)
        *out = static_cast<cIVYRPropertyValueFilter*>(this);
    else if (iid == kVYRPropertyValueTextIID)
        *out = static_cast<cIVYRPropertyValueText*>(this);
    else
    {
        *out = nullptr;
        return false;
    }
    AddRef();
    return true;
}

Uint32 cVYRColorValueFormatter::AddRef()
{
    return cPXRefCounted::AddRef();
}

Uint32 cVYRColorValueFormatter::Release()
{
    return cPXRefCounted::Release();
}

bool cVYRColorValueFormatter::FormatValue(Uint32 propertyId, const cKWVariant& value,
                                          cIKWString& out)
{
    // A shorter value would be read past its end: the caller shows its plain text instead.
    if (!AcceptsValue(propertyId, value))
        return false;
    const Uint8* rgb = value.GetUint8Array();
    out.Sprintf("Color: R:%d G:%d B:%d", rgb[0], rgb[1], rgb[2]);
    return true;
}

bool cVYRColorValueFormatter::AcceptsValue(Uint32, const cKWVariant& value)
{
    // The property id plays no part. The type alone does not fix the length, so the count must be
    // exactly 3 and the array present.
    return value.GetType() == 0x8002 && value.GetCount() == 3 && value.GetUint8Array();
}
