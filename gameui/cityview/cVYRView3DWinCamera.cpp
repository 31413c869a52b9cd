/*
 * Passes camera requests made through cIVYRViewCamera on to the city view, and answers questions
 * about the view's camera, visible ground, child windows and cursor. The camera object holds only
 * a reference to the view: zoom goes to the view, target and velocity to its camera control, and
 * projection to the renderer's transform, looked up again on each call. Camera control, renderer
 * and transform can each be missing, so methods that need them test first and otherwise answer
 * false, null or a default, or do nothing.
 */
#include "gameui/cityview/cVYRView3DWinCamera.h"

#include "gameui/cityview/cVYRView3DWin.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRRenderLayer.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/cVYRViewTransform.h"
#include "ui/window/KWWinMsg.h"

#include <cmath>

namespace
{

// The renderer's view transform once it has been computed from the camera; null before.
const cVYRViewTransform* _Transform(const cVYRView3DWin& view)
{
    // One null answer covers three cases: no renderer, no transform, and a transform that is not
    // yet valid.
    cIVYR3DRender* render = view.GetRenderer();
    const cVYRViewTransform* transform = render ? render->GetViewTransform() : nullptr;
    return transform && transform->IsValid() ? transform : nullptr;
}

} // namespace

bool cVYRView3DWinCamera::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRViewCamera*>(this);
    // The pointer handed out carries its own reference, which the caller must release; a refused
    // iid leaves out unwritten.
    AddRef();
    return true;
}

Uint32 cVYRView3DWinCamera::GetZoomLevel() const
{
    return mView.GetZoom();
}

void cVYRView3DWinCamera::SetZoom(Uint32 level)
{
    // The cap is applied while the level is still unsigned: 7 becomes 5, and 0xffffffff becomes 5
    // too, where a cast made first would give -1.
    mView.SetZoom(static_cast<Sint32>(std::min<Uint32>(level, 5)));
}

void cVYRView3DWinCamera::GetTarget(Float32 (&point)[3]) const
{
    // Zeroed first, so a view without a camera control reports the origin and not what the array
    // held before.
    point[0] = point[1] = point[2] = 0.0f;
    if (const cVYRCameraControl* camera = mView.GetCameraControl())
    {
        const Vec3& target = camera->GetTarget();
        point[0] = target.x;
        point[1] = target.y;
        point[2] = target.z;
    }
}

void cVYRView3DWinCamera::SetTarget(const Float32 (&point)[3])
{
    if (cVYRCameraControl* camera = mView.GetCameraControl())
        camera->SetTarget({point[0], point[1], point[2]});
}

void cVYRView3DWinCamera::SetVelocity(const Float32 (&velocity)[3])
{
    if (cVYRCameraControl* camera = mView.GetCameraControl())
        camera->SetVelocity({velocity[0], velocity[1], velocity[2]});
}

void cVYRView3DWinCamera::GetScreenSize(Sint32& width, Sint32& height) const
{
    if (const cVYRViewTransform* transform = _Transform(mView))
        return transform->GetScreenSize(width, height);
    width = mView.GetWidth();
    height = mView.GetHeight();
}

bool cVYRView3DWinCamera::ProjectToScreen(const Float32 (&point)[3], Float32 (&screen)[2]) const
{
    const cVYRViewTransform* transform = _Transform(mView);
    if (!transform)
        return false;
    // Projection overwrites its argument, so a copy goes in; screen is written only after the
    // result proves finite.
    Vec3 p{point[0], point[1], point[2]};
    transform->ProjectToScreen(p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    screen[0] = p.x;
    screen[1] = p.y;
    return true;
}

bool cVYRView3DWinCamera::GetGroundPoint(const Float32 (&screen)[2], Float32 (&point)[3]) const
{
    // Tested before rounding, because lround has no defined result for NaN or infinity.
    if (!std::isfinite(screen[0]) || !std::isfinite(screen[1]))
        return false;
    // Rounds to the nearest pixel, halves away from zero: 10.5 picks 11 and -0.5 picks -1.
    return mView.PickWorldPoint(static_cast<Sint32>(std::lround(screen[0])),
                                static_cast<Sint32>(std::lround(screen[1])), point, 0);
}

bool cVYRView3DWinCamera::AddDrawnObject(cIKWUnknown* object, Uint32 first, Uint32 second)
{
    cIVYR3DRender* render = mView.GetRenderer();
    cKWRefPtr<cIVYRRenderLayer> layer;
    if (!render || !object || !object->QueryInterface(kVYRRenderLayerIID, layer.AsPPVoid()))
        return false;
    return render->AddRenderHook(layer.get(), first, second);
}

bool cVYRView3DWinCamera::RemoveDrawnObject(cIKWUnknown* object)
{
    cIVYR3DRender* render = mView.GetRenderer();
    cKWRefPtr<cIVYRRenderLayer> layer;
    if (!render || !object || !object->QueryInterface(kVYRRenderLayerIID, layer.AsPPVoid()))
        return false;
    return render->RemoveRenderHook(layer.get());
}

// The view's answers that come from its camera, its renderer and its windows.

bool cVYRView3DWin::GetCameraPoint(Float32 (&point)[3]) const
{
    if (!mCameraControl)
        return false;
    const Vec3& target = mCameraControl->GetTarget();
    point[0] = target.x;
    point[1] = target.y;
    point[2] = target.z;
    return true;
}

bool cVYRView3DWin::GetVisibleGroundRect(Float32 (&rect)[4]) const
{
    const cVYRViewTransform* transform = _Transform(*this);
    if (!transform)
        return false;
    Vec3 minimum, maximum;
    transform->ComputeGroundCover(true, minimum, maximum);
    // The order is lowest x, lowest z, highest x, highest z; the height y is dropped.
    rect[0] = minimum.x;
    rect[1] = minimum.z;
    rect[2] = maximum.x;
    rect[3] = maximum.z;
    return true;
}

cIVYRViewCamera* cVYRView3DWin::GetCamera() const
{
    if (!mCameraControl)
        return nullptr;
    // Made on first use and kept in mViewCamera, so later calls return the same object. The raw
    // pointer returned adds no reference for the caller.
    if (!mViewCamera)
        mViewCamera = new cVYRView3DWinCamera(const_cast<cVYRView3DWin&>(*this));
    return mViewCamera.get();
}

void cVYRView3DWin::GetChildWindows(std::vector<cVYRViewChildWindow>& out) const
{
    out.clear();
    auto* self = const_cast<cVYRView3DWin*>(this);
    self->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            auto* window = static_cast<cIKWWin*>(child);
            cVYRViewChildWindow entry;
            window->GetArea(entry.rect);
            entry.id = window->GetID();
            entry.visible = window->IsVisible();
            cKWRefPtr<cIKWUnknown> attached;
            entry.hasAttachedObject =
                window->GetAttachedObject(kVYRViewAttachedObjectKey, attached.AsOutParam()) &&
                attached;
            static_cast<std::vector<cVYRViewChildWindow>*>(context)->push_back(entry);
            return true;
        },
        &out);
}

void cVYRView3DWin::SetViewCursor(Uint32 cursorId)
{
    // Remembered even while a tool is active, but shown at once only when there is no input
    // control.
    mViewCursorId = cursorId;
    if (mInputControls.empty())
        _ShowControlCursor(nullptr);
}
