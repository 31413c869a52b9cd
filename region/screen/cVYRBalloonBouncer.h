#pragma once

// Lets the bouncing child of a tile's balloon (0x4A630000) rise and fall inside the balloon in a
// cycle of 1.5 s while the balloon draws, as the message handler of a generic window.

#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <functional>

constexpr Uint32 kVYRBalloonBouncingChild = 0x4A630000;

class cVYRBalloonBouncer final : public cKWRefCountOf<cIKWWinGenHandler>
{
public:
    // Made for counting: the last Release destroys it.
    cVYRBalloonBouncer() { mbHeap = true; }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool HandleMsg(cIKWWinGen*, KWWinMsg*) override { return false; }
    // Attached: the start time and the child; before each draw: the child's place; detached:
    // the child goes. True for attaching and detaching only.
    bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                         std::uintptr_t word2, std::uintptr_t word3) override;

    // Milliseconds; the tick count unless a test gives its own.
    void SetClock(std::function<Uint32()> clock) { mClock = std::move(clock); }
    cIKWWin* GetChild() const { return mpChild.get(); }

private:
    Uint32 _Now() const;

    std::function<Uint32()> mClock;
    Uint32 mStart = 0;
    cKWRefPtr<cIKWWin> mpChild;
};
