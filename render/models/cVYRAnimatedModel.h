#pragma once

#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cVYRFramePlayer.h"
#include "render/models/cVYRPlacedModel.h"
#include "resdb/cKWPersistResourceKey.h"

struct cVYRAnimCursor;

// A placed model that moves, turns, runs through its frames in a play mode, switches to a variant
// model of its family and sets its alpha, highlight and tint.
class cVYRAnimatedModel : public cVYRPlacedModel, public cIVYRAnimatedModel
{
public:
    static constexpr Float32 kUnset = -100.0f;
    static constexpr Float32 kModelRate = -200.0f;

    cVYRAnimatedModel();

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cPXFixedSizePool& GetPool();

    // Adds kVYRAnimatedModelIID to the placed model's ids.
    bool QueryInterface(Uint32 iid, void** out) override;

    cIVYRModelDrawable* GetDrawable() override { return this; }
    Uint32 SetPosition(const Float32 (&position)[3]) override;
    Uint32 SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3]) override;
    Uint32 SetRotation(const Float32 (&angles)[3]) override;
    Float32* TransformPoint(Float32 (&point)[3]) override;
    Vec3* TransformPoint(Vec3& point) override;
    Float32* RotateVector(Float32 (&vector)[3]) override;
    Vec3* RotateVector(Vec3& vector) override;
    Uint32 SelectVariant(Uint32 index, Uint8 extra) override;
    Uint32 SelectSequence(Uint32 sequence) override;
    Uint32 SetFrame(Uint32 frame) override;
    Uint32 GetFrame() override;
    Uint32 GetFrameCount() override;
    Uint32 StepFrame() override;
    Uint32 SetFrameRate(Float32 rate) override;
    Uint32 Tick(Float32 elapsedMs) override;
    void SetPlayMode(Uint8 mode) override;
    cVYRModelAnimInfo* GetAnimInfo() override;
    Uint32 SetAlpha(Uint8 enable, Float32 alpha) override;
    Uint32 SetHighlight(Uint32 value) override;
    Uint32 SetTint(Uint8 on) override;

    // For the subsystems that drive sequences and variants; the caller keeps both alive.
    void AttachCursor(cVYRAnimCursor* cursor) { mpCursor = cursor; }
    void AttachVariants(const Uint32* table, const cKWPersistResourceKey& key)
    {
        mpVariants = table;
        mVariantKey = key;
    }
    void SetCatchUp(bool catchUp) { mPlayer.catchUp = catchUp ? 1 : 0; }
    Sint8 GetDirection() const { return mPlayer.direction; }
    Float32 GetProgress() const { return mPlayer.progress; }

protected:
    ~cVYRAnimatedModel() override = default;

private:
    // Builds the frame unless it is shown already; false when the model cannot build it.
    bool _ShowFrame(Uint32 frame);

    cVYRAnimCursor* mpCursor = nullptr;
    const Uint32* mpVariants = nullptr;
    cKWPersistResourceKey mVariantKey;
    Uint8 mVariantIndex = 0xFF;
    Uint8 mVariantExtra = 0xFF;
    cVYRFramePlayer mPlayer;
};
