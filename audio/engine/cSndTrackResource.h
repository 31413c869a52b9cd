#pragma once

#include "audio/cISndResource.h"
#include "audio/engine/cSndTrack.h"
#include "resdb/cKWPersistResourceKey.h"

// A track kept as a cached resource under its key. It is never read or written: its copy shares
// the registers, channel, children and hit lists of the track it was made from.
class cSndTrackResource final : public cSndTrack, public cISndResource
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cSndTrack::AddRef(); }
    Uint32 Release() override { return cSndTrack::Release(); }

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override;
    bool SetKey(const cKWPersistResourceKey& key) override;
    Uint32 GetType() const override { return mKey.type; }
    Uint32 GetGroup() const override { return mKey.group; }
    Uint32 GetInstance() const override { return mKey.instance; }
    bool SetType(Uint32 type) override;
    bool SetGroup(Uint32 group) override;
    bool SetInstance(Uint32 instance) override;
    Uint32 GetRefCount() const override { return RefCount(); }
    Uint32 GetRefCount() override { return cSndTrack::GetRefCount(); }
    bool Read(cIKWReadStream*, Uint32, Uint32) override { return false; }
    bool Write(cIKWWriteStream*, Uint32, Uint32) override { return false; }
    // The copy does not run: a running track's own reference stays with the track.
    bool Clone(Uint32 iid, void** out) override;

private:
    cKWPersistResourceKey mKey;
};
