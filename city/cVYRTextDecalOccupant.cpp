/*
 * Lays one line of text on the ground as two decals that share a cached texture, one in each of a
 * pair of terrain layers. New text goes through _RebuildTextTexture, and a new size or orientation
 * goes to _PlaceDecals, which drops both decals and adds them again from the current fields. In
 * the dynamic layers, colour, opacity and position are changed on the existing handles instead.
 * Nothing is placed until the shown flag is set, a texture exists and a layer is bound, so these
 * may come about in different orders. A decal restored from a save gets its layers and visibility
 * when the city has been initialised, not in Init.
 */
#include "city/cVYRTextDecalOccupant.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRTerrainDecalLayers.h"
#include "city/VYRViewFilterMessage.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/text/cVYRTextTextureCache.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

// A page of 2^14 = 16384 bytes shared by 87 blocks leaves at most 188 bytes for each, so a new
// field in the class has to be weighed against these numbers.
constexpr Uint32 kTextDecalPageLog2 = 14;
constexpr Uint32 kTextDecalBlocksPerPage = 87;
constexpr Uint32 kTextDecalReturnCount = 65;

// The font the text is drawn in.
constexpr Uint32 kTextDecalFont = 0xcc1fd62c;

// Init and Shutdown both go through this one list, which keeps adding and removing matched.
// DoMessage has a branch for each of the three.
constexpr Uint32 kTextDecalMessages[] = {kVYRMessageViewZRChange3, kVYRMessagePostViewFilterChange,
                                         kVYRMessagePostCityInit};

// Indexed by orientation + 4 x camera rotation.
constexpr Float32 kTextDecalTurns[16] = {0.25f, 0.0f, 0.125f, 0.875f, 0.75f, 0.0f, 0.625f, 0.875f,
                                         0.75f, 0.5f, 0.625f, 0.375f, 0.25f, 0.5f, 0.125f, 0.375f};

// A function-local static is built on first use, so the pool exists even if a decal is created
// while other static objects are still being set up.
cPXFixedSizePool& _TextDecalPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRTextDecalOccupant), kTextDecalPageLog2,
                                 kTextDecalBlocksPerPage, kTextDecalReturnCount);
    return pool;
}

// Without a message server this does nothing, in either direction.
void _TextDecalTargets(cIKWMessageTarget* target, bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kTextDecalMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

} // namespace

// A small box at the origin stands in until _PlaceDecals sets the real one from the texture's size
// and the ground height.
cVYRTextDecalOccupant::cVYRTextDecalOccupant()
{
    const Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    const Float32 corner[3] = {0.1f, 0.1f, 0.1f};
    SetBoundingBox(origin, corner);
}

cVYRTextDecalOccupant::~cVYRTextDecalOccupant() = default;

