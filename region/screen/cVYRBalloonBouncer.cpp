/*
 * Moves one child window of a balloon up and down while the balloon draws. Attaching notes the
 * start time and finds the child, each pre-draw message places it by the time passed, and
 * detaching drops the reference.
 */
#include "region/screen/cVYRBalloonBouncer.h"

#include "region/screen/cVYRRegionView.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/cIKWWinGen.h"
#include "util/PXClock.h"

// A match hands out a reference the caller must release; an unknown id leaves the out pointer
// untouched.
bool cVYRBalloonBouncer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRBalloonBouncer::_Now() const
{
    return mClock ? mClock() : PXTickCount();
}

bool cVYRBalloonBouncer::HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t,
                                         std::uintptr_t, std::uintptr_t)
{
    switch (type)
    {
        case kKWWinGenMsgAttached:
            mStart = _Now();
            // Cleared before the search, so a window without the bouncing child leaves null and
            // later draws move nothing.
            mpChild = nullptr;
            if (cIKWWin* balloon = window ? window->GetWindow() : nullptr)
                mpChild = balloon->GetChildByID(kVYRBalloonBouncingChild);
            return true;
        case kKWWinGenMsgPreDraw:
            if (mpChild)
            {
                cIKWWin* parent = mpChild->GetParent();
                mpChild->MoveTo(0, VYRBalloonBounceOffset(_Now(), mStart,
                                                          parent ? parent->GetHeight() : 0,
                                                          mpChild->GetHeight()));
            }
            return false;
        case kKWWinGenMsgDetached:
            mpChild = nullptr;
            return true;
        default:
            return false;
    }
}
