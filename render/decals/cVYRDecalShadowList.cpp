/*
 * Keeps a terrain's textured overlays as pooled records and draws them by projecting their
 * textures over the cells they cover. Placements turn position, width and rotation into a record's
 * matrix and cells, and a ring's placement drives eight records through a group. A retained list
 * also links records into per-cell buckets and reports changed cells to its owner for redrawing,
 * while an immediate list does neither. Draw gathers candidate records, then runs a decal pass and
 * a shadow pass over them. Init has to run before overlays are added, since it supplies the
 * textures, cell size and buckets.
 */
#include "render/decals/cVYRDecalShadowList.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cIVYRShadowLighting.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/cITRNTerrain.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

constexpr Uint32 kDecalShadowMaskId = 0xaa592b77;
// Marks a handle as a placement index and a placement's target as a group index: placement 5 is
// handed out as 0x80000005, negative as a Sint32.
constexpr Uint32 kDecalPlacementBit = 0x80000000u;
constexpr Float32 kDecalMoveThreshold = 0.0001f;
constexpr Float32 kDecalOpacityStep = 0.05f;
constexpr Float32 kDecalFadeLimit = 0.05f;
constexpr Uint32 kDecalClipCapability = 7;
constexpr Uint32 kDecalRepeat = 3;
constexpr Uint32 kDecalClamp = 2;

// Every draw refills it; the renderer never draws two lists at once.
std::vector<Uint32>& DecalCandidates()
{
    static std::vector<Uint32> candidates;
    return candidates;
}

// kVYRNoDecal is -1 and so has bit 31 set as well; it has to be excluded before the index is
// masked out.
bool DecalIsPlacement(Sint32 handle)
{
    return handle < 0 && handle != kVYRNoDecal;
}

Uint32 DecalDriverName(const cVYRTexture* texture)
{
    return texture && texture->names && texture->nameCount ? texture->names[0] : 0;
}

// Replaces a counted texture pointer. The new texture gains its reference before the old one loses
// its own, so putting the same texture back cannot destroy it in between. Passing null empties the
// slot.
void DecalHold(cVYRTexture*& slot, cVYRTexture* texture)
{
    if (texture)
        texture->AddRef();
    if (slot)
        slot->Release();
    slot = texture;
}

cIVYRRenderSettings* DecalSettings()
{
    cIVYRApp* app = VYRRenderApp();
    return app ? static_cast<cIVYRRenderSettings*>(app->GetRenderSettings()) : nullptr;
}

// Reads as false when there is no render application or no settings object, which turns both
// drawing passes off.
bool DecalSetting(Uint32 id)
{
    cIVYRRenderSettings* settings = DecalSettings();
    return settings && settings->GetBool(id);
}

// out = a x b, row-major 4 x 4.
void DecalMultiply(const Float32 (&a)[16], const Float32 (&b)[16], Float32 (&out)[16])
{
    // With row vectors the product applies a first and b second. out is written while a and b are
    // still being read, so it has to be a different array from both.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            Float32 sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// The adjugate over the determinant; the identity for a singular matrix.
void DecalInvert(const Float32 (&m)[16], Float32 (&out)[16])
{
    Float32 inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m with the first column of the adjugate. A NaN or infinity
    // among the inputs that reaches the determinant is treated like a singular matrix.
    const Float32 det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f || !std::isfinite(det))
    {
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
}

// The constant colour lands on the driver's active unit: unit 0's colour stage is the one that
// reads it.
void DecalShadowColour(cVYRDrawContext& context, const Float32 (&rgba)[4])
{
    if (cIKWGDriver* driver = context.GetDriver())
        driver->ActiveTexture(0);
    context.SetTexEnvColour(rgba);
}

bool DecalFinite(const Float32 (&position)[2], Float32 width, Float32 rotation)
{
    return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(width) &&
           std::isfinite(rotation);
}

} // namespace

// Records hold their texture by count.

cVYRDecalRecord::cVYRDecalRecord() = default;

// Delegates to the assignment, which releases whatever the slot holds, so texture must already be
// null when the body runs.
cVYRDecalRecord::cVYRDecalRecord(const cVYRDecalRecord& other)
{
    *this = other;
}

// Copies the pool link along with the drawing data and takes a new reference on the texture. The
// pool copies records when it stores them and when its array grows, so a field added to the record
// has to be copied here too.
cVYRDecalRecord& cVYRDecalRecord::operator=(const cVYRDecalRecord& other)
{
    if (this == &other)
        return *this;
    link = other.link;
    flags = other.flags;
    drawState = other.drawState;
    stamp = other.stamp;
    cellRect = other.cellRect;
    std::copy(std::begin(other.textureMatrix), std::end(other.textureMatrix), textureMatrix);
    std::copy(std::begin(other.maskMatrix), std::end(other.maskMatrix), maskMatrix);
    opacity = other.opacity;
    std::copy(std::begin(other.colour), std::end(other.colour), colour);
    DecalHold(texture, other.texture);
    source = other.source;
    return *this;
}

cVYRDecalRecord::~cVYRDecalRecord()
{
    DecalHold(texture, nullptr);
}

// Life

cVYRDecalShadowList::cVYRDecalShadowList()
{
    _BuildDrawStates();
}

// Shutdown has to run first on an initialised list, because it takes mMessageTarget off the
// message server before that member is destroyed. The shadow mask is released here, as Shutdown
// leaves it held.
cVYRDecalShadowList::~cVYRDecalShadowList()
{
    if (mbInitialised)
        Shutdown();
    DecalHold(mpShadowMask, nullptr);
}

// Interface 1 gives the same pointer as the list's own interface. An unknown iid returns false
// with out untouched; on success one reference is taken on the list, whichever interface was
// handed out.
bool cVYRDecalShadowList::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRDecalShadowListIID || iid == 1)
        *out = static_cast<cIVYRDecalShadowList*>(this);
    else if (iid == kVYRRenderLayerIID)
        *out = static_cast<cIVYRRenderLayer*>(&mLayer);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
    else
        return false;
    AddRef();
    return true;
}

