#pragma once

#include "framework/cIKWMessageTarget.h"
#include "script/KWCommandTokens.h"
#include "script/cIKWCommandFileParser.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

class cIKWDirectoryWatcher;

// The block command file reader. Lines go to the parser's ParseLine, except "include" and
// "sinclude" lines, which read further files (relative names against the including file's
// folder), and "#<" ... "#>" block comments, which are dropped. An error becomes the status,
// annotated " at name:line" for each file it passes through.
//
// A watcher holds this reader as its target, so a reader that watches folders lives until its
// Shutdown has released the watchers.
class cKWCommandFileParser : public cIKWCommandFileParser, public cIKWMessageTarget
{
public:
    cKWCommandFileParser() = default;
    cKWCommandFileParser(const cKWCommandFileParser&) = delete;
    cKWCommandFileParser& operator=(const cKWCommandFileParser&) = delete;

    // A new reader with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void SetParser(cIKWCommandParser* parser) override;
    void AddFile(const char* path, Uint32 flags) override;
    bool ParseFiles(Sint32 first, Sint32 count) override;
    bool ParseAll() override;
    void SetChanged(bool changed) override { mbChanged = changed; }
    const char* GetStatus() override { return mStatus.ToChar(); }
    cIKWCommandParser* GetParser() override { return mpParser.get(); }
    Uint32 GetFileCount() override { return static_cast<Uint32>(mFiles.size()); }
    const char* GetFilePath(Uint32 index) override;
    bool HasChanged() override { return mbChanged; }

    // A directory watcher's report sets the changed flag.
    bool DoMessage(cIKWMessage* message) override;

    // The path up to and including its last '\' or '/'; "./" when it has none.
    static cPXString DirectoryOf(const cPXString& path);
    // False for a path that starts with a drive letter and ':' or with a separator.
    static bool IsRelativePath(const cPXString& path);

protected:
    ~cKWCommandFileParser() override;

private:
    struct sFile
    {
        cPXString directory;
        cPXString path;
        bool required;
    };

    // Answers the number of lines read, those of its includes counted.
    Uint32 ParseFile(const cPXString& path, const cPXString& directory, Uint32 depth);
    Uint32 _Include(const cKWTokenList& tokens, const cPXString& directory, Uint32 depth);

    // The watcher threads post to the parser, taking references from their own threads.
    std::atomic<Uint32> mRefCount = 0;
    cKWRefPtr<cIKWCommandParser> mpParser;
    std::vector<sFile> mFiles;
    cPXString mStatus = "none";
    bool mbChanged = false;
    std::map<std::string, cKWRefPtr<cIKWDirectoryWatcher>> mWatchers;
};
