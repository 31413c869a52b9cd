#pragma once

// A small scene that records what it is told, and models that the resource manager hands out
// from its cache.

#include "render/cIVYR3DRender.h"
#include "render/cIVYRModelResource.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelData.h"
#include "render/view/VYRViewTypes.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceBase.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

// One object serves both as the drawable and as its animation control, with a single reference
// count for the two. A caller holding either interface therefore keeps the whole object alive, and
// GetDrawable can return the object itself.
class cTestModelInstance : public cIVYRModelDrawable, public cIVYRAnimatedModel
{
public:
    // Copies the box, so the instance does not depend on the resource that made it. The count
    // starts at 0, and whoever creates an instance must take the first reference.
    explicit cTestModelInstance(Uint32 instance, const std::array<Float32, 6>& box)
        : modelInstance(instance), bounds(box)
    {
    }
    // The two bases lie at different addresses inside the object, and the void pointer loses the
    // type, so each branch must cast to exactly the interface asked for. ID 1 gets the same
    // pointer as the drawable. An unknown ID returns false, leaving out unwritten and the count as
    // it was.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRAnimatedModelIID)
            *out = static_cast<cIVYRAnimatedModel*>(this);
        else if (iid == 1 || iid == kVYRModelDrawableIID)
            *out = static_cast<cIVYRModelDrawable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // The count is tested before it is lowered, so a release at 0 deletes the object, just as at
    // 1, and does not wrap round. Because of the delete, instances must be made with new and not
    // declared as locals.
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
    // The transform is not applied: after SetTransform the world box is still the local one, and a
    // test that expects a moved box must work it out itself.
    void GetWorldBounds(Float32 (&box)[6]) const override { GetLocalBounds(box); }
    void GetTransform(cVYRModelTransform& out) const override { out = transform; }
    void SetTransform(const cVYRModelTransform& value) override { transform = value; }
    bool HitTest(cVYRRayHitQuery&) const override { return false; }
    bool Draw(cVYRDrawContext&, Uint32) override { return true; }
    Uint32 GetPassFlags() const override { return flags; }
    void SetPassFlags(Uint32 value) override { flags = value; }
    void GetDrawInfo(cVYRModelDrawInfo& out) const override { out = drawInfo; }
    void SetDrawInfo(const cVYRModelDrawInfo& value) override { drawInfo = value; }
    // Writes 0 so that the caller's variable holds a definite value.
    void GetFirstTextureID(Uint32& out) const override { out = 0; }
    cIVYRModelResource* GetSourceModel() const override { return nullptr; }
    // The control interface does nothing but hand out the drawable.
    cIVYRModelDrawable* GetDrawable() override { return this; }
    // The control calls from here on return fixed codes. SetPosition and its neighbours do not
    // touch the transform field, so GetTransform shows only what SetTransform stored.
    Uint32 SetPosition(const Float32 (&)[3]) override { return 1; }
    Uint32 SetOrientation(const Float32 (&)[3], const Float32 (&)[3]) override { return 2; }
    Uint32 SetRotation(const Float32 (&)[3]) override { return 0; }
    // The point comes back unchanged, as if under an identity transform. The result points at the
    // caller's own array, so it lives only as long as that array does.
    Float32* TransformPoint(Float32 (&point)[3]) override { return point; }
    Vec3* TransformPoint(Vec3& point) override { return &point; }
    Float32* RotateVector(Float32 (&vector)[3]) override { return vector; }
    Vec3* RotateVector(Vec3& vector) override { return &vector; }
    Uint32 SelectVariant(Uint32, Uint8) override { return 0; }
    Uint32 SelectSequence(Uint32) override { return 0; }
    // The value goes to the public frame field, not to GetFrame, which returns 0 whatever was set.
    // The field starts at 0xFFFF, so a test can tell an instance that was given frame 0 from one
    // that was given none.
    Uint32 SetFrame(Uint32 value) override
    {
        frame = value;
        return 2;
    }
    Uint32 GetFrame() override { return 0; }
    Uint32 GetFrameCount() override { return 1; }
    Uint32 StepFrame() override { return 2; }
    Uint32 SetFrameRate(Float32) override { return 0; }
    // Adds up the time over calls, so ticks of 10 and 15 leave 25 in elapsed. Tests can check the
    // total without knowing how it was split.
    Uint32 Tick(Float32 elapsedMs) override
    {
        elapsed += elapsedMs;
        return 0;
    }
    void SetPlayMode(Uint8) override {}
    cVYRModelAnimInfo* GetAnimInfo() override { return nullptr; }
    Uint32 SetAlpha(Uint8, Float32) override { return 2; }
    Uint32 SetHighlight(Uint32) override { return 0; }
    Uint32 SetTint(Uint8) override { return 0; }

