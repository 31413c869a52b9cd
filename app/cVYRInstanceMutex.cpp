/*
 * Builds the lock file's path once, then takes and drops an flock on it through a descriptor that
 * stays open between attempts.
 */
#include "app/cVYRInstanceMutex.h"

#include "util/PXFileSystem.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

cVYRInstanceMutex::cVYRInstanceMutex(const char* name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
    {
        mPath.FromChar(runtime);
        if (!mPath.EndsWith("/"))
            mPath.Append('/');
    }
    else
        PXGetTempFolder(mPath);
    mPath.Append(name);
}

cVYRInstanceMutex::~cVYRInstanceMutex()
{
    Unlock();
}

bool cVYRInstanceMutex::TryLock()
{
    if (mbLocked)
        return true;
    // A descriptor left by a refused attempt is used again. O_CLOEXEC keeps it out of programs
    // started by exec, which would otherwise go on holding the lock.
    if (mFile < 0)
        mFile = open(mPath.ToChar(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mFile < 0)
        return false;
    mbLocked = flock(mFile, LOCK_EX | LOCK_NB) == 0;
    return mbLocked;
}

void cVYRInstanceMutex::Unlock()
{
    if (mFile < 0)
        return;
    // Closing drops the lock; the file stays for the next process.
    close(mFile);
    mFile = -1;
    mbLocked = false;
}
