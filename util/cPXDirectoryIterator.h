#pragma once

#include "util/cPXString.h"

#include <vector>

struct PlatformFolder;
struct PlatformFolderEntry;

// Entry kinds handed out with each name.
constexpr Uint32 kPXEntryKindOther = 0;
constexpr Uint32 kPXEntryKindFolder = 4;
constexpr Uint32 kPXEntryKindFile = 8;

// FindNext masks: the entries "." and ".." are listed only when asked for.
constexpr Uint32 kPXFindCurrentFolder = 1;
constexpr Uint32 kPXFindParentFolder = 2;

// A search of one folder for the entries whose names match a wildcard pattern, in the order the
// file system gives them. Patterns match without regard to letter case, as the file system's
// search did where the game was designed, and a pattern ending in ".*" also takes names without
// an extension ("*.*" takes every name). The search starts at the first find and runs on from
// call to call until a restart; the names found by the list-filling calls since the last restart
// can also be read by index.
class cPXDirectoryIterator
{
public:
    explicit cPXDirectoryIterator(const cPXString& folder = cPXString(),
                                  const cPXString& pattern = cPXString());
    ~cPXDirectoryIterator();
    cPXDirectoryIterator(const cPXDirectoryIterator&) = delete;
    cPXDirectoryIterator& operator=(const cPXDirectoryIterator&) = delete;

    // The folder keeps a trailing separator ('/' is added when it has none); an empty folder
    // is the current one. Setting it ends the running search; restart also forgets the names
    // found so far.
    void SetDirectory(const cPXString& folder, bool restart = true);
    void GetDirectory(cIKWString& out) const;
    // An empty pattern takes every name. Restart begins the search again from the top; without
    // it the running search goes on under the new pattern.
    void SetPattern(const cPXString& pattern, bool restart = true);

    // One entry per call: every matching entry but "." and "..", with its kind.
    bool FindNextEntry(cIKWString& name, Uint32& kind);
    // One plain file per call.
    bool FindNextFile(cIKWString& name);

    // The list forms append the names (without folder) of every match left in the search and
    // answer true when they found any: false also when the folder cannot be searched.
    bool FindNextFile(std::vector<cPXString>& names);
    // Sub-folders; mask bits add "." and "..".
    bool FindNext(std::vector<cPXString>& names, Uint32 mask);
    // Every matching file from a fresh start.
    bool ListFiles(std::vector<cPXString>& names);

    Uint32 GetMatchCount() const { return static_cast<Uint32>(mMatches.size()); }
    bool GetMatch(Uint32 index, cIKWString& out) const;

    // Appends the full paths of the files of the folder that match this iterator's pattern,
    // then, when recursive, those of each sub-folder in turn, depth first. Folders reached
    // through symbolic links are not entered, so a link loop cannot trap the walk.
    bool CollectFiles(const cPXString& folder, std::vector<cPXString>& paths, bool recursive);

private:
    void _Restart();
    void _EndSearch();
    // The next entry whose name matches, "." and ".." included.
    bool _Next(PlatformFolderEntry& entry);

    cPXString mDirectory;
    cPXString mPattern;
    PlatformFolder* mSearch = nullptr;
    bool mSearchEnded = false;
    std::vector<cPXString> mMatches;
};
