#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWStringIID = 0x089b7dc8;

// The string interface every text argument and result crosses objects through: a run of bytes
// with a length, UTF-8 unless the caller says otherwise.
class cIKWString : public cIKWUnknown
{
public:
    // Assigns; a null text empties the string.
    virtual void FromChar(const char* text, Uint32 length) = 0;
    virtual void FromChar(const char* text) = 0;
    // The bytes, always zero-terminated.
    virtual const char* ToChar() const = 0;
    virtual Uint32 Strlen() const = 0;
    // Strings of different lengths are unequal; without case sensitivity letters compare
    // lower-cased.
    virtual bool IsEqual(const cIKWString& other, bool caseSensitive) const = 0;
    virtual void Assign(const cIKWString& other) = 0;
    virtual void Copy(const cIKWString& other) = 0;
    // New bytes are zero; 0 empties the string.
    virtual void Resize(Uint32 length) = 0;
    virtual void Append(const cIKWString& other) = 0;
    virtual void Append(const char* text, Uint32 length) = 0;
    // Position of the text at or after start, or -1.
    virtual Sint32 Find(const char* text, Uint32 start, bool caseSensitive) const = 0;
    // Count -1 erases to the end.
    virtual void Erase(Uint32 position, Sint32 count) = 0;
    // Replaces the text with printf-style formatted text.
    virtual void Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};
