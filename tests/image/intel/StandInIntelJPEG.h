#pragma once

// The script the Intel JPEG Library stand-in follows, shared by the stand-in and its tests.

#include "image/pixmet/PixmetIntelJPEG.h"

struct sStandInIntelScript
{
    int initResult = 0;
    int readResult = 0;
    int writeResult = 0;
    int freeResult = 0;
    Sint32 width = 2;
    Sint32 height = 2;
    Sint32 channels = 3;
    Sint32 quality = 75;
    Sint32 jfif = 0;
    Sint32 unit = 0;
    Sint32 density = 0;
    const char* comment = nullptr;
    Sint32 commentSize = 0;
    // Every decoded pixel's channels in the order the library gives them.
    Uint8 pixel[4] = {0, 0, 0, 0};
    // What the last whole read and write were given.
    PixmetIntelJPEGProperties lastRead{};
    PixmetIntelJPEGProperties lastWrite{};
};

extern "C" sStandInIntelScript* StandInIntelScript();
