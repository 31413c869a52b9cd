#pragma once

// A framework whose resource manager reads exemplars from small packed files that the tests
// build, with builders of lot configuration exemplars.

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotConfigurationManager.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

constexpr Uint32 kTestLotVersionProperty = 0x88edc789;
constexpr Uint32 kTestLotSizeProperty = 0x88edc790;
constexpr Uint32 kTestLotObjectProperty = 0x88edc900;

// 16.16 fixed point of metres.
inline Uint32 Fixed(Float32 metres)
{
    // The cast goes through a signed integer so that negative positions become two's complement:
    // 1.5 gives 0x00018000 and -0.5 gives 0xFFFF8000. Fractions finer than 1/65536 are cut off
    // towards zero. The scaled value must fit 32 signed bits, so metres has to stay between -32768
    // and just under 32768.
    return static_cast<Uint32>(static_cast<Sint32>(metres * 65536.0f));
}

// A stored object: type, flags, rotation, position, bounds min then max, value, object id and
// ids (the object id left out for version 1).
inline std::vector<Uint32> ObjectElements(Uint32 type, Uint32 flags, Float32 x, Float32 z,
                                          Float32 halfSize, Uint32 objectId,
                                          std::vector<Uint32> ids, bool withObjectId = true)
{
    // These eleven elements are fixed, at indices 0 to 10, with rotation, height and value left at
    // zero. With x = 8 and halfSize = 2, the x bounds at indices 6 and 8 are 6 and 10 metres.
    std::vector<Uint32> elements{type,
                                 flags,
                                 0,
                                 Fixed(x),
                                 0,
                                 Fixed(z),
                                 Fixed(x - halfSize),
                                 Fixed(z - halfSize),
                                 Fixed(x + halfSize),
                                 Fixed(z + halfSize),
                                 0};
    // With the object id at index 11, the ids start at 12; without it they start at 11, so the
    // flag must match the version given to Exemplar.
    if (withObjectId)
        elements.push_back(objectId);
    elements.insert(elements.end(), ids.begin(), ids.end());
    return elements;
}

// Owns the framework, the resource manager and the packed files of one test. A derived fixture
// calls this SetUp before its own and this TearDown after its own, because its services are added
// to the same framework.
class cLotConfigurationTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        // The framework is made global before any service is added, and the factory is registered
        // before a test can load a resource of the exemplar type.
        KWSetFrameWork(&mFrameWork);
        EXPECT_TRUE(mFrameWork.AddSystemService(manager));
        EXPECT_TRUE(
            manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, exemplarFactory));
    }
    void TearDown() override
    {
        // Segments leave the manager and are closed while it is still running. The list also holds
        // segments that Reopen has already taken out, so for those both calls run a second time;
        // the results are not checked.
        for (const cKWRefPtr<cKWDBSegmentPackedFile>& segment : mSegments)
        {
            manager->RemoveSegment(segment);
            segment->Close();
        }
        mSegments.clear();
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }

    static cKWPersistResourceKey LotKey(Uint32 instance, Uint32 group = kVYRLotConfigurationGroup)
    {
        return {kKWExemplarType, group, instance};
    }

    // A new exemplar for the next packed file; a lot configuration of the version and size
    // unless version is 0.
    cIKWPropertyHolder* Exemplar(const cKWPersistResourceKey& key, Uint8 version = 2,
                                 Uint8 sizeX = 2, Uint8 sizeZ = 2)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // Version 0 leaves out both the version and the size property, which gives a bare exemplar
        // for other kinds of data or for a lot configuration that lacks them.
        if (version != 0)
        {
            SetPropertyUint8(set, kTestLotVersionProperty, version);
            SetPropertyUint8Array(set, kTestLotSizeProperty, {sizeX, sizeZ});
        }
        // The list keeps the exemplar alive until Pack. Properties set through the returned
        // pointer reach the file only if they are set before that call.
        mPending.emplace_back(key, exemplar);
        return set;
    }

    // Writes the pending exemplars into a new packed file, opened again for reading only unless
    // writable, and puts it at the front of the resource manager.
    cKWRefPtr<cKWDBSegmentPackedFile> Pack(bool writable = true,
                                           const std::string& name = "lots.dat")
    {
        cKWRefPtr<cKWDBSegmentPackedFile> segment = _Segment(name);
        EXPECT_TRUE(segment->Open(true, true));
        for (const auto& [key, exemplar] : mPending)
        {
            cKWRefPtr<cIKWPersistResource> resource;
            EXPECT_TRUE(exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()));
            EXPECT_TRUE(manager->SaveResource(resource, key, segment));
        }
        // Each exemplar goes into one file only; the next Pack starts from an empty list.
        mPending.clear();
        // A segment opened for writing has to be closed before the same object can be opened again
        // without write access.
        if (!writable)
        {
            EXPECT_TRUE(segment->Close());
            EXPECT_TRUE(segment->Open(true, false));
        }
        EXPECT_TRUE(manager->AddSegment(segment));
        mSegments.push_back(segment);
        return segment;
    }

    // The file opened afresh in a new resource manager's view: drops the cached exemplars.
    void Reopen(cKWRefPtr<cKWDBSegmentPackedFile>& segment, const std::string& name = "lots.dat")
    {
        // The segment is detached and closed before the purge, so that later loads have to read
        // from the file through the new segment. The caller's pointer is replaced as well and
        // refers to the read-only segment afterwards.
        manager->RemoveSegment(segment);
        EXPECT_TRUE(segment->Close());
        manager->PurgeResources();
        segment = _Segment(name);
        EXPECT_TRUE(segment->Open(true, false));
        EXPECT_TRUE(manager->AddSegment(segment));
        mSegments.push_back(segment);
    }

    // A configuration loaded from the key, or null.
    cKWRefPtr<cVYRLotConfiguration> Loaded(const cKWPersistResourceKey& key, Uint8 detail = 3)
    {
        // A failed load drops the new configuration, so callers test the pointer and never see a
        // half-filled object.
        cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
        if (!configuration->Load(key, detail))
            configuration.Reset();
        return configuration;
    }

    cKWFrameWork& Framework() { return mFrameWork; }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> exemplarFactory{new cKWExemplarFactory};

