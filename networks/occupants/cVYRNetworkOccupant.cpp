/*
 * Implements a network piece: four corners, extra triangles, an edge word per network type, flags,
 * optional properties and a path set loaded on demand. Changes of flags, texture or visual state
 * are posted as messages to the rest of the city. GetPathInfo finds the path resource, places it
 * on the piece and keeps it, and keeping it fills the connection table that CountConnections
 * reads. The nested render part stands for the piece in the 3D view and works on the piece's own
 * transform, bounds and render state.
 */
#include "networks/occupants/cVYRNetworkOccupant.h"

#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRNetworkPathOwner.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRGeometry.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkManager.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cVYRRayHitQuery.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

constexpr Uint32 kNetworkOccupantConnectionRows = 8;
constexpr Uint8 kNetworkOccupantAllSides = 0xff;
constexpr Uint8 kNetworkOccupantAllBits = 0xff;
constexpr size_t kNetworkOccupantFirstTriangles = 8;

// Posts one of two layouts. With words, slots 1 to 3 carry the occupant, 1 and the network type,
// and word1 is ignored; otherwise slot 1 carries word1 alone. Without a message server nothing is
// posted.
void _NetworkOccupantPost(Uint32 type, cIKWUnknown* object, Uint32 word1, bool withWords,
                          cIVYROccupant* occupant)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    message->SetObject2(object);
    if (withWords)
    {
        message->SetDataPointer(1, occupant);
        message->SetData(2, 1);
        message->SetData(3, kVYROccupantTypeNetwork);
    }
    else
        message->SetData(1, word1);
    server->Post(message, false);
}

} // namespace

cVYRNetworkOccupant::cVYRNetworkOccupant()
{
    mType = kVYROccupantTypeNetwork;
}

cIKWUnknown* cVYRNetworkOccupant::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRNetworkOccupant());
}

