/*
 * Filters messages by channel and level and hands the text of those that pass to the back end.
 * Write asks Passes, which reads the filter under mLock and releases it before the back end is
 * called, so writes themselves are not serialized here. The channel name only selects the filter
 * level and is not added to the text.
 */
#include "util/cPXLog.h"

#include "util/cPXString.h"

#include <cstring>

namespace
{

std::string _ChannelKey(const char* channel)
{
    cPXString name(channel ? channel : kKWLogDefaultChannel);
    name.MakeLower();
    return name.str();
}

} // namespace

cPXLog::cPXLog(cIKWLogBackEnd* backEnd) : mpBackEnd(backEnd) {}

bool cPXLog::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLogIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWLog*>(this);
    AddRef();
    return true;
}

Uint32 cPXLog::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXLog::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cPXLog::SetChannelFilter(const char* channel, Sint32 level)
{
    cPXCriticalSectionLock lock(mLock);
    if (!channel)
    {
        // A null channel drops the separate levels too, so the new level holds everywhere until a
        // channel is set again.
        mChannelLevels.clear();
        mEveryChannelLevel = level;
    }
    else
        mChannelLevels[_ChannelKey(channel)] = level;
    return true;
}

bool cPXLog::Passes(const char* channel, Sint32 level) const
{
    if (level < kKWLogLevelErrors)
        return false;
    cPXCriticalSectionLock lock(mLock);
    const auto found = mChannelLevels.find(_ChannelKey(channel));
    // A channel's own level replaces the general one, even when it is stricter.
    return level <= (found != mChannelLevels.end() ? found->second : mEveryChannelLevel);
}

bool cPXLog::Write(const char* channel, Sint32 level, const char* text)
{
    if (!text || !Passes(channel, level))
        return false;
    return mpBackEnd && mpBackEnd->WriteText(text, static_cast<Uint32>(std::strlen(text)));
}

bool cPXLog::Flush()
{
    return mpBackEnd && mpBackEnd->Flush();
}
