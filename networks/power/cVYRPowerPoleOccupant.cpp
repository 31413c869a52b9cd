/*
 * Keeps a pole's links, model, foundation and zap effect in step with its position and exemplar.
 * Connect records one side of a link, so a full link takes a call on each pole, and both work out
 * from their cells which one owns the span. Init subscribes to insertion messages; the pole's own
 * insertion ends the subscription and files the wires it holds. Poles and wires hold references to
 * each other, so the disconnecting methods have to break those cycles by hand.
 */
#include "networks/power/cVYRPowerPoleOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupantManager.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Half the side of the foundation quad.
constexpr Float32 kPowerPoleBaseHalfSide = 5.0f;
// An eighth of a full turn in radians, about 45 degrees.
constexpr Float32 kPowerPoleBaseTurn = 0.78539f;
// A skirt 16 units high runs through the texture once, since 16 * 0.0625 = 1.
constexpr Float32 kPowerPoleSkirtTexelScale = 0.0625f;
// The model kinds whose foundation stands turned by an eighth.
constexpr Uint32 kPowerPoleTurnedModelKinds[] = {0x0503, 0x0504};
// Corner offsets in quad order, and the corners of each numbered edge.
constexpr Float32 kPowerPoleBaseCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
constexpr Float32 kPowerPoleBaseUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// Edge 0 is the side at x = -1, then come z = -1, x = 1 and z = 1. Consecutive numbers are
// adjacent sides, so two skirts in a row meet at a corner.
constexpr Uint32 kPowerPoleEdgeCorners[4][2] = {{0, 1}, {3, 0}, {2, 3}, {1, 2}};

cIVYROccupantManager* PowerPoleOccupants()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

} // namespace

cVYRPowerPoleOccupant::cVYRPowerPoleOccupant()
{
    mType = kVYROccupantTypePowerPole;
}

cVYRPowerPoleOccupant::~cVYRPowerPoleOccupant() = default;

cIKWUnknown* cVYRPowerPoleOccupant::Create()
{
    return static_cast<cIVYRPowerPoleOccupant*>(new cVYRPowerPoleOccupant());
}

// Only this class is expected to answer its class id, which makes the cast below valid. The
// query's reference goes back at once, so the result lives only as long as the caller keeps the
// pole alive.
cVYRPowerPoleOccupant* cVYRPowerPoleOccupant::FromInterface(cIVYRPowerPoleOccupant* pole)
{
    cIVYRPowerPoleOccupant* own = nullptr;
    if (!pole || !pole->QueryInterface(kVYRPowerPoleOccupantCID, reinterpret_cast<void**>(&own)))
        return nullptr;
    own->Release();
    return static_cast<cVYRPowerPoleOccupant*>(own);
}

bool cVYRPowerPoleOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPowerPoleOccupantIID || iid == kVYRPowerPoleOccupantCID ||
        iid == kVYRNetworkObjectIID)
        *out = static_cast<cIVYRPowerPoleOccupant*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRModelGeometryIID && mpModel)
        return mpModel->QueryInterface(iid, out);
    else
        return cVYROccupant::QueryInterface(iid, out) || cVYRModelOwner::QueryInterface(iid, out);
    // Only the branches that hand out this object themselves get here; the delegated queries have
    // returned already.
    AddRef();
    return true;
}

void cVYRPowerPoleOccupant::GetLocalBounds(Float32 (&box)[6]) const
{
    if (mpModel)
        mpModel->GetLocalBounds(box);
    else
        cVYRModelOwner::GetLocalBounds(box);
}

void cVYRPowerPoleOccupant::GetWorldBounds(Float32 (&box)[6]) const
{
    Float32 minimum[3], maximum[3];
    GetBoundingBox(minimum, maximum);
    JoinBounds(minimum, maximum, box);
}

bool cVYRPowerPoleOccupant::GetSpanCells(Uint32 index, std::vector<VYRNetworkCell>& out)
{
    return _SpanCells(index, out, true);
}

bool cVYRPowerPoleOccupant::GetSpanCellsTo(cIVYRPowerPoleOccupant* pole,
                                           std::vector<VYRNetworkCell>& out)
{
    for (Uint32 k = 0; k < mConnections.size(); ++k)
        if (mConnections[k].pole.get() == pole)
            return _SpanCells(k, out, true);
    return false;
}

