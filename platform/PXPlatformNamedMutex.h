#pragma once

#include <string>

// A named lock shared by the processes of one user, standing in for a system-wide named mutex:
// a lock on a file of that name in the user's runtime folder (in the temporary folder when there
// is none, with the user id after the name). The system lets it go when the process ends,
// however it ends.
class cPXPlatformNamedMutex
{
public:
    explicit cPXPlatformNamedMutex(const char* name);
    ~cPXPlatformNamedMutex();
    cPXPlatformNamedMutex(const cPXPlatformNamedMutex&) = delete;
    cPXPlatformNamedMutex& operator=(const cPXPlatformNamedMutex&) = delete;

    // Takes the lock without waiting; true also when this object holds it already.
    bool TryLock();
    void Unlock();
    bool IsLocked() const { return mbLocked; }

private:
    std::string mPath;
    int mFile = -1;
    bool mbLocked = false;
};
