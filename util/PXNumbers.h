#pragma once

#include "util/PXTypes.h"

// Readers of the number at the start of a text. None of them reports where the number ends;
// a text without one (or a null text) reads as 0.

// Base 16 when the text begins with "0x" or "0X" or when its first character that is not a
// decimal digit is a letter a-f or A-F, else base 10; then the C library's unsigned conversion
// at 32 bits: leading white space, an optional sign (a minus negates modulo 2^32), digits of
// the base, and 0xFFFFFFFF when the digits do not fit.
Uint32 PXStrToUint32(const char* text);

// Leading white space, an optional sign and decimal digits, accumulated modulo 2^64.
Sint64 PXStrToInt64(const char* text);

// Leading white space and an optional "0x" or "0X", then at most 8 (16) hexadecimal digits.
Uint32 PXHexToUint32(const char* text);
Uint64 PXHexToUint64(const char* text);

// The locale-independent decimal reader: white space, sign, digits, "." fraction and an "e" or
// "E" exponent. Correctly rounded, so it gives what strtod gives in the C locale for such text.
double PXAtof(const char* text);

// The C library's conversion, with the current locale's decimal point.
double PXLocaleAtof(const char* text);