// A count of 0 or 1 ends in deletion, so a list that was never referenced goes away on the first
// Release. The object must not be touched after a result of 0.
Uint32 cVYRDecalShadowList::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Binds the list to its owner and terrain and starts it with empty buckets. The steps depend on
// each other: the texture manager comes before the mask lookup, and the cell counts before the
// geometry and buckets. Without a terrain the map is 0 by 0 cells, so placements clip to nothing
// and no bucket exists.
void cVYRDecalShadowList::Init(cIVYRDecalListOwner* owner, cITRNTerrain* terrain,
                               bool immediate, bool surfaceVariant)
{
    mpOwner = owner;
    mbImmediate = immediate;
    mbSurfaceVariant = surfaceVariant;
    mbInitialised = true;
    mpTextures.Reset();
    KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, mpTextures);
    mpTerrain = terrain;
    mCellsX = terrain ? static_cast<Sint32>(terrain->GetCellCountX()) : 0;
    mCellsZ = terrain ? static_cast<Sint32>(terrain->GetCellCountZ()) : 0;
    mCellSize = terrain && terrain->GetCellSize() > 0.0f ? terrain->GetCellSize() : 16.0f;
    mGeometry.SetGrid(mCellSize, mCellsX, mCellsZ);
    mDecalCount = mShadowCount = 0;
    mTerrainToken = 0;
    DecalHold(mpShadowMask, nullptr);
    // Keeps the reference that the texture lookup hands over, so no AddRef follows.
    mpShadowMask = _TextureById(kDecalShadowMaskId);
    _BuildDrawStates();
    if (!mbImmediate)
    {
        mGridWidth = std::max(mCellsX, 0);
        mGridHeight = std::max(mCellsZ, 0);
        // One chain head per cell in row order, -1 for an empty cell. Cell (3, 2) on a map 64
        // cells wide is bucket 2 * 64 + 3 = 131.
        mBuckets.assign(static_cast<size_t>(mGridWidth) * static_cast<size_t>(mGridHeight), -1);
        mNodes.clear();
        mFreeNode = -1;
        mVisitStamp = 0;
    }
    cKWRefPtr<cIKWMessageServer> messages;
    if (GetMessageServer(messages))
        messages->AddTarget(&mMessageTarget, kVYRMessageRenderSettingsChanged);
    // Overlay culling is not read here; mbOverlayCulling keeps its value until a settings message
    // arrives.
    _ReadSettings(false);
}

// Takes the message target off the server, then drops the owner, terrain and texture manager.
// Clearing the record pool releases the records' textures, and record and placement handles given
// out before become invalid.
void cVYRDecalShadowList::Shutdown()
{
    cKWRefPtr<cIKWMessageServer> messages;
    if (GetMessageServer(messages))
        messages->RemoveTarget(&mMessageTarget, kVYRMessageRenderSettingsChanged);
    mpOwner.Reset();
    mpTerrain.Reset();
    mpTextures.Reset();
    mRecords.Clear();
    mPlacements.Clear();
    mbInitialised = false;
}

bool cVYRDecalShadowList::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessageRenderSettingsChanged)
        _ReadSettings(true);
    return true;
}

// Without a settings object the previous values stay. A new shadow quality affects later adds and
// the choice of pass in Draw; shadows already added remain in the list.
void cVYRDecalShadowList::_ReadSettings(bool withCulling)
{
    cIVYRRenderSettings* settings = DecalSettings();
    if (!settings)
        return;
    mShadowQuality = settings->GetInt(cIVYRRenderSettings::kShadowQuality);
    mShadowDebug = settings->GetInt(cIVYRRenderSettings::kShadowDebug);
    if (withCulling)
        mbOverlayCulling = settings->GetBool(cIVYRRenderSettings::kUseOverlayCulling);
}

// The order of the draw states matters: a record's drawState is an index into them, and
// kShadowDrawState names the one both shadow passes apply. Runs from the constructor and again
// from Init; assign replaces the old table instead of adding to it.
void cVYRDecalShadowList::_BuildDrawStates()
{
    constexpr Uint32 any = cVYRDrawStateBits::kDontCare;
    constexpr Float32 anyReference = cVYRDrawStateBits::kDontCareReference;
    mDrawStates.assign(
        {cVYRDrawStateBits(true, false, true, false, true, 1, false, 3, 4, 5, any, anyReference, 1,
                           any),
         cVYRDrawStateBits(true, false, true, false, true, 1, false, 3, 4, 1, any, anyReference, 1,
                           any),
         cVYRDrawStateBits(true, false, true, false, true, 1, false, 3, 0, 2, any, anyReference, 1,
                           any),
         cVYRDrawStateBits(true, false, true, false, true, 1, false, 4, 4, 5, any, anyReference, 1,
                           any),
         cVYRDrawStateBits(true, true, true, true, true, 1, false, 1, 4, 5, 4, 0.5f, any, any)});
    mShadowColourStage = {0, {2, 3, 1}, 1, {0, 2, 1}, 0, 0, 0};
    mShadowMaskStage = {0, {1, 3, 1}, 1, {0, 1, 1}, 0, 0, 0};
    mDebugStage = {0, {0, 3, 1}, 0, {0, 3, 1}, 0, 0, 0};
}

// Adding

cVYRTexture* cVYRDecalShadowList::_TextureById(Uint32 id)
{
    // The caller owns one reference to the result and has to release it or keep it.
    cVYRTexture* texture = nullptr;
    if (mpTextures && mpTextures->GetTexture(id, &texture))
        return texture;
    return nullptr;
}

// Common path of the placed overlays. The record must exist before _ComputePlacement, which finds
// it through target, and its cells must be known before _Insert links it. The placement is stored
// last, and its index with bit 31 set becomes the handle.
Sint32 cVYRDecalShadowList::_AddPlaced(cVYRTexture* texture, cIVYRDecalSource* source,
                                       Uint32 width, Uint32 height,
                                       const Float32 (&position)[2], Float32 size,
                                       Float32 rotation, Uint32 flags)
{
    // A zero-sized image or a placement that is not a number cannot be turned into cells.
    if (width == 0 || height == 0 || !DecalFinite(position, size, rotation))
        return kVYRNoDecal;
    cVYRDecalPlacement placement;
    placement.centreX = position[0];
    placement.centreZ = position[1];
    placement.width = size;
    placement.rotation = rotation;
    // A 128 wide, 64 high image gives 0.5, so a width of 32 covers a depth of 16.
    placement.textureAspect = static_cast<Float32>(height) / static_cast<Float32>(width);
    if (!cVYRDecalGeometry::IsPlaceable(placement))
        return kVYRNoDecal;
    cVYRDecalRecord record;
    DecalHold(record.texture, texture);
    record.source = source;
    record.flags = flags;
    placement.target = mRecords.Allocate(record);
    // false because the new record is in no bucket yet, so there is nothing to unlink.
    _ComputePlacement(placement, false);
    if (!mbImmediate)
    {
        // Linked before it is reported, so that a redraw started by the owner already finds it in
        // the buckets.
        _Insert(placement.target);
        _Report(mRecords.At(placement.target)->cellRect);
    }
    return static_cast<Sint32>(static_cast<Uint32>(mPlacements.Allocate(placement)) |
                               kDecalPlacementBit);
}

Sint32 cVYRDecalShadowList::AddDecalFromSource(cIVYRDecalSource* source,
                                               const Float32 (&position)[2], Float32 width,
                                               Float32 rotation)
{
    if (!source)
        return kVYRNoDecal;
    Uint32 w = 0;
    Uint32 h = 0;
    // The size is asked for this once; if the source changes its image later, the placement keeps
    // the aspect it had when added.
    source->GetImageSize(w, h);
    return _AddPlaced(nullptr, source, w, h, position, width, rotation,
                      cVYRDecalRecord::kEnabled | cVYRDecalRecord::kDecal |
                          cVYRDecalRecord::kSnapshot);
}

