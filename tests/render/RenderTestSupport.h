#pragma once

// A small scene that records what it is told, and models that the resource manager hands out
// from its cache.

#include "render/VYRViewState.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRRenderScene.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceBase.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

class cTestModelInstance : public cIVYRModelDrawable
{
public:
    explicit cTestModelInstance(Uint32 instance, const std::array<Float32, 6>& box)
        : modelInstance(instance), bounds(box)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != 1 && iid != kVYRModelDrawableIID)
            return false;
        *out = static_cast<cIVYRModelDrawable*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        delete this;
        return 0;
    }
    // Placed models do not reference the object they stand for.
    cIKWUnknown* GetAssociatedObject() const override { return owner; }
    void SetAssociatedObject(cIKWUnknown* value) override { owner = value; }
    Uint32 GetTag() const override { return tag; }
    void SetTag(Uint32 value) override { tag = value; }
    void GetLocalBounds(Float32 (&box)[6]) const override
    {
        std::copy(bounds.begin(), bounds.end(), box);
    }
    void GetWorldBounds(Float32 (&box)[6]) const override { GetLocalBounds(box); }
    void GetTransform(cVYRModelTransform& out) const override { out = transform; }
    void SetTransform(const cVYRModelTransform& value) override { transform = value; }
    bool HitTest(cVYRRayHitQuery&) const override { return false; }
    bool Draw(cVYRDrawContext&, Uint32) override { return true; }
    Uint32 GetPassFlags() const override { return flags; }
    void SetPassFlags(Uint32 value) override { flags = value; }
    void GetDrawInfo(cVYRModelDrawInfo& out) const override { out = drawInfo; }
    void SetDrawInfo(const cVYRModelDrawInfo& value) override { drawInfo = value; }
    void GetFirstTextureID(Uint32& out) const override { out = 0; }
    cIVYRModelResource* GetSourceModel() const override { return nullptr; }

    // The instance of the model's key.
    Uint32 modelInstance;
    std::array<Float32, 6> bounds;
    cIKWUnknown* owner = nullptr;
    Uint32 tag = 0;
    cVYRModelTransform transform;
    Uint32 flags = 0;
    cVYRModelDrawInfo drawInfo;

private:
    Uint32 mRefCount = 0;
};

class cTestModelResource : public cKWPersistResourceBase, public cIVYRModelResource
{
public:
    explicit cTestModelResource(const std::array<Float32, 6>& box) : mBox(box) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRModelResourceIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = static_cast<cIVYRModelResource*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }
    void GetBoundingBox(Float32 (&box)[6]) const override
    {
        std::copy(mBox.begin(), mBox.end(), box);
    }
    bool CreateInstance(Uint32, cIVYRModelDrawable** out) override
    {
        cIVYRModelDrawable* made = new cTestModelInstance(GetInstance(), mBox);
        made->AddRef();
        *out = made;
        return true;
    }

private:
    std::array<Float32, 6> mBox;
};

// Puts a model of the key into the manager's cache.
inline bool AddTestModel(cIKWPersistResourceManager& manager, const cKWPersistResourceKey& key,
                         const std::array<Float32, 6>& box = {-8, 0, -8, 8, 10, 8})
{
    cKWRefPtr<cTestModelResource> model(new cTestModelResource(box));
    model->SetKey(key);
    return manager.AddResourceWithKey(key, model);
}

// The renderer and its scene in one object.
class cTestRenderScene : public cIVYR3DRender, public cIVYRRenderScene
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRRenderSceneIID)
            return false;
        *out = static_cast<cIVYRRenderScene*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }

    cIVYRRenderScene* GetScene() override { return this; }
    cIVYROccupantFilter* GetViewOccupantFilter() override { return viewFilter; }
    cVYRViewProjection* GetViewProjection() override { return projection; }

    VYRViewState* GetViewState() override { return hasViewState ? &viewState : nullptr; }
    void GetViewportSize(Uint32& width, Uint32& height) const override
    {
        width = viewportWidth;
        height = viewportHeight;
    }
    bool Contains(cIVYRModelDrawable* instance) const override { return held.count(instance) != 0; }
    void Update(cIVYRModelDrawable* instance) override { updates.push_back(instance); }
    void Refresh(cIVYRModelDrawable* instance, Uint32 kind) override
    {
        refreshes.emplace_back(instance, kind);
    }
    void GetViewAngles(Uint32 zoom, Uint32 rotation, Float32 (&angles)[3]) const override
    {
        angles[0] = static_cast<Float32>(zoom);
        angles[1] = static_cast<Float32>(rotation);
        angles[2] = 0.5f;
    }

    // The view shows cells x0..x1, z0..z1 (world units 16 per cell).
    void ShowCells(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
    {
        viewState.visibleBounds[0] = static_cast<Float32>(x0 * 16);
        viewState.visibleBounds[1] = static_cast<Float32>(z0 * 16);
        viewState.visibleBounds[2] = static_cast<Float32>(x1 * 16);
        viewState.visibleBounds[3] = static_cast<Float32>(z1 * 16);
        viewState.focus[0] = static_cast<Float32>((x0 + x1) * 8);
        viewState.focus[2] = static_cast<Float32>((z0 + z1) * 8);
    }

    Uint32 refCount = 0;
    bool hasViewState = true;
    VYRViewState viewState;
    Uint32 viewportWidth = 1024;
    Uint32 viewportHeight = 768;
    cIVYROccupantFilter* viewFilter = nullptr;
    cVYRViewProjection* projection = nullptr;
    std::set<cIVYRModelDrawable*> held;
    std::vector<cIVYRModelDrawable*> updates;
    std::vector<std::pair<cIVYRModelDrawable*, Uint32>> refreshes;
};
