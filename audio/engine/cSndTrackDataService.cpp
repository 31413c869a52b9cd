/*
 * Translates between source lines and addresses in loaded track code, using text files that lie
 * beside the track data. LoadSourceLines reads such a file whole, ReadSourceLines cuts it into
 * lines, and ReadLine turns a line into a source-file record or into an entry of the record added
 * last. FindOffset and FindLine search the records in the order they were added. Queries by track
 * id go to the engine service instead. Base addresses are kept as plain numbers, so a record does
 * not keep its block alive.
 */
#include "audio/engine/cSndTrackDataService.h"

#include "audio/cISndEngine.h"
#include "audio/cISndTrackDataBlock.h"
#include "framework/KWSystemServices.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Lines longer than this are read in pieces of this size, each one taken as a line.
constexpr size_t kSourceLinePiece = 1023;

bool SourceLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A decimal number as the line gives it, saturated to 32 bits; false when no digit stands there.
bool SourceLineNumber(const char*& at, const char* end, Sint32& out)
{
    // The caller's position moves only on success, so a failed parse leaves it where it stood.
    const char* p = at;
    while (p < end && SourceLineSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9')
        return false;
    long long value = 0;
    // Digits past the limit are consumed but no longer added, so the value cannot overflow 64
    // bits: 99999999999 ends as 2147483647.
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value <= INT_MAX + 1LL)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<Sint32>(value);
    at = p;
    return true;
}

// No space is skipped before the character: "{12, 34" parses, "{12 ,34" does not.
bool SourceLineLiteral(const char*& at, const char* end, char c)
{
    if (at >= end || *at != c)
        return false;
    ++at;
    return true;
}

cKWRefPtr<cISndEngine> SourceLineEngine()
{
    cKWRefPtr<cISndEngine> engine;
    KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine);
    return engine;
}
} // namespace

cIKWUnknown* cSndTrackDataService::Create()
{
    return static_cast<cIKWSystemService*>(new cSndTrackDataService());
}

bool cSndTrackDataService::QueryInterface(Uint32 iid, void** out)
{
    if (out && (iid == kSndTrackDataServiceIID || iid == kKWUnknownIID))
    {
        *out = static_cast<cISndTrackDataService*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

void cSndTrackDataService::AddSourceFile(const cIKWString& name, const Uint8* base, Uint32 size)
{
    // A list keeps its records in place as it grows, so mpCurrent stays valid when more files are
    // added.
    sSourceFile& record = mSourceFiles.emplace_back();
    record.name = name;
    record.base = reinterpret_cast<std::uintptr_t>(base);
    record.size = size;
    mpCurrent = &record;
}

void cSndTrackDataService::AddLine(Sint32 line, Sint32 offset)
{
    // Entries before the first source-file line belong to no file.
    if (mpCurrent)
        mpCurrent->entries.emplace_back(line, offset);
}

bool cSndTrackDataService::FindOffset(const cIKWString& name, Sint32 line, const Uint8** address)
{
    for (const sSourceFile& record : mSourceFiles)
    {
        if (!record.name.IsEqual(name, true))
            continue;
        // An offset of 0 ends the search of this record only; a later record of the same name may
        // still answer.
        for (const auto& [entryLine, offset] : record.entries)
        {
            if (entryLine != line)
                continue;
            // An offset of 0 stands for no code.
            if (offset == 0)
                break;
            if (address)
                *address = reinterpret_cast<const Uint8*>(record.base +
                                                          static_cast<std::uintptr_t>(offset));
            return true;
        }
    }
    return false;
}

bool cSndTrackDataService::FindLine(const Uint8* address, cIKWString& name, Sint32* line)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const sSourceFile& record : mSourceFiles)
    {
        // Testing for an address below the base first keeps the unsigned difference from wrapping.
        if (at < record.base || at - record.base >= record.size)
            continue;
        const auto x = static_cast<Sint64>(at - record.base);
        bool atOrBelow = false;
        bool atOrAbove = false;
        for (const auto& [entryLine, offset] : record.entries)
        {
            atOrBelow = atOrBelow || offset <= x;
            atOrAbove = atOrAbove || offset >= x;
            if (!atOrBelow || !atOrAbove)
                continue;
            if (entryLine == 0)
                break;
            name.Assign(record.name);
            if (line)
                *line = entryLine;
            return true;
        }
    }
    return false;
}

