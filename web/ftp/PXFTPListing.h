#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string_view>
#include <vector>

// Server systems as SYST names them; they choose the layout of a directory listing.
constexpr Uint32 kPXFTPSystemUnix = 310;
constexpr Uint32 kPXFTPSystemMultiNet = 311;
constexpr Uint32 kPXFTPSystemVMS = 312;
constexpr Uint32 kPXFTPSystemWindowsNT = 314;
constexpr Uint32 kPXFTPSystemWindowsNTL8 = 315;
constexpr Uint32 kPXFTPSystemPC = 317;

constexpr Uint32 kPXFTPEntryDirectory = 4;
constexpr Uint32 kPXFTPEntryFile = 8;

// One name of a listing and whether it is a directory or a file.
struct cPXFTPListEntry
{
    cPXString name;
    Uint32 kind = kPXFTPEntryFile;
};

// Empties the list, then appends the entry of every line that names one. Always true.
bool ParseListing(std::string_view text, Uint32 systemType, std::vector<cPXFTPListEntry>& out);
// True when the line names a directory or a file in the system's layout.
bool ParseListingLine(std::string_view line, cPXFTPListEntry& out, Uint32 systemType);
// The characters from the position up to and including the next LF (or to the end); the
// position moves past them. False at the end of the text.
bool GetLine(std::string_view text, std::size_t& position, std::string_view& line);
// The line's last word, after trailing line ends and blanks.
std::string_view LastWord(std::string_view line);
