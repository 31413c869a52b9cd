// Reads arbitrary text as the source lines of a track data file and asks for the line of every
// address of the file's bytes, and for the address of every line that answered. Every answer
// must lie inside those bytes.
#include "audio/engine/cSndTrackDataService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Uint8 code[64] = {};
    cKWRefPtr<cSndTrackDataService> lines(new cSndTrackDataService());
    lines->ReadSourceLines(reinterpret_cast<const char*>(data), size, cPXString("sounds/"), code,
                           sizeof code);
    for (Uint32 at = 0; at <= sizeof code; ++at)
    {
        cPXString name;
        Sint32 line = 0;
        if (!lines->FindLine(code + at, name, &line))
            continue;
        if (at == sizeof code || line == 0)
            std::abort();
        const Uint8* address = nullptr;
        if (lines->FindOffset(name, line, &address) && address == nullptr)
            std::abort();
    }
    return 0;
}
