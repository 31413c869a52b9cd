#pragma once

#include "framework/cIKWLogService.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <utility>
#include <vector>

// The logging service. It starts with a log to standard error; while it runs, the framework's
// diagnostics (KWLogError and its siblings) come to it instead of going to standard error
// directly. Safe to use from every thread.
class cKWLogService : public cKWSystemService, public cIKWLogService
{
public:
    // Right after the memory service, so that it runs before every other service and stops last
    // but one.
    static constexpr Sint32 kPriority = 0x7ffffffe;

    cKWLogService();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;

    bool AddBackEnd(const cIKWString& name, cIKWLogBackEnd* backEnd, Uint32 options,
                    cIKWLog** out) override;
    bool GetLog(const cIKWString& name, cIKWLog** out) override;
    bool Write(const char* channel, Sint32 level, const char* text) override;
    bool Flush() override;

private:
    ~cKWLogService() override;

    cPXCriticalSection mLock;
    std::vector<std::pair<cPXString, cKWRefPtr<cIKWLog>>> mLogs;
};
