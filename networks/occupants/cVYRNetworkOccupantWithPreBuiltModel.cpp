/*
 * A network piece that shows one or two ready-made models in place of a drawn surface, and lays a
 * decal on the terrain below. The corners give two planes that answer for height and normal.
 * GetRenderObjects makes the models for a view, and _ShowModels adds them to the renderer or takes
 * them off. Changes of flags, detail, lighting or visual state end in UpdateTerrainDecal, which
 * alone decides whether a decal is built or removed. The record wraps that of the base piece.
 */
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRTerrainDecalLayers.h"
#include "city/cVYROccupantModelManager.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkManager.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRModelResource.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWPropertyHolder.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kPreBuiltCellSize = 16.0f;
constexpr Uint8 kPreBuiltRenderModeCleared = 0x10;
constexpr Uint8 kPreBuiltRenderModeSet = 0x40;
constexpr Uint8 kPreBuiltDecalFlags = kVYROccupantFlagFiled | kVYROccupantFlagVisible;
constexpr Float32 kPreBuiltNearGroundHeight = 8.0f;
constexpr Float32 kPreBuiltNearGroundSpread = 5.8f;
// Old records carry this many words after the model offset; Read skips them.
constexpr Uint32 kPreBuiltOldSkippedWords = 6;
constexpr Float32 kPreBuiltQuarterTurn = 0.25f;

// The renderer's visual-state switch: its scene lighting at night.
bool PreBuiltIsNight()
{
    // With no scene lighting it counts as day.
    const cIVYRLightingManager* lighting = VYRGetSceneLighting();
    return lighting && lighting->IsNight();
}

} // namespace

cVYRNetworkOccupantWithPreBuiltModel::cVYRNetworkOccupantWithPreBuiltModel()
{
    mNetworkFlags |= kVYRNetworkFlagPreBuiltModel;
}

cVYRNetworkOccupantWithPreBuiltModel::~cVYRNetworkOccupantWithPreBuiltModel() = default;

cIKWUnknown* cVYRNetworkOccupantWithPreBuiltModel::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRNetworkOccupantWithPreBuiltModel());
}

cIVYROccupant* cVYRNetworkOccupantWithPreBuiltModel::CreatePreBuiltOccupant()
{
    return new cVYRNetworkOccupantWithPreBuiltModel();
}

// Answers its own class id with the network occupant interface, not with a pointer to this class.
// The added reference is the caller's to release.
bool cVYRNetworkOccupantWithPreBuiltModel::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRNetworkPreBuiltOccupantCID)
        return cVYRNetworkOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkOccupantWithPreBuiltModel::Init()
{
    if (IsInitialized())
        return true;
    if (!cVYRNetworkOccupant::Init())
        return false;
    // Clears one bit and sets another, keeping the rest: 0x30 becomes 0x60.
    _SetRenderMode((GetRenderMode() & ~kPreBuiltRenderModeCleared) | kPreBuiltRenderModeSet);
    SetVisualState(PreBuiltIsNight());
    ComputeSurfaceTriangles();
    return true;
}

bool cVYRNetworkOccupantWithPreBuiltModel::InitWithCorners(const Float32 (&corners)[4][3])
{
    if (!cVYRNetworkOccupant::InitWithCorners(corners))
        return false;
    // The corners arrive after the initialise; the surface follows them.
    ComputeSurfaceTriangles();
    return true;
}

bool cVYRNetworkOccupantWithPreBuiltModel::Shutdown()
{
    // A piece shut down without leaving the city first still takes its decal off the terrain.
    _RemoveDecal();
    if (!IsInitialized())
        return true;
    // The models must leave the renderer while the members still name them; after the resets there
    // would be nothing to take off.
    _ShowModels(false);
    mpMainModel.Reset();
    mpExtraModel.Reset();
    return cVYRNetworkOccupant::Shutdown();
}

// The exemplar is not a field: it is the parent of the piece's property holder, put there by
// SetPreBuiltModel. The result is null if the holder cannot inherit.
cIKWExemplar* cVYRNetworkOccupantWithPreBuiltModel::GetExemplar() const
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    auto* self = const_cast<cVYRNetworkOccupantWithPreBuiltModel*>(this);
    if (!self->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                   holder.AsPPVoid()))
        return nullptr;
    return holder->GetParent();
}

