#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

// The holder that drives an advisor's animation in its window. Only the operations its timed
// kind uses are declared here so far. Waits for advisors/: the advisor view's drawing and
// sounds behind Refresh, SetMood, Tick and Animate, and the timer-service registration of
// SetActive.
class cVYRAdviceHolder
{
public:
    explicit cVYRAdviceHolder(cIKWUnknown* owner) : mOwner(owner) {}
    virtual ~cVYRAdviceHolder() = default;
    cVYRAdviceHolder(const cVYRAdviceHolder&) = delete;
    cVYRAdviceHolder& operator=(const cVYRAdviceHolder&) = delete;

    // Once; keeps a counted reference to the target.
    virtual bool Init(cIKWUnknown* target)
    {
        mTarget = target;
        mInitialised = true;
        return true;
    }
    virtual void SetActive(bool active) { mActive = active; }
    virtual void Refresh(bool) {}
    // 0 to 5.
    virtual void SetMood(Uint32) {}
    // The per-frame update of the advisor view.
    virtual void Tick() {}
    // Advances the advisor animation by the elapsed milliseconds.
    virtual void Animate(Float32) {}

    bool IsInitialised() const { return mInitialised; }
    bool IsActive() const { return mActive; }
    cIKWUnknown* GetTarget() const { return mTarget.get(); }

protected:
    cIKWUnknown* mOwner = nullptr;
    bool mInitialised = false;
    bool mActive = false;
    cKWRefPtr<cIKWUnknown> mTarget;
};
