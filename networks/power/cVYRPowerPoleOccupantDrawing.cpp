// What a pole shows: its model, chosen for the view's zoom and rotation, its foundation and
// skirts, the wires of its owned spans and their water markers, and its place in the renderer.
#include "networks/power/cVYRPowerPoleOccupant.h"

#include "city/cVYROccupantModelManager.h"
#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// Poles draw from one function-static table of textures and wire widths, and each pole keeps its
// own model, base quad and skirts for the zoom and rotation it was last given. Draw compares those
// with the context and calls OnViewChanged when they differ; that reloads the shared textures if
// the zoom is new, then the model, foundation and skirts of this pole. The model is drawn first
// with its own transform, after which the transform is reset for the world-space lists. Wire and
// marker quads are rebuilt from the connection curves on each draw and are not kept. The renderer
// holds the pole only while its shown flag is set, so SetFlagByte adds or removes it when that
// flag changes.
constexpr Uint32 kPowerPoleModelOffsetProperty = 0x4835c6a4;
constexpr Uint32 kPowerPoleWireWidthProperty = 0xe9ac43e7;
constexpr Uint32 kPowerPoleZoomLevels = 5;
constexpr Float32 kPowerPoleDefaultWireWidth = 0.3f;
// Position, colour and one texture coordinate: the 24 bytes of a network vertex.
constexpr Uint32 kPowerPoleVertexFormat = 10;
// Turns horizontal length into the u coordinate: u grows by 1 for every 8 units of wire.
constexpr Float32 kPowerPoleWireTexelsPerUnit = 0.125f;
// A multiplier on the wire width, not a length of its own: at width 0.3 a marker reaches 1.2 units
// from its centre to each side.
constexpr Float32 kPowerPoleMarkerHalfSize = 4.0f;

// The four materials every pole draws with, in the order of the table.
constexpr Uint32 kPowerPoleWireMaterial = cVYRPowerPoleOccupant::kMaterialKey;
constexpr Uint32 kPowerPoleMarkerMaterial = 0xc9af0fcd;
constexpr Uint32 kPowerPoleFoundationMaterial = 0x0912220e;
constexpr Uint32 kPowerPoleSkirtMaterial = 0x08080004;
// The length of this array also sizes the materials table, so a key added here gets its own entry
// and is loaded with the others.
constexpr Uint32 kPowerPoleMaterials[] = {kPowerPoleWireMaterial, kPowerPoleMarkerMaterial,
                                          kPowerPoleFoundationMaterial, kPowerPoleSkirtMaterial};

// Copying an entry copies the bare pointer without adding a reference, so the texture must be
// released by hand, and once only.
struct sPowerPoleMaterial
{
    Uint32 key = 0;
    // Null until a view change loads it, and again if that load fails; drawing then binds texture
    // name 0.
    cVYRTexture* texture = nullptr;
};

// What every pole draws with: the material textures of the last zoom they were loaded for and
// the wire width of each zoom.
struct sPowerPoleDrawData
{
    bool ready = false;
    // Starts at 5, one past the last valid zoom, so the first view change to a zoom from 0 to 4
    // differs from it and loads the textures.
    Sint32 lastZoom = static_cast<Sint32>(kPowerPoleZoomLevels);
    std::array<sPowerPoleMaterial, std::size(kPowerPoleMaterials)> materials{};
    Float32 wireWidths[kPowerPoleZoomLevels] = {};
    Uint32 textureLoads = 0;
};

// The table is built on the first call and lives until the program ends. This accessor does not
// fill it; code that needs the widths or the material keys goes through PowerPoleReadyDrawData.
sPowerPoleDrawData& PowerPoleDrawData()
{
    static sPowerPoleDrawData data;
    return data;
}

void PowerPoleReleaseTextures(sPowerPoleDrawData& data)
{
    for (sPowerPoleMaterial& material : data.materials)
    {
        if (material.texture)
            material.texture->Release();
        // Cleared so that a second call, or a failed reload, cannot release the same reference
        // again.
        material.texture = nullptr;
    }
}

