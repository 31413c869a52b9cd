/*
 * Passes the crash report folder and notification callbacks to the platform's crash handler, and
 * formats a memory report as text. The folder set by SetReportFolder is kept in mFolder, which
 * HasReports and InstallHandling read later.
 */
#include "util/ExceptionReporter.h"

#include "platform/PXCrashHandler.h"
#include "util/PXFileSystem.h"
#include "util/PXSystemInfo.h"

#include <cstring>

void ExceptionReporter::SetReportFolder(const cIKWString& folder)
{
    std::string path(folder.ToChar(), folder.Strlen());
    // Brings the path to one form: "logs\crash" becomes "logs/crash/". An empty path stays empty,
    // which HasReports answers with false.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (!path.empty() && path.back() != '/')
        path += '/';
    mFolder = path;
    PXPlatformSetCrashReportFolder(mFolder.c_str());
}

bool ExceptionReporter::HasReports() const
{
    return !mFolder.IsEmpty() && PXPlatformHasCrashReports(mFolder.c_str());
}

bool ExceptionReporter::AddNotificationTarget(tNotification notification, void* context)
{
    return PXPlatformAddCrashNotification(notification, context);
}

bool ExceptionReporter::InstallHandling()
{
    PXPlatformSetCrashReportFolder(mFolder.c_str());
    // An empty folder counts as success, and a missing one is created. The handler is installed
    // even if that fails, but the result is then false.
    const bool folder =
        mFolder.IsEmpty() || PXDirectoryExists(mFolder) || PXCreateDirectoryTree(mFolder);
    return PXPlatformInstallCrashHandler() && folder;
}

Uint32 __export__GetMemoryReport(char* buffer, Uint32 size)
{
    KWProcessMemoryInfo process;
    KWGetProcessMemoryInfo(process);
    Uint32 totalMB = 0, availableMB = 0;
    PXGetPhysicalMemoryMB(&totalMB, &availableMB);
    cPXString report;
    report.Sprintf("Physical memory: %u MB, %u MB available\n"
                   "Working set: %u KB (peak %u KB)\n"
                   "Private memory: %u KB (peak address space %u KB)\n"
                   "Page faults: %u\n",
                   totalMB, availableMB, process.workingSetKB, process.peakWorkingSetKB,
                   process.pageFileKB, process.peakPageFileKB, process.pageFaults);
    if (buffer && size > 0)
    {
        // Cuts the text to leave room for the terminator: size 10 holds 9 characters. The return
        // value is the full length, so a null buffer can be used to measure.
        const Uint32 length = report.Strlen() < size ? report.Strlen() : size - 1;
        std::memcpy(buffer, report.c_str(), length);
        buffer[length] = 0;
    }
    return report.Strlen();
}
