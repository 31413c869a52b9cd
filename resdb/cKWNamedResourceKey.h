#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

// An image named by a resource key or by a file name, loaded when built from either and held
// until the holder goes. Copies hold the same image.
class cKWNamedResourceKey
{
public:
    static constexpr Uint32 kImageType = 0x856ddbac;
    static constexpr Uint32 kImageIID = 0x06f1568e;
    // The pixel format that keeps the image as stored.
    static constexpr Uint32 kStoredFormat = 1;

    // Empty and not loaded.
    explicit cKWNamedResourceKey(bool fresh = false);
    cKWNamedResourceKey(const cKWPersistResourceKey& key, Uint32 pixelFormat, bool fresh);
    cKWNamedResourceKey(Uint32 type, Uint32 group, Uint32 instance, Uint32 pixelFormat, bool fresh);
    cKWNamedResourceKey(const cPXString& name, Uint32 pixelFormat, bool fresh);
    cKWNamedResourceKey(const cKWNamedResourceKey& other) = default;
    cKWNamedResourceKey& operator=(const cKWNamedResourceKey& other) = default;
    virtual ~cKWNamedResourceKey() = default;

    void GetKey(cKWPersistResourceKey& out) const { out = mKey; }
    // The pixel format the image is asked in; kStoredFormat keeps it as stored.
    Uint32 GetPixelFormat() const { return mPixelFormat; }
    // Neither loads.
    void SetKey(const cKWPersistResourceKey& key) { mKey = key; }
    void SetName(const cPXString& name) { mName = name; }

    // True when an image is held afterwards. With the fresh flag clear a held image is kept;
    // with it set every call fetches a new copy. An image in another pixel format than the
    // asked one is copied into a new bitmap of that format, which is then held; when that
    // cannot be made nothing is held.
    bool Load();
    // The held image, without a new reference: the image resource in the image interface, or
    // the bitmap it was converted into; null when none is held.
    cIKWUnknown* GetImage() const { return mpImage.get(); }

private:
    void _Convert();

    cKWRefPtr<cIKWUnknown> mpImage;
    cKWPersistResourceKey mKey;
    cPXString mName;
    Uint32 mPixelFormat = kStoredFormat;
    bool mbFresh = false;
};