Sint32 cVYRDecalShadowList::AddDecal(cVYRTexture* texture, const Float32 (&position)[2],
                                     Float32 width, Float32 rotation)
{
    if (!texture)
        return kVYRNoDecal;
    cVYRTextureInfo info;
    if (mpTextures)
        mpTextures->GetTextureInfo(texture, &info);
    return _AddPlaced(texture, nullptr, info.width, info.height, position, width, rotation,
                      cVYRDecalRecord::kEnabled | cVYRDecalRecord::kDecal |
                          cVYRDecalRecord::kSnapshot);
}

Sint32 cVYRDecalShadowList::AddDecalByKey(const cKWPersistResourceKey& key,
                                          const Float32 (&position)[2], Float32 width,
                                          Float32 rotation)
{
    cVYRTexture* texture = nullptr;
    if (!mpTextures || !mpTextures->GetTextureByKey(&key, &texture))
        return kVYRNoDecal;
    return _AddTaken(texture, position, width, rotation);
}

Sint32 cVYRDecalShadowList::AddDecalById(Uint32 id, const Float32 (&position)[2], Float32 width,
                                         Float32 rotation)
{
    return _AddTaken(_TextureById(id), position, width, rotation);
}

// Adds a decal from a texture whose reference came with the lookup. The record has its own
// reference by the time this one is released, and a failed add releases it too.
Sint32 cVYRDecalShadowList::_AddTaken(cVYRTexture* texture, const Float32 (&position)[2],
                                      Float32 width, Float32 rotation)
{
    if (!texture)
        return kVYRNoDecal;
    const Sint32 handle = AddDecal(texture, position, width, rotation);
    texture->Release();
    return handle;
}

// Builds eight records that share a texture and, through _ComputePlacement, one matrix. They
// differ in the cells they cover, so the middle of a large enough ring is left out. The returned
// handle names the placement, whose target is the group with bit 31 set.
Sint32 cVYRDecalShadowList::AddRingDecal(Uint32 id, const Float32 (&position)[2], Float32 width,
                                         Float32 rotation)
{
    cVYRTexture* texture = _TextureById(id);
    if (!texture)
        return kVYRNoDecal;
    cVYRTextureInfo info;
    mpTextures->GetTextureInfo(texture, &info);
    cVYRDecalPlacement placement;
    placement.centreX = position[0];
    placement.centreZ = position[1];
    placement.width = width;
    placement.rotation = rotation;
    placement.textureAspect =
        info.width ? static_cast<Float32>(info.height) / static_cast<Float32>(info.width) : 0.0f;
    if (info.width == 0 || info.height == 0 || !DecalFinite(position, width, rotation) ||
        !cVYRDecalGeometry::IsPlaceable(placement))
    {
        texture->Release();
        return kVYRNoDecal;
    }
    cVYRDecalGroup group;
    for (Sint32& piece : group.records)
    {
        cVYRDecalRecord record;
        DecalHold(record.texture, texture);
        record.flags = cVYRDecalRecord::kEnabled | cVYRDecalRecord::kDecal;
        piece = mRecords.Allocate(record);
    }
    texture->Release();
    // The group has to be stored before _ComputePlacement, which reaches the eight records through
    // it.
    placement.target = static_cast<Sint32>(static_cast<Uint32>(mGroups.Allocate(group)) |
                                           kDecalPlacementBit);
    _ComputePlacement(placement, false);
    if (!mbImmediate)
        for (const Sint32 piece : group.records)
        {
            _Insert(piece);
            _Report(mRecords.At(piece)->cellRect);
        }
    return static_cast<Sint32>(static_cast<Uint32>(mPlacements.Allocate(placement)) |
                               kDecalPlacementBit);
}

// Adds a record without a placement, for overlays that bring their own matrix. The rectangle is
// stored as given, unclipped, and the flags are added to the record's defaults instead of
// replacing them.
Sint32 cVYRDecalShadowList::_AddRecord(cVYRTexture* texture, const Float32 (&matrix)[16],
                                       const cVYRDecalCellRect& cells, Uint32 flags)
{
    if (!texture)
        return kVYRNoDecal;
    cVYRDecalRecord record;
    DecalHold(record.texture, texture);
    std::copy(std::begin(matrix), std::end(matrix), record.textureMatrix);
    record.cellRect = cells;
    record.flags |= flags;
    const Sint32 index = mRecords.Allocate(record);
    if (!mbImmediate)
    {
        _Insert(index);
        _Report(cells);
    }
    return index;
}

// Maps height to the texture's v axis and leaves u at 0, over the whole map. On a map 256 cells
// wide v grows by 2 / 256 per unit of height, so the texture repeats every 128 units.
Sint32 cVYRDecalShadowList::AddContourDecal(Uint32 id)
{
    cVYRTexture* texture = _TextureById(id);
    if (!texture)
        return kVYRNoDecal;
    Float32 matrix[16] = {};
    if (mCellsX > 0)
        matrix[4 + 1] = 2.0f / static_cast<Float32>(mCellsX);
    matrix[8 + 2] = 1.0f;
    matrix[15] = 1.0f;
    const Sint32 index = _AddRecord(texture, matrix, {0, 0, mCellsX, mCellsZ},
                                    cVYRDecalRecord::kRepeat | cVYRDecalRecord::kDecal);
    texture->Release();
    return index;
}

// Adds a placed shadow whose own image is drawn through textureMatrix and whose mask is looked up
// through maskMatrix. Returns kVYRNoDecal while the shadow quality is 0, as the other shadow adds
// do.
Sint32 cVYRDecalShadowList::AddShadowDecalByKey(const cKWPersistResourceKey& key,
                                                const Float32 (&position)[2], Float32 width,
                                                Float32 rotation, bool flipV)
{
    if (mShadowQuality == 0)
        return kVYRNoDecal;
    cVYRTexture* texture = nullptr;
    if (!mpTextures || !mpTextures->GetTextureByKey(&key, &texture) || !texture)
        return kVYRNoDecal;
    cVYRTextureInfo info;
    mpTextures->GetTextureInfo(texture, &info);
    // the grid work waits until the mask matrix is set
    const bool immediate = mbImmediate;
    // _AddPlaced skips the buckets and the redraw for an immediate list, so the flag is borrowed
    // for this one call. It has to be put back before the first return below.
    mbImmediate = true;
    const Sint32 handle = _AddPlaced(texture, nullptr, info.width, info.height, position, width,
                                     rotation, cVYRDecalRecord::kEnabled | cVYRDecalRecord::kShadow);
    mbImmediate = immediate;
    texture->Release();
    if (handle == kVYRNoDecal)
        return handle;
    const Sint32 index = mPlacements.At(handle & 0x7fffffff)->target;
    cVYRDecalRecord& record = *mRecords.At(index);
    Float32* m = record.textureMatrix;
    // Column 3 is the homogeneous output, 1 for a placed overlay, so this turns v into 1 - v. It
    // runs before the mask matrix is derived, which is thereby flipped too.
    if (flipV)
        for (int row = 0; row < 4; ++row)
            m[row * 4 + 1] = m[row * 4 + 3] - m[row * 4 + 1];
    // Shrinks the image coordinates into the middle half of the mask: 0 becomes 0.25 and 1 becomes
    // 0.75, which leaves a quarter of the mask as a border on each side.
    for (int row = 0; row < 4; ++row)
    {
        const Float32* in = &m[row * 4];
        Float32* out = &record.maskMatrix[row * 4];
        out[0] = 0.5f * in[0] + 0.25f * in[3];
        out[1] = 0.5f * in[1] + 0.25f * in[3];
        out[2] = in[2];
        out[3] = in[3];
    }
    if (!mbImmediate)
    {
        _Insert(index);
        _Report(record.cellRect);
    }
    return handle;
}

