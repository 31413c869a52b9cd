/*
 * Adds a log file to the logging service and turns a text list of groups into channel filters on
 * it. The back end is opened first and then registered with the service, which hands out the log
 * object that takes the filters. That log starts shut for every channel, and the entries then open
 * it in list order.
 */
#include "app/VYRLogHelpers.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWLogService.h"
#include "util/PXFileSystem.h"
#include "util/cPXLogFileBackEnd.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <vector>

namespace
{

constexpr Uint32 kMaxGroups = 16;

// The groups split at commas, at most kMaxGroups of them.
std::vector<cPXString> _SplitGroups(const cPXString& groups)
{
    std::vector<cPXString> entries;
    const std::string text(groups.ToChar(), groups.Strlen());
    size_t start = 0;
    // A seventeenth entry is dropped with whatever follows it. An empty list still gives one empty
    // entry and "a,,b" gives three, so the caller has to skip empty ones.
    while (entries.size() < kMaxGroups)
    {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        entries.emplace_back(text.c_str() + start, static_cast<Sint32>(end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

} // namespace

bool VYRCreateLogBackEnd(const cIKWString& path, const cIKWString& groups, bool append)
{
    cKWRefPtr<cIKWLogService> service;
    if (!KWGetSystemService(kKWLogSysServiceID, kKWLogServiceIID, service))
        return false;
    const cPXString file(path);
    if (!append)
        PXDeleteFile(file);
    // Every text goes to the file at once, so the log is whole however the process ends.
    cKWRefPtr<cPXLogFileBackEnd> backEnd = new cPXLogFileBackEnd(file, true, false, true, append);
    if (backEnd->OpenFailed())
        return false;
    cKWRefPtr<cIKWLog> log;
    if (!service->AddBackEnd(groups, backEnd.get(), 0, log.AsOutParam()) || !log)
        return false;
    // A null name addresses every channel, so groups that the list does not name stay silent.
    log->SetChannelFilter(nullptr, kKWLogLevelNone);
    for (cPXString entry : _SplitGroups(cPXString(groups)))
    {
        entry.Trim();
        Sint32 level = kKWLogLevelAll;
        Uint32 digits = 0;
        while (digits < entry.Strlen() && entry[digits] >= '0' && entry[digits] <= '9')
            ++digits;
        if (digits > 0)
        {
            // strtoll stops at its largest value when the digits overflow, and the cap then brings
            // that down to kKWLogLevelAll. Casting first could wrap to an unrelated level.
            const long long read = std::strtoll(entry.Left(digits).ToChar(), nullptr, 10);
            level = read > kKWLogLevelAll ? kKWLogLevelAll : static_cast<Sint32>(read);
            entry = entry.Mid(digits);
            entry.TrimLeft();
        }
        // Quotes come off as a pair around at least one character. They also protect a name that
        // starts with a digit: "7up" in quotes is a name, without them it is level 7 for the group
        // up.
        if (entry.Strlen() >= 3 && entry[0] == '"' && entry[entry.Strlen() - 1] == '"')
            entry = entry.Mid(1, static_cast<Sint32>(entry.Strlen()) - 2);
        // Also skips a bare level such as 3, which names no group.
        if (entry.IsEmpty())
            continue;
        log->SetChannelFilter(entry.IsEqual("all", false) ? nullptr : entry.ToChar(), level);
    }
    return true;
}
