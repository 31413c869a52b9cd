/*
 * Exposes a track through the resource interfaces and lets its key be read, replaced or changed
 * one part at a time; interface ids other than the two resource ones are left to cSndTrack.
 */
#include "audio/engine/cSndTrackResource.h"

bool cSndTrackResource::QueryInterface(Uint32 iid, void** out)
{
    if (out && (iid == kSndResourceIID || iid == kKWPersistResourceIID))
    {
        *out = static_cast<cISndResource*>(this);
        AddRef();
        return true;
    }
    return cSndTrack::QueryInterface(iid, out);
}

cKWPersistResourceKey* cSndTrackResource::GetKey(cKWPersistResourceKey& out) const
{
    out = mKey;
    return &out;
}

bool cSndTrackResource::SetKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

bool cSndTrackResource::SetType(Uint32 type)
{
    mKey.type = type;
    return true;
}

bool cSndTrackResource::SetGroup(Uint32 group)
{
    mKey.group = group;
    return true;
}

bool cSndTrackResource::SetInstance(Uint32 instance)
{
    mKey.instance = instance;
    return true;
}

bool cSndTrackResource::Clone(Uint32 iid, void** out)
{
    auto* copy = new cSndTrackResource();
    copy->mKey = mKey;
    copy->CopyTrackState(*this);
    // This reference holds the copy while it is queried. The Release below gives it back, so on
    // success the caller keeps just the one the query took.
    copy->cSndTrack::AddRef();
    const bool answered = copy->QueryInterface(iid, out);
    copy->cSndTrack::Release();
    return answered;
}