void cVYRNetworkOccupantWithPreBuiltModel::SetPreBuiltModel(cIKWExemplar* exemplar,
                                                            Uint8 orientation,
                                                            const Float32 (&offset)[3])
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    // As parent, the exemplar supplies the properties that the piece does not set itself.
    if (GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()))
        holder->SetParent(exemplar);
    SetOrientation(orientation);
    std::copy_n(offset, 3, mModelOffset);
    // Follows the new offset, so it has to come after the copy.
    _RecomputeBounds();
    // The presence of the property counts, not its value.
    if (exemplar && !exemplar->GetPropertySet()->HasProperty(kVYRPropPreBuiltKeepsShape))
        SetPropertyUint32(GetPropertyHolder(), kVYRPropPreBuiltFitted, 1);
}

// Stores the values only; the next GetRenderObjects makes the model. An id of 0 means no extra
// model, and the offset is added to that of the main one.
void cVYRNetworkOccupantWithPreBuiltModel::SetExtraModel(Uint32 id, Float32 yaw, Float32 x,
                                                         Float32 y, Float32 z)
{
    mExtraModelId = id;
    mExtraModelYaw = yaw;
    mExtraModelOffset[0] = x;
    mExtraModelOffset[1] = y;
    mExtraModelOffset[2] = z;
}

// Takes effect when a decal is next built. With an id of 0 the decal uses the piece's own texture
// and orientation.
void cVYRNetworkOccupantWithPreBuiltModel::SetDecalTexture(Uint32 id, Uint8 orientation)
{
    mDecalTextureId = id;
    mDecalOrientation = orientation;
}

// Describes each half of the cell as a plane around the centre: slope along x, slope along z, and
// an offset from the centre height. It has to run again whenever the corners change. Heights 10,
// 10, 14, 14 with a centre of 12 give both halves a slope of 0.25 along x, 0 along z and offset 0.
void cVYRNetworkOccupantWithPreBuiltModel::ComputeSurfaceTriangles()
{
    Float32 c[4];
    GetCornerHeights(c);
    Float32 center[3];
    GetCenter(center);
    const Float32 h = center[1];
    constexpr Float32 kPerUnit = 1.0f / kPreBuiltCellSize;
    if (HasAllFlags(kVYRNetworkFlagSplitOtherDiagonal))
    {
        // Both planes contain the diagonal from 1 to 3, so its middle gives them a common offset.
        const Float32 offset = (c[1] + c[3]) / 2 - h;
        mTriangleA = {(c[3] - c[0]) * kPerUnit, (c[1] - c[0]) * kPerUnit, offset};
        mTriangleB = {(c[2] - c[1]) * kPerUnit, (c[2] - c[3]) * kPerUnit, offset};
    }
    else
    {
        // Here the shared edge runs from 0 to 2. Triangle A holds corner 1 and triangle B corner
        // 3.
        const Float32 offset = (c[0] + c[2]) / 2 - h;
        mTriangleA = {(c[2] - c[1]) * kPerUnit, (c[1] - c[0]) * kPerUnit, offset};
        mTriangleB = {(c[3] - c[0]) * kPerUnit, (c[2] - c[3]) * kPerUnit, offset};
    }
}

const cVYRNetworkOccupantWithPreBuiltModel::sSurfaceTriangle&
cVYRNetworkOccupantWithPreBuiltModel::_TriangleAt(Float32 u, Float32 v) const
{
    // The coordinates count from the cell centre, and the sign tells the side of the diagonal.
    // With the usual split, (-4, 4) gives -8 and so triangle A. A point on the diagonal goes to B,
    // where both planes have the same height.
    const Float32 t = HasAllFlags(kVYRNetworkFlagSplitOtherDiagonal) ? u + v : u - v;
    return t < 0 ? mTriangleA : mTriangleB;
}

Float32 cVYRNetworkOccupantWithPreBuiltModel::GetHeightAt(Float32 x, Float32 z) const
{
    Float32 center[3];
    GetCenter(center);
    const Float32 dx = x - center[0];
    const Float32 dz = z - center[2];
    const sSurfaceTriangle& triangle = _TriangleAt(dx, dz);
    return triangle.slopeX * dx + triangle.slopeZ * dz + triangle.offset + center[1];
}

