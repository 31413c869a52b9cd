/*
 * Wraps the membarrier system call: the availability check asks the kernel which commands it knows
 * and registers the process, and that registration must come before the first private expedited
 * barrier.
 */
#include "platform/PXPlatformProcessBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

long _MemoryBarrier(int command)
{
    return syscall(SYS_membarrier, command, 0, 0);
}

} // namespace

bool PXPlatformProcessBarrierAvailable()
{
    static const bool available = []
    {
        const long commands = _MemoryBarrier(MEMBARRIER_CMD_QUERY);
        return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               _MemoryBarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    }();
    return available;
}

void PXPlatformProcessBarrier()
{
    _MemoryBarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}