    // The instance of the model's key.
    Uint32 modelInstance;
    std::array<Float32, 6> bounds;
    cIKWUnknown* owner = nullptr;
    Uint32 tag = 0;
    cVYRModelTransform transform;
    Uint32 flags = 0;
    cVYRModelDrawInfo drawInfo;
    // What the control interface was told.
    Uint32 frame = 0xFFFF;
    Float32 elapsed = 0.0f;

private:
    Uint32 mRefCount = 0;
};

// A resource the manager can hold by its key and that callers use as a model. The key and the
// reference count live in cKWPersistResourceBase, and the model interface adds no count of its
// own.
class cTestModelResource : public cKWPersistResourceBase, public cIVYRModelResource
{
public:
    explicit cTestModelResource(const std::array<Float32, 6>& box) : mBox(box) {}
    // Only the model interface is answered here. Other IDs go to the base class, which also
    // decides what happens to one it does not know.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRModelResourceIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = static_cast<cIVYRModelResource*>(this);
        AddRef();
        return true;
    }
    // AddRef and Release are reachable through both bases. Forwarding both to the persistent base
    // keeps one count, so a reference taken through the model interface can be released through
    // the resource interface.
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }
    cVYRModelAnimInfo* GetAnimInfo() override { return &mAnimInfo; }
    bool CreateAnimatedModel(Uint32, void** out) override
    {
        // GetInstance reads the key given by SetKey: a model registered under instance 0x1000
        // makes instances whose modelInstance is 0x1000.
        auto* made = new cTestModelInstance(GetInstance(), mBox);
        // The new instance has a count of 0, and this reference passes to the caller, who must
        // release it. The pointer handed out is the control interface, so the caller has to read
        // it back as that type and no other.
        made->AddRef();
        *out = static_cast<cIVYRAnimatedModel*>(made);
        return true;
    }
    // Placed models and geometry are refused, and out is left unwritten, so callers must look at
    // the result first.
    bool CreatePlacedModel(Uint32, void**) override { return false; }
    bool CreateGeometry(Uint32, void**) override { return false; }
    void GetBoundingBox(Float32 (&box)[6]) const override
    {
        std::copy(mBox.begin(), mBox.end(), box);
    }
    bool BuildFrame(Uint32, cVYRModelDrawList&) override { return false; }

private:
    std::array<Float32, 6> mBox;
    cVYRModelAnimInfo mAnimInfo;
};

// Puts a model of the key into the manager's cache.
inline bool AddTestModel(cIKWPersistResourceManager& manager, const cKWPersistResourceKey& key,
                         const std::array<Float32, 6>& box = {-8, 0, -8, 8, 10, 8})
{
    // The smart pointer owns the new model, so it is freed on return if the manager does not take
    // it. Once added, the manager's own hold keeps it alive after this local reference goes.
    cKWRefPtr<cTestModelResource> model(new cTestModelResource(box));
    // The key must be on the model itself as well as in the cache, because the instances it makes
    // take their number from there.
    model->SetKey(key);
    return manager.AddResourceWithKey(key, model);
}

