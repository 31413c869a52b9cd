#pragma once

#include "util/PXPath.h"
#include "util/PXTypes.h"

class cIKWString;

// Text cleaning and cutting used around names the player gives.

// The text as a file name: only the characters file names allow, at most the longest name
// without a cut character, every run of spaces made one space and spaces and tabs trimmed at
// both ends. The one-argument form cleans the text in place.
void VYRMakeValidFileName(const cIKWString& source, cIKWString& out);
void VYRMakeValidFileName(cIKWString& text);

// Cuts the text at the last character boundary (in the current text encoding) within maximum
// bytes; false, and the text unchanged, when it fits already.
bool VYRTruncateToByteLength(cIKWString& text, Uint32 maximum);
// The source's first bytes up to that boundary into destination, which may be the source.
void VYRCopyTruncated(const cIKWString& source, cIKWString& destination, Uint32 maximum);

// The case-sensitive 24-bit string checksum with the top byte set to 0xFF.
Uint32 VYRHashName(const char* text);

inline bool IsPathSeparator(char c)
{
    return PXIsPathSeparator(c);
}