// The size comes from the caller and not from sizeof, because a derived class would arrive here
// with a larger one. An operator new of this form must not return null, so a failed allocation has
// to throw.
void* cVYRTextDecalOccupant::operator new(std::size_t bytes)
{
    if (void* block = _TextDecalPool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void cVYRTextDecalOccupant::operator delete(void* block, std::size_t bytes) noexcept
{
    _TextDecalPool().FreeSized(block, bytes);
}

cIKWUnknown* cVYRTextDecalOccupant::Create()
{
    return static_cast<cIVYRTextDecalOccupant*>(new cVYRTextDecalOccupant());
}

// Orientation 1 with camera rotation 2 gives index 1 + 4 x 2 = 9, a turn of 0.5, which is half a
// circle. Orientation 5 is masked to 1 and gives the same.
Float32 cVYRTextDecalOccupant::GetTextureTurn(Uint32 orientation, Uint32 cameraRotation)
{
    // An orientation read from a save may exceed 3: it must not index past the table.
    return kTextDecalTurns[(orientation & 3) + 4 * (cameraRotation & 3)];
}

bool cVYRTextDecalOccupant::QueryInterface(Uint32 iid, void** out)
{
    // Only these ids are passed on to the prop. Any other id is refused here without asking the
    // base, and then out is left unwritten.
    static constexpr Uint32 kPropIIDs[] = {kVYRPropOccupantIID,  kVYRPropOccupantCID,
                                           kKWMessageTargetIID,  kKWUnknownIID,
                                           kVYROccupantIID,      kKWSerializableObjectIID,
                                           kKWPropertyHolderIID, kKWInheritingPropertyHolderIID};
    // The cast has to come before the pointer is stored as void*: with several bases, the address
    // of this interface may differ from that of the whole object.
    if (iid == kVYRTextDecalOccupantIID)
    {
        *out = static_cast<cIVYRTextDecalOccupant*>(this);
        AddRef();
        return true;
    }
    if (std::find(std::begin(kPropIIDs), std::end(kPropIIDs), iid) != std::end(kPropIIDs))
        return cVYRPropOccupant::QueryInterface(iid, out);
    return false;
}

// There is no test for equal text: each call drops the texture and asks the cache for another.
void cVYRTextDecalOccupant::SetText(const cIKWString& text)
{
    mText.Assign(text);
    _RebuildTextTexture();
}

void cVYRTextDecalOccupant::GetText(cIKWString& out) const
{
    out.Assign(mText);
}

void cVYRTextDecalOccupant::SetScale(Float32 scale)
{
    // Both limits are exclusive, so 8.0 is ignored while 7.9 is taken. Written as a negated range,
    // the test also turns away NaN, which fails each comparison.
    if (!(scale > 0.0f && scale < kMaxScale))
        return;
    mScale = scale;
    _PlaceDecals();
}

void cVYRTextDecalOccupant::SetDynamicLayers(bool dynamic)
{
    if (dynamic == mbDynamicLayers)
        return;
    mbDynamicLayers = dynamic;
    _RebindLayers();
}

void cVYRTextDecalOccupant::SetColour(Float32 r, Float32 g, Float32 b)
{
    const Float32 colour[3] = {r, g, b};
    bool changed = false;
    // The tolerance is per channel and on the 0 to 255 scale. A change below it in all three
    // channels is dropped and the stored colour stays as it was.
    for (int i = 0; i < 3; ++i)
        changed = changed || std::fabs(colour[i] - mColour[i]) >= kColourTolerance;
    if (!changed)
        return;
    std::copy(std::begin(colour), std::end(colour), mColour);
    // Outside the dynamic layers the decals are removed and added again, and _PlaceDecals applies
    // the new colour on the way.
    if (!mbDynamicLayers)
    {
        _PlaceDecals();
        return;
    }
    Float32 tint[3];
    _LayerColour(tint);
    // A handle of -1 means that no decal lies in that layer. The new colour is already stored and
    // will be used at the next placement.
    for (Uint32 i = 0; i < 2; ++i)
        if (mpLayers[i] && mDecals[i] != -1)
            mpLayers[i]->SetColour(mDecals[i], tint);
}

void cVYRTextDecalOccupant::GetColour(Float32& r, Float32& g, Float32& b) const
{
    r = mColour[0];
    g = mColour[1];
    b = mColour[2];
}

// The decals are placed again in both kinds of layer, because the turn is given when a decal is
// added and the bounding box depends on the orientation too.
void cVYRTextDecalOccupant::SetOrientation(Uint32 orientation)
{
    if (orientation == mTextOrientation)
        return;
    mTextOrientation = orientation;
    _PlaceDecals();
}

void cVYRTextDecalOccupant::SetAlpha(Float32 alpha)
{
    if (alpha == mAlpha)
        return;
    mAlpha = alpha;
    if (!mbDynamicLayers)
        _PlaceDecals();
    else
        for (Uint32 i = 0; i < 2; ++i)
            if (mpLayers[i] && mDecals[i] != -1)
                mpLayers[i]->SetOpacity(mDecals[i], mAlpha);
}

bool cVYRTextDecalOccupant::Init()
{
    if (IsInitialized())
        return true;
    SetPropID(kPropID);
    cVYRPropOccupant::Init();
    // A restored decal skips this part; the kVYRMessagePostCityInit branch of DoMessage makes the
    // same two calls for it later.
    if (!IsRestored())
    {
        _RebindLayers();
        _ShowByFilter(VYRGetCurrentViewFilter().get(), false);
    }
    _TextDecalTargets(this, true);
    return true;
}

bool cVYRTextDecalOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Messages are stopped first, since a camera or filter message arriving after the removal
    // could place the decals again.
    _TextDecalTargets(this, false);
    // This must come before the layers are released, because the handles can only be removed
    // through the layers that issued them.
    _RemoveDecals();
    for (auto& layer : mpLayers)
        layer.Reset();
    mpTextTexture.Reset();
    return cVYRPropOccupant::Shutdown();
}

void cVYRTextDecalOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // Stored before the base call, so that anything there which leads back to _PlaceDecals finds
    // the new point. The y value goes only to the base; the decals' height is read from the
    // terrain.
    mX = x;
    mZ = z;
    cVYRPropOccupant::SetPosition(x, y, z);
    if (!mbDynamicLayers)
        _PlaceDecals();
    else
        for (Uint32 i = 0; i < 2; ++i)
            if (mpLayers[i] && mDecals[i] != -1)
                mpLayers[i]->SetPosition(mDecals[i], {mX, mZ});
}

