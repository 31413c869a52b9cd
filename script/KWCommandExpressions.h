#pragma once

// The numeric expressions behind every number of the block command language, and the readers
// of typed arguments. Every failure throws cParseError.

#include "script/KWCommandTokens.h"

// Evaluates the whole text; *end, when given, points at its terminating zero.
double EvaluateExpression(const char* text, const char** end);

double ParseRealArgument(const cPXString& token);
// Rounded to the nearest integer, halves to even.
Sint32 ParseIntegerArgument(const cPXString& token);
// Truncated toward zero to 64 bits, the low 32 bits.
Uint32 ParseUnsignedArgument(const cPXString& token);
// "true" and "on" (any case) are true, "false", "off" and "" false, else a non-zero number.
bool ParseBoolArgument(const cPXString& token);

// "%g" with a "." as the decimal separator whatever the locale.
void FormatReal(double value, cPXString& out);
