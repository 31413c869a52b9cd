#pragma once

#include "util/cIKWLog.h"

class cIKWLogService;

// The framework's diagnostics. Callers pass whole lines in the usual form,
// "Error: cKWFoo::Bar : what failed (%08x)\n". While a log service runs, the texts go to it on
// the default channel (or the channel given); otherwise errors and warnings go to standard
// error. Safe from every thread.
void KWLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KWLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KWLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KWLogMessage(const char* channel, Sint32 level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The log service announces itself when it starts and withdraws when it stops; the clear only
// takes effect for the service that is set, and waits for texts it is writing.
void KWSetLogService(cIKWLogService* service);
void KWClearLogService(cIKWLogService* service);
