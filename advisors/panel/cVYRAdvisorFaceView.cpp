/*
 * Draws one advisor's animated 3D head inside a small 2D window and keeps it moving. Window
 * messages drive the drawing: attaching stores the window and builds an orthographic view, and a
 * draw message clears the window where the head goes, renders the head through the 3D driver and
 * invalidates the window again. Animation ticks arrive through the nested tick target and advance
 * the current model, which alternates between a primary and a secondary head. SetMood picks the
 * expression, and LoadHeadModels turns it into those two models, which are held while the view is
 * active.
 */
#include "advisors/panel/cVYRAdvisorFaceView.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWMessage.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRModelResource.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/cVYRViewProjection.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <bit>

namespace
{
constexpr Float32 kFaceDepth = 400.0f;
constexpr Float32 kFaceHeightShare = 0.85f;
// Loops the animation, so that a finished loop shows as the frame going back to 0.
constexpr Uint8 kFaceLoopPlay = 3;

// The model's animation control, for the length of the call.
template <typename tCall>
void FaceAnimate(cIVYRModelDrawable* model, tCall call)
{
    // A successful query hands over a reference, which is given back below through the drawable
    // once the call is done.
    void* raw = nullptr;
    if (!model || !model->QueryInterface(kVYRAnimatedModelIID, &raw) || !raw)
        return;
    auto* animation = static_cast<cIVYRAnimatedModel*>(raw);
    call(*animation);
    animation->GetDrawable()->Release();
}

Uint32 FaceFrame(cIVYRModelDrawable* model)
{
    Uint32 frame = 0;
    FaceAnimate(model, [&frame](cIVYRAnimatedModel& a) { frame = a.GetFrame(); });
    return frame;
}

cKWRefPtr<cIVYRModelDrawable> FaceLoadModel(Uint32 instance)
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    if (!resources)
        return {};
    cKWRefPtr<cIVYRModelResource> resource;
    // The alternative head is tried first and the plain one fills in when it isn't found: instance
    // 0x20 is looked up as 0x120, then as 0x20.
    if (VYRAltHeadsEnabled())
        resources->GetResource(cKWPersistResourceKey(kVYRAdvisorHeadModelType,
                                                     kVYRAdvisorHeadModelGroup,
                                                     instance + kVYRAdvisorAlternativeHeadOffset),
                               kVYRModelResourceIID, resource.AsPPVoid(), 0, 0);
    if (!resource)
        resources->GetResource(
            cKWPersistResourceKey(kVYRAdvisorHeadModelType, kVYRAdvisorHeadModelGroup, instance),
            kVYRModelResourceIID, resource.AsPPVoid(), 0, 0);
    if (!resource)
        return {};
    cKWRefPtr<cIVYRModelDrawable> model = VYRCreateAnimatedDrawable(*resource, 0);
    FaceAnimate(model.get(), [](cIVYRAnimatedModel& a) { a.SetPlayMode(kFaceLoopPlay); });
    return model;
}
} // namespace

// Mood 2 reaches the default and so shares expression 2 with mood 1; mood 4 stays 4, for which
// LoadHeadModels finds no heads.
Sint32 VYRAdvisorExpressionOfMood(Sint32 mood)
{
    switch (mood)
    {
        case 0:
            return 3;
        case 1:
            return 2;
        case 3:
            return 0;
        case 5:
            return 1;
        default:
            return mood;
    }
}

cVYRAdvisorFaceView::cVYRAdvisorFaceView(Sint32 advisorId) : mAdvisorID(advisorId) {}

cVYRAdvisorFaceView::~cVYRAdvisorFaceView()
{
    if (mbActive)
        VYRRemoveAnimationTickTarget(&mTickTarget, kVYRAdvisorFaceTickBand);
}

