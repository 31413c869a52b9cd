/*
 * Stands in for the log service and gathers the written texts in order, so that a test can look at
 * them afterwards.
 */
#pragma once

#include "framework/cIKWLogService.h"

#include <string>
#include <vector>

// Keeps every text written while it is the log service.
class cKeptLog : public cIKWLogService
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    // Nothing is counted or deleted: the declaring scope owns the object.
    Uint32 Release() override { return 1; }
    bool AddBackEnd(const cIKWString&, cIKWLogBackEnd*, Uint32, cIKWLog**) override
    {
        return false;
    }
    bool GetLog(const cIKWString&, cIKWLog**) override { return false; }
    bool Write(const char*, Sint32, const char* text) override
    {
        // Copies the text, so it outlives the caller's buffer.
        texts.emplace_back(text);
        return true;
    }
    bool Flush() override { return true; }
    std::vector<std::string> texts;
};
