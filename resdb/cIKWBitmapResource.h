#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWDBTypedRecord;
struct cKWPixelFormat;

constexpr Uint32 kKWBitmapResourceType = 0x62b9da24;
constexpr Uint32 kKWBitmapResourceIID = 0x22b9da52;

// The bitmap resource's own face: its surface, and reading and writing it in the bitmap forms.
class cIKWBitmapResource : public cIKWUnknown
{
public:
    // Holds the new surface and drops the old one.
    virtual bool SetSurface(cIKWBitmap* surface) = 0;
    // The surface with one reference; false without one.
    virtual bool GetSurface(cIKWBitmap** out) = 0;
    virtual bool QuerySurface(Uint32 iid, void** out) = 0;
    // A Windows bitmap (into the format), or a raw, compressed or ARGB bitmap record.
    virtual bool LoadFromStream(cIKWDBTypedRecord* record, const cKWPixelFormat& format) = 0;
    // Write format 2 (compressed) or a 24-bit Windows bitmap of a 16-bit surface.
    virtual bool WriteToStream(cIKWDBTypedRecord* record, Uint32 writeFormat) = 0;
};
