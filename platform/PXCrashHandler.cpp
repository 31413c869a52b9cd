/*
 * Turns a fatal signal into a text report and a binary dump in the report folder, then lets the
 * process die of that same signal. The program path, the time zone offset and the first backtrace
 * are dealt with at install, and the handler then works from the static buffers and its own stack.
 * Setting the folder and installing are separate steps: with no folder set the handler writes no
 * files but still prints a line and calls the notifications. A flag admits one report per process,
 * and an alarm bounds the time it may take.
 */
#include "platform/PXCrashHandler.h"

#include "platform/PlatformFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Dump file format, all integers little-endian:
//   8 bytes  magic "VHCRASH1"
//   records, each: u32 tag, u32 payload length, payload
//     tag 1 info:      u32 signal, s32 signal code, u64 fault address, u32 process id,
//                      u32 thread id, s64 time (seconds since 1970 UTC)
//     tag 2 registers: u32 count, then count x u64 in the order rip, rsp, rbp, rax, rbx, rcx,
//                      rdx, rsi, rdi, r8 ... r15, eflags (x86_64; count 0 elsewhere)
//     tag 3 frames:    u32 count, then count x u64 return addresses, innermost first
//     tag 4 maps:      the text of /proc/self/maps at the crash (cut at 256 KiB)
//   tag 0 with length 0 ends the file.

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathSize = 4096;
constexpr int kMaxFrames = 128;
constexpr size_t kMapsSize = 256 * 1024;
// The handler and its helpers hold several cLine objects of over 4 KiB each at once, so a minimal
// signal stack would not do.
constexpr size_t kAltStackSize = 256 * 1024;

char sFolder[kPathSize];
char sProgram[kPathSize];
// Seconds east of UTC, taken at install and added to the clock in the handler, so a later change
// of zone or summer time shows only after another install.
long sLocalOffset = 0;
// Mapped once at install and kept. While it is null the dump's maps record is written with length
// 0.
char* sMaps = nullptr;
// Never cleared: the first entry into the handler goes on to report, and a later one, from the
// same thread or another, ends the process.
std::atomic<bool> sReporting{false};

struct sNotification
{
    // Null until the slot is filled; the handler skips such a slot.
    std::atomic<PXCrashNotification> function{nullptr};
    std::atomic<void*> context{nullptr};
};
sNotification sNotifications[kPXMaxCrashNotifications];
// May briefly exceed the table's size while a refused registration takes its increment back, so
// the handler also bounds its loop by the table.
std::atomic<int> sNotificationCount{0};

