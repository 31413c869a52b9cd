/*
 * Keeps the sound file's name and gives back the lock's memory, at the latest on destruction.
 */
#include "audio/engine/cSndFileDataSource.h"

#include "util/PXMemory.h"
#include "util/cIKWString.h"

cSndFileDataSource::~cSndFileDataSource()
{
    // Inside a destructor this reaches this class's Unlock, not an override in a derived class.
    Unlock();
}

bool cSndFileDataSource::SetFileName(const char* path)
{
    mFileName.FromChar(path);
    return true;
}

bool cSndFileDataSource::GetFileName(cIKWString& out)
{
    out.Copy(mFileName);
    return true;
}

bool cSndFileDataSource::Unlock()
{
    PXFree(mpLockBlock);
    mpLockBlock = nullptr;
    return true;
}
