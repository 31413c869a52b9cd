#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndTrackDataBlockIID = 0x9b82eae7;

// The loaded bytes of one track data file and its table of entry points: track id to the offset
// of the track's first instruction.
class cISndTrackDataBlock : public cIKWUnknown
{
public:
    virtual Uint8* GetData() = 0;
    virtual Uint32 GetSize() = 0;
    virtual bool FindEntryPoint(Uint32 trackId, Uint32* offset) = 0;
    virtual void GetName(cIKWString& out) = 0;
    virtual bool SetData(Uint8* data, Uint32 size) = 0;
    // Stores or replaces the entry of the id.
    virtual bool SetEntryPoint(Uint32 trackId, Uint32 offset) = 0;
    virtual ~cISndTrackDataBlock() = default;
    // A bare file name is taken to lie in the program's folder; the name is kept upper-cased.
    virtual void SetName(const cIKWString& path) = 0;
};
