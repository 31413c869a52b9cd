#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cPXString;

constexpr Uint32 kSndEngineConfigIID = 0xdd802d53;
constexpr Uint32 kSndEngineConfigClassID = 0x3d802d67;

// The sound engine's configuration file: an INI file that names the samples' default players,
// opens the database segments of sound resources, loads track data and registers creators and
// resource factories. A host gives it the path and applies it.
class cISndEngineConfig : public cIKWUnknown
{
public:
    using tEntryCallback = void (*)(const cPXString& key, const cPXString& value, void* context);

    // Applies every section in its order; an entry that cannot be applied is skipped alone.
    virtual bool Apply() = 0;
    // The loose database segments alone: "AllowTextAsKey", "DBSegments" and
    // "DBSegmentDirectoryFiles".
    virtual bool ReadDatabaseSegments() = 0;
    // Every line of the section in file order.
    virtual bool EnumerateSection(const cIKWString& section, tEntryCallback callback,
                                  void* context) = 0;
    virtual bool SetPath(const cIKWString& path) = 0;
    virtual bool GetValue(const cIKWString& section, const cIKWString& key, cIKWString& out) = 0;
};
