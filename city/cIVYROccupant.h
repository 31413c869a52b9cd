#pragma once

#include "util/cIKWUnknown.h"

#include <set>

class cIKWPropertyHolder;
class cIVYROccupantAttachment;

constexpr Uint32 kVYROccupantIID = 0x26bb767e;
constexpr Uint32 kVYROccupantCID = 0xa9bc9ab6;

// The occupant types, by the names that filter query texts use.
constexpr Uint32 kVYROccupantTypeDefault = 0x74758925;
constexpr Uint32 kVYROccupantTypeNetwork = 0xc772bf98;
constexpr Uint32 kVYROccupantTypePowerPole = 0x2890d4de;
constexpr Uint32 kVYROccupantTypePowerLine = 0x0990b2ea;
constexpr Uint32 kVYROccupantTypeBuilding = 0x278128a0;
constexpr Uint32 kVYROccupantTypeFlora = 0x74758926;
constexpr Uint32 kVYROccupantTypeProp = 0xa823821e;
constexpr Uint32 kVYROccupantTypeVehicle = 0xc7cc75f1;
constexpr Uint32 kVYROccupantTypePedestrian = 0x496e5783;
constexpr Uint32 kVYROccupantTypeAircraft = 0x480e6151;
constexpr Uint32 kVYROccupantTypeWatercraft = 0x897f7ec2;
constexpr Uint32 kVYROccupantTypePylon = 0xa9b6d7de;
constexpr Uint32 kVYROccupantTypeFire = 0x69d25c5f;
constexpr Uint32 kVYROccupantTypeAutomaton = 0x49d57875;
constexpr Uint32 kVYROccupantTypeConstruction = 0x096e763c;
constexpr Uint32 kVYROccupantTypeFoundation = 0x68fd0c69;
constexpr Uint32 kVYROccupantTypeLotBaseTexture = 0x497f6d9d;
constexpr Uint32 kVYROccupantTypeLotRetainingWall = 0x895d1169;

// An array of Uint32 group ids.
constexpr Uint32 kVYROccupantGroupsProperty = 0xaa1dd396;

// The flag byte's values that the base knows.
constexpr Uint8 kVYROccupantFlagFiled = 1;
constexpr Uint8 kVYROccupantFlagShown = 2;
constexpr Uint8 kVYROccupantFlagVisible = 4;

// Occupant messages: data word 1 and object 2 the occupant, word 2 its visible flag, word 3 its
// type, word 4 the caller's value.
constexpr Uint32 kVYRMessageCreateOccupant = 0x99ef1140;
constexpr Uint32 kVYRMessageDestroyOccupant = 0x99ef1141;
constexpr Uint32 kVYRMessageInsertOccupant = 0x99ef1142;
constexpr Uint32 kVYRMessageRemoveOccupant = 0x99ef1143;
constexpr Uint32 kVYRMessageChangeOccupant = 0x99ef1145;
constexpr Uint32 kVYRMessageMoveOccupant = 0x99ef1146;
constexpr Uint32 kVYRMessageOccupantGroupChanged = 0xebff18a3;
// Data word 1 and object 2 the occupant, word 2 the old highlight, word 3 the new one.
constexpr Uint32 kVYRMessageOccupantHighlightChange = 0xe6e85114;
// The buried layers' twins of the insert and remove messages, posted after them.
constexpr Uint32 kVYRMessageInsertUndergroundOccupant = 0x8b87a974;
constexpr Uint32 kVYRMessageRemoveUndergroundOccupant = 0x8b87a975;

// Everything placed in the city. Coordinates are x, y (height), z in world units.
class cIVYROccupant : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsInitialized() const = 0;
    // Without a new reference.
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
    virtual Uint32 GetOccupantType() const = 0;
    virtual void GetPosition(Float32 (&position)[3]) const = 0;
    virtual void SetPosition(Float32 x, Float32 y, Float32 z) = 0;
    virtual void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const = 0;
    // The inclusive cell rectangle x0, z0, x1, z1.
    virtual void GetCellRect(Sint32 (&rect)[4]) const = 0;
    // Mask 1 selects counter 1, mask 2 counter 2; both answer counter 2.
    virtual Uint8 IncrementCounter(Uint8 mask) = 0;
    virtual Uint8 DecrementCounter(Uint8 mask) = 0;
    virtual bool IsCounterZero(Uint8 mask) const = 0;
    virtual void PostOccupantMessage(Uint32 type, Uint32 data) = 0;
    virtual Uint8 GetHighlight() const = 0;
    virtual void SetHighlight(Uint8 value, bool changeOnly) = 0;
    virtual void SetFlagAndNotify(bool visible, bool notify) = 0;
    // Without a new reference.
    virtual cIVYROccupantAttachment* GetAttachment() const = 0;
    virtual cIVYROccupantAttachment* GetOrCreateAttachment() = 0;
    virtual void SetAttachment(cIVYROccupantAttachment* attachment) = 0;
    virtual bool IsInGroup(Uint32 group) const = 0;
    virtual void AddToGroup(Uint32 group) = 0;
    // False when the occupant is in no group.
    virtual bool GetGroups(std::set<Uint32>& groups) const = 0;
    // The occupant manager's bucket rectangle; false while the occupant was never filed.
    virtual bool GetBucketRect(Uint8 (&rect)[4]) const = 0;
    virtual void SetBucketRect(const Uint8 (&rect)[4]) = 0;
    virtual bool GetAuxiliaryID(Uint32& id) const = 0;
    virtual void SetAuxiliaryID(Uint32 id) = 0;
    virtual void SetFlags(Uint8 bits) = 0;
    virtual void SetFlagByte(Uint8 value) = 0;
    virtual void ClearFlags(Uint8 bits) = 0;
    // Whether every one of the bits is set.
    virtual bool TestFlags(Uint8 bits) const = 0;
    virtual Uint8 GetFlags() const = 0;
};
