/*
 * Plays a set of effects, one slot per role, at the world point under the mouse. SetEffectsByID or
 * SetEffectsByName fills the slots and starts the button effect; the mouse handlers then start,
 * stop and move the others. _PickAim writes the shared aim and placement that the handlers pass
 * on, and a release reuses the last picked placement. mbArmed ties a successful press to its
 * release and to the mouse capture.
 */
#include "gameui/tools/cVYREffectTriggerTool.h"

#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "effects/cVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"

namespace
{

// The suffixes of the name form, by role, and of the two trigger descriptions.
constexpr const char* kTriggerSuffixes[cVYREffectTriggerTool::kRoleCount] = {
    "_button", "_control", "_single", "_active", "_inactive"};
// Indexed by role, like the suffixes above, so both tables must follow the order of the role enum.
constexpr Uint32 kTriggerVariants[cVYREffectTriggerTool::kRoleCount] = {
    cVYREffectTriggerTool::kButtonVariant, cVYREffectTriggerTool::kControlVariant,
    cVYREffectTriggerTool::kSingleVariant, cVYREffectTriggerTool::kActiveVariant,
    cVYREffectTriggerTool::kInactiveVariant};
// The effects are made in this order.
constexpr cVYREffectTriggerTool::eRole kTriggerMakeOrder[] = {
    cVYREffectTriggerTool::kButton, cVYREffectTriggerTool::kSingle, cVYREffectTriggerTool::kControl,
    cVYREffectTriggerTool::kActive, cVYREffectTriggerTool::kInactive};
// And stopped in this order.
constexpr cVYREffectTriggerTool::eRole kTriggerStopOrder[] = {
    cVYREffectTriggerTool::kButton, cVYREffectTriggerTool::kActive,
    cVYREffectTriggerTool::kInactive, cVYREffectTriggerTool::kSingle,
    cVYREffectTriggerTool::kControl};
constexpr const char* kTriggerSuffix = "_trigger";
constexpr const char* kButtonTriggerSuffix = "_button_trigger";

// Works on a copy, leaving the base unchanged: "meteor" with "_single" gives "meteor_single".
cPXString TriggerName(const cPXString& base, const char* suffix)
{
    cPXString name(base);
    name.Append(suffix);
    return name;
}

} // namespace

cVYREffectTriggerTool::cVYREffectTriggerTool() = default;

cVYREffectTriggerTool::~cVYREffectTriggerTool()
{
    if (IsInitialized())
        Shutdown();
    // The setters fetch the manager themselves and can fill the slots without Init, so the slots
    // are emptied even when Shutdown did not run.
    _ReleaseEffects();
}

bool cVYREffectTriggerTool::Init()
{
    if (IsInitialized())
        return true;
    if (!GetWindow())
        SetCursorWindow(VYRGetCachedView3DWin());
    if (!cVYRViewInputControl::Init())
        return false;
    mpEffects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    mbPressed = false;
    return true;
}

bool cVYREffectTriggerTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Armed means a press still holds the mouse capture; it has to be given back, as no release
    // will be handled after this.
    if (mbArmed)
    {
        mbArmed = false;
        ReleaseMouse();
    }
    mpEffects.Reset();
    for (const eRole role : kTriggerStopOrder)
    {
        if (mEffects[role])
            mEffects[role]->Stop(0);
        mEffects[role].Reset();
    }
    return cVYRViewInputControl::Shutdown();
}

void cVYREffectTriggerTool::_ReleaseEffects()
{
    for (cKWRefPtr<cIVYREffect>& effect : mEffects)
        effect.Reset();
}

bool cVYREffectTriggerTool::_HasEffect(const cPXString& name) const
{
    if (name.IsEmpty() || !mpEffects)
        return false;
    // This manager can answer by lookup. For others the effect made as a probe is let go on
    // return.
    if (const auto* known = dynamic_cast<const cVYREffectsManager*>(mpEffects.get()))
        return known->HasEffect(name.c_str());
    // Another manager answers by making one.
    cKWRefPtr<cIVYREffect> probe;
    return mpEffects->CreateEffect(name.c_str(), probe.AsOutParam()) && probe;
}

