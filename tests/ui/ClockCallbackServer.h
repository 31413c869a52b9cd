/*
 * Keeps a list of callbacks with their due times in nanoseconds and makes the calls on whichever
 * thread calls RunDue. Register stamps the due time from the clock source, so moving the clock
 * runs nothing by itself: a test moves it and then calls RunDue.
 */
#pragma once

// A callback server timed by the program clock, which a test sets by hand: RunDue makes the
// calls whose time has come, in order, as the timer thread would.
#include "framework/cIKWCallbackServer.h"
#include "framework/cKWSystemService.h"
#include "util/PXClock.h"

#include <algorithm>
#include <vector>

class cClockCallbackServer : public cKWSystemService, public cIKWCallbackServer
{
public:
    cClockCallbackServer() : cKWSystemService(kKWCallbackSysServiceID, 0) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWCallbackServerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWCallbackServer*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool repeat, bool) override
    {
        // A target has at most one entry, so registering it again replaces the old period and
        // restarts the wait.
        Unregister(target);
        // A period of 0 counts as 1 ms. With 0 a repeating entry would stay due and RunDue would
        // never return. Widening comes before the multiplication because 5000 ms is already
        // 5000000000 ns, too much for 32 bits.
        const Uint64 period = Uint64(std::max<Uint32>(periodMs, 1)) * 1000000u;
        entries.push_back({target, _Now() + period, period, repeat});
        return true;
    }
    bool Unregister(cIKWCallbackTarget* target) override
    {
        // An unknown target is no error, which lets Register call this without looking first.
        std::erase_if(entries, [&](const sEntry& e) { return e.target == target; });
        return true;
    }
    void RunMainThreadCalls() override {}
    bool SetTimerResolution(Uint32) override { return true; }
    Uint32 GetTimerResolution() const override { return 1; }

    void RunDue()
    {
        for (;;)
        {
            // The clock is read again on each pass, so a callback that moves it forward can make
            // more entries due within the same RunDue.
            const Uint64 now = _Now();
            auto next =
                std::min_element(entries.begin(), entries.end(),
                                 [](const sEntry& a, const sEntry& b) { return a.due < b.due; });
            if (next == entries.end() || next->due > now)
                return;
            // The target is copied and the entry brought up to date before the call, because
            // OnCallbackDue may register or unregister. That changes the vector and would leave
            // next dangling.
            cIKWCallbackTarget* target = next->target;
            if (next->repeat)
                next->due += next->period;
            else
                entries.erase(next);
            target->OnCallbackDue();
        }
    }

    struct sEntry
    {
        // A plain pointer without a reference: the target must be unregistered before it is
        // destroyed.
        cIKWCallbackTarget* target;
        Uint64 due;
        Uint64 period;
        bool repeat;
    };
    std::vector<sEntry> entries;

private:
    static Uint64 _Now() { return PXGetClockSource().GetMonotonicNanoseconds(); }
};
