// The wires of a pole's spans: the shared tuning, the attachment tables, the sag of a wire and
// its points, the cells the pole and its wires cover, and the pick test.
#include "networks/power/cVYRPowerPoleOccupant.h"

#include "city/VYRCityGlobals.h"
#include "networks/power/VYRCellWalker.h"
#include "render/VYRDrawableTransform.h"
#include "render/cVYRRayHitQuery.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// ApplyPoleTuning looks up these property ids in the tuning exemplar, so they have to match the
// ids in the game data.
constexpr Uint32 kPowerPoleMaxSagSpreadProperty = 0xe9a18d3f;
constexpr Uint32 kPowerPoleSagSpreadPercentProperty = 0x49a1e8c4;
constexpr Uint32 kPowerPoleMaxSagDropProperty = 0x89a18fc4;
constexpr Uint32 kPowerPoleSagDropPercentProperty = 0xe9a1e8d4;
constexpr Uint32 kPowerPoleSegmentLengthProperty = 0x49a195c0;
constexpr Uint32 kPowerPoleMinSegmentsProperty = 0x89a1e8fb;
constexpr Uint32 kPowerPoleWireStyleProperty = 0x0a2eced8;
// The most points a wire may be given: beyond it a span of any city length gets no more shape.
constexpr Uint32 kPowerPoleMostWirePoints = 1024;

using sPowerPolePoint = cVYRPowerPoleOccupant::sPoint;

// Four points per orientation, relative to the pole: wires at two heights on both sides.
constexpr sPowerPolePoint kPowerPoleStraightTable[4][4] = {
    {{0, 31.7f, 4.8f}, {0, 31.7f, -4.8f}, {0, 38.7f, 4.8f}, {0, 38.7f, -4.8f}},
    {{0, 31.7f, 6.5f}, {0, 31.7f, -6.5f}, {0, 38.7f, 6.5f}, {0, 38.7f, -6.5f}},
    {{-4.8f, 31.7f, 0}, {4.8f, 31.7f, 0}, {-4.8f, 38.7f, 0}, {4.8f, 38.7f, 0}},
    {{-6.5f, 31.7f, 0}, {6.5f, 31.7f, 0}, {-6.5f, 38.7f, 0}, {6.5f, 38.7f, 0}},
};
// The diagonal offsets are split evenly over x and z so that the wires stay about as far from the
// pole as in the straight table. For example 4.5 on both axes is about 6.4 from the pole, against
// 6.5 there, and 3.3 on both is about 4.7, against 4.8.
constexpr sPowerPolePoint kPowerPoleDiagonalTable[4][4] = {
    {{-3.3f, 31.7f, 3.3f}, {3.3f, 31.7f, -3.3f}, {-3.3f, 38.7f, 3.3f}, {3.3f, 38.7f, -3.3f}},
    {{-4.5f, 31.7f, 4.5f}, {4.5f, 31.7f, -4.5f}, {-4.5f, 38.7f, 4.5f}, {4.5f, 38.7f, -4.5f}},
    {{-4.5f, 31.7f, -4.5f}, {4.5f, 31.7f, 4.5f}, {-4.5f, 38.7f, -4.5f}, {4.5f, 38.7f, 4.5f}},
    {{-3.3f, 31.7f, -3.3f}, {3.3f, 31.7f, 3.3f}, {-3.3f, 38.7f, -3.3f}, {3.3f, 38.7f, 3.3f}},
};

// Values shared by the poles of a city. They live together so that ReleasePoleClassData can put
// them back to their defaults with a single assignment.
struct sPowerPoleClassData
{
    // Means that a read was attempted, not that it found something: it is also set when there is
    // no exemplar.
    bool tuningRead = false;
    cVYRPowerPoleOccupant::sWireTuning tuning;
    // Kept outside the tuning, so LoadPoleTuning, which resets the tuning to its defaults, leaves
    // the style as it was until a property replaces it.
    Uint64 wireStyle = 0;
    // World units per cell, used until SetCellSize supplies the city's own values.
    Float32 cellWidth = 16.0f;
    Float32 cellDepth = 16.0f;
};