void cVYRPowerPoleOccupant::DisconnectAll(bool quiet)
{
    // A neighbour may hold the last reference to this pole.
    cKWRefPtr<cIVYRPowerPoleOccupant> self(this);
    for (sConnection& connection : mConnections)
    {
        // The neighbour drops its side while this record still keeps it alive. That changes the
        // neighbour's list alone, so the loop over mConnections stays valid. It is not quiet, so a
        // neighbour that owns the span still posts the change.
        if (cVYRPowerPoleOccupant* other = FromInterface(connection.pole.get()))
            other->Disconnect(this, false);
        _ClearConnection(connection, quiet);
    }
}

// An index past the end gives null. No reference is added for the caller.
cIVYRPowerPoleOccupant* cVYRPowerPoleOccupant::GetConnectedPole(Uint32 index) const
{
    return index < mConnections.size() ? mConnections[index].pole.get() : nullptr;
}

void cVYRPowerPoleOccupant::GetCell(Sint32& x, Sint32& z) const
{
    x = mCellX;
    z = mCellZ;
}

void cVYRPowerPoleOccupant::InsertWires()
{
    cIVYROccupantManager* occupants = PowerPoleOccupants();
    for (sConnection& connection : mConnections)
    {
        // The flag keeps a repeated call from filing the same wires twice, while links added since
        // the last call are still picked up.
        if (connection.inserted)
            continue;
        if (occupants)
            for (const cKWRefPtr<cVYRPowerLineOccupant>& wire : connection.wires)
                occupants->InsertOccupant(static_cast<cIVYROccupant*>(wire.get()), 0);
        connection.inserted = true;
    }
}

void cVYRPowerPoleOccupant::SetZapping(bool on)
{
    // The state is kept even when no effect can be made yet; the two-argument Init starts the
    // effect later if the flag is set.
    mbZapping = on;
    if (!on)
    {
        if (mpZap)
            mpZap->Stop(0);
        mpZap.Reset();
        return;
    }
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    // An effect that already plays is left alone, so switching on twice does not start a second
    // one.
    if (mpZap || !effects || !effects->CreateEffect("powerpolezap", mpZap.AsOutParam()) || !mpZap)
        return;
    cVYRModelTransform placement;
    GetPosition(placement.translation);
    placement.kind = cVYRModelTransform::kTranslationSet;
    mpZap->SetTransform(placement);
    mpZap->Start(0);
}

bool cVYRPowerPoleOccupant::Init(cIKWExemplar* exemplar, Uint32 kindMask)
{
    GetWireTuning();
    // On a pole that is already initialised the new exemplar and kind mask are ignored.
    if (IsInitialized())
        return true;
    // The plain Init drops the model, so it has to run before the exemplar and the model are set.
    Init();
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
    {
        // These are set before _LoadModel, which chooses the model by zoom and rotation. Without a
        // view both keep their earlier values.
        mRotation = view->rotation;
        mZoom = view->zoomIndex;
    }
    mKindMask = kindMask;
    SetExemplar(exemplar);
    // SetExemplar returns early when the pole already has this exemplar, yet the plain Init has
    // just dropped the model. Loading here covers that case too.
    _LoadModel();
    ChooseAttachTable();
    mBaseQuad.clear();
    mSkirts[0].clear();
    mSkirts[1].clear();
    mHighlightFlags = 0;
    mHighlightIndex = 0;
    mShade = 1.0f;
    if (mbZapping)
        SetZapping(true);
    return true;
}

bool cVYRPowerPoleOccupant::DoMessage(cIKWMessage* message)
{
    // The cast matters: with several base classes, the occupant part of the pole may lie at
    // another address than the object itself, and the message is compared by occupant pointer.
    if (message && message->GetType() == kVYRMessageInsertOccupant &&
        message->GetDataPointer(1) == static_cast<cIVYROccupant*>(this))
    {
        // One announcement is enough, so the pole stops listening as soon as its own insertion
        // arrives.
        _Listen(false);
        InsertWires();
    }
    return true;
}

