#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWMarkupCOMDirectorID = 0xfa2e78c2;

// The class registry of the markup module: the markup token reader and its symbol table.
class cKWMarkupCOMDirector : public cKWCOMDirector
{
public:
    cKWMarkupCOMDirector();

    Uint32 GetDirectorID() const override { return kKWMarkupCOMDirectorID; }
};

// The one director, made on the first call; no reference is added.
cKWMarkupCOMDirector* KWGetMarkupCOMDirector();
