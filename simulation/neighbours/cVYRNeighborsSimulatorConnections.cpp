// The neighbours simulator's connections: making and removing them with their markers, and the
// lists of connections and neighbour cities.
#include "simulation/neighbours/cVYRNeighborsSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/KWMessages.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace
{

// The question, the sentence that names the neighbour and the fallback name are all read from this
// one text group. The fallback or the city's own name is what fills the "%s" of the named text.
constexpr Uint32 kConnectionTextGroup = 0x6a231eaa;
constexpr Uint32 kConnectionQuestionText = 0xaa8e151b;
constexpr Uint32 kConnectionNamedText = 0x0a8e152d;
constexpr Uint32 kConnectionUnnamedText = 0x0a8e15f9;
// Added to the ground height for the raised kinds only, so with ground at 270 such a marker stands
// at 285.5.
constexpr Float32 kConnectionRaisedMarker = 15.5f;
// The marker of an underground connection.
constexpr Uint32 kConnectionUndergroundProperty = 0xcaa45670;
constexpr Uint32 kConnectionPipeProperty = 0xcaa45672;
constexpr Uint32 kConnectionSubwayProperty = 0xcaa45671;

// The network types a piece is tested for, the last match giving its kind.
constexpr std::pair<Uint32, Uint32> kConnectionKindsOfTypes[] = {
    {kVYRNetworkPipe, kVYRConnectionPipe},
    {kVYRNetworkDirtRoad, kVYRConnectionDirtRoad},
    {kVYRNetworkRoad, kVYRConnectionRoad},
    {kVYRNetworkAvenue, kVYRConnectionAvenue},
    {kVYRNetworkGroundHighway, kVYRConnectionGroundHighway},
    {kVYRNetworkHighway, kVYRConnectionHighway},
    {kVYRNetworkSubway, kVYRConnectionSubway},
    {kVYRNetworkLightRail, kVYRConnectionLightRail},
    {kVYRNetworkMonorail, kVYRConnectionMonorail},
    {kVYRNetworkRail, kVYRConnectionRail},
};

// Decides marker height alone. The ground highway is left out on purpose of the test: its marker
// sits on the terrain like that of a road.
bool ConnectionIsRaised(Uint32 kind)
{
    return kind == kVYRConnectionHighway || kind == kVYRConnectionLightRail ||
           kind == kVYRConnectionMonorail;
}

// The city cell next to the outside cell, stepped inward across the side it lies beyond.
void ConnectionInnerCell(Sint32 x, Sint32 z, Sint32 cellsX, Sint32& ix, Sint32& iz)
{
    ix = x;
    iz = z;
    // Expects a cell just outside the city. In a city 64 cells wide and deep, (-1, 10) gives (0,
    // 10), (64, 10) gives (63, 10) and (10, 64) falls through to the last branch and gives (10,
    // 63). The sides are tested in the same order as in _PlaceMarker, so removal looks in the cell
    // where the marker was put.
    if (x < 0)
        ix = x + 1;
    else if (z < 0)
        iz = z + 1;
    else if (x >= cellsX)
        ix = x - 1;
    else
        iz = z - 1;
}

// The props that mark connections on the cell, each with a reference.
cVYROccupantRefList ConnectionMarkersAt(cIVYRPropManager* props, Sint32 x, Sint32 z)
{
    cVYROccupantRefList found;
    cVYROccupantRefList markers;
    // Both corners are the same cell, so the search covers that one cell. Without a prop manager,
    // or when the search fails, the list comes back empty and callers simply loop over nothing.
    const Sint32 rect[4] = {x, z, x, z};
    if (!props || !props->GetPropsInCellRect(found, rect))
        return markers;
    for (const cKWRefPtr<cIVYROccupant>& prop : found)
    {
        // Reset for each prop, so that a failed read can't inherit the last prop's value. The read
        // must succeed and also give true.
        bool marker = false;
        if (GetPropertyBool(prop->GetPropertyHolder(), cVYRNeighborsSimulator::kMarkerProperty,
                            marker) &&
            marker)
            markers.push_back(prop);
    }
    return markers;
}

// The first text of the format where it names the neighbour; the format is data, so it is never
// read as a printf format.
cPXString ConnectionNamedQuestion(const cPXString& format, const cPXString& name)
{
    std::string text = format.ToChar();
    // Only the first "%s" is replaced: "Join %s?" with the name Elm becomes "Join Elm?". A text
    // without one is returned unchanged, and a percent sign inside the name does no harm because
    // nothing is formatted.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name.ToChar());
    return cPXString(text);
}

} // namespace

