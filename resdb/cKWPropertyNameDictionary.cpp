/*
 * Loads property descriptions from an INI file into a map by id and cuts the name out of a
 * description when asked. SetPath only stores the path, so names loaded earlier stay until Load
 * runs or the path is emptied. Load reads the whole file within a size limit before parsing it,
 * and GetName splits the stored text on each call.
 */
#include "resdb/cKWPropertyNameDictionary.h"

#include "framework/KWLog.h"
#include "util/PXFileSystem.h"
#include "util/PXNumbers.h"
#include "util/cPXFile.h"
#include "util/cPXIniFile.h"

namespace
{

constexpr const char* kSection = "Properties";
// The name is the fifth of the comma-separated fields of a description.
constexpr Uint32 kNameField = 4;

enum class eRead
{
    kRead,
    kMissing,
    kUnreadable,
    kTooLarge,
};

// The whole file, read no further than one byte past the limit so that a huge file, or one
// without end, costs no more memory than a file at the limit.
eRead _ReadBounded(const cPXString& path, std::string& out)
{
    if (!PXFileExists(path))
        return eRead::kMissing;
    cPXFile file(path);
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return eRead::kUnreadable;
    char buffer[4096];
    for (;;)
    {
        // Read takes the buffer size in this variable and leaves the number of bytes read, so it
        // is set anew each time round.
        Uint32 count = sizeof buffer;
        if (!file.Read(buffer, count))
            return eRead::kUnreadable;
        if (count == 0)
            return eRead::kRead;
        // Checked before appending: a file of exactly 16777216 bytes passes, and one more byte is
        // refused.
        if (out.size() + count > cKWPropertyNameDictionary::kMaxFileSize)
            return eRead::kTooLarge;
        out.append(buffer, count);
    }
}

} // namespace

void cKWPropertyNameDictionary::SetPath(const cPXString& path)
{
    mPath = path;
    if (mPath.IsEmpty())
        mDescriptions.clear();
}

bool cKWPropertyNameDictionary::Load()
{
    if (mPath.IsEmpty())
        return true;
    mDescriptions.clear();
    std::string text;
    switch (_ReadBounded(mPath, text))
    {
        case eRead::kRead:
            break;
        case eRead::kMissing:
            KWLogWarning("Warning: cKWPropertyNameDictionary::Load : no file at %s\n",
                         mPath.c_str());
            return false;
        case eRead::kUnreadable:
            KWLogWarning("Warning: cKWPropertyNameDictionary::Load : cannot read %s\n",
                         mPath.c_str());
            return false;
        case eRead::kTooLarge:
            KWLogWarning("Warning: cKWPropertyNameDictionary::Load : %s is larger than "
                         "%u bytes\n",
                         mPath.c_str(), kMaxFileSize);
            return false;
    }

    cPXIniFile file;
    file.SetText(cPXString(text));
    file.ForEachEntry(
        kSection,
        [](const cPXString& key, const cPXString& value, void* context)
        {
            // Id 0 is no property; a key that is no number reads as 0 too.
            const Uint32 id = PXStrToUint32(key.c_str());
            // emplace keeps the entry already there, so of several lines with one id the first one
            // visited counts.
            if (id != 0)
                static_cast<cKWPropertyNameDictionary*>(context)->mDescriptions.emplace(
                    id, value.str());
        },
        this);
    return true;
}

bool cKWPropertyNameDictionary::GetName(Uint32 id, std::string& out) const
{
    const auto found = mDescriptions.find(id);
    if (found == mDescriptions.end())
        return false;
    const std::string& text = found->second;
    size_t begin = 0;
    // Steps past four commas: in "a,b,c,d,Name,x" begin moves to 2, 4, 6 and then 8, where the
    // name starts. Fewer commas mean no name.
    for (Uint32 field = 0; field < kNameField; ++field)
    {
        const size_t comma = text.find(',', begin);
        if (comma == std::string::npos)
            return false;
        begin = comma + 1;
    }
    // Without a further comma find gives npos, and the length is then so large that assign stops
    // at the end of the text.
    out.assign(text, begin, text.find(',', begin) - begin);
    return true;
}