// The static is built on the first call, so the data is ready no matter which code asks for it
// first.
sPowerPoleClassData& PowerPoleClassData()
{
    static sPowerPoleClassData data;
    return data;
}

// A cubic Bezier curve with its weights written out as polynomials; they add up to 1 for a given
// t. At t = 0.5 they are 0.125, 0.375, 0.375 and 0.125, so lowering both control points by 8
// lowers the middle of the wire by 6.
sPowerPolePoint PowerPoleBezier(const sPowerPolePoint& p, const sPowerPolePoint& c1,
                                const sPowerPolePoint& c2, const sPowerPolePoint& q, Float32 t)
{
    const Float32 t2 = t * t;
    const Float32 t3 = t2 * t;
    const Float32 a = 1.0f - 3.0f * t + 3.0f * t2 - t3;
    const Float32 b = 3.0f * t - 6.0f * t2 + 3.0f * t3;
    const Float32 c = 3.0f * t2 - 3.0f * t3;
    return {a * p.x + b * c1.x + c * c2.x + t3 * q.x, a * p.y + b * c1.y + c * c2.y + t3 * q.y,
            a * p.z + b * c1.z + c * c2.z + t3 * q.z};
}

} // namespace

// Loads the tuning on first use. The reference is to shared data that is later overwritten in
// place, so a caller that needs steady values across ReleasePoleClassData must copy them.
const cVYRPowerPoleOccupant::sWireTuning& cVYRPowerPoleOccupant::GetWireTuning()
{
    if (!PowerPoleClassData().tuningRead)
        LoadPoleTuning();
    return PowerPoleClassData().tuning;
}

// Without a resource manager the returned reference is empty, so callers have to test it before
// reading properties.
cKWRefPtr<cIKWExemplar> cVYRPowerPoleOccupant::GetTuningExemplar()
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources)
        resources->GetResource(cKWPersistResourceKey(kVYRPowerPoleTuningType,
                                                     kVYRPowerPoleTuningGroup,
                                                     kVYRPowerPoleTuningInstance),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    return exemplar;
}

void cVYRPowerPoleOccupant::LoadPoleTuning()
{
    sPowerPoleClassData& data = PowerPoleClassData();
    // Set before the lookup, so that a missing exemplar costs one search and not one for each
    // later GetWireTuning call.
    data.tuningRead = true;
    // Start from the defaults, so a property missing from the exemplar cannot keep a value from an
    // earlier load.
    data.tuning = sWireTuning();
    if (cKWRefPtr<cIKWExemplar> exemplar = GetTuningExemplar())
        ApplyPoleTuning(exemplar->GetPropertySet());
}

// Lays the given properties over the current tuning without resetting it first. LoadPoleTuning
// does that reset, so a direct call changes just what the properties hold and what passes the
// checks below.
void cVYRPowerPoleOccupant::ApplyPoleTuning(const cIKWPropertyHolder* properties)
{
    sPowerPoleClassData& data = PowerPoleClassData();
    // Also set for null properties, so that a later GetWireTuning does not load the exemplar over
    // what was applied here.
    data.tuningRead = true;
    if (!properties)
        return;
    sWireTuning& tuning = data.tuning;
    GetPropertyFloat32(properties, kPowerPoleMaxSagSpreadProperty, tuning.maxSagSpread);
    GetPropertyFloat32(properties, kPowerPoleSagSpreadPercentProperty, tuning.sagSpreadPercent);
    GetPropertyFloat32(properties, kPowerPoleMaxSagDropProperty, tuning.maxSagDrop);
    GetPropertyFloat32(properties, kPowerPoleSagDropPercentProperty, tuning.sagDropPercent);
    // A length of 0 or below would make a wire of endless points.
    Float32 length = 0.0f;
    // Read into a local first, so a refused length leaves the previous one in place.
    // ComputeWireCurve divides by this value and relies on it being above 0.
    if (GetPropertyFloat32(properties, kPowerPoleSegmentLengthProperty, length) && length > 0.0f)
        tuning.segmentLength = length;
    // A curve needs its two ends, and no span can use more than the cap.
    Uint32 minimum = 0;
    if (GetPropertyUint32(properties, kPowerPoleMinSegmentsProperty, minimum) && minimum >= 2 &&
        minimum <= kPowerPoleMostWirePoints)
        tuning.minSegments = minimum;
    // The property is read as signed; the cast keeps its bit pattern, so a style with the top bit
    // set survives as a large unsigned number.
    Sint64 style = 0;
    if (GetPropertySint64(properties, kPowerPoleWireStyleProperty, style))
        data.wireStyle = static_cast<Uint64>(style);
}