bool cVYRNetworkOccupant::QueryInterface(Uint32 iid, void** out)
{
    // The drawable is a member of the piece, not a base, so it needs an answer of its own; the
    // reference is taken on the piece that contains it.
    if (iid == kVYRModelDrawableIID)
    {
        *out = static_cast<cIVYRModelDrawable*>(&mRenderPart);
        AddRef();
        return true;
    }
    if (iid != kVYRNetworkOccupantIID && iid != kVYRNetworkObjectIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkOccupant::Init()
{
    InitNetworkOccupantStatics();
    if (!IsInitialized())
    {
        mNetworkFlags &= ~kVYRNetworkFlagConnectionsBuilt;
        mRenderMode = kRenderModeInitialised;
        // Tracking is read from a property, so it must be set before the first Init to have the
        // piece queued here.
        if (IsManagerTracked())
            if (auto* networks =
                    VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager))
                networks->QueueGroupConversion(this);
        return cVYROccupant::Init();
    }
    // Initialising again announces the piece once more.
    for (const Uint32 bit : {kVYRNetworkFlagUsable, kVYRNetworkFlagReannounce})
        if (mNetworkFlags & bit)
        {
            // Cleared directly, not through ClearFlags, which would post that the piece became
            // unusable. SetFlags then sees the usable bit as new and posts it again if the piece
            // is inserted.
            mNetworkFlags &= ~bit;
            SetFlags(bit);
        }
    return true;
}

bool cVYRNetworkOccupant::InitWithCorners(const Float32 (&corners)[4][3])
{
    // An initialised piece passes as well and simply takes the new corners, after the renewed
    // announcement in Init.
    if (!Init())
        return false;
    for (Uint32 k = 0; k < 4; ++k)
    {
        mCorners[k].x = corners[k][0];
        mCorners[k].y = corners[k][1];
        mCorners[k].z = corners[k][2];
    }
    // The stored box must follow the corners, as drawing bounds and hit tests read it.
    ComputeBounds(mBoundsMin, mBoundsMax);
    return true;
}

bool cVYRNetworkOccupant::IsManagerTracked() const
{
    return _Properties()->HasProperty(kVYRPropNetworkManagerTracked);
}

void cVYRNetworkOccupant::SetManagerTracked(bool tracked)
{
    // Present or absent is what counts; an empty value would not survive a save.
    if (tracked)
        SetPropertyBool(GetPropertyHolder(), kVYRPropNetworkManagerTracked, true);
    else
        GetPropertyHolder()->RemoveProperty(kVYRPropNetworkManagerTracked, false);
}

void cVYRNetworkOccupant::_PostUsableChange(bool usable)
{
    _NetworkOccupantPost(kVYRMessageNetworkOccupantUsableChange,
                         static_cast<cIVYRNetworkOccupant*>(this), usable ? 1 : 0, false, this);
}

void cVYRNetworkOccupant::SetFlags(Uint32 mask)
{
    // Posts only when the bit really changes and the piece is inserted. This has to look at the
    // flags before the mask is merged in, or the change could not be seen.
    if ((mask & kVYRNetworkFlagUsable) && !(mNetworkFlags & kVYRNetworkFlagUsable) && IsInserted())
        _PostUsableChange(true);
    // Runs even if the bit was set before, so a repeated call puts the standard alpha back.
    if (mask & kVYRNetworkFlagTranslucent)
        SetTranslucency(true, kTranslucentAlpha);
    mNetworkFlags |= mask;
}

void cVYRNetworkOccupant::ClearFlags(Uint32 mask)
{
    // Here the bit alone decides: setting requires an inserted piece for the message, clearing
    // does not.
    if ((mask & kVYRNetworkFlagUsable) && (mNetworkFlags & kVYRNetworkFlagUsable))
        _PostUsableChange(false);
    if (mask & kVYRNetworkFlagTranslucent)
        SetTranslucency(false, 0xff);
    mNetworkFlags &= ~mask;
}

bool cVYRNetworkOccupant::GetTagPair(Uint32& a, Uint32& b) const
{
    std::vector<Uint32> values;
    // With the property missing or holding fewer than two values, a and b keep what the caller put
    // in them.
    if (!GetPropertyUint32Array(_Properties(), kVYRPropNetworkTagPair, values) || values.size() < 2)
        return false;
    a = values[0];
    b = values[1];
    return true;
}

void cVYRNetworkOccupant::SetTagPair(Uint32 a, Uint32 b)
{
    SetPropertyUint32Array(GetPropertyHolder(), kVYRPropNetworkTagPair, {a, b});
}

Uint32 cVYRNetworkOccupant::GetCustomPathIdProperty() const
{
    // A missing property reads as 0, which stands for no custom path.
    Uint32 id = 0;
    GetPropertyUint32(_Properties(), kVYRPropNetworkCustomPathId, id);
    return id;
}

void cVYRNetworkOccupant::SetCustomPathId(Uint32 id)
{
    // An id of 0 is stored as an absent property, which GetCustomPathIdProperty reads back as 0.
    if (id == 0)
        GetPropertyHolder()->RemoveProperty(kVYRPropNetworkCustomPathId, false);
    else
        SetPropertyUint32(GetPropertyHolder(), kVYRPropNetworkCustomPathId, id);
    mCustomPathId = id;
    // The held set was made for the former id. Dropping it makes the next GetPathInfo load the new
    // one, and clearing the flag makes CountConnections ask for it.
    ReleasePathInfo();
    mNetworkFlags &= ~kVYRNetworkFlagConnectionsBuilt;
}

void cVYRNetworkOccupant::SetHasPreBuiltModel(bool has)
{
    if (has)
        SetFlags(kVYRNetworkFlagPreBuiltModel);
    else
        ClearFlags(kVYRNetworkFlagPreBuiltModel);
}

void cVYRNetworkOccupant::SetUsable(bool usable)
{
    if (usable)
        SetFlags(kVYRNetworkFlagUsable);
    else
        ClearFlags(kVYRNetworkFlagUsable);
}

bool cVYRNetworkOccupant::CarriesNetworkType(Uint32 type) const
{
    // A type above 12 has no bit, and every piece has all of no bits.
    const Uint32 bit = VYRNetworkTypeBit(type);
    return bit != 0 && HasAllFlags(bit);
}

void cVYRNetworkOccupant::_PostTextureChange()
{
    // A drawn piece is drawn again with its new texture.
    if (cIVYR3DRender* render =
            TestFlags(kVYROccupantFlagShown) ? VYRGetCurrent3DRender() : nullptr)
        render->ChangeRenderObject(&mRenderPart, kVYRRenderChangeRedrawRegion);
    _NetworkOccupantPost(kVYRMessageChangeOccupant, static_cast<cIVYROccupant*>(this), 0, true,
                         this);
}

void cVYRNetworkOccupant::SetTextureVariant(Uint8 variant)
{
    // An unchanged value causes neither a redraw nor a message.
    if (variant == mTextureVariant)
        return;
    mTextureVariant = variant;
    _PostTextureChange();
}

void cVYRNetworkOccupant::SetOverlayTextureId(Uint32 id)
{
    if (id == mOverlayTextureId)
        return;
    mOverlayTextureId = id;
    _PostTextureChange();
}

void cVYRNetworkOccupant::AddTriangle(const Float32 (*positions)[3], const Float32 (*uvs)[2],
                                      const Uint32 (&index)[3], Uint32 textureId)
{
    // Pieces that carry triangles carry several: the first few would each move the list.
    if (mTriangles.size() == mTriangles.capacity())
        mTriangles.reserve(std::max(kNetworkOccupantFirstTriangles, 2 * mTriangles.size()));
    VYRNetworkTriangle& triangle = mTriangles.emplace_back();
    triangle.textureId = textureId;
    for (Uint32 k = 0; k < 3; ++k)
    {
        VYRNetworkVertex& vertex = triangle.vertices[k];
        // The index picks entries from the shared position and texture coordinate lists, so both
        // lists need an entry for each index used.
        vertex.x = positions[index[k]][0];
        vertex.y = positions[index[k]][1];
        vertex.z = positions[index[k]][2];
        vertex.u = uvs[index[k]][0];
        vertex.v = uvs[index[k]][1];
        vertex.blue = vertex.green = vertex.red = vertex.alpha = 0xff;
    }
    // A current box only has to grow by the three new vertices. A stale one is computed afresh,
    // which includes this triangle because it is already in the list.
    if (mbBoundsCurrent)
        for (const VYRNetworkVertex& vertex : triangle.vertices)
            _WidenBounds(vertex, mBoundsMin, mBoundsMax);
    else
        ComputeBounds(mBoundsMin, mBoundsMax);
    InvalidateLighting();
}

// Hands out the render part with a reference for the caller, and brings the transform's
// translation up to the piece's position. With a null list only the translation is updated and the
// count is 0.
void cVYRNetworkOccupant::GetRenderObjects(Uint32, Uint32, cIVYRRenderObject** list, Uint32,
                                           Uint32& count)
{
    count = 0;
    if (list)
    {
        list[0] = &mRenderPart;
        mRenderPart.AddRef();
        count = 1;
    }
    Float32 position[3];
    GetPosition(position);
    std::copy_n(position, 3, mTransform.translation);
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
}

void cVYRNetworkOccupant::GetCornerHeights(Float32 (&heights)[4]) const
{
    for (Uint32 k = 0; k < 4; ++k)
        heights[k] = mCorners[k].y;
}

Float32 cVYRNetworkOccupant::GetCornerHeight(Uint32 corner) const
{
    return corner < 4 ? mCorners[corner].y : 0.0f;
}

void cVYRNetworkOccupant::SetCornerHeights(const Float32 (&heights)[4])
{
    for (Uint32 k = 0; k < 4; ++k)
        mCorners[k].y = heights[k];
    // Only marks the box as stale. The stored values stay as they are until AddTriangle or a
    // direct ComputeBounds on them works them out again.
    mbBoundsCurrent = false;
}

void cVYRNetworkOccupant::SetSideCode(Uint8 type, Uint32 side, Uint8 code)
{
    // A side above 3 would shift past the word.
    if (side > 3)
        return;
    // Each side has one byte of the edge word. Code 0x11 for side 2 shifts by 16, clears
    // 0x00ff0000 and puts in 0x00110000; the other sides keep their codes.
    const Uint32 shift = 8 * side;
    const Uint32 word = (GetEdgeWord(type) & ~(0xffu << shift)) | (Uint32(code) << shift);
    SetEdgeWord(type, word);
}

Uint8 cVYRNetworkOccupant::GetEdgeMaskAll() const
{
    return static_cast<Uint8>(VYREdgeMask(mEdgeWords.OrAll()));
}

Uint8 cVYRNetworkOccupant::GetEdgeMask(Uint8 type) const
{
    return static_cast<Uint8>(VYREdgeMask(GetEdgeWord(type)));
}

Uint8 cVYRNetworkOccupant::GetConnectionMask(Uint8 type) const
{
    return static_cast<Uint8>(VYRConnectionMask(GetEdgeWord(type)));
}

Uint8 cVYRNetworkOccupant::GetEdgeFlagMaskAll() const
{
    return static_cast<Uint8>(VYREdgeFlagMask(mEdgeWords.OrAll()));
}

bool cVYRNetworkOccupant::HasConnectionOnSide(Uint32 side, Uint8 type) const
{
    // An edge word alone is not enough: the piece must also carry the flag of that network type.
    return CarriesNetworkType(type) && SideHasConnection(GetEdgeWord(type), side);
}

// Returns the held path set or makes one. The resource is found by custom id or texture id, placed
// on this piece, cut to its rectangle if custom, put through the one-way rules and kept. On
// failure the result is null and nothing is kept. The piece holds the result, and SetCustomPathId
// lets go of it.
cIVYRPathInfo* cVYRNetworkOccupant::GetPathInfo()
{
    if (cIVYRPathInfo* held = _HeldPathInfo())
        return held;
    const bool custom = mCustomPathId != 0;
    // A custom id takes the place of the texture id and also selects the override group in the key
    // below.
    Uint32 instance = custom ? mCustomPathId : mTextureId;
    if (auto* networks =
            VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager))
        instance = networks->RemapUKPathId(instance);
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    const cKWPersistResourceKey key{kVYRPathInfoResourceType,
                                    custom ? kVYRPathInfoOverrideGroup : kVYRPathInfoGroup,
                                    instance};
    void* found = nullptr;
    // Nothing is remembered without a resource, so a later call tries again.
    if (!resources || !resources->GetResource(key, kVYRPathInfoIID, &found, 0, 0) || !found)
        return nullptr;
    cKWRefPtr<cIVYRPathInfo> shared;
    shared.Attach(static_cast<cIVYRPathInfo*>(found));
    // An override set is shared by every piece that uses it: its 3D flag changes on a copy.
    if (custom && !shared->Is3D())
    {
        cKWRefPtr<cIVYRPathInfo> copy;
        copy.Attach(shared->Clone());
        copy->Set3D(true);
        shared = copy;
    }
    cVYRNetworkPathOwner owner(*this);
    cKWRefPtr<cIVYRPathInfo> placed;
    placed.Attach(shared->CreatePlaced(owner));
    if (custom && placed)
    {
        // Corners 0 and 2 lie opposite each other, so they give the whole rectangle as x, z, x, z.
        const Float32 rect[4] = {mCorners[0].x, mCorners[0].z, mCorners[2].x, mCorners[2].z};
        cKWRefPtr<cIVYRPathInfo> clipped;
        clipped.Attach(placed->CreateClipped(Float32(mCustomPathParamA), 0,
                                             Float32(mCustomPathParamB), rect));
        // Clipping may give null, which the test below catches together with a failed placement.
        placed = clipped;
    }
    if (!placed)
        return nullptr;
    // Applied before the set is kept, because keeping it reports the connections and they have to
    // reflect the one-way rules.
    placed->ApplyOneWayRules(owner);
    return _KeepPathInfo(placed.get());
}

