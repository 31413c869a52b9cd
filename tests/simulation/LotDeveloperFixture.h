/*
 * Builds a small city in which a real lot developer can be driven and watched. SetUp fills the
 * city's subsystem table with real terrain and water and with recording doubles, then caches it.
 * After that a test takes the developer from Developer or CityDeveloper, and lots from AddLot or
 * Developed. The doubles keep what the developer asks of them in public vectors, which the tests
 * read back. TearDown undoes this in a fixed order: developer, lots, props, buildings, then the
 * terrain and water they stood on.
 */
#pragma once

// A test city for the lot developer: the development fixture's city with the real terrain and
// surface water, a prop manager that keeps the lot props it places, stand-ins of the plumbing
// and flora simulators, and lots that answer their road access as a test says.

#include "city/cIVYRBusinessUnit.h"
#include "city/cVYRDemolition.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRPropManager.h"
#include "framework/cKWMessage.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/simulation/DevelopmentFixture.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/WrappedLot.h"

#include <algorithm>
#include <set>
#include <vector>

// Lot props kept by the test: placed as real prop occupants, listed per lot by their cell.
class cKeptLotProps : public cVYRPropManager
{
public:
    // The returned pointer is borrowed: the reference kept in placed holds the prop alive until
    // RemoveProp or the teardown drops it. The orientation goes into a list of its own that
    // removals do not shorten, so its indices match those of placed only while nothing has been
    // removed.
    cIVYROccupant* PlaceLotProp(Uint32 propID, const Float32 (&position)[3],
                                Sint32 orientation) override
    {
        orientations.push_back(orientation);
        cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        prop->SetPropID(propID);
        prop->GetOccupant()->SetPosition(position[0], position[1], position[2]);
        placed.push_back(prop);
        return prop->GetOccupant();
    }
    // Finds the props by position alone, without a record of which lot asked for them. A prop at x
    // = 170 gives 170 / 16 = 10.6, cut to cell 10, and the rectangle's far cells count as inside.
    // Matches are appended, so whatever the caller's list held before stays in it.
    bool GetLotProps(cVYROccupantRefList& list, cIVYRLot* lot) override
    {
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        for (const cKWRefPtr<cVYRPropOccupant>& prop : placed)
        {
            Float32 at[3];
            prop->GetOccupant()->GetPosition(at);
            const Sint32 x = static_cast<Sint32>(at[0] / 16.0f);
            const Sint32 z = static_cast<Sint32>(at[2] / 16.0f);
            if (x >= x1 && x <= x2 && z >= z1 && z <= z2)
                list.emplace_back(prop->GetOccupant());
        }
        return true;
    }
    // Answers true even when no placed prop matches, so the return value does not tell whether
    // anything was removed. Props in inserted are not searched.
    bool RemoveProp(cIVYROccupant* occupant) override
    {
        std::erase_if(placed, [&](const cKWRefPtr<cVYRPropOccupant>& prop)
                      { return prop->GetOccupant() == occupant; });
        return true;
    }
    bool CreatePropByID(Uint32 propID, cIVYRPropOccupant** out) override
    {
        cVYRPropOccupant* prop =
            static_cast<cVYRPropOccupant*>(static_cast<cIVYRPropOccupant*>(
                cVYRPropOccupant::Create()));
        prop->SetPropID(propID);
        *out = prop;
        // This reference is the caller's, to be released by it. The prop is not put into placed,
        // so GetLotProps and Ids do not see it.
        prop->AddRef();
        return true;
    }
    // Wreck pieces and other props made outside.
    bool InsertLotProp(cIKWUnknown*, cIVYROccupant* occupant) override
    {
        inserted.emplace_back(occupant);
        return true;
    }
    bool RemoveLotProps(cIVYRLot* lot) override
    {
        // The props are gathered first because RemoveProp erases from placed, the vector
        // GetLotProps walks. The list's own references keep each occupant alive while it is being
        // removed.
        cVYROccupantRefList on;
        GetLotProps(on, lot);
        for (const cKWRefPtr<cIVYROccupant>& prop : on)
            RemoveProp(prop);
        // Noted even for a lot without props, so a test can tell that the clearing was asked for.
        clearedLots.push_back(lot);
        return true;
    }
    // The prop ids placed, in order.
    std::vector<Uint32> Ids() const
    {
        std::vector<Uint32> ids;
        for (const cKWRefPtr<cVYRPropOccupant>& prop : placed)
            ids.push_back(prop->GetPropID());
        return ids;
    }
    // The manager is a plain member of the fixture, so the count is bookkeeping: reaching 0
    // deletes nothing, and a surplus Release stays at 0 instead of wrapping round.
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    std::vector<cKWRefPtr<cVYRPropOccupant>> placed;
    std::vector<cKWRefPtr<cIVYROccupant>> inserted;
    std::vector<Sint32> orientations;
    std::vector<cIVYRLot*> clearedLots;
    Uint32 refs = 0;
};