void cVYRPowerPoleOccupant::ReleasePoleClassData()
{
    // This also puts the cell size back to 16 by 16 and clears the read flag. The next use of the
    // tuning loads it again, but the cell size has to be given again through SetCellSize.
    PowerPoleClassData() = sPowerPoleClassData();
    ReleasePoleDrawData();
}

Float32 cVYRPowerPoleOccupant::GetCellWidth()
{
    return PowerPoleClassData().cellWidth;
}

Float32 cVYRPowerPoleOccupant::GetCellDepth()
{
    return PowerPoleClassData().cellDepth;
}

// Width and depth change together or not at all. The negated comparisons also turn away a NaN,
// which would pass a plain test for 0 or below, and so protect the divisions in _OwnCell and
// _SpanCells.
void cVYRPowerPoleOccupant::SetCellSize(Float32 width, Float32 depth)
{
    // A city without a usable cell size keeps the one the poles had.
    if (!(width > 0.0f) || !(depth > 0.0f))
        return;
    PowerPoleClassData().cellWidth = width;
    PowerPoleClassData().cellDepth = depth;
}

Uint64 cVYRPowerPoleOccupant::GetWireStyle() const
{
    // Called for its side effect: the style is filled in by the same load as the tuning and would
    // still be 0 before it.
    GetWireTuning();
    return PowerPoleClassData().wireStyle;
}

// Works out the two control points and the number of points for a wire from p to q. The control
// points sit on the straight line, on either side of its middle, and are then lowered. When it
// returns false the outputs are not written, so the caller must skip the wire.
bool cVYRPowerPoleOccupant::ComputeWireCurve(const sPoint& p, const sPoint& q, sPoint& c1,
                                             sPoint& c2, Uint32& count)
{
    const sWireTuning& tuning = GetWireTuning();
    const sPoint d = {q.x - p.x, q.y - p.y, q.z - p.z};
    const Float32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Two poles whose points coincide have no wire between them.
    if (!(length > 0.0f))
        return false;
    const Float32 inverse = 1.0f / length;
    const sPoint u = {d.x * inverse, d.y * inverse, d.z * inverse};
    // The spread is half the distance between the control points and grows with the length of the
    // wire up to its cap. With 10 percent, a cap of 20 and a length of 100 it is 10, so the
    // control points lie at 40 and 60 along the line.
    const Float32 spread = std::min(tuning.sagSpreadPercent * 0.01f * length, tuning.maxSagSpread);
    // The drop grows with the square of the length, so long spans sag far more than short ones
    // until the cap holds. At 0.1 percent a length of 100 gives 10 and a length of 200 gives 40.
    // The middle of the wire hangs three quarters of the drop below the straight line.
    const Float32 drop =
        std::min(tuning.sagDropPercent * 0.01f * length * length, tuning.maxSagDrop);
    const Float32 near = length * 0.5f - spread;
    const Float32 far = length * 0.5f + spread;
    c1 = {p.x + u.x * near, p.y + u.y * near - drop, p.z + u.z * near};
    c2 = {p.x + u.x * far, p.y + u.y * far - drop, p.z + u.z * far};
    // This counts points, not the pieces between them. A length of 100 with a segment length of 8
    // gives 12.5, cut to 12 points and so 11 pieces, unless the minimum is larger.
    const Float32 points =
        std::max(length / tuning.segmentLength, static_cast<Float32>(tuning.minSegments));
    // The cap is tested as a float, before the conversion, because converting a float too large
    // for a Uint32 is undefined.
    count = points < static_cast<Float32>(kPowerPoleMostWirePoints) ? static_cast<Uint32>(points)
                                                                    : kPowerPoleMostWirePoints;
    return true;
}