// Asking for the message target gives the nested tick target, which forwards its counting to the
// view, so a reference through either interface keeps the whole view alive.
bool cVYRAdvisorFaceView::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWWinGenHandlerIID || iid == kKWUnknownIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mTickTarget);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdvisorFaceView::Release()
{
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRAdvisorFaceView::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg)
        return false;
    switch (msg->type)
    {
        case kKWWinGenMsgAttached:
            _AttachWindow(window);
            return true;
        case kKWWinGenMsgDetached:
            _DetachWindow();
            return true;
        case kKWWinGenMsgDrawn:
        {
            if (mpWindow)
                mpWindow->GetWindow()->GetScreenArea(mScreenArea);
            _OpenWindowToHead();
            DrawHead();
            // Drawn again next frame: the window's separate pass keeps this inside the face.
            if (mpWindow)
                mpWindow->GetWindow()->Invalidate();
            return true;
        }
        default:
            return false;
    }
}

void cVYRAdvisorFaceView::_OpenWindowToHead()
{
    // The windows reach the screen as one picture laid over the 3D frame after they have all
    // drawn, so the window's fill would hide the head drawn beneath it: the window is left clear
    // where the head goes, and the head's draw lays the fill behind it.
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    cVYRDrawContext* head = renderer ? renderer->GetDrawContext() : nullptr;
    // The conditions DrawHead checks are tested here too. If one fails, no head will be drawn, and
    // the window keeps its fill instead of being left with a hole.
    cIKW2DDrawContext* context = mpWindow && mpView && mpCurrent && head && head->GetDriver()
                                     ? mpWindow->GetWindow()->GetDrawContext()
                                     : nullptr;
    if (!context)
        return;
    context->PushRenderState();
    context->SetBlendMode(0);
    context->SetModulate(false);
    context->SetColor(0x00000000u);
    // Only as wide as the head's viewport, which a pressed button narrows.
    context->FillRect({0, 0, mScreenArea.right - mScreenArea.left - mHighlightShift,
                       mScreenArea.bottom - mScreenArea.top});
    context->PopRenderState();
}

void cVYRAdvisorFaceView::_AttachWindow(cIKWWinGen* window)
{
    if (mbAttached || !window)
        return;
    mbAttached = true;
    mpWindow = window;
    window->GetWindow()->GetScreenArea(mScreenArea);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
        if (cIKWWin* root = manager->GetMainWindow())
        {
            mScreenWidth = static_cast<Uint16>(root->GetWidth());
            mScreenHeight = static_cast<Uint16>(root->GetHeight());
        }
    mpView.Attach(cVYRViewProjection::New());
    mpView->SetOrthographic(0.0f, static_cast<Float32>(mScreenArea.right - mScreenArea.left), 0.0f,
                            static_cast<Float32>(mScreenArea.bottom - mScreenArea.top), -kFaceDepth,
                            kFaceDepth);
    const Float32* projection = mpView->GetProjectionMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            mProjection[4 * i + j] = projection[4 * j + i];
    // The heads look out of the screen: half a turn about the vertical axis.
    cVYRModelTransform* camera = mpView->GetCameraTransform();
    // Negating x and z and leaving y alone is the half turn. The rotation is edited in place, so
    // its kind flag and serial are updated by hand.
    for (auto& row : camera->rotation)
    {
        row[0] = -row[0];
        row[2] = -row[2];
    }
    camera->kind |= cVYRModelTransform::kRotationSet;
    ++camera->serial;
}

void cVYRAdvisorFaceView::_DetachWindow()
{
    if (!mbAttached)
        return;
    mbAttached = false;
    // Ends the ticks and unloads the models while the view is still whole. SetActive does nothing
    // for an inactive view, so the models are also reset below.
    SetActive(false);
    mpWindow.Reset();
    mpView.Reset();
    mpPrimary.Reset();
    mpSecondary.Reset();
    mpCurrent.Reset();
}

