#include "platform/PXPlatformNamedMutex.h"

#include "platform/PlatformFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

cPXPlatformNamedMutex::cPXPlatformNamedMutex(const char* name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool own = runtime && *runtime;
    mPath = own ? runtime : PlatformGetTempFolder();
    if (mPath.empty() || mPath.back() != '/')
        mPath += '/';
    mPath += name;
    // The shared temporary folder holds one lock per user, so users do not shut each other out.
    if (!own)
    {
        mPath += ' ';
        mPath += std::to_string(getuid());
    }
}

cPXPlatformNamedMutex::~cPXPlatformNamedMutex()
{
    Unlock();
}

bool cPXPlatformNamedMutex::TryLock()
{
    if (mbLocked)
        return true;
    if (mFile < 0)
        mFile = open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mFile < 0)
        return false;
    mbLocked = flock(mFile, LOCK_EX | LOCK_NB) == 0;
    return mbLocked;
}

void cPXPlatformNamedMutex::Unlock()
{
    if (mFile < 0)
        return;
    // Closing drops the lock; the file stays for the next process.
    close(mFile);
    mFile = -1;
    mbLocked = false;
}
