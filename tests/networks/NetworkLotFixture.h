#pragma once

// A city for the network lot manager: the real traffic network map, occupant manager and
// resource manager, and stand-ins for the zones, lots, props and lot objects that record what
// the manager asks of them.

#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "networks/VYRNetworkStartupObjects.h"
#include "networks/lots/cVYRNetworkLotManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "util/cPXMersenneTwister.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A surface piece with the fields the manager reads and writes.
class cLotTestPiece : public cTestNetworkOccupant
{
public:
    // The usable flag is added to whatever flags the test passes, so a piece made here is never
    // without it at the start.
    cLotTestPiece(Sint32 cellX, Sint32 cellZ, Uint32 pieceFlags, Uint32 texture = 0)
        : x(cellX), z(cellZ), flags(pieceFlags | kVYRNetworkFlagUsable), textureId(texture)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only these two interfaces are answered; for other ids the output pointer is left
        // untouched.
        if (iid != kKWUnknownIID && iid != kVYRNetworkOccupantIID)
            return false;
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Stops at zero, so an extra Release cannot wrap the unsigned count, and never deletes,
    // because the fixture's deque owns the piece.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    // Adds flags and cannot clear any; a test that needs one gone has to write the field itself.
    void SetFlags(Uint32 mask) override { flags |= mask; }
    Uint32 GetFlags() const override { return flags; }
    Uint32 GetTextureId() const override { return textureId; }
    Uint8 GetRotation() const override { return rotation; }
    bool IsMirrored() const override { return mirrored; }
    void SetTextureVariant(Uint8 value) override
    {
        variant = value;
        // Counts the calls, so a test can tell a piece that was given the same variant again from
        // one that was left alone.
        ++looks;
    }
    void SetOverlayTextureId(Uint32 id) override { overlay = id; }
    Uint32 GetEdgeWord(Uint8 type) const override
    {
        const auto it = edgeWords.find(type);
        // A type with no word set reads as joined on no side.
        return it == edgeWords.end() ? 0 : it->second;
    }
    Uint8 GetEdgeMaskAll() const override { return edgeMask; }
    bool UsesListedAvenueTexture() const override { return listed; }
    // The ground is level at one height, whatever point is asked for.
    Float32 GetHeightAt(Float32, Float32) const override { return height; }
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    // There is no occupant behind the piece, so it is filed in the traffic network map and not in
    // the occupant manager.
    cIVYROccupant* AsOccupant() override { return nullptr; }
    bool IsInserted() const override { return true; }
    Sint64 GetOwnerValue() const override { return 0; }

    Sint32 x;
    Sint32 z;
    Uint32 flags;
    Uint32 textureId;
    Uint8 rotation = 0;
    bool mirrored = false;
    // The variant and the overlay start with all bits set, so a written 0 can be told from no
    // write at all.
    Uint8 variant = 0xFF;
    Uint32 overlay = 0xFFFFFFFF;
    Uint32 looks = 0;
    std::map<Uint8, Uint32> edgeWords;
    Uint8 edgeMask = 0;
    bool listed = false;
    Float32 height = 0.0f;
    Uint32 refs = 0;
};

// Zone types by cell.
class cLotTestZones : public cVYRZoneManager
{
public:
    // A cell missing from the map has zone type 0, so tests list only the zoned ones.
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        const auto it = zones.find({x, z});
        return it == zones.end() ? 0 : it->second;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    std::map<std::pair<Sint32, Sint32>, Sint32> zones;
    Uint32 refs = 0;
};