void cVYRTextDecalOccupant::SetFlagByte(Uint8 value)
{
    // While signs are hidden the shown bit is stripped from the incoming value, so no caller can
    // show a decal then.
    if (!VYRAreSignsVisible())
        value = static_cast<Uint8>(value & ~kVYROccupantFlagShown);
    // Has to be read before the base call stores the new flags, or a change could not be told from
    // a repeat.
    const bool wasShown = TestFlags(kVYROccupantFlagShown);
    cVYRPropOccupant::SetFlagByte(value);
    const bool shown = (value & kVYROccupantFlagShown) != 0;
    if (shown == wasShown)
        return;
    if (!shown)
    {
        _RemoveDecals();
        return;
    }
    // Both branches end in _PlaceDecals; the second fetches the layers first when either is
    // absent.
    if (mpLayers[0] && mpLayers[1])
        _PlaceDecals();
    else
        _RebindLayers();
    // Read fills in the text without making a texture, so a restored decal may first get one here.
    // The placement just above then had nothing to draw, and _RebuildTextTexture places the decals
    // itself.
    if (!mpTextTexture && mText.Strlen() > 0)
        _RebuildTextTexture();
}

bool cVYRTextDecalOccupant::DoMessage(cIKWMessage* message)
{
    // The turn of the text follows the camera's rotation.
    if (message && message->GetType() == kVYRMessageViewZRChange3)
        _PlaceDecals();
    else if (message && message->GetType() == kVYRMessagePostCityInit)
    {
        _RebindLayers();
        _ShowByFilter(VYRGetCurrentViewFilter().get(), false);
    }
    else if (message && message->GetType() == kVYRMessagePostViewFilterChange)
        _ShowByFilter(VYRViewFilterOfMessage(message).get(), true);
    // The base gets every message, including those handled above and a null one.
    return cVYRPropOccupant::DoMessage(message);
}

// With mayHide false this can only turn the flag on: a decal that is already shown stays so even
// if the filter rejects it. Only a filter change passes true.
void cVYRTextDecalOccupant::_ShowByFilter(cIVYROccupantFilter* filter, bool mayHide)
{
    const bool visible = VYRViewFilterShows(filter, this) && VYRAreSignsVisible();
    const bool shown = TestFlags(kVYROccupantFlagShown);
    if (visible && !shown)
        SetFlags(kVYROccupantFlagShown);
    else if (!visible && shown && mayHide)
        ClearFlags(kVYROccupantFlagShown);
}

void cVYRTextDecalOccupant::_LayerColour(Float32 (&out)[3]) const
{
    // The layers tint by colours from 0 to 1: one from 0 to 255 handed on as it is would make
    // every tint white.
    for (int i = 0; i < 3; ++i)
        out[i] = mColour[i] / kColourScale;
}

// Handles are cleared even where the layer is null, so repeated calls do no harm. Call it before
// replacing a layer pointer, since a handle means nothing to another layer.
void cVYRTextDecalOccupant::_RemoveDecals()
{
    for (Uint32 i = 0; i < 2; ++i)
    {
        if (mDecals[i] != -1 && mpLayers[i])
            mpLayers[i]->Remove(mDecals[i]);
        mDecals[i] = -1;
    }
}

void cVYRTextDecalOccupant::_RebindLayers()
{
    _RemoveDecals();
    // Layer A below layer B: 0 and 1, or the dynamic 2 and 3.
    const Uint32 first = mbDynamicLayers ? 2 : 0;
    // Either layer may come back null; _PlaceDecals skips that one and still uses the other.
    mpLayers[0] = VYRGetTerrainDecalLayer(first);
    mpLayers[1] = VYRGetTerrainDecalLayer(first + 1);
    _PlaceDecals();
}

void cVYRTextDecalOccupant::_RebuildTextTexture()
{
    mpTextTexture.Reset();
    cKWRefPtr<cIVYRTextTextureCache> cache;
    if (!KWGetSystemService(kVYRTextTextureCacheServiceID, kVYRTextTextureCacheIID, cache))
        return;
    cVYRCachedTextItem* made = nullptr;
    // The length is passed explicitly, so the string does not depend on a terminating zero.
    const std::string text(mText.ToChar(), mText.Strlen());
    if (!cache->CreateCachedItem(kTextDecalFont, text, &made) || !made)
        return;
    mpTextTexture.Attach(made);
    _PlaceDecals();
}

