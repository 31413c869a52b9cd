/*
 * Converts lot objects between their structs and the Uint32 arrays kept in an exemplar's
 * properties, and keeps them on their lot. ReadLotObjects decodes the arrays; saving takes two
 * steps, EncodeLotObjects and then WriteEncodedLotObjects, so a coordinate that cannot be stored
 * is found before a property is touched. Both directions share one element order: type, flags,
 * rotation, seven coordinates, value, object id, then the ids. The last two functions carry an
 * object's id from and to the prop or plant placed for it.
 */
#include "city/cVYRLotObject.h"

#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWCOM.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWRefPtr.h"

#include <cmath>
#include <limits>

namespace
{

constexpr Float32 kLotObjectMargin = 0.04f;
constexpr Uint32 kLotConfigFirstObjectProperty = 0x88edc900;
constexpr Uint32 kLotConfigMaxObjectCount = 1280;
constexpr Uint8 kLotConfigIdsVersion = 2;
// Type, flags, rotation and seven coordinates must be there; a missing value reads as 0.
constexpr Uint32 kLotConfigMinObjectElements = 10;
constexpr Uint32 kLotConfigTopFlag = 0x80000000u;
constexpr Float32 kLotConfigFixedOne = 65536.0f;

// The generated object ids of version-1 objects: one process-wide counter, seeded once.
Uint32 _LotConfigNextObjectId()
{
    // The flag is set even when there is no COM object, so seeding is not tried again; ids then
    // count up from 1.
    static bool seeded = false;
    static Uint32 counter = 0;
    if (!seeded)
    {
        seeded = true;
        if (cIKWCOM* com = KWGetCOM())
            com->GenerateGUID(counter);
    }
    return ++counter;
}

// Element i of the array, 0 past its end.
Uint32 _LotConfigElement(const std::vector<Uint32>& elements, size_t i)
{
    return i < elements.size() ? elements[i] : 0;
}

Float32 _LotConfigFromFixed(Uint32 element)
{
    // The signed cast brings negatives back: 0xFFFF8000 becomes -32768 and so -0.5 metres.
    return static_cast<Float32>(static_cast<Sint32>(element)) / kLotConfigFixedOne;
}

// 16.16 fixed point truncated toward zero; false when 32 bits cannot hold the value.
bool _LotConfigToFixed(Float32 metres, Uint32& out)
{
    // Worked in double because Float32 cannot hold the largest Sint32 exactly. 1.5 metres gives
    // 98304; 32768 metres is just out of range. The negated test below also refuses NaN.
    const double scaled = std::trunc(static_cast<double>(metres) * kLotConfigFixedOne);
    if (!(scaled >= std::numeric_limits<Sint32>::min() &&
          scaled <= std::numeric_limits<Sint32>::max()))
        return false;
    out = static_cast<Uint32>(static_cast<Sint32>(scaled));
    return true;
}

// The stored array of one object; false when a coordinate is out of range.
bool _LotConfigEncodeObject(const cVYRLotObject& object, std::vector<Uint32>& out)
{
    out = {object.type, object.flags, object.rotation | (object.topFlag ? kLotConfigTopFlag : 0u)};
    for (Float32 coordinate :
         {object.x, object.y, object.z, object.minX, object.minZ, object.maxX, object.maxZ})
    {
        Uint32 fixed = 0;
        if (!_LotConfigToFixed(coordinate, fixed))
            return false;
        out.push_back(fixed);
    }
    out.push_back(object.value);
    out.push_back(object.objectId);
    out.insert(out.end(), object.ids.begin(), object.ids.end());
    return true;
}

// Brings the centre inside [low, high] and moves the bounds along; true when it moved.
bool _LotObjectKeepInside(Float32& centre, Float32& min, Float32& max, Float32 low, Float32 high)
{
    // Only the centre is tested, so the bounds may still reach over the edge. On a lot from 0 to
    // 16, a centre at 17 goes to 15.96, and bounds of 16.5 and 17.5 shift by the same -1.04 to
    // 15.46 and 16.46.
    const Float32 inside = centre < low ? low : (centre > high ? high : centre);
    if (inside == centre)
        return false;
    min += inside - centre;
    max += inside - centre;
    centre = inside;
    return true;
}

} // namespace

