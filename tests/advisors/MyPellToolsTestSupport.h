/*
 * Imitates enough of the city view and of the avatar to run a view tool and see its effects. The
 * view keeps a working stack of controls, answers picks from its fields and counts pops; the
 * avatar answers questions from its flags and notes what it was asked to do. Its two interfaces
 * sit on one object and share one reference count. A test sets the fields, drives the tool, then
 * reads the records back.
 */
#pragma once

// A city view with a stack of input controls, and an avatar that records what the tools ask of
// it.

#include "advisors/cIVYRMyPell.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYRPylonOccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cVYRViewInputControl.h"
#include "gfx/2d/cKWBitmap.h"
#include "tests/advisors/MyPellDefaults.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "util/cKWRefPtr.h"

#include <utility>
#include <vector>

class cToolViewStandIn final : public cView3DWinPlain
{
public:
    // The ground under (x, y) is the world point (x, 0, y).
    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        // Screen position (30, 40) becomes (30, 0, 40). The point is filled in even when
        // groundUnder is false, so the return value alone tells a hit from a miss.
        point[0] = static_cast<Float32>(x);
        point[1] = 0.0f;
        point[2] = static_cast<Float32>(y);
        return groundUnder;
    }
    cVYRViewInputControl* GetCurrentInputControl() const override
    {
        return stack.empty() ? nullptr : stack.back().get();
    }
    // The popped control is shut down and let go of, as the view does.
    bool PopInputControl(bool) override
    {
        if (stack.empty())
            return false;
        // This copy holds a reference, so the control outlives its removal from the stack and
        // Shutdown runs on a live object. Because it is popped first, a control that asks for the
        // current one during Shutdown gets the one beneath it.
        const cKWRefPtr<cVYRViewInputControl> control = stack.back();
        stack.pop_back();
        control->Shutdown();
        ++pops;
        return true;
    }
    cIKWWin* GetWindow() override { return window; }
    bool PushInputControl(cVYRViewInputControl* control, Uint32 mode) override
    {
        if (control)
        {
            stack.emplace_back(control);
            // Modes are kept after a pop, so this is a history of pushes and not a second column
            // of the stack.
            modes.push_back(mode);
        }
        return true;
    }
    void PopAllInputControls(bool quiet) override
    {
        ++popAlls;
        // The stack is read afresh each round, so a control pushed during a Shutdown goes too.
        // Three controls raise popAlls by 1 and pops by 3.
        while (!stack.empty())
            PopInputControl(quiet);
    }
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter* filter, cIVYROccupant** out) override
    {
        // A null filter accepts whatever is under the cursor. On a miss out is left untouched; on
        // a hit the caller receives a reference that it has to release.
        if (!under || (filter && !filter->IsOccupantIncluded(under)))
            return false;
        *out = under;
        under->AddRef();
        return true;
    }
    bool GetPickOffset(const Float32 (&)[3], Sint32, Sint32, Sint32 (&offset)[2]) const override
    {
        offset[0] = pickOffset[0];
        offset[1] = pickOffset[1];
        return true;
    }
    void SetViewCursor(Uint32 cursor) override { viewCursor = cursor; }

    // Empties the stack, shutting every control down.
    void Clear()
    {
        while (!stack.empty())
            PopInputControl(false);
    }

    std::vector<cKWRefPtr<cVYRViewInputControl>> stack;
    std::vector<Uint32> modes;
    cIVYROccupant* under = nullptr;
    bool groundUnder = true;
    Sint32 pickOffset[2] = {0, 0};
    Uint32 viewCursor = 0;
    // The view's window, when a test gives it one.
    cIKWWin* window = nullptr;
    int pops = 0;
    int popAlls = 0;
};

// An avatar of the test: both faces of the avatar, its pylon the test's.
class cToolPell final : public cMyPellDefaults, public cIVYRMyPellSubject
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The base interface is given through the subject face, so asking for it twice yields the
        // same pointer.
        if (iid == kVYRMyPellIID)
            *out = static_cast<cIVYRMyPell*>(this);
        else if (iid == kVYRMyPellSubjectIID || iid == kKWUnknownIID)
            *out = static_cast<cIVYRMyPellSubject*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Stops at zero instead of wrapping round, and deletes nothing: the avatar's lifetime is the
    // test's business.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }

    cIVYRAdvisor* GetAdviceSubject() override { return nullptr; }
    bool GetPortrait(cIKWUnknown** out) override
    {
        *out = static_cast<cIKWBitmap*>(portrait.get());
        portrait->AddRef();
        return true;
    }
    bool CanMoveInto(cIVYRBuildingOccupant*, bool filter, bool sameWealth) override
    {
        moveChecks.push_back({filter, sameWealth});
        // A check with sameWealth true gets takesHome, one with false gets takesHomeOnClick. The
        // filter argument is noted but has no say in the answer.
        return sameWealth ? takesHome : takesHomeOnClick;
    }
    bool MoveInto(cIVYRBuildingOccupant* building) override
    {
        // Noted before the answer is given, so a refused move shows up here too; home stays as it
        // was.
        movedInto = building;
        return movesIn;
    }
    bool TravelTo(cIVYROccupant* occupant) override
    {
        travelledTo = occupant;
        return true;
    }
    bool SetHomeBuilding(cIVYRBuildingOccupant* building) override
    {
        home = building;
        return true;
    }
    Uint32 GetWealth() const override { return wealth; }
    bool IsActive() const override { return active; }
    void GetJobKindText(cIVYRBuildingOccupant*, cIKWString& text) const override
    {
        text.FromChar("clerk");
    }

    Uint32 RemoveRef() override { return Release(); }
    Uint32 GetRefCount() const override { return refs; }
    bool OnNewDay() override { return true; }
    bool ProcessAdviceEvents() override { return true; }
    bool OnNewMonth() override { return true; }
    cIVYRPylonOccupant* GetOrCreatePylon() override
    {
        // Counts each call, even when a pylon is already there. The pylon becomes whatever spare
        // holds at that moment, null included.
        ++pylonsMade;
        pylon = spare;
        return pylon;
    }
    bool CheckPylon() override
    {
        ++pylonChecks;
        return true;
    }
    bool SetPylonActive(bool on) override
    {
        pylonActive.push_back(on);
        return true;
    }
    bool IsPylonActive() const override { return !pylonActive.empty() && pylonActive.back(); }
    cIVYRPylonOccupant* GetPylon() const override { return pylon; }
    void SetDispatchFollow(bool) override {}
    // Land is where x is not negative.
    bool IsLandAt(Float32 x, Float32) const override { return x >= 0.0f; }
    Sint32 GetMarkerId() const override { return -1; }

    Uint32 refs = 0;
    bool takesHome = true;
    bool takesHomeOnClick = true;
    bool movesIn = true;
    bool active = true;
    Uint32 wealth = 2;
    std::vector<std::pair<bool, bool>> moveChecks;
    cIVYRBuildingOccupant* movedInto = nullptr;
    cIVYRBuildingOccupant* home = nullptr;
    cIVYROccupant* travelledTo = nullptr;
    cIVYRPylonOccupant* pylon = nullptr;
    // What GetOrCreatePylon hands out.
    cIVYRPylonOccupant* spare = nullptr;
    int pylonsMade = 0;
    int pylonChecks = 0;
    std::vector<bool> pylonActive;
    cKWRefPtr<cKWBitmap> portrait{new cKWBitmap};
};