bool cVYRNeighborsSimulator::ConfirmNeighborConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32)
{
    // False also means that the connection exists already; the player is not asked in that case,
    // so a caller can't read false as a refusal alone.
    if (HasConnection(kind, x, z))
        return false;
    const cVYRLocalizedString question(kConnectionTextGroup, kConnectionQuestionText, false);
    const cVYRLocalizedString named(kConnectionTextGroup, kConnectionNamedText, false);
    // Starts as the text for an unnamed neighbour and is overwritten only when an established city
    // lies there, so a missing or unestablished neighbour still gives a complete sentence.
    cPXString name = cVYRLocalizedString(kConnectionTextGroup, kConnectionUnnamedText, false);
    cIVYRRegionalCity* neighbor = GetNeighborCityAt(x, z);
    if (neighbor && neighbor->IsEstablished())
        neighbor->GetCityName(name);
    const cPXString message = ConnectionNamedQuestion(named, name);
    // Without a question to put (a simulator made for a test), the answer is yes.
    if (!mpConfirmDialog)
        return true;
    return mpConfirmDialog->ShowConfirmDialog(question, message, nullptr, nullptr);
}

void cVYRNeighborsSimulator::AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool flip)
{
    // Keeps kind and cell unique among the connections made here. The lookup also rebuilds a stale
    // index, so the index is current when the new entry is added below.
    if (HasConnection(kind, x, z))
        return;
    cKWRefPtr<cVYRNeighborConnection> connection(new cVYRNeighborConnection(kind, x, z));
    mConnections.emplace_back(connection.get());
    // The list gains the connection at its end and the multimap puts it after any equal keys, so
    // both keep the same order.
    if (!mbConnectionIndexStale)
        mConnectionIndex.emplace(_ConnectionKey(connection), connection.get());
    // The neighbour tile is updated before the neighbour is asked for, and the neighbour's record
    // is told before the marker is placed and the message sent.
    connection->UpdateNeighborTile(nullptr);
    if (cIVYRRegionalCity* neighbor = connection->GetNeighborCity())
        neighbor->RegisterConnection(connection, true);
    if (kind != kVYRConnectionUnmarked)
        _PlaceMarker(kind, x, z, flip);
    // Sent last, when the connection is already in the list and can be found by a receiver.
    // Outside cells can be negative: -1 travels as 0xFFFFFFFF and must be cast back to Sint32 on
    // arrival.
    SendGameMessage(kVYRMessageNeighborConnectionAdded, kind, static_cast<Uint32>(x),
                    static_cast<Uint32>(z));
}

Float32 cVYRNeighborsSimulator::_MarkerHeight(Uint32 kind, Float32 x, Float32 z) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Without a terrain the ground counts as 0, so a height is still returned.
    const Float32 ground = terrain ? terrain->GetAltitude(x, z) : 0.0f;
    return ConnectionIsRaised(kind) ? ground + kConnectionRaisedMarker : ground;
}

