#pragma once

#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRBillboardResources.h"
#include "render/models/cVYRFramePlayer.h"
#include "render/models/cVYRModelOwner.h"
#include "render/context/cVYRDrawStateBits.h"
#include "util/cKWRefPtr.h"

#include <cstddef>

class cKWPersistResourceKey;
class cPXFixedSizePool;
struct cVYRAnimCursor;
struct cVYRTexture;

// The cell table of one zoom level, from a layer resource.
struct cVYRBillboardLayer
{
    // Binds the layer; a table whose steps or counts are not usable has no cells.
    void SetSource(cIVYRBillboardLayerResource* resource);
    void Clear();
    // The cell for a heading and an elevation, or null.
    const Uint8* ChooseCell(Sint32 rotation, Float32 elevation, Float32 heading) const;

    cKWRefPtr<cIVYRBillboardLayerResource> resource;
    const Uint8* cells = nullptr;
    Uint32 cellCount = 0;
    Float32 headingStep = 0.0f;
    Float32 startA = 0.0f;
    Float32 stepA = 0.0f;
    Float32 startB = 0.0f;
    Float32 stepB = 0.0f;
    Uint32 headingCount = 0;
    Uint32 countA = 0;
    Uint32 countB = 0;
    Uint64 countAB = 0;
};

// A camera-facing quad showing a pre-rendered picture of an object, chosen by zoom, view
// rotation, heading, elevation and frame, and sized in screen pixels.
class cVYRBillboardModel final : public cIVYRAnimatedModel, public cVYRModelOwner
{
public:
    struct sVertex
    {
        Float32 position[3] = {0, 0, 0};
        Uint8 colour[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        Float32 uv[2] = {0, 0};
    };
    struct sCellRecord
    {
        Uint32 page = 0;
        Float32 width = 0;
        Float32 height = 0;
        Float32 offsetX = 0;
        Float32 offsetY = 0;
    };
    static constexpr Uint32 kVertexFormat = 10;

    cVYRBillboardModel();

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cPXFixedSizePool& GetPool();

    // kVYRAnimatedModelIID gives the control interface, else the owner's ids.
    bool QueryInterface(Uint32 iid, void** out) override;

    cIVYRModelDrawable* GetDrawable() override { return this; }
    Uint32 SetPosition(const Float32 (&position)[3]) override;
    Uint32 SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3]) override;
    Uint32 SetRotation(const Float32 (&angles)[3]) override;
    Float32* TransformPoint(Float32 (&point)[3]) override;
    Vec3* TransformPoint(Vec3& point) override;
    Float32* RotateVector(Float32 (&vector)[3]) override;
    Vec3* RotateVector(Vec3& vector) override;
    // The view the quad is built for: zoom level and quarter turns.
    Uint32 SelectVariant(Uint32 zoom, Uint8 rotation) override;
    Uint32 SelectSequence(Uint32 sequence) override;
    Uint32 SetFrame(Uint32 frame) override;
    Uint32 GetFrame() override { return mFrame; }
    Uint32 GetFrameCount() override { return mFrameCount; }
    Uint32 StepFrame() override;
    Uint32 SetFrameRate(Float32 rate) override;
    Uint32 Tick(Float32 elapsedMs) override { return mPlayer.Tick(*this, elapsedMs); }
    void SetPlayMode(Uint8 mode) override { mPlayer.playMode = mode; }
    cVYRModelAnimInfo* GetAnimInfo() override { return nullptr; }
    Uint32 SetAlpha(Uint8 enable, Float32 alpha) override;
    Uint32 SetHighlight(Uint32 value) override;
    Uint32 SetTint(Uint8 on) override;
    bool SetDescription(cIVYRBillboardDescription* description);
    bool SetDescriptionByKey(const cKWPersistResourceKey& key);

    void GetLocalBounds(Float32 (&box)[6]) const override;
    void GetWorldBounds(Float32 (&box)[6]) const override;
    void GetTransform(cVYRModelTransform& out) const override;
    void SetTransform(const cVYRModelTransform& transform) override;
    bool HitTest(cVYRRayHitQuery& query) const override;
    bool Draw(cVYRDrawContext& context, Uint32 pass) override;
    void GetFirstTextureID(Uint32& out) const override;

    void AttachCursor(cVYRAnimCursor* cursor) { mpCursor = cursor; }
    bool IsFrameChanged() const { return mFrameChanged != 0; }
    const sVertex (&GetVertices() const)[4] { return mVertices; }
    const sCellRecord& GetCellRecord() const { return mCell; }
    // Maps the cell to the quad for the current frame, as Draw does when the frame changed.
    void ShowCell(const Uint8* cell, Uint32 zoom);
    // The corners and bounds for the context's view; a camera looking straight down or level
    // keeps the previous quad.
    void UpdateQuad(const cVYRDrawContext& context);

private:
    ~cVYRBillboardModel() override;
    void _UnbindLayers();

    cVYRAnimCursor* mpCursor = nullptr;
    cVYRModelTransform mTransform;
    Float32 mLocalBounds[6] = {0, 0, 0, 1, 1, 1};
    Uint8 mZoom = 0xFF;
    Uint8 mRotation = 0xFF;
    cVYRDrawStateBits mDrawState;
    sCellRecord mCell;
    const Uint8* mpCurrentCell = nullptr;
    Uint8 mFrameChanged = 1;
    Uint8 mViewChanged = 1;
    Uint8 mShownSerial = 0xFF;
    Uint8 mFrame = 0;
    cVYRFramePlayer mPlayer;
    Uint32 mFrameCount = 0;
    Float32 mLayerScales[kVYRBillboardLevels] = {1, 1, 1, 1, 1};
    cVYRTexture* mpTexture = nullptr;
    cVYRBillboardLayer mLayers[kVYRBillboardLevels];
    sVertex mVertices[4];
    Float32 mCorners[4][3] = {};
};
