#pragma once

#include "util/PXTypes.h"

class cIKWString;

// Text encodings are signed codes. -1 stands for the current code page, -2 and 8 are UTF-8, 16 is
// UTF-16 in host byte order, 0 is the system's 8-bit code page taken one byte per character, and
// any other value is a Windows code page (1252, 28591, 932, ...); pages from 100 up may hold
// double-byte characters. Lengths are in the encoding's units: bytes, or 16-bit units for 16.
constexpr Sint32 kPXEncodingCurrent = -1;
constexpr Sint32 kPXEncodingUTF8Alias = -2;
constexpr Sint32 kPXEncodingSingleByte = 0;
constexpr Sint32 kPXEncodingUTF8 = 8;
constexpr Sint32 kPXEncodingUTF16 = 16;
constexpr Sint32 kPXFirstMultiByteCodePage = 100;

// Undecodable input becomes U+FFFD; characters a code page lacks become '?'.
constexpr Uint16 kPXReplacementChar = 0xFFFD;
constexpr char kPXDefaultChar = '?';

// The process-wide current code page: UTF-8 (8) until set. Setting -1 restores UTF-8.
Sint32 PXGetCurrentEncoding();
void PXSetCurrentEncoding(Sint32 encoding);

// The program's own text encoding: always 8 (UTF-8).
Uint32 PXGetTextEncoding();
inline Uint32 ReturnEight()
{
    return PXGetTextEncoding();
}

// Character stepping. UTF-8 lead bytes are 0xC0 to 0xFD and announce 1 to 5 trail bytes; double-
// byte pages decide by their lead-byte ranges; every other encoding has one unit per character.
// None of these reads outside the length it is given.
bool PXIsLeadByte(Uint8 byte, Sint32 encoding);
Uint32 PXGetTrailByteCount(Uint8 byte, Sint32 encoding);
inline Uint32 PXIsMultiByteLead(Uint8 byte, Sint32 encoding)
{
    return PXGetTrailByteCount(byte, encoding);
}
// Units of the character at text; 0 when nothing is available. A UTF-8 sequence counts only the
// continuation bytes actually present, so a cut or broken sequence never swallows what follows.
Uint32 PXCharByteLength(const Uint8* text, Uint32 bytesAvailable, Sint32 encoding);
// Units of the character that ends at textEnd, found the same way as walking forward would.
Uint32 PXPrevCharByteLength(const Uint8* textEnd, Uint32 bytesBefore, Sint32 encoding);
// Characters in the text, as many as PXCharByteLength steps.
Uint32 PXCharCount(const Uint8* text, Uint32 bytes, Sint32 encoding);
inline Uint32 PXCountCharacters(const Uint8* text, Uint32 bytes, Sint32 encoding)
{
    return PXCharCount(text, bytes, encoding);
}
// Units taken by the first count characters, never more than bytesAvailable.
Uint32 PXCharsToBytes(const Uint8* text, Uint32 count, Sint32 encoding, Uint32 bytesAvailable);
inline Uint32 PXTextUnitLength(const Uint8* text, Uint32 characters, Sint32 encoding,
                               Uint32 bytesAvailable)
{
    return PXCharsToBytes(text, characters, encoding, bytesAvailable);
}

// Text elements: in UTF-8 and UTF-16 a Thai character keeps up to two following combining marks
// and a following SARA AM; otherwise an element is one character.
Uint32 PXNextElementLength(const Uint8* text, Uint32 bytesAvailable, Sint32 encoding);
inline Uint32 PXCharClusterLength(const Uint8* text, Uint32 available, Sint32 encoding)
{
    return PXNextElementLength(text, available, encoding);
}
Uint32 PXPrevElementLength(const Uint8* textEnd, Uint32 bytesBefore, Sint32 encoding);

// The character at text (or ending at textAt) as a 16-bit code. bytes holds the units available
// on entry and the character's length on return; 0 and U+FFFD when the units do not decode.
// Characters beyond U+FFFF decode as U+FFFD with their length.
Uint16 PXDecodeNextChar(const Uint8* text, Uint32& bytes, Sint32 encoding);
Uint16 PXDecodePrevChar(const Uint8* textAt, Uint32& bytesBefore, Sint32 encoding);

// Writes one code point as UTF-8 into out (room for 4 bytes); returns the bytes written.
Uint32 PXEncodeUTF8(char32_t code, Uint8* out);

// True when every character decodes (UTF-8 in its strict form: no overlong forms, surrogates or
// code points above U+10FFFF).
bool PXIsValidText(const Uint8* text, Uint32 length, Sint32 encoding);

// Converts whole characters while they fit: destinationLength holds the room on entry and the
// units written on return. Returns the source units consumed. Text in an unknown encoding
// converts to nothing.
Uint32 PXConvertTextCore(const void* source, Uint32 sourceLength, Sint32 sourceEncoding,
                         void* destination, Uint32& destinationLength, Sint32 destinationEncoding);

// Text of an encoding into UTF-8 (UTF-8 is copied as it is); returns the bytes written.
Uint32 PXTextToUTF8(const void* text, Uint32 length, Sint32 encoding, cIKWString& out);

// String conversions; out may be the text itself. True when every character converted.
bool PXStringToUTF8(const cIKWString& text, Sint32 encoding, cIKWString& out);
bool PXStringFromUTF8(const cIKWString& text, Sint32 encoding, cIKWString& out);
inline bool PXStringFromUTF8(const cIKWString& text, cIKWString& out, Sint32 encoding)
{
    return PXStringFromUTF8(text, encoding, out);
}