void cVYRNeighborsSimulator::_PlaceMarker(Uint32 kind, Sint32 x, Sint32 z, bool flip)
{
    if (!mpCity)
        return;
    Sint32 ix = x;
    Sint32 iz = z;
    // Each side has its own orientation and flip turns it by two steps, to the opposite one: 3 and
    // 1 on the low x side, 0 and 2 on the low z side. The last branch takes whatever the first
    // three leave, so the cell must lie outside the city.
    Sint32 orientation = 0;
    if (x < 0)
    {
        ix = x + 1;
        orientation = flip ? 1 : 3;
    }
    else if (z < 0)
    {
        iz = z + 1;
        orientation = flip ? 2 : 0;
    }
    else if (x >= mpCity->GetCellCountX())
    {
        ix = x - 1;
        orientation = flip ? 3 : 1;
    }
    else
    {
        iz = z - 1;
        orientation = flip ? 0 : 2;
    }
    Float32 wx = 0.0f;
    Float32 wz = 0.0f;
    mpCity->CellCenterToWorld(ix, iz, wx, wz);
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    cKWRefPtr<cIVYRPropOccupant> prop;
    // Without its marker the connection stands all the same.
    if (!props || !props->CreatePropByID(kMarkerPropID, prop.AsOutParam()) || !prop)
        return;
    cIVYROccupant* occupant = prop->GetOccupant();
    // Placed at the centre of the inner cell, not the outside one, with the height taken at that
    // same point.
    occupant->SetPosition(wx, _MarkerHeight(kind, wx, wz), wz);
    prop->SetOrientation(orientation);
    cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    // This property is how ConnectionMarkersAt knows the prop again. Without it the marker would
    // be passed over when the connection is removed or the terrain changes.
    SetPropertyBool(properties, kMarkerProperty, true);
    // A pipe or subway marker carries the shared underground property and the one of its own kind;
    // the other kinds carry neither.
    if (kind == kVYRConnectionPipe || kind == kVYRConnectionSubway)
        SetPropertyBool(properties, kConnectionUndergroundProperty, true);
    if (kind == kVYRConnectionPipe)
        SetPropertyBool(properties, kConnectionPipeProperty, true);
    else if (kind == kVYRConnectionSubway)
        SetPropertyBool(properties, kConnectionSubwayProperty, true);
    // Inserted only once position, orientation and properties are set, so the prop manager
    // receives a finished marker.
    props->InsertProp(occupant);
}

void cVYRNeighborsSimulator::_RemoveConnection(cIVYRNeighborConnection* connection, bool erase)
{
    // The caller may pass a plain pointer whose only reference is the one in the list. This
    // reference keeps the connection alive through the erase at the end, which still compares
    // against it.
    const cKWRefPtr<cIVYRNeighborConnection> held(connection);
    if (cIVYRRegionalCity* neighbor = connection->GetNeighborCity())
        neighbor->RegisterConnection(connection, false);
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetCell(x, z);
    if (mpCity)
    {
        Sint32 ix = 0;
        Sint32 iz = 0;
        ConnectionInnerCell(x, z, mpCity->GetCellCountX(), ix, iz);
        auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
        for (const cKWRefPtr<cIVYROccupant>& marker : ConnectionMarkersAt(props, ix, iz))
            props->RemoveProp(marker);
        // The occupant manager takes no notice of a changed rectangle.
    }
    // Goes out before the connection leaves the list, so during this message a lookup by kind and
    // cell still finds it.
    SendGameMessage(kVYRMessageNeighborConnectionRemoved, connection->GetKind(),
                    static_cast<Uint32>(x), static_cast<Uint32>(z));
    if (erase)
    {
        // The index holds plain pointers, so its entries have to go together with the list's
        // references. With erase false the caller must do both itself, as RemoveConnectionsOfKind
        // does.
        _UnindexConnection(connection);
        mConnections.erase(std::remove(mConnections.begin(), mConnections.end(), connection),
                           mConnections.end());
    }
}

std::tuple<Uint32, Sint32, Sint32> cVYRNeighborsSimulator::_ConnectionKey(
    cIVYRNeighborConnection* connection)
{
    // The order of kind, x and z must match the key built in FindConnection. The key is read
    // afresh from the connection, so its kind and cell must not change while it is indexed.
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetCell(x, z);
    return {connection->GetKind(), x, z};
}

void cVYRNeighborsSimulator::_UnindexConnection(cIVYRNeighborConnection* connection)
{
    // A stale index is cleared and rebuilt before it is next read, so there is nothing to take out
    // of it.
    if (mbConnectionIndexStale)
        return;
    // The list loses every entry of the connection, a load's repeated reference too.
    auto [from, to] = mConnectionIndex.equal_range(_ConnectionKey(connection));
    // Erasing yields the next entry, which keeps the loop valid. Another connection under the same
    // key stays: with A and B on one cell, removing A leaves B.
    while (from != to)
        from = from->second == connection ? mConnectionIndex.erase(from) : std::next(from);
}

void cVYRNeighborsSimulator::RemoveConnection(Uint32 kind, Sint32 x, Sint32 z)
{
    // Does nothing when no connection matches, which lets RemoveConnectionsAtOccupant call it for
    // any border cell without asking first.
    if (cIVYRNeighborConnection* connection = FindConnection(kind, x, z))
        _RemoveConnection(connection, true);
}