sPowerPoleDrawData& PowerPoleReadyDrawData()
{
    sPowerPoleDrawData& data = PowerPoleDrawData();
    if (data.ready)
        return data;
    // Set before the tuning is read, so a missing exemplar or property leaves the defaults in
    // place and is not looked up again until ReleasePoleDrawData resets the table.
    data.ready = true;
    for (size_t k = 0; k < data.materials.size(); ++k)
        data.materials[k] = {kPowerPoleMaterials[k], nullptr};
    std::fill(std::begin(data.wireWidths), std::end(data.wireWidths), kPowerPoleDefaultWireWidth);
    std::vector<Float32> widths;
    if (cKWRefPtr<cIKWExemplar> tuning = cVYRPowerPoleOccupant::GetTuningExemplar())
        GetPropertyFloat32Array(tuning->GetPropertySet(), kPowerPoleWireWidthProperty, widths);
    // A short list leaves the default for the remaining zooms and a long one is cut at five: {0.5,
    // 0.4} gives 0.5, 0.4, 0.3, 0.3, 0.3.
    for (size_t k = 0; k < widths.size() && k < kPowerPoleZoomLevels; ++k)
        data.wireWidths[k] = widths[k];
    return data;
}

// Gives 0 for an unknown key, a texture that did not load or one without names, so callers need no
// check of their own.
Uint32 PowerPoleTextureName(Uint32 material)
{
    for (const sPowerPoleMaterial& entry : PowerPoleDrawData().materials)
        if (entry.key == material)
            return entry.texture && entry.texture->names && entry.texture->nameCount > 0
                       ? entry.texture->names[0]
                       : 0;
    return 0;
}

const cVYRDrawStateBits& PowerPoleDrawState()
{
    return cVYRDrawStateBits::BlendedTextured();
}

void PowerPoleSetColour(VYRNetworkVertex& vertex, const Float32 (&rgb)[3])
{
    // Clamps first, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes 255.5,
    // cut to 255. Without the clamp a value above 1 would not fit the byte.
    const auto byte = [](Float32 value)
    { return static_cast<Uint8>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    vertex.red = byte(rgb[0]);
    vertex.green = byte(rgb[1]);
    vertex.blue = byte(rgb[2]);
}

// The colour times the scene's light on the list's face, from its first three vertices.
void PowerPoleLightList(VYRUndergroundVertexList& list, const cIVYRLightingManager* lighting,
                        const Float32 (&colour)[3])
{
    // The result always starts from the colour passed in, never from the vertices, so lighting a
    // kept list on every draw does not darken it step by step. This plain colour stays when there
    // is no lighting, fewer than three vertices or a face without area.
    Float32 lit[3] = {colour[0], colour[1], colour[2]};
    if (lighting && list.size() >= 3)
    {
        const VYRNetworkVertex& a = list[0];
        const VYRNetworkVertex& b = list[1];
        const VYRNetworkVertex& c = list[2];
        const Float32 u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const Float32 v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product of the two edges, so the vertex order decides which way the face
        // looks: (0,0,0), (0,0,1), (1,0,1) gives (0,1,0), straight up.
        Float32 normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        const Float32 length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // Three points on one line give a zero normal, which cannot be scaled to unit length.
        if (length > 0.0f)
        {
            for (Float32& value : normal)
                value /= length;
            Uint8 rgb[3] = {255, 255, 255};
            lighting->GetColourBytes(rgb, normal);
            // Scales each channel by the light: a colour of 1.0 under a light byte of 128 becomes
            // about 0.502.
            for (Uint32 k = 0; k < 3; ++k)
                lit[k] = colour[k] * static_cast<Float32>(rgb[k]) / 255.0f;
        }
    }
    for (VYRNetworkVertex& vertex : list)
        PowerPoleSetColour(vertex, lit);
}

void PowerPoleDrawList(cVYRDrawContext& context, Uint32 material, Uint32 primitive,
                       const VYRUndergroundVertexList& list)
{
    if (list.empty())
        return;
    context.BindTexture(PowerPoleTextureName(material), 0);
    context.DrawArrays(primitive, kPowerPoleVertexFormat, static_cast<Uint32>(list.size()),
                       list.data());
}

} // namespace

