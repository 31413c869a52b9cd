#pragma once

#include "audio/cISndEngineConfig.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <map>
#include <set>
#include <string>

class cIPXFile;

// The configuration file of the object sound engine, read as an INI file from a path or from a
// file object. Groups of loose segments that a packed file supersedes are remembered across
// applies of one object; the settings sections of data-source creators across all of them.
class cSndEngineConfig final : public cPXIniFile, public cISndEngineConfig
{
public:
    cSndEngineConfig();
    explicit cSndEngineConfig(cIPXFile* file);
    ~cSndEngineConfig() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Apply() override;
    bool ReadDatabaseSegments() override;
    bool EnumerateSection(const cIKWString& section, cISndEngineConfig::tEntryCallback callback,
                          void* context) override;
    bool SetPath(const cIKWString& path) override;
    bool GetValue(const cIKWString& section, const cIKWString& key, cIKWString& out) override;

    bool GetAllowTextAsKey() const { return mbAllowTextAsKey; }
    const std::set<Uint32>& GetSkippedGroups() const { return mSkippedGroups; }
    const cPXString& GetDataDirectory() const { return mDataDirectory; }

    // Data-source type to the section of its creator's settings, for the whole process.
    static std::map<Uint32, std::string>& CreatorSections();

    // A segment's path from its text: trimmed, the data folder for a placeholder at its start,
    // and '/' between folders.
    std::string MakePath(const std::string& text) const;
    // A track data file's path: the data folder in front of the text, whatever it holds.
    std::string MakeTrackDataPath(const std::string& text) const;

private:
    using tNumbered = std::map<Uint32, std::string>;

    void ReadDataDirectory();
    // The section's lines by their keys read as numbers; a later equal number wins.
    tNumbered ReadNumbered(const char* section);

    void ApplyPlayerClasses();
    void ApplyFileExtensions();
    void ApplyPackedSegments();
    void ApplyTrackData();
    void ApplyTypeGroups();
    void ApplyDataSourceCreators();
    void ApplySoundCreators();
    void ApplyResourceFactories();

    Uint32 mRefCount = 0;
    std::set<Uint32> mSkippedGroups;
    bool mbAllowTextAsKey = false;
    cPXString mDataDirectory;
};
