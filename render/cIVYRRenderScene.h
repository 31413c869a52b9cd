#pragma once

#include "util/cIKWUnknown.h"

class cIVYRModelDrawable;
struct VYRViewState;

// The interface by which the renderer's scene is stored and read back.
constexpr Uint32 kVYRRenderSceneIID = 0x681bd529;

// Refresh kinds.
constexpr Uint32 kVYRSceneRefreshHighlight = 1;
constexpr Uint32 kVYRSceneRefreshMaterials = 2;
constexpr Uint32 kVYRSceneRefreshGeometry = 5;

// The set of model instances the renderer draws, and the view it draws them in.
class cIVYRRenderScene : public cIKWUnknown
{
public:
    // Null while the view is unknown.
    virtual VYRViewState* GetViewState() = 0;
    // Leaves both unchanged when the size is unknown.
    virtual void GetViewportSize(Uint32& width, Uint32& height) const = 0;
    virtual bool Contains(cIVYRModelDrawable* instance) const = 0;
    // The instance's transform or bounds changed.
    virtual void Update(cIVYRModelDrawable* instance) = 0;
    virtual void Refresh(cIVYRModelDrawable* instance, Uint32 kind) = 0;
    // The three angles the view uses for a zoom and rotation.
    virtual void GetViewAngles(Uint32 zoom, Uint32 rotation, Float32 (&angles)[3]) const = 0;
};
