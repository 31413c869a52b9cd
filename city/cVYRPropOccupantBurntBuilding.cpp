/*
 * Draws a burnt patch as a single textured quad just above the bottom of a building's box.
 * SetFromOccupant copies the box and builds the quad, Init fetches the ground textures, and
 * SetFlagByte adds the patch to the renderer or removes it as the shown flag changes. Draw then
 * needs both the quad and a texture, and does nothing while either is absent. Only the footprint
 * is written by this class's own fields; the quad is derived again from the box after loading.
 */
#include "city/cVYRPropOccupantBurntBuilding.h"

#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cKWPersistResourceKey.h"

#include <algorithm>

namespace
{

constexpr Uint32 kBurntGroundGroup = 0x1abe787d;
constexpr Uint32 kBurntGroundInstance = 0xa9f0e710;
constexpr Uint32 kBurntVertexFormat = 2;
constexpr Uint32 kBurntRepeat = 3;

// Gives 0 for a null texture, a null name list or an empty one; Draw takes 0 to mean that there is
// nothing to bind.
Uint32 BurntTextureName(const cVYRTexture* texture)
{
    return texture && texture->names && texture->nameCount > 0 ? texture->names[0] : 0;
}

} // namespace

cIKWUnknown* cVYRPropOccupantBurntBuilding::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantBurntBuilding());
}

void cVYRPropOccupantBurntBuilding::SetFromOccupant(cIVYROccupant* occupant)
{
    Float32 minimum[3], maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    // The box has to be set before _BuildGroundQuad, which reads it back through GetBoundingBox.
    // The footprint is a separate copy, so a later SetPosition moves the box and leaves the
    // footprint as it was.
    SetBoundingBox(minimum, maximum);
    std::copy_n(minimum, 3, mFootprintMin);
    std::copy_n(maximum, 3, mFootprintMax);
    _BuildGroundQuad();
}

void cVYRPropOccupantBurntBuilding::_BuildGroundQuad()
{
    // The quad is allocated once and overwritten on later calls. Its u and v stay at the zeros
    // make_unique gives them, since Draw sets a texture coordinate projection instead.
    if (!mpGroundQuad)
        mpGroundQuad = std::make_unique<tQuad>();
    Float32 minimum[3], maximum[3];
    GetBoundingBox(minimum, maximum);
    // A box whose bottom is at 20 gets its quad at 20.1.
    const Float32 y = minimum[1] + kQuadLift;
    // The corners run round the rectangle, as the triangle fan in Draw needs: it forms the
    // triangles 0-1-2 and 0-2-3.
    const Float32 corners[4][2] = {{minimum[0], minimum[2]},
                                   {maximum[0], minimum[2]},
                                   {maximum[0], maximum[2]},
                                   {minimum[0], maximum[2]}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        (*mpGroundQuad)[i].x = corners[i][0];
        (*mpGroundQuad)[i].y = y;
        (*mpGroundQuad)[i].z = corners[i][1];
    }
    for (Uint32 axis = 0; axis < 3; ++axis)
        mTextureOrigin[axis] = minimum[axis] * kTextureScale;
}

