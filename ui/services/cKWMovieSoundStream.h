#pragma once

#include "audio/cISndDataSource.h"
#include "util/cPXCriticalSection.h"

#include <vector>

// The movie's sound: ADPCM blocks decoded into a ring of 16-bit samples that the sound engine's
// mixer drains from its own thread. It lives inside the movie window, so references never free it.
class cKWMovieSoundStream : public cISndDataSource
{
public:
    static constexpr Uint32 kRingSamples = 176400;
    static constexpr Uint32 kBlockBytes = 15;
    static constexpr Uint32 kSamplesPerBlock = 28;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // A ring that is always open, not named and not held in one block.
    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey&) override { return false; }
    bool GetResourceKey(cKWPersistResourceKey&) override { return false; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return true; }
    Uint32 GetDataSize() override { return 0; }
    bool Lock(void**, Uint32*) override { return false; }
    bool Unlock() override { return false; }
    bool IsLocked() override { return false; }
    Uint32 Read(void* dest, Uint32 count) override { return ReadPCM(dest, count); }
    bool Rewind() override { return false; }
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override { return true; }
    bool SetValid(bool) override { return true; }
    Uint32 GetPosition() override { return 0; }
    bool SetPosition(Uint32) override { return false; }

    // Filled by the movie window from the clip's sound header.
    cSndFormat& Format() { return mFormat; }
    // Allocates the ring on first use, empties it and forgets both channels' history.
    bool ResetRing();
    // False when the ring filled up: the rest of the data is left undecoded.
    bool DecodeMono(const Uint8* blocks, Uint32 count);
    bool DecodeStereo(const Uint8* left, const Uint8* right, Uint32 count);
    // Buffered 16-bit samples; main thread only.
    Uint32 GetAvailableSamples() const;
    // Copies whole bytes out but advances by whole samples.
    Uint32 ReadPCM(void* dest, Uint32 bytes);

private:
    struct sChannel
    {
        Sint32 p1 = 0;
        Sint32 p2 = 0;
    };
    Sint16 _DecodeNibble(sChannel& channel, Uint32 nibble, Uint8 header) const;
    bool _Store(Sint16 sample);
    Uint32 _Buffered() const;

    std::vector<Sint16> mRing;
    Uint32 mRead = 0;
    Uint32 mWrite = 0;
    cPXCriticalSection mLock;
    cSndFormat mFormat;
    sChannel mChannels[2];
};
