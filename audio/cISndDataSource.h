#pragma once

#include "util/cIKWUnknown.h"
#include "util/PXTypes.h"

class cIKWString;
class cKWPersistResourceKey;

constexpr Uint32 kSndDataSourceIID = 0x3afd825f;

// The PCM format every data source reports: a wave format record and two zero bytes.
struct cSndFormat
{
    Uint16 formatTag = 1;
    Uint16 channels = 0;
    Uint32 samplesPerSecond = 0;
    Uint32 averageBytesPerSecond = 0;
    Uint16 blockAlign = 0;
    Uint16 bitsPerSample = 0;
    Uint16 extraSize = 0;
    Uint16 reserved = 0;
};
static_assert(sizeof(cSndFormat) == 20);

// Where a sound's 16-bit PCM comes from. A source answers the operations its kind has; the
// others keep these bodies.
class cISndDataSource : public cIKWUnknown
{
public:
    virtual bool SetFileName(const char*) { return false; }
    virtual bool GetFileName(cIKWString&) { return false; }
    virtual bool SetResourceKey(const cKWPersistResourceKey&) { return false; }
    virtual bool GetResourceKey(cKWPersistResourceKey&) { return false; }
    virtual bool Open() { return true; }
    virtual bool Close() { return true; }
    virtual bool IsOpen() { return true; }
    virtual Uint32 GetDataSize() { return 0; }
    virtual bool Lock(void**, Uint32*) { return false; }
    virtual bool Unlock() { return false; }
    virtual bool IsLocked() { return false; }
    // Copies up to count decoded bytes and advances; the count delivered, 0 at the end.
    virtual Uint32 Read(void* dest, Uint32 count) = 0;
    virtual bool Rewind() { return false; }
    // Valid while the source lives.
    virtual const cSndFormat* GetFormat() = 0;
    virtual bool IsValid() { return true; }
    virtual bool SetValid(bool) { return true; }
    virtual Uint32 GetPosition() { return 0; }
    virtual bool SetPosition(Uint32) { return false; }
};