// Fails for a block without bytes. The address points into the block's own bytes, and no reference
// is passed along with it.
bool cSndTrackDataService::GetTrackAddress(Uint32 trackId, const Uint8** address)
{
    cKWRefPtr<cISndEngine> engine = SourceLineEngine();
    cISndTrackDataBlock* block = nullptr;
    Uint32 offset = 0;
    if (!engine || !engine->FindTrackEntry(trackId, &block, &offset) || !block || !block->GetData())
        return false;
    if (address)
        *address = block->GetData() + offset;
    return true;
}

bool cSndTrackDataService::GetTrackBlockName(Uint32 trackId, cIKWString& name)
{
    cKWRefPtr<cISndEngine> engine = SourceLineEngine();
    cISndTrackDataBlock* block = nullptr;
    if (!engine || !engine->FindTrackEntry(trackId, &block, nullptr) || !block)
        return false;
    block->GetName(name);
    return true;
}

bool cSndTrackDataService::LoadSourceLines(const cIKWString& path, const Uint8* base, Uint32 size)
{
    cPXString drive, folder, fileName, extension;
    PXSplitPathParts(cPXString(path), drive, folder, fileName, extension);
    // A record of the database has no path, and so no file beside it.
    if (fileName.IsEmpty())
        return false;
    // Drive and folder serve twice: to find the ".HDB" file of the same base name, and as the
    // prefix of the source names in it.
    cPXString where(drive);
    where.Append(folder);
    cPXString linesPath(where);
    linesPath.Append(fileName);
    linesPath.Append(".HDB", 4);
    std::FILE* file = std::fopen(PXToSystemPath(linesPath.ToChar()).c_str(), "r");
    if (!file)
        return false;
    std::string text;
    char chunk[4096];
    for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) != 0;)
        text.append(chunk, read);
    std::fclose(file);
    ReadSourceLines(text.data(), text.size(), where, base, size);
    return true;
}

void cSndTrackDataService::ReadSourceLines(const char* text, size_t length,
                                           const cIKWString& folder, const Uint8* base, Uint32 size)
{
    size_t at = 0;
    while (at < length)
    {
        const char* start = text + at;
        const void* newline = std::memchr(start, '\n', length - at);
        // The newline counts as part of the line, so a line is never empty and the loop always
        // moves on. A line of 2000 bytes is handed over as 1023 and then 977.
        size_t lineLength = newline ? static_cast<const char*>(newline) - start + 1 : length - at;
        lineLength = std::min(lineLength, kSourceLinePiece);
        ReadLine(start, lineLength, folder, base, size);
        at += lineLength;
    }
}

void cSndTrackDataService::ReadLine(const char* line, size_t length, const cIKWString& folder,
                                    const Uint8* base, Uint32 size)
{
    static constexpr char kSourceWord[] = "SOURCEFILE";
    const char* end = line + length;
    if (line[0] == 'S')
    {
        const size_t wordLength = sizeof kSourceWord - 1;
        if (length < wordLength || std::memcmp(line, kSourceWord, wordLength) != 0)
            return;
        const char* p = line + wordLength;
        while (p < end && SourceLineSpace(*p))
            ++p;
        // The path is a single word and ends at the first white space.
        const char* word = p;
        while (p < end && !SourceLineSpace(*p))
            ++p;
        if (p == word)
            return;
        cPXString name(folder);
        name.Append(PXToSystemPath(std::string_view(word, p - word)).c_str(),
                    static_cast<Uint32>(p - word));
        AddSourceFile(name, base, size);
        return;
    }
    if (line[0] == '{')
    {
        const char* p = line + 1;
        Sint32 number = 0;
        Sint32 offset = 0;
        if (SourceLineNumber(p, end, number) && SourceLineLiteral(p, end, ',') &&
            SourceLineNumber(p, end, offset))
            AddLine(number, offset);
    }
}

bool cSndTrackDataService::LoadSymbols(const cIKWString& path)
{
    std::FILE* file = std::fopen(PXToSystemPath(path.ToChar()).c_str(), "r");
    if (!file)
        return false;
    char chunk[4096];
    while (std::fread(chunk, 1, sizeof chunk, file) != 0)
    {
    }
    std::fclose(file);
    return true;
}