void cVYREffectTriggerTool::SetEffectsByID(Uint32 effectId)
{
    mEffectId = effectId;
    if (!mpEffects)
        mpEffects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    // The base name stays as it is, normally empty in this form.
    mbHasButtonTrigger = _HasEffect(TriggerName(mBaseName, kButtonTriggerSuffix));
    mbHasTrigger = _HasEffect(TriggerName(mBaseName, kTriggerSuffix));
    bool any = false;
    for (const eRole role : kTriggerMakeOrder)
    {
        // Emptied first, so that a role the manager cannot supply ends up null instead of keeping
        // the effect of an earlier call.
        mEffects[role].Reset();
        if (mpEffects)
            mpEffects->CreateEffect(effectId, kTriggerVariants[role], mEffects[role].AsOutParam());
        any = any || mEffects[role];
    }
    mbHasEffects = any || mbHasButtonTrigger || mbHasTrigger;
    if (mEffects[kButton])
        mEffects[kButton]->Start(0);
}

void cVYREffectTriggerTool::SetEffectsByName(const char* baseName)
{
    // Null is taken as an empty name. An effect id set earlier stays, but FireTrigger ignores it
    // while the base name is not empty.
    mBaseName = baseName ? baseName : "";
    if (!mpEffects)
        mpEffects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    mbHasButtonTrigger = _HasEffect(TriggerName(mBaseName, kButtonTriggerSuffix));
    mbHasTrigger = _HasEffect(TriggerName(mBaseName, kTriggerSuffix));
    bool any = false;
    for (const eRole role : kTriggerMakeOrder)
    {
        mEffects[role].Reset();
        if (mpEffects)
            mpEffects->CreateEffect(TriggerName(mBaseName, kTriggerSuffixes[role]).c_str(),
                                    mEffects[role].AsOutParam());
        any = any || mEffects[role];
    }
    mbHasEffects = any || mbHasButtonTrigger || mbHasTrigger;
    if (mEffects[kButton])
        mEffects[kButton]->Start(0);
}

void cVYREffectTriggerTool::FireTrigger(const cVYRModelTransform& placement)
{
    if (!mpEffects)
        return;
    cKWRefPtr<cIVYREffect> shot;
    // The name form comes first; the id serves only when the base name is empty, and zero means no
    // id. With neither, nothing is fired.
    if (!mBaseName.IsEmpty())
        mpEffects->CreateEffect(TriggerName(mBaseName, kTriggerSuffix).c_str(), shot.AsOutParam());
    else if (mEffectId != 0)
        mpEffects->CreateEffect(mEffectId, kTriggerVariant, shot.AsOutParam());
    if (!shot)
        return;
    // It plays to its end on its own.
    shot->Place(placement);
    shot->Start(0);
}

bool cVYREffectTriggerTool::_PickAim(Sint32 x, Sint32 y)
{
    cIVYRView3DWin* view = GetView();
    if (!view || !view->PickWorldPoint(x, y, mAim, mPickFlag))
        return false;
    // Reached only after a successful pick, so a miss leaves the last good placement for OnMouseUp
    // and SetControlActive.
    for (int i = 0; i < 3; ++i)
        mPlacement.translation[i] = mAim[i];
    ++mPlacement.serial;
    mPlacement.kind |= cVYRModelTransform::kTranslationSet;
    return true;
}

void cVYREffectTriggerTool::_Aim(const Float32* strength)
{
    // Only these two roles take parameters. A null strength updates the aim and leaves the
    // strength as last set.
    for (const eRole role : {kControl, kButton})
        if (cIVYREffect* effect = mEffects[role].get())
        {
            if (strength)
                effect->SetParameter(kStrengthParameter, strength, 1);
            effect->SetParameter(kAimParameter, mAim, 3);
        }
}