Sint32 cVYRDecalShadowList::AddShadowDecalById(Uint32 instance, const Float32 (&position)[2],
                                               Float32 width, Float32 rotation, bool flipV)
{
    if (mShadowQuality == 0 || !mpTextures)
        return kVYRNoDecal;
    const cKWPersistResourceKey key(kVYRTextureResourceType, mpTextures->GetTextureGroup(),
                                    instance);
    return AddShadowDecalByKey(key, position, width, rotation, flipV);
}

// Can be null, when the scene has no lighting or one without the shadow interface, so callers test
// the result.
cIVYRShadowLighting* cVYRDecalShadowList::_Lighting() const
{
    if (mpLighting)
        return mpLighting;
    // Without a lighting of its own the list reads the current view's.
    return dynamic_cast<cIVYRShadowLighting*>(VYRGetSceneLighting());
}

// Adds a model's silhouette shadow from a projection computed by the lighting. The result has no
// placement, so SetPosition and SetPlacement ignore it; to move the shadow, remove it and add a
// new one.
Sint32 cVYRDecalShadowList::AddShadow(cVYRTexture* silhouette, Uint32 pointCount,
                                      const void* modelData, const Float32* points,
                                      const Float32 (&bounds)[6], const void* projectionData)
{
    cIVYRShadowLighting* lighting = _Lighting();
    if (mShadowQuality == 0 || !lighting || !points || pointCount == 0)
        return kVYRNoDecal;
    Float32 projection[16];
    if (!lighting->ComputeShadowProjection(pointCount, modelData, points, projectionData,
                                           projection))
        return kVYRNoDecal;
    cVYRDecalCellRect cells;
    // Below quality 5 the cells come from the bounding box and the sun direction; from 5 upwards
    // the lighting works them out and may refuse.
    if (mShadowQuality < 5)
    {
        Float32 sun[3];
        lighting->GetSunDirection(sun);
        cells = mGeometry.ShadowCellRect(sun, bounds);
    }
    else
    {
        Sint32 rect[4];
        if (!lighting->ComputeShadowCells(pointCount, modelData, bounds, rect))
            return kVYRNoDecal;
        cells = {rect[0], rect[1], rect[2], rect[3]};
    }
    const Sint32 index = _AddRecord(silhouette, projection, cells, cVYRDecalRecord::kShadow);
    if (index == kVYRNoDecal)
        return index;
    Float32 minU = points[0], maxU = points[0], minV = points[1], maxV = points[1];
    for (Uint32 i = 1; i < pointCount; ++i)
    {
        minU = std::min(minU, points[2 * i]);
        maxU = std::max(maxU, points[2 * i]);
        minV = std::min(minV, points[2 * i + 1]);
        maxV = std::max(maxV, points[2 * i + 1]);
    }
    // A flat outline keeps its mask coordinate in the middle.
    const Float32 su = maxU > minU ? 1.0f / (2.0f * (maxU - minU)) : 0.0f;
    const Float32 sv = maxV > minV ? 1.0f / (2.0f * (maxV - minV)) : 0.0f;
    // Fits the outline's bounds into the middle half of the mask. A u range of 2 to 6 gives su =
    // 0.125 and a shift of 0.25 - 2 * 0.125 = 0, so 2 lands on 0.25 and 6 on 0.75.
    const Float32 s[16] = {su, 0, 0, 0, 0, sv, 0, 0, 0, 0, 1, 0,
                           0.25f - minU * su, 0.25f - minV * sv, 0, 1};
    // Looked up after the record was stored, because storing may move the pool's array. The
    // product goes from world to silhouette to mask.
    cVYRDecalRecord& record = *mRecords.At(index);
    DecalMultiply(record.textureMatrix, s, record.maskMatrix);
    return index;
}

// Placement

void cVYRDecalShadowList::_ComputePlacement(const cVYRDecalPlacement& placement, bool updateGrid)
{
    const cVYRDecalPlacedArea area = mGeometry.Place(placement);
    auto write = [&](cVYRDecalRecord& record)
    {
        std::copy(std::begin(area.matrix), std::end(area.matrix), record.textureMatrix);
        // Cleared as well as set, because SetPlacement can bring the scales back to 1.
        if (area.repeats)
            record.flags |= cVYRDecalRecord::kRepeat;
        else
            record.flags &= ~cVYRDecalRecord::kRepeat;
    };
    if (placement.target < 0)
    {
        cVYRDecalGroup* group = mGroups.At(placement.target & 0x7fffffff);
        if (!group)
            return;
        cVYRDecalCellRect pieces[kVYRDecalRingPieces];
        cVYRDecalGeometry::SplitRing(area.cells, pieces);
        for (Uint32 i = 0; i < kVYRDecalRingPieces; ++i)
            if (cVYRDecalRecord* record = mRecords.At(group->records[i]))
            {
                write(*record);
                _SetRect(group->records[i], pieces[i], updateGrid);
            }
        return;
    }
    if (cVYRDecalRecord* record = mRecords.At(placement.target))
    {
        write(*record);
        _SetRect(placement.target, cVYRDecalGeometry::ToCellRect(area.cells), updateGrid);
    }
}

// With updateGrid false the record must not be in any bucket, because its old cells are
// overwritten without unlinking. That holds for immediate lists and for records about to be
// inserted.
void cVYRDecalShadowList::_SetRect(Sint32 index, const cVYRDecalCellRect& rect, bool updateGrid)
{
    if (updateGrid)
        _UpdateRect(index, rect);
    else
        mRecords.At(index)->cellRect = mGeometry.Clip(rect);
}

// Moves a linked record to new cells. _Unlink finds the buckets through cellRect, so it has to run
// before cellRect is overwritten; otherwise nodes would stay behind in the old cells. The old
// cells are reported as well, so that the overlay disappears from them.
void cVYRDecalShadowList::_UpdateRect(Sint32 index, const cVYRDecalCellRect& rect)
{
    cVYRDecalRecord& record = *mRecords.At(index);
    const cVYRDecalCellRect clipped = mGeometry.Clip(rect);
    if (!(clipped == record.cellRect))
    {
        _Unlink(index);
        _Report(record.cellRect);
        record.cellRect = clipped;
        _Insert(index);
    }
    // Also reported when the cells are unchanged, since the matrix may have turned or shifted the
    // image within them.
    _Report(record.cellRect);
}

