#pragma once

#include "util/PXTypes.h"

#include <cstdarg>
#include <initializer_list>
#include <string>

// The library's own printf-style formatter: appends the formatted text to out, with no length
// limit. Flags "-", "+", " ", "0", "#"; width and precision, "*" taking them from the arguments;
// size prefixes hh, h, l, ll, I64, j, z, t; conversions d, i, u, o, x, X, c, s, p, f, F, e, E, g,
// G and "%%". Output matches the C library's, floating point digit for digit (exactly rounded,
// ties to even). "%n" is not supported: a format must never write to memory. An unknown
// conversion is copied as it stands; a width or precision beyond the int range ends the output
// there, as does a directive cut off by the end of the format. The arguments may point into out.
void PXVFormat(std::string& out, const char* format, va_list args);
// The same, replacing out's text instead of appending to it.
void PXVFormatAssign(std::string& out, const char* format, va_list args);
void PXFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text from data with its string conversions ("%s", with any flags and width) filled by the
// values in order, "%%" as '%' and every other '%' kept as it stands: data is never a format,
// so no text can read arguments that are not there. A conversion past the last value is empty.
std::string PXFillStrings(const char* text, std::initializer_list<const char*> values);
// Text from data with the count in place of its first integer conversion ("%d", "%i", "%u");
// every other '%' stays text, as above.
std::string PXFillCount(const char* text, Uint32 count);
