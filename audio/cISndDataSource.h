#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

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

// Where a sound's 16-bit PCM comes from: a file on disk or a resource of the database. File
// sources refuse the key operations and resource sources the name operations.
class cISndDataSource : public cIKWUnknown
{
public:
    virtual bool SetFileName(const char* path) = 0;
    virtual bool GetFileName(cIKWString& out) = 0;
    virtual bool SetResourceKey(const cKWPersistResourceKey& key) = 0;
    virtual bool GetResourceKey(cKWPersistResourceKey& out) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() = 0;
    virtual Uint32 GetDataSize() = 0;
    // The whole decoded data as one block; locks nest.
    virtual bool Lock(void** data, Uint32* size) = 0;
    // The last unlock frees the block.
    virtual bool Unlock() = 0;
    virtual bool IsLocked() = 0;
    // Copies up to count decoded bytes and advances; the count delivered, 0 at the end.
    virtual Uint32 Read(void* dest, Uint32 count) = 0;
    virtual bool Rewind() = 0;
    // Valid while the source lives.
    virtual const cSndFormat* GetFormat() = 0;
    // Whether the stored sound can be opened; the answer is cached.
    virtual bool IsValid() = 0;
    virtual bool SetValid(bool valid) = 0;
    virtual Uint32 GetPosition() = 0;
    virtual bool SetPosition(Uint32 position) = 0;
};
