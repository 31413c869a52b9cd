#pragma once

#include "city/VYRViewMessages.h"
#include "city/cIVYRCitySubsystem.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"

#include <string>
#include <vector>

class cIVYRLot;
class cIVYROccupant;
class cIVYRPropOccupant;
class cKWPersistResourceKey;

constexpr Uint32 kVYRPropManagerCID = 0xa990bd10;
constexpr Uint32 kVYRPropManagerIID = 0x28326f3e;

// Posted once the prop catalogues are built: data word 1 and object 1 the prop manager, word 2
// the number of prop ids.
constexpr Uint32 kVYRMessagePropExemplarDataUpdated = 0x896fdc70;
// The "TextDecal" command: text, x, z, then optionally scale and r, g, b, a.
constexpr Uint32 kCommandID_CreateTextDecal = 0x0beaf1a2;

// An exemplar whose property 0x10 holds this is a prop exemplar.
constexpr Uint32 kVYRPropExemplarType = 0x1e;
constexpr Uint32 kVYRPropClassIDProperty = 0xa977a86b;
constexpr Uint32 kVYROccupantSizeProperty = 0x27812810;
constexpr Uint32 kVYRPropFamiliesProperty = 0x27812870;
// The host occupant's list of attached props.
constexpr Uint32 kVYRAttachedPropsProperty = 0xa8322b7f;

// What the catalogues keep of a prop exemplar. The three last values belong to the prop
// developer that reads them.
struct sVYRPropRecord
{
    Uint32 classID = 0;
    Float32 size[3] = {};
    Uint32 value49a1e05a = 0;
    // The wealth the prop type suits, 0 to 3, kept as the word it is stored in.
    Uint32 flagE9a316eb = 0;
    Uint32 value8aa864d5 = 0;
    // The crime type id a prop marks the scene of, 0 for none.
    Uint32 crimeTag = 0;
};

// The city's props: the process-wide catalogues of prop exemplars, the making of props by
// exemplar key or prop id, their placement in the occupant manager by kind (free-standing, of a
// lot, attached to a host occupant, on one cell) and the area queries over them. Cell
// rectangles are x0, z0, x1, z1 inclusive; world rectangles x0, z0, x1, z1. Queries return
// false without an occupant manager and hand out one reference per occupant listed.
class cIVYRPropManager : public cIVYRCitySubsystem
{
public:
    virtual void GetAllPropIDs(std::vector<Uint32>& out) const = 0;
    virtual void GetAllFamilyIDs(std::vector<Uint32>& out) const = 0;
    virtual bool GetPropExemplarKey(Uint32 propID, cKWPersistResourceKey& out) const = 0;
    virtual bool IsPropID(Uint32 id) const = 0;
    // A family id gives its props and their number; a prop id gives itself and 0; anything
    // else leaves out as it is and gives 0.
    virtual Uint32 ResolvePropIDs(Uint32 id, std::vector<Uint32>& out) const = 0;
    // True as well when both ids are the same.
    virtual bool IsPropInFamily(Uint32 propID, Uint32 familyID) const = 0;
    virtual bool IsPropOrFamilyID(Uint32 id) const = 0;
    // Made empty, or zeroed, when missing.
    virtual std::string& GetPropName(Uint32 propID) = 0;
    virtual sVYRPropRecord& GetPropRecord(Uint32 propID) = 0;
    virtual const sVYRPropRecord* FindPropRecord(Uint32 propID) const = 0;

    // The new prop comes with one reference for the caller.
    virtual bool CreatePropByID(Uint32 propID, cIVYRPropOccupant** out) = 0;
    virtual bool CreateProp(const cKWPersistResourceKey& exemplarKey, cIVYRPropOccupant** out) = 0;

    virtual bool GetPropsInRect(cVYROccupantRefList& list, const Float32 (&rect)[4]) = 0;
    virtual bool GetPropsInCellRect(cVYROccupantRefList& list, const Sint32 (&rect)[4]) = 0;
    virtual bool InsertProp(cIVYROccupant* occupant) = 0;
    virtual bool PlacePropByID(Uint32 propID, const Float32 (&position)[3], Sint32 orientation) = 0;
    virtual bool RemovePropsInRect(const Float32 (&rect)[4]) = 0;
    virtual bool RemovePropsInCellRect(const Sint32 (&rect)[4]) = 0;

    virtual bool GetPropsOfHostAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) = 0;
    virtual bool GetLotProps(cVYROccupantRefList& list, cIVYRLot* lot) = 0;
    // The first argument is not used.
    virtual bool InsertLotProp(cIKWUnknown* unused, cIVYROccupant* occupant) = 0;
    // The placed prop without a new reference, or null.
    virtual cIVYROccupant* PlaceLotProp(Uint32 propID, const Float32 (&position)[3],
                                        Sint32 orientation) = 0;
    virtual bool RemovePropsOfHostAt(Sint32 cellX, Sint32 cellZ) = 0;
    virtual bool RemoveLotProps(cIVYRLot* lot) = 0;
    // Always true.
    virtual bool RemoveProp(cIVYROccupant* occupant) = 0;

    virtual bool GetCellProps(cVYROccupantRefList& list, const Sint32 (&rect)[4]) = 0;
    // Only the props whose position lies in that very cell.
    virtual bool GetCellPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) = 0;
    virtual cIVYROccupant* PlaceCellProp(Uint32 propID, const Float32 (&position)[3],
                                         Sint32 orientation) = 0;
    virtual void RemoveCellPropsAt(Sint32 cellX, Sint32 cellZ) = 0;

    // The host is the building occupant of the cell.
    virtual bool GetAttachedPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) = 0;
    // False when the host has no attached props.
    virtual bool GetAttachedProps(cIVYROccupant* host, cVYROccupantRefList& list) = 0;
    virtual bool AttachProp(cIVYROccupant* host, cIVYROccupant* prop) = 0;
    virtual bool RemoveAttachedPropsAt(Sint32 cellX, Sint32 cellZ) = 0;
    virtual bool RemoveAttachedProps(cIVYROccupant* host) = 0;
    // Whether the prop was attached to the host.
    virtual bool DetachProp(cIVYROccupant* prop, cIVYROccupant* host) = 0;
};
