/*
 * Collects the texts written to the log so that a test can count those holding given fragments.
 * The object installs itself as the log service when built and withdraws when destroyed, so only
 * what is logged in between is kept. Writing, counting and clearing share one list under one
 * mutex.
 */
#pragma once

#include "framework/KWLog.h"
#include "framework/cIKWLogService.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Keeps every text written, from any thread, while it is the log service.
class cWebKeptLog : public cIKWLogService
{
public:
    cWebKeptLog() { KWSetLogService(this); }
    ~cWebKeptLog() { KWClearLogService(this); }
    cWebKeptLog(const cWebKeptLog&) = delete;
    cWebKeptLog& operator=(const cWebKeptLog&) = delete;

    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed: the owner's scope decides the lifetime, and Release deletes nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool AddBackEnd(const cIKWString&, cIKWLogBackEnd*, Uint32, cIKWLog**) override
    {
        return false;
    }
    bool GetLog(const cIKWString&, cIKWLog**) override { return false; }
    bool Write(const char*, Sint32, const char* text) override
    {
        std::lock_guard lock(mMutex);
        mTexts.emplace_back(text);
        return true;
    }
    bool Flush() override { return true; }

    // The texts that hold every one of the parts.
    std::size_t Count(std::initializer_list<std::string> parts)
    {
        std::lock_guard lock(mMutex);
        return std::count_if(mTexts.begin(), mTexts.end(),
                             [&](const std::string& text)
                             {
                                 // With no parts all_of is true, so an empty list counts every
                                 // text since the last Clear.
                                 return std::all_of(parts.begin(), parts.end(),
                                                    [&](const std::string& part)
                                                    { return text.find(part) != text.npos; });
                             });
    }

    void Clear()
    {
        std::lock_guard lock(mMutex);
        mTexts.clear();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mTexts;
};
