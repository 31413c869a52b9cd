/*
 * Gives the city view its disaster and dispatch tools and measures how far a projected point lies
 * from a given pixel. A disaster tool is made only when its exemplar can be fetched and holds one
 * of the two effect properties; otherwise the view keeps the control it had. In both disaster
 * branches the tool is pushed first and given its effects and value afterwards.
 */
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/tools/cVYRDisasterTool.h"
#include "gameui/tools/cVYRDispatchTool.h"
#include "render/cIVYR3DRender.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXString.h"

#include <cmath>

namespace
{

// The disaster exemplars, by disaster id.
constexpr Uint32 kDisasterExemplarType = 0x6534284a;
constexpr Uint32 kDisasterExemplarGroup = 0x29b6c670;
// The exemplar's optional value, its effect name and its effect-id switch.
constexpr Uint32 kDisasterValueProperty = 0x4a08c701;
constexpr Uint32 kDisasterEffectNameProperty = 0x4a08c700;
constexpr Uint32 kDisasterEffectIdProperty = 0x4a08c702;

} // namespace

void cVYRView3DWin::SelectDisasterTool(Uint32 disasterId)
{
    // No special disaster tool exists, so 0xa9de8784 is looked up as any other disaster.
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource({kDisasterExemplarType, kDisasterExemplarGroup, disasterId},
                                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    Uint32 value = 0;
    // hasValue keeps a missing property apart from a stored 0, so a tool without one keeps its own
    // value.
    const bool hasValue = GetPropertyUint32(set, kDisasterValueProperty, value);
    cPXString name;
    Uint32 byId = 0;
    cKWRefPtr<cVYRDisasterTool> tool;
    // The effect name wins when the exemplar has both properties. With neither, tool stays null
    // and nothing is pushed.
    if (GetPropertyString(set, kDisasterEffectNameProperty, name))
    {
        tool = new cVYRDisasterTool(disasterId);
        PushInputControl(tool.get(), 2);
        tool->SetEffectsByName(name.c_str());
    }
    else if (GetPropertyUint32(set, kDisasterEffectIdProperty, byId))
    {
        tool = new cVYRDisasterTool(disasterId);
        PushInputControl(tool.get(), 2);
        tool->SetEffectsByID(disasterId);
    }
    if (tool && hasValue)
        tool->SetDisasterValue(value);
}

void cVYRView3DWin::PushDispatchTool(Uint32 dispatchKind)
{
    const cKWRefPtr<cVYRViewInputControl> tool(new cVYRDispatchTool(dispatchKind));
    PushInputControl(tool.get(), 2);
}

// out is written only when the result is true.
bool cVYRView3DWin::GetPickOffset(const Float32 (&point)[3], Sint32 x, Sint32 y,
                                  Sint32 (&out)[2]) const
{
    cVYRViewTransform* transform = mRenderer ? mRenderer->GetViewTransform() : nullptr;
    if (!transform || !transform->IsValid())
        return false;
    Vec3 screen{point[0], point[1], point[2]};
    transform->ProjectToScreen(screen);
    const Float32 dx = screen.x - static_cast<Float32>(x);
    const Float32 dy = screen.y - static_cast<Float32>(y);
    // A point behind the camera or far off the screen has no offset to keep.
    constexpr Float32 kFar = 1.0e6f;
    // The test is negated so that NaN, which fails every comparison, is refused too. The bound
    // also keeps the casts below within Sint32.
    if (!(std::fabs(dx) < kFar && std::fabs(dy) < kFar))
        return false;
    // The casts cut toward zero: 12.7 gives 12 and -3.9 gives -3.
    out[0] = static_cast<Sint32>(dx);
    out[1] = static_cast<Sint32>(dy);
    return true;
}
