#pragma once

#include "util/PXClock.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A fixed "now" for the web targets, so that an input behaves the same on every run.
class cWebFuzzClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return 1000000000u; }
    Sint64 GetCalendarSeconds() override { return 1000000000; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
};

inline void WebFuzzInstallClock()
{
    static cWebFuzzClock clock;
    PXSetClockSource(&clock);
}

inline void WebFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The process's own scratch folder for a target, emptied for every input.
inline std::filesystem::path WebFuzzScratch(const char* target)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       (std::string("vh_fuzz_") + target + "_" +
                                        std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::remove_all(root, error);
    std::filesystem::create_directories(root, error);
    return root;
}
