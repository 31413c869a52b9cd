#pragma once

#include "city/cIVYRTextDecalOccupant.h"
#include "city/cVYRPropOccupant.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIVYRDecalShadowList;
class cIVYROccupantFilter;
class cVYRCachedTextItem;

// A line of text laid on the ground, a prop of prop id kPropID. Text decals come from a pool of
// 16 KB pages of their own.
class cVYRTextDecalOccupant : public cIVYRTextDecalOccupant, public cVYRPropOccupant
{
public:
    static constexpr Uint16 kVersion = 3;
    // Records before this one carry a 32-bit value after the text.
    static constexpr Uint16 kVersionWithoutExtraValue = 3;
    // The first record kept its scale as an integer.
    static constexpr Uint16 kVersionWithIntegerScale = 1;
    static constexpr Uint32 kPropID = 0xcb79919b;
    static constexpr Float32 kMaxScale = 8.0f;
    static constexpr Float32 kColourTolerance = 0.0001f;
    // The decal's colours run from 0 to this.
    static constexpr Float32 kColourScale = 255.0f;

    cVYRTextDecalOccupant();

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    static cIKWUnknown* Create();
    // The texture's turn, a fraction of a full turn, by the text's orientation and the camera's
    // rotation (both 0 to 3).
    static Float32 GetTextureTurn(Uint32 orientation, Uint32 cameraRotation);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRPropOccupant::AddRef(); }
    Uint32 Release() override { return cVYRPropOccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return cVYRPropOccupant::GetOccupant(); }

    void SetText(const cIKWString& text) override;
    void GetText(cIKWString& out) const override;
    void SetScale(Float32 scale) override;
    void SetDynamicLayers(bool dynamic) override;
    void SetColour(Float32 r, Float32 g, Float32 b) override;
    using cVYRPropOccupant::SetOrientation;
    void SetOrientation(Uint32 orientation) override;
    void SetAlpha(Float32 alpha) override;

    Float32 GetScale() const { return mScale; }
    bool IsDynamicLayers() const { return mbDynamicLayers; }
    void GetColour(Float32& r, Float32& g, Float32& b) const;
    Float32 GetAlpha() const { return mAlpha; }
    Uint32 GetTextOrientation() const { return mTextOrientation; }
    // The two decals and the layers they lie in; -1 and null while there are none.
    Sint32 GetDecalHandle(Uint32 which) const { return mDecals[which & 1]; }
    cIVYRDecalShadowList* GetDecalLayer(Uint32 which) const { return mpLayers[which & 1].get(); }
    cVYRCachedTextItem* GetTextTexture() const { return mpTextTexture.get(); }
    Float32 GetLength() const { return mLength; }

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void SetFlagByte(Uint8 value) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRTextDecalOccupantCID; }

protected:
    ~cVYRTextDecalOccupant() override;

private:
    // Shown while the filter accepts the decal and signs are shown; mayHide also hides it
    // otherwise.
    void _ShowByFilter(cIVYROccupantFilter* filter, bool mayHide);
    void _PlaceDecals();
    void _RemoveDecals();
    void _RebindLayers();
    void _RebuildTextTexture();
    // The colour on the layers' scale.
    void _LayerColour(Float32 (&out)[3]) const;

    cPXString mText;
    Float32 mScale = 1.0f;
    bool mbDynamicLayers = false;
    Float32 mLength = 100.0f;
    Float32 mX = 0.0f;
    Float32 mZ = 0.0f;
    Float32 mColour[3] = {255.0f, 255.0f, 255.0f};
    Float32 mAlpha = 1.0f;
    Uint32 mTextOrientation = 1;
    // Layer A, then layer B.
    cKWRefPtr<cIVYRDecalShadowList> mpLayers[2];
    Sint32 mDecals[2] = {-1, -1};
    cKWRefPtr<cVYRCachedTextItem> mpTextTexture;
};