void cVYRPowerPoleOccupant::ReleasePoleDrawData()
{
    sPowerPoleDrawData& data = PowerPoleDrawData();
    // The textures must go before the table is overwritten, since the assignment below would lose
    // the pointers without releasing them. The fresh table is not ready and has no valid zoom, so
    // the next use reads the tuning again and the next view change reloads the textures.
    PowerPoleReleaseTextures(data);
    data = sPowerPoleDrawData();
}

Uint32 cVYRPowerPoleOccupant::GetMaterialTextureLoads()
{
    return PowerPoleDrawData().textureLoads;
}

Float32 cVYRPowerPoleOccupant::GetWireWidth(Sint32 zoom)
{
    const sPowerPoleDrawData& data = PowerPoleReadyDrawData();
    // An out-of-range zoom gives width 0, for which BuildWireQuads makes no quads.
    return zoom >= 0 && zoom < static_cast<Sint32>(kPowerPoleZoomLevels) ? data.wireWidths[zoom]
                                                                         : 0.0f;
}

void cVYRPowerPoleOccupant::_LoadModel()
{
    cKWPersistResourceKey key(kVYRModelResourceType, kVYRModelResourceGroup, 0);
    cIKWExemplar* exemplar = GetExemplar();
    if (exemplar)
        GetPropertyResourceKey(exemplar->GetPropertySet(), kModelKeyProperty, key);
    // The instance for the zoom and rotation, as every occupant's exemplar gives it.
    // The model lookup has no straight-pole choice, so the exemplar's key is taken.
    key.instance = cVYROccupantModelManager::SelectFirstModelKey(this, std::max(mZoom, 0),
                                                                 std::max(mRotation, 0));
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cKWRefPtr<cIVYRModelResource> model;
    // Each failure up to here returns before the current model is touched, so a pole that already
    // has one keeps it.
    if (key.instance == 0 || !resources ||
        !resources->GetResource(key, kVYRModelResourceIID, model.AsPPVoid(), 0, 0) || !model)
        return;
    cKWRefPtr<cIVYRModelDrawable> instance = VYRCreateAnimatedDrawable(*model, 0);
    if (!instance)
        return;
    _DropModel();
    mpModel = instance;
    // Places the model before the rotation is set; the transform is read back afterwards, so the
    // translation written here survives the SetTransform at the end.
    _PlaceModel();
    mpModel->SetAssociatedObject(static_cast<cIVYROccupant*>(this));
    cVYRModelTransform transform;
    mpModel->GetTransform(transform);
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // The model turns by the opposite of the view's yaw about the vertical axis. Without a view
    // the angle is 0 and the matrix is the identity.
    const Float32 angle = view ? -view->yaw : 0.0f;
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    const Float32 rotation[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
    mpModel->SetTransform(transform);
}

void cVYRPowerPoleOccupant::_DropModel()
{
    // The link back to the pole is cut before the reference is dropped, so a model still held
    // elsewhere does not keep pointing at this pole.
    if (mpModel)
        mpModel->SetAssociatedObject(nullptr);
    mpModel = nullptr;
}

void cVYRPowerPoleOccupant::_WiresChanged()
{
    // The bounds are marked stale even while the pole is hidden; the renderer is told only about a
    // pole that it holds.
    mbBoundsDirty = true;
    if (!TestFlags(kVYROccupantFlagShown))
        return;
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        render->MoveRenderObject(this);
}

void cVYRPowerPoleOccupant::_PlaceModel()
{
    if (!mpModel)
        return;
    std::vector<Float32> offset;
    if (cIKWExemplar* exemplar = GetExemplar())
        GetPropertyFloat32Array(exemplar->GetPropertySet(), kPowerPoleModelOffsetProperty, offset);
    // A missing property becomes a zero offset and a short one is padded with zeros: position (10,
    // 5, 20) with offset {0, 1} places the model at (10, 6, 20).
    offset.resize(3, 0.0f);
    cVYRModelTransform transform;
    mpModel->GetTransform(transform);
    for (Uint32 axis = 0; axis < 3; ++axis)
        transform.translation[axis] = mPosition[axis] + offset[axis];
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
    mpModel->SetTransform(transform);
}

// Refreshes the translation on every call. With a null array it stops there; otherwise it appends
// the pole with an added reference, which passes to the holder of the array.
void cVYRPowerPoleOccupant::AddRenderObject(cIVYRModelDrawable** array, Uint32& count)
{
    std::copy(std::begin(mPosition), std::end(mPosition), mTransform.translation);
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    if (!array)
        return;
    cIVYRModelDrawable* self = this;
    self->AddRef();
    array[count++] = self;
}

void cVYRPowerPoleOccupant::OnViewChanged(Sint32 zoom, Sint32 rotation)
{
    sPowerPoleDrawData& data = PowerPoleReadyDrawData();
    // The textures depend on the zoom alone, so a change of rotation skips this block and rebuilds
    // only what belongs to the pole.
    if (data.lastZoom != zoom)
    {
        // One reload serves every pole: the table is shared.
        data.lastZoom = zoom;
        PowerPoleReleaseTextures(data);
        auto* textures = KWGetCachedService<cIVYRTextureManager, kVYRTextureManagerServiceID,
                                            kVYRTextureManagerIID>();
        for (sPowerPoleMaterial& material : data.materials)
        {
            const cKWPersistResourceKey key(kVYRTextureResourceType, kVYRDefaultTextureGroup,
                                            material.key);
            if (textures && !textures->GetTextureByKey(&key, &material.texture))
                material.texture = nullptr;
        }
        ++data.textureLoads;
    }
    mRotation = rotation;
    mZoom = zoom;
    // Dropped before loading, so a model for the previous view is not left showing if the load
    // finds none. The new zoom and rotation must already be stored, as _LoadModel selects by them.
    _DropModel();
    _LoadModel();
    _BuildBase();
    _BuildSkirts();
}

void cVYRPowerPoleOccupant::SetFlagByte(Uint8 value)
{
    // Read before the base call replaces the flags; afterwards the old state would be lost and no
    // change could be seen.
    const bool was = TestFlags(kVYROccupantFlagShown);
    const bool is = (value & kVYROccupantFlagShown) != 0;
    cVYROccupant::SetFlagByte(value);
    cIVYR3DRender* render = was != is ? VYRGetCurrent3DRender() : nullptr;
    if (!render)
        return;
    cIVYRModelDrawable* self = this;
    if (is)
    {
        // Its translation follows the pole, as every collection of its render object sets it.
        Uint32 count = 0;
        AddRenderObject(nullptr, count);
        render->AddRenderObject(self);
    }
    else
        render->RemoveRenderObject(self);
}

bool cVYRPowerPoleOccupant::Draw(cVYRDrawContext& context, Uint32 highlighted)
{
    // A pole that has no model, such as one just read from a record, builds its parts here from
    // its stored zoom and rotation.
    if (!mpModel)
    {
        _LoadModel();
        _BuildBase();
        _BuildSkirts();
    }
    if (!context.GetDriver())
        return true;
    const sPowerPoleDrawData& data = PowerPoleReadyDrawData();
    Float32 colour[3] = {1.0f, 1.0f, 1.0f};
    if (highlighted)
        if (const Float32* rgba = context.GetPaletteColour(mHighlightIndex))
            std::copy_n(rgba, 3, colour);
    if (data.lastZoom != context.zoom || mZoom != context.zoom || mRotation != context.rotation)
        OnViewChanged(context.zoom, context.rotation);
    if (mpModel)
    {
        cVYRModelDrawInfo info;
        mpModel->GetDrawInfo(info);
        // Only the highlight bits are taken from the pole; the other bits keep the model's own
        // setting.
        info.bits = static_cast<Uint8>((info.bits & ~cVYRModelDrawInfo::kHighlightSet) |
                                       (mHighlightFlags & cVYRModelDrawInfo::kHighlightSet));
        info.highlight = mHighlightIndex;
        mpModel->SetDrawInfo(info);
        mpModel->Draw(context, highlighted);
    }
    // The foundation, the skirts and the wires are kept in world space.
    context.SetModelTransform(cVYRModelTransform());
    context.FetchViewTransform();
    context.ApplyDrawState(PowerPoleDrawState());
    const cIVYRLightingManager* lighting = context.GetLighting();
    PowerPoleLightList(mBaseQuad, lighting, colour);
    PowerPoleDrawList(context, kPowerPoleFoundationMaterial, kKWGDriverPrimitive_Quads, mBaseQuad);
    for (VYRUndergroundVertexList& skirt : mSkirts)
    {
        PowerPoleLightList(skirt, lighting, colour);
        PowerPoleDrawList(context, kPowerPoleSkirtMaterial, kKWGDriverPrimitive_Quads, skirt);
    }
    VYRUndergroundVertexList wires;
    VYRUndergroundVertexList markers;
    // The wires and markers take the colour as it is, without the scene's light that the
    // foundation and skirts get.
    BuildWireQuads(GetWireWidth(mZoom), colour, wires, markers);
    PowerPoleDrawList(context, kPowerPoleWireMaterial, kKWGDriverPrimitive_Quads, wires);
    PowerPoleDrawList(context, kPowerPoleMarkerMaterial, kKWGDriverPrimitive_Quads, markers);
    context.ResetTextureUnit(0);
    return true;
}

void cVYRPowerPoleOccupant::BuildWireQuads(Float32 width, const Float32 (&colour)[3],
                                           VYRUndergroundVertexList& wires,
                                           VYRUndergroundVertexList& markers) const
{
    // Written as a negated test so that a NaN width is refused along with zero and negative ones.
    if (!(width > 0.0f))
        return;
    const auto vertex = [&colour](Float32 x, Float32 y, Float32 z, Float32 u, Float32 v)
    {
        VYRNetworkVertex made = VYRMakeUndergroundVertex(x, y, z, u, v, 0xff);
        PowerPoleSetColour(made, colour);
        return made;
    };
    for (const sConnection& connection : mConnections)
    {
        if (!connection.owner)
            continue;
        for (const sCurve& curve : connection.wireCurves)
            for (size_t k = 0; k + 1 < curve.size(); ++k)
            {
                const sPoint& p = curve[k];
                const sPoint& q = curve[k + 1];
                const Float32 dx = q.x - p.x;
                const Float32 dz = q.z - p.z;
                const Float32 length = std::sqrt(dx * dx + dz * dz);
                // A segment straight up has no side to widen to.
                if (!(length > 0.0f))
                    continue;
                // The horizontal side vector, scaled to the width. For width 0.3 and a segment
                // running 10 units along z, nx is 0.3 and nz is 0, so the strip spans 0.6 units
                // across x and u ends at 1.25.
                const Float32 nx = dz * width / length;
                const Float32 nz = -dx * width / length;
                const Float32 u = length * kPowerPoleWireTexelsPerUnit;
                wires.push_back(vertex(p.x - nx, p.y, p.z - nz, 0, 0));
                wires.push_back(vertex(p.x + nx, p.y, p.z + nz, 0, 1));
                wires.push_back(vertex(q.x + nx, q.y, q.z + nz, u, 1));
                wires.push_back(vertex(q.x - nx, q.y, q.z - nz, u, 0));
            }
        const Float32 half = kPowerPoleMarkerHalfSize * width;
        for (const sCurve& curve : connection.markerCurves)
            for (size_t k = 0; k + 1 < curve.size(); ++k)
            {
                const sPoint& p = curve[k];
                markers.push_back(vertex(p.x - half, p.y, p.z - half, 0, 0));
                markers.push_back(vertex(p.x - half, p.y, p.z + half, 0, 1));
                markers.push_back(vertex(p.x + half, p.y, p.z + half, 1, 1));
                markers.push_back(vertex(p.x + half, p.y, p.z - half, 1, 0));
            }
    }
}
