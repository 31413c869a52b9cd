#pragma once

#include "util/cIKWLog.h"

class cIKWLogBackEnd;
class cIKWString;

constexpr Uint32 kKWLogSysServiceID = 0x09b69c4e;
constexpr Uint32 kKWLogServiceIID = 0x09b69c46;

// The standard-error log that the service starts with, and the level it lets through for every
// channel; messages take the same way to standard error while no service runs.
constexpr const char* kKWLogStdErrName = "stderr";
constexpr Sint32 kKWLogStdErrLevel = kKWLogLevelWarningsPlus;

// The logging service: named logs, each a back end with its channel filter. A text written to
// the service goes to every log whose filter lets its channel and level through.
class cIKWLogService : public cIKWUnknown
{
public:
    // Adds a back end under a name, replacing a log of that name, and hands out its new log
    // with a reference (when out is not null). No options are defined: anything but 0 fails.
    virtual bool AddBackEnd(const cIKWString& name, cIKWLogBackEnd* backEnd, Uint32 options,
                            cIKWLog** out) = 0;
    // The log of that name, with a reference; false when there is none.
    virtual bool GetLog(const cIKWString& name, cIKWLog** out) = 0;
    // True when at least one log wrote the text.
    virtual bool Write(const char* channel, Sint32 level, const char* text) = 0;
    virtual bool Flush() = 0;
};