// The normal is not of unit length: a slope of 0.25 along x gives (-0.25, 1, 0).
void cVYRNetworkOccupantWithPreBuiltModel::GetNormalAt(Float32 x, Float32 z,
                                                       Float32 (&normal)[3]) const
{
    Float32 center[3];
    GetCenter(center);
    const sSurfaceTriangle& triangle = _TriangleAt(x - center[0], z - center[2]);
    normal[0] = -triangle.slopeX;
    normal[1] = 1.0f;
    normal[2] = -triangle.slopeZ;
}

// Lifts a point of the model by the height of the surface under it. x and z stay as they are; the
// turned copies serve just to find the place in the cell.
void cVYRNetworkOccupantWithPreBuiltModel::OnModelParam(Float32 (&point)[3]) const
{
    const Float32 x = point[0], z = point[2];
    Float32 u = x, v = z;
    // Turns the point by the piece's orientation: (3, 5) with orientation 1 becomes (-5, 3), and a
    // mirror then makes it (5, 3).
    switch (GetOrientation() & 3)
    {
        case 1:
            u = -z;
            v = x;
            break;
        case 2:
            u = -x;
            v = -z;
            break;
        case 3:
            u = z;
            v = -x;
            break;
        default:
            break;
    }
    if (IsMirrored())
        u = -u;
    // The shift is in cell axes, so it has to come after the turn and the mirror.
    if (GetCustomPathId() != 0)
    {
        u += static_cast<Float32>(GetCustomPathParamA());
        v += static_cast<Float32>(GetCustomPathParamB());
    }
    const sSurfaceTriangle& triangle = _TriangleAt(u, v);
    // The centre height is left out, since _MakeModel already puts it into the model's position.
    point[1] += triangle.slopeX * u + triangle.slopeZ * v + triangle.offset;
}

// Makes new models for the view and appends them to the list after what the base adds. Without an
// exemplar or a model key the piece adds none of its own.
void cVYRNetworkOccupantWithPreBuiltModel::GetRenderObjects(Uint32 view, Uint32 b,
                                                            cIVYRRenderObject** list, Uint32 d,
                                                            Uint32& count)
{
    cVYRNetworkOccupant::GetRenderObjects(view, b, list, d, count);
    if (!GetExemplar())
        return;
    // The models made here replace the ones the renderer may hold.
    const bool shown = TestFlags(kVYROccupantFlagShown);
    // The old models have to go before the members are overwritten, or the renderer would keep
    // models that the piece can no longer take off.
    if (shown)
        _ShowModels(false);
    const Uint32 instance = cVYROccupantModelManager::SelectFirstModelKey(
        this, static_cast<Sint32>(view), GetRotation() & 3);
    mMainModelKey.Set(kVYRModelResourceType, kVYRModelResourceGroup, instance);
    mExtraModelKey.Set(kVYRModelResourceType, kVYRModelResourceGroup, 0);
    if (instance == 0)
        return;
    // The renderer gives no angle for a view: without the view-yaw the model keeps its heading.
    Float32 yaw = 0.0f;
    // The model turns against the view's yaw if the exemplar has this property.
    if (GetExemplar()->GetPropertySet()->HasProperty(kVYRPropPreBuiltViewYaw))
        if (const cVYRViewTransform* current = VYRGetCurrentViewTransform())
            yaw = -current->yaw;
    mpMainModel = _MakeModel(mMainModelKey, yaw, mModelOffset);
    if (mpMainModel)
        _HandOut(*mpMainModel, list, count);
    if (mExtraModelId != 0)
    {
        mExtraModelKey.instance = mExtraModelId;
        const Float32 offset[3] = {mModelOffset[0] + mExtraModelOffset[0],
                                   mModelOffset[1] + mExtraModelOffset[1],
                                   mModelOffset[2] + mExtraModelOffset[2]};
        mpExtraModel = _MakeModel(mExtraModelKey, yaw + mExtraModelYaw, offset);
        if (mpExtraModel)
            _HandOut(*mpExtraModel, list, count);
    }
    if (shown)
        _ShowModels(true);
    // Compared with the last view, so the decal is rebuilt on a change of view and not on every
    // collection.
    const Sint8 index = static_cast<Sint8>(view);
    if (index != mLastViewIndex)
    {
        UpdateTerrainDecal(true);
        mLastViewIndex = index;
    }
}

