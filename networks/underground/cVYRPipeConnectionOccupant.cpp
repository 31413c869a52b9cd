/*
 * Fits the general underground connection to the pipe layer by supplying its class ids, network
 * type, outline and test for pipe pieces. Init sets the occupant type and then hands the class id
 * and the style table to InitConnection.
 */
#include "networks/underground/cVYRPipeConnectionOccupant.h"

#include "networks/VYRNetworkTypes.h"
#include "networks/underground/cVYRPipeOccupant.h"

namespace
{

// A half circle of radius 2 in six steps, each point at the top and at the bottom.
constexpr VYRNetworkVertex _PipeConnectionPoint(Float32 x, Float32 z)
{
    VYRNetworkVertex vertex;
    vertex.x = x;
    vertex.z = z;
    return vertex;
}

// Entries 2k and 2k + 1 are the same ring point, one for the top list and one for the bottom list.
// The points run from 180 degrees down to 0, 36 apart: at 144 degrees x = 2 cos 144 = -1.618 and z
// = 2 sin 144 = 1.176.
constexpr VYRNetworkVertex kPipeConnectionTemplate[] = {
    _PipeConnectionPoint(-2, 0),
    _PipeConnectionPoint(-2, 0),
    _PipeConnectionPoint(-1.618f, 1.176f),
    _PipeConnectionPoint(-1.618f, 1.176f),
    _PipeConnectionPoint(-0.618f, 1.902f),
    _PipeConnectionPoint(-0.618f, 1.902f),
    _PipeConnectionPoint(0.618f, 1.902f),
    _PipeConnectionPoint(0.618f, 1.902f),
    _PipeConnectionPoint(1.618f, 1.176f),
    _PipeConnectionPoint(1.618f, 1.176f),
    _PipeConnectionPoint(2, 0),
    _PipeConnectionPoint(2, 0),
};
constexpr Uint32 kPipeConnectionTop[] = {0, 2, 4, 6, 8, 10};
constexpr Uint32 kPipeConnectionBottom[] = {1, 3, 5, 7, 9, 11};

// Filled by position, so the order has to follow the members of cVYRConnectionStyle. The first
// three ids are the ones cVYRPipeOccupant.cpp uses for its wall, cap and tube textures.
constexpr cVYRConnectionStyle kPipeConnectionStyle = {
    0x095a8d70,
    0xe95a8d8d,
    0x0a08b06e,
    0x6a089741,
    0x6a089740,
    kPipeConnectionTemplate,
    std::size(kPipeConnectionTemplate),
    kPipeConnectionTop,
    kPipeConnectionBottom,
    std::size(kPipeConnectionTop),
    true,
    false,
    0.0f,
};

} // namespace

cIKWUnknown* cVYRPipeConnectionOccupant::Create()
{
    return static_cast<cIVYROccupant*>(new cVYRPipeConnectionOccupant());
}

const cVYRConnectionStyle& cVYRPipeConnectionOccupant::GetStyle()
{
    return kPipeConnectionStyle;
}

bool cVYRPipeConnectionOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPipeConnectionOccupantCID)
        return cVYRUndergroundConnectionOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYROccupant*>(this);
    AddRef();
    return true;
}

bool cVYRPipeConnectionOccupant::Init()
{
    mType = kVYROccupantTypePipeConnection;
    return InitConnection(kVYRPipeConnectionOccupantCID, &kPipeConnectionStyle);
}

Uint32 cVYRPipeConnectionOccupant::GetPieceClassID() const
{
    return kVYRPipeOccupantCID;
}

Uint32 cVYRPipeConnectionOccupant::GetNetworkType() const
{
    return kVYRNetworkPipe;
}

bool cVYRPipeConnectionOccupant::QueryLayerPiece(cIVYROccupant* occupant,
                                                 cVYRUndergroundOccupant** out)
{
    cKWRefPtr<cIKWUnknown> pipe;
    // The first query turns away occupants that are not pipes, even if they answer the shared
    // underground interface; the second one fills out. When the first fails, out is left
    // untouched.
    return occupant && KWQuery(occupant, kVYRPipeOccupantCID, pipe.AsOutParam()) &&
           KWQuery(occupant, kVYRUndergroundOccupantIID, out);
}
