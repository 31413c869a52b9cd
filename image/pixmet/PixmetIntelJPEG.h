#pragma once

// The Intel JPEG Library's record of one operation, in the layout of the library this row
// loads; no header of the library is used. Only the fields the row sets or reads are here.

#include "util/PXTypes.h"

#include <cstddef>
#include <string>
#include <vector>

struct PixmetIntelJPEGProperties
{
    Uint8* dibBytes;
    Sint32 dibWidth;
    Sint32 dibHeight;
    Sint32 dibPadBytes;
    Sint32 dibChannels;
    Sint32 dibColour;
    Uint8* jpegBytes;
    Sint32 jpegSize;
    Sint32 jpegWidth;
    Sint32 jpegHeight;
    Sint32 jpegChannels;
    Sint32 jpegColour;
    Sint32 jpegSubsampling;
    Sint32 thumbnailWidth;
    Sint32 thumbnailHeight;
    Sint32 colourConversion;
    Sint32 jpegQuality;
    // The file's own properties.
    Sint32 jfifDetected;
    Sint32 densityUnit;
    Sint32 xDensity;
    char* comment;
    Sint32 commentSize;
};

// The encoder's output buffer for a picture: its packed bytes and a tenth, and 1024.
std::size_t PixmetIntelJPEGOutputRoom(Sint32 width, Sint32 height);
// Tests only: the library names to try (in place of the installed library's), and the
// availability forgotten, so that the next About decides it again.
void PixmetIntelJPEGUseLibraries(const std::vector<std::string>& names);
