#pragma once

#include <string>

// Each "%" followed by two hexadecimal digits becomes the byte of that value; everything else,
// a "%" among the last two characters too, is copied. Always true.
bool DecodePercentEscapes(const std::string& in, std::string& out);