bool cVYRPropOccupantBurntBuilding::Init()
{
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    cKWRefPtr<cIVYRTextureManager> textures;
    // The flag is set only once the texture manager is found, so an Init without the service
    // leaves the textures to be fetched by a later one.
    if (!mbTexturesFetched &&
        KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
    {
        mbTexturesFetched = true;
        const cKWPersistResourceKey key(kVYRTextureResourceType, kBurntGroundGroup,
                                        kBurntGroundInstance);
        // The five zoom slots are filled from one key. A failed look-up leaves its slot null,
        // which Shutdown and Draw both allow for.
        for (cVYRTexture*& texture : mZoomTextures)
            if (!textures->GetTextureByKey(&key, &texture))
                texture = nullptr;
    }
    // A new patch gets its quad from SetFromOccupant; a restored one has only its box, so the quad
    // is made here.
    if (IsRestored())
        _BuildGroundQuad();
    return true;
}

bool cVYRPropOccupantBurntBuilding::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The base shuts down while the textures and the quad still exist; they are given up
    // afterwards.
    cVYRPropOccupant::Shutdown();
    for (cVYRTexture*& texture : mZoomTextures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    // Cleared along with the slots, so that another Init fetches the textures again.
    mbTexturesFetched = false;
    mpGroundQuad.reset();
    return true;
}

void cVYRPropOccupantBurntBuilding::SetFlagByte(Uint8 value)
{
    const bool shown = (value & kVYROccupantFlagShown) != 0;
    // Compared before the base stores the new byte, while GetFlags still gives the old one.
    // Without a renderer the flag is stored all the same.
    if (shown != ((GetFlags() & kVYROccupantFlagShown) != 0))
        if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        {
            // The renderer refuses a drawable it holds already and one it does not hold.
            cIVYRModelDrawable* drawable = this;
            shown ? render->AddRenderObject(drawable) : render->RemoveRenderObject(drawable);
        }
    cVYROccupant::SetFlagByte(value);
}

void cVYRPropOccupantBurntBuilding::GetWorldBounds(Float32 (&box)[6]) const
{
    Float32 minimum[3], maximum[3];
    GetBoundingBox(minimum, maximum);
    JoinBounds(minimum, maximum, box);
}

Uint32 cVYRPropOccupantBurntBuilding::GetMaterialKey() const
{
    // The key comes from zoom slot 0 whatever the current zoom, while Draw binds the texture of
    // the zoom it is given.
    return BurntTextureName(mZoomTextures[0]);
}

bool cVYRPropOccupantBurntBuilding::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // The range matches the five texture slots: a zoom of 7 uses slot 4 and a zoom of -1 uses slot
    // 0.
    const Uint32 zoom = static_cast<Uint32>(std::clamp(context.zoom, 0, 4));
    const Uint32 name = BurntTextureName(mZoomTextures[zoom]);
    // A pass with nothing to draw also returns true, and leaves the draw state untouched.
    if (pass != 0 || !mpGroundQuad || name == 0 || !context.GetDriver())
        return true;
    context.FetchViewTransform();
    context.ApplyDrawState(cVYRDrawStateBits::BlendedTextured());
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    const Float32 tint[3] = {info.colour[0], info.colour[1], info.colour[2]};
    context.ApplyMaterial(static_cast<cIVYROccupant*>(this), &tint);
    context.BindTexture(name, 0);
    context.SetTextureAddressing(kBurntRepeat, kBurntRepeat, 0);
    // Texture coordinates from the view-space position, a texel a sixteenth of a unit, anchored
    // at the patch's corner: u = k (q.x - p.x), v = -k (q.y - p.y).
    Vec3 p{mTextureOrigin[0], mTextureOrigin[1], mTextureOrigin[2]};
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        view->ProjectWorldPoint(p);
    const Float32 k = kTextureScale;
    const Float32 projection[16] = {k, 0, 0, -k * p.x, 0, -k, 0, k * p.y,
                                    0, 0, k, -k * p.z, 0, 0, 0, 1};
    context.SetTexCoordProjection(projection, 0);
    context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kBurntVertexFormat, 4,
                       mpGroundQuad->data());
    // Texture unit 0 and the tint are in use until the quad is drawn, so they are reset only now.
    context.ResetTextureUnit(0);
    context.RestoreAmbientColour();
    return true;
}

void cVYRPropOccupantBurntBuilding::GetFootprint(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // Until SetFromOccupant or a load fills it, the footprint is inverted, with a minimum of 1
    // above a maximum of 0 on each axis.
    std::copy_n(mFootprintMin, 3, minimum);
    std::copy_n(mFootprintMax, 3, maximum);
}

void cVYRPropOccupantBurntBuilding::GetTextureOrigin(Float32 (&origin)[3]) const
{
    std::copy_n(mTextureOrigin, 3, origin);
}

void cVYRPropOccupantBurntBuilding::WriteFields(cIKWWriteStream& stream)
{
    // Six bare floats, minimum before maximum; ReadFields relies on this order.
    for (Float32 value : mFootprintMin)
        stream.WriteFloat32(value);
    for (Float32 value : mFootprintMax)
        stream.WriteFloat32(value);
}

void cVYRPropOccupantBurntBuilding::ReadFields(cIKWReadStream& stream)
{
    for (Float32& value : mFootprintMin)
        stream.ReadFloat32(&value);
    for (Float32& value : mFootprintMax)
        stream.ReadFloat32(&value);
}
