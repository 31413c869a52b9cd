#pragma once

#include "util/PXTypes.h"

#include <string>
#include <string_view>

// The driver configuration file "KWGraphic2.ini": lines of "Graphics Drivers" name a plug-in
// library and a driver class id, "Driver" of "Current Graphics Driver" the driver to use.

// A class id in hexadecimal: leading blanks skipped, either letter case, an optional "0x", then
// digits up to the first character that is none. False when no digit begins it and when the
// number does not fit in 32 bits.
bool KWParseDriverClassID(std::string_view text, Uint32& out);

struct KWDriverLine
{
    std::string library;
    // 0 when the class-id text does not read as one.
    Uint32 classId = 0;
};

// Splits a line at its first comma into the library name and the class id; a line without one
// names no library.
KWDriverLine KWSplitDriverLine(std::string_view value);

// The library file of a line's name beside the program: a name ending in ".dll" is tried as
// ".so". Empty for an empty name and for names that would leave the program's folder.
std::string KWDriverLibraryFile(std::string_view library);
