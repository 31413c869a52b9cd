#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRPropOccupantTerrainDecal.h"
#include "city/cVYRPropOccupantVariant.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

class cIVYRDecalShadowList;

// A prop that lays a texture on the ground, placed in a decal layer when it is shown, whose
// opacity can fade and which can drop its decal or remove itself when the fade ends.
class cVYRPropOccupantTerrainDecal
    : public cIVYRPropOccupantTerrainDecal,
      public cVYRPropOccupantVariant,
      public cVYRPooled<cVYRPropOccupantTerrainDecal, kVYRPoolPage16K, 102>
{
public:
    static constexpr Sint32 kNoDecal = -1;
    static constexpr Uint32 kTickPriority = 192;
    static constexpr Float32 kNewHalfSize = 16.0f;
    static constexpr Float32 kHalfThickness = 0.1f;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    void SetTexture(const cKWPersistResourceKey& key, Float32 size) override;
    void SetValue(Float32 alpha) override;
    void StartFade(Float32 seconds, Uint8 mode, Float32 from, Float32 to) override;
    void SetSize(Float32 size) override;

    // The fade step on animation ticks; every other message answers false.
    bool DoMessage(cIKWMessage* message) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void SetFlagByte(Uint8 value) override;
    Uint32 GetClassID() const override { return kVYRPropOccupantTerrainDecalCID; }

    Float32 GetAlpha() const { return mAlpha; }
    Sint32 GetDecalHandle() const { return mDecalHandle; }
    bool HoldsSelf() const { return mHoldsSelf != 0; }
    bool IsTickRegistered() const { return mTickRegistered != 0; }
    // The terrain decal layer the decal lies in; null while it lies in none.
    cIVYRDecalShadowList* GetDecalLayer() const { return mpDecalLayer.get(); }

protected:
    void WriteFields(cIKWWriteStream& stream) override;
    // A decal that held itself when it was saved takes that reference again, so that
    // Shutdown gives back only what was taken.
    void ReadFields(cIKWReadStream& stream) override;

private:
    ~cVYRPropOccupantTerrainDecal() override;
    bool _FadeStep(Float32 milliseconds);
    void _RegisterTick();
    // Takes the decal out of its layer for good and lets the layer go.
    void _RemoveDecal();
    // The decal's placement in its layer: at its position with its size.
    void _PlaceDecal();

    Sint32 mDecalHandle = kNoDecal;
    cKWPersistResourceKey mTextureKey;
    Float32 mSize = 0.0f;
    Float32 mDecalPosition[2] = {};
    Float32 mAlpha = 1.0f;
    Float32 mFadeValue = 1.0f;
    Float32 mFadeTarget = 0.0f;
    Float32 mFadeRate = 1.0f;
    Sint8 mFadeMode = kVYRDecalFadeKeep;
    Uint8 mHoldsSelf = 0;
    Uint8 mTickRegistered = 0;
    cKWRefPtr<cIVYRDecalShadowList> mpDecalLayer;
};
