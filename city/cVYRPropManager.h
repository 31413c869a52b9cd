/*
 * Declares a reference-counted city subsystem that looks up prop ids and places, finds and removes
 * the props themselves. Its calls fall into groups: props in a rectangle, props of a lot, props of
 * a cell and props attached to a host occupant; several private helpers take a kind, so that one
 * helper can serve more than one group. Searches hand their results back through a list the caller
 * supplies.
 */
#pragma once

#include "city/cIVYRPropManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"

class cIVYRView3DWin;

class cIKWExemplar;
class cIKWPersistResourceManager;
class cIVYROccupantManager;
class cIVYRZoneDeveloper;
class cKWCommandParameters;
class cVYRPropFilter;

// The city subsystem that knows every prop exemplar of the game and places, finds and removes
// props. Its catalogues are shared by every instance and built once, at the first Init that
// finds them unbuilt.
class cVYRPropManager : public cIVYRPropManager,
                        public cIKWMessageTarget,
                        public cIKWSerializableObject
{
public:
    // Goes with the record that Write and Read share. A change of that layout needs a new number,
    // and since Read refuses other versions, records saved under the old number stop loading
    // unless Read is taught them.
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kTextDecalPropID = 0xcb79919b;

    cVYRPropManager();
    // Defined outside the class body because the counted pointers below hold types that are only
    // declared ahead here, and releasing such an object needs its full definition.
    ~cVYRPropManager() override;
    cVYRPropManager(const cVYRPropManager&) = delete;
    cVYRPropManager& operator=(const cVYRPropManager&) = delete;

    static cIKWUnknown* Create();
    // Empties the catalogues, so that the next Init builds them again.
    static void ClearCatalogues();

    bool QueryInterface(Uint32 iid, void** out) override;
    // One count serves all three base interfaces, so a reference taken through one may be given
    // back through another.
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    void GetAllPropIDs(std::vector<Uint32>& out) const override;
    void GetAllFamilyIDs(std::vector<Uint32>& out) const override;
    bool GetPropExemplarKey(Uint32 propID, cKWPersistResourceKey& out) const override;
    bool IsPropID(Uint32 id) const override;
    Uint32 ResolvePropIDs(Uint32 id, std::vector<Uint32>& out) const override;
    bool IsPropInFamily(Uint32 propID, Uint32 familyID) const override;
    bool IsPropOrFamilyID(Uint32 id) const override;
    std::string& GetPropName(Uint32 propID) override;
    // Gives a writable reference, which has no way to say that an id is unknown; FindPropRecord
    // returns a pointer, which can be null, and its record is read-only.
    sVYRPropRecord& GetPropRecord(Uint32 propID) override;
    const sVYRPropRecord* FindPropRecord(Uint32 propID) const override;

    bool CreatePropByID(Uint32 propID, cIVYRPropOccupant** out) override;
    bool CreateProp(const cKWPersistResourceKey& exemplarKey, cIVYRPropOccupant** out) override;

    // The element type tells the two rectangles apart: Float32 for positions, Sint32 for whole
    // cells in GetPropsInCellRect. As references to arrays of four, the parameters reject a bare
    // pointer or an array of another length at compile time.
    bool GetPropsInRect(cVYROccupantRefList& list, const Float32 (&rect)[4]) override;
    bool GetPropsInCellRect(cVYROccupantRefList& list, const Sint32 (&rect)[4]) override;
    bool InsertProp(cIVYROccupant* occupant) override;
    bool PlacePropByID(Uint32 propID, const Float32 (&position)[3], Sint32 orientation) override;
    bool RemovePropsInRect(const Float32 (&rect)[4]) override;
    bool RemovePropsInCellRect(const Sint32 (&rect)[4]) override;

    bool GetPropsOfHostAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) override;
    bool GetLotProps(cVYROccupantRefList& list, cIVYRLot* lot) override;
    bool InsertLotProp(cIKWUnknown* unused, cIVYROccupant* occupant) override;
    cIVYROccupant* PlaceLotProp(Uint32 propID, const Float32 (&position)[3],
                                Sint32 orientation) override;
    bool RemovePropsOfHostAt(Sint32 cellX, Sint32 cellZ) override;
    bool RemoveLotProps(cIVYRLot* lot) override;
    bool RemoveProp(cIVYROccupant* occupant) override;

    bool GetCellProps(cVYROccupantRefList& list, const Sint32 (&rect)[4]) override;
    bool GetCellPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) override;
    cIVYROccupant* PlaceCellProp(Uint32 propID, const Float32 (&position)[3],
                                 Sint32 orientation) override;
    void RemoveCellPropsAt(Sint32 cellX, Sint32 cellZ) override;

    bool GetAttachedPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ) override;
    bool GetAttachedProps(cIVYROccupant* host, cVYROccupantRefList& list) override;
    bool AttachProp(cIVYROccupant* host, cIVYROccupant* prop) override;
    bool RemoveAttachedPropsAt(Sint32 cellX, Sint32 cellZ) override;
    bool RemoveAttachedProps(cIVYROccupant* host) override;
    // Takes the prop first and the host second, the reverse of AttachProp. Both are cIVYROccupant
    // pointers, so swapped arguments still compile.
    bool DetachProp(cIVYROccupant* prop, cIVYROccupant* host) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPropManagerCID; }

private:
    void _BuildCatalogues();
    static void _RegisterExemplar(const cKWPersistResourceKey& key, cIKWExemplar* exemplar);
    // The object factory's class, else the kinds built in; one reference for the caller.
    static cIVYRPropOccupant* _MakeProp(Uint32 classID);
    static void _ApplyExemplar(cIVYRPropOccupant* prop, cIKWExemplar* exemplar,
                               const cKWPersistResourceKey& key);
    bool _LoadExemplar(const cKWPersistResourceKey& key, cKWRefPtr<cIKWExemplar>& out) const;

    // The filter set to the kind; null without an occupant manager or a filter.
    cVYRPropFilter* _Filter(Uint8 kind);
    bool _Insert(cIVYROccupant* occupant, Uint8 kind);
    cIVYROccupant* _Place(Uint32 propID, const Float32 (&position)[3], Sint32 orientation,
                          Uint8 kind);
    bool _InCellRect(cVYROccupantRefList& list, const Sint32 (&rect)[4], Uint8 kind);
    cIVYROccupant* _BuildingAt(Sint32 cellX, Sint32 cellZ);
    bool _RemoveAll(cVYROccupantRefList& list, bool found);
    void _CreateTextDecal(const cKWCommandParameters* arguments);

    // Belongs to this manager alone: the catalogues may already stand, built by another instance,
    // while this one has yet to run its Init.
    bool mbInitialized = false;
    // Starts at zero, so a new object has no owner until the first AddRef, which returns 1.
    Uint32 mRefCount = 0;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIKWPersistResourceManager> mpResourceManager;
    cKWRefPtr<cVYRPropFilter> mpPropFilter;
    cKWRefPtr<cIVYRZoneDeveloper> mpHostFinder;
    // The city view, kept alive while the props may ask it.
    cKWRefPtr<cIVYRView3DWin> mpView;
};
