#include "city/cVYRPropOccupantBurntBuilding.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

#include <algorithm>

cIKWUnknown* cVYRPropOccupantBurntBuilding::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantBurntBuilding());
}

void cVYRPropOccupantBurntBuilding::SetFromOccupant(cIVYROccupant* occupant)
{
    Float32 minimum[3], maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    SetBoundingBox(minimum, maximum);
    std::copy_n(minimum, 3, mFootprintMin);
    std::copy_n(maximum, 3, mFootprintMax);
    _BuildGroundQuad();
}

void cVYRPropOccupantBurntBuilding::_BuildGroundQuad()
{
    if (!mpGroundQuad)
        mpGroundQuad = std::make_unique<tQuad>();
    Float32 minimum[3], maximum[3];
    GetBoundingBox(minimum, maximum);
    const Float32 y = minimum[1] + kQuadLift;
    const Float32 corners[4][2] = {{minimum[0], minimum[2]},
                                   {maximum[0], minimum[2]},
                                   {maximum[0], maximum[2]},
                                   {minimum[0], maximum[2]}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        (*mpGroundQuad)[i].x = corners[i][0];
        (*mpGroundQuad)[i].y = y;
        (*mpGroundQuad)[i].z = corners[i][1];
    }
    for (Uint32 axis = 0; axis < 3; ++axis)
        mTextureOrigin[axis] = minimum[axis] * kTextureScale;
}

bool cVYRPropOccupantBurntBuilding::Init()
{
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    // Waits for render/: fetch the ground texture (0x7ab50e44, 0x1abe787d, 0xa9f0e710) for the
    // five zoom levels and build the patch's draw state.
    if (IsRestored())
        _BuildGroundQuad();
    return true;
}

bool cVYRPropOccupantBurntBuilding::Shutdown()
{
    if (!IsInitialized())
        return true;
    cVYRPropOccupant::Shutdown();
    // Waits for render/: give back the zoom levels' ground textures.
    mpGroundQuad.reset();
    return true;
}

void cVYRPropOccupantBurntBuilding::SetFlagByte(Uint8 value)
{
    // Waits for render/: add the patch to the renderer's draw list when it is shown and take it
    // out when it is hidden, each only once.
    cVYROccupant::SetFlagByte(value);
}

void cVYRPropOccupantBurntBuilding::GetFootprint(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mFootprintMin, 3, minimum);
    std::copy_n(mFootprintMax, 3, maximum);
}

void cVYRPropOccupantBurntBuilding::GetTextureOrigin(Float32 (&origin)[3]) const
{
    std::copy_n(mTextureOrigin, 3, origin);
}

void cVYRPropOccupantBurntBuilding::WriteFields(cIKWWriteStream& stream)
{
    for (Float32 value : mFootprintMin)
        stream.WriteFloat32(value);
    for (Float32 value : mFootprintMax)
        stream.WriteFloat32(value);
}

void cVYRPropOccupantBurntBuilding::ReadFields(cIKWReadStream& stream)
{
    for (Float32& value : mFootprintMin)
        stream.ReadFloat32(&value);
    for (Float32& value : mFootprintMax)
        stream.ReadFloat32(&value);
}
