#pragma once

#include "audio/cISndTrackDataBlock.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <unordered_map>
#include <vector>

// One loaded track data file. The block owns its bytes, so a track that holds the block keeps
// its code even after the file is unloaded.
class cSndTrackDataBlock final : public cKWRefCountOf<cISndTrackDataBlock>
{
public:
    cSndTrackDataBlock() { mbHeap = true; }

    bool QueryInterface(Uint32 iid, void** out) override;

    Uint8* GetData() override { return mData.empty() ? nullptr : mData.data(); }
    Uint32 GetSize() override { return static_cast<Uint32>(mData.size()); }
    bool FindEntryPoint(Uint32 trackId, Uint32* offset) override;
    void GetName(cIKWString& out) override { out.Assign(mName); }
    // Keeps a copy of the bytes.
    bool SetData(Uint8* data, Uint32 size) override;
    bool SetEntryPoint(Uint32 trackId, Uint32 offset) override;
    void SetName(const cIKWString& path) override;

    void AdoptData(std::vector<Uint8>&& data) { mData = std::move(data); }
    // Fills the entry points from the table between "ENTP" and "EENT"; a later pair of an id wins.
    void ReadEntryPoints();
    Uint32 GetEntryPointCount() const { return static_cast<Uint32>(mEntryPoints.size()); }

    // The name under which a path is stored, with the given folder in front of a bare name.
    static cPXString NormaliseName(const cIKWString& path, const cIKWString& folder);

private:
    std::vector<Uint8> mData;
    std::unordered_map<Uint32, Uint32> mEntryPoints;
    cPXString mName;
};