void cVYRTextDecalOccupant::_PlaceDecals()
{
    // Comes before the early return on purpose: a decal that is hidden or has no texture ends up
    // with nothing in the layers, and a second placement cannot leave duplicates.
    _RemoveDecals();
    if (!mpTextTexture || !TestFlags(kVYROccupantFlagShown) ||
        mpTextTexture->GetTextureHeight() == 0)
        return;
    // The height test above keeps this from dividing by zero.
    const Float32 aspect = static_cast<Float32>(mpTextTexture->GetTextureWidth()) /
                           static_cast<Float32>(mpTextTexture->GetTextureHeight());
    // A line of text is 16 units high at scale 1, and its length follows from the texture's shape.
    // A 128 x 16 texture at scale 1 has aspect 8 and length 128, so the half sizes are 64 and 8.
    mLength = aspect * mScale * 16.0f;
    Float32 halfX = mLength / 2.0f;
    Float32 halfZ = mScale * 8.0f;
    // For orientation 0 the turn table holds 0.25 or 0.75 at every camera rotation, a quarter turn
    // one way or the other, so the box's two sides change places.
    if (mTextOrientation == 0)
        std::swap(halfX, halfZ);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const Float32 height = terrain ? terrain->GetAltitude(mX, mZ) : 0.0f;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // Without a view the rotation counts as 0. Clamping before the cast keeps a negative value
    // from becoming a huge unsigned one.
    const Uint32 rotation = view ? static_cast<Uint32>(std::clamp(view->rotation, 0, 3)) : 0;
    const Float32 turn = GetTextureTurn(mTextOrientation, rotation);
    // The text lies flat, so the box reaches just 0.1 above and below the ground at the centre
    // point.
    SetBoundingBox({mX - halfX, height - 0.1f, mZ - halfZ}, {mX + halfX, height + 0.1f, mZ + halfZ});
    cVYRTexture* texture = mpTextTexture->GetTexture();
    Float32 tint[3];
    _LayerColour(tint);
    for (Uint32 i = 0; i < 2 && texture; ++i)
    {
        if (!mpLayers[i])
            continue;
        const Sint32 handle = mpLayers[i]->AddDecal(texture, {mX, mZ}, mLength, turn);
        // The handle is already -1 from _RemoveDecals, so a refused decal is simply left out and
        // the other layer still gets its own.
        if (handle == -1)
            continue;
        mpLayers[i]->SetColour(handle, tint);
        mpLayers[i]->SetOpacity(handle, mAlpha);
        mDecals[i] = handle;
    }
    // The bounding box has just changed, so an occupant that is already filed must be moved in the
    // manager.
    if (TestFlags(kVYROccupantFlagFiled))
        if (auto* manager =
                VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
            manager->MoveOccupant(this, false);
}

bool cVYRTextDecalOccupant::Write(cIKWWriteStream& stream)
{
    // Field order and widths here must match the version 3 path of Read; a change to either needs
    // a new kVersion and a branch there for the older records.
    stream.WriteUint16(kVersion);
    if (!cVYRPropOccupant::Write(stream))
        return false;
    stream.WriteString(mText);
    stream.WriteFloat32(mX);
    stream.WriteFloat32(mZ);
    stream.WriteFloat32(mScale);
    stream.WriteFloat32(mLength);
    // The position is written twice and Read takes it twice, the later pair winning. Both pairs
    // are part of the record, and leaving one out would shift every field after it.
    stream.WriteFloat32(mX);
    stream.WriteFloat32(mZ);
    for (Float32 component : mColour)
        stream.WriteFloat32(component);
    stream.WriteFloat32(mAlpha);
    stream.WriteUint8(static_cast<Uint8>(mTextOrientation));
    return !stream.IsFailed();
}

bool cVYRTextDecalOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRTextDecalOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRPropOccupant::Read(stream))
        return false;
    stream.ReadString(mText);
    // Versions below 3 hold four more bytes here. They must be consumed, or mX would be read from
    // them.
    if (version < kVersionWithoutExtraValue)
    {
        Uint32 dropped = 0;
        stream.ReadUint32(&dropped);
    }
    stream.ReadFloat32(&mX);
    stream.ReadFloat32(&mZ);
    // An integer scale of 2 in such a record becomes 2.0f.
    if (version <= kVersionWithIntegerScale)
    {
        Uint32 scale = 0;
        stream.ReadUint32(&scale);
        mScale = static_cast<Float32>(scale);
    }
    else
        stream.ReadFloat32(&mScale);
    stream.ReadFloat32(&mLength);
    stream.ReadFloat32(&mX);
    stream.ReadFloat32(&mZ);
    for (Float32& component : mColour)
        stream.ReadFloat32(&component);
    stream.ReadFloat32(&mAlpha);
    // The record holds one byte while the member has 32 bits, so it is read into a local of the
    // right width first.
    Uint8 orientation = 0;
    stream.ReadUint8(&orientation);
    mTextOrientation = orientation;
    // Single reads are not checked; a failure among them shows only here, when some members may
    // already have been overwritten.
    return !stream.IsFailed();
}
