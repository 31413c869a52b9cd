#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWImageCOMDirectorID = 0x43cac0b9;

// The picture module's class registry: the image IO and the image reader and writer.
class cKWImageCOMDirector : public cKWCOMDirector
{
public:
    cKWImageCOMDirector();

    Uint32 GetDirectorID() const override { return kKWImageCOMDirectorID; }
};

// The one registry, built on the first call.
cKWImageCOMDirector* KWGetImageCOMDirector();
