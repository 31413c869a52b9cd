#pragma once

// The argument collectors of the block command language and the readers of enumeration words,
// colours and vectors. Every failure throws cParseError.

#include "script/KWCommandTokens.h"

#include <vector>

// Token positions, filled by the collectors.
using cKWArgumentList = std::vector<Uint32>;

// One word of an enumeration table; a table ends with a null name.
struct sKWEnumEntry
{
    const char* name;
    Uint32 value;
};

// The positions from 1 up to the first switch, consumed or not.
void GetPositionalArguments(cKWArgumentList& out, const cKWTokenList& tokens, Uint32 minimum);
// Finds the first "-name", marks it consumed ("+name") and collects the positions after it up to
// the next switch; false, with an empty list, when it is not there.
bool GetSwitchArguments(cKWArgumentList& out, cKWTokenList& tokens, const char* name,
                        Uint32 minimum);
// Over the positions from 1 on.
bool HasUnconsumedSwitch(const cKWTokenList& tokens);
bool GetUnconsumedSwitches(cKWArgumentList& out, const cKWTokenList& tokens);

// The value of the word, from the first table, then the second; code 4 when neither has it.
Uint32 ParseEnumArgument(const cPXString& token, const sKWEnumEntry* table,
                         const sKWEnumEntry* second = nullptr);
// The name of the first entry with the value, or null.
const char* GetEnumName(Uint32 value, const sKWEnumEntry* table,
                        const sKWEnumEntry* second = nullptr);

// The token's own tokens (a bracket group's contents), each a real.
void ParseColorRGBArgument(float out[3], const cPXString& token);
// Three or four components; alpha 1 when missing.
void ParseColorRGBAArgument(float out[4], const cPXString& token);
// Up to two or three components; missing ones are 0.
void ParseVector2Argument(float out[2], const cPXString& token);
void ParseVector3Argument(float out[3], const cPXString& token);

// field = the text before the first separator; text = what follows the separator's first
// character. Without a separator (or with a null or empty one) the whole text is the field.
void SplitFirstField(cPXString& field, cPXString& text, const char* separator);