// Null for a record handle, kVYRNoDecal or a freed placement, which makes the placement calls do
// nothing on those.
cVYRDecalPlacement* cVYRDecalShadowList::_Placement(Sint32 handle)
{
    if (!DecalIsPlacement(handle) || !mPlacements.InUse(handle & 0x7fffffff))
        return nullptr;
    return mPlacements.At(handle & 0x7fffffff);
}

void cVYRDecalShadowList::SetPosition(Sint32 handle, const Float32 (&position)[2])
{
    cVYRDecalPlacement* placement = _Placement(handle);
    if (!placement || !std::isfinite(position[0]) || !std::isfinite(position[1]))
        return;
    // Compared with the stored centre, not the last request, so a slow drift still adds up until
    // it passes the threshold on one axis.
    if (std::fabs(position[0] - placement->centreX) < kDecalMoveThreshold &&
        std::fabs(position[1] - placement->centreZ) < kDecalMoveThreshold)
        return;
    placement->centreX = position[0];
    placement->centreZ = position[1];
    _ComputePlacement(*placement, !mbImmediate);
}

void cVYRDecalShadowList::SetPlacement(Sint32 handle, const cVYRDecalPlacement& in)
{
    cVYRDecalPlacement* placement = _Placement(handle);
    if (!placement)
        return;
    // Starts from the stored placement so that its link, texture aspect and target survive; the
    // caller's values for those are ignored. The link of an entry in use has to stay -1.
    cVYRDecalPlacement next = *placement;
    next.centreX = in.centreX;
    next.centreZ = in.centreZ;
    next.width = in.width;
    next.rotation = in.rotation;
    next.aspectScale = in.aspectScale;
    next.uScale = in.uScale;
    next.vScale = in.vScale;
    next.offset = in.offset;
    next.reserved = in.reserved;
    // A script's placement that is not a number keeps the old one.
    if (!cVYRDecalGeometry::IsPlaceable(next))
        return;
    *placement = next;
    _ComputePlacement(*placement, !mbImmediate);
}

Sint32 cVYRDecalShadowList::GetPlacement(Sint32 handle, cVYRDecalPlacement& out)
{
    const cVYRDecalPlacement* placement = _Placement(handle);
    if (!placement)
        return handle;
    // The caller's link, texture aspect and target are put back after the copy, so the stored ones
    // are not handed out.
    const Sint32 link = out.link;
    const Float32 aspect = out.textureAspect;
    const Sint32 target = out.target;
    out = *placement;
    out.link = link;
    out.textureAspect = aspect;
    out.target = target;
    return static_cast<Sint32>(placement->reserved);
}

// Handles

Uint32 cVYRDecalShadowList::_Resolve(Sint32 handle, Sint32 (&records)[kVYRDecalRingPieces]) const
{
    // The result is 0, 1 or 8 and tells how many entries of records were filled. Handle 0x80000003
    // means placement 3; if its target is 0x80000001, the eight come from group 1.
    if (handle == kVYRNoDecal)
        return 0;
    if (handle >= 0)
    {
        if (!mRecords.InUse(handle))
            return 0;
        records[0] = handle;
        return 1;
    }
    const Sint32 p = handle & 0x7fffffff;
    if (!mPlacements.InUse(p))
        return 0;
    const Sint32 target = mPlacements.entries[static_cast<size_t>(p)].target;
    if (target >= 0)
    {
        if (!mRecords.InUse(target))
            return 0;
        records[0] = target;
        return 1;
    }
    const Sint32 g = target & 0x7fffffff;
    if (!mGroups.InUse(g))
        return 0;
    std::copy(std::begin(mGroups.entries[static_cast<size_t>(g)].records),
              std::end(mGroups.entries[static_cast<size_t>(g)].records), records);
    return kVYRDecalRingPieces;
}

// Getters read a ring through its first piece, since a change made through the ring's handle goes
// to all eight.
cVYRDecalRecord* cVYRDecalShadowList::_First(Sint32 handle)
{
    Sint32 records[kVYRDecalRingPieces];
    return _Resolve(handle, records) ? mRecords.At(records[0]) : nullptr;
}

// Applies a change to each record behind a handle and does nothing for a freed one. The callback
// must not add records, as that may move the array its reference points into.
template <typename tChange>
void cVYRDecalShadowList::_ForEachRecord(Sint32 handle, tChange change)
{
    Sint32 records[kVYRDecalRingPieces];
    const Uint32 count = _Resolve(handle, records);
    for (Uint32 i = 0; i < count; ++i)
        change(*mRecords.At(records[i]));
}

// Frees the placement, its records and, for a ring, the group. The caller has to drop the handle
// afterwards: the pool hands freed indexes out again, and the same number then names another
// overlay.
void cVYRDecalShadowList::Remove(Sint32 handle)
{
    if (handle == kVYRNoDecal)
        return;
    if (handle >= 0)
    {
        _RemoveRecord(handle);
        return;
    }
    const Sint32 p = handle & 0x7fffffff;
    if (!mPlacements.InUse(p))
        return;
    const Sint32 target = mPlacements.entries[static_cast<size_t>(p)].target;
    mPlacements.Free(p);
    if (target >= 0)
    {
        _RemoveRecord(target);
        return;
    }
    const Sint32 g = target & 0x7fffffff;
    if (!mGroups.InUse(g))
        return;
    for (const Sint32 piece : mGroups.entries[static_cast<size_t>(g)].records)
        _RemoveRecord(piece);
    mGroups.Free(g);
}

// The record is unlinked before its index is freed, since buckets store indexes and a reused one
// would show up in the old cells. The report follows the unlinking, so a redraw no longer finds
// the record in the buckets.
void cVYRDecalShadowList::_RemoveRecord(Sint32 index)
{
    if (!mRecords.InUse(index))
        return;
    if (!mbImmediate)
    {
        _Unlink(index);
        _Report(mRecords.At(index)->cellRect);
    }
    mRecords.Free(index);
}

void cVYRDecalShadowList::SetEnabled(Sint32 handle, bool enabled)
{
    _ForEachRecord(handle,
                   [&](cVYRDecalRecord& record)
                   {
                       // A disabled record stays in its buckets and keeps its index; the drawing
                       // passes skip it by the flag.
                       if (enabled)
                           record.flags |= cVYRDecalRecord::kEnabled;
                       else
                           record.flags &= ~cVYRDecalRecord::kEnabled;
                       if (!mbImmediate)
                           _Report(record.cellRect);
                   });
}

void cVYRDecalShadowList::SetOpacity(Sint32 handle, Float32 opacity)
{
    _ForEachRecord(handle,
                   [&](cVYRDecalRecord& record)
                   {
                       if (mbImmediate)
                       {
                           record.opacity = opacity;
                           return;
                       }
                       // small steps of a fade are not worth redrawing the terrain for
                       const bool worth = opacity == 0.0f || opacity == 1.0f ||
                                          std::fabs(opacity - record.opacity) > kDecalOpacityStep;
                       // The test compares with the stored opacity, so skipped steps add up: from
                       // 0.50, a call with 0.53 is ignored and one with 0.56 is stored. The end
                       // values 0 and 1 get through whatever the step, so a fade finishes exactly.
                       if (opacity == record.opacity || !worth)
                           return;
                       record.opacity = opacity;
                       _Report(record.cellRect);
                   });
}

