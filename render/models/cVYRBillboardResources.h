#pragma once

#include "render/models/cIVYRBillboardResources.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceFactoryBase.h"

#include <vector>

class cVYRBillboardDescription final : public cIVYRBillboardDescription,
                                       public cKWPersistResourceBase
{
public:
    // The level sizes of the city view's zoom levels 1 to 5.
    static constexpr Float32 kLevelSizes[kVYRBillboardLevels] = {8, 16, 32, 73, 146};

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    const cVYRBillboardDescriptionRecord* GetDescription() const override { return &mRecord; }
    bool CreateBillboardModel(void** out) override;

    // Levels without a layer of their own take a neighbour's at the matching scale; false when
    // no level names a layer.
    bool Read(cIKWDBTypedRecord& record);

private:
    ~cVYRBillboardDescription() override = default;

    cVYRBillboardDescriptionRecord mRecord;
};

class cVYRBillboardLayerResource final : public cIVYRBillboardLayerResource,
                                         public cKWPersistResourceBase
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    const Uint8* GetData() const override { return mBlock.empty() ? nullptr : mBlock.data(); }
    std::size_t GetDataSize() const { return mBlock.size(); }

    // False unless the record holds exactly the header and the cells it counts.
    bool Read(cIKWDBTypedRecord& record);

private:
    ~cVYRBillboardLayerResource() override = default;

    std::vector<Uint8> mBlock;
};

// Makes and reads billboard descriptions and layers; neither is written.
class cVYRBillboardResourceFactory final : public cKWPersistResourceFactoryBase
{
public:
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

private:
    ~cVYRBillboardResourceFactory() override = default;
};
