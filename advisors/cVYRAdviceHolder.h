#pragma once

#include "ui/window/cIKWWinGenHandler.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

// The holder that drives an advisor's animation in its window, and the listener of that face
// window. Only the operations its timed kind uses are declared. Nothing gives the advisor view's
// drawing and sounds, nor a timer registration, so Refresh, SetMood, Tick, Animate and
// SetActive keep their state only.
class cVYRAdviceHolder : public cIKWWinGenHandler
{
public:
    explicit cVYRAdviceHolder(cIKWUnknown* owner) : mOwner(owner) {}
    ~cVYRAdviceHolder() override = default;
    cVYRAdviceHolder(const cVYRAdviceHolder&) = delete;
    cVYRAdviceHolder& operator=(const cVYRAdviceHolder&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!out || (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID))
            return false;
        *out = static_cast<cIKWWinGenHandler*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // A holder that nothing references (one the caller keeps by value) is never deleted here.
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        mRefCount = 0;
        delete this;
        return 0;
    }
    // The face window's messages: nothing of them is taken yet.
    bool HandleMsg(cIKWWinGen*, KWWinMsg*) override { return false; }
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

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
    virtual void SetMood(Uint32 mood) { mMood = mood; }
    // The per-frame update of the advisor view.
    virtual void Tick() {}
    // Advances the advisor animation by the elapsed milliseconds.
    virtual void Animate(Float32) {}

    bool IsInitialised() const { return mInitialised; }
    bool IsActive() const { return mActive; }
    Uint32 GetMood() const { return mMood; }
    cIKWUnknown* GetOwner() const { return mOwner; }
    cIKWUnknown* GetTarget() const { return mTarget.get(); }

protected:
    cIKWUnknown* mOwner = nullptr;
    bool mInitialised = false;
    bool mActive = false;
    Uint32 mMood = 0;
    cKWRefPtr<cIKWUnknown> mTarget;

private:
    Uint32 mRefCount = 0;
};
