#pragma once

#include "util/PXTypes.h"

#include <initializer_list>

// A formatted scan of script values by the rules of the C library's: in the format, a blank
// matches any run of white space (also none), %d, %u and %x each skip white space and read an
// optional sign and digits (%x also an optional "0x"), and any other character must follow
// immediately. Unlike the C library's, numbers too long for their type saturate: %d at the
// limits of a signed 32-bit number, %u and %x at 0xffffffff. Each number is stored as soon as it
// is read, so a scan that stops part-way keeps what it read. Answers how many were stored.
class cKWScanTarget
{
public:
    cKWScanTarget(Sint32* target) : mpSigned(target) {}
    cKWScanTarget(Uint32* target) : mpUnsigned(target) {}

    void Store(Sint64 value) const;

private:
    Sint32* mpSigned = nullptr;
    Uint32* mpUnsigned = nullptr;
};

Uint32 KWScanText(const char* text, const char* format,
                  std::initializer_list<cKWScanTarget> targets);
