#pragma once

#include "audio/cISndFileDataSourceCreator.h"
#include "audio/engine/cSndCountedDataSource.h"
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "framework/cKWCOMDirector.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <atomic>
#include <memory>

class CMpegBase;

constexpr Uint32 kSndMP3DataSourceCreatorClassID = 0x9cec2b58;
constexpr Uint32 kSndMP3DirectorID = 0x1cec20be;

// What a frame header says, as the MP3 source reads it; all zero for a refused header.
struct SndMP3FrameInfo
{
    Uint32 layer = 0;
    Uint32 frameLength = 0;
    Uint32 samplesPerFrame = 0;
    Uint32 channels = 0;
    Uint32 sampleRate = 0;
    Uint32 bitRate = 0;
};

// Reads the header in the first four bytes; false (and all zero) when it is refused.
bool SndMP3ReadFrameInfo(const Uint8* header, SndMP3FrameInfo& info);

// An MPEG audio file on disk, decoded frame by frame into 16-bit PCM. The decoder's history
// carries over a Rewind, so a loop plays on without a gap or a new start-up delay.
class cSndMP3DataSource final : public cSndCountedDataSource
{
public:
    static constexpr Uint32 kFrameBufferBytes = 4096;
    static constexpr Uint32 kPcmBufferSamples = 4096;

    cSndMP3DataSource();
    ~cSndMP3DataSource() override;

    static cIKWUnknown* Create();

    bool SetFileName(const char* path) override;
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    bool GetResourceKey(cKWPersistResourceKey&) override { return false; }
    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return mFile.IsOpen(); }
    Uint32 GetDataSize() override { return mLengthEstimate; }
    bool Lock(void**, Uint32*) override { return false; }
    bool Unlock() override { return false; }
    bool IsLocked() override { return false; }
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override;
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override { return mValidSet && mValid; }
    bool SetValid(bool valid) override;
    Uint32 GetPosition() override;
    bool SetPosition(Uint32 position) override;
    void ResetValid() { mValidSet = false; }

    const SndMP3FrameInfo& GetFrameInfo() const { return mFrameInfo; }

private:
    // Copies decoded sample frames until wanted are delivered, the frame is used up or the
    // room in bytes is filled.
    void _Deliver(Sint16*& to, Uint32 wanted, Uint32 channels, Uint32& room);

    SndMP3FrameInfo mFrameInfo;
    cPXFile mFile;
    std::unique_ptr<CMpegBase> mpDecoder;
    std::unique_ptr<Sint16[]> mpLeft;
    std::unique_ptr<Sint16[]> mpRight;
    Sint16* mOutput[2] = {};
    Uint8 mFrame[kFrameBufferBytes] = {};
    Sint32 mTagLength = 0;
    Uint32 mLeftover = 0;
    Uint32 mDelivered = 0;
    const Sint16* mpLeftRead = nullptr;
    const Sint16* mpRightRead = nullptr;
    bool mOpen = false;
    cPXString mPath;
    bool mValid = false;
    bool mValidSet = false;
    cSndFormat mFormat;
    Uint32 mLengthEstimate = 0;
};

// Makes an MP3 source for a file path.
class cSndMP3DataSourceCreator final : public cISndFileDataSourceCreator
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool CreateDataSource(const cIKWString& path, Uint32 iid, void** out) override;

private:
    std::atomic<Uint32> mRefCount{0};
};

// The class registry of the MP3 source and its creator.
class cSndMP3COMDirector : public cKWCOMDirector
{
public:
    cSndMP3COMDirector();
    Uint32 GetDirectorID() const override { return kSndMP3DirectorID; }
};

// The one director, made on the first call; no reference is added.
cSndMP3COMDirector* GetSndMP3COMDirector();
