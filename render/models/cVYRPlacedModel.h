#pragma once

#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelGeometry.h"

#include <cstddef>

class cIVYRModelResource;
class cPXFixedSizePool;

// A draw list with a transform, cached bounds and draw state: what the renderer draws of a model
// placed in the city. Both interfaces share the geometry's count.
class cVYRPlacedModel : public cVYRModelGeometry, public virtual cIVYRModelDrawable
{
public:
    static constexpr Uint16 kDefaultPassFlags = 2;

    cVYRPlacedModel() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cPXFixedSizePool& GetPool();

    // kVYRModelDrawableIID gives the drawable, 1 and kVYRModelGeometryIID the geometry.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRModelGeometry::AddRef(); }
    Uint32 Release() override { return cVYRModelGeometry::Release(); }

    cIKWUnknown* GetAssociatedObject() const override { return mpAssociatedObject; }
    void SetAssociatedObject(cIKWUnknown* object) override;
    Uint32 GetTag() const override { return mTag; }
    void SetTag(Uint32 tag) override { mTag = tag; }
    void GetLocalBounds(Float32 (&box)[6]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    // Advances the caller's serial on every call.
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    bool HitTest(cVYRRayHitQuery& query) const override;
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;
    Uint32 GetPassFlags() const override { return mPassFlags; }
    void SetPassFlags(Uint32 flags) override { mPassFlags = static_cast<Uint16>(flags); }
    void GetDrawInfo(cVYRModelDrawInfo& out) const override { out = mDrawInfo; }
    void SetDrawInfo(const cVYRModelDrawInfo& info) override { mDrawInfo = info; }
    void GetFirstTextureID(Uint32& out) const override;
    cIVYRModelResource* GetSourceModel() const override { return mpSourceModel; }

    // Holds the model the draw list was built from. A first material that blends moves the model
    // to the blended pass; one that multiplies the destination also stops writing depth.
    void SetSourceModel(cIVYRModelResource* model);
    void RefreshLocalBounds();
    // The frame the draw list was built for.
    void SetFrameShown(Uint32 frame) { mCurrentFrame = static_cast<Uint16>(frame); }

protected:
    ~cVYRPlacedModel() override;

    cIKWUnknown* mpAssociatedObject = nullptr;
    cIVYRModelResource* mpSourceModel = nullptr;
    cVYRModelTransform mTransform;
    mutable Float32 mLocalBounds[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    cVYRModelDrawInfo mDrawInfo;
    Uint32 mTag = 0;
    // Used by animated models.
    Uint16 mCurrentFrame = 0;
    Uint16 mPassFlags = kDefaultPassFlags;
    mutable Uint8 mBoundsDirty = 1;
};