// Loads the model, turns it about the vertical axis and places it at the cell centre plus the
// offset. A model that does not load comes back as null, which the caller tests.
cKWRefPtr<cVYRModelInstance>
cVYRNetworkOccupantWithPreBuiltModel::_MakeModel(const cKWPersistResourceKey& key, Float32 yaw,
                                                 const Float32 (&offset)[3])
{
    cKWRefPtr<cVYRModelInstance> instance = cVYRModelInstance::Load(key);
    if (!instance)
        return instance;
    cVYRModelTransform transform;
    instance->GetTransform(transform);
    const Float32 c = std::cos(yaw);
    const Float32 s = std::sin(yaw);
    const Float32 rotation[3][3] = {{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
    // Negating one row makes the rotation a reflection, so the model appears mirrored.
    if (IsMirrored())
        for (Float32& value : transform.rotation[0])
            value = -value;
    Float32 center[3];
    GetCenter(center);
    for (int i = 0; i < 3; ++i)
        transform.translation[i] = center[i] + offset[i];
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    // The cast lets the counter wrap: 255 becomes 1.
    transform.serial = static_cast<Uint8>(transform.serial + 2);
    instance->SetTransform(transform);
    // The model library cannot fit a model to a surface, so the model stands as placed.
    const Uint8 alpha = GetCorners()[0].alpha;
    if (alpha != 0xff)
    {
        cVYRModelDrawInfo info;
        instance->GetRenderSettings(info);
        info.bits |= cVYRModelDrawInfo::kAlphaBlended;
        // Carries the piece's fade over to the model: alpha 128 gives about 0.5. An opaque piece
        // leaves the model's settings untouched.
        info.colour[3] = alpha / 255.0f;
        instance->SetRenderSettings(info);
    }
    instance->SetOwner(static_cast<cIVYROccupant*>(this));
    return instance;
}

// The list gets a reference of its own for the receiver to release, and needs room for up to two
// models from here. With a null list the count stays put, but OnModelCreated is still told.
void cVYRNetworkOccupantWithPreBuiltModel::_HandOut(cVYRModelInstance& instance,
                                                    cIVYRRenderObject** list, Uint32& count)
{
    cIVYRModelDrawable* model = instance.GetModel();
    if (list)
    {
        model->AddRef();
        list[count++] = model;
    }
    OnModelCreated(model);
}

void cVYRNetworkOccupantWithPreBuiltModel::OnModelCreated(cIKWUnknown*) {}

void cVYRNetworkOccupantWithPreBuiltModel::_ShowModels(bool shown)
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (!render)
        return;
    // Either model may be missing, and an instance may have no drawable; both cases are passed
    // over.
    for (const cKWRefPtr<cVYRModelInstance>& instance : {mpMainModel, mpExtraModel})
        if (cIVYRModelDrawable* model = instance ? instance->GetModel() : nullptr)
            shown ? render->AddRenderObject(model) : render->RemoveRenderObject(model);
}

void cVYRNetworkOccupantWithPreBuiltModel::OnDrawDetailLevel(Sint8 level)
{
    if (level == mLastDetailLevel)
        return;
    mLastDetailLevel = level;
    UpdateTerrainDecal(true);
}

void cVYRNetworkOccupantWithPreBuiltModel::SetVisualState(bool state)
{
    cVYRNetworkOccupant::SetVisualState(state);
    // Forced, because night changes what _BuildDecal does: the old decal is removed first and none
    // is laid in the dark.
    UpdateTerrainDecal(true);
}

bool cVYRNetworkOccupantWithPreBuiltModel::HasAlternateDrawFlag() const
{
    return mExtraModelId != 0 || cVYRNetworkOccupant::HasAlternateDrawFlag();
}

void cVYRNetworkOccupantWithPreBuiltModel::ApplyLighting(cIVYRLightingManager& lighting)
{
    cVYRNetworkOccupant::ApplyLighting(lighting);
    UpdateTerrainDecal(true);
}

void cVYRNetworkOccupantWithPreBuiltModel::SetFlags(Uint8 bits)
{
    cVYRNetworkOccupant::SetFlags(bits);
    // Not forced: a decal already held is left alone as long as it is still wanted.
    UpdateTerrainDecal(false);
}

void cVYRNetworkOccupantWithPreBuiltModel::SetFlagByte(Uint8 value)
{
    // Read before the base changes the byte, since the steps below depend on the change and not on
    // the new value.
    const bool was = TestFlags(kVYROccupantFlagShown);
    const bool is = (value & kVYROccupantFlagShown) != 0;
    if (was && !is)
        _ShowModels(false);
    // Being shown, the piece collects its models, which go to the renderer with it.
    cVYRNetworkOccupant::SetFlagByte(value);
    // Runs after the base has set the flag, because GetRenderObjects passes the new models to the
    // renderer only if the piece counts as shown. No list is needed for that.
    if (is && !was && VYRGetCurrent3DRender())
    {
        const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        Uint32 count = 0;
        GetRenderObjects(view ? static_cast<Uint32>(view->zoomIndex) : 0, 0, nullptr, 0, count);
    }
    UpdateTerrainDecal(false);
}

bool cVYRNetworkOccupantWithPreBuiltModel::_IsDecalWanted() const
{
    // The level has to be above the limit; being equal to it is not enough.
    return TestFlags(kPreBuiltDecalFlags) && mLastDetailLevel > kDecalDetailLevel;
}

// Builds a decal that is wanted but not held, and removes one held but no longer wanted. Force
// rebuilds a wanted decal in any case, for when its look may have changed.
void cVYRNetworkOccupantWithPreBuiltModel::UpdateTerrainDecal(bool force)
{
    // A slot marked as missing counts as held, so an attempt that gave no decal is not repeated
    // until a forced update.
    const bool held =
        mDecalHandles[0] != kVYRPreBuiltNoDecal || mDecalHandles[1] != kVYRPreBuiltNoDecal;
    const bool wanted = _IsDecalWanted();
    if (wanted && (!held || force))
    {
        _RemoveDecal();
        _BuildDecal();
    }
    else if (held && !wanted)
        _RemoveDecal();
}

void cVYRNetworkOccupantWithPreBuiltModel::_RemoveDecal()
{
    for (Uint32 k = 0; k < 2; ++k)
    {
        const Sint32 handle = mDecalHandles[k];
        // Neither marker value names a real decal, so neither goes to the layer.
        if (handle != kVYRPreBuiltNoDecal && handle != kVYRPreBuiltDecalMissing && mpDecalLayers[k])
            mpDecalLayers[k]->Remove(handle);
        mpDecalLayers[k].Reset();
        mDecalHandles[k] = kVYRPreBuiltNoDecal;
    }
    mbHasDecal = false;
}

// Near means that the lowest corner is at most 8 above the terrain and the corners differ by at
// most 5.8. Heights of 2, 2, 6, 6 pass; 2, 2, 9, 9 differ by 7 and do not. Without a terrain the
// answer is no.
bool cVYRNetworkOccupantWithPreBuiltModel::_IsNearGround() const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return false;
    Float32 lowest = 0, highest = 0;
    for (Uint32 k = 0; k < 4; ++k)
    {
        const VYRNetworkVertex& corner = GetCorners()[k];
        const Float32 above = corner.y - terrain->GetAltitude(corner.x, corner.z);
        lowest = k == 0 ? above : std::min(lowest, above);
        highest = k == 0 ? above : std::max(highest, above);
    }
    return lowest <= kPreBuiltNearGroundHeight && highest - lowest <= kPreBuiltNearGroundSpread;
}

