#pragma once

#include "city/cVYREffectAttachmentSet.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"

constexpr Uint32 kVYRNetworkBridgeOccupantCID = 0x49cc1bcd;

// The piece that carries a bridge: a pre-built piece with a visual state whose model's effects
// play only where it stands over deep water.
class cVYRNetworkBridgeOccupant : public cVYRNetworkOccupantWithPreBuiltModel,
                                  public cVYRPooled<cVYRNetworkBridgeOccupant, 15, 66>
{
public:
    // Water must stand deeper than this under the bridge for its effects to play.
    static constexpr Float32 kEffectWaterDepth = 12.0f;

    using cVYRPooled<cVYRNetworkBridgeOccupant, 15, 66>::operator new;
    using cVYRPooled<cVYRNetworkBridgeOccupant, 15, 66>::operator delete;

    cVYRNetworkBridgeOccupant();

    static cIKWUnknown* Create();
    static cIVYROccupant* CreateBridgeOccupant();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Shutdown() override;
    bool HasVisualState() const override { return true; }
    void OnModelCreated(cIKWUnknown* model) override;
    Uint32 GetClassID() const override { return kVYRNetworkBridgeOccupantCID; }

    // Whether the water at the piece's position stands deeper than kEffectWaterDepth.
    bool IsOverDeepWater() const;
    // Whether the last model made asked for the effects to play.
    bool AreEffectsPlaying() const { return mbEffectsPlaying; }
    // Bound to the model made last.
    const cVYREffectAttachmentSet& GetEffects() const { return mEffects; }

protected:
    ~cVYRNetworkBridgeOccupant() override = default;

private:
    cVYREffectAttachmentSet mEffects;
    bool mbEffectsPlaying = false;
};
