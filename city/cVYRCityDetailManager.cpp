#include "city/cVYRCityDetailManager.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYRCityDetailManager::Create()
{
    return static_cast<cIVYRCityDetailManager*>(new cVYRCityDetailManager());
}

bool cVYRCityDetailManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRCityDetailManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRCityDetailManager*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRCityDetailManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRCityDetailManager::Init()
{
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    const Uint32 setting = preferences ? preferences->GetCityDetail() : 3;
    if (mDetailLevel != kVYRNoCityDetail && mDetailLevel > setting)
    {
        // Waits for simulation/: walk the lot manager's lots and, for each lot with a
        // configuration, remove the props (prop manager) and flora (flora simulator) standing
        // on it whose lot object id the configuration no longer lists.
    }
    else if (mDetailLevel != kVYRNoCityDetail && mDetailLevel < setting)
    {
        // Waits for simulation/: walk the lot manager's lots and place each non-optional prop
        // and flora object that no occupant of the lot's cells reports (lot developer placement,
        // GetObjectOccupantIds, one id at random), then refresh every network lot.
    }
    mDetailLevel = setting;
    return true;
}

bool cVYRCityDetailManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint32(kVersion);
    stream.WriteUint32(mDetailLevel);
    return stream.IsOK();
}

bool cVYRCityDetailManager::Read(cIKWReadStream& stream)
{
    Uint32 version = 0;
    if (!stream.ReadUint32(&version) || version != kVersion)
        return false;
    return stream.ReadUint32(&mDetailLevel);
}
