/*
 * Searches a folder through the platform layer and hands out the names that match a wildcard. The
 * finds all draw from _Next, which opens the folder on first use and closes it after the last
 * entry. From then on mSearchEnded makes further finds fail until a restart or a new directory
 * clears it. The finds differ in the kinds of entry they let through, and the list forms also
 * record names in mMatches.
 */
#include "util/cPXDirectoryIterator.h"

#include "platform/PlatformFile.h"
#include "util/PXPath.h"

namespace
{

bool _IsDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

bool _MatchesPattern(const std::string& name, const cPXString& pattern)
{
    if (PXWildcardMatch(name, pattern, false))
        return true;
    // Under "*.*" the name "readme" has no dot and fails the first test, then passes this one
    // against "*".
    return pattern.EndsWith(".*") && PXWildcardMatch(name, pattern.Left(pattern.size() - 2), false);
}

cPXString _WithSeparator(const cPXString& folder)
{
    cPXString result(folder);
    // An empty folder stays empty, because a lone "/" would name the root instead of the current
    // folder. The test also keeps the index from wrapping below zero.
    if (!result.IsEmpty() && !PXIsPathSeparator(result[result.size() - 1]))
        result.Append('/');
    return result;
}

} // namespace

cPXDirectoryIterator::cPXDirectoryIterator(const cPXString& folder, const cPXString& pattern)
    : mDirectory(_WithSeparator(folder)), mPattern(pattern.IsEmpty() ? "*" : pattern)
{
}

cPXDirectoryIterator::~cPXDirectoryIterator()
{
    _EndSearch();
}

void cPXDirectoryIterator::SetDirectory(const cPXString& folder, bool restart)
{
    mDirectory = _WithSeparator(folder);
    // The next find opens the new folder even without restart; the names it lists are then added
    // behind those of the old one.
    _EndSearch();
    mSearchEnded = false;
    if (restart)
        mMatches.clear();
}

void cPXDirectoryIterator::GetDirectory(cIKWString& out) const
{
    out.Copy(mDirectory);
}

void cPXDirectoryIterator::SetPattern(const cPXString& pattern, bool restart)
{
    mPattern = pattern.IsEmpty() ? cPXString("*") : pattern;
    // Without restart, a search that has already run to its end stays ended, and the new pattern
    // finds nothing.
    if (restart)
        _Restart();
}

bool cPXDirectoryIterator::FindNextEntry(cIKWString& name, Uint32& kind)
{
    PlatformFolderEntry entry;
    while (_Next(entry))
    {
        if (_IsDotEntry(entry.name))
            continue;
        name.FromChar(entry.name.c_str(), static_cast<Uint32>(entry.name.size()));
        kind = entry.kind == ePlatformEntryKind::Folder ? kPXEntryKindFolder
               : entry.kind == ePlatformEntryKind::File ? kPXEntryKindFile
                                                        : kPXEntryKindOther;
        return true;
    }
    return false;
}

bool cPXDirectoryIterator::FindNextFile(cIKWString& name)
{
    PlatformFolderEntry entry;
    while (_Next(entry))
    {
        // Entries passed over here are used up: a later FindNextEntry in the same search does not
        // return them.
        if (entry.kind != ePlatformEntryKind::File)
            continue;
        name.FromChar(entry.name.c_str(), static_cast<Uint32>(entry.name.size()));
        return true;
    }
    return false;
}

bool cPXDirectoryIterator::FindNextFile(std::vector<cPXString>& names)
{
    bool found = false;
    PlatformFolderEntry entry;
    while (_Next(entry))
    {
        if (entry.kind != ePlatformEntryKind::File)
            continue;
        names.emplace_back(entry.name);
        mMatches.emplace_back(entry.name);
        found = true;
    }
    return found;
}

bool cPXDirectoryIterator::FindNext(std::vector<cPXString>& names, Uint32 mask)
{
    bool found = false;
    PlatformFolderEntry entry;
    while (_Next(entry))
    {
        if (entry.kind != ePlatformEntryKind::Folder)
            continue;
        // The mask only lets these two through; they must match the pattern as well.
        if ((entry.name == "." && (mask & kPXFindCurrentFolder) == 0) ||
            (entry.name == ".." && (mask & kPXFindParentFolder) == 0))
            continue;
        names.emplace_back(entry.name);
        mMatches.emplace_back(entry.name);
        found = true;
    }
    return found;
}

bool cPXDirectoryIterator::ListFiles(std::vector<cPXString>& names)
{
    // Clears the recorded matches but not the caller's list, so GetMatch indexes only this listing
    // while names may hold earlier entries too.
    _Restart();
    return FindNextFile(names);
}

bool cPXDirectoryIterator::GetMatch(Uint32 index, cIKWString& out) const
{
    if (index >= mMatches.size())
        return false;
    out.Copy(mMatches[index]);
    return true;
}

bool cPXDirectoryIterator::CollectFiles(const cPXString& folder, std::vector<cPXString>& paths,
                                        bool recursive)
{
    const size_t before = paths.size();
    const cPXString base = _WithSeparator(folder);
    // Local iterators do the work, so this object's running search and recorded matches are left
    // alone.
    cPXDirectoryIterator files(base, mPattern);
    std::vector<cPXString> names;
    files.FindNextFile(names);
    for (const cPXString& name : names)
        paths.push_back(base + name);
    if (recursive)
    {
        // Folders are searched under "*" rather than the file pattern, so "*.txt" still descends
        // into a folder called "maps". This search stays open during the recursion, one for each
        // level.
        cPXDirectoryIterator folders(base);
        PlatformFolderEntry entry;
        while (folders._Next(entry))
        {
            // Entering "." or ".." would lead back to this folder or its parent and never end.
            if (entry.kind == ePlatformEntryKind::Folder && !entry.isLink &&
                !_IsDotEntry(entry.name))
                CollectFiles(base + cPXString(entry.name), paths, true);
        }
    }
    // Counts what the sub-folders added as well, which is why the recursive results can be
    // ignored.
    return paths.size() > before;
}

void cPXDirectoryIterator::_Restart()
{
    _EndSearch();
    mSearchEnded = false;
    mMatches.clear();
}

void cPXDirectoryIterator::_EndSearch()
{
    PlatformCloseFolder(mSearch);
    // A null search is what tells _Next to open the folder again.
    mSearch = nullptr;
}

bool cPXDirectoryIterator::_Next(PlatformFolderEntry& entry)
{
    if (mSearchEnded)
        return false;
    if (!mSearch)
    {
        mSearch = PlatformOpenFolder(PXToSystemPath(mDirectory).c_str());
        if (!mSearch)
        {
            // A folder that cannot be opened looks like an empty one and is not tried again until
            // the flag is cleared.
            mSearchEnded = true;
            return false;
        }
    }
    while (PlatformReadFolder(mSearch, entry))
        if (_MatchesPattern(entry.name, mPattern))
            return true;
    _EndSearch();
    mSearchEnded = true;
    return false;
}