private:
    cKWRefPtr<cKWDBSegmentPackedFile> _Segment(const std::string& name) const
    {
        cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
        segment->InitDefault();
        // The name is resolved inside the test folder, so equal names give the same path. The
        // segment is returned unopened.
        segment->SetPath(cPXString(PathOf(name)));
        return segment;
    }

    cKWFrameWork mFrameWork;
    std::vector<std::pair<cKWPersistResourceKey, cKWRefPtr<cKWExemplar>>> mPending;
    std::vector<cKWRefPtr<cKWDBSegmentPackedFile>> mSegments;
};

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessageServer.h"
#include "tests/city/FakeApp.h"
#include "tests/city/ZoneFixture.h"

#include <map>

// The building catalogue: buildings with their sizes and values, families with their members.
class cFakeCatalogue : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    // A building's record holds its size and its value.
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = buildings.find(id);
        if (it == buildings.end())
            return nullptr;
        // The record is created on first request and refreshed from the maps on each call, so a
        // test may change a size or value between lookups. Map nodes do not move, so earlier
        // pointers stay valid when other ids are added, but they show the refreshed values. Only
        // size[0], size[2] and ownCapacity are written.
        sVYRBuildingRecord& record = records[id];
        record.size[0] = it->second.first;
        record.size[2] = it->second.second;
        const auto value = values.find(id);
        record.ownCapacity = value == values.end() ? 0 : value->second;
        return &record;
    }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    bool IsBuildingId(Uint32 id) const override { return buildings.count(id) > 0; }
    bool IsBuildingOrFamilyId(Uint32 id) const override
    {
        return IsBuildingId(id) || families.count(id) > 0;
    }
    bool IsInFamily(Uint32 building, Uint32 family) const override
    {
        const auto it = families.find(family);
        // An id counts as a member of itself, even when it is in neither map.
        return building == family ||
               (it != families.end() &&
                std::find(it->second.begin(), it->second.end(), building) != it->second.end());
    }
    Uint32 AppendFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override
    {
        // A plain building is appended but reported as 0; the count covers family members only. A
        // family of three appends three ids and returns 3, and an unknown id appends nothing and
        // returns 0.
        if (IsBuildingId(id))
        {
            out.push_back(id);
            return 0;
        }
        const auto it = families.find(id);
        if (it == families.end())
            return 0;
        out.insert(out.end(), it->second.begin(), it->second.end());
        return static_cast<Uint32>(it->second.size());
    }
    bool GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const override
    {
        if (!IsBuildingId(id))
            return false;
        out = {kKWExemplarType, 0x1001, id};
        return true;
    }
    bool GetType21ExemplarKey(Uint32 id, cKWPersistResourceKey& out) const override
    {
        if (!walls.count(id))
            return false;
        out = {kKWExemplarType, 0x1002, id};
        return true;
    }
    Sint64 GetBuildingInt64Property(cIVYROccupant*) const override { return demolitionCost; }
    std::map<Uint32, std::pair<Float32, Float32>> buildings;
    std::map<Uint32, std::vector<Uint32>> families;
    std::map<Uint32, Uint16> values;
    // Mutable because the const lookup fills it; it owns the records whose addresses are handed
    // out.
    mutable std::map<Uint32, sVYRBuildingRecord> records;
    std::set<Uint32> walls;
    Sint64 demolitionCost = 0;
};