// A city without flora: every question is answered with no, nothing or a cost of 0. What can be
// observed is which cell rectangles the developer wanted cleared.
class cTestFlora : public cStandIn<cFloraSimulatorDefaults>
{
public:
    bool IsFlora(Uint32) const override { return false; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out.clear(); }
    bool IsFloraOrFamily(Uint32) const override { return false; }
    bool GetFloraRadius(Uint32, Float32&) const override { return false; }
    void GetFloraForId(Uint32, std::vector<Uint32>&) const override {}
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 0; }
    bool RemoveFloraInCellRect(const Sint32 (&rect)[4]) override
    {
        clearedRects.push_back({rect[0], rect[1], rect[2], rect[3]});
        return true;
    }
    std::vector<std::vector<Sint32>> clearedRects;
};


// A lot that answers its road access as the test sets it, and what else a test sets: access
// for the purposes of the set when it holds any, its occupancy and its need of power when set (not negative).
// It counts the refreshes of its access.
class cAccessLot final : public cWrappedLot
{
public:
    using cWrappedLot::cWrappedLot;
    bool HasRoadAccess() override { return access; }
    bool HasAccess(Sint32 family) override
    {
        // With {5} in the set, family 5 has access and 7 has none, whatever the wrapped lot would
        // say. An empty set hands the question on, so a refusal of every family needs a set
        // holding some unused number.
        return families.empty() ? cWrappedLot::HasAccess(family) : families.count(family) > 0;
    }
    void GetOccupancyRatio(Float32& out) override
    {
        if (occupancy < 0.0f)
            cWrappedLot::GetOccupancyRatio(out);
        else
            out = occupancy;
    }
    // Three answers in one number: -1 asks the wrapped lot, 0 is no, and 1 is yes.
    bool GetFlag3() const override { return needsPower < 0 ? cWrappedLot::GetFlag3() : needsPower; }
    void RefreshAccess() override
    {
        // The call is still passed on, so counting does not change how the lot behaves.
        ++refreshes;
        cWrappedLot::RefreshAccess();
    }
    bool access = false;
    int refreshes = 0;
    std::set<Sint32> families;
    // A ratio of 0 is a valid setting, which is why a negative number means unset.
    Float32 occupancy = -1.0f;
    Sint32 needsPower = -1;
};

// Records what it is sent.
class cSentRecorder : public cIKWMessageTarget
{
public:
    // The recorder lives on a test's stack and its reference count is constant. A test must
    // therefore take it off the message server before it goes out of scope.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Data slot 1 carries the word and object slot 2 the lot. Both lists grow together, so
        // equal indices belong to the same message. The lots are bare pointers that hold no
        // reference.
        words.push_back(message->GetData(1));
        lots.push_back(message->GetObject(2));
        return true;
    }
    std::vector<Uint32> words;
    std::vector<cIKWUnknown*> lots;
};

