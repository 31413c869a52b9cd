#include "framework/cKWLogService.h"

#include "framework/KWLog.h"
#include "util/cPXLog.h"
#include "util/cPXLogStdErrBackEnd.h"

#include <algorithm>

cKWLogService::cKWLogService() : cKWSystemService(kKWLogSysServiceID, kPriority)
{
    cKWRefPtr<cIKWLog> log;
    AddBackEnd(cPXString(kKWLogStdErrName), new cPXLogStdErrBackEnd(), 0, log.AsOutParam());
    log->SetChannelFilter(nullptr, kKWLogStdErrLevel);
}

cKWLogService::~cKWLogService()
{
    KWClearLogService(this);
}

bool cKWLogService::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLogServiceIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWLogService*>(this);
    AddRef();
    return true;
}

bool cKWLogService::Init()
{
    KWSetLogService(this);
    return true;
}

bool cKWLogService::Shutdown()
{
    KWClearLogService(this);
    Flush();
    return true;
}

bool cKWLogService::AddBackEnd(const cIKWString& name, cIKWLogBackEnd* backEnd, Uint32 options,
                               cIKWLog** out)
{
    if (out)
        *out = nullptr;
    const cPXString key(name);
    if (!backEnd || options != 0 || key.IsEmpty())
        return false;
    cKWRefPtr<cIKWLog> log(new cPXLog(backEnd));
    {
        cPXCriticalSectionLock lock(mLock);
        auto found =
            std::find_if(mLogs.begin(), mLogs.end(),
                         [&](const auto& entry) { return entry.first.IsEqual(key, false); });
        if (found != mLogs.end())
            found->second = log;
        else
            mLogs.emplace_back(key, log);
    }
    if (out)
        *out = log.Detach();
    return true;
}

bool cKWLogService::GetLog(const cIKWString& name, cIKWLog** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cPXCriticalSectionLock lock(mLock);
    for (const auto& [logName, log] : mLogs)
        if (logName.IsEqual(name, false))
        {
            *out = log.get();
            log->AddRef();
            return true;
        }
    return false;
}

bool cKWLogService::Write(const char* channel, Sint32 level, const char* text)
{
    bool written = false;
    cPXCriticalSectionLock lock(mLock);
    for (const auto& entry : mLogs)
        written = entry.second->Write(channel, level, text) || written;
    return written;
}

bool cKWLogService::Flush()
{
    bool flushed = true;
    cPXCriticalSectionLock lock(mLock);
    for (const auto& entry : mLogs)
        flushed = entry.second->Flush() && flushed;
    return flushed;
}
