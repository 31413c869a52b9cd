// A stand-in for the Intel JPEG Library, loaded by the Intel JPEG row in the tests: its four
// entry points answer as the test scripts them and remember what they were given.

#include "tests/image/intel/StandInIntelJPEG.h"

#include <cstring>

namespace
{
// One script is shared by all the entry points, so results and records stay from one call to the
// next until the test changes them.
sStandInIntelScript gScript;
}

extern "C" __attribute__((visibility("default"))) sStandInIntelScript* StandInIntelScript()
{
    return &gScript;
}

extern "C" __attribute__((visibility("default"))) int ijlInit(PixmetIntelJPEGProperties*)
{
    return gScript.initResult;
}

// A scripted error returns before anything is written. Otherwise io 1 reports the picture's
// properties, and any other value fills the caller's bitmap with one pixel.
extern "C" __attribute__((visibility("default"))) int ijlRead(PixmetIntelJPEGProperties* p,
                                                              int io)
{
    if (gScript.readResult != 0)
        return gScript.readResult;
    if (io == 1)
    {
        p->jpegWidth = gScript.width;
        p->jpegHeight = gScript.height;
        p->jpegChannels = gScript.channels;
        p->jpegQuality = gScript.quality;
        p->jfifDetected = gScript.jfif;
        p->densityUnit = gScript.unit;
        p->xDensity = gScript.density;
        p->comment = const_cast<char*>(gScript.comment);
        p->commentSize = gScript.commentSize;
        return 0;
    }
    // Keeps a copy of the caller's request; its pointers still refer to the caller's memory.
    gScript.lastRead = *p;
    for (Sint32 y = 0; y < p->dibHeight; ++y)
    {
        // Each row spans its pixels plus the caller's padding: three pixels of 3 bytes with 3 of
        // padding make 12.
        Uint8* row = p->dibBytes + y * (p->dibWidth * p->dibChannels + p->dibPadBytes);
        for (Sint32 x = 0; x < p->dibWidth; ++x)
            std::memcpy(row + x * p->dibChannels, gScript.pixel, std::size_t(p->dibChannels));
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int ijlWrite(PixmetIntelJPEGProperties* p, int)
{
    // Recorded before the scripted result is checked, so failed writes can be examined too.
    gScript.lastWrite = *p;
    if (gScript.writeResult != 0)
        return gScript.writeResult;
    std::memcpy(p->jpegBytes, "STANDIN!", 8);
    p->jpegSize = 8;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int ijlFree(PixmetIntelJPEGProperties*)
{
    return gScript.freeResult;
}