void cVYRAdvisorFaceView::SetActive(bool on)
{
    if (on == mbActive)
        return;
    mbActive = on;
    if (on)
    {
        VYRAddAnimationTickTarget(&mTickTarget, kVYRAdvisorFaceTickBand);
        LoadHeadModels(true);
    }
    else
    {
        VYRRemoveAnimationTickTarget(&mTickTarget, kVYRAdvisorFaceTickBand);
        LoadHeadModels(false);
    }
}

bool cVYRAdvisorFaceView::DoMessage(cIKWMessage* message)
{
    // The elapsed time travels as the raw bits of a float in an integer word, so it is
    // reinterpreted, not converted.
    if (message && message->GetType() == kVYRMessageAnimationTick)
        TickAnimation(std::bit_cast<Float32>(message->GetData(3)));
    return true;
}

void cVYRAdvisorFaceView::SetMood(Sint32 mood)
{
    const Sint32 expression = VYRAdvisorExpressionOfMood(mood);
    // Expressions are compared, not moods: going from mood 1 to mood 2 changes nothing and the
    // animation runs on.
    if (expression == mExpression)
        return;
    mExpression = expression;
    mLoopCount = 0;
    // An inactive view passes false here and just remembers the expression; its heads load when it
    // becomes active.
    LoadHeadModels(mbActive);
}

void cVYRAdvisorFaceView::LoadHeadModels(bool on)
{
    if (!on)
    {
        // Zeroing the instances lets the next load get past the comparison with mPrimaryInstance
        // below.
        mPrimaryInstance = 0;
        mpPrimary.Reset();
        mSecondaryInstance = 0;
        mpSecondary.Reset();
        mpCurrent.Reset();
        return;
    }
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIVYRAdvisor* advisor = system ? system->GetAdvisor(mAdvisorID) : nullptr;
    if (!advisor)
        return;
    // Only the four expressions have heads.
    const bool hasHeads = mExpression >= 0 && mExpression <= 3;
    // The advisor's values 0 to 3 are the primary heads and 4 to 7 the secondary ones: expression
    // 2 uses values 2 and 6. Without heads both are 0, which loads nothing.
    const auto primary =
        hasHeads ? static_cast<Uint32>(advisor->GetHeadValue(static_cast<Uint32>(mExpression))) : 0;
    const auto secondary =
        hasHeads ? static_cast<Uint32>(advisor->GetHeadValue(static_cast<Uint32>(mExpression) + 4))
                 : 0;
    if (primary == mPrimaryInstance)
        return;
    mPrimaryInstance = primary;
    mSecondaryInstance = secondary;
    mpPrimary.Reset();
    mpSecondary.Reset();
    mpCurrent.Reset();
    if (primary != 0)
        mpPrimary = FaceLoadModel(primary);
    if (secondary != 0)
        mpSecondary = FaceLoadModel(secondary);
    mpCurrent = mpPrimary;
    _Restart(mpCurrent);
}

void cVYRAdvisorFaceView::_Restart(const cKWRefPtr<cIVYRModelDrawable>& model)
{
    FaceAnimate(model.get(), [](cIVYRAnimatedModel& a) { a.SetFrame(0); });
}

// Advances the current head and counts its finished loops. At a count of 0 the next finished loop
// starts the primary head and sets the count to 1. With mLoopsBeforeSwitch at 2, the loop after
// that makes the count 2, which switches to the secondary head and puts the count back to 0.
void cVYRAdvisorFaceView::TickAnimation(Float32 elapsedMs)
{
    if (!mpCurrent)
        return;
    FaceAnimate(mpCurrent.get(), [elapsedMs](cIVYRAnimatedModel& a) { a.Tick(elapsedMs); });
    const auto frame = static_cast<Sint32>(FaceFrame(mpCurrent.get()));
    // Frame 0 counts as a finished loop only when the last tick ended on another frame, so a head
    // still resting on 0 after a restart isn't counted.
    if (frame == 0 && mLastFrame != 0)
    {
        if (mLoopCount == 0)
        {
            mLoopCount = 1;
            mpCurrent = mpPrimary;
            _Restart(mpCurrent);
            mLoopsBeforeSwitch = mRandom.Range(1, 3);
        }
        else if (++mLoopCount == mLoopsBeforeSwitch)
        {
            mLoopCount = 0;
            mpCurrent = mpSecondary;
            _Restart(mpCurrent);
        }
    }
    // Read afresh, as the current head may have been replaced or set back to frame 0 above.
    mLastFrame = static_cast<Sint32>(FaceFrame(mpCurrent.get()));
}

