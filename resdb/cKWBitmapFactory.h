/*
 * One reference-counted object serves as resource factory and as bitmap reader and writer, so both
 * faces share one pixel format and one stack of write formats. SetPixelFormat affects later
 * ReadResourceData and LoadFromStream calls, while LoadFromFile uses the format passed to it. The
 * write format is asked for at each write, so a push applies to resources, streams and files
 * alike.
 */
#pragma once

#include "resdb/cIKWBitmapIO.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "resdb/cKWPixelFormat.h"
#include "resdb/cKWWriteFormatStack.h"

constexpr Uint32 kKWBitmapFactoryCID = 0x22b9da43;

// Makes, reads and writes the bitmap resources (cKWBitmapResource), and through its second face
// loads and saves bitmaps in the same forms.
class cKWBitmapFactory final : public cKWPersistResourceFactoryBase, public cIKWBitmapIO
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Sends the counting calls of both bases to the same count, whichever face the caller holds.
    Uint32 AddRef() override { return cKWPersistResourceFactoryBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceFactoryBase::Release(); }

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    // In the factory's pixel format.
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    // In the factory's write format.
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

    bool LoadFromFile(const cIKWString& path, cIKWBitmap** out,
                      const cKWPixelFormat& format) override;
    bool SaveToFile(const cIKWString& path, cIKWBitmap* bitmap) override;
    // Both module loads answer false and leave the output pointer untouched.
    bool LoadFromModule(PXModuleHandle, Uint16, cIKWBitmap**) override { return false; }
    bool LoadFromProgramModule(Uint16, cIKWBitmap**, const cKWPixelFormat&) override
    {
        return false;
    }
    bool LoadFromStream(cIKWBitmap** out, cIKWDBTypedRecord* record) override;
    bool SaveToStream(cIKWBitmap* bitmap, cIKWDBTypedRecord* record) override;
    void SetPixelFormat(const cKWPixelFormat& format) override { mFormat = format; }
    bool PushWriteFormat(Uint32 format) override { return mWriteFormats.Push(format); }
    bool PopWriteFormat() override { return mWriteFormats.Pop(); }
    Uint32 GetWriteFormat() const override { return mWriteFormats.Get(); }

private:
    // Private, so holders end the object through Release and cannot delete it directly.
    ~cKWBitmapFactory() override = default;

    cKWPixelFormat mFormat{kKWPixelFormat_Default16};
    cKWWriteFormatStack mWriteFormats;
};