bool cVYREffectTriggerTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    if (!GetView())
        return false;
    // A press that hits nothing is consumed but does not arm the tool, so its release returns
    // false.
    if (!_PickAim(x, y))
        return true;
    if (mbHasTrigger)
        FireTrigger(mPlacement);
    mbPressed = true;
    if (cIVYREffect* active = mEffects[kActive].get())
    {
        active->Place(mPlacement);
        active->Start(0);
    }
    if (cIVYREffect* inactive = mEffects[kInactive].get())
        inactive->Stop(0);
    if (cIVYREffect* single = mEffects[kSingle].get())
    {
        single->Place(mPlacement);
        // A single effect still running from the previous press is stopped, so each press plays it
        // from a new start.
        if (single->IsRunning())
            single->Stop(0);
        single->Start(0);
    }
    cIVYREffect* control = mEffects[kControl].get();
    // Remembers the state for the whole press, since OnMouseUp decides by it whether to switch the
    // control effect on. With no control effect this is false, so the button effect still gets aim
    // and full strength.
    mbControlIdleAtPress = control && !control->IsRunning();
    if (!mbControlIdleAtPress)
    {
        const Float32 full = 1.0f;
        _Aim(&full);
    }
    mbArmed = true;
    CaptureMouse();
    SetCursor(GetCursorID());
    return true;
}

bool cVYREffectTriggerTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!_PickAim(x, y))
    {
        if (cIVYREffect* inactive = mEffects[kInactive].get())
            inactive->Stop(0);
        return true;
    }
    // During a drag only the aim follows the mouse; the strength stays at the 1.0 set by the
    // press.
    if (mbArmed && !mbControlIdleAtPress)
        _Aim(nullptr);
    if (cIVYREffect* active = mEffects[kActive].get())
        active->Place(mPlacement);
    if (cIVYREffect* inactive = mEffects[kInactive].get())
    {
        // Brings the inactive effect back after a miss or a mouse leave, but not during a press,
        // when the active effect takes its place.
        if (!mbPressed && !inactive->IsRunning())
            inactive->Start(0);
        inactive->Place(mPlacement);
    }
    return true;
}

bool cVYREffectTriggerTool::OnMouseUp(Sint32, Sint32, Uint32 flags)
{
    if (!mbArmed)
        return false;
    mbPressed = false;
    if (cIVYREffect* active = mEffects[kActive].get())
        active->Stop(0);
    if (cIVYREffect* inactive = mEffects[kInactive].get())
    {
        inactive->Place(mPlacement);
        inactive->Start(0);
    }
    const Float32 none = 0.0f;
    for (const eRole role : {kControl, kButton})
        if (cIVYREffect* effect = mEffects[role].get())
            effect->SetParameter(kStrengthParameter, &none, 1);
    if (mEffects[kControl])
    {
        // A control effect idle at the press starts now. One already running had strength 1.0
        // during the press and now runs on at 0.0, unless Control is held, which stops it. So a
        // first click switches it on, later clicks work it, and a Control click ends it.
        if (mbControlIdleAtPress)
            SetControlActive(true);
        else if (flags & kFlagControl)
            SetControlActive(false);
    }
    ReleaseMouse();
    mbArmed = false;
    return true;
}

void cVYREffectTriggerTool::SetControlActive(bool on)
{
    cIVYREffect* control = mEffects[kControl].get();
    if (!control)
        return;
    if (on)
    {
        control->Place(mPlacement);
        control->Start(0);
    }
    else
        control->Stop(0);
}

bool cVYREffectTriggerTool::OnMouseLeave()
{
    // Only the hover effect stops; a press under way stays armed, and the next successful move
    // without a press starts the effect again.
    if (cIVYREffect* inactive = mEffects[kInactive].get())
        inactive->Stop(0);
    return false;
}
