#pragma once

#include "util/cIKWLog.h"
#include "util/cIKWLogBackEnd.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <atomic>
#include <map>
#include <string>

// A log over one back end, with its channel filter. It starts letting every channel through at
// every level. Safe to use from several threads; made on the heap and destroyed by its last
// Release.
class cPXLog : public cIKWLog
{
public:
    explicit cPXLog(cIKWLogBackEnd* backEnd);
    cPXLog(const cPXLog&) = delete;
    cPXLog& operator=(const cPXLog&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool SetChannelFilter(const char* channel, Sint32 level) override;
    bool Write(const char* channel, Sint32 level, const char* text) override;
    bool Flush() override;

    // Whether a message of the channel and level would be written.
    bool Passes(const char* channel, Sint32 level) const;

private:
    ~cPXLog() override = default;

    mutable cPXCriticalSection mLock;
    cKWRefPtr<cIKWLogBackEnd> mpBackEnd;
    Sint32 mEveryChannelLevel = kKWLogLevelAll;
    // Lower-cased channel names.
    std::map<std::string, Sint32> mChannelLevels;
    std::atomic<Uint32> mRefCount{0};
};
