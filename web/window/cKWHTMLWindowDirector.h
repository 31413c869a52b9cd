#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWHTMLWindowDirectorID = 0xa49b0fd1;

// The HTML window module's own class registry; the WWW module's registry adopts it and holds the
// window's class itself.
class cKWHTMLWindowDirector : public cKWCOMDirector
{
public:
    Uint32 GetDirectorID() const override { return kKWHTMLWindowDirectorID; }
};

// The one registry, built on the first call; no reference is added.
cKWHTMLWindowDirector* KWGetHTMLWindowDirector();
