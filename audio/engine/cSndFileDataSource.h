#pragma once

#include "audio/engine/cSndCountedDataSource.h"
#include "util/cPXString.h"

// What the data sources of sound files on disk keep alike: the file's name, no resource key,
// always valid, and the block a lock reads the rest of the sound into, freed by Unlock.
class cSndFileDataSource : public cSndCountedDataSource
{
public:
    bool SetFileName(const char* path) override;
    bool GetFileName(cIKWString& out) override;
    bool SetResourceKey(const cKWPersistResourceKey&) override { return false; }
    bool GetResourceKey(cKWPersistResourceKey&) override { return false; }
    bool Unlock() override;
    bool IsLocked() override { return mpLockBlock != nullptr; }
    bool IsValid() override { return true; }
    bool SetValid(bool) override { return true; }
    Uint32 GetPosition() override { return 0; }

protected:
    ~cSndFileDataSource() override;

    cPXString mFileName;
    void* mpLockBlock = nullptr;
};
