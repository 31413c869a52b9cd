#pragma once

#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of texture image resources. It makes only the main texture image type, but reads
// both texture image types; the header-only hint makes images that keep no pixels.
class cVYRTextureImageFactory final : public cKWPersistResourceFactoryBase
{
public:
    cVYRTextureImageFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 headerOnly,
                        Uint32 unused) override;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    // Texture images are not written.
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

private:
    ~cVYRTextureImageFactory() override = default;
};
