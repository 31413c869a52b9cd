#pragma once

#include "platform/PXModule.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWDBTypedRecord;
class cIKWString;
struct cKWPixelFormat;

constexpr Uint32 kKWBitmapIOIID = 0xa2c72982;

// The bitmap factory's loading and saving face: bitmaps from files, records and module
// resources, and saved to files and records in the factory's write format. Out bitmaps carry one
// reference.
class cIKWBitmapIO : public cIKWUnknown
{
public:
    virtual bool LoadFromFile(const cIKWString& path, cIKWBitmap** out,
                              const cKWPixelFormat& format) = 0;
    virtual bool SaveToFile(const cIKWString& path, cIKWBitmap* bitmap) = 0;
    // Linux libraries carry no bitmap resources, so every id is missing.
    virtual bool LoadFromModule(PXModuleHandle module, Uint16 resourceId, cIKWBitmap** out) = 0;
    virtual bool LoadFromProgramModule(Uint16 resourceId, cIKWBitmap** out,
                                       const cKWPixelFormat& format) = 0;
    // In the factory's pixel format.
    virtual bool LoadFromStream(cIKWBitmap** out, cIKWDBTypedRecord* record) = 0;
    virtual bool SaveToStream(cIKWBitmap* bitmap, cIKWDBTypedRecord* record) = 0;
    // The format of the bitmaps loaded.
    virtual void SetPixelFormat(const cKWPixelFormat& format) = 0;
    virtual bool PushWriteFormat(Uint32 format) = 0;
    // The first format always stays.
    virtual bool PopWriteFormat() = 0;
    virtual Uint32 GetWriteFormat() const = 0;
};
