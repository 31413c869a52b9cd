// The situation window of the city screen: a running mission's title, description and
// count-down, at the view's right edge.
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRWindowPlacement.h"

#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kSituationLayoutGroup = 0x96a006b0;
constexpr Uint32 kSituationWindowID = 0x10000006;
constexpr Uint32 kSituationMinimisedID = 0xcc1a6983;
constexpr Uint32 kSituationTextBlockID = 0x10000005;
constexpr Uint32 kSituationDescriptionID = 0x0c3cb614;
constexpr Uint32 kSituationDescriptionTextID = 0x6c3cb626;
constexpr Uint32 kSituationTitleID = 0x8c087e51;
constexpr Uint32 kSituationCountdownID = 0x4c081a8e;
constexpr Uint32 kSituationTextGroup = 0x6a231ea4;
constexpr Uint32 kSituationNoneText = 0xac2bd618;
constexpr Uint32 kSituationRestoreButton = 0x4bb92c20;
constexpr Uint32 kSituationMinimiseButton = 0x4bb92c21;
constexpr Uint32 kSituationEndDriveButton = 0x4bb92c1f;
constexpr Uint32 kSituationDriveControlID = 0x2b709676;
constexpr Uint32 kSituationEscapeKey = 27;
constexpr Uint32 kSituationWhite = 0xffffffff;
constexpr Uint32 kSituationRed = 0xffff0000;
constexpr Sint32 kSituationRightMargin = 8;
constexpr Sint32 kSituationTextMargin = 8;

cIVYRCitySituationManager* SituationManager()
{
    return VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
        kVYRSubsystemCitySituationManager);
}

// Whole seconds toward zero; false for a time that is not finite or leaves the 32-bit range,
// which would not convert.
bool SituationSeconds(Float32 seconds, Sint32& out)
{
    if (!std::isfinite(seconds) ||
        !(std::fabs(seconds) < static_cast<Float32>(std::numeric_limits<Sint32>::max())))
        return false;
    out = static_cast<Sint32>(seconds);
    return true;
}

// The text block as tall as it shows the description, or as short as it hides it.
void SituationShowDescription(cIKWWin* block, cIKWWin* description, bool show)
{
    if (!block || !description)
        return;
    KWRect area{};
    description->GetArea(area);
    const Sint32 bottom = (show ? area.bottom : area.top) + kSituationTextMargin;
    block->SetSize(block->GetWidth(), bottom);
    show ? description->Show() : description->Hide();
}

void SituationNotifyWindow(cIKWWin* parent, cIKWWin* target)
{
    tVYRWindowSet children;
    CollectChildWindows(parent, children);
    for (cIKWWin* child : children)
    {
        child->SetNotifyTarget(target);
        SituationNotifyWindow(child, target);
    }
}

} // namespace

void cVYRView3DWin::ShowSituationTimer(Uint32 layoutInstance)
{
    if (mSituationTimerWindow || layoutInstance == 0)
        return;
    mSituationTimerWindow.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kSituationLayoutGroup, layoutInstance), this, kSituationWindowID));
    cIKWWin* window = mSituationTimerWindow.get();
    if (!window)
        return;
    if (cIKWWin* minimised = window->FindWindowByID(kSituationMinimisedID))
        minimised->Hide();
    // Its fold buttons are clicked while the player drives: Escape still ends the drive.
    _KeepKeysInView(window);
    // It hugs the view's right edge at the height its layout gives it below the view's top, not
    // in the middle of a larger screen where a layout's window is stood as it is made.
    KWRect area{};
    window->GetArea(area);
    window->MoveTo(GetWidth() - window->GetWidth() - kSituationRightMargin,
                   area.top - KWWinLayoutScreenShiftY(GetHeight()));
    // Its buttons tell the window, whose notices the view's filter sees, also those in the
    // folded bar.
    SituationNotifyWindow(window, window);
    window->AddMsgFilter(this);
    cIKWWin* block = window->FindWindowByID(kSituationTextBlockID);
    SituationShowDescription(
        block, block ? block->FindWindowByID(kSituationDescriptionID) : nullptr, false);
    StopKeyScroll();
    UpdateSituationTimer();
    // A window opened while a mission runs names it at once: the mission's start was told
    // before the window was there.
    if (cIVYRCitySituationManager* situations = SituationManager())
        _UpdateSituationTexts(situations->GetCurrentMission() != nullptr, true);
}