cIVYRPathInfo* cVYRNetworkOccupant::_HeldPathInfo() const
{
    // The held pointer is the path interface itself, as kept here or read back from a save.
    return static_cast<cIVYRPathInfo*>(mpPathInfo.get());
}

cIVYRPathInfo* cVYRNetworkOccupant::_KeepPathInfo(cIVYRPathInfo* placed)
{
    // Held before the calls below, so a GetPathInfo made while they run returns this set instead
    // of loading another.
    mpPathInfo = placed;
    if (!placed)
        return nullptr;
    cVYRNetworkPathOwner owner(*this);
    placed->ValidateEndpoints(owner);
    // AddConnection only sets bits, so connections of an earlier set would remain without this.
    std::memset(mConnections, 0, sizeof(mConnections));
    placed->ReportConnections(owner);
    return placed;
}

// Counts connections in one row of the table. Side 0xff adds up the four sides and bit 0xff counts
// all four bits. If a side's mask is 0101, bit 0xff gives 2, bit 2 gives 1 and bit 1 gives 0. A
// row, side or bit out of range gives 0.
Uint8 cVYRNetworkOccupant::CountConnections(Uint32 row, Uint8 side, Uint8 bit)
{
    // The flag, not the held pointer, tells whether connections have been reported. Without a path
    // resource it stays clear and the next call tries again.
    if (!(mNetworkFlags & kVYRNetworkFlagConnectionsBuilt))
        GetPathInfo();
    if (row >= kNetworkOccupantConnectionRows)
        return 0;
    const Uint8(&sides)[4] = mConnections[row];
    if (side == kNetworkOccupantAllSides)
    {
        Uint8 count = 0;
        for (const Uint8 mask : sides)
            count += bit == kNetworkOccupantAllBits ? std::popcount(Uint8(mask & 0x0f))
                     : bit < 4                      ? (mask >> bit) & 1
                                                    : 0;
        return count;
    }
    if (side > 3)
        return 0;
    const Uint8 mask = sides[side] & 0x0f;
    if (bit == kNetworkOccupantAllBits)
        return static_cast<Uint8>(std::popcount(mask));
    return bit < 4 ? (mask >> bit) & 1 : 0;
}

