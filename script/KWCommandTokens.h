#pragma once

// The lexical layer of the block command language: a line split into tokens. Blanks, tabs and
// line ends separate; quotes keep blanks inside a token; a bracket group is one token without
// its brackets; "#" cuts the line, even inside quotes or brackets.

#include "util/cPXString.h"

#include <vector>

using cKWTokenList = std::vector<cPXString>;

// Clears the list and fills it; answers the count. Throws cParseError code 5 for a missing end
// quote and code 6 for a missing end bracket.
Uint32 Tokenize(cKWTokenList& out, const cPXString& text);
// The count Tokenize would give, with the same errors.
Uint32 CountTokens(const cPXString& text);

// "-" or "+" (consumed) followed by a letter, at least two characters.
bool KWIsSwitchToken(const cPXString& token);
bool KWIsUnconsumedSwitch(const cPXString& token);
