#pragma once

#include "util/cPXString.h"

// A named lock shared by the processes of one user, standing in for a system-wide named mutex:
// a lock on a file of that name in the user's runtime folder (the temporary folder when there is
// none). The system lets it go when the process ends, however it ends.
class cVYRInstanceMutex
{
public:
    explicit cVYRInstanceMutex(const char* name);
    ~cVYRInstanceMutex();
    cVYRInstanceMutex(const cVYRInstanceMutex&) = delete;
    cVYRInstanceMutex& operator=(const cVYRInstanceMutex&) = delete;

    // Takes the lock without waiting; true also when this object holds it already.
    bool TryLock();
    void Unlock();
    bool IsLocked() const { return mbLocked; }

private:
    cPXString mPath;
    int mFile = -1;
    bool mbLocked = false;
};
