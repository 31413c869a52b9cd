/*
 * Describes the subway's building connection to the shared connection code: a closed square
 * outline, its texture ids and its class ids. Init sets the occupant type and hands the constant
 * style to InitConnection, whose result it returns. QueryLayerPiece lets the base class tell a
 * subway piece from other occupants. The style has static storage, so the pointer passed on stays
 * valid.
 */
#include "networks/underground/cVYRSubwayConnectionOccupant.h"

#include "networks/VYRNetworkTypes.h"
#include "networks/underground/cVYRUndergroundOccupant.h"

#include <iterator>

namespace
{

// A closed square of half-width 7.5, each corner at the top and at the bottom.
constexpr VYRNetworkVertex _SubwayConnectionPoint(Float32 x, Float32 z)
{
    VYRNetworkVertex vertex;
    vertex.x = x;
    vertex.z = z;
    return vertex;
}

// Five pairs for four corners: points 8 and 9 repeat 0 and 1 to close the ring. The two points of
// a pair are equal here, and just the index tables below tell top from bottom.
constexpr VYRNetworkVertex kSubwayConnectionTemplate[] = {
    _SubwayConnectionPoint(-7.5f, -7.5f), _SubwayConnectionPoint(-7.5f, -7.5f),
    _SubwayConnectionPoint(-7.5f, 7.5f),  _SubwayConnectionPoint(-7.5f, 7.5f),
    _SubwayConnectionPoint(7.5f, 7.5f),   _SubwayConnectionPoint(7.5f, 7.5f),
    _SubwayConnectionPoint(7.5f, -7.5f),  _SubwayConnectionPoint(7.5f, -7.5f),
    _SubwayConnectionPoint(-7.5f, -7.5f), _SubwayConnectionPoint(-7.5f, -7.5f),
};
constexpr Uint32 kSubwayConnectionTop[] = {0, 2, 4, 6, 8};
constexpr Uint32 kSubwayConnectionBottom[] = {1, 3, 5, 7, 9};

// The values are matched to fields by position. One count serves both index tables, so they must
// stay the same length.
constexpr cVYRConnectionStyle kSubwayConnectionStyle = {
    0x095a8d70,
    0xe95a8d8d,
    0x6a4e6066,
    0x0ad80000,
    0,
    kSubwayConnectionTemplate,
    std::size(kSubwayConnectionTemplate),
    kSubwayConnectionTop,
    kSubwayConnectionBottom,
    std::size(kSubwayConnectionTop),
    false,
    true,
    3.0f,
};

} // namespace

cIKWUnknown* cVYRSubwayConnectionOccupant::Create()
{
    return static_cast<cIVYROccupant*>(new cVYRSubwayConnectionOccupant());
}

const cVYRConnectionStyle& cVYRSubwayConnectionOccupant::GetStyle()
{
    return kSubwayConnectionStyle;
}

bool cVYRSubwayConnectionOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRSubwayConnectionOccupantCID)
        return cVYRUndergroundConnectionOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYROccupant*>(this);
    AddRef();
    return true;
}

bool cVYRSubwayConnectionOccupant::Init()
{
    mType = kVYROccupantTypeSubwayConnection;
    return InitConnection(kVYRSubwayConnectionOccupantCID, &kSubwayConnectionStyle);
}

Uint32 cVYRSubwayConnectionOccupant::GetPieceClassID() const
{
    return kVYRSubwayOccupantCID;
}

Uint32 cVYRSubwayConnectionOccupant::GetNetworkType() const
{
    return kVYRNetworkSubway;
}

// The class id is tested first, so a buried piece of another network is turned down before the
// second query. On a null occupant or a failed first query, out is not written.
bool cVYRSubwayConnectionOccupant::QueryLayerPiece(cIVYROccupant* occupant,
                                                   cVYRUndergroundOccupant** out)
{
    cKWRefPtr<cIKWUnknown> subway;
    return occupant && KWQuery(occupant, kVYRSubwayOccupantCID, subway.AsOutParam()) &&
           KWQuery(subway.get(), kVYRUndergroundOccupantIID, out);
}