void cVYRNetworkOccupant::AddConnection(Uint32 row, Uint8 side, Uint8 bit)
{
    // Rows above 7, sides above 3 and bits above 3 have no place in the table.
    if (side != kNetworkOccupantAllSides && side < 4 && row < kNetworkOccupantConnectionRows &&
        bit < 4)
    {
        mConnections[row][side] |= 1 << bit;
        // Row 0 gathers the connections of all rows, so a count on it answers for any row.
        mConnections[0][side] |= 1 << bit;
    }
    // Set even when nothing was stored, so a call with side 0xff does no more than mark the table
    // as built.
    SetFlags(kVYRNetworkFlagConnectionsBuilt);
}

// Treats the cell as two flat triangles that meet on the diagonal from corner 0 to corner 2. With
// h1 = h2 = 8 and h0 = h3 = 0, a point halfway along z and a quarter along x lies at 4. Points
// outside the cell are not clamped; they continue the slope of their triangle.
Float32 cVYRNetworkOccupant::GetHeightAt(Float32 x, Float32 z) const
{
    const Float32 dx = x - mCorners[0].x;
    const Float32 dz = z - mCorners[0].z;
    const Float32 h0 = mCorners[0].y, h1 = mCorners[1].y, h2 = mCorners[2].y, h3 = mCorners[3].y;
    // On the diagonal itself both formulas give the same height, so the surface has no step there.
    if (dx <= dz)
        return h0 + (dz * (h1 - h0) + dx * (h2 - h1)) / kCellSize;
    return h0 + (dx * (h3 - h0) + dz * (h2 - h3)) / kCellSize;
}

