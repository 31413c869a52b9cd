#pragma once

#include "resdb/KWImageRows.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

class cIKWDBTypedRecord;

constexpr Uint32 kKWImageResourceType = 0x856ddbac;

// An image resource: it owns one bitmap of the 2D module, made with it by class id, and answers
// that bitmap's interfaces as its own. Its pixel format is the one its images are decoded in.
class cTRHBuffer final : public cKWPersistResourceBase, public cIKWBuffer
{
public:
    explicit cTRHBuffer(const cKWPixelFormat& format);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    cIKWBitmap* GetBitmap() override;
    bool QueryBitmap(Uint32 iid, void** out) override;
    void SetBitmap(cIKWBitmap* bitmap) override;

    // Decodes the record, a Windows bitmap or else a Targa image, into a new bitmap in this
    // buffer's format, then makes the held bitmap at its size and format and copies it in. The
    // held bitmap is untouched when the record does not decode.
    bool ReadImageRecord(cIKWDBTypedRecord& record);
    // The format the resource's pictures are read in.
    const cKWPixelFormat& GetFormat() const { return mFormat; }

private:
    ~cTRHBuffer() override = default;

    cKWRefPtr<cIKWBitmap> mpBitmap;
    cKWPixelFormat mFormat;
    cKWDitherScratch mDitherScratch;
};

// A new image resource of the type 0x856ddbac whose pictures are read in the pixel-format code
// of the low 16 bits of format, in the asked interface; false for any other type.
bool KWCreateImageResource(Uint32 type, Uint32 iid, void** out, Uint32 format);