void cVYRDecalShadowList::SetColour(Sint32 handle, const Float32 (&rgb)[3])
{
    _ForEachRecord(handle,
                   [&](cVYRDecalRecord& record)
                   {
                       std::copy(std::begin(rgb), std::end(rgb), record.colour);
                       if (!mbImmediate)
                           _Report(record.cellRect);
                   });
}

void cVYRDecalShadowList::SetDrawState(Sint32 handle, Uint8 state)
{
    // the drawing indexes the draw states with it
    if (state >= kDrawStateCount)
        return;
    _ForEachRecord(handle,
                   [&](cVYRDecalRecord& record)
                   {
                       record.drawState = state;
                       if (!mbImmediate)
                           _Report(record.cellRect);
                   });
}

void cVYRDecalShadowList::SetAmbientOverride(Sint32 handle, Uint32 mode)
{
    if (!(mode & 1))
        return;
    _ForEachRecord(handle, [](cVYRDecalRecord& record)
                   { record.flags |= cVYRDecalRecord::kAmbientOverride; });
}

void cVYRDecalShadowList::SetHeightProjection(Sint32 handle, Float32 size, Float32 base)
{
    // a ring's group is not a record: only a handle naming one record takes the projection
    Sint32 records[kVYRDecalRingPieces];
    if (_Resolve(handle, records) != 1 || !std::isfinite(size) || size == 0.0f ||
        !std::isfinite(base))
        return;
    cVYRDecalRecord& record = *mRecords.At(records[0]);
    cVYRDecalGeometry::HeightProjection(size, base, record.textureMatrix);
    record.flags |= cVYRDecalRecord::kHeightProjection;
    if (!mbImmediate)
        _Report(record.cellRect);
}

bool cVYRDecalShadowList::IsEnabled(Sint32 handle)
{
    const cVYRDecalRecord* record = _First(handle);
    return record && (record->flags & cVYRDecalRecord::kEnabled);
}

Float32 cVYRDecalShadowList::GetOpacity(Sint32 handle)
{
    const cVYRDecalRecord* record = _First(handle);
    return record ? record->opacity : 0.0f;
}

Float32* cVYRDecalShadowList::GetColour(Float32 (&rgb)[3], Sint32 handle)
{
    const cVYRDecalRecord* record = _First(handle);
    for (int i = 0; i < 3; ++i)
        rgb[i] = record ? record->colour[i] : 0.0f;
    return rgb;
}

Uint8 cVYRDecalShadowList::GetDrawState(Sint32 handle)
{
    const cVYRDecalRecord* record = _First(handle);
    return record ? record->drawState : 0;
}

bool cVYRDecalShadowList::IsAmbientOverride(Sint32 handle)
{
    const cVYRDecalRecord* record = _First(handle);
    return record && (record->flags & cVYRDecalRecord::kAmbientOverride);
}

void cVYRDecalShadowList::Describe(cIKWString& out)
{
    // The counts are those of the latest passes: records drawn, not records held.
    out.Sprintf("%d decals, %d shadows", static_cast<int>(mDecalCount),
                static_cast<int>(mShadowCount));
}

// Null for a free index. The pointer is good until the next add, which may move the array.
const cVYRDecalRecord* cVYRDecalShadowList::GetRecord(Sint32 index) const
{
    return mRecords.InUse(index) ? &mRecords.entries[static_cast<size_t>(index)] : nullptr;
}

// The cell grid

void cVYRDecalShadowList::_Insert(Sint32 index)
{
    if (mbImmediate)
        return;
    // Links one node per covered cell, so a 2 by 3 rectangle takes six. The loops clamp to the
    // grid because _AddRecord stores rectangles unclipped.
    const cVYRDecalCellRect& r = mRecords.At(index)->cellRect;
    for (Sint32 bz = std::max(r.z0, 0); bz < std::min(r.z1, mGridHeight); ++bz)
        for (Sint32 bx = std::max(r.x0, 0); bx < std::min(r.x1, mGridWidth); ++bx)
        {
            // head refers into mBuckets, so growing mNodes below leaves it valid.
            Sint32& head = mBuckets[static_cast<size_t>(bz) * mGridWidth + bx];
            Sint32 node;
            if (mFreeNode >= 0)
            {
                node = mFreeNode;
                mFreeNode = mNodes[static_cast<size_t>(node)].next;
            }
            else
            {
                mNodes.push_back({});
                node = static_cast<Sint32>(mNodes.size()) - 1;
            }
            mNodes[static_cast<size_t>(node)] = {index, head};
            head = node;
        }
}

void cVYRDecalShadowList::_Unlink(Sint32 index)
{
    if (mbImmediate)
        return;
    const cVYRDecalCellRect& r = mRecords.At(index)->cellRect;
    for (Sint32 bz = std::max(r.z0, 0); bz < std::min(r.z1, mGridHeight); ++bz)
        for (Sint32 bx = std::max(r.x0, 0); bx < std::min(r.x1, mGridWidth); ++bx)
        {
            // link points at whatever refers to the current node, the bucket head or the previous
            // node's next, so removal is the same single write in both places.
            Sint32* link = &mBuckets[static_cast<size_t>(bz) * mGridWidth + bx];
            while (*link >= 0)
            {
                sBucketNode& node = mNodes[static_cast<size_t>(*link)];
                if (node.record != index)
                {
                    link = &node.next;
                    continue;
                }
                // The freed index is kept in a copy, because the next line changes what link
                // refers to. The node then goes to the front of the free chain.
                const Sint32 freed = *link;
                *link = node.next;
                node.next = mFreeNode;
                mFreeNode = freed;
            }
        }
}

void cVYRDecalShadowList::_Report(const cVYRDecalCellRect& rect)
{
    if (rect.x0 < rect.x1 && rect.z0 < rect.z1 && mpOwner)
        mpOwner->RedrawCells(rect, mbSurfaceVariant);
}

// Gathers the records in the visible cells without duplicates. A record covering six visible cells
// is met six times; the stamp of this visit marks it at the first, and the other five are skipped.
void cVYRDecalShadowList::CollectVisible(std::vector<Uint32>& out)
{
    out.clear();
    if (!mpOwner || mbImmediate)
        return;
    ++mVisitStamp;
    Sint32 rowFirst = 0;
    Sint32 rowEnd = 0;
    mpOwner->GetVisibleRows(rowFirst, rowEnd);
    // The owner's range counts points, and n points border n - 1 cells: a range of 0 to 5, end
    // excluded, is points 0 to 4 and cells 0 to 3.
    for (Sint32 bz = std::max(rowFirst, 0); bz < std::min(rowEnd - 1, mGridHeight); ++bz)
    {
        Sint32 first = 0;
        Sint32 end = 0;
        mpOwner->GetVisibleColumns(bz, first, end);
        for (Sint32 bx = std::max(first, 0); bx < std::min(end - 1, mGridWidth); ++bx)
            for (Sint32 n = mBuckets[static_cast<size_t>(bz) * mGridWidth + bx]; n >= 0;
                 n = mNodes[static_cast<size_t>(n)].next)
            {
                cVYRDecalRecord& record = mRecords.entries[static_cast<size_t>(
                    mNodes[static_cast<size_t>(n)].record)];
                if (record.stamp == mVisitStamp)
                    continue;
                record.stamp = mVisitStamp;
                out.push_back(static_cast<Uint32>(mNodes[static_cast<size_t>(n)].record));
            }
    }
}

