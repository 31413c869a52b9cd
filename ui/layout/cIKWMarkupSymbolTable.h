#pragma once

#include "util/cIKWUnknown.h"

class cKWVariant;

constexpr Uint32 kKWMarkupSymbolTableCID = 0xba2e7954;
constexpr Uint32 kKWMarkupSymbolTableIID = 0x1a2bdebb;

// Words of the markup text with their values; words match without regard to ASCII letter case.
// A word already present is never replaced.
class cIKWMarkupSymbolTable : public cIKWUnknown
{
public:
    // Adds the number as a Uint32 value.
    virtual bool AddSymbol(const char* word, Uint32 number) = 0;
    // Keeps the value with a reference.
    virtual bool AddSymbolValue(const char* word, cKWVariant* value) = 0;
    virtual bool RemoveSymbol(const char* word) = 0;
    // The value with a reference added; false when the word is absent.
    virtual bool LookupSymbol(const char* word, cKWVariant** out) = 0;
    virtual bool ClearSymbols() = 0;
};
