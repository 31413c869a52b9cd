// Plays arbitrary bytes as a movie clip: chunks are read, frames decoded by a decoder that reads
// all it is given and writes whole macroblocks, converted into the frame image, and the sound
// decoded into the ring.
#include "tests/ui/MovieClips.h"

#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/services/cKWMovieWindow.h"
#include "util/PXClock.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"
#include "web/cIKWMovieFrameDecoder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

class cFuzzMovieGraphics final : public cKWGraphicSystemW32
{
public:
    void GetPixelFormat(cKWPixelFormat* out) override
    {
        *out = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
    }
    bool DrawBitmap(cIKWBitmap*, const KWRect*, const KWRect*) override { return true; }
};

class cFuzzFrameDecoder final : public cIKWMovieFrameDecoder
{
public:
    void StartFrame(const Uint8* data, Uint32 size, Uint32, Uint32) override
    {
        // The window promises four readable bytes beyond the frame.
        Uint32 sum = 0;
        for (Uint32 i = 0; i < size + 4; ++i)
            sum += data[i];
        value = Uint8(sum);
    }
    void DecodeMacroblock(const Uint8* reference, Uint8* current, Uint32 width) override
    {
        for (Uint32 row = 0; row < 16; ++row)
            for (Uint32 byte = 0; byte < 32; ++byte)
            {
                const std::size_t at = std::size_t(row) * width * 2 + byte;
                current[at] = Uint8(reference[at] + value);
            }
    }
    Uint8 value = 0;
};

// Time moves only when the target moves it, so every run decodes the same frames.
class cFuzzClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return now; }
    Sint64 GetCalendarSeconds() override { return 0; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    Uint64 now = 1000000000u;
};

struct sMovieFuzzWorld
{
    sMovieFuzzWorld()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(graphics.get());
        com.sound = &sound;
        KWSetCOM(&com);
        KWMovieFrameDecoder() = &decoder;
        PXSetClockSource(&clock);
        path = (std::filesystem::temp_directory_path() /
                ("fuzz-movie-clip-" + std::to_string(getpid()) + ".mad"))
                   .string();
    }
    cKWFrameWork frameWork;
    cKWRefPtr<cFuzzMovieGraphics> graphics{new cFuzzMovieGraphics};
    MovieClips::cMovieSoundStandIn sound;
    MovieClips::cMovieCOM com;
    cFuzzFrameDecoder decoder;
    cFuzzClock clock;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    static sMovieFuzzWorld world;
    std::ofstream(world.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    cKWRefPtr<cIPXFile> clip(cPXFile::Create());
    clip->SetPath(cPXString(world.path));
    if (!clip->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return 0;
    cKWRefPtr<cKWMovieWindow> movie(new cKWMovieWindow(nullptr, nullptr));
    movie->Init();
    movie->QueueStream(clip.get(), 0);
    // One frame's time, then long steps that leave the window behind.
    for (Uint64 step : {0ull, 40000000ull, 1000000000ull, 1000000000ull, 60000000000ull})
    {
        world.clock.now += step;
        movie->OnDraw();
        if (movie->GetFramesPlayed() < -1)
            std::abort();
    }
    movie->Shutdown();
    return 0;
}
