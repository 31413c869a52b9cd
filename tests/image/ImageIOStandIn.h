/*
 * Every call that would find an interface, read or write answers false and leaves its arguments
 * unread and unwritten. A test derives from this class and overrides just the calls its code
 * makes, so any other call simply fails. The class holds no state of its own.
 */
#pragma once

#include "image/cIKWImageIO.h"

// An image reader and writer that reads and writes nothing; a test's own answers the ways of
// reading or writing that its code takes. It lives in the test: counting never destroys it.
class cImageIOStandIn : public cIKWImageIO
{
public:
    // The out pointer is not cleared, so a caller must start it at null before asking.
    bool QueryInterface(Uint32, void**) override { return false; }
    // The fixed 1 means that no count is kept: a smart pointer does not prolong the object's life,
    // so the object must outlive its holders.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool ReadFromStream(cIPXFile*, Uint32, cIKWBitmap*, Uint32) override { return false; }
    bool ReadFromPathNew(const cPXString&, cIKWBitmap**, Uint32) override { return false; }
    bool ReadFromPath(const cPXString&, cIKWBitmap*, Uint32) override { return false; }
    bool WriteToStreamRect(cIPXFile*, Uint32, cIKWBitmap*, Uint32) override { return false; }
    // The plain name takes the rectangle here and the Rect name does not, as in the resource and
    // source pairs below; for paths it is the other way round.
    bool WriteToStream(cIPXFile*, Uint32, cIKWBitmap*, const KWRect&, Uint32) override
    {
        return false;
    }
    bool WriteToPath(const cPXString&, cIKWBitmap*, Uint32) override { return false; }
    bool WriteToPathRect(const cPXString&, cIKWBitmap*, const KWRect&, Uint32) override
    {
        return false;
    }
    bool ReadFromStreamNew(cIPXFile*, cIKWBitmap**, Uint32) override { return false; }
    bool ReadFromResourceToBitmap(const cKWPersistResourceKey&, Uint32, cIKWBitmap*,
                                  Uint32) override
    {
        return false;
    }
    bool ReadFromResourceNew(const cKWPersistResourceKey&, Uint32, cIKWBitmap**, Uint32) override
    {
        return false;
    }
    bool ReadFromObject(cIKWUnknown*, Uint32, cIKWBitmap*, Uint32) override { return false; }
    bool ReadFromObjectNew(cIKWUnknown*, cIKWBitmap**, Uint32) override { return false; }
    bool WriteToResourceRect(const cKWPersistResourceKey&, cIKWDBSegment*, cIKWBitmap*,
                             Uint32) override
    {
        return false;
    }
    bool WriteToResource(const cKWPersistResourceKey&, cIKWDBSegment*, Uint32, cIKWBitmap*,
                         const KWRect&, Uint32) override
    {
        return false;
    }
    bool WriteToSourceRect(cIKWUnknown*, Uint32, cIKWBitmap*, Uint32) override { return false; }
    bool WriteToSource(cIKWUnknown*, Uint32, cIKWBitmap*, const KWRect&, Uint32) override
    {
        return false;
    }
};