// Expects both slots to be empty, as after _RemoveDecal, because it overwrites the handles.
void cVYRNetworkOccupantWithPreBuiltModel::_BuildDecal()
{
    // No shadows are laid at night.
    if (PreBuiltIsNight())
        return;
    // Set after the night test: at night the slots stay empty and the next update tries again,
    // while the exits below leave the attempt marked as made.
    mDecalHandles[0] = mDecalHandles[1] = kVYRPreBuiltDecalMissing;
    // The view gives no instance offset by zoom, so the texture id stays as it is.
    Uint8 orientation = mDecalTextureId != 0 ? mDecalOrientation : GetOrientation();
    Uint32 texture = mDecalTextureId != 0 ? mDecalTextureId : GetTextureId();
    cIVYRNetworkManager* networks = VYRGetNetworkManager();
    if (networks)
        texture = networks->RemapShadowId(texture, orientation, GetFlags() & kVYRNetworkFlagTypes,
                                          GetEdgeMap().OrElevated());
    if (texture == 0)
        return;
    // A run piece without elevated networks gets no decal when it lies this close to the ground.
    if (HasAllFlags(kVYRNetworkFlagRunKind) && !HasAnyFlag(kVYRElevatedNetworkTypes) &&
        _IsNearGround())
        return;
    const Uint8 r = orientation & 3;
    Sint32 x = 0, z = 0;
    GetCell(x, z);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    mDecal.textureId = texture;
    mDecal.orientation = orientation;
    // The mask brings negative values back to 0 to 3: r of 0 gives 0, or 2 when mirrored, and r of
    // 1 gives 3 both ways.
    mDecal.quarterTurns = IsMirrored() ? (r - 2) & 3 : (-r) & 3;
    // The middle of the cell in world units: cell 3 gives 3 * 16 + 8 = 56.
    mDecal.centerX = x * kPreBuiltCellSize + kPreBuiltCellSize / 2;
    mDecal.centerZ = z * kPreBuiltCellSize + kPreBuiltCellSize / 2;
    // Water in the cell gives 1, otherwise or without a terrain 0. The value also picks the slot
    // for handle and layer.
    mDecal.layer = terrain && terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z));
    // Set before the layer is asked, so GetDecal reports the decal even if no layer takes it.
    mbHasDecal = true;
    const cKWRefPtr<cIVYRDecalShadowList> layer = VYRGetTerrainDecalLayer(mDecal.layer);
    if (!layer)
        return;
    // A mirrored piece's decal is turned half a turn further and flipped.
    const Float32 position[2] = {mDecal.centerX, mDecal.centerZ};
    // The angle goes over as a fraction of a turn: three quarter turns are 0.75.
    const Sint32 handle = layer->AddShadowDecalById(
        texture, position, mDecal.size, mDecal.quarterTurns * kPreBuiltQuarterTurn, IsMirrored());
    mDecalHandles[mDecal.layer] = handle;
    // The layer is kept with the handle, as _RemoveDecal needs both to take the decal off.
    if (handle != kVYRNoDecal)
        mpDecalLayers[mDecal.layer] = layer;
}

