#pragma once

#include "util/cPXString.h"

// The crash reporter held by the application. Once its handling is installed, a fatal signal
// writes an exception report and a dump into the report folder, names the report on standard
// error and tells its notification targets before the process ends.
class ExceptionReporter
{
public:
    // Called on the crashing thread with the text report's path (empty when none was written).
    using tNotification = void (*)(const char* reportPath, void* context);

    // Paths use '/'; a missing trailing separator is added.
    void SetReportFolder(const cIKWString& folder);
    const cPXString& GetReportFolder() const { return mFolder; }
    // Whether the report folder already holds text reports or dumps.
    bool HasReports() const;
    // For the whole process; false when no more targets can be taken.
    bool AddNotificationTarget(tNotification notification, void* context);
    // Creates the report folder when it is missing and installs the handling for the process;
    // false when either failed.
    bool InstallHandling();

private:
    cPXString mFolder;
};

// The memory report exported by the game program: the process and machine memory figures as
// text, written zero-terminated into buffer (cut to fit); returns the length of the whole text.
extern "C" __attribute__((visibility("default"), used)) Uint32
__export__GetMemoryReport(char* buffer, Uint32 size);
