#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

// Holds a machine-wide lock on a fixed port for its scope. The test programs run side by side,
// and a test that listens on the game's fixed port, or asks who answers there, would otherwise
// meet another program's listener. The lock file lies in /tmp whatever TMPDIR says, as each
// program has its own.
class cPortLock
{
public:
    explicit cPortLock(unsigned port)
    {
        const std::string path = "/tmp/varnholt-port-" + std::to_string(port) + ".lock";
        mFile = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (mFile >= 0)
            while (flock(mFile, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~cPortLock()
    {
        if (mFile >= 0)
            close(mFile);
    }
    cPortLock(const cPortLock&) = delete;
    cPortLock& operator=(const cPortLock&) = delete;

private:
    int mFile = -1;
};
