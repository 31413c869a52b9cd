/*
 * Holds what an advice is about: an optional map location, an optional object and two free values.
 * Locations set through SetLocation are held inside the open city. Cloning copies the location and
 * values but shares the object, and saving stores the object as a reference after the plain
 * fields.
 */
#include "advisors/advice/cVYRAdviceSubject.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <cmath>

cIKWUnknown* cVYRAdviceSubject::Create()
{
    return static_cast<cIVYRAdviceSubject*>(new cVYRAdviceSubject());
}

bool cVYRAdviceSubject::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRAdviceSubjectIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRAdviceSubject*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdviceSubject::Release()
{
    // As with advices, a count of 0 or 1 deletes, which lets Clone and Create start from an
    // uncounted object.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRAdviceSubject::SetLocation(Float32 x, Float32 z)
{
    // Without an open city there is nothing to clamp against but the lower edge.
    const cIVYRCity* city = VYRGetCity();
    // The max with 0 keeps the upper bound from falling below the lower one, which std::clamp
    // doesn't allow. In a city 64 cells wide, 70 becomes 64 and -3 becomes 0; with no city, 70
    // stays.
    const Float32 width =
        city ? static_cast<Float32>(std::max(0, city->GetCellCountX())) : HUGE_VALF;
    const Float32 depth =
        city ? static_cast<Float32>(std::max(0, city->GetCellCountZ())) : HUGE_VALF;
    // NaN would survive the clamps and reach the camera.
    mLocationX = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, width);
    mLocationZ = std::isnan(z) ? 0.0f : std::clamp(z, 0.0f, depth);
    mbHasLocation = true;
}

bool cVYRAdviceSubject::SetObject(cIKWUnknown* object)
{
    mpObject = object;
    return true;
}

bool cVYRAdviceSubject::Clone(cIVYRAdviceSubject** out)
{
    cKWRefPtr<cVYRAdviceSubject> copy(new cVYRAdviceSubject());
    // SetLocation clamps again, against the city open now. Without a location the copy's flag
    // stays unset.
    if (mbHasLocation)
        copy->SetLocation(mLocationX, mLocationZ);
    copy->SetObject(mpObject.get());
    copy->mValue1 = mValue1;
    copy->mValue2 = mValue2;
    // With a null out the finished copy is freed by its local pointer.
    if (!out)
        return false;
    *out = copy.get();
    copy->AddRef();
    return true;
}

bool cVYRAdviceSubject::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteSint8(mbHasLocation ? 1 : 0);
    // The coordinates are present only behind a nonzero flag, so Read must test it before reading
    // further.
    if (mbHasLocation)
    {
        stream.WriteFloat32(mLocationX);
        stream.WriteFloat32(mLocationZ);
    }
    stream.WriteUint32(mValue1);
    stream.WriteUint32(mValue2);
    VYRWriteObjectRef(stream, mpObject.get());
    return stream.IsOK();
}

bool cVYRAdviceSubject::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    // Read into locals first: a record cut short leaves the subject as it was.
    Sint8 hasLocation = 0;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    Uint32 value1 = 0;
    Uint32 value2 = 0;
    if (!stream.ReadSint8(&hasLocation))
        return false;
    // Any nonzero flag counts as a location. Without one, x and z stay 0 and the values follow at
    // once.
    if (hasLocation != 0 && (!stream.ReadFloat32(&x) || !stream.ReadFloat32(&z)))
        return false;
    if (!stream.ReadUint32(&value1) || !stream.ReadUint32(&value2))
        return false;
    cKWRefPtr<cIKWUnknown> object;
    if (!VYRReadObjectRef(stream, kKWUnknownIID, object.AsPPVoid(), false) || !stream.IsOK())
        return false;
    // Nothing can fail from here on, so the fields change together.
    mbHasLocation = hasLocation != 0;
    mLocationX = x;
    mLocationZ = z;
    mValue1 = value1;
    mValue2 = value2;
    mpObject = object;
    return true;
}