// Drawing

bool cVYRDecalShadowList::Draw(cVYRDrawContext& context)
{
    if (mbImmediate && DecalSetting(cIVYRRenderSettings::kRenderSnapshot))
        return true;
    context.FetchViewTransform();
    Float32 modelView[16];
    context.GetModelViewMatrix(modelView);
    Float32 eyeToWorld[16];
    // Record matrices start from world space, while the projections given to the context start
    // from eye space, so this inverse is multiplied in front of each one.
    DecalInvert(modelView, eyeToWorld);
    const Sint32 depthLevel = context.GetDepthOffset();
    std::vector<Uint32>& candidates = DecalCandidates();
    // Culling needs the buckets, which an immediate list does not have. Without it, the used pool
    // entries are taken in index order.
    if (!mbImmediate && mbOverlayCulling)
        CollectVisible(candidates);
    else
    {
        candidates.clear();
        for (size_t i = 0; i < mRecords.entries.size(); ++i)
            if (mRecords.entries[i].link == -1)
                candidates.push_back(static_cast<Uint32>(i));
    }
    // The token is held for the length of this call: the ground drawing in _DrawCells uses the
    // batched form while it is non-zero, and it is handed back and cleared at the end.
    mTerrainToken = mpOwner ? mpOwner->AcquireVertexBatch(context) : 0;
    if (!candidates.empty() && DecalSetting(cIVYRRenderSettings::kRenderDecals))
        _DrawDecals(eyeToWorld, context, candidates);
    if (!candidates.empty() && DecalSetting(cIVYRRenderSettings::kRenderShadows))
    {
        // The two-stage pass combines the record's image with the mask and fades each shadow; the
        // simple one draws the mask without the record's image.
        if (mShadowQuality > 2 && DecalSetting(cIVYRRenderSettings::kUseSecondStage))
            _DrawShadowsTwoStage(eyeToWorld, context, candidates);
        else
            _DrawShadowsSimple(eyeToWorld, context, candidates);
    }
    context.ResetTextureUnit(0);
    context.SetDepthOffset(depthLevel);
    if (mTerrainToken && mpOwner)
        mpOwner->ReleaseVertexBatch(mTerrainToken);
    mTerrainToken = 0;
    return true;
}

void cVYRDecalShadowList::_DrawDecals(const Float32 (&eyeToWorld)[16], cVYRDrawContext& context,
                                      const std::vector<Uint32>& candidates)
{
    context.SetDepthOffset(2);
    // While a snapshot is rendered a record has to carry one more flag bit, or it is left out.
    const Uint32 required = DecalSetting(cIVYRRenderSettings::kRenderSnapshot) ? 0x91u : 0x11u;
    cIKWGDriver* driver = context.GetDriver();
    mDecalCount = 0;
    for (const Uint32 index : candidates)
    {
        const cVYRDecalRecord* found = _CandidateWith(index, required);
        if (!found)
            continue;
        const cVYRDecalRecord& record = *found;
        context.SetOpacity(record.opacity);
        // Both branches set the colour material, since the previous record may have left the other
        // choice in the driver.
        if (!(record.flags & cVYRDecalRecord::kAmbientOverride))
        {
            context.ModulateAmbientColour(record.colour);
            if (driver)
                driver->ColorMaterial(true, false);
        }
        else
        {
            context.OverrideAmbientColour(record.colour);
            if (driver)
                driver->ColorMaterial(false, false);
        }
        context.ApplyDrawState(mDrawStates[std::min<Uint32>(record.drawState, kShadowDrawState)]);
        // A record made from a source has no texture of its own, so the current one is asked for
        // at each draw.
        Uint32 texture = DecalDriverName(record.texture);
        if (!record.texture && record.source)
            texture = record.source->GetCurrentTexture();
        context.BindTexture(texture, 0);
        context.SetTextureFiltering(kKWGDriverTextureValue_Linear,
                                    kKWGDriverTextureValue_LinearMipmapLinear, 0);
        // A height projection repeats along the terrain but is clamped in height, so the image
        // does not start again below base or above base + size.
        if (record.flags & cVYRDecalRecord::kHeightProjection)
            context.SetTextureAddressing(kDecalRepeat, kDecalClamp, 0);
        else if (record.flags & cVYRDecalRecord::kRepeat)
            context.SetTextureAddressing(kDecalRepeat, kDecalRepeat, 0);
        else
            context.SetTextureAddressing(kDecalClamp, kDecalClamp, 0);
        Float32 projection[16];
        DecalMultiply(eyeToWorld, record.textureMatrix, projection);
        context.SetTexCoordProjection(projection, 0);
        _DrawCells(context, record.cellRect);
        ++mDecalCount;
    }
    // Undoes the per-record opacity, ambient colour and colour material, so that they do not carry
    // over into the shadow pass or later drawing.
    context.ResetOpacity();
    context.RestoreAmbientColour();
    if (driver)
        driver->ColorMaterial(true, true);
}

// Null unless the index is in use and the record has all the bits in flags, so each pass can
// filter the shared candidates in its own way.
const cVYRDecalRecord* cVYRDecalShadowList::_CandidateWith(Uint32 index, Uint32 flags)
{
    const Sint32 i = static_cast<Sint32>(index);
    if (!mRecords.InUse(i))
        return nullptr;
    const cVYRDecalRecord* record = mRecords.At(i);
    return (record->flags & flags) == flags ? record : nullptr;
}

cVYRDecalShadowList::sShadowValues cVYRDecalShadowList::_ApplyShadowColour(cVYRDrawContext& context)
{
    sShadowValues shadow;
    if (cIVYRShadowLighting* lighting = _Lighting())
        lighting->GetShadowValues(shadow.alpha, shadow.fraction, shadow.rgb);
    const Float32 constant[4] = {shadow.rgb[0], shadow.rgb[1], shadow.rgb[2], shadow.alpha};
    DecalShadowColour(context, constant);
    // The reference follows the alpha: alpha 0.6 with a fraction of 0.5 gives 0.3. A fraction of 0
    // turns the test off.
    context.SetAlphaTest(shadow.fraction > 0.0f);
    if (shadow.fraction > 0.0f)
        context.SetAlphaFunc(6, shadow.alpha * shadow.fraction);
    return shadow;
}