void cVYRView3DWin::RemoveSituationTimer()
{
    cKWRefPtr<cIKWWin> window = mSituationTimerWindow;
    mSituationTimerWindow.Reset();
    if (!window)
        return;
    window->RemoveMsgFilter(this);
    window->Hide();
    // One of its own buttons may be what ends the drive: the manager destroys it once the
    // notice has been delivered.
    if (cIKWWinMgr* manager = window->GetWinMgr(); manager && manager->IsWindow(window.get()))
        manager->DestroyWindow(window.get());
    else
    {
        if (cIKWWin* parent = window->GetParent())
            parent->RemoveChild(window.get());
        window->Shutdown();
    }
}

void cVYRView3DWin::UpdateSituationTimer()
{
    if (!mSituationTimerWindow)
        return;
    cPXString text;
    Uint32 colour = kSituationWhite;
    cIVYRCitySituationManager* situations = SituationManager();
    Sint32 remaining = 0;
    Sint32 total = 0;
    if (situations && situations->GetCurrentMission() &&
        SituationSeconds(situations->GetTimeRemaining(), remaining) &&
        SituationSeconds(situations->GetTimeLimit(), total) && total > 0)
    {
        // The hours are dropped: a mission is not timed that long.
        const Sint32 r = (remaining > 0 ? remaining : 0) % 3600;
        text.Sprintf("%02d:%02d", r / 60, r % 60);
        // Red for the last minute, then from 20 seconds on every other second.
        if (remaining < 60 && (remaining > 20 || remaining % 2 != 0))
            colour = kSituationRed;
    }
    cKWRefPtr<cIKWWinText> countdown;
    if (mSituationTimerWindow->FindWindowByIDAs(kSituationCountdownID, kKWWinTextIID,
                                                countdown.AsPPVoid()) &&
        countdown)
    {
        countdown->SetCaption(text);
        countdown->SetColor(0, colour);
    }
}

void cVYRView3DWin::_UpdateSituationTexts(bool show, bool refresh)
{
    cIVYRCitySituationManager* situations = SituationManager();
    if (!mSituationTimerWindow || !situations)
        return;
    cIKWWin* block = mSituationTimerWindow->FindWindowByID(kSituationTextBlockID);
    cIKWWin* description = block ? block->FindWindowByID(kSituationDescriptionID) : nullptr;
    cIKWWin* title = mSituationTimerWindow->FindWindowByID(kSituationTitleID);
    bool described = false;
    if (!show)
    {
        cPXString none;
        VYRLoadLocalizedText(none, kSituationTextGroup, kSituationNoneText);
        if (title)
            title->SetCaption(none);
    }
    else if (refresh)
    {
        cIVYRCitySituationAdvice* situation = situations->GetCurrentMission();
        cIVYRAdvice* advice = situation ? situation->GetAdvice() : nullptr;
        if (const cIKWString* name = advice ? advice->GetTitle() : nullptr)
        {
            if (title)
                title->SetCaption(*name);
            const Sint32 target = situations->GetCurrentTargetIndex();
            const cIKWString& progress =
                situation->GetProgressText(static_cast<Uint16>(target >= 0 ? target + 1 : 1));
            if (cIKWWin* text = mSituationTimerWindow->FindWindowByID(kSituationDescriptionTextID))
                text->SetCaption(progress);
            described = progress.Strlen() > 0;
        }
    }
    SituationShowDescription(block, description, described);
}

bool cVYRView3DWin::_OnSituationButton(Uint32 button)
{
    switch (button)
    {
        case kSituationRestoreButton:
        case kSituationMinimiseButton:
            if (mSituationTimerWindow)
            {
                const bool minimise = button == kSituationMinimiseButton;
                if (cIKWWin* minimised =
                        mSituationTimerWindow->FindWindowByID(kSituationMinimisedID))
                    minimise ? minimised->Show() : minimised->Hide();
                if (cIKWWin* block = mSituationTimerWindow->FindWindowByID(kSituationTextBlockID))
                    minimise ? block->Hide() : block->Show();
            }
            return true;
        case kSituationEndDriveButton:
            // The drive ends as its escape key ends it.
            if (cVYRViewInputControl* control = GetCurrentInputControl();
                control && control->GetId() == kSituationDriveControlID)
                control->OnKeyDown(kSituationEscapeKey, 0);
            return true;
        default:
            return false;
    }
}
