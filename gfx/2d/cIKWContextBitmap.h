#pragma once

#include "util/cIKWUnknown.h"

class cIKW2DDrawContext;
class cIKWBitmap;

constexpr Uint32 kKWContextBitmapIID = 0xab300b2b;
constexpr Uint32 kKWContextBitmapCID = 0xab300b20;

// A bitmap that is drawn through a draw context, such as a surface of a graphics driver, seen
// as an ordinary bitmap; this face gives drawing code the context itself. Drawing code brackets
// its work with BeginDraw and EndDraw.
class cIKWContextBitmap : public cIKWUnknown
{
public:
    // The object's own bitmap face; no reference added.
    virtual cIKWBitmap* GetBitmap() = 0;
    // Bound to the wrapped bitmap; no reference added.
    virtual cIKW2DDrawContext* GetDrawContext() = 0;
    virtual cIKW2DDrawContext* BeginDraw() = 0;
    virtual void EndDraw() = 0;
    // Keeps both and leaves the context without a target until it is first used; false for a
    // missing context or bitmap.
    virtual bool Attach(cIKW2DDrawContext* context, cIKWBitmap* bitmap) = 0;
    // Follows a new size of the wrapped bitmap.
    virtual void SyncBounds() = 0;
    // The drawing colour becomes the object's tint, or opaque white without one.
    virtual void SetTintFrom(cIKWUnknown* object) = 0;
};
