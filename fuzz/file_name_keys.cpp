// Turns arbitrary names into keys as a loose-file folder does, in every naming mode: a key made
// in the hexadecimal forms must give a file name that maps back to it.
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

constexpr Uint32 kType = 0x856ddbac;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cKWRefPtr<cKWDBSegmentDirectoryFiles> segment = []
    {
        cKWRefPtr<cKWDBSegmentDirectoryFiles> made = new cKWDBSegmentDirectoryFiles;
        const cPXString path("/nonexistent/");
        made->Init(0x1234, &path, 0);
        made->AddTypeRule(kType, cPXString("png"));
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t dot = text.rfind('.');
    const cPXString base(text.substr(0, dot));
    const cPXString extension(dot == std::string::npos ? "png" : text.substr(dot + 1));
    for (int mode = 0; mode < 8; ++mode)
    {
        segment->SetHexNameMode(mode & 1, mode & 2);
        segment->SetNameHashMode(mode & 4);
        cKWPersistResourceKey key;
        if (!segment->MakeKeyForFile(base, extension, key))
            continue;
        cPXString name;
        cPXString back;
        cKWPersistResourceKey again;
        if ((mode & 4) == 0 && segment->MakeFileNameForKey(key, name, back) &&
            (!segment->MakeKeyForFile(name, back, again) || again != key))
            std::abort();
    }
    return 0;
}