// Writes count points to out, which must have room for them, at even steps of the curve parameter.
// A count of 5 gives a step of 0.25 and evaluates the curve at 0.25, 0.5 and 0.75 between the two
// ends. A count of 1 yields just the far end.
void cVYRPowerPoleOccupant::EvaluateWire(const sPoint& p, const sPoint& c1, const sPoint& c2,
                                         const sPoint& q, sPoint* out, Uint32 count)
{
    if (count == 0)
        return;
    // Copies, so that writing the points cannot change the curve under the loop.
    const sPoint from = p, first = c1, second = c2, to = q;
    if (count == 1)
    {
        out[0] = to;
        return;
    }
    out[0] = from;
    const Float32 step = 1.0f / static_cast<Float32>(count - 1);
    Float32 t = 0.0f;
    for (Uint32 k = 1; k + 1 < count; ++k)
    {
        t += step;
        out[k] = PowerPoleBezier(from, first, second, to, t);
    }
    // The end is copied and not evaluated, so the rounding that builds up in t cannot pull the
    // wire off its attachment point.
    out[count - 1] = to;
}

// Picks the attachment offsets from the pole's own resource key and copies them into the pole.
// Without a usable key or kind the pole keeps what it had, and a pole that never got a table has
// no wires, because GetAttachPoints then fails.
void cVYRPowerPoleOccupant::ChooseAttachTable()
{
    cKWPersistResourceKey key;
    cIKWExemplar* exemplar = GetExemplar();
    if (!exemplar || !exemplar->GetResourceKey(key))
        return;
    // The kind is the third hex digit from the right of the instance: an instance ending in 0x0300
    // gives 3. Kinds 1 and 2 take the straight table, 3 and 4 the diagonal one.
    const Uint32 kind = (key.instance >> 8) & 0xf;
    if (kind < 1 || kind > 4)
        return;
    const auto& table = kind <= 2 ? kPowerPoleStraightTable : kPowerPoleDiagonalTable;
    // Sixteen is four orientations of four points, copied as one run, so mAttachTable must keep
    // the same four by four shape.
    std::copy(&table[0][0], &table[0][0] + 16, &mAttachTable[0][0]);
    mbHasAttachTable = true;
}

// Gives the world positions of the wire ends for one orientation, or false, with out untouched,
// when no table was chosen.
bool cVYRPowerPoleOccupant::GetAttachPoints(Uint32 orientation, sPoint (&out)[kWireCount]) const
{
    if (!mbHasAttachTable)
        return false;
    for (Uint32 k = 0; k < kWireCount; ++k)
    {
        // The mask keeps the row within the table's four, so a direction of 5 uses row 1.
        const sPoint& offset = mAttachTable[orientation & 3][k];
        out[k] = {mPosition[0] + offset.x, mPosition[1] + offset.y, mPosition[2] + offset.z};
    }
    return true;
}