void cVYRNeighborsSimulator::RemoveConnectionsAtOccupant(cIVYROccupant* occupant)
{
    if (!occupant || !mpCity)
        return;
    // Stays 0 for an occupant that is neither a power pole nor a network piece of a listed type,
    // and the method then leaves without touching anything.
    Uint32 kind = 0;
    if (occupant->GetOccupantType() == kVYROccupantTypeNetwork)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
            for (const auto& [type, kindOfType] : kConnectionKindsOfTypes)
                if (piece->CarriesNetworkType(type))
                    kind = kindOfType;
    }
    else if (occupant->GetOccupantType() == kVYROccupantTypePowerPole)
        kind = kVYRConnectionPowerLine;
    if (kind == 0)
        return;
    Float32 position[3] = {};
    occupant->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    // Four separate tests, not a chain, because a corner cell borders two sides: a piece at (0, 0)
    // removes the connections at (-1, 0) and at (0, -1).
    if (x == 0)
        RemoveConnection(kind, -1, z);
    if (x == mpCity->GetCellCountX() - 1)
        RemoveConnection(kind, x + 1, z);
    if (z == 0)
        RemoveConnection(kind, x, -1);
    if (z == mpCity->GetCellCountZ() - 1)
        RemoveConnection(kind, x, z + 1);
}

void cVYRNeighborsSimulator::RemoveConnectionsOfKind(Uint32 kind)
{
    // The loop runs over a copy that holds its own references. The list itself is swept once
    // afterwards, instead of being searched again for every connection removed.
    cVYRNeighborConnectionList ofKind;
    GetConnectionsOfKind(kind, ofKind);
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : ofKind)
        _RemoveConnection(connection, false);
    mConnections.erase(std::remove_if(mConnections.begin(), mConnections.end(),
                                      [kind](const cKWRefPtr<cIVYRNeighborConnection>& connection)
                                      { return connection->GetKind() == kind; }),
                       mConnections.end());
    // The sweep bypassed _UnindexConnection, so the index still holds pointers to connections that
    // may be gone. Marking it stale makes the next lookup rebuild it before any of them is used.
    mbConnectionIndexStale = true;
}

void cVYRNeighborsSimulator::_LiftMarkers(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mpCity)
        return;
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    // Kept at 0 or more, since std::clamp is undefined when its upper bound is below its lower
    // one.
    const Sint32 lastX = std::max(mpCity->GetCellCountX() - 1, 0);
    const Sint32 lastZ = std::max(mpCity->GetCellCountZ() - 1, 0);
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        connection->GetCell(x, z);
        // Clamping turns the outside cell into the inner one that holds the marker: in a city 64
        // cells wide, (-1, 10) becomes (0, 10) and (64, 10) becomes (63, 10). The rectangle is
        // compared with this inner cell, its bounds included.
        x = std::clamp(x, 0, lastX);
        z = std::clamp(z, 0, lastZ);
        if (x < x1 || x > x2 || z < z1 || z > z2)
            continue;
        Float32 wx = 0.0f;
        Float32 wz = 0.0f;
        mpCity->CellCenterToWorld(x, z, wx, wz);
        const Float32 height = _MarkerHeight(connection->GetKind(), wx, wz);
        for (const cKWRefPtr<cIVYROccupant>& marker : ConnectionMarkersAt(props, x, z))
        {
            marker->SetPosition(wx, height, wz);
            // Told after the position has been set, so that the occupant manager can take up the
            // new place.
            if (occupants)
                occupants->MoveOccupant(marker, true);
        }
        // The occupant manager takes no notice of a changed rectangle.
    }
}

bool cVYRNeighborsSimulator::HasConnection(Uint32 kind, Sint32 x, Sint32 z)
{
    return FindConnection(kind, x, z) != nullptr;
}

cIVYRNeighborConnection* cVYRNeighborsSimulator::FindConnection(Uint32 kind, Sint32 x, Sint32 z)
{
    // The rebuild is put off until a lookup needs it, so several changes to the whole list cost
    // one rebuild. The pointer returned carries no reference of its own; the list keeps the
    // connection alive.
    if (mbConnectionIndexStale)
    {
        mConnectionIndex.clear();
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
            mConnectionIndex.emplace(_ConnectionKey(connection), connection.get());
        mbConnectionIndexStale = false;
    }
    // Equal keys keep the list's order, so the first of them is the list's first match.
    const std::tuple<Uint32, Sint32, Sint32> key{kind, x, z};
    const auto found = mConnectionIndex.lower_bound(key);
    // lower_bound gives the first entry not below the key, which may belong to another cell:
    // asking for (-1, 5) when only (-1, 7) of that kind exists lands on the latter, and the
    // comparison rejects it.
    return found == mConnectionIndex.end() || found->first != key ? nullptr : found->second;
}