void cVYRDecalShadowList::_DrawShadowsSimple(const Float32 (&eyeToWorld)[16],
                                             cVYRDrawContext& context,
                                             const std::vector<Uint32>& candidates)
{
    cIKWGDriver* driver = context.GetDriver();
    context.ApplyDrawState(mDrawStates[kShadowDrawState]);
    // Remembers whether the capability was on, so that it is switched off at the end only if this
    // pass switched it on.
    const bool wasOn = driver && driver->IsEnabled(kDecalClipCapability);
    if (driver)
        driver->Enable(kDecalClipCapability);
    _ApplyShadowColour(context);
    // The mask is bound once for the whole pass; each record supplies just its mask matrix and
    // cells.
    context.BindTexture(DecalDriverName(mpShadowMask), 0);
    context.SetTextureFiltering(kKWGDriverTextureValue_Linear, kKWGDriverTextureValue_Linear, 0);
    context.SetTextureAddressing(kDecalClamp, kDecalClamp, 0);
    context.SetTextureCombine(mShadowColourStage, 0);
    context.SetDepthOffset(3);
    mShadowCount = 0;
    for (const Uint32 index : candidates)
    {
        const cVYRDecalRecord* found =
            _CandidateWith(index, cVYRDecalRecord::kEnabled | cVYRDecalRecord::kShadow);
        if (!found)
            continue;
        const cVYRDecalRecord& record = *found;
        Float32 projection[16];
        DecalMultiply(eyeToWorld, record.maskMatrix, projection);
        context.SetTexCoordProjection(projection, 0);
        _DrawCells(context, record.cellRect);
        ++mShadowCount;
    }
    if (driver && !wasOn)
        driver->Disable(kDecalClipCapability);
}

// Draws each shadow with its image on unit 0 and the mask on unit 1, in a colour faded per shadow.
// At debug level 4 the mask alone goes on unit 0, placed by the mask matrix.
void cVYRDecalShadowList::_DrawShadowsTwoStage(const Float32 (&eyeToWorld)[16],
                                               cVYRDrawContext& context,
                                               const std::vector<Uint32>& candidates)
{
    context.ApplyDrawState(mDrawStates[kShadowDrawState]);
    const sShadowValues shadow = _ApplyShadowColour(context);
    context.SetTextureFiltering(kKWGDriverTextureValue_Linear, kKWGDriverTextureValue_Linear, 0);
    context.SetTextureCombine(mShadowColourStage, 0);
    const bool debug = mShadowDebug == 4;
    if (mpShadowMask)
    {
        const Uint32 unit = debug ? 0 : 1;
        context.BindTexture(DecalDriverName(mpShadowMask), unit);
        context.SetTexturing(true, unit);
        context.SetTextureFiltering(0, 0, unit);
        context.SetTextureAddressing(kDecalClamp, kDecalClamp, unit);
        context.SetTextureCombine(debug ? mDebugStage : mShadowMaskStage, unit);
    }
    context.SetDepthOffset(3);
    mShadowCount = 0;
    for (const Uint32 index : candidates)
    {
        const cVYRDecalRecord* found =
            _CandidateWith(index, cVYRDecalRecord::kEnabled | cVYRDecalRecord::kShadow);
        if (!found)
            continue;
        const cVYRDecalRecord& record = *found;
        Float32 projection[16];
        if (!debug)
        {
            context.BindTexture(DecalDriverName(record.texture), 0);
            const Uint32 wrap =
                (record.flags & cVYRDecalRecord::kRepeat) ? kDecalRepeat : kDecalClamp;
            context.SetTextureAddressing(wrap, wrap, 0);
            DecalMultiply(eyeToWorld, record.textureMatrix, projection);
            context.SetTexCoordProjection(projection, 0);
            DecalMultiply(eyeToWorld, record.maskMatrix, projection);
            context.SetTexCoordProjection(projection, 1);
        }
        else
        {
            DecalMultiply(eyeToWorld, record.maskMatrix, projection);
            context.SetTexCoordProjection(projection, 0);
        }
        const cVYRDecalCellRect& r = record.cellRect;
        Float32 fade = shadow.alpha;
        // The strength is sampled at the middle of the shadow's cells: with 16-unit cells, x0 = 4
        // and x1 = 6 give 8 * 10 = 80. Surface-variant lists skip this and keep the full alpha.
        if (cIVYRShadowLighting* lighting = _Lighting(); !mbSurfaceVariant && lighting)
            fade *=
                lighting->GetShadowStrength(mCellSize / 2.0f * static_cast<Float32>(r.x0 + r.x1),
                                            mCellSize / 2.0f * static_cast<Float32>(r.z0 + r.z1));
        if (fade < kDecalFadeLimit)
            continue;
        // The reference shrinks with the fade, or a faded shadow could be cut by the test set for
        // full alpha. Alpha 0.6 at strength 0.5 fades to 0.3 and, with a fraction of 0.5, is
        // tested against 0.15.
        if (shadow.fraction > 0.0f)
            context.SetAlphaFunc(6, fade * shadow.fraction);
        const Float32 faded[4] = {shadow.rgb[0], shadow.rgb[1], shadow.rgb[2], fade};
        DecalShadowColour(context, faded);
        if (!mbSurfaceVariant || !mpOwner)
            _DrawCells(context, r);
        else
        {
            // CountWetPoints takes corner points, one more per side than cells: 2 by 2 cells have
            // 9. If all are wet the rectangle is drawn on the water surface; otherwise it goes
            // cell by cell over ground and water.
            const Sint64 needed =
                static_cast<Sint64>(r.x1 - r.x0 + 1) * static_cast<Sint64>(r.z1 - r.z0 + 1);
            if (static_cast<Sint64>(mpOwner->CountWetPoints(r)) >= needed)
                _DrawCells(context, r);
            else
                _DrawCellsFiltered(context, r);
        }
        ++mShadowCount;
    }
    // Unit 1 is switched off here because Draw resets unit 0 alone.
    context.SetTexturing(false, 1);
}

void cVYRDecalShadowList::_DrawCells(cVYRDrawContext& context, const cVYRDecalCellRect& cells)
{
    if (!mpOwner)
        return;
    // The end points are excluded, so one is added: x0 = 2 and x1 = 4 mean cells 2 and 3, which
    // need points 2 to 4, passed as 2 and 5.
    const Sint32 points[4] = {cells.x0, cells.z0, cells.x1 + 1, cells.z1 + 1};
    // A surface-variant list ignores the batch token, which serves the ground drawing.
    if (mbSurfaceVariant)
        mpOwner->DrawWaterRect(context, points, mbImmediate);
    else if (mTerrainToken)
        mpOwner->DrawGroundRectBatched(context, points, mTerrainToken, mbImmediate);
    else
        mpOwner->DrawGroundRect(context, points, mbImmediate);
}

void cVYRDecalShadowList::_DrawCellsFiltered(cVYRDrawContext& context,
                                             const cVYRDecalCellRect& cells)
{
    if (!mpOwner)
        return;
    const Sint32 points[4] = {cells.x0, cells.z0, cells.x1 + 1, cells.z1 + 1};
    mpOwner->DrawTopSurfaceRect(context, points, mbImmediate);
}
