#pragma once

#include "util/cPXString.h"

// Every failure of the block command language, thrown by value.
class cParseError
{
public:
    static constexpr Uint32 kGeneral = 1;
    static constexpr Uint32 kCannotOpen = 2;
    static constexpr Uint32 kCannotOpenInclude = 3;
    static constexpr Uint32 kUnknownEnum = 4;
    static constexpr Uint32 kMissingQuote = 5;
    static constexpr Uint32 kMissingBracket = 6;

    // The message is formatted printf-style, cut to 2047 characters.
    explicit cParseError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    cParseError(Uint32 code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual ~cParseError() = default;

    virtual const char* GetMessage() const { return mMessage.ToChar(); }
    Uint32 GetCode() const { return mCode; }

private:
    void _Format(const char* format, va_list args);

    cPXString mMessage;
    Uint32 mCode = kGeneral;
};