void cVYRNetworkOccupant::GetNormalAt(Float32 x, Float32 z, Float32 (&normal)[3]) const
{
    const Float32 dx = x - mCorners[0].x;
    const Float32 dz = z - mCorners[0].z;
    const Float32 h0 = mCorners[0].y, h1 = mCorners[1].y, h2 = mCorners[2].y, h3 = mCorners[3].y;
    // The normal is left unnormalised: the slope terms are plain height differences, scaled by the
    // cell size as y is. A level piece gives (0, kCellSize, 0), so callers that need unit length
    // must divide.
    normal[1] = kCellSize;
    if (dz > dx)
    {
        normal[0] = h1 - h2;
        normal[2] = h0 - h1;
    }
    else
    {
        normal[0] = h0 - h3;
        normal[2] = h3 - h2;
    }
}

void cVYRNetworkOccupant::SetTranslucency(bool on, Uint8 alpha)
{
    _SetTranslucency(on, alpha);
}

void cVYRNetworkOccupant::GetCell(Sint32& x, Sint32& z) const
{
    GetCornerCell(x, z);
}

void cVYRNetworkOccupant::SetVisualState(bool state)
{
    if (!HasVisualState() || state == GetVisualState())
        return;
    // Toggling is enough, because the test above lets through only a state that differs from the
    // present one.
    mNetworkFlags ^= kVYRNetworkFlagVisualState;
    _NetworkOccupantPost(kVYRMessageBuildingVisualStateChange, static_cast<cIVYROccupant*>(this), 0,
                         false, this);
}

