/*
 * Reads the listed command files line by line into the held parser and turns the outcome into a
 * status text. ParseFiles resets the parser, then runs ParseFile on each chosen file; include
 * lines are resolved here through _Include, which calls ParseFile again one level deeper. Errors
 * travel up as cParseError, gaining a file name and line at each level, and their code decides
 * whether a missing file matters. Folder watchers only set the changed flag through DoMessage;
 * parsing again is up to the caller.
 */
#include "script/cKWCommandFileParser.h"

#include "framework/cIKWCOM.h"
#include "framework/cIKWDirectoryWatcher.h"
#include "framework/cIKWMessage.h"
#include "script/cIKWCommandParser.h"
#include "script/cParseError.h"
#include "util/PXPath.h"
#include "util/cPXTextFile.h"

#include <algorithm>
#include <new>

namespace
{

// Files including files nest at most this deep, so a file that includes itself ends.
constexpr Uint32 kMaxIncludeDepth = 32;
// Watch the folder and its subfolders for changes of size and of last-write time.
constexpr Uint32 kWatchFilter = 0x18;
constexpr Uint32 kWatchOptions = 1;

// Drops "#<" ... "#>" block comments from the line; false when nothing of it is left to read.
bool _StripBlockComment(cPXString& line, bool& inComment)
{
    const Sint32 opening = line.Find("#<", 0);
    if (opening >= 0)
    {
        inComment = true;
        line.Truncate(static_cast<Uint32>(opening));
    }
    if (!inComment)
        return true;
    // The flag belongs to the caller and carries over to the next line, so a comment can span
    // lines. Text behind the closing marker is still parsed; the 2 skips the marker itself.
    const Sint32 closing = line.Find("#>", 0);
    if (closing < 0)
        return false;
    inComment = false;
    line.Erase(0, closing + 2);
    return true;
}

} // namespace

cIKWUnknown* cKWCommandFileParser::Create()
{
    return static_cast<cIKWCommandFileParser*>(new (std::nothrow) cKWCommandFileParser);
}

cKWCommandFileParser::~cKWCommandFileParser()
{
    if (mpParser)
        mpParser->Shutdown();
    mWatchers.clear();
}

bool cKWCommandFileParser::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWCommandFileParserIID))
        return false;
    *out = static_cast<cIKWCommandFileParser*>(this);
    AddRef();
    return true;
}

Uint32 cKWCommandFileParser::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cKWCommandFileParser::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the delete.
    const Uint32 previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cKWCommandFileParser::Init()
{
    return true;
}

bool cKWCommandFileParser::Shutdown()
{
    mWatchers.clear();
    return true;
}

void cKWCommandFileParser::SetParser(cIKWCommandParser* parser)
{
    // The old parser is shut down before the new one is initialised. Null is accepted; ParseFiles
    // then fails with "Not ready to parse".
    if (mpParser)
        mpParser->Shutdown();
    mpParser = parser;
    if (mpParser)
        mpParser->Init();
}

void cKWCommandFileParser::AddFile(const char* path, Uint32 flags)
{
    sFile file{DirectoryOf(cPXString(path)), cPXString(path),
               (flags & kKWCommandFileRequired) != 0};
    // Copied before the file is moved into the list. It is also the key of the watcher map, so
    // files in the same folder share one watcher.
    const std::string directory = file.directory.str();
    mFiles.push_back(std::move(file));
    if ((flags & kKWCommandFileWatched) && !mWatchers.count(directory))
    {
        cIKWCOM* com = KWGetCOM();
        void* created = nullptr;
        if (com && com->GetClassObject(kKWDirectoryWatcherCID, kKWDirectoryWatcherIID, &created) &&
            created)
        {
            cKWRefPtr<cIKWDirectoryWatcher> watcher;
            watcher.Attach(static_cast<cIKWDirectoryWatcher*>(created));
            watcher->Init();
            watcher->SetTarget(this);
            watcher->SetWatch(cPXString(directory), kWatchFilter, kWatchOptions);
            watcher->Start();
            mWatchers.emplace(directory, watcher);
        }
    }
    // A new file counts as a change until the next ParseFiles clears the flag.
    mbChanged = true;
}

