#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndTrackDataServiceID = 0xfbc9cd04;
constexpr Uint32 kSndTrackDataServiceIID = 0x7bba0cbd;

// What tools that show a running track ask: the source file and line of a code address, the
// code address of a source line, and a track's code address and data block. Its knowledge comes
// from the ".HDB" files beside the track data files.
class cISndTrackDataService : public cIKWUnknown
{
public:
    virtual bool OnShutdown() = 0;
    // The new record becomes the one that lines are added to.
    virtual void AddSourceFile(const cIKWString& name, const Uint8* base, Uint32 size) = 0;
    virtual bool FindOffset(const cIKWString& name, Sint32 line, const Uint8** address) = 0;
    virtual bool FindLine(const Uint8* address, cIKWString& name, Sint32* line) = 0;
    virtual bool GetTrackAddress(Uint32 trackId, const Uint8** address) = 0;
    virtual bool GetTrackBlockName(Uint32 trackId, cIKWString& name) = 0;
    // Reads the ".HDB" file beside the track data file at the path, whose bytes lie at base.
    virtual bool LoadSourceLines(const cIKWString& path, const Uint8* base, Uint32 size) = 0;
    // Whether the file can be read as text; nothing of it is kept.
    virtual bool LoadSymbols(const cIKWString& path) = 0;
    virtual void AddLine(Sint32 line, Sint32 offset) = 0;
};