bool cVYRNetworkOccupant::IsSameAnchorCell(cIVYRNetworkOccupant* other)
{
    Uint32 x = 0, z = 0, otherX = 0, otherZ = 0;
    // A piece without an anchor cell matches nothing, not even another piece without one.
    return other && GetAnchorCell(x, z) && other->GetAnchorCell(otherX, otherZ) && x == otherX &&
           z == otherZ;
}

bool cVYRNetworkOccupant::GetFloatTag(Float32& value) const
{
    return GetPropertyFloat32(_Properties(), kVYRPropNetworkFloatTag, value);
}

void cVYRNetworkOccupant::SetFloatTag(Float32 value)
{
    SetPropertyFloat32(GetPropertyHolder(), kVYRPropNetworkFloatTag, value);
}

Uint8 cVYRNetworkOccupant::GetOneWayCode() const
{
    Uint8 code = 0;
    GetPropertyUint8(_Properties(), kVYRPropNetworkOneWayCode, code);
    return code;
}

void cVYRNetworkOccupant::SetOneWayCode(Uint8 code)
{
    // An absent code already reads as 0, so writing 0 would only add a property. An existing one
    // is overwritten, not removed.
    if (code != 0 || _Properties()->HasProperty(kVYRPropNetworkOneWayCode))
        SetPropertyUint8(GetPropertyHolder(), kVYRPropNetworkOneWayCode, code);
}

bool cVYRNetworkOccupant::GetAnchorCell(Uint32& x, Uint32& z) const
{
    Uint32 packed = 0;
    if (!GetPropertyUint32(_Properties(), kVYRPropNetworkAnchorCell, packed))
        return false;
    // The low half holds x and the high half z: 0x00020003 is cell (3, 2).
    x = packed & 0xffff;
    z = packed >> 16;
    return true;
}

void cVYRNetworkOccupant::SetAnchorCell(Uint32 x, Uint32 z)
{
    // x has to stay below 65536, or it would carry into z.
    SetPropertyUint32(GetPropertyHolder(), kVYRPropNetworkAnchorCell, x + (z << 16));
}

// Averages the corners along x and z but takes the highest corner as the height. Starting from the
// lowest float lets corners below 0 count too.
void cVYRNetworkOccupant::GetCenter(Float32 (&center)[3]) const
{
    center[0] = center[2] = 0;
    center[1] = std::numeric_limits<Float32>::lowest();
    for (const VYRNetworkVertex& corner : mCorners)
    {
        center[0] += corner.x / 4;
        center[2] += corner.z / 4;
        center[1] = std::max(center[1], corner.y);
    }
}

void cVYRNetworkOccupant::ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3])
{
    Float32 position[3];
    GetPosition(position);
    // The box starts as the single point of the piece's position, so that point is inside whatever
    // the corners and triangles are.
    std::copy_n(position, 3, minimum);
    std::copy_n(position, 3, maximum);
    for (const VYRNetworkVertex& corner : mCorners)
        _WidenBounds(corner, minimum, maximum);
    for (const VYRNetworkTriangle& triangle : mTriangles)
        for (const VYRNetworkVertex& vertex : triangle.vertices)
            _WidenBounds(vertex, minimum, maximum);
    // The addresses are compared to tell whether the caller passed the stored box. Filling other
    // arrays says nothing about it, so the mark stays as it was.
    if (&minimum == &mBoundsMin && &maximum == &mBoundsMax)
        mbBoundsCurrent = true;
}

bool cVYRNetworkOccupant::HasPathsOfKind(Uint32 kind)
{
    cIVYRPathInfo* info = GetPathInfo();
    if (!info)
        return false;
    // Kind 0 accepts a path of any type. Other records in the map, whose key is not of the path
    // kind, do not count.
    for (const auto& [key, record] : info->GetPathMap())
        if (VYRPathKeyKind(key) == kVYRPathKindPath && (kind == 0 || VYRPathKeyType(key) == kind))
            return true;
    return false;
}

