#pragma once

#include "effects/cIVYREffectInstance.h"
#include "effects/cVYREffectCounted.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cPXString;
class cVYRCellOverlay;
using cKWTokenList = std::vector<cPXString>;

// The ground of the cells the effect is given washed in a colour while the effect plays: the
// marked block of a tutorial's task or of a mission. The cells come as the effect's cell
// rectangle parameter; until one comes, nothing is drawn.
class cVYRDecalEffectDescription final
    : public cVYREffectCounted<cVYRDecalEffectDescription, cIVYREffectDescription>
{
public:
    static constexpr Uint32 kKind = 8;
    static constexpr Uint16 kVersion = 0;

    bool QueryInterface(Uint32 iid, void** out) override;

    Uint32 GetKind() const override { return kKind; }
    cIVYREffectInstance* CreateInstance() override;
    bool Read(cIKWReadStream& stream) override;
    bool Write(cIKWWriteStream& stream) const override;

    // The block's switch -color <red> <green> <blue> [<alpha>], each 0 to 255.
    void ParseSwitches(cKWTokenList& tokens);

    // 0xAARRGGBB.
    Uint32 colour = 0x80ffd820;
};

class cVYRDecalEffectInstance final
    : public cVYREffectCounted<cVYRDecalEffectInstance, cIVYREffectInstance>
{
public:
    explicit cVYRDecalEffectInstance(cVYRDecalEffectDescription* description);
    ~cVYRDecalEffectInstance() override;

    bool QueryInterface(Uint32 iid, void** out) override;

    void Start(Uint32 mode) override;
    void Stop(Uint32 mode) override;
    bool IsActive() const override { return mbActive; }
    void SetTransform(const cVYREffectTransform&, const cVYREffectTransform&) override {}
    void Update(Float32) override {}
    // The cell rectangle {x1, z1, x2, z2}, the far edges outside it, as four floats.
    bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) override;
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }

    // The ground drawn while it plays, null while it draws nothing.
    cVYRCellOverlay* GetOverlay() const { return mpOverlay.get(); }

private:
    void _Show();
    void _Hide();

    cKWRefPtr<cVYRDecalEffectDescription> mpDescription;
    cKWRefPtr<cVYRCellOverlay> mpOverlay;
    Sint32 mCells[4] = {};
    bool mbHasCells = false;
    bool mbActive = false;
};
