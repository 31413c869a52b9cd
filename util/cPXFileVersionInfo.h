#pragma once

#include "util/cPXString.h"

// The version block a program stamps into itself: the four parts of its file version (major,
// minor, build, revision) and its version strings (null when absent). A program defines it once,
// with external linkage, from the values its build passes in:
//     extern const sPXModuleVersion gPXModuleVersion{{1, 0, 0, 0}, "Varnholt 4", "1.0.0.0", ""};
// A program without one has no version block.
struct sPXModuleVersion
{
    Uint16 parts[4];
    const char* fileDescription;
    const char* fileVersion;
    const char* debugVersion;
};
extern const sPXModuleVersion gPXModuleVersion __attribute__((weak));

// The reader of the running module's version information: its full path, and its version parts
// and strings once the block is loaded. Callers make one, ask and drop it.
class cPXFileVersionInfo
{
public:
    cPXFileVersionInfo();
    virtual ~cPXFileVersionInfo() = default;
    cPXFileVersionInfo(const cPXFileVersionInfo&) = delete;
    cPXFileVersionInfo& operator=(const cPXFileVersionInfo&) = delete;

    // Takes the block when none is held yet; without one a later query tries again.
    void Load();
    // The file version's parts by index 0 to 3; 0xFFFFFFFF for any other index or without a block.
    Uint32 GetVersionPart(Uint32 index);
    bool GetModulePath(cIKWString& out) const;
    // Without a block: false and out untouched. A string the block lacks: false and out emptied.
    bool GetFileDescription(cIKWString& out);
    bool GetFileVersion(cIKWString& out);
    bool GetDebugVersion(cIKWString& out);

private:
    bool _GetString(const char* sPXModuleVersion::*field, cIKWString& out);

    cPXString mModulePath;
    const sPXModuleVersion* mBlock = nullptr;
};
