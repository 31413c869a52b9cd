/*
 * Finds the folder file that holds a lot exemplar, starting either from a resource key or from a
 * path chosen for a new record. Both lookups collect their results in locals and fill the record
 * after the last test has passed, so id, key, path and segment change together or not at all.
 * Renaming comes last: it needs the path and segment of a successful lookup, and a file that the
 * segment can already name for the key.
 */
#include "editors/lots/cVYRLotExemplarLocation.h"

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// The longest file name the file systems hold, in bytes.
constexpr Uint32 kLotLocationMaxName = 255;

// Two spellings of one folder must compare equal as text, so the path is made canonical and loses
// its closing separators: "lots/a/" and "lots/a" both end as "lots/a". When canonicalising fails,
// the folder as given is normalised by its text alone. A lone "/" survives because the loop stops
// at one character.
std::string _LotLocationCanonicalFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    std::string text = (error ? std::filesystem::path(folder) : canonical).lexically_normal();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

} // namespace

void cVYRLotExemplarLocation::Clear()
{
    id = 0;
    key = cKWPersistResourceKey();
    path = cPXString();
    segment.Reset();
    segmentFile.Reset();
}

bool cVYRLotExemplarLocation::FindLocationOfKey(const cKWPersistResourceKey& lookup)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWDBSegment> found;
    if (!resources || !resources->FindSegmentForKey(lookup, found.AsOutParam()) || !found)
        return false;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
    if (!found->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) || !files)
        return false;
    cPXString filePath;
    if (!files->GetFilePath(lookup, filePath))
        return false;
    id = lookup.instance;
    key = lookup;
    path = filePath;
    segment = found;
    segmentFile = files;
    return true;
}

bool cVYRLotExemplarLocation::FindLocationOfFile(const cPXString& filePath)
{
    // A typed name is a file of the folder itself, one the file system can hold under that name.
    if (PXHasParentStep(std::string_view(filePath.ToChar(), filePath.Strlen())))
        return false;
    cPXString fileName;
    cPXString baseName;
    if (!PXGetPathFileName(filePath, fileName, true) || fileName.Strlen() > kLotLocationMaxName ||
        !PXGetPathFileName(filePath, baseName, false))
        return false;
    cPXString folder;
    PXGetPathDirectory(filePath, folder);
    if (folder.IsEmpty() || !PXDirectoryExists(folder))
        return false;
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return false;
    Uint32 count = 0;
    // The first call has no buffer and just reads the count; the second fills a vector of that
    // size.
    resources->GetSegments(nullptr, count);
    std::vector<cIKWDBSegment*> segments(count, nullptr);
    if (count > 0)
        resources->GetSegments(segments.data(), count);
    const std::string wanted = _LotLocationCanonicalFolder(folder.c_str());
    cPXString extension;
    PXGetPathExtension(filePath, extension);
    if (extension.Strlen() > 0 && extension.c_str()[0] == '.')
        extension = cPXString(extension.c_str() + 1);
    bool found = false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cIKWDBSegment* candidate = segments[i];
        cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
        // After a match the loop runs on without further tests, because the remaining segments
        // still have to be released below.
        if (!found && candidate &&
            candidate->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) && files)
        {
            cPXString segmentFolder;
            files->GetPath(segmentFolder);
            cKWPersistResourceKey made;
            if (_LotLocationCanonicalFolder(segmentFolder.c_str()) == wanted &&
                files->MakeKeyForFile(baseName, extension, made))
            {
                id = made.instance;
                key = made;
                path = filePath;
                // The record takes its own reference here, before the one from GetSegments is
                // released at the end of the round.
                segment = candidate;
                segmentFile = files;
                found = true;
            }
        }
        if (candidate)
            candidate->Release();
    }
    return found;
}

bool cVYRLotExemplarLocation::KeepChosenName()
{
    cPXString written;
    cPXString chosen;
    // Nothing to rename counts as success: no segment, no path, no name known for the key, or a
    // file that already bears the chosen name.
    if (!segmentFile || path.IsEmpty() || !segmentFile->GetFileName(key, written) ||
        !PXGetPathFileName(path, chosen, true) || written.IsEqual(chosen, true))
        return true;
    cPXString folder;
    segmentFile->GetPath(folder);
    // A file already standing at the chosen path is not overwritten; the method fails and the
    // record keeps its written name.
    if (PXFileExists(path) || !PXMoveFile(folder + written, path))
        return false;
    // The segment hears of the old and the new name after the move has worked, so a failed move
    // leaves its view of the folder unchanged.
    segmentFile->UpdateFile(written, false);
    segmentFile->UpdateFile(chosen, true);
    return true;
}