// An id is a plant when it has an entry in radii, and a family when it has one in families.
// Removal and placing go through the city's occupant manager, so they need one among the cached
// subsystems.
class cFakeFlora : public cStandIn<cFloraSimulatorDefaults>
{
public:
    bool IsFlora(Uint32 id) const override { return radii.count(id) > 0; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out.clear(); }
    bool IsFloraOrFamily(Uint32 id) const override { return IsFlora(id) || families.count(id); }
    bool GetFloraRadius(Uint32 id, Float32& radius) const override
    {
        const auto it = radii.find(id);
        if (it == radii.end())
            return false;
        radius = it->second;
        return true;
    }
    void GetFloraForId(Uint32 id, std::vector<Uint32>& out) const override
    {
        // Only families yield ids; a single plant's own id appends nothing. Existing contents of
        // the list are kept.
        const auto it = families.find(id);
        if (it != families.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    // Notes the plants it is asked to price, in that order.
    Sint64 GetFloraDemolitionCost(cIVYROccupant* plant) const override
    {
        priced.push_back(plant);
        return cost;
    }
    // A plant of the id inserted at the position.
    cIVYROccupant* PlaceFlora(Uint32 id, Float32 (&position)[3], bool) override
    {
        cKWRefPtr<cVYRFloraOccupant> plant(static_cast<cVYRFloraOccupant*>(
            static_cast<cIVYRFloraOccupant*>(cVYRFloraOccupant::Create())));
        // Type and position are set before Init and before insertion, so the occupant manager
        // receives a plant that is already in place.
        plant->SetTypeID(id);
        plant->SetPosition(position[0], position[1], position[2]);
        plant->Init();
        auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        // Without an occupant manager, or when insertion is refused, the result is null and the
        // plant is not recorded in planted.
        if (!occupants || !occupants->InsertOccupant(plant, 0))
            return nullptr;
        // This reference keeps the returned raw pointer valid after the local one goes, even once
        // RemoveFloraOccupant has taken the plant out of the city.
        planted.emplace_back(plant);
        return plant;
    }
    bool RemoveFloraOccupant(cIVYROccupant* plant, Uint32) override
    {
        auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        return occupants && occupants->RemoveOccupant(plant, true, 0);
    }
    void OnTerrainChanged(const Sint32 (&rect)[4]) override
    {
        changedRects.push_back({rect[0], rect[1], rect[2], rect[3]});
    }
    std::vector<cKWRefPtr<cVYRFloraOccupant>> planted;
    std::vector<std::vector<Sint32>> changedRects;
    std::map<Uint32, Float32> radii;
    std::map<Uint32, std::vector<Uint32>> families;
    Sint64 cost = 0;
    // Mutable so that the const pricing call can record its argument. These are plain pointers
    // that do not keep the plants alive.
    mutable std::vector<cIVYROccupant*> priced;
};

// Lot configuration exemplars in packed files, an application with its preferences and a city
// whose catalogues are the stand-ins above.
class cLotConfigurationCityTest : public cLotConfigurationTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationTest::SetUp();
        EXPECT_TRUE(Framework().AddSystemService(messages));
        messages->Init();
        // The application is set before its services are cached, and below the city receives its
        // subsystems before CacheCitySubsystems runs; a subsystem a test adds later needs the
        // cache filled again.
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        city = new cZoneTestCity();
        city->SetCitySize(64 * 16.0f, 64 * 16.0f);
        // The city gets the plain addresses of fixture members, so it must not be used after the
        // fixture is gone.
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &catalogue;
        city->subsystems[kVYRSubsystemFloraSimulator] = &flora;
        SetVYRCity(city);
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // Configurations are held in static state that would carry over to the next test, so they
        // are cleared while the city, the application and the resource manager still exist.
        cVYRLotConfigurationManager::ClearLotConfigurations();
        ClearCitySubsystemCache();
        ClearVYRCity(city);
        city.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        messages->Shutdown();
        Framework().RemoveSystemService(messages);
        cLotConfigurationTest::TearDown();
    }

    cFakeApp app;
    cFakeCatalogue catalogue;
    cFakeFlora flora;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cZoneTestCity> city;
};
