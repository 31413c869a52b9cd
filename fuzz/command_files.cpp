// Reads a few block command files, whose includes and block comments the command file reader
// follows, as the game reads its command files: the input is a dictionary of files, its parts
// between zero bytes the texts of "a.fx", "b.fx", "c.fx" and "d.fx" in a private folder, and the
// reader parses "a.fx" as a required file and "b.fx" as an optional one. A file fails only with
// a status; includes meet one another by name, however deep and in whatever loop.
#include "framework/cIKWDirectoryWatcher.h"
#include "fuzz/CommandFuzzing.h"
#include "script/cKWCommandFileParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

constexpr const char* kNames[] = {"a.fx", "b.fx", "c.fx", "d.fx"};

// A folder of this process's own, made at the first input and removed with its files at the
// end of the run.
class cFolder
{
public:
    cFolder()
    {
        const char* base = std::getenv("TMPDIR");
        mPath = std::string(base && *base ? base : "/tmp") + "/fuzz_command_XXXXXX";
        if (!mkdtemp(mPath.data()))
            std::abort();
        mPath += '/';
    }
    ~cFolder()
    {
        for (const char* name : kNames)
            std::remove((mPath + name).c_str());
        rmdir(mPath.c_str());
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

const std::string& _Folder()
{
    static const cFolder folder;
    return folder.Path();
}

void _Write(const std::string& path, std::string_view text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Only the dictionary's files are read: a path with a folder in it could name any file of
    // the machine, an endless device among them.
    if (input.find_first_of("/\\") != std::string_view::npos)
        return 0;
    size_t start = 0;
    for (const char* name : kNames)
    {
        const size_t end = std::min(input.find('\0', start), input.size());
        _Write(_Folder() + name, start <= input.size() ? input.substr(start, end - start) : "");
        start = end + 1;
    }
    cKWRefPtr<cKWCommandParser> parser(new vh_fuzz::cBudgetedParser());
    cKWRefPtr<cKWCommandFileParser> reader(new cKWCommandFileParser());
    reader->Init();
    reader->SetParser(parser);
    reader->AddFile((_Folder() + kNames[0]).c_str(), kKWCommandFileRequired);
    reader->AddFile((_Folder() + kNames[1]).c_str(), 0);
    reader->ParseAll();
    if (!reader->GetStatus() || !*reader->GetStatus())
        std::abort();
    reader->Shutdown();
    parser->Shutdown();
    return 0;
}