cIVYRRegionalCity* cVYRNeighborsSimulator::GetNeighborCityAt(Sint32 x, Sint32 z)
{
    Sint32 tileX = 0;
    Sint32 tileZ = 0;
    // The cell is first turned into a region tile and then into the city on it. Null therefore
    // means either that the cell maps to no tile or that no city was found there.
    if (!VYRNeighborTileForCell(x, z, tileX, tileZ))
        return nullptr;
    return VYRRegionalCityAtTile(tileX, tileZ);
}

cIVYRNeighborConnection* cVYRNeighborsSimulator::GetMirrorConnection(
    cIVYRNeighborConnection* connection)
{
    if (!connection)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetCell(x, z);
    // The cell handed on is this city's own outside cell, not one in the neighbour's coordinates.
    return FindMirrorConnection(connection->GetKind(), x, z);
}

cIVYRNeighborConnection* cVYRNeighborsSimulator::FindMirrorConnection(Uint32 kind, Sint32 x,
                                                                      Sint32 z)
{
    return VYRFindMirrorConnection(kind, x, z);
}

cIVYRNeighborConnection* cVYRNeighborsSimulator::FindConnectionToCity(Uint32 kind,
                                                                      cIVYRRegionalCity* city)
{
    // Gives the first in list order and passes over claimed connections, which
    // GetConnectionsOfKindToCity does not. A null city matches connections that have no neighbour.
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        if (connection->GetKind() == kind && connection->GetNeighborCity() == city &&
            !connection->IsClaimed())
            return connection;
    return nullptr;
}

void cVYRNeighborsSimulator::GetConnections(cVYRNeighborConnectionList& out)
{
    // Replaces whatever the caller's list held with a copy that has its own references, so
    // connections may be removed while the caller walks it.
    out = mConnections;
}

void cVYRNeighborsSimulator::GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out)
{
    out.clear();
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        if (connection->GetKind() == kind)
            out.push_back(connection);
}

void cVYRNeighborsSimulator::GetConnectionsOfKindToCity(Uint32 kind, cIVYRRegionalCity* city,
                                                        cVYRNeighborConnectionList& out)
{
    out.clear();
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        if (connection->GetKind() == kind && connection->GetNeighborCity() == city)
            out.push_back(connection);
}

void cVYRNeighborsSimulator::GetConnectionsToCity(cIVYRRegionalCity* city,
                                                  cVYRNeighborConnectionList& out)
{
    out.clear();
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
        if (connection->GetNeighborCity() == city)
            out.push_back(connection);
}

void cVYRNeighborsSimulator::GetNeighborCities(cVYRRegionalCityList& out,
                                               bool includeUnestablished)
{
    out.clear();
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    if (!own)
        return;
    Sint32 tileX = 0;
    Sint32 tileZ = 0;
    Sint32 width = 0;
    Sint32 height = 0;
    own->GetLocation(tileX, tileZ);
    own->GetSize(width, height);
    // Works in 64 bits so that adding a size to a tile position can't overflow. A neighbour larger
    // than one tile is met several times along the border, and the search through the list keeps
    // it to one entry.
    const auto take = [&out, includeUnestablished](Sint64 x, Sint64 z)
    {
        cIVYRRegionalCity* city =
            VYRRegionalCityAtTile(static_cast<Sint32>(x), static_cast<Sint32>(z));
        if (city && (includeUnestablished || city->IsEstablished()) &&
            std::find(out.begin(), out.end(), city) == out.end())
            out.emplace_back(city);
    };
    // Walks the tiles along the four sides and leaves out the diagonal corners. A city of 2 by 2
    // tiles at (4, 4) asks for x 4 and 5 at z 3 and 6, then z 4 and 5 at x 3 and 6; (3, 3) is
    // never asked for.
    for (Sint64 i = 0; i < width; ++i)
    {
        take(tileX + i, Sint64{tileZ} - 1);
        take(tileX + i, Sint64{tileZ} + height);
    }
    for (Sint64 j = 0; j < height; ++j)
    {
        take(Sint64{tileX} - 1, tileZ + j);
        take(Sint64{tileX} + width, tileZ + j);
    }
}

