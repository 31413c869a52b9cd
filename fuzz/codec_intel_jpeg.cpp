// Reads arbitrary bytes through the picture library's optional Intel JPEG row, with the library
// stand-in of the image tests installed in the library's place and answering as the input
// scripts it: the picture's size, channels, quality, density and comment, and each call's
// result. The first 24 bytes are the script, the rest the file. Whatever the library answers, the
// row describes a picture it can read at that size, or refuses, and writes within the room the
// caller gives.
#include "fuzz/CodecFuzzing.h"
#include "image/pixmet/PixmetIntelJPEG.h"
#include "platform/PXModule.h"
#include "tests/image/intel/StandInIntelJPEG.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr size_t kScriptBytes = 24;

Sint32 _Word(const uint8_t* data)
{
    Sint32 word = 0;
    std::memcpy(&word, data, 4);
    return word;
}

// A call fails now and then.
int _Result(uint8_t byte)
{
    return byte % 8 == 7 ? -1 : 0;
}

sStandInIntelScript* _Script()
{
    static sStandInIntelScript* script = []
    {
        std::string error;
        // Held open for the process, so that the row's closing of the library keeps its script.
        PXModuleHandle module = PXModuleOpen(VH_FUZZ_INTEL_JPEG, error);
        FuzzCodecCheck(module != nullptr);
        using tScript = decltype(&StandInIntelScript);
        auto* found = reinterpret_cast<tScript>(PXModuleSymbol(module, "StandInIntelScript"))();
        FuzzCodecCheck(found != nullptr);
        PixmetIntelJPEGUseLibraries({VH_FUZZ_INTEL_JPEG});
        return found;
    }();
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes || size > (1 << 16))
        return 0;
    sStandInIntelScript& script = *_Script();
    script = sStandInIntelScript{};
    // A picture of at most a few thousand pixels a side, of any sign.
    script.width = _Word(data) % 4096;
    script.height = _Word(data + 4) % 4096;
    script.channels = data[8] % 6;
    script.quality = static_cast<int8_t>(data[9]);
    script.jfif = data[10] & 1;
    script.unit = data[10] >> 1 & 1;
    script.density = _Word(data + 11);
    script.initResult = _Result(data[15]);
    script.readResult = _Result(data[16]);
    script.freeResult = _Result(data[17]);
    std::memcpy(script.pixel, data + 18, 4);
    // The comment is the file's own bytes, of any length the file holds.
    const size_t commentSize = (data[22] | size_t{data[23]} << 8) % (size - kScriptBytes + 1);
    script.comment = reinterpret_cast<const char*>(data + kScriptBytes);
    script.commentSize = static_cast<Sint32>(commentSize);
    FuzzCodec(kPixmetCodecIntelJPEG, data + kScriptBytes, size - kScriptBytes);
    return 0;
}