class cLotDeveloperTest : public cDevelopmentTest
{
protected:
    void SetUp() override
    {
        cDevelopmentTest::SetUp();
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        // The table is filled before CacheCitySubsystems, since the cached pointers are taken from
        // it. Any later change to a slot needs another call, or the code under test goes on using
        // the old pointer.
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        s[kVYRSubsystemSurfaceWater] = static_cast<cITRNSurfaceWater*>(water.get());
        s[kVYRSubsystemPropManager] = &props;
        s[kVYRSubsystemPlumbingSimulator] = &plumbing;
        s[kVYRSubsystemFloraSimulator] = &flora;
        CacheCitySubsystems();
        terrain->Init();
        Flat(100.0f);
        levelling = new cVYRDemolition();
    }
    void TearDown() override
    {
        // The developer shuts down first, while the subsystems it was initialised with are still
        // in the table. A test that made no developer skips this.
        if (developer)
            developer->Shutdown();
        developer.Reset();
        // Lots and units refer to each other, so each lot leaves its unit before the map drops it.
        for (cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            if (cIVYRBusinessUnit* unit = lot->GetBusinessUnit())
                unit->RemoveLot(lot);
        lotMap.lots.clear();
        props.placed.clear();
        props.inserted.clear();
        // The occupant manager has to let go of the buildings before the fixture's own references
        // go. Only buildings listed in standing are handled here; one made by calling Stand
        // directly is not.
        for (const cKWRefPtr<cVYRBuildingOccupant>& building : standing)
            occupants->RemoveOccupant(building->GetOccupant(), true, 0);
        standing.clear();
        levelling->Shutdown();
        levelling.Reset();
        terrain->Shutdown();
        water->Shutdown();
        // The slots are emptied and cached again before the last references go, so that no cached
        // pointer outlives the terrain or the water.
        testCity->subsystems[kVYRSubsystemTerrain] = nullptr;
        testCity->subsystems[kVYRSubsystemSurfaceWater] = nullptr;
        CacheCitySubsystems();
        terrain.Reset();
        water.Reset();
        cDevelopmentTest::TearDown();
    }
    // The developer of the city, initialised; with realLevelling the demolition levels the
    // real terrain.
    cVYRLotDeveloper& Developer(bool realLevelling = false)
    {
        if (realLevelling)
        {
            // The demolition goes into the table and the cache before it and the developer are
            // initialised. Without this the real terrain keeps its heights when the developer
            // levels.
            testCity->subsystems[kVYRSubsystemDemolition] =
                static_cast<cIVYRDemolition*>(levelling.get());
            CacheCitySubsystems();
            levelling->Init();
        }
        // An existing developer is used again, which is how CityDeveloper gets its own one seeded
        // and initialised here. The fixed seed makes random choices repeat from run to run.
        if (!developer)
            developer = new cVYRLotDeveloper();
        developer->GetRandom().Seed(7);
        EXPECT_TRUE(developer->Init());
        return *developer;
    }
    // A new developer as the city's own, taken by the simulator, initialised.
    cVYRLotDeveloper& CityDeveloper(bool realLevelling = false)
    {
        // The slot is filled and cached before Simulator() runs, so the simulator finds this
        // developer in the city when it is made.
        developer = new cVYRLotDeveloper();
        testCity->subsystems[kVYRSubsystemLotDeveloper] =
            static_cast<cIVYRLotDeveloper*>(developer.get());
        CacheCitySubsystems();
        Simulator();
        return Developer(realLevelling);
    }
    void Flat(Float32 altitude)
    {
        terrain->SetRectAltitude(terrain->GetWholeRect(), altitude, false, 0);
        // The water is reset after the ground has moved, so that it is worked out from the new
        // heights. Height does not do this.
        water->ResetWater(terrain->GetWholeRect());
    }
    void Height(Uint32 ix, Uint32 iz, Float32 altitude)
    {
        // The indices are those of vertices, not cells: vertex 20 lies at 20 * 16 = 320 metres, on
        // the corner shared by cells 19 and 20.
        terrain->SetVertexAltitudeByIndex(terrain->GetVertexIndex(ix, iz), altitude);
    }
    // A lot known to the lot map, of the zone, facing the side.
    cAccessLot& AddLot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Uint8 facing = 0,
                       Uint8 zone = 2)
    {
        // Both corners are included, so x = 10 with a width of 3 zones cells 10 to 12. The zoning
        // comes before the lot, so that RefreshZoneType finds it. Zone 0 leaves the cells as they
        // are.
        if (zone)
            EXPECT_TRUE(Zone({x, z, x + width - 1, z + depth - 1}, zone));
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, width, depth, facing));
        lot->Init();
        lot->RefreshZoneType();
        cKWRefPtr<cAccessLot> access(new cAccessLot(lot));
        // The map's list holds the lasting reference. The returned lot is valid until it is taken
        // off the map or TearDown clears it.
        lotMap.lots.emplace_back(access.get());
        return *access;
    }
    // A building occupant of the id standing on the lot's cells.
    cKWRefPtr<cVYRBuildingOccupant> Stand(cIVYRLot& lot, Uint32 id)
    {
        Sint32 x1, z1, x2, z2;
        lot.GetCellRect(x1, z1, x2, z2);
        cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
        building->SetBuildingKey(id);
        // The box stays one metre inside the lot so that it does not touch the neighbouring cells:
        // a lot on cell 3 gets 49 to 63, not 48 to 64.
        const Float32 minimum[3] = {x1 * 16.0f + 1, 100.0f, z1 * 16.0f + 1};
        const Float32 maximum[3] = {(x2 + 1) * 16.0f - 1, 110.0f, (z2 + 1) * 16.0f - 1};
        building->SetBoundingBox(minimum, maximum);
        building->GetOccupant()->Init();
        EXPECT_TRUE(occupants->InsertOccupant(building->GetOccupant(), 0));
        return building;
    }
    // A lot with a building of the id: its record, the state and the occupant when asked.
    cAccessLot& Developed(Uint8 x, Uint8 z, Uint32 id, bool access, bool withOccupant = true)
    {
        cAccessLot& lot = AddLot(x, z, 1, 1, 0, 7);
        // The id is recorded on the lot as well as on the occupant, so the lot knows its building
        // even when withOccupant is false.
        lot.SetBuildingTypeId(id);
        lot.SetState(kVYRLotStateOccupied, 0, 0);
        lot.access = access;
        if (withOccupant)
            standing.push_back(Stand(lot, id));
        return lot;
    }

    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
    cKWRefPtr<cVYRDemolition> levelling;
    cKeptLotProps props;
    cPlumbingStandIn plumbing;
    cTestFlora flora;
    // Plain members that lots merely point at. The tests set a lot's configuration back to null
    // before they end.
    cFakeConfiguration configurationA;
    cFakeConfiguration configurationB;
    cKWRefPtr<cVYRLotDeveloper> developer;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> standing;
};
