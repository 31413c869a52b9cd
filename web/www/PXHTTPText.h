#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <vector>

// Splits the text at the separator into at most maximum parts (the last part keeps the rest of
// the text unsplit). In quoting mode a double quote toggles quoting and is dropped, and a
// separator inside quotes does not split. With trim, spaces and tabs leave both ends of each
// part. A trailing empty part is not counted. Returns the number of parts.
Uint32 PXSplitText(const cPXString& text, std::vector<cPXString>& parts, Uint32 maximum,
                   bool quoting, char separator, bool trim);

// An HTTP date in any of its three forms ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday,
// 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994") as seconds since 1970; 0 for anything
// else, a field out of its range included. A date past the 32-bit range gives 0xFFFFFFFF.
Uint32 PXParseHTTPDate(const cPXString& text);

// The decimal digits that begin the text, saturating at the largest value instead of wrapping;
// 0 when it begins with none.
Uint32 PXReadDecimalSaturated(std::string_view text);
