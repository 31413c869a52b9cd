#pragma once

#include "util/PXTypes.h"

#include <string>

class cKWVariant;

// The value texts of the line-oriented exemplar and cohort form: "Type:count:{elements", as a
// property line carries it between "=" and its closing "}".
class cKWExemplarText
{
public:
    // Appends the value's text. False, with out unchanged, for a value that would not read back
    // as it is: a type without a text form (Float64, characters, byte blocks, objects, the empty
    // value) or a string holding a "}", a line end or a zero byte. Floats are written with "%f"
    // less its trailing zeros, or with as many more digits as it takes to read back the same
    // number; infinities and NaN as "inf", "-inf", "nan" and "-nan".
    static bool FormatValue(const cKWVariant& value, std::string& out);
    // Reads a value text. On failure, problem names what was wrong and out is unchanged.
    static bool ParseValue(const std::string& text, cKWVariant& out, const char*& problem);
    // The text of one Float32 as FormatValue writes it.
    static std::string FormatFloat32(Float32 value);
};
