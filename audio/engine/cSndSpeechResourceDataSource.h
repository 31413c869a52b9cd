#pragma once

#include "audio/engine/cSndResourceDataSource.h"
#include "audio/engine/SndSpeechDecoder.h"
#include "resdb/cIKWDBRecord.h"
#include "util/cKWRefPtr.h"

// A "UTM0" speech resource: its compressed bits are held in memory and decoded a frame at a
// time. The sound ends when the data runs out or a sample leaves the 16-bit range, not at the
// header's decoded size.
class cSndSpeechResourceDataSource final : public cSndResourceDataSource
{
public:
    cSndSpeechResourceDataSource() = default;
    ~cSndSpeechResourceDataSource() override;

    bool Open() override;
    // Ends a lock first.
    bool Close() override;
    bool IsOpen() override { return mpCompressed != nullptr; }
    // The decoded size the header gives.
    Uint32 GetDataSize() override { return mDecodedSize; }
    // Whole frames are decoded; what a request leaves of its last frame is dropped. Once the
    // sound has ended every request is zeros.
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override { return Open(); }
    const cSndFormat* GetFormat() override { return &mFormat; }

    bool HasEnded() const { return mbEnded; }

private:
    bool _LockWhole(void*& block, Uint32& size) override;
    bool _Probe() override;
    bool _CheckHeader();
    void _ReleaseRecord();
    void _Unload();
    void _Restart();

    cKWRefPtr<cIKWDBRecord> mpRecord;
    cSndFormat mFormat;
    Uint8* mpCompressed = nullptr;
    Uint32 mCompressedSize = 0;
    Uint32 mDecodedSize = 0;
    bool mbEnded = false;
    SndSpeechDecoder mDecoder;
};
