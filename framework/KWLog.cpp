/*
 * Formats diagnostics and hands them to the current log service, or to standard error while there
 * is none. The public functions differ only in channel and level and meet in _Write. One shared
 * lock guards the service pointer: writers share it, while setting and clearing take it alone.
 */
#include "framework/KWLog.h"

#include "framework/cIKWLogService.h"
#include "util/PXFormat.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace
{

// Never destroyed, so that diagnostics of objects that die at exit still find it.
std::shared_mutex& _ServiceLock()
{
    static auto* lock = new std::shared_mutex();
    return *lock;
}

cIKWLogService* gpService = nullptr;

void _Write(const char* channel, Sint32 level, const char* format, va_list args)
{
    // Formatted before the lock is taken, which keeps the locked part short.
    std::string text;
    PXVFormat(text, format, args);
    std::shared_lock lock(_ServiceLock());
    // The lock stays held during Write, so a service must not set or clear the log service from
    // there.
    if (gpService)
        gpService->Write(channel, level, text.c_str());
    else if (level >= kKWLogLevelErrors && level <= kKWLogStdErrLevel)
        std::fputs(text.c_str(), stderr);
}

} // namespace

void KWLogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Write(nullptr, kKWLogLevelErrors, format, args);
    va_end(args);
}

void KWLogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Write(nullptr, kKWLogLevelWarnings, format, args);
    va_end(args);
}

void KWLogInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Write(nullptr, kKWLogLevelInfoPlus, format, args);
    va_end(args);
}

void KWLogMessage(const char* channel, Sint32 level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _Write(channel, level, format, args);
    va_end(args);
}

void KWSetLogService(cIKWLogService* service)
{
    std::unique_lock lock(_ServiceLock());
    gpService = service;
}

void KWClearLogService(cIKWLogService* service)
{
    std::unique_lock lock(_ServiceLock());
    // A service that stops late cannot remove its successor.
    if (gpService == service)
        gpService = nullptr;
}
