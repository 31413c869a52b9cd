#pragma once

#include "util/PXTypes.h"

// Units from the start of the UTF-16 text up to and including its first line-break opportunity;
// the whole count when there is none, and at least 1 for text that is not empty. A segment keeps
// its trailing spaces, ends before a line end (a line end at the start is a segment of its own),
// and never splits a character, a surrogate pair or a Thai cluster. Breaks fall after spaces
// and hyphens, around ideographs, kana and Hangul (never before closing punctuation or after
// opening punctuation), and between Thai syllables: before a leading vowel and after a following
// vowel.
Uint32 PXNextBreakLength(const Uint16* text, Uint32 count);