bool cVYRPowerPoleOccupant::Init()
{
    if (!cVYROccupant::Init())
        return false;
    if (cIVYRCity* city = VYRGetCity())
        SetCellSize(city->GetCellSizeX(), city->GetCellSizeZ());
    _Listen(true);
    _DropModel();
    return true;
}

bool cVYRPowerPoleOccupant::Shutdown()
{
    // A pole that leaves the city leaves the view with it.
    ClearFlags(kVYROccupantFlagShown);
    // Quiet holds for this pole's own spans only; neighbours that own a span still post their
    // change.
    DisconnectAll(true);
    // This follows DisconnectAll because clearing each link calls _WiresChanged, which asks for
    // new bounds.
    mbBoundsDirty = false;
    _DropModel();
    mBaseQuad.clear();
    mSkirts[0].clear();
    mSkirts[1].clear();
    _Listen(false);
    SetZapping(false);
    return cVYROccupant::Shutdown();
}

void cVYRPowerPoleOccupant::_Listen(bool listen)
{
    // The flag pairs each AddTarget with one RemoveTarget. Without a message server it keeps its
    // old value, so a later call can try again.
    if (listen == mbListening)
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    if (listen)
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageInsertOccupant);
    else
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageInsertOccupant);
    mbListening = listen;
}

void cVYRPowerPoleOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy(std::begin(mPosition), std::end(mPosition), position);
}

void cVYRPowerPoleOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
    _PlaceModel();
    _OwnCell(mCellX, mCellZ);
    mGroundAltitude = 0.0f;
    if (const cITRNTerrain* terrain =
            VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
    {
        // The ground is the lowest of the cell's four corners: k = 0 to 3 visits the offsets
        // (0,0), (1,0), (0,1) and (1,1). Without a terrain it stays 0.
        mGroundAltitude = std::numeric_limits<Float32>::max();
        for (Uint32 k = 0; k < 4; ++k)
            mGroundAltitude =
                std::min(mGroundAltitude,
                         terrain->GetVertexAltitude(static_cast<Uint32>(mCellX) + (k & 1),
                                                    static_cast<Uint32>(mCellZ) + (k >> 1)));
    }
    _WiresChanged();
    _BuildBase();
    // The skirts read the quad that _BuildBase has just made and the ground altitude found above,
    // so they come last.
    _BuildSkirts();
    if (mpZap)
    {
        cVYRModelTransform placement;
        GetPosition(placement.translation);
        placement.kind = cVYRModelTransform::kTranslationSet;
        mpZap->SetTransform(placement);
    }
}

void cVYRPowerPoleOccupant::SetHighlight(Uint8 value, bool changeOnly)
{
    mHighlightIndex = value;
    // Bit 0 says whether the index is non-zero; the other bits are left as they are.
    if (value != 0)
        mHighlightFlags |= 1;
    else
        mHighlightFlags &= static_cast<Uint8>(~1);
    cVYROccupant::SetHighlight(value, changeOnly);
}

cVYRPowerPoleOccupant::sConnection*
cVYRPowerPoleOccupant::_FindConnection(cIVYRPowerPoleOccupant* neighbour)
{
    // A null neighbour must not match, because _ClearConnection leaves records whose pole is null.
    // The pointer returned is good only until mConnections changes.
    for (sConnection& connection : mConnections)
        if (neighbour && connection.pole.get() == neighbour)
            return &connection;
    return nullptr;
}

// Of two poles in different cells exactly one gets true, so a span has one owner. The pole at
// (5,3) owns the span to (2,4) because 3 < 4, and the one to (7,3) because z is equal and 5 < 7.
// The comparison is unsigned, so a negative coordinate counts as very large.
bool cVYRPowerPoleOccupant::_OwnsSpanTo(Sint32 x, Sint32 z) const
{
    const Uint32 ownZ = static_cast<Uint32>(mCellZ);
    const Uint32 otherZ = static_cast<Uint32>(z);
    return ownZ < otherZ ||
           (ownZ == otherZ && static_cast<Uint32>(mCellX) < static_cast<Uint32>(x));
}