// The renderer and its scene in one object.
class cTestRenderScene : public cIVYR3DRender
{
public:
    // A refused ID leaves out untouched; an accepted one counts a reference that the caller must
    // give back.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYR3DRenderIID)
            return false;
        *out = static_cast<cIVYR3DRender*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    // Reaching 0 does not delete the scene, which lets tests declare it as a local. The public
    // count lets a test check that the references taken were given back.
    Uint32 Release() override { return --refCount; }

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void SetPlaneScale(Sint32) override {}
    void SetGraphicSystem(cIKWUnknown*) override {}
    void SetDriver(cIKWGDriver*) override {}
    // Setting hasView to false makes the scene answer as a renderer without a view, which lets a
    // test reach the callers' null branch.
    cVYRViewTransform* GetViewTransform() override { return hasView ? &view : nullptr; }
    cIVYRLightingManager* GetSceneLighting() override { return lighting; }
    cVYRDrawContext* GetDrawContext() override { return nullptr; }
    // Reports the public fields, 1024 by 768 unless a test changes them. SetViewSize ignores its
    // arguments and does not alter them.
    void GetViewSize(Uint32& width, Uint32& height) const override
    {
        width = viewportWidth;
        height = viewportHeight;
    }
    void SetViewSize(Uint32, Uint32) override {}
    void SetScreenOrigin(Sint32, Sint32) override {}
    // Returns the field a test has set, null by default. The setter below does nothing, and the
    // camera control works the same way.
    cVYRViewProjection* GetViewProjection() override { return projection; }
    void SetViewProjection(cVYRViewProjection*) override {}
    cVYRCameraControl* GetCameraControl() override { return camera; }
    void SetCameraControl(cVYRCameraControl*) override {}
    cIVYROccupantFilter* GetViewOccupantFilter() override { return viewFilter; }
    void RedrawAll() override {}
    bool Draw() override { return true; }
    bool SaveScreenshot(const char*, Uint32) override { return false; }
    void UseViewProjection() override {}
    void UseScreenProjection() override {}
    void UseScreenMatrix() override {}
    // True only for an object now in held, so code that prepares a change before adding the object
    // is told no.
    bool PrepareObjectChange(cIVYRModelDrawable* object) override
    {
        return held.count(object) != 0;
    }
    // The set refuses duplicates: a second add of the same object returns false and leaves one
    // entry, and removing an absent object returns false too. Only the plain pointer is kept, so
    // being held here does not keep the object alive.
    bool AddRenderObject(cIVYRModelDrawable* object) override { return held.insert(object).second; }
    bool RemoveRenderObject(cIVYRModelDrawable* object) override { return held.erase(object) != 0; }
    // Each call is appended, repeats included and without checking held, so tests can verify both
    // the number and the order of the moves.
    bool MoveRenderObject(cIVYRModelDrawable* object) override
    {
        updates.push_back(object);
        return true;
    }
    bool ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what) override
    {
        refreshes.emplace_back(object, what);
        return true;
    }
    // Hooks are kept as (hook, phase, order).
    bool AddRenderHook(cIVYRRenderLayer* hook, Uint32 phase, Uint32 order) override
    {
        // Duplicates are kept, so one hook added for two phases has two entries.
        hooks.push_back({hook, phase, order});
        return true;
    }
    // From every phase, as the renderer does.
    bool RemoveRenderHook(cIVYRRenderLayer* hook) override
    {
        // One hook can have several entries, so the sizes are compared to learn whether anything
        // went. With 5 entries, 2 of them for this hook, 3 remain and the result is true; for an
        // unknown hook the sizes match and it is false.
        const size_t before = hooks.size();
        std::erase_if(hooks, [hook](const sHook& entry) { return entry.hook == hook; });
        return hooks.size() != before;
    }
    bool IsRenderHook(cIVYRRenderLayer*) const override { return false; }
    // Zoom and rotation requests are turned down and the view stays as it is. A test moves the
    // view through ShowCells or by writing to the view field.
    bool SetZoom(Sint32) override { return false; }
    bool ZoomIn() override { return false; }
    bool ZoomOut() override { return false; }
    bool SetRotation(Sint32) override { return false; }
    bool RotateNext() override { return false; }
    bool RotatePrevious() override { return false; }
    bool SetZoomAndRotation(Sint32, Sint32) override { return false; }
    Uint32 AddScreenShake(const cVYRScreenShakeParams&, const Float32 (*)[3]) override { return 0; }
    Uint32 StartScreenShake(Float32, Float32) override { return 0; }
    void StopScreenShake(Uint32) override {}
    void GetScreenShakeOffset(Float32& x, Float32& y) const override { x = y = 0.0f; }
    void SetClearColour(const Float32 (&)[4]) override {}
    void GetClearColour(Float32 (&rgba)[4]) const override
    {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    }
    void SetSubPixelOffset(Float32, Float32) override {}
    bool SetBackgroundImage(cIKWBitmap*, bool) override { return true; }
    cIKWBitmap* GetBackground(bool& worldAnchored) const override
    {
        // Written even though there is no background, so the caller's flag has a definite value.
        worldAnchored = false;
        return nullptr;
    }
    bool IsBackingStoreEnabled() const override { return false; }
    void SetBackingStoreEnabled(bool) override {}
    void BeginExternalDrawing() override {}
    bool EndExternalDrawing() override { return true; }
    // Terrain and ground picks miss and do not write the point, so it may be read only after a
    // true result.
    bool PickTerrainAtScreen(Sint32, Sint32, Float32 (&)[3], bool, Sint32) override
    {
        return false;
    }
    bool PickTerrainAlongRay(const Float32 (&)[3], const Float32 (&)[3], Float32 (&)[3], bool,
                             Sint32) override
    {
        return false;
    }
    bool PickGroundAtScreen(Sint32, Sint32, Float32 (&)[3], Sint32) override { return false; }
    bool PickGroundAlongRay(const Float32 (&)[3], const Float32 (&)[3], Float32 (&)[3],
                            Sint32) override
    {
        return false;
    }
    bool PickObjectAlongRay(Sint32, Sint32, const Float32 (&)[3], const Float32 (&)[3],
                            cIVYROccupantFilter*, cKWRefPtr<cIVYRModelDrawable>& out) override
    {
        // Clearing the output drops whatever reference the caller's pointer held, so an object
        // from an earlier pick cannot pass for a hit.
        out = nullptr;
        return false;
    }
    bool PickObjectAtScreen(Sint32, Sint32, cIVYROccupantFilter*,
                            cKWRefPtr<cIVYRModelDrawable>& out) override
    {
        out = nullptr;
        return false;
    }
    bool ProjectRecordBox(const cVYRRenderRecord&, Sint32) const override { return false; }
    bool ProjectObjectBox(cIVYRModelDrawable*, Sint32) const override { return false; }
    bool IsFogEnabled() const override { return false; }
    void SetFogEnabled(bool) override {}
    bool IsLightingEnabled() const override { return false; }
    void SetLightingEnabled(bool) override {}
    void FormatStatistics(cIKWString&) const override {}
    void FormatModelStatistics(cIKWString&) const override {}

    // The view shows cells x0..x1, z0..z1 (world units 16 per cell).
    void ShowCells(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
    {
        // ShowCells(0, 0, 4, 2) gives a minimum of (0, 0, 0) and a maximum of (64, 0, 32). Heights
        // are 0 throughout.
        view.view.groundCoverMin = {static_cast<Float32>(x0 * 16), 0.0f,
                                    static_cast<Float32>(z0 * 16)};
        view.view.groundCoverMax = {static_cast<Float32>(x1 * 16), 0.0f,
                                    static_cast<Float32>(z1 * 16)};
        // The middle is (x0 + x1) * 16 / 2, written as a factor of 8 so that odd sums lose
        // nothing: cells 0 to 5 give 40. It must be set along with the bounds, or the focus would
        // stay on the previous area.
        view.focusCentre = {static_cast<Float32>((x0 + x1) * 8), 0.0f,
                            static_cast<Float32>((z0 + z1) * 8)};
    }

    Uint32 refCount = 0;
    bool hasView = true;
    cVYRViewTransform view;
    Uint32 viewportWidth = 1024;
    Uint32 viewportHeight = 768;
    // These four pointers are borrowed: the scene does not count or free them, so what they point
    // to must outlive their use.
    cIVYROccupantFilter* viewFilter = nullptr;
    cVYRViewProjection* projection = nullptr;
    cVYRCameraControl* camera = nullptr;
    cIVYRLightingManager* lighting = nullptr;
    // Ordered by address, not by insertion, so tests should ask whether an object is present and
    // not rely on the sequence.
    std::set<cIVYRModelDrawable*> held;
    std::vector<cIVYRModelDrawable*> updates;
    std::vector<std::pair<cIVYRModelDrawable*, Uint32>> refreshes;
    struct sHook
    {
        cIVYRRenderLayer* hook;
        Uint32 phase;
        Uint32 order;
    };
    std::vector<sHook> hooks;
};