bool KeepObjectsInsideLot(std::vector<cVYRLotObject>* objects, const sVYRLotRect& lot)
{
    if (!objects)
        return false;
    bool moved = false;
    for (cVYRLotObject& object : *objects)
    {
        // The |= makes the call even when moved is already true; a short-circuiting || would leave
        // the z axis and later objects where they are.
        moved |= _LotObjectKeepInside(object.x, object.minX, object.maxX,
                                      lot.minX + kLotObjectMargin, lot.maxX - kLotObjectMargin);
        moved |= _LotObjectKeepInside(object.z, object.minZ, object.maxZ,
                                      lot.minZ + kLotObjectMargin, lot.maxZ - kLotObjectMargin);
    }
    return moved;
}

void ReadLotObjects(const cIKWPropertyHolder* set, std::vector<cVYRLotObject>& objects,
                    Uint8 version)
{
    objects.clear();
    const bool storedIds = version >= kLotConfigIdsVersion;
    // Version 2 has the object id at element 11 and the ids from 12 on; in version 1 the ids begin
    // at 11.
    const size_t firstId = storedIds ? 12 : 11;
    std::vector<Uint32> elements;
    for (Uint32 n = 0; n < kLotConfigMaxObjectCount; ++n)
    {
        if (!GetPropertyUint32Array(set, kLotConfigFirstObjectProperty + n, elements))
            break;
        if (elements.size() < kLotConfigMinObjectElements)
            continue;
        cVYRLotObject object;
        object.type = static_cast<Uint8>(elements[0]);
        object.flags = static_cast<Uint8>(elements[1]);
        // The cast drops the top flag, which shares this element with the rotation.
        object.rotation = static_cast<Uint8>(elements[2]);
        object.topFlag = (elements[2] & kLotConfigTopFlag) ? 1 : 0;
        object.x = _LotConfigFromFixed(elements[3]);
        object.y = _LotConfigFromFixed(elements[4]);
        object.z = _LotConfigFromFixed(elements[5]);
        object.minX = _LotConfigFromFixed(elements[6]);
        object.minZ = _LotConfigFromFixed(elements[7]);
        object.maxX = _LotConfigFromFixed(elements[8]);
        object.maxZ = _LotConfigFromFixed(elements[9]);
        object.value = _LotConfigElement(elements, 10);
        object.objectId = storedIds ? _LotConfigElement(elements, 11) : _LotConfigNextObjectId();
        if (elements.size() > firstId)
            object.ids.assign(elements.begin() + static_cast<std::ptrdiff_t>(firstId),
                              elements.end());
        objects.push_back(std::move(object));
    }
}

bool EncodeLotObjects(std::vector<cVYRLotObject>& objects, std::vector<std::vector<Uint32>>& out)
{
    out.clear();
    for (cVYRLotObject& object : objects)
    {
        // A skipped foundation takes no place in out, so the arrays stay consecutive;
        // ReadLotObjects would stop at a gap in the numbering.
        if (object.type == kVYRLotObjectFoundation)
            continue;
        if (object.type != kVYRLotObjectProp || object.y < 0.0f)
            object.y = 0.0f;
        out.emplace_back();
        // On failure out keeps the arrays made so far, the last one cut short, and y values
        // already changed stay changed. Only a true result leaves out fit for writing.
        if (!_LotConfigEncodeObject(object, out.back()))
            return false;
    }
    return true;
}

void WriteEncodedLotObjects(cIKWPropertyHolder* set,
                            const std::vector<std::vector<Uint32>>& objects)
{
    for (Uint32 n = 0; n < objects.size(); ++n)
        SetPropertyUint32Array(set, kLotConfigFirstObjectProperty + n, objects[n]);
}

bool VYRGetOccupantLotObjectId(cIVYROccupant* occupant, Uint32& id)
{
    const Uint32 type = occupant->GetOccupantType();
    if (type == kVYROccupantTypeProp)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        return occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) &&
               prop->GetLotObjectId(id);
    }
    cKWRefPtr<cIVYRFloraOccupant> flora;
    return type == kVYROccupantTypeFlora &&
           occupant->QueryInterface(kVYRFloraOccupantIID, flora.AsPPVoid()) &&
           flora->GetLotObjectId(id);
}

void VYRSetOccupantLotObjectId(cIVYROccupant* occupant, Uint32 id)
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    cKWRefPtr<cIVYRFloraOccupant> flora;
    // Goes by interface and not by occupant type; an occupant with neither interface is left
    // alone.
    if (occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
        prop->SetLotObjectId(id);
    else if (occupant->QueryInterface(kVYRFloraOccupantIID, flora.AsPPVoid()))
        flora->SetLotObjectId(id);
}