// Leaves the argument untouched when there is no decal.
bool cVYRNetworkOccupantWithPreBuiltModel::GetDecal(sDecal& decal) const
{
    if (mbHasDecal)
        decal = mDecal;
    return mbHasDecal;
}

bool cVYRNetworkOccupantWithPreBuiltModel::Write(cIKWWriteStream& stream)
{
    // This number belongs to the outer record; the base writes its own after it.
    stream.WriteUint16(kVersion);
    if (!cVYRNetworkOccupant::Write(stream))
        return false;
    VYRWriteTriple(stream, mModelOffset);
    stream.WriteUint32(mDecalTextureId);
    stream.WriteUint8(mDecalOrientation);
    stream.WriteUint32(mExtraModelId);
    // Yaw and offset are stored only with an extra model, and Read relies on the same test of the
    // id.
    if (mExtraModelId != 0)
    {
        stream.WriteFloat32(mExtraModelYaw);
        VYRWriteTriple(stream, mExtraModelOffset);
    }
    return !stream.IsFailed();
}

bool cVYRNetworkOccupantWithPreBuiltModel::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Unlike the base, this accepts just two versions and refuses a newer record.
    if (!stream.ReadUint16(&version) || (version != kVersion && version != kOldVersion))
    {
        KWLogError("Error: cVYRNetworkOccupantWithPreBuiltModel::Read : Unknown record version "
                   "(%08x)\n",
                   version);
        return false;
    }
    if (!cVYRNetworkOccupant::Read(stream))
        return false;
    VYRReadTriple(stream, mModelOffset);
    Uint32 dropped = 0;
    // The skipped words must still be read, or the decal texture would be taken from the wrong
    // place.
    if (version == kOldVersion)
        for (Uint32 i = 0; i < kPreBuiltOldSkippedWords; ++i)
            stream.ReadUint32(&dropped);
    stream.ReadUint32(&mDecalTextureId);
    stream.ReadUint8(&mDecalOrientation);
    stream.ReadUint32(&mExtraModelId);
    if (mExtraModelId != 0)
    {
        stream.ReadFloat32(&mExtraModelYaw);
        VYRReadTriple(stream, mExtraModelOffset);
    }
    // An old record ends with one more word that is no longer used.
    if (version == kOldVersion)
        stream.ReadUint32(&dropped);
    return !stream.IsFailed();
}
