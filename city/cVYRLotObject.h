#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWPropertyHolder;
class cIVYROccupant;

// The kinds of object a lot configuration places on its lot.
enum eVYRLotObjectType : Uint8
{
    kVYRLotObjectBuilding = 0,
    kVYRLotObjectProp = 1,
    kVYRLotObjectLotTexture = 2,
    kVYRLotObjectFoundation = 3,
    kVYRLotObjectFlora = 4,
    kVYRLotObjectWaterConstraint = 5,
    kVYRLotObjectTerrainConstraint = 6,
    kVYRLotObjectNetworkNode = 7,
};

// One object on a lot, in metres from the lot's corner. Bounds are held max first.
struct cVYRLotObject
{
    static constexpr Uint8 kOptionalFlag = 0x01;
    static constexpr Uint8 kDetailShift = 4;
    static constexpr Uint8 kDetailMask = 0x30;

    Uint8 type = kVYRLotObjectBuilding;
    Uint8 flags = 0;
    Uint8 rotation = 0;
    Uint8 topFlag = 0;
    Float32 x = 0.0f;
    Float32 y = 0.0f;
    Float32 z = 0.0f;
    Float32 maxX = 0.0f;
    Float32 maxZ = 0.0f;
    Float32 minX = 1.0f;
    Float32 minZ = 1.0f;
    Uint32 value = 0;
    Uint32 objectId = 0;
    std::vector<Uint32> ids;

    // The lowest city detail (0 low to 2 high; 3 never) at which the object is shown.
    Uint8 GetDetail() const { return static_cast<Uint8>((flags & kDetailMask) >> kDetailShift); }
    bool IsOptional() const { return (flags & kOptionalFlag) != 0; }
    bool operator==(const cVYRLotObject&) const = default;
};

// The id of the lot object that placed an occupant, when one did.
class cVYRLotObjectIdTag
{
public:
    bool Get(Uint32& out) const
    {
        if (mbSet)
            out = mId;
        return mbSet;
    }
    void Set(Uint32 id)
    {
        mId = id;
        mbSet = true;
    }

private:
    Uint32 mId = 0;
    bool mbSet = false;
};

// The id of the lot object that placed a prop or plant; false for another occupant or none.
bool VYRGetOccupantLotObjectId(cIVYROccupant* occupant, Uint32& id);
// Gives a prop or plant the id of the lot object that places it.
void VYRSetOccupantLotObjectId(cIVYROccupant* occupant, Uint32 id);

// A lot rectangle in metres, max first like the objects' bounds.
struct sVYRLotRect
{
    Float32 maxX = 0.0f;
    Float32 maxZ = 0.0f;
    Float32 minX = 0.0f;
    Float32 minZ = 0.0f;
};

// Moves every object that lies outside the rectangle, less a margin of 0.04 metres, back
// inside it, keeping its size; true when any moved. False for a null list.
bool KeepObjectsInsideLot(std::vector<cVYRLotObject>* objects, const sVYRLotRect& lot);

// The lot-object properties of an exemplar, one Uint32 array each from 0x88edc900 on, read up to
// the first missing one; arrays too short for an object are skipped. Objects of a format before
// version 2 carry no ids and get generated ones.
void ReadLotObjects(const cIKWPropertyHolder* set, std::vector<cVYRLotObject>& objects,
                    Uint8 version);
// The stored arrays of the objects, foundations left out; a non-prop (or a prop below ground)
// is stored on the ground, and its y is set so. False when a coordinate is out of range.
bool EncodeLotObjects(std::vector<cVYRLotObject>& objects, std::vector<std::vector<Uint32>>& out);
void WriteEncodedLotObjects(cIKWPropertyHolder* set,
                            const std::vector<std::vector<Uint32>>& objects);