// Text built in a fixed buffer, since nothing may allocate in the handler.
class cLine
{
public:
    // Cuts silently when the buffer is full but keeps room for the closing zero, so Get gives a
    // terminated string at any time.
    cLine& Text(const char* text)
    {
        while (*text && mLength + 1 < sizeof mBuffer)
            mBuffer[mLength++] = *text++;
        mBuffer[mLength] = 0;
        return *this;
    }
    // Digits come out lowest first and are copied in reverse. The loop runs until width digits are
    // there, so 7 with width 2 gives "07", and 0 still gives "0" because the body runs at least
    // once. The 24 places hold the 20 digits of the largest value; width must not exceed them.
    cLine& Decimal(std::uint64_t value, int width = 1)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value || n < width);
        while (n > 0 && mLength + 1 < sizeof mBuffer)
            mBuffer[mLength++] = digits[--n];
        mBuffer[mLength] = 0;
        return *this;
    }
    // Gives 16 digits whatever the value, highest first: 255 becomes 0x00000000000000ff.
    cLine& Hex(std::uint64_t value)
    {
        static const char hex[] = "0123456789abcdef";
        Text("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
        {
            const char digit[2] = {hex[(value >> shift) & 15], 0};
            Text(digit);
        }
        return *this;
    }
    const char* Get() const { return mBuffer; }
    void WriteTo(int fd) const
    {
        size_t done = 0;
        while (done < mLength)
        {
            // write may take less than it was given, so the loop goes on from where it stopped; an
            // error drops the rest.
            const ssize_t n = write(fd, mBuffer + done, mLength - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

private:
    char mBuffer[kPathSize + 256] = {};
    size_t mLength = 0;
};

void _WriteBytes(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Shifts pick the bytes, so the order is little-endian whatever the machine's own is.
void _WriteU32(int fd, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    _WriteBytes(fd, b, 4);
}

void _WriteU64(int fd, std::uint64_t v)
{
    _WriteU32(fd, static_cast<std::uint32_t>(v));
    _WriteU32(fd, static_cast<std::uint32_t>(v >> 32));
}

const char* _SignalName(int signal)
{
    switch (signal)
    {
        case SIGSEGV:
            return "SIGSEGV (segmentation fault)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (arithmetic exception)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "unknown signal";
    }
}

// The registers of the interrupted context, in the dump's order.
int _Registers(void* context, std::uint64_t* out)
{
#if defined(__x86_64__)
    // The same order as kRegisterNames and the dump format above; the three must change together.
    // The caller's array must hold these 18 entries.
    static const int order[] = {REG_RIP, REG_RSP, REG_RBP, REG_RAX, REG_RBX, REG_RCX,
                                REG_RDX, REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10,
                                REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL};
    const auto* uc = static_cast<const ucontext_t*>(context);
    int n = 0;
    for (const int reg : order)
        out[n++] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[reg]);
    return n;
#else
    (void)context;
    (void)out;
    return 0;
#endif
}

const char* const kRegisterNames[] = {"rip", "rsp", "rbp", "rax", "rbx", "rcx",
                                      "rdx", "rsi", "rdi", "r8",  "r9",  "r10",
                                      "r11", "r12", "r13", "r14", "r15", "eflags"};

// The civil date of a day count since 1970-01-01.
void _CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 1 March of year 0, so that a leap day ends its year. Day 0 becomes 719468: era
    // 4, day 135080 of the era, year 369 of it, day 306 of that year and mp 10, which gives day 1
    // of month 1.
    days += 719468;
    // Integer division rounds towards zero, so negative days are shifted first to round down: -1
    // falls in era -1, not 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // The counted years begin in March, so January and February belong to the next civil year: 369
    // + 4 * 400 + 1 = 1970.
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

// "<folder>Exception Report YYYY-MM-DD HH-MM-SS", and the time as text for the report.
void _ReportBase(std::int64_t now, cLine& base, cLine& stamp)
{
    const std::int64_t local = now + sLocalOffset;
    std::int64_t days = local / 86400, seconds = local % 86400;
    // A time before 1970 leaves a negative remainder: -1 becomes second 86399 of day -1, which is
    // 23:59:59 on 31 December 1969.
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    _CivilDate(days, year, month, day);
    stamp.Decimal(static_cast<std::uint64_t>(year), 4).Text("-").Decimal(month, 2).Text("-");
    stamp.Decimal(day, 2).Text(" ").Decimal(static_cast<std::uint64_t>(seconds / 3600), 2);
    stamp.Text(":").Decimal(static_cast<std::uint64_t>(seconds / 60 % 60), 2).Text(":");
    stamp.Decimal(static_cast<std::uint64_t>(seconds % 60), 2);
    base.Text(sFolder).Text("Exception Report ");
    // Colons become hyphens in the file name only; the stamp keeps them for the report's time
    // line.
    for (const char* p = stamp.Get(); *p; ++p)
    {
        const char c[2] = {*p == ':' ? '-' : *p, 0};
        base.Text(c);
    }
}

// Creates "<base>[ (n)]<extension>" without replacing an earlier report.
int _CreateReportFile(const cLine& base, const char* extension, unsigned& suffix)
{
    // The caller's suffix is left at the number that worked. 1 stands for no number, so a second
    // report with the same base gets " (2)", and after 99 the search gives up.
    for (; suffix < 100; ++suffix)
    {
        cLine path;
        path.Text(base.Get());
        if (suffix > 1)
            path.Text(" (").Decimal(suffix).Text(")");
        path.Text(extension);
        const int fd = open(path.Get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name already taken is worth another number. Any other error, such as a missing
        // folder, goes back as -1 at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void _WriteTextReport(int fd, int signal, const siginfo_t* info, const std::uint64_t* registers,
                      int registerCount, void* const* frames, int frameCount, const cLine& stamp)
{
    cLine head;
    head.Text("Exception Report\n\nProgram: ").Text(sProgram).Text("\nProcess: ");
    head.Decimal(static_cast<std::uint64_t>(getpid())).Text("  Thread: ");
    head.Decimal(static_cast<std::uint64_t>(syscall(SYS_gettid))).Text("\nTime: ");
    head.Text(stamp.Get()).Text("\nSignal: ").Decimal(static_cast<std::uint64_t>(signal));
    head.Text(" ").Text(_SignalName(signal)).Text("\nSignal code: ");
    head.Decimal(static_cast<std::uint64_t>(static_cast<std::uint32_t>(info->si_code)));
    head.Text("\nFault address: ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    head.Text("\n");
    // Each part is written before the next is built, so a fault in a later part leaves the earlier
    // ones in the file.
    head.WriteTo(fd);
    if (registerCount > 0)
    {
        cLine line;
        line.Text("\nRegisters:\n");
        for (int i = 0; i < registerCount; ++i)
            line.Text("  ").Text(kRegisterNames[i]).Text(" = ").Hex(registers[i]).Text("\n");
        line.WriteTo(fd);
    }
    cLine trace;
    trace.Text("\nStack trace:\n");
    trace.WriteTo(fd);
    // Writes the symbols straight to the descriptor, whereas backtrace_symbols would allocate its
    // result.
    backtrace_symbols_fd(frames, frameCount, fd);
}

void _WriteDump(int fd, int signal, const siginfo_t* info, const std::uint64_t* registers,
                int registerCount, void* const* frames, int frameCount, std::int64_t now)
{
    _WriteBytes(fd, "VHCRASH1", 8);
    _WriteU32(fd, 1);
    // The six fields below: 4 + 4 + 8 + 4 + 4 + 8 bytes. A new field must change this length too,
    // or a reader misplaces every later record.
    _WriteU32(fd, 32);
    _WriteU32(fd, static_cast<std::uint32_t>(signal));
    _WriteU32(fd, static_cast<std::uint32_t>(info->si_code));
    _WriteU64(fd, reinterpret_cast<std::uintptr_t>(info->si_addr));
    _WriteU32(fd, static_cast<std::uint32_t>(getpid()));
    _WriteU32(fd, static_cast<std::uint32_t>(syscall(SYS_gettid)));
    _WriteU64(fd, static_cast<std::uint64_t>(now));
    _WriteU32(fd, 2);
    // The payload includes its own count field: 18 registers give 4 + 8 * 18 = 148, none gives 4.
    _WriteU32(fd, 4 + 8 * static_cast<std::uint32_t>(registerCount));
    _WriteU32(fd, static_cast<std::uint32_t>(registerCount));
    for (int i = 0; i < registerCount; ++i)
        _WriteU64(fd, registers[i]);
    _WriteU32(fd, 3);
    _WriteU32(fd, 4 + 8 * static_cast<std::uint32_t>(frameCount));
    _WriteU32(fd, static_cast<std::uint32_t>(frameCount));
    for (int i = 0; i < frameCount; ++i)
        _WriteU64(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
    // The length stands before the text in the record, so the map is first read into sMaps. One
    // read may return only part of it, hence the loop, which ends at the end of the file, an error
    // or a full buffer.
    size_t mapsLength = 0;
    const int maps = sMaps ? open("/proc/self/maps", O_RDONLY | O_CLOEXEC) : -1;
    if (maps >= 0)
    {
        ssize_t n = 0;
        while (mapsLength < kMapsSize &&
               (n = read(maps, sMaps + mapsLength, kMapsSize - mapsLength)) > 0)
            mapsLength += static_cast<size_t>(n);
        close(maps);
    }
    _WriteU32(fd, 4);
    _WriteU32(fd, static_cast<std::uint32_t>(mapsLength));
    _WriteBytes(fd, sMaps, mapsLength);
    _WriteU32(fd, 0);
    _WriteU32(fd, 0);
}

// The address sanitizer's hook before a call that does not return allocates, and an allocation
// can wait forever on a lock the crashed code holds: the ending path runs without it.
__attribute__((no_sanitize("address"))) void _EndWithSignal(int signal)
{
    struct sigaction action
    {
    };
    // The default action must be back before raise, or a crash signal would enter _Handler again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // A blocked signal would only stay pending after raise, and the process would leave through
    // _exit instead of dying of it.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Reached only if raise did not end the process. The status follows the shell convention: 139
    // for SIGSEGV, which is 11.
    _exit(128 + signal);
}

// The signal being reported, for the watchdog to end the process with.
volatile sig_atomic_t sReportedSignal = 0;

__attribute__((no_sanitize("address"))) void _WatchdogEnd(int)
{
    _EndWithSignal(sReportedSignal);
}

__attribute__((no_sanitize("address"))) void _Handler(int signal, siginfo_t* info, void* context)
{
    // One report per process: a fault while reporting ends the process at once.
    if (sReporting.exchange(true))
    {
        cLine line;
        line.Text("Error: The crash reporter failed while reporting (signal ");
        line.Decimal(static_cast<std::uint64_t>(signal)).Text(")\n");
        line.WriteTo(2);
        _EndWithSignal(signal);
    }
    // A report or a notification that hangs (a lock held by the crashed code) is cut short,
    // and the process still ends with the signal it crashed of.
    {
        // Stored before the alarm is set, since _WatchdogEnd reads it.
        sReportedSignal = signal;
        struct sigaction watchdog
        {
        };
        watchdog.sa_handler = _WatchdogEnd;
        sigemptyset(&watchdog.sa_mask);
        sigaction(SIGALRM, &watchdog, nullptr);
        alarm(kPXCrashHandlerSeconds);
    }
    // Stays empty unless the text report was created; the message below tells success from failure
    // by that.
    cLine reportPath;
    if (sFolder[0])
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        void* frames[kMaxFrames];
        // The innermost entries belong to the handler and the signal's delivery; the crashed code
        // follows them.
        const int frameCount = backtrace(frames, kMaxFrames);
        std::uint64_t registers[32];
        const int registerCount = _Registers(context, registers);
        cLine base, stamp;
        _ReportBase(now.tv_sec, base, stamp);
        // Shared by both files: the dump's search starts at the text report's number, so the pair
        // carries one name unless that dump name is taken.
        unsigned suffix = 1;
        const int text = _CreateReportFile(base, ".txt", suffix);
        if (text >= 0)
        {
            _WriteTextReport(text, signal, info, registers, registerCount, frames, frameCount,
                             stamp);
            close(text);
            reportPath.Text(base.Get());
            if (suffix > 1)
                reportPath.Text(" (").Decimal(suffix).Text(")");
            reportPath.Text(".txt");
        }
        const int dump = _CreateReportFile(base, ".mdmp", suffix);
        if (dump >= 0)
        {
            _WriteDump(dump, signal, info, registers, registerCount, frames, frameCount,
                       now.tv_sec);
            close(dump);
        }
    }
    cLine message;
    if (reportPath.Get()[0])
        message.Text("Exception report written to \"").Text(reportPath.Get());
    else
        message.Text("Error: No exception report could be written into \"").Text(sFolder);
    message.Text("\"\n").WriteTo(2);
    const int count = sNotificationCount.load();
    for (int i = 0; i < count && i < kPXMaxCrashNotifications; ++i)
    {
        // Runs after both files are closed, but still inside the signal handler and on the
        // watchdog's time. The path is empty when there is no text report.
        if (PXCrashNotification notify = sNotifications[i].function.load())
            notify(reportPath.Get(), sNotifications[i].context.load());
    }
    _EndWithSignal(signal);
}

bool _EndsWith(const char* text, const char* suffix)
{
    const size_t a = std::strlen(text), b = std::strlen(suffix);
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

} // namespace

// Turns backslashes into slashes and ends the folder with one, since _ReportBase appends the file
// name directly: "a\b" becomes "a/b/". The loop stops early enough to leave room for that slash
// and the closing zero. A null or empty folder leaves sFolder empty, which turns the files off.
void PXPlatformSetCrashReportFolder(const char* folder)
{
    size_t n = 0;
    for (; folder && folder[n] && n + 2 < kPathSize; ++n)
        sFolder[n] = folder[n] == '\\' ? '/' : folder[n];
    if (n > 0 && sFolder[n - 1] != '/')
        sFolder[n++] = '/';
    sFolder[n] = 0;
}

// The answer covers the signal handlers alone: without the maps buffer or the alternate stack it
// can still be true. An alternate stack belongs to one thread, so only the calling thread gets one
// here.
bool PXPlatformInstallCrashHandler()
{
    std::string program;
    PlatformGetProgramPath(program);
    const size_t length = program.size() < kPathSize - 1 ? program.size() : kPathSize - 1;
    std::memcpy(sProgram, program.data(), length);
    sProgram[length] = 0;
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local))
        sLocalOffset = local.tm_gmtoff;
    // backtrace loads its unwinder on first use; do that now rather than inside the handler.
    void* frame[1];
    backtrace(frame, 1);
    if (!sMaps)
    {
        void* maps =
            mmap(nullptr, kMapsSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        sMaps = maps == MAP_FAILED ? nullptr : static_cast<char*>(maps);
    }
    // The alternate stack lets the handler run when the fault is a stack overflow.
    thread_local bool tHasAlternateStack = false;
    // MAP_FAILED stands both for a thread that already has its stack and for a failed mapping;
    // either way the block below is skipped.
    void* stack = tHasAlternateStack ? MAP_FAILED
                                     : mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED)
    {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = kAltStackSize;
        tHasAlternateStack = sigaltstack(&alternate, nullptr) == 0;
        // The stack can go back only because sigaltstack refused it; once accepted, it must stay
        // mapped for the handler to run on.
        if (!tHasAlternateStack)
            munmap(stack, kAltStackSize);
    }
    struct sigaction action
    {
    };
    action.sa_sigaction = _Handler;
    // No deferral: a fault inside the handler enters it again and ends the process with a line.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    bool installed = true;
    // The call stands before installed in the condition, so one failure does not keep the
    // remaining signals from being set.
    for (const int signal : kSignals)
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}

bool PXPlatformAddCrashNotification(PXCrashNotification notification, void* context)
{
    if (!notification)
        return false;
    // Taking the number first gives two threads that register at once different slots.
    const int slot = sNotificationCount.fetch_add(1);
    if (slot >= kPXMaxCrashNotifications)
    {
        sNotificationCount.fetch_sub(1);
        return false;
    }
    // The context goes in before the function, because the handler takes a non-null function as
    // the sign that the slot is complete.
    sNotifications[slot].context.store(context);
    sNotifications[slot].function.store(notification);
    return true;
}

// A null or empty folder means the current one, and a folder that cannot be opened counts as
// having no reports. The search stops at the first match.
bool PXPlatformHasCrashReports(const char* folder)
{
    PlatformFolder* listing = PlatformOpenFolder(folder && *folder ? folder : ".");
    if (!listing)
        return false;
    bool found = false;
    PlatformFolderEntry entry;
    while (!found && PlatformReadFolder(listing, entry))
    {
        const char* name = entry.name.c_str();
        // A text file needs both the 16 characters of the report's name and the extension, while a
        // .mdmp file counts under any name.
        found = (std::strncmp(name, "Exception Report", 16) == 0 && _EndsWith(name, ".txt")) ||
                _EndsWith(name, ".mdmp");
    }
    PlatformCloseFolder(listing);
    return found;
}
