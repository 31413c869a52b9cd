#pragma once

#include "util/cPXString.h"

// The crash reporter held by the application. Once its handling is installed, a fatal signal
// writes an exception report and a dump into the report folder before the process ends.
class ExceptionReporter
{
public:
    // Paths use '/'; a missing trailing separator is added.
    void SetReportFolder(const cIKWString& folder);
    const cPXString& GetReportFolder() const { return mFolder; }
    // Whether the report folder already holds text reports or dumps.
    bool HasReports() const;
    // Installs the handling for the process; false when it could not be installed.
    bool InstallHandling();

private:
    cPXString mFolder;
};

// The memory report exported by the game program: the process and machine memory figures as
// text, written zero-terminated into buffer (cut to fit); returns the length of the whole text.
extern "C" __attribute__((visibility("default"), used)) Uint32
__export__GetMemoryReport(char* buffer, Uint32 size);