void cVYRPowerPoleOccupant::Connect(cIVYRPowerPoleOccupant* neighbour,
                                    const std::vector<VYRPowerSpanCell>* span)
{
    if (!neighbour)
        return;
    Sint32 otherX = 0;
    Sint32 otherZ = 0;
    neighbour->GetCell(otherX, otherZ);
    // A link counts as a duplicate by the neighbour's cell, not by its pointer.
    for (const sConnection& connection : mConnections)
        if (connection.cellX == otherX && connection.cellZ == otherZ)
            return;
    Sint32 x = 0;
    Sint32 z = 0;
    _OwnCell(x, z);
    // Two poles in one cell would leave the span without an owner, as neither cell is lower.
    if (x == otherX && z == otherZ)
        return;
    sConnection connection;
    connection.pole = neighbour;
    connection.owner = _OwnsSpanTo(otherX, otherZ);
    connection.cellX = otherX;
    connection.cellZ = otherZ;
    // The side that does not own the span ignores its cells, so the same list can be passed to
    // both poles. Only the owner posts the change, which gives one message a link.
    if (connection.owner)
    {
        _HangWires(connection, neighbour);
        if (span)
            for (const VYRPowerSpanCell& cell : *span)
                if (cell.wire)
                    connection.wires.push_back(cell.wire);
        PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    }
    _WiresChanged();
    mConnections.push_back(std::move(connection));
}

// Drops this pole's side only; RemoveWireTo takes the link off both. An unknown or null neighbour
// changes nothing.
void cVYRPowerPoleOccupant::Disconnect(cIVYRPowerPoleOccupant* neighbour, bool quiet)
{
    for (auto it = mConnections.begin(); it != mConnections.end(); ++it)
        if (neighbour && it->pole.get() == neighbour)
        {
            // The record lets the neighbour go, which may hold the last reference to this pole.
            cKWRefPtr<cIVYRPowerPoleOccupant> self(this);
            _ClearConnection(*it, quiet);
            // Erasing invalidates the iterator, so the method returns at once.
            mConnections.erase(it);
            return;
        }
}

void cVYRPowerPoleOccupant::RemoveWireTo(cIVYRPowerPoleOccupant* pole, bool quiet)
{
    if (!_FindConnection(pole))
        return;
    // The neighbour may hold the last reference to this pole, and this pole to the neighbour.
    cKWRefPtr<cIVYRPowerPoleOccupant> self(this);
    cKWRefPtr<cIVYRPowerPoleOccupant> other(pole);
    // The neighbour's side goes first, and both local references keep the two poles alive until
    // this side is gone as well.
    if (cVYRPowerPoleOccupant* neighbour = FromInterface(pole))
        neighbour->Disconnect(this, false);
    Disconnect(pole, quiet);
}

void cVYRPowerPoleOccupant::UpdateOwnership(cIVYRPowerPoleOccupant* neighbour, bool allowed)
{
    // Only the flag changes here; wires already hung or filed stay as they are.
    if (sConnection* connection = _FindConnection(neighbour))
        connection->owner = allowed && _OwnsSpanTo(connection->cellX, connection->cellZ);
}

void cVYRPowerPoleOccupant::_ClearConnection(sConnection& connection, bool quiet)
{
    // The neighbour may be freed from here on unless the caller or a wire still holds it, so
    // callers that need it afterwards take a reference first.
    connection.pole = nullptr;
    cIVYROccupantManager* occupants = PowerPoleOccupants();
    for (const cKWRefPtr<cVYRPowerLineOccupant>& wire : connection.wires)
    {
        cIVYROccupant* occupant = static_cast<cIVYROccupant*>(wire.get());
        // A wire that was never filed is shut down here, so that it lets both poles go.
        if (!occupants || !occupants->RemoveOccupant(occupant, true, 0))
            occupant->Shutdown();
    }
    connection.wires.clear();
    connection.inserted = false;
    if (connection.owner && !quiet)
        PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    _WiresChanged();
}

void cVYRPowerPoleOccupant::SetExemplar(cIKWExemplar* exemplar)
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (!GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()) ||
        holder->GetParent() == exemplar)
        return;
    holder->SetParent(exemplar);
    // The model and the attachment table must be new before the wires are hung again, since the
    // wires start at the points of that table.
    _DropModel();
    _LoadModel();
    ChooseAttachTable();
    for (sConnection& connection : mConnections)
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> neighbour(connection.pole);
        // Only the owner of a span hangs its wires, so both poles are asked and the other call has
        // nothing to hang.
        RecomputeWires(neighbour.get());
        if (cVYRPowerPoleOccupant* other = FromInterface(neighbour.get()))
            other->RecomputeWires(this);
    }
}

