#pragma once

#include "util/PXTypes.h"

class cKWVariant;
class cVYRIngredConfig;
class cPXString;

// The most elements a value of the editor configuration may have. The configuration's arrays
// hold a few dozen; a larger count is a damaged line and is refused before anything is allocated.
constexpr Sint64 kVYRMaxValueCount = 4096;

// The type code of a type name ("UINT32", blanks around and any case), 0 when unknown.
Uint16 VYRParsePropertyTypeName(const cPXString& name);
// Sets the variant from text: count 1 a single value, any other count an array of |count|
// elements. False, with the variant unchanged, for an empty text, a type without a reader or a
// count beyond kVYRMaxValueCount.
bool VYRSetVariantFromText(cKWVariant& variant, Uint16 type, Sint32 count, const cPXString& text);
// Whether a field's text is a value of the element type (a Bool, an integer or a Float32 type;
// every text is a string): a whole number that fits the type's width, in decimal or with "0x" in
// hexadecimal, "true" or "false" or a number for a Bool, a finite decimal fraction within the
// Float32 range. Blanks around are allowed; "NaN", "1e400" and "12 apples" are not values.
bool VYRIsValueText(Uint16 type, const char* text);
// The next comma-separated field of the line, which is shortened; a field may be quoted.
cPXString VYRReadCsvField(cPXString& line);
// One entry of the resource key table editor's defaults into the editor configuration (the
// process-wide one, or the one being loaded).
void VYRReadResKeyDefaultsEntry(const cPXString& name, const cPXString& value);
void VYRReadResKeyDefaultsEntry(const cPXString& name, const cPXString& value,
                                cVYRIngredConfig& into);
