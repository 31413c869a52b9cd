#pragma once

#include "render/VYRCurrentView.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWGDriver;
class cIKWString;
class cIVYRLightingManager;
class cIVYRModelDrawable;
class cIVYROccupantFilter;
class cIVYRRenderLayer;
class cVYRCameraControl;
struct cVYRRenderRecord;
class cVYRDrawContext;
class cVYRViewProjection;
class cVYRViewTransform;
struct cVYRScreenShakeParams;

constexpr Uint32 kVYR3DRenderCID = 0xe9c622d8;
constexpr Uint32 kVYR3DRenderIID = 0x681bd529;

// Phases of a render hook: before and after the static view, before and after the dynamic view.
constexpr Uint32 kVYRRenderHookBeforeStatic = 0;
constexpr Uint32 kVYRRenderHookAfterStatic = 2;
constexpr Uint32 kVYRRenderHookBeforeDynamic = 3;
constexpr Uint32 kVYRRenderHookAfterDynamic = 5;

// What a render object's change was: ChangeRenderObject's second argument.
constexpr Uint32 kVYRRenderChangeHighlight = 1;
constexpr Uint32 kVYRRenderChangeRedrawObject = 2;
constexpr Uint32 kVYRRenderChangeRedrawRegion = 3;
constexpr Uint32 kVYRRenderChangeMoved = 4;
constexpr Uint32 kVYRRenderChangeFlags = 5;