bool cVYRNetworkOccupant::AnswersApproach(Uint8 side)
{
    // A raised network that passes over a ground one meets it nowhere.
    const Uint32 types = mNetworkFlags & kVYRNetworkFlagTypes;
    // True when the piece carries at least one elevated type together with at least one that is
    // not.
    if ((types & kVYRElevatedNetworkTypes) != 0 && (types & ~kVYRElevatedNetworkTypes) != 0)
        return false;
    // A side above 3 gives up before any path set is loaded.
    cIVYRPathInfo* info = side < 4 ? GetPathInfo() : nullptr;
    if (!info)
        return false;
    Uint8 entries = 0;
    for (const auto& [key, record] : info->GetPathMap())
        if (VYRPathKeyKind(key) == kVYRPathKindPath && VYRPathKeyEntry(key) < 4)
            entries |= static_cast<Uint8>(1u << VYRPathKeyEntry(key));
    // A straight run, a bend or a dead end never holds anyone.
    return (entries >> side & 1) != 0 && std::popcount(entries) >= 3;
}

// Takes the height of the path point nearest to (x, z) seen from above. Paths with fewer than two
// points and failed projections are passed over. If none remains the result is false and height
// keeps its former value.
bool cVYRNetworkOccupant::GetPathSurfaceHeight(Float32 x, Float32 z, Float32& height)
{
    cIVYRPathInfo* info = GetPathInfo();
    if (!info)
        return false;
    bool found = false;
    Float32 best = 0.0f;
    for (const auto& [key, record] : info->GetPathMap())
    {
        if (VYRPathKeyKind(key) != kVYRPathKindPath || record.points.size() < 2)
            continue;
        cVYRPathPoint projected{x, 0.0f, z};
        if (info->ProjectOntoPath(projected, &record.points) < 0)
            continue;
        const Float32 dx = projected.x - x, dz = projected.z - z;
        const Float32 distance = dx * dx + dz * dz;
        // Squared distances are enough for comparing. At equal distance the path met first wins.
        if (!found || distance < best)
        {
            found = true;
            best = distance;
            height = projected.y;
        }
    }
    return found;
}

void cVYRNetworkOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mBoundsMin, 3, minimum);
    std::copy_n(mBoundsMax, 3, maximum);
}

void cVYRNetworkOccupant::SetFlagByte(Uint8 value)
{
    // Read before the base class stores the new byte, since only a change of the shown bit adds or
    // removes the render object.
    const bool was = TestFlags(kVYROccupantFlagShown);
    const bool is = (value & kVYROccupantFlagShown) != 0;
    cVYROccupant::SetFlagByte(value);
    cIVYR3DRender* render = was != is ? VYRGetCurrent3DRender() : nullptr;
    if (!render)
        return;
    if (is)
    {
        // Its translation follows the piece, as every collection of its render object sets it.
        Uint32 count = 0;
        // Passing no list updates the translation without taking a reference that would have to be
        // released.
        GetRenderObjects(0, 0, nullptr, 0, count);
        render->AddRenderObject(&mRenderPart);
    }
    else
        render->RemoveRenderObject(&mRenderPart);
}

// ---- The render part

bool cVYRNetworkOccupant::cRenderPart::QueryInterface(Uint32 iid, void** out)
{
    // Other ids go to the piece, so the part and the piece answer alike for them.
    if (iid != kVYRModelDrawableIID)
        return mPiece.QueryInterface(iid, out);
    *out = static_cast<cIVYRModelDrawable*>(this);
    AddRef();
    return true;
}

cIKWUnknown* cVYRNetworkOccupant::cRenderPart::GetAssociatedObject() const
{
    return static_cast<cIVYROccupant*>(&mPiece);
}

void cVYRNetworkOccupant::cRenderPart::GetWorldBounds(Float32 (&box)[6]) const
{
    // The six floats are the minimum in 0 to 2 and the maximum in 3 to 5, so each half is passed
    // as an array of three.
    mPiece.GetBoundingBox(reinterpret_cast<Float32(&)[3]>(box[0]),
                          reinterpret_cast<Float32(&)[3]>(box[3]));
}

