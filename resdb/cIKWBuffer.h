#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kKWBufferIID = 0x06f1568e;

// The face of an image resource that holds its bitmap.
class cIKWBuffer : public cIKWUnknown
{
public:
    // With a new reference; null without a bitmap.
    virtual cIKWBitmap* GetBitmap() = 0;
    // The bitmap's QueryInterface; false without a bitmap.
    virtual bool QueryBitmap(Uint32 iid, void** out) = 0;
    virtual void SetBitmap(cIKWBitmap* bitmap) = 0;
};
