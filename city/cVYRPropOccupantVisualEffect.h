#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRPropOccupantVisualEffect.h"
#include "city/cVYRPropOccupantVariant.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIVYREffect;

// A prop that places one effect at its position, turned with it, playing while it is shown;
// the exemplar may name one effect per prop state, "off" or none silencing that state. Final, so
// that the owners holding it by its class, as construction sites do, call it directly.
class cVYRPropOccupantVisualEffect final
    : public cIVYRPropOccupantVisualEffect,
      public cVYRPropOccupantVariant,
      public cVYRPooled<cVYRPropOccupantVisualEffect, kVYRPoolPage16K, 110>
{
public:
    static constexpr Uint32 kEffectNameProperty = 0xc98204b8;
    static constexpr Uint32 kEffectIDProperty = 0x2a6def88;
    static constexpr Uint32 kMaxStates = 16;
    static constexpr const char* kSilentName = "off";

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    // Out of line, where the effect interface is complete, so that owners may make one.
    cVYRPropOccupantVisualEffect();
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    cIVYRPropOccupant* GetPropOccupant() override { return this; }

    void SetEffectID(Uint32 id) override;
    void SetEffectName(const char* name) override;
    bool StartEffect(bool fromStart) override;
    bool StopEffect(bool letFinish) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void SetFlagByte(Uint8 value) override;
    void SetOrientation(Sint32 quarterTurns) override;
    // Picks the state's effect; posts no state message.
    void SetState(Uint8 state) override;
    Uint32 GetClassID() const override { return kVYRPropOccupantVisualEffectCID; }

    // What the last restart chose to play: by name, by id, or nothing.
    bool IsEffectChosen() const { return mbChosen; }
    const cPXString& GetEffectName() const { return mEffectName; }
    Uint32 GetEffectID() const { return mEffectID; }
    bool IsRunning() const { return mbRunning; }
    cIVYREffect* GetEffect() const { return mpEffect.get(); }
    // Asks for the memory that moving and starting the effect write, for an owner that places
    // many effects and has other work to do first.
    void PrefetchPlacement() const
    {
        PrefetchBounds();
        __builtin_prefetch(&mbRunning, 1);
    }

protected:
    void WriteFields(cIKWWriteStream& stream) override;
    void ReadFields(cIKWReadStream& stream) override;

private:
    ~cVYRPropOccupantVisualEffect() override;
    void _Restart();
    void _UpdateTransform();
    bool _IsShown() const;
    bool _Choose();
    Uint32 _CountStates(Uint32 firstProperty);

    cKWRefPtr<cIVYREffect> mpEffect;
    cPXString mEffectName;
    Uint32 mEffectID = 0;
    Uint32 mStateNameCount = 0;
    Uint32 mStateIDCount = 0;
    bool mbRunning = false;
    bool mbFirstShow = true;
    bool mbChosen = false;
};