void cVYRNeighborsSimulator::GetTransportNeighborCities(cVYRRegionalCityList& out,
                                                        bool includeUnestablished)
{
    out.clear();
    // Goes by connections, not by borders: an adjoining city without a transport link is left out,
    // and one with several links appears once.
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : mConnections)
    {
        if (!VYRIsTransportConnectionKind(connection->GetKind()))
            continue;
        cIVYRRegionalCity* city = connection->GetNeighborCity();
        if (city && (includeUnestablished || city->IsEstablished()) &&
            std::find(out.begin(), out.end(), city) == out.end())
            out.emplace_back(city);
    }
}

void cVYRNeighborsSimulator::GetTransportReachableCities(cVYRRegionalCityList& out,
                                                         bool includeUnestablished)
{
    out.clear();
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    if (!own)
        return;
    // The list doubles as the queue of a breadth-first walk. Putting this city first keeps a link
    // that leads back to it from adding it again; it is taken off at the end.
    out.push_back(own);
    // Uses an index and reads the size each time round, because the list grows inside the loop and
    // growing may invalidate iterators. Each city is added once, so loops between cities still
    // end.
    for (size_t i = 0; i < out.size(); ++i)
    {
        cVYRConnectionRefList stored;
        // This city's links come from the live list, those of the others from their regional
        // records.
        if (i == 0)
            stored = mConnections;
        else
            out[i]->GetConnections(stored);
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : stored)
        {
            if (!connection || !VYRIsTransportConnectionKind(connection->GetKind()))
                continue;
            cIVYRRegionalCity* city = connection->GetNeighborCity();
            if (city && std::find(out.begin(), out.end(), city) == out.end())
                out.emplace_back(city);
        }
    }
    out.erase(out.begin());
    // Filtered only after the walk, so unestablished cities still serve as a way through: if this
    // city links to B and B to C, with B unestablished, C is reported and B is not.
    if (!includeUnestablished)
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](const cKWRefPtr<cIVYRRegionalCity>& city)
                                 { return !city->IsEstablished(); }),
                  out.end());
}

cIVYRNeighborConnection* cVYRNeighborsSimulator::FindDealConnection(Uint32 dealType,
                                                                    cIVYRRegionalCity* city)
{
    cVYRNeighborConnectionList candidates;
    switch (VYRDealResourceKind(dealType))
    {
        case 1:
            GetConnectionsOfKindToCity(kVYRConnectionPowerLine, city, candidates);
            break;
        case 2:
            GetConnectionsOfKindToCity(kVYRConnectionPipe, city, candidates);
            break;
        case 3:
            // The order is the preference: the first road kind with a link to the city wins, and
            // its first connection is returned without the usability test made for power and pipes
            // below.
            for (Uint32 kind : {kVYRConnectionHighway, kVYRConnectionGroundHighway,
                                kVYRConnectionAvenue, kVYRConnectionRoad, kVYRConnectionDirtRoad})
            {
                GetConnectionsOfKindToCity(kind, city, candidates);
                if (!candidates.empty())
                    return candidates.front();
            }
            return nullptr;
        default:
            return nullptr;
    }
    // The test falls on the seller's end: the neighbour's mirror connection when this city buys,
    // its own when it sells. A missing mirror counts as unusable. Either way the connection
    // returned is this city's own.
    const bool buying = VYRIsBuyingDealType(dealType);
    for (const cKWRefPtr<cIVYRNeighborConnection>& candidate : candidates)
    {
        cIVYRNeighborConnection* tested = buying ? GetMirrorConnection(candidate) : candidate.get();
        if (tested && tested->IsUsable())
            return candidate;
    }
    return nullptr;
}

void cVYRNeighborsSimulator::TranslateFromNeighbor(cIVYRRegionalCity* neighbor, Sint32 x,
                                                   Sint32 z, Sint32& outX, Sint32& outZ)
{
    // Set first so that the outputs are valid when the mapping fails; the caller then gets its own
    // cell back unchanged and is not told of the failure.
    outX = x;
    outZ = z;
    sVYRNeighborCell mapped;
    if (VYRMapCellToNeighborFrom(neighbor, x, z, mapped))
    {
        outX = mapped.x;
        outZ = mapped.z;
    }
}