// Props by cell: places real prop occupants it keeps, and writes each call into the log.
class cLotTestProps : public cVYRPropManager
{
public:
    cIVYROccupant* PlaceCellProp(Uint32 propID, const Float32 (&position)[3],
                                 Sint32 orientation) override
    {
        // Logged before the refusal below, so a refused placement still leaves its line. Numbers
        // are written with six decimals: prop 5 at (328, 0, 328) with orientation 1 gives "place 5
        // at 328.000000,0.000000,328.000000 turn 1".
        log.push_back("place " + std::to_string(propID) + " at " + std::to_string(position[0]) +
                      "," + std::to_string(position[1]) + "," + std::to_string(position[2]) +
                      " turn " + std::to_string(orientation));
        if (refuse)
            return nullptr;
        cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        // This reference keeps the prop alive after the local one ends, as the caller receives
        // only a bare pointer. The position is not passed on to the prop; it is found in the log
        // alone.
        placed.push_back(prop);
        return prop->GetOccupant();
    }
    void RemoveCellPropsAt(Sint32 cellX, Sint32 cellZ) override
    {
        // Records the request only: the props in placed stay there, so tests can still look at
        // them.
        log.push_back("remove " + std::to_string(cellX) + "," + std::to_string(cellZ));
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    std::vector<std::string> log;
    std::vector<cKWRefPtr<cVYRPropOccupant>> placed;
    bool refuse = false;
    Uint32 refs = 0;
};

// Every object's own ids are its candidates.
class cLotTestObjectIds : public cFakeConfigurations
{
public:
    void GetObjectOccupantIds(const cVYRLotObject* object, std::vector<Uint32>& out) override
    {
        // Replaces what the list held, and a null object leaves it empty.
        out = object ? object->ids : std::vector<Uint32>();
    }
};

// The slots hold pointers to members of this fixture, so a derived one may swap a slot but must
// then call CacheCitySubsystems again. The lot manager is created but not started; a test calls
// lots->Init() when its configurations are in place.
class cNetworkLotTest : public cLotConfigurationCityTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationCityTest::SetUp();
        KWSetCOM(&director);
        // A fixed seed makes the random picks the same on each run, whatever tests ran before.
        VYRNetworkLotRandom().Seed(7);
        occupants = NewOccupantManager(64);
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemZoneManager] = &zones;
        s[kVYRSubsystemLotManager] = &lotMap;
        s[kVYRSubsystemPropManager] = &props;
        s[kVYRSubsystemLotConfigurationManager] = &objectIds;
        s[kVYRSubsystemTerrain] = &terrain;
        s[kVYRSubsystemLotDeveloper] = &lotDeveloper;
        SetVYRCity(city);
        map = new cVYRTrafficNetworkMap();
        // The map starts here before the subsystems are cached. A test that needs it to find the
        // occupants already in the city has to start a new map after the caching.
        ASSERT_TRUE(map->Init());
        s[kVYRSubsystemTrafficNetworkMap] = map;
        lots = new cVYRNetworkLotManager();
        s[kVYRSubsystemNetworkLotManager] = static_cast<cIVYRNetworkLotManager*>(lots.get());
        // Comes last, once all the slots above are filled.
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // The managers stop in the reverse of the order they were made: lots, then map, then
        // occupants. The lot manager is shut down even in tests that never started it.
        lots->Shutdown();
        lots.Reset();
        map->Shutdown();
        map.Reset();
        occupants->Shutdown();
        occupants.Reset();
        // The pieces a test made hold the shared piece state and its services for the process.
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        // The director is a member of this fixture, so the global pointer to it must be cleared
        // before it goes.
        KWSetCOM(nullptr);
        cLotConfigurationCityTest::TearDown();
    }

    // A usable piece filed in the traffic network map.
    cLotTestPiece& Piece(Sint32 x, Sint32 z, Uint32 types, Uint32 texture = 0)
    {
        cLotTestPiece& piece = pieces.emplace_back(x, z, types, texture);
        // The map receives the piece's address, so the piece must stay where it is for as long as
        // it is filed.
        EXPECT_TRUE(map->InsertCellRecord(x, z, &piece));
        return piece;
    }
    // A configuration for the texture that accepts every zone and wealth, with its objects.
    cKWRefPtr<cVYRNetworkLotConfiguration> Configuration(Uint32 id, Uint32 texture,
                                                         std::vector<cVYRLotObject> objects = {})
    {
        // The configuration is only built here; making it known to the lot manager is left to the
        // caller.
        cKWRefPtr<cVYRNetworkLotConfiguration> c(new cVYRNetworkLotConfiguration());
        c->id = id;
        c->pieceTextureId = texture;
        // Sets all the bits, so a test that wants a narrower choice clears the ones it does not
        // need.
        c->allowedZones.set();
        c->allowedWealths.set();
        c->lotObjects = std::move(objects);
        return c;
    }
    // A lot of one cell whose occupants have the wealth level.
    cVYRLot& Lot(Uint8 x, Uint8 z, Uint8 wealth)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, 1, 1, 0));
        lot->SetState(kVYRLotStateOccupied, wealth, 0);
        // The lot map's reference keeps the lot alive after the local one ends, which keeps the
        // returned reference valid.
        lotMap.lots.emplace_back(lot);
        return *lot;
    }

    // Declared before the director, which is built with a reference to it; members are made in
    // order of declaration.
    std::vector<std::string> directorLog;
    cDirectorCOM director{directorLog};
    cKWRefPtr<cVYROccupantManager> occupants;
    cLotTestZones zones;
    cFakeLotMap lotMap;
    cLotTestProps props;
    cLotTestObjectIds objectIds;
    cFakeTerrain terrain;
    cFakeLotDeveloper lotDeveloper;
    cKWRefPtr<cVYRTrafficNetworkMap> map;
    cKWRefPtr<cVYRNetworkLotManager> lots;
    // A deque, since adding at its end does not move earlier elements: the references returned by
    // Piece and the addresses held by the map stay good as more pieces are added.
    std::deque<cLotTestPiece> pieces;
};

// A prop lot object at the place, with its candidate ids.
inline cVYRLotObject PropObject(Float32 x, Float32 y, Float32 z, Uint8 rotation,
                                std::vector<Uint32> ids, Uint32 objectId = 0, Uint8 flags = 0)
{
    cVYRLotObject object;
    object.type = kVYRLotObjectProp;
    object.flags = flags;
    object.rotation = rotation;
    object.x = x;
    object.y = y;
    object.z = z;
    object.objectId = objectId;
    object.ids = std::move(ids);
    return object;
}