void cVYRNetworkOccupant::cRenderPart::GetLocalBounds(Float32 (&box)[6]) const
{
    // The world box taken back through the placement: less the translation, turned back by the
    // transposed rotation and divided by the scale. The corners of a turned box are bounded
    // again, so the box stays a box.
    Float32 world[6];
    GetWorldBounds(world);
    const cVYROccupantTransform& t = mPiece.mTransform;
    Float32 low[3] = {world[0], world[1], world[2]};
    Float32 high[3] = {world[3], world[4], world[5]};
    if (t.flags & cVYROccupantTransform::kTranslated)
        for (Uint32 i = 0; i < 3; ++i)
        {
            low[i] -= t.translation[i];
            high[i] -= t.translation[i];
        }
    Float32 out[6] = {low[0], low[1], low[2], high[0], high[1], high[2]};
    if (t.flags & cVYROccupantTransform::kRotated)
    {
        for (Uint32 i = 0; i < 3; ++i)
        {
            // Starts inside out, so that the first corner sets both ends.
            out[i] = std::numeric_limits<Float32>::max();
            out[i + 3] = std::numeric_limits<Float32>::lowest();
        }
        for (Uint32 corner = 0; corner < 8; ++corner)
        {
            // The three bits of the number choose low or high per axis: corner 5, binary 101,
            // takes high x, low y and high z.
            const Float32 p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                                  corner & 4 ? high[2] : low[2]};
            for (Uint32 i = 0; i < 3; ++i)
            {
                // Summing down a column of the matrix applies its transpose, which undoes a pure
                // rotation.
                const Float32 v =
                    t.rotation[0][i] * p[0] + t.rotation[1][i] * p[1] + t.rotation[2][i] * p[2];
                out[i] = std::min(out[i], v);
                out[i + 3] = std::max(out[i + 3], v);
            }
        }
    }
    // A scale of 0 cannot be divided out, so the box is then left unscaled.
    if ((t.flags & cVYROccupantTransform::kScaled) && t.scale != 0.0f)
        for (Float32& v : out)
            v /= t.scale;
    std::copy_n(out, 6, box);
}

void cVYRNetworkOccupant::cRenderPart::GetTransform(cVYRModelTransform& out) const
{
    const cVYROccupantTransform& t = mPiece.mTransform;
    std::copy_n(&t.rotation[0][0], 9, &out.rotation[0][0]);
    std::copy_n(t.translation, 3, out.translation);
    out.scale = t.scale;
    out.kind = t.flags;
    // Counts up the caller's own serial; the piece's change counter is not copied.
    ++out.serial;
}

// Changes the transform alone: corners and bounds stay put, and the next GetRenderObjects replaces
// the translation with the piece's position.
void cVYRNetworkOccupant::cRenderPart::SetTransform(const cVYRModelTransform& transform)
{
    cVYROccupantTransform& t = mPiece.mTransform;
    std::copy_n(&transform.rotation[0][0], 9, &t.rotation[0][0]);
    std::copy_n(transform.translation, 3, t.translation);
    t.scale = transform.scale;
    t.flags = transform.kind;
    ++t.changeCounter;
}

bool cVYRNetworkOccupant::cRenderPart::HitTest(cVYRRayHitQuery& query) const
{
    // The piece's box with its top raised a little, so that a flat piece can be hit.
    const sVYRPoint3 origin{query.origin[0], query.origin[1], query.origin[2]};
    const sVYRPoint3 direction{query.direction[0], query.direction[1], query.direction[2]};
    const sVYRPoint3 low{mPiece.mBoundsMin[0], mPiece.mBoundsMin[1], mPiece.mBoundsMin[2]};
    const sVYRPoint3 high{mPiece.mBoundsMax[0], mPiece.mBoundsMax[1] + 0.1f, mPiece.mBoundsMax[2]};
    sVYRPoint3 hit{};
    // Tests the box only, so a ray that passes through an empty part of it still counts as a hit.
    if (!VYRRayIntersectsBox(origin, direction, low, high, &hit))
        return false;
    const Float32 d[3] = {hit.x - origin.x, hit.y - origin.y, hit.z - origin.z};
    const Float32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (distance > query.maxDistance)
        return false;
    // Shortening the query lets a later test succeed only at this distance or nearer, which leaves
    // the closest hit at the end.
    query.maxDistance = distance;
    return true;
}

void cVYRNetworkOccupant::cRenderPart::GetDrawInfo(cVYRModelDrawInfo& out) const
{
    out.bits = mPiece.mRenderState.flags;
    out.highlight = mPiece.GetHighlight();
    // Only the fourth colour component is written; the other three keep the caller's values.
    out.colour[3] = mPiece.mRenderState.opacity;
}

void cVYRNetworkOccupant::cRenderPart::SetDrawInfo(const cVYRModelDrawInfo& info)
{
    // The highlight is not taken back from the info, so changing it there has no effect on the
    // piece.
    mPiece.mRenderState.flags = info.bits;
    mPiece.mRenderState.opacity = info.colour[3];
}