bool cKWCommandFileParser::ParseFiles(Sint32 first, Sint32 count)
{
    if (!mpParser || !mpParser->IsReady())
    {
        mStatus = "Not ready to parse";
        return false;
    }
    Uint32 total = 0;
    bool failed = false;
    // Cleared before the files are read, so a change reported during the parse is kept for the
    // next check.
    mbChanged = false;
    mpParser->Reset();
    // Positions outside the file list are passed over.
    const Sint64 size = static_cast<Sint64>(mFiles.size());
    // The sum is taken in 64 bits so that it cannot overflow. With 10 files, first -2 and count 5
    // give begin 0 and end 3; a negative count selects nothing.
    const Sint64 begin = std::clamp<Sint64>(first, 0, size);
    const Sint64 end = std::clamp<Sint64>(static_cast<Sint64>(first) + count, begin, size);
    for (Sint64 i = begin; i < end; ++i)
    {
        const sFile& file = mFiles[static_cast<size_t>(i)];
        try
        {
            total += ParseFile(file.path, file.directory, 0);
        }
        catch (const cParseError& error)
        {
            // An optional file may be missing without a trace. Its other errors do not fail the
            // run either, and the success text replaces them if no required file fails. After a
            // failure the remaining files are still parsed, so the last error recorded is the one
            // shown.
            if (!file.required && error.GetCode() == cParseError::kCannotOpen)
                continue;
            mStatus = error.GetMessage();
            failed = failed || file.required;
        }
    }
    if (!failed)
    {
        mpParser->EndParse();
        mStatus.Sprintf("Successfully parsed %u lines", total);
    }
    // Needed on both paths: Reset leaves a recording in place, so a definition left open here
    // would swallow the first lines of the next run.
    mpParser->CancelDefinition();
    return !failed;
}

bool cKWCommandFileParser::ParseAll()
{
    return ParseFiles(0, static_cast<Sint32>(mFiles.size()));
}

const char* cKWCommandFileParser::GetFilePath(Uint32 index)
{
    return index < mFiles.size() ? mFiles[index].path.ToChar() : nullptr;
}

bool cKWCommandFileParser::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kMessageTypeDirectoryChanged)
        return false;
    mbChanged = true;
    return true;
}

cPXString cKWCommandFileParser::DirectoryOf(const cPXString& path)
{
    cPXString directory;
    PXGetPathDirectory(path, directory);
    // A bare file name has no folder. _Include puts the name straight behind this text, so the
    // slash is needed: "./" and "a.txt" give "./a.txt".
    return directory.IsEmpty() ? cPXString("./") : directory;
}

bool cKWCommandFileParser::IsRelativePath(const cPXString& path)
{
    // Also keeps path[0] below from reading an empty text.
    if (path.IsEmpty())
        return true;
    const char c = path[0];
    const bool drive =
        ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && path.size() > 1 && path[1] == ':';
    return !drive && c != '\\' && c != '/';
}

Uint32 cKWCommandFileParser::ParseFile(const cPXString& path, const cPXString& directory,
                                       Uint32 depth)
{
    cPXTextFile file;
    // Thrown outside the try block, so the location added is that of the including line, not of
    // the file that did not open.
    if (!file.Open(path))
        throw cParseError(cParseError::kCannotOpen, "Couldn't open file '%s'\n", path.ToChar());
    cPXString name;
    PXGetPathFileName(path, name, true);
    Uint32 lines = 0;
    Uint32 nested = 0;
    bool inComment = false;
    try
    {
        cPXString line;
        cKWTokenList tokens;
        while (file.ReadLine(line))
        {
            // Counted before anything can throw, so errors name lines from 1, and commented lines
            // count too.
            ++lines;
            if (!_StripBlockComment(line, inComment))
                continue;
            Tokenize(tokens, line);
            if (!tokens.empty() && (tokens[0].IsEqual("include") || tokens[0].IsEqual("sinclude")))
                nested += _Include(tokens, directory, depth);
            else
                mpParser->ParseLine(line.ToChar());
        }
    }
    catch (const cParseError& error)
    {
        // The code is kept because _Include and ParseFiles decide by it. Nested files add up, as
        // in "... at b.txt:3 at a.txt:7".
        throw cParseError(error.GetCode(), "%s at %s:%u", error.GetMessage(), name.ToChar(), lines);
    }
    return lines + nested;
}

Uint32 cKWCommandFileParser::_Include(const cKWTokenList& tokens, const cPXString& directory,
                                      Uint32 depth)
{
    if (tokens.size() != 2)
        throw cParseError("\"%s\" takes a single argument", tokens[0].ToChar());
    // A listed file has depth 0 and the deepest include 31, so at most 32 files are open at once.
    if (depth + 1 >= kMaxIncludeDepth)
        throw cParseError("Files included too deeply");
    const cPXString path = IsRelativePath(tokens[1]) ? directory + tokens[1] : tokens[1];
    try
    {
        return ParseFile(path, DirectoryOf(path), depth + 1);
    }
    catch (const cParseError& error)
    {
        // Only the file named on this line can still carry kCannotOpen, since a failed include
        // further down was recoded below. So sinclude forgives its own missing file but not one
        // missing inside it, and ParseFiles does not mistake a missing include for a missing
        // optional file.
        if (error.GetCode() != cParseError::kCannotOpen)
            throw;
        if (tokens[0].IsEqual("sinclude"))
            return 0;
        // The message goes in as an argument because a path in it may contain a percent sign.
        throw cParseError(cParseError::kCannotOpenInclude, "%s", error.GetMessage());
    }
}