// The city renderer: its view objects, its draw context, the render objects it files and the
// render hooks that draw into its frame.
class cIVYR3DRender : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void SetPlaneScale(Sint32 scale) = 0;
    virtual void SetGraphicSystem(cIKWUnknown* system) = 0;
    virtual void SetDriver(cIKWGDriver* driver) = 0;
    // The view objects, without a new reference.
    virtual cVYRViewTransform* GetViewTransform() = 0;
    virtual cIVYRLightingManager* GetSceneLighting() = 0;
    virtual cVYRDrawContext* GetDrawContext() = 0;
    virtual void GetViewSize(Uint32& width, Uint32& height) const = 0;
    virtual void SetViewSize(Uint32 width, Uint32 height) = 0;
    virtual void SetScreenOrigin(Sint32 x, Sint32 y) = 0;
    // Null before one is attached.
    virtual cVYRViewProjection* GetViewProjection() = 0;
    virtual void SetViewProjection(cVYRViewProjection* projection) = 0;
    virtual cVYRCameraControl* GetCameraControl() = 0;
    virtual void SetCameraControl(cVYRCameraControl* camera) = 0;
    // The filter of the occupants the view shows, without a new reference; null when absent.
    virtual cIVYROccupantFilter* GetViewOccupantFilter() = 0;
    virtual void RedrawAll() = 0;
    // The frame; false only while one is in progress.
    virtual bool Draw() = 0;
    virtual bool SaveScreenshot(const char* destination, Uint32 ignored) = 0;
    virtual void UseViewProjection() = 0;
    virtual void UseScreenProjection() = 0;
    virtual void UseScreenMatrix() = 0;

    // Render objects. PrepareObjectChange is false for an object without a record and while
    // its removal is queued.
    virtual bool PrepareObjectChange(cIVYRModelDrawable* object) = 0;
    virtual bool AddRenderObject(cIVYRModelDrawable* object) = 0;
    virtual bool RemoveRenderObject(cIVYRModelDrawable* object) = 0;
    // The object's bounding box changed.
    virtual bool MoveRenderObject(cIVYRModelDrawable* object) = 0;
    virtual bool ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what) = 0;

    // A hook's operation 3 receives the draw context; phases as above, lower orders first.
    virtual bool AddRenderHook(cIVYRRenderLayer* hook, Uint32 phase, Uint32 order) = 0;
    virtual bool RemoveRenderHook(cIVYRRenderLayer* hook) = 0;
    virtual bool IsRenderHook(cIVYRRenderLayer* hook) const = 0;

    // The camera control's.
    virtual bool SetZoom(Sint32 zoom) = 0;
    virtual bool ZoomIn() = 0;
    virtual bool ZoomOut() = 0;
    virtual bool SetRotation(Sint32 rotation) = 0;
    virtual bool RotateNext() = 0;
    virtual bool RotatePrevious() = 0;
    virtual bool SetZoomAndRotation(Sint32 zoom, Sint32 rotation) = 0;

    // Shakes of the whole image; identifier 0 when nothing was added.
    virtual Uint32 AddScreenShake(const cVYRScreenShakeParams& params,
                                  const Float32 (*position)[3]) = 0;
    virtual Uint32 StartScreenShake(Float32 strength, Float32 duration) = 0;
    virtual void StopScreenShake(Uint32 identifier) = 0;
    virtual void GetScreenShakeOffset(Float32& x, Float32& y) const = 0;

    virtual void SetClearColour(const Float32 (&rgba)[4]) = 0;
    virtual void GetClearColour(Float32 (&rgba)[4]) const = 0;
    // Moves the projection by a fraction of a pixel on top of the screen origin and the shake,
    // for frames sampled at several places within their pixels.
    virtual void SetSubPixelOffset(Float32 x, Float32 y) = 0;
    // The picture behind the scene: repeated from the view's top left corner, or, world-anchored,
    // laid in tiles over the ground beyond the city. The renderer keeps a reference. Null leaves
    // no picture; false, with no picture either, without a driver or when the driver cannot
    // take it.
    virtual bool SetBackgroundImage(cIKWBitmap* image, bool worldAnchored) = 0;
    // The picture behind the scene, without a new reference; null when there is none or the
    // background was given as a texture.
    virtual cIKWBitmap* GetBackground(bool& worldAnchored) const = 0;
    virtual bool IsBackingStoreEnabled() const = 0;
    virtual void SetBackingStoreEnabled(bool on) = 0;
    virtual void BeginExternalDrawing() = 0;
    virtual bool EndExternalDrawing() = 0;

    // Picks answer false without a view projection or a terrain view hook; points are world.
    // The fallback meets the ray with the ground plane when the terrain is missed.
    virtual bool PickTerrainAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3],
                                     bool groundPlaneFallback, Sint32 option) = 0;
    virtual bool PickTerrainAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                     Float32 (&out)[3], bool groundPlaneFallback,
                                     Sint32 option) = 0;
    // Outside the city the ray runs along its border, so a point near the edge is still found.
    virtual bool PickGroundAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], Sint32 option) = 0;
    virtual bool PickGroundAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                    Float32 (&out)[3], Sint32 option) = 0;
    // The last object under the pixel whose hit test answers, among those the filter (may be
    // null) accepts; out is null when none is hit.
    virtual bool PickObjectAlongRay(Sint32 x, Sint32 y, const Float32 (&origin)[3],
                                    const Float32 (&direction)[3], cIVYROccupantFilter* filter,
                                    cKWRefPtr<cIVYRModelDrawable>& out) = 0;
    virtual bool PickObjectAtScreen(Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                                    cKWRefPtr<cIVYRModelDrawable>& out) = 0;
    // Whether the box is seen: mode 2 over the whole view, any other within the redraw rectangle.
    virtual bool ProjectRecordBox(const cVYRRenderRecord& record, Sint32 mode) const = 0;
    virtual bool ProjectObjectBox(cIVYRModelDrawable* object, Sint32 mode) const = 0;
    virtual bool IsFogEnabled() const = 0;
    virtual void SetFogEnabled(bool on) = 0;
    virtual bool IsLightingEnabled() const = 0;
    virtual void SetLightingEnabled(bool on) = 0;
    virtual void FormatStatistics(cIKWString& out) const = 0;
    virtual void FormatModelStatistics(cIKWString& out) const = 0;
};
