#pragma once

#include "util/cPXString.h"

#include <vector>

// One key=value word of a tutorial text's "<!-- legacy ... -->" comment, both lower-cased and
// trimmed; an href value has lost one leading and one trailing double quote.
struct sVYRLegacySetting
{
    cPXString key;
    cPXString value;
    // Which comment of the text it came from, from 0: each comment picks its own window.
    Uint32 comment = 0;
};

// The settings of every legacy comment of the text, comments in order; a comment whose first
// word is not "legacy" gives none.
std::vector<sVYRLegacySetting> VYRParseLegacyComments(const char* text);
