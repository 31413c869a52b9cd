#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

class cIKWWin;
class cIVYRModelDrawable;
class cVYRViewProjection;

// Head models: of this type and group, the instance the advisor names for an expression.
constexpr Uint32 kVYRAdvisorHeadModelType = 0x5ad0e817;
constexpr Uint32 kVYRAdvisorHeadModelGroup = 0xbadb57f1;
// The alternative heads lie this far above the plain ones.
constexpr Uint32 kVYRAdvisorAlternativeHeadOffset = 0x100;
// The band of the animation ticks the heads move on.
constexpr Uint32 kVYRAdvisorFaceTickBand = 0xc0;

// 0 neutral, 1 pleased, 2 concerned, 3 alarmed; moods without an expression of their own keep
// their number, which has no heads.
Sint32 VYRAdvisorExpressionOfMood(Sint32 mood);

// The animated head of one advisor in a small window of the advisor panel: the expression
// follows the advisor's mood, and each expression plays its primary animation once or twice
// and then its secondary one, on the animation ticks. It becomes the window's message handler
// to learn of its window and of every draw.
class cVYRAdvisorFaceView : public cIKWWinGenHandler
{
public:
    explicit cVYRAdvisorFaceView(Sint32 advisorId);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    // Active views are on the animation ticks and hold the models of their expression.
    virtual void SetActive(bool on);
    // Pixels taken from the drawing width and used as the head's depth below the top; at the
    // next draw.
    virtual void SetHighlightShift(Sint32 pixels) { mHighlightShift = pixels; }
    virtual void SetMood(Sint32 mood);
    virtual void SetPlacement(Float32 x, Float32 y, Float32 z, Float32 scale);
    virtual void LoadHeadModels(bool on);
    virtual void DrawHead();
    virtual void TickAnimation(Float32 elapsedMs);
    bool DoMessage(cIKWMessage* message);

    Sint32 GetAdvisorID() const { return mAdvisorID; }
    Sint32 GetExpression() const { return mExpression; }
    bool IsActive() const { return mbActive; }
    bool IsAttached() const { return mbAttached; }
    Sint32 GetHighlightShift() const { return mHighlightShift; }
    Uint32 GetPrimaryInstance() const { return mPrimaryInstance; }
    Uint32 GetSecondaryInstance() const { return mSecondaryInstance; }
    cIVYRModelDrawable* GetPrimaryModel() const { return mpPrimary.get(); }
    cIVYRModelDrawable* GetSecondaryModel() const { return mpSecondary.get(); }
    cIVYRModelDrawable* GetCurrentModel() const { return mpCurrent.get(); }
    Sint32 GetLoopCount() const { return mLoopCount; }
    Sint32 GetLoopsBeforeSwitch() const { return mLoopsBeforeSwitch; }
    const KWRect& GetScreenArea() const { return mScreenArea; }
    cVYRViewProjection* GetView() const { return mpView.get(); }
    // The last draw's viewport: x, y from the bottom, width, height.
    const Sint32 (&GetLastViewport() const)[4] { return mLastViewport; }
    Uint32 GetDrawCount() const { return mDrawCount; }

protected:
    ~cVYRAdvisorFaceView() override;

private:
    class cTickTarget final : public cIKWMessageTarget
    {
    public:
        explicit cTickTarget(cVYRAdvisorFaceView& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mOwner.DoMessage(message); }

    private:
        cVYRAdvisorFaceView& mOwner;
    };

    void _AttachWindow(cIKWWinGen* window);
    void _DetachWindow();
    void _OpenWindowToHead();
    void _Restart(const cKWRefPtr<cIVYRModelDrawable>& model);

    Uint32 mRefCount = 0;
    bool mbAttached = false;
    bool mbActive = false;
    Sint32 mExpression = 0;
    Uint32 mPrimaryInstance = 0;
    cKWRefPtr<cIVYRModelDrawable> mpPrimary;
    Uint32 mSecondaryInstance = 0;
    cKWRefPtr<cIVYRModelDrawable> mpSecondary;
    cKWRefPtr<cIVYRModelDrawable> mpCurrent;
    cKWRefPtr<cIKWWinGen> mpWindow;
    KWRect mScreenArea{};
    Uint16 mScreenWidth = 0;
    Uint16 mScreenHeight = 0;
    cKWRefPtr<cVYRViewProjection> mpView;
    Sint32 mAdvisorID = 0;
    Float32 mProjection[16] = {};
    Sint32 mLastFrame = 0;
    Sint32 mLoopCount = 0;
    Sint32 mLoopsBeforeSwitch = 0;
    cPXRandom mRandom;
    Sint32 mHighlightShift = 0;
    Sint32 mLastViewport[4] = {};
    Uint32 mDrawCount = 0;
    cTickTarget mTickTarget{*this};
};
