#include "platform/PXPlatformQuitSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace
{

int sPipe[2] = {-1, -1};
std::atomic<bool> sCaught{false};
pid_t sForkingProcess = 0;

// Only what is safe in a signal handler: the signal goes down the pipe to the thread.
void _OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(sPipe[1], &byte, 1);
    errno = saved;
}

void _Watch(PXQuitSignalHandler handler, void* context)
{
    bool quitting = false;
    for (;;)
    {
        unsigned char byte = 0;
        const ssize_t n = read(sPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const int signal = byte;
        if (quitting)
        {
            std::fprintf(stderr, "Signal %d again: ending at once\n", signal);
            _exit(128 + signal);
        }
        quitting = true;
        std::fprintf(stderr, "Signal %d: quitting\n", signal);
        handler(signal, context);
    }
}

void _BeforeFork()
{
    sForkingProcess = getpid();
}

// A child a library forks (the display library draws its message box in one) has the handler
// but not the thread that reads the pipe: it takes the signals' own ending back, and ends with
// the program, so that no process of it is left behind.
void _InChild()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != sForkingProcess)
        _exit(128 + SIGTERM);
}

} // namespace

bool PXPlatformCatchQuitSignals(PXQuitSignalHandler handler, void* context)
{
    if (!handler || sCaught.exchange(true))
        return false;
    if (pipe2(sPipe, O_CLOEXEC) != 0 || pthread_atfork(_BeforeFork, nullptr, _InChild) != 0)
        return false;
    std::thread(_Watch, handler, context).detach();
    struct sigaction action
    {
    };
    action.sa_handler = _OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}
