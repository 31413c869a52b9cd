#pragma once

#include "resdb/cIKWRawDataResource.h"
#include "resdb/cKWPersistResourceBase.h"

#include <memory>

// The bytes of a record exactly as stored. The buffer grows to the largest size set and never
// shrinks while data is set; emptying frees it.
class cKWRawDataResource final : public cKWPersistResourceBase, public cIKWRawDataResource
{
public:
    cKWRawDataResource() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    bool SetData(const void* bytes, Uint32 size) override;
    const void* GetData() const override { return mpData.get(); }
    Uint32 GetSize() const override { return mSize; }
    Uint32 GetCapacity() const { return mCapacity; }

private:
    ~cKWRawDataResource() override = default;

    std::unique_ptr<Uint8[]> mpData;
    Uint32 mCapacity = 0;
    Uint32 mSize = 0;
};
