#pragma once

#include "util/cPXFile.h"

#include <vector>

// A font file opened for reading, plain or in the scrambled wrapper: "QDFN", a big-endian
// count N, a key byte, then a font file whose first N bytes are XORed with the key.
class cKWFontFileStream : public cPXFile
{
public:
    static constexpr Uint32 kWrapperHeaderLength = 9;

    explicit cKWFontFileStream(const cPXString& path);

    Uint32 PayloadLength() const;
    // Reads exactly count payload bytes at a payload offset, unscrambled.
    bool ReadAt(Uint8* buffer, Uint32 offset, Uint32 count);
    bool ReadAll(std::vector<Uint8>& out, Uint32 max);
    // The scaler's read function: 1 on success, -1 on failure, so that a failed read raises
    // the scaler's read error instead of parsing a buffer that was never filled.
    static int ReadCallback(void* file, Uint8* buffer, Uint32 offset, Sint32 count);

    Uint32 GetHeaderLength() const { return mHeaderLength; }
    Uint32 GetScrambledCount() const { return mScrambledCount; }
    Uint8 GetKey() const { return mKey; }

private:
    Uint32 mHeaderLength = 0;
    Uint32 mScrambledCount = 0;
    Uint8 mKey = 0;
};
