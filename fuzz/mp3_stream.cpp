// Reads arbitrary bytes as an MP3 file through the MP3 source, and hands them to the decoder
// directly as one buffer of frames, once with each synthesis. No read may deliver more than it was
// asked for, nor a decode more samples than the count.
#include "audio/engine/mpeg/CMpegBase.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
void _CheckMP3(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& _MP3Path()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_mp3_" + std::to_string(getpid()) + ".mp3"))
                                        .string();
    return path;
}

void _DrainMP3(cISndDataSource& source)
{
    Sint16 buffer[2000];
    for (int pass = 0; pass < 2; ++pass)
    {
        for (Uint32 got; (got = source.Read(buffer, 3000)) != 0;)
            _CheckMP3(got <= 3000);
        source.Rewind();
    }
    source.SetPosition(4);
    source.Read(buffer, 400);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (FILE* file = std::fopen(_MP3Path().c_str(), "wb"))
    {
        const bool written = std::fwrite(data, 1, size, file) == size;
        std::fclose(file);
        if (written)
        {
            cKWRefPtr<cSndMP3DataSource> source(new cSndMP3DataSource());
            if (source->SetFileName(_MP3Path().c_str()))
                _DrainMP3(*source);
            source->Close();
        }
        std::remove(_MP3Path().c_str());
    }

    // Both syntheses: the fixed-point one the program picks on every x86_64 processor, and the
    // floating-point one of the others.
    const Uint32 fixedPoint = gMpegUseMMX;
    for (const Uint32 synthesis : {fixedPoint, fixedPoint ? 0u : 1u})
    {
        gMpegUseMMX = synthesis;
        auto decoder = std::make_unique<CMpegBase>();
        decoder->Reset();
        Sint16 left[1152];
        Sint16 right[1152];
        Sint16* out[2] = {left, right};
        if (decoder->SetInput(data, static_cast<Sint32>(size), -1) == 0)
            for (int calls = 0; calls < 64; ++calls)
            {
                const Sint32 got = decoder->DecodeSamples(out, 1152);
                _CheckMP3(got >= 0 && got <= 1152);
                if (got == 0)
                    break;
            }
    }
    gMpegUseMMX = fixedPoint;
    return 0;
}
