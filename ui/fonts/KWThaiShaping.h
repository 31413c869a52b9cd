#pragma once

#include "util/PXTypes.h"

#include <vector>

// Thai fonts keep the raised, lowered and shifted forms of their vowels and tone marks in the
// private use area; shaping rewrites UTF-16 text to use them.

// 1 for the vowels and signs that take other forms, 3 for the tone marks and U+0E4C, else 0.
Uint32 ThaiMarkKind(Uint16 character);
// The form of the character for a shift of 1 to 3; the character itself where it has none.
Uint16 ThaiPresentationForm(Uint16 character, Uint32 shift);
// Shapes n units of text. SARA AM is first split into NIKHAHIT and SARA AA into decomposed, and
// text then points there. With positions, every unit of the split text records the input index
// it came from, followed by the input length. Returns the shaped length.
Uint32 ThaiShape(Uint16*& text, Uint32 n, std::vector<Uint16>& decomposed,
                 std::vector<Uint32>* positions);
