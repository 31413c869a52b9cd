#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/cPXString.h"

class cIVYREffect;
class cIVYREffectsManager;

// A tool aimed at the terrain whose whole look is a set of effects: a button effect running
// while the tool is installed, idle and active markers that follow the pointer, a single effect
// restarted at each press, a one-shot trigger played at the press point and a continuous control
// effect that the tool switches on and off. The effects are found by a base name and suffixes,
// or by an effect id and variants.
class cVYREffectTriggerTool : public cVYRViewInputControl
{
public:
    // The effects the tool holds, in the order their handles are kept.
    enum eRole
    {
        kButton,
        kControl,
        kSingle,
        kActive,
        kInactive,
        kRoleCount,
    };
    // The variants of the id form.
    static constexpr Uint32 kButtonVariant = 5;
    static constexpr Uint32 kControlVariant = 7;
    static constexpr Uint32 kSingleVariant = 4;
    static constexpr Uint32 kActiveVariant = 1;
    static constexpr Uint32 kInactiveVariant = 2;
    static constexpr Uint32 kTriggerVariant = 3;
    // The effect parameters the tool sets: where it aims and how hard.
    static constexpr Uint32 kAimParameter = 10;
    static constexpr Uint32 kStrengthParameter = 11;

    cVYREffectTriggerTool();

    bool Init() override;
    bool Shutdown() override;
    bool IsStackable() const override { return false; }
    bool OnKeyDown(Uint32, Uint32) override { return false; }
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    // Switches the control effect on at the aim point, or off.
    virtual void SetControlActive(bool on);

    void SetEffectsByID(Uint32 effectId);
    void SetEffectsByName(const char* baseName);
    // Plays the trigger effect once at the placement.
    void FireTrigger(const cVYRModelTransform& placement);

    bool HasEffects() const { return mbHasEffects; }
    bool HasTrigger() const { return mbHasTrigger; }
    bool HasButtonTrigger() const { return mbHasButtonTrigger; }
    bool IsArmed() const { return mbArmed; }
    bool IsPressed() const { return mbPressed; }
    // Without a reference; null when the role has no effect.
    cIVYREffect* GetEffect(eRole role) const { return mEffects[role].get(); }
    const Float32 (&GetAimPoint() const)[3] { return mAim; }
    const cVYRModelTransform& GetPlacement() const { return mPlacement; }

protected:
    ~cVYREffectTriggerTool() override;

    // Passed to the view's terrain pick; derived tools choose it.
    Uint32 mPickFlag = 0;

private:
    // Whether the manager knows a description of that name; an empty name is none.
    bool _HasEffect(const cPXString& name) const;
    bool _PickAim(Sint32 x, Sint32 y);
    // The aim point and the strength for the control and button effects.
    void _Aim(const Float32* strength);
    void _ReleaseEffects();

    bool mbArmed = false;
    bool mbPressed = false;
    bool mbControlIdleAtPress = false;
    Float32 mAim[3] = {0.0f, 0.0f, 0.0f};
    cVYRModelTransform mPlacement;
    cKWRefPtr<cIVYREffectsManager> mpEffects;
    cPXString mBaseName;
    Uint32 mEffectId = 0;
    bool mbHasEffects = false;
    bool mbHasButtonTrigger = false;
    bool mbHasTrigger = false;
    cKWRefPtr<cIVYREffect> mEffects[kRoleCount];
};