void cVYRAdvisorFaceView::SetPlacement(Float32 x, Float32 y, Float32 z, Float32 scale)
{
    if (!mpCurrent)
        return;
    cVYRModelTransform transform;
    mpCurrent->GetTransform(transform);
    // The old placement is dropped in full: the kind is assigned, not merged, and the scale flag
    // is set just when the scale differs from 1.
    transform.SetIdentity();
    transform.translation[0] = x;
    transform.translation[1] = y;
    transform.translation[2] = z;
    transform.kind = cVYRModelTransform::kTranslationSet;
    transform.scale = scale;
    if (scale != 1.0f)
        transform.kind |= cVYRModelTransform::kScaleSet;
    ++transform.serial;
    mpCurrent->SetTransform(transform);
}

void cVYRAdvisorFaceView::DrawHead()
{
    const Sint32 w = mScreenArea.right - mScreenArea.left;
    const Sint32 h = mScreenArea.bottom - mScreenArea.top;
    // With a window 60 wide and 80 high and a shift of 2, the head is placed at x -30 and y -2
    // with a scale of 68.
    SetPlacement(static_cast<Float32>(-(w / 2)), static_cast<Float32>(-mHighlightShift), 0.0f,
                 static_cast<Float32>(h) * kFaceHeightShare);
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    cVYRDrawContext* context = renderer ? renderer->GetDrawContext() : nullptr;
    cIKWGDriver* driver = context ? context->GetDriver() : nullptr;
    // Past this test nothing returns early, so the begin and end of external drawing stay paired
    // and the saved viewport is put back.
    if (!mpView || !mpCurrent || !context || !driver)
        return;
    const Sint32 width = w - mHighlightShift;
    renderer->BeginExternalDrawing();
    Sint32 saved[4] = {};
    driver->GetViewport(saved);
    mLastViewport[0] = mScreenArea.left;
    // The viewport counts y from the bottom of the screen, the window area from the top: with a
    // screen 600 high and a bottom edge at 200, y is 400.
    mLastViewport[1] = static_cast<Sint32>(mScreenHeight) - mScreenArea.bottom;
    mLastViewport[2] = width;
    mLastViewport[3] = h;
    driver->SetViewport(mLastViewport[0], mLastViewport[1], width, h);
    mpView->SetScreenSize(static_cast<Float32>(width), static_cast<Float32>(h));
    context->SetDepthTest(true);
    driver->ClearDepth(1.0);
    // The head is backed by the window's own fill colour, brought from 0..255 to 0..1; without a
    // window it is black.
    Uint8 red = 0, green = 0, blue = 0;
    if (mpWindow)
        mpWindow->GetWindow()->GetFillColorRGB(red, green, blue);
    driver->ClearColor(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                       static_cast<float>(blue) / 255.0f, 1.0f);
    driver->Clear(kKWGDriverClearDepth | kKWGDriverClearColor);
    context->ResetAllTextureUnits();
    cVYRViewProjection* previous = context->GetViewProjection();
    context->SetViewProjection(mpView.get());
    mpCurrent->Draw(*context, 0);
    ++mDrawCount;
    context->SetViewProjection(previous);
    driver->SetViewport(saved[0], saved[1], saved[2], saved[3]);
    renderer->EndExternalDrawing();
}
