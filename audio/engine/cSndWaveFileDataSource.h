#pragma once

#include "audio/engine/cSndFileDataSource.h"
#include "util/cPXString.h"

#include <memory>

class cPXFile;

constexpr Uint32 kSndWaveFileDataSourceClassID = 0xbb7051f5;

// A RIFF WAVE file on disk, read chunk by chunk. The chunk walk only ever moves forwards and
// stays inside the file, and the data count is capped at what the file holds, so a header that
// lies about sizes can neither loop the walk nor make Lock allocate more than the file.
class cSndWaveFileDataSource final : public cSndFileDataSource
{
public:
    enum eError : Uint32
    {
        kErrorNone = 0,
        kErrorNotPCMWave = 3,
        kErrorCannotRead = 4,
        kErrorNavigation = 5,
    };

    cSndWaveFileDataSource();
    ~cSndWaveFileDataSource() override;

    static cIKWUnknown* Create();

    bool Open() override;
    bool Close() override;
    bool IsOpen() override;
    // The data bytes not yet read.
    Uint32 GetDataSize() override { return mDataRemaining; }
    bool Lock(void** data, Uint32* size) override;
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override;
    const cSndFormat* GetFormat() override { return &mFormat; }
    // The position is not kept: any position rewinds.
    bool SetPosition(Uint32) override { return Rewind(); }

    Uint32 GetLastError() const { return mLastError; }

private:
    // Finds the chunk with the id between the current position and end; its data offset and
    // size. A chunk reaching past the end ends the search.
    bool _FindChunk(Uint32 id, Uint32 end, Uint32& dataOffset, Uint32& size);
    bool _FindData();
    bool _Fail(eError error);

    std::unique_ptr<cPXFile> mpFile;
    Uint32 mRiffDataOffset = 0;
    Uint32 mRiffEnd = 0;
    Uint32 mDataRemaining = 0;
    cSndFormat mFormat;
    Uint32 mLastError = kErrorNone;
};
