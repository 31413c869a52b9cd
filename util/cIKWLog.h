#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWLogIID = 0x09b69c48;

// Filter levels of a channel, and the levels messages are written at. A message passes a
// channel's filter when its level is at least 1 and at most the filter's: errors pass from
// kKWLogLevelErrors on, warnings from kKWLogLevelWarnings, information only at
// kKWLogLevelInfoPlus; each "plus" level also passes the detail written one step below the next
// kind.
constexpr Sint32 kKWLogLevelNone = 0;
constexpr Sint32 kKWLogLevelErrors = 1;
constexpr Sint32 kKWLogLevelErrorsPlus = 2;
constexpr Sint32 kKWLogLevelWarnings = 3;
constexpr Sint32 kKWLogLevelWarningsPlus = 4;
constexpr Sint32 kKWLogLevelInfoPlus = 5;
// Every message of a channel.
constexpr Sint32 kKWLogLevelAll = 0x7fffffff;

// The channel of messages that name none.
constexpr const char* kKWLogDefaultChannel = "general";

// One log: a back end and the filter that decides which channels and levels reach it. Channel
// names compare without regard to case.
class cIKWLog : public cIKWUnknown
{
public:
    // A null channel sets the level of every channel and forgets the levels set by name, so
    // (null, kKWLogLevelNone) clears the filter; a named channel gets a level of its own.
    virtual bool SetChannelFilter(const char* channel, Sint32 level) = 0;
    // Writes the text when its channel lets the level through; a null channel is the default
    // one. True when the text was written.
    virtual bool Write(const char* channel, Sint32 level, const char* text) = 0;
    virtual bool Flush() = 0;
};
