#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWDBTypedRecord;
class cPXString;
struct cKWPixelFormat;

constexpr Uint32 kKWImageResourceIOIID = 0x656ddc26;

// The image factory's loading and saving face. (The image codecs' own reader is a different
// interface.) Out bitmaps carry one reference.
class cIKWImageResourceIO : public cIKWUnknown
{
public:
    // A Windows bitmap file into a new bitmap of the format.
    virtual bool LoadImageFile(const cPXString& path, cIKWBitmap** out,
                               const cKWPixelFormat& format) = 0;
    // The program's own bitmap resources; a Linux program has none, so every id is missing.
    virtual bool LoadModuleBitmap(Uint16 resourceId, cIKWBitmap** out,
                                  const cKWPixelFormat& format) = 0;
    // The compact image record form.
    virtual bool ReadImage(cIKWBitmap** out, cIKWDBTypedRecord* record) = 0;
    virtual bool WriteImage(cIKWBitmap* bitmap, cIKWDBTypedRecord* record, bool compress) = 0;
    // The format of image resources made without a hint.
    virtual void SetDefaultPixelFormat(const cKWPixelFormat& format) = 0;
};