void cVYRPowerPoleOccupant::_HangWires(sConnection& connection, cIVYRPowerPoleOccupant* neighbour)
{
    // Cleared before the checks, so a connection whose poles cannot supply attachment points ends
    // up without wires and does not keep old ones.
    connection.wireCurves.clear();
    connection.markerCurves.clear();
    cVYRPowerPoleOccupant* other = FromInterface(neighbour);
    Sint32 x = 0;
    Sint32 z = 0;
    _OwnCell(x, z);
    // One direction serves both poles. Wire k therefore joins the same row and column of both
    // tables and stays on its own side of the span.
    const Uint32 direction = VYRGetCellDirection(static_cast<Uint32>(x), static_cast<Uint32>(z),
                                                 static_cast<Uint32>(connection.cellX),
                                                 static_cast<Uint32>(connection.cellZ));
    sPoint from[kWireCount];
    sPoint to[kWireCount];
    if (!other || !GetAttachPoints(direction, from) || !other->GetAttachPoints(direction, to))
        return;
    const cITRNTerrain* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Water in the cell of either end is enough; the cells between them are not looked at. Without
    // a terrain there are no markers.
    const bool overWater =
        terrain && (terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z)) ||
                    terrain->CellHasWater(static_cast<Uint32>(connection.cellX),
                                          static_cast<Uint32>(connection.cellZ)));
    for (Uint32 k = 0; k < kWireCount; ++k)
    {
        sPoint c1;
        sPoint c2;
        Uint32 count = 0;
        // A wire without length is left out, so wireCurves can hold fewer than kWireCount entries
        // and its index need not be the wire number.
        if (!ComputeWireCurve(from[k], to[k], c1, c2, count))
            continue;
        sCurve& curve = connection.wireCurves.emplace_back(count);
        EvaluateWire(from[k], c1, c2, to[k], curve.data(), count);
        // Markers go at one third and two thirds of the curve parameter and at the far end. The
        // near end gets none from this connection.
        if (overWater)
            connection.markerCurves.push_back({PowerPoleBezier(from[k], c1, c2, to[k], 1.0f / 3.0f),
                                               PowerPoleBezier(from[k], c1, c2, to[k], 2.0f / 3.0f),
                                               to[k]});
    }
}

void cVYRPowerPoleOccupant::RecomputeWires(cIVYRPowerPoleOccupant* neighbour)
{
    sConnection* connection = _FindConnection(neighbour);
    // Wires are hung by the side that owns the connection; a call on the other side changes
    // nothing.
    if (!connection || !connection->owner)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 otherX = 0;
    Sint32 otherZ = 0;
    _OwnCell(x, z);
    neighbour->GetCell(otherX, otherZ);
    // Two poles in one cell have no direction between them, so the existing curves are left alone.
    if (x == otherX && z == otherZ)
        return;
    // The curves are replaced before the message goes out, so whoever handles it finds the new
    // wires.
    _HangWires(*connection, neighbour);
    PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    _WiresChanged();
}

void cVYRPowerPoleOccupant::_OwnCell(Sint32& x, Sint32& z) const
{
    x = static_cast<Sint32>(mPosition[0] / GetCellWidth());
    z = static_cast<Sint32>(mPosition[2] / GetCellDepth());
}

// Appends the cells under a connection's span to out, which is not cleared. The side that does not
// own the connection asks the other pole, so both ends report the same cells in the same order.
bool cVYRPowerPoleOccupant::_SpanCells(Uint32 index, std::vector<VYRNetworkCell>& out,
                                       bool askNeighbour)
{
    if (index >= mConnections.size())
        return false;
    const sConnection& connection = mConnections[index];
    if (!connection.owner && connection.pole && askNeighbour)
    {
        if (cVYRPowerPoleOccupant* other = FromInterface(connection.pole.get()))
        {
            // The other pole keeps this connection under an index of its own, so it is found by
            // looking for the entry that points back here. The call passes false for askNeighbour,
            // which stops the two poles from asking each other without end when neither is marked
            // as owner.
            for (Uint32 k = 0; k < other->mConnections.size(); ++k)
                if (other->mConnections[k].pole.get() == this)
                    return other->_SpanCells(k, out, false);
            return false;
        }
        return connection.pole->GetSpanCellsTo(this, out);
    }
    VYRCellWalker walker;
    // The walk starts at the exact position within the pole's cell and not at its corner, while
    // the far end is given as a whole cell.
    walker.Init(mPosition[0] / GetCellWidth(), mPosition[2] / GetCellDepth(),
                static_cast<Float32>(connection.cellX), static_cast<Float32>(connection.cellZ));
    VYRNetworkCell cell;
    while (walker.Next(cell.x, cell.z))
        out.push_back(cell);
    return true;
}

void cVYRPowerPoleOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // Just the cell range is cached. It has to be marked dirty when the position or the wires
    // change, while the heights and the cell size are read afresh on each call.
    if (mbBoundsDirty)
    {
        _OwnCell(mCellBounds[0], mCellBounds[1]);
        mCellBounds[2] = mCellBounds[0];
        mCellBounds[3] = mCellBounds[1];
        for (const sConnection& connection : mConnections)
        {
            // A connection without curves here does not widen the box.
            if (connection.wireCurves.empty())
                continue;
            mCellBounds[0] = std::min(mCellBounds[0], connection.cellX);
            mCellBounds[1] = std::min(mCellBounds[1], connection.cellZ);
            mCellBounds[2] = std::max(mCellBounds[2], connection.cellX);
            mCellBounds[3] = std::max(mCellBounds[3], connection.cellZ);
        }
        mbBoundsDirty = false;
    }
    const Float32 width = GetCellWidth();
    const Float32 depth = GetCellDepth();
    minimum[0] = static_cast<Float32>(mCellBounds[0]) * width;
    minimum[1] = mGroundAltitude;
    minimum[2] = static_cast<Float32>(mCellBounds[1]) * depth;
    // The cell range includes its last cell, so 1 is added to reach that cell's outer edge. A pole
    // in cell 2 with wires to cell 5 and a width of 16 spans 32 to 96.
    maximum[0] = static_cast<Float32>(mCellBounds[2] + 1) * width;
    maximum[1] = mPosition[1] + kBoundsHeight;
    maximum[2] = static_cast<Float32>(mCellBounds[3] + 1) * depth;
}

// Takes the nearest distance so far in best and lowers it on a hit. A pole without a model cannot
// be picked.
bool cVYRPowerPoleOccupant::Pick(const sPoint& origin, const sPoint& direction, Float32& best) const
{
    if (!mpModel)
        return false;
    Float32 box[6];
    mpModel->GetLocalBounds(box);
    return PickBox(box, origin, direction, best);
}

bool cVYRPowerPoleOccupant::HitTest(cVYRRayHitQuery& query) const
{
    const sPoint origin{query.origin[0], query.origin[1], query.origin[2]};
    const sPoint direction{query.direction[0], query.direction[1], query.direction[2]};
    // The query's own limit is passed as the best distance, so a hit shortens it and the next
    // thing tested has to be nearer.
    return Pick(origin, direction, query.maxDistance);
}

void cVYRPowerPoleOccupant::GetTransform(cVYRModelTransform& out) const
{
    VYRCopyTransformToDrawable(mTransform, out);
}

void cVYRPowerPoleOccupant::SetTransform(const cVYRModelTransform& transform)
{
    // Only mTransform changes here. The cells, the wire ends and the pick box are worked out from
    // mPosition.
    VYRCopyTransformFromDrawable(transform, mTransform);
}

bool cVYRPowerPoleOccupant::PickBox(const Float32 (&modelBox)[6], const sPoint& origin,
                                    const sPoint& direction, Float32& best) const
{
    // The model box holds its three minimums and then its three maximums, relative to the pole. It
    // is moved by the position but not turned.
    sPoint minimum = {modelBox[0] + mPosition[0], modelBox[1] + mPosition[1],
                      modelBox[2] + mPosition[2]};
    sPoint maximum = {modelBox[3] + mPosition[0], modelBox[4] + mPosition[1],
                      modelBox[5] + mPosition[2]};
    // Skirt vertices are compared as they stand, without adding the position, so they must already
    // be in world coordinates.
    for (const VYRUndergroundVertexList& skirt : mSkirts)
        for (const VYRNetworkVertex& vertex : skirt)
        {
            minimum = {std::min(minimum.x, vertex.x), std::min(minimum.y, vertex.y),
                       std::min(minimum.z, vertex.z)};
            maximum = {std::max(maximum.x, vertex.x), std::max(maximum.y, vertex.y),
                       std::max(maximum.z, vertex.z)};
        }
    sPoint hit;
    if (!VYRRayIntersectsBox(origin, direction, minimum, maximum, &hit))
        return false;
    const Float32 distance = VYRDistance3(origin, hit);
    // An equal distance does not count, so of two hits equally far away the first one tested
    // stays. On failure best is left unchanged.
    if (!(distance < best))
        return false;
    best = distance;
    return true;
}
