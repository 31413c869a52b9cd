#pragma once

#include "util/PXTypes.h"

class cPXString;

// Splits the text at the separator where it is not inside double quotes (each double quote
// toggles the inside state). The text and every field are trimmed of blanks and tabs, and a
// field loses one pair of double quotes that surrounds it. A blank separator stands for any
// white space: a run of it separates once, and trimming takes all white space.
// count holds the room in fields on entry and the number of fields filled on return; the
// result is false when the text holds more fields than that, the ones that fit being filled.
bool PXSplitQuotedFields(const char* text, Uint32 length, char separator, cPXString* fields,
                         Uint32& count);
