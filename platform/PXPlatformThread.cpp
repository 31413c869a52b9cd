/*
 * Reads the calling thread's kernel id and sets a thread's nice value, lower meaning more urgent.
 */
#include "platform/PXPlatformThread.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

std::uint64_t PXPlatformCurrentThreadId()
{
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

void PXPlatformSetThreadPriority(std::uint64_t threadId, std::uint32_t level)
{
    static const int niceOfLevel[7] = {19, 10, 5, 0, -5, -10, -15};
    // A level above 6 counts as normal.
    const int nice = niceOfLevel[level < 7 ? level : 3];
    const auto who = static_cast<id_t>(threadId);
    if (setpriority(PRIO_PROCESS, who, nice) == 0 || (errno != EACCES && errno != EPERM))
        return;
    // Without the privilege to raise it, go as high as the nice limit allows.
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return;
    // A limit of 25 allows nice values down to -5, so level 6, which wants -15, gets -5.
    const long highest = 20 - static_cast<long>(limit.rlim_cur);
    if (highest > nice && highest <= 19)
        setpriority(PRIO_PROCESS, who, static_cast<int>(highest));
}
