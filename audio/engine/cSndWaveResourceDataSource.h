#pragma once

#include "audio/engine/cSndResourceDataSource.h"
#include "resdb/cIKWDBRecord.h"
#include "util/cKWRefPtr.h"

// A RIFF WAVE image stored as a sound resource. Chunks are found by scanning the record word by
// word; the sizes found are trusted only as far as the record reaches behind them.
class cSndWaveResourceDataSource final : public cSndResourceDataSource
{
public:
    cSndWaveResourceDataSource() = default;
    ~cSndWaveResourceDataSource() override;

    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return mbOpen; }
    // The size of the "data" chunk.
    Uint32 GetDataSize() override { return mDataSize; }
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override;
    const cSndFormat* GetFormat() override { return &mFormat; }

    // Close, and let go of a lock however deep.
    void CloseAndDiscard();

private:
    bool _LockWhole(void*& block, Uint32& size) override;
    bool _Probe() override;
    bool _FindChunk(Uint32 id, Uint32& size);

    cKWRefPtr<cIKWDBRecord> mpRecord;
    Uint32 mDataSize = 0;
    cSndFormat mFormat;
    bool mbOpen = false;
};
