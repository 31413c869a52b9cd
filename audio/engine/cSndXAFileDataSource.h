#pragma once

#include "audio/engine/SndXADecoding.h"
#include "audio/engine/cSndFileDataSource.h"
#include "util/cPXString.h"

#include <memory>

class cPXFile;

constexpr Uint32 kSndXAFileDataSourceClassID = 0x1d07eb4b;

// An XA ADPCM file on disk, decoded a data byte at a time. Its predictor history is kept as
// floored integers and carries over from one Rewind to the next. The decoded size is what the
// header claims, cut to what the file's blocks can decode.
class cSndXAFileDataSource final : public cSndFileDataSource
{
public:
    enum eError : Uint32
    {
        kErrorNone = 0,
        kErrorCannotOpen = 1,
        kErrorBadHeader = kSndXAErrorBadHeader,
        kErrorCannotRead = kSndXAErrorCannotRead,
        kErrorCannotSeek = 5,
    };

    cSndXAFileDataSource();
    ~cSndXAFileDataSource() override;

    static cIKWUnknown* Create();

    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return mpFile != nullptr; }
    Uint32 GetDataSize() override { return mDecodedSize; }
    // The decoded bytes not yet read, in one block that Unlock frees.
    bool Lock(void** data, Uint32* size) override;
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override;
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool SetPosition(Uint32) override { return false; }

    Uint32 GetLastError() const { return mLastError; }

private:
    struct sChannel
    {
        float first = 0.0f;
        float second = 0.0f;
        Sint32 previous = 0;
        Sint32 before = 0;
        Uint8 header = 0;
    };

    bool _Fail(eError error);
    // The next input byte, refilling the buffer when it is used up.
    bool _NextByte(Uint8& out);
    // One data byte of each channel: two samples a channel, interleaved into out.
    bool _Step(Sint16* out);
    static Sint16 _Sample(sChannel& channel, Uint8 nibble);

    Uint8 mInput[kSndXAInputBytes] = {};
    Uint32 mInputIndex = kSndXAInputBytes;
    Uint32 mInputFill = 0;
    std::unique_ptr<cPXFile> mpFile;
    sChannel mChannels[2];
    cSndFormat mFormat;
    Uint32 mDecodedSize = 0;
    Uint32 mLastError = kErrorNone;
    Uint32 mDecodedRemaining = 0;
};