cIKWExemplar* cVYRPowerPoleOccupant::GetExemplar() const
{
    // The exemplar has no field of its own: it is the parent of the pole's property holder, where
    // SetExemplar put it.
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (!const_cast<cVYRPowerPoleOccupant*>(this)->GetPropertyHolder()->QueryInterface(
            kKWInheritingPropertyHolderIID, holder.AsPPVoid()))
        return nullptr;
    return holder->GetParent();
}

bool cVYRPowerPoleOccupant::_IsBaseTurned() const
{
    cKWPersistResourceKey key;
    cIKWExemplar* exemplar = GetExemplar();
    if (!exemplar || !GetPropertyResourceKey(exemplar->GetPropertySet(), kModelKeyProperty, key))
        return false;
    // The kind is the upper half of the model key's instance: 0x05031234 >> 16 is 0x0503, which is
    // turned.
    return std::find(std::begin(kPowerPoleTurnedModelKinds), std::end(kPowerPoleTurnedModelKinds),
                     key.instance >> 16) != std::end(kPowerPoleTurnedModelKinds);
}

void cVYRPowerPoleOccupant::_BuildBase()
{
    const bool turned = _IsBaseTurned();
    const Float32 c = std::cos(kPowerPoleBaseTurn);
    const Float32 s = std::sin(kPowerPoleBaseTurn);
    mBaseQuad.clear();
    for (Uint32 k = 0; k < 4; ++k)
    {
        Float32 x = kPowerPoleBaseCorners[k][0] * kPowerPoleBaseHalfSide;
        Float32 z = kPowerPoleBaseCorners[k][1] * kPowerPoleBaseHalfSide;
        if (turned)
        {
            // Turning the corner (-5, -5) gives about (0, -7.07), so the square becomes a diamond
            // with its corners on the axes. The old x is still needed for z, hence the temporary.
            const Float32 turnedX = x * c - z * s;
            z = x * s + z * c;
            x = turnedX;
        }
        mBaseQuad.push_back(VYRMakeUndergroundVertex(mPosition[0] + x, mPosition[1],
                                                     mPosition[2] + z, kPowerPoleBaseUV[k][0],
                                                     kPowerPoleBaseUV[k][1], 0xff));
    }
}

void cVYRPowerPoleOccupant::_BuildSkirts()
{
    // Until a view gives the pole its rotation, the skirts face the first one.
    const Uint32 rotation = mRotation < 0 ? 0 : static_cast<Uint32>(mRotation);
    for (Uint32 which = 0; which < 2; ++which)
    {
        // The two skirts are neighbouring sides picked by the view's rotation, and the mask wraps
        // the number: rotation 0 takes edges 2 and 3, rotation 3 takes edges 1 and 2. The quad
        // must already hold its four corners.
        const Uint32(&edge)[2] = kPowerPoleEdgeCorners[(rotation + 2 + which) & 3];
        const VYRNetworkVertex& p = mBaseQuad[edge[0]];
        const VYRNetworkVertex& q = mBaseQuad[edge[1]];
        // The texture coordinate grows with the height above the ground, so the picture is not
        // stretched: a foundation 8 above it gets 8 * 0.0625 = 0.5.
        const Float32 vp = (p.y - mGroundAltitude) * kPowerPoleSkirtTexelScale;
        const Float32 vq = (q.y - mGroundAltitude) * kPowerPoleSkirtTexelScale;
        // Each skirt goes down one side and up the other: top and bottom at p, then bottom and top
        // at q. Its lower edge is level at the cell's lowest corner, so on a slope it reaches down
        // to the ground.
        mSkirts[which] = {
            VYRMakeUndergroundVertex(p.x, p.y, p.z, 0.0f, 0.0f, p.alpha),
            VYRMakeUndergroundVertex(p.x, mGroundAltitude, p.z, 0.0f, vp, p.alpha),
            VYRMakeUndergroundVertex(q.x, mGroundAltitude, q.z, 1.0f, vq, q.alpha),
            VYRMakeUndergroundVertex(q.x, q.y, q.z, 1.0f, 0.0f, q.alpha),
        };
    }
}
