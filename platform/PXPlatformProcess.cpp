#include "platform/PXPlatformProcess.h"

#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

int* volatile gNowhere = nullptr;
// Read at every level, so that the compiler sees a way out of the recursion.
volatile bool gRecurse = true;

__attribute__((noinline, no_sanitize("address", "undefined"))) void _WriteNowhere()
{
    *gNowhere = 1;
}

__attribute__((noinline)) void _DivideByZero()
{
    // In machine code, so that no sanitizer check answers before the processor does.
    int quotient = 1;
    const int zero = 0;
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(zero) : "edx", "cc");
}

__attribute__((noinline, no_sanitize("address"))) int _Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (!gRecurse)
        return 0;
    // Using the frame after the call keeps the recursion from becoming a loop.
    return _Recurse(depth + 1) + frame[0];
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void _TrashStack()
{
    volatile char frame[16];
    volatile char* write = frame;
    for (int i = 0; i < 512; ++i)
        write[i] = 0;
}

} // namespace

bool PXPlatformSetProcessAffinity(std::uint32_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 32; ++cpu)
        if (mask & (1u << cpu))
            CPU_SET(cpu, &set);

    // The affinity belongs to each thread here, so every thread of the process gets it.
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                sched_setaffinity(static_cast<pid_t>(std::atoi(entry->d_name)), sizeof set, &set);
        closedir(tasks);
    }
    else
        sched_setaffinity(0, sizeof set, &set);

    cpu_set_t now;
    CPU_ZERO(&now);
    if (sched_getaffinity(0, sizeof now, &now) != 0)
        return false;
    return CPU_EQUAL(&now, &set);
}

void PXPlatformRaiseFault(ePXPlatformFault fault)
{
    switch (fault)
    {
        case ePXPlatformFault::AccessViolation:
            _WriteNowhere();
            break;
        case ePXPlatformFault::IllegalInstruction:
            __builtin_trap();
        case ePXPlatformFault::DivisionByZero:
            _DivideByZero();
            break;
        case ePXPlatformFault::StackOverflow:
            _Recurse(0);
            break;
        case ePXPlatformFault::StackTrash:
            _TrashStack();
            break;
    }
    // Should a fault ever be survived, the process still ends as a fault would end it.
    std::abort();
}
