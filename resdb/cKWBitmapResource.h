#pragma once

#include "resdb/cIKWBitmapResource.h"
#include "resdb/cKWPersistResourceBase.h"
#include "util/cKWRefPtr.h"

// A bitmap resource: it owns one bitmap of the 2D module, made with it by class id, and answers
// every interface of that bitmap as its own.
class cKWBitmapResource final : public cKWPersistResourceBase, public cIKWBitmapResource
{
public:
    cKWBitmapResource();

    // The surface is asked first.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    bool SetSurface(cIKWBitmap* surface) override;
    bool GetSurface(cIKWBitmap** out) override;
    bool QuerySurface(Uint32 iid, void** out) override;
    bool LoadFromStream(cIKWDBTypedRecord* record, const cKWPixelFormat& format) override;
    bool WriteToStream(cIKWDBTypedRecord* record, Uint32 writeFormat) override;

private:
    ~cKWBitmapResource() override = default;

    cKWRefPtr<cIKWBitmap> mpSurface;
};
