#pragma once

#include "resdb/cIKWImageResourceIO.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "resdb/cKWPixelFormat.h"

constexpr Uint32 kKWImageFactoryCID = 0x656ddc30;

// Makes and reads the image resources (cTRHBuffer) and, through its second face, loads and saves
// bitmaps in the image forms.
class cKWImageFactory final : public cKWPersistResourceFactoryBase, public cIKWImageResourceIO
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceFactoryBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceFactoryBase::Release(); }

    // With the default pixel format as the first hint.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    // The low 16 bits of the first hint are the resource's pixel-format code.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32 hint2) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    // Image resources are not written back.
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

    bool LoadImageFile(const cPXString& path, cIKWBitmap** out,
                       const cKWPixelFormat& format) override;
    bool LoadModuleBitmap(Uint16, cIKWBitmap**, const cKWPixelFormat&) override { return false; }
    bool ReadImage(cIKWBitmap** out, cIKWDBTypedRecord* record) override;
    bool WriteImage(cIKWBitmap* bitmap, cIKWDBTypedRecord* record, bool compress) override;
    void SetDefaultPixelFormat(const cKWPixelFormat& format) override { mDefaultFormat = format; }

private:
    ~cKWImageFactory() override = default;

    cKWPixelFormat mDefaultFormat{kKWPixelFormat_Display};
};
