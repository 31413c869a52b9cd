/*
 * Checks how the city detail manager reconciles the detail level stored with a city and the one
 * set in the preferences. One fixture gives the manager an application and nothing else, to test
 * the record and the level; the other builds a city with two lots and real occupant, prop and lot
 * configuration managers, to test what a change does to the lots. A test reads a stored level,
 * sets the preference and then calls Init, in that order, because Init compares the two. A lower
 * setting takes away occupants the lots no longer list, and a higher one adds missing objects and
 * refills the network lots.
 */
#include "city/cVYRCityDetailManager.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "networks/lots/cVYRNetworkLot.h"
#include "tests/city/LotConfigurationFixture.h"

namespace
{

class CityDetailManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must be set before the services are cached, since the detail manager
        // reads its setting from this application's preferences.
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        // Attach takes the new object without counting it, so the AddRef below supplies the one
        // reference that Reset later gives back.
        detail.Attach(static_cast<cVYRCityDetailManager*>(
            static_cast<cIVYRCityDetailManager*>(cVYRCityDetailManager::Create())));
        detail->AddRef();
    }
    void TearDown() override
    {
        // The manager goes first, while the application and the cached services it may use still
        // exist.
        detail.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
    }
    // Builds the expected record by hand, as two 32-bit values, so that Write is compared with
    // something it did not produce itself.
    std::vector<Uint8> Record(Uint32 version, Uint32 level)
    {
        cKWRefPtr<cBytesWriteStream> stream(new cBytesWriteStream());
        stream->WriteUint32(version);
        stream->WriteUint32(level);
        return stream->bytes;
    }

    cFakeApp app;
    cKWRefPtr<cVYRCityDetailManager> detail;
};

// A city of lots with configurations, the real occupant and prop managers, the real lot
// configuration manager and stand-ins for the lot map, the lot developer and the flora.
class CityDetailPasses : public cLotConfigurationCityTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationCityTest::SetUp();
        occupants = NewOccupantManager(64);
        props = new cVYRPropManager();
        configurations.Attach(static_cast<cVYRLotConfigurationManager*>(
            static_cast<cIVYRLotConfigurationManager*>(cVYRLotConfigurationManager::Create())));
        configurations->AddRef();
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemPropManager] = props;
        s[kVYRSubsystemLotManager] = &lotMap;
        s[kVYRSubsystemLotDeveloper] = &developer;
        s[kVYRSubsystemLotConfigurationManager] = configurations;
        CacheCitySubsystems();
        props->Init();
        configurations->Init();
        detail.Attach(static_cast<cVYRCityDetailManager*>(
            static_cast<cIVYRCityDetailManager*>(cVYRCityDetailManager::Create())));
        detail->AddRef();
        configuration = new cVYRLotConfiguration();
        lot = new cVYRLot(0, 0, 2, 2, 0);
        // The lot shares this configuration, so whatever Object adds to it later is listed by the
        // lot as well.
        lot->SetLotConfiguration(configuration);
        // This lot has no configuration and comes first in the map, so a pass must get past it to
        // reach the furnished one.
        bare = new cVYRLot(4, 0, 1, 1, 0);
        lotMap.lots = {bare, lot};
    }
    void TearDown() override
    {
        // Lots, configuration and occupants are released before the managers shut down, and the
        // base fixture is torn down last, because it owns the city they all belong to.
        lotMap.lots.clear();
        lot.Reset();
        bare.Reset();
        configuration.Reset();
        detail.Reset();
        standing.clear();
        flora.planted.clear();
        configurations->Shutdown();
        props->Shutdown();
        occupants->Shutdown();
        configurations.Reset();
        props.Reset();
        occupants.Reset();
        cLotConfigurationCityTest::TearDown();
    }
    // Adds one entry to the shared configuration. The one coordinate serves for both x and z,
    // which places the object on the diagonal of the lot.
    void Object(Uint8 type, Uint32 objectId, Float32 at, std::vector<Uint32> ids, Uint8 flags = 0)
    {
        cVYRLotObject object;
        object.type = type;
        object.flags = flags;
        object.x = at;
        object.z = at;
        object.objectId = objectId;
        object.ids = std::move(ids);
        configuration->GetObjects().push_back(object);
    }
    // A plant or prop standing at (at, at), placed by the lot object of the id unless 0.
    cIVYROccupant* Stand(Uint32 type, Float32 at, Uint32 objectId)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        if (type == kVYROccupantTypeProp)
        {
            cKWRefPtr<cIVYRPropOccupant> prop(
                static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create()));
            // With an id of 0 the setter is not called, so the occupant does not claim to come
            // from a lot object.
            if (objectId)
                prop->SetLotObjectId(objectId);
            occupant = prop->GetOccupant();
        }
        else
        {
            cKWRefPtr<cVYRFloraOccupant> plant(static_cast<cVYRFloraOccupant*>(
                static_cast<cIVYRFloraOccupant*>(cVYRFloraOccupant::Create())));
            if (objectId)
                plant->SetLotObjectId(objectId);
            occupant = static_cast<cIVYROccupant*>(plant.get());
        }
        occupant->SetPosition(at, 0, at);
        occupant->Init();
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        // Holding a reference here keeps the returned pointer valid after a pass has removed the
        // occupant from the manager, so Stands can still be asked about it.
        standing.push_back(occupant);
        return occupant;
    }
    bool Stands(cIVYROccupant* occupant)
    {
        return occupants->ContainsOccupant(occupant, true, nullptr, nullptr);
    }
    // Opens the city saved at one setting under another.
    void Open(Uint32 saved, Uint8 current)
    {
        cKWRefPtr<cBytesWriteStream> record(new cBytesWriteStream());
        // The layout is the version, 0, followed by the saved level.
        record->WriteUint32(0);
        record->WriteUint32(saved);
        cKWRefPtr<cBytesReadStream> stored(new cBytesReadStream(record->bytes));
        ASSERT_TRUE(detail->Read(*stored));
        // The preference changes after the read and before Init, so Init sees a stored level that
        // may differ from the current one.
        ASSERT_TRUE(app.preferences.SetCityDetail(current));
        EXPECT_TRUE(detail->Init());
        EXPECT_EQ(detail->GetDetailLevel(), current);
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRPropManager> props;
    cKWRefPtr<cVYRLotConfigurationManager> configurations;
    cFakeLotMap lotMap;
    cFakeLotDeveloper developer;
    cKWRefPtr<cVYRCityDetailManager> detail;
    cKWRefPtr<cVYRLotConfiguration> configuration;
    cKWRefPtr<cVYRLot> lot;
    cKWRefPtr<cVYRLot> bare;
    std::vector<cKWRefPtr<cIVYROccupant>> standing;
};

} // namespace

// The lot covers two cells of 16 each way, so 0 to 32, and lists the ids 11 and 12. Flora 21 at 8
// and prop 22 at 12 lie inside it with unlisted ids and go. Those with id 0 stay, and so does the
// flora at 72, which has the unlisted id 21 but stands in cell 4, 4, outside both lots.
TEST_F(CityDetailPasses, ALowerSettingRemovesWhatTheLotsNoLongerList)
{
    Object(kVYRLotObjectFlora, 11, 4, {});
    Object(kVYRLotObjectProp, 12, 6, {});
    struct sCase
    {
        Uint32 type;
        Float32 at;
        Uint32 objectId;
        bool stays;
    };
    const sCase cases[] = {
        {kVYROccupantTypeFlora, 4, 11, true},  {kVYROccupantTypeFlora, 8, 21, false},
        {kVYROccupantTypeFlora, 10, 0, true},  {kVYROccupantTypeProp, 6, 12, true},
        {kVYROccupantTypeProp, 12, 22, false}, {kVYROccupantTypeProp, 14, 0, true},
        {kVYROccupantTypeFlora, 72, 21, true},
    };
    std::vector<cIVYROccupant*> placed;
    for (const sCase& c : cases)
        placed.push_back(Stand(c.type, c.at, c.objectId));
    // With equal levels even the unlisted 21 and 22 survive, so it is the drop from 2 to 1 below
    // that removes them.
    Open(3, 3);
    for (cIVYROccupant* occupant : placed)
        EXPECT_TRUE(Stands(occupant)) << "the same setting changes nothing";
    Open(2, 1);
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(Stands(placed[i]), cases[i].stays) << i;
}

// Of the five listed objects just 32 is placed: 31 stands already, 33 is optional, 34 names a type
// the flora has no radius for, and 35 is a building.
TEST_F(CityDetailPasses, AHigherSettingPlacesTheMissingListedObjects)
{
    flora.radii = {{501, 1.0f}, {502, 1.0f}, {503, 1.0f}};
    Object(kVYRLotObjectFlora, 31, 4, {501});
    Object(kVYRLotObjectFlora, 32, 8, {502});
    Object(kVYRLotObjectFlora, 33, 12, {503}, cVYRLotObject::kOptionalFlag);
    Object(kVYRLotObjectFlora, 34, 16, {999});
    Object(kVYRLotObjectBuilding, 35, 20, {501});
    // It stands at 30 while the lot lists 31 at 4, so the match goes by object id and not by
    // position.
    Stand(kVYROccupantTypeFlora, 30, 31);
    Open(2, 3);
    // An assertion, because the next line indexes the vector.
    ASSERT_EQ(flora.planted.size(), 1u);
    cVYRFloraOccupant* plant = flora.planted[0];
    EXPECT_EQ(plant->GetTypeID(), 502u);
    Float32 position[3];
    plant->GetPosition(position);
    EXPECT_EQ(position[0], 8.0f);
    EXPECT_EQ(position[2], 8.0f);
    Uint32 objectId = 0;
    EXPECT_TRUE(plant->GetLotObjectId(objectId));
    EXPECT_EQ(objectId, 32u);

    Open(2, 3);
    EXPECT_EQ(flora.planted.size(), 1u) << "what stands is not placed again";
    Open(kVYRNoCityDetail, 3);
    EXPECT_EQ(flora.planted.size(), 1u) << "a new city is furnished already";
}

namespace
{

// Lists two network lots and writes down the cells it is asked to fill again.
class cDetailNetworkLots : public cStandIn<cIVYRNetworkLotManager>
{
public:
    cVYRNetworkLot* GetNetworkLotAt(Uint32, Uint32) override { return nullptr; }
    void GetConfigurations(cVYRNetworkLotConfigurationSet& out) override { out.clear(); }
    bool HasConfiguration(Uint32, Uint32) override { return false; }
    cIVYROccupant* CreateLotObjectProp(cVYRNetworkLot*, Uint32, Uint32) override { return nullptr; }
    Sint32 GetZoneAt(Sint32, Sint32) override { return 0; }
    Sint32 GetWealthAt(Sint32, Sint32) override { return 0; }
    // Stops at the first visitor that returns false and passes that on. The fixed order lets the
    // test compare the refilled cells as a plain list.
    bool ForEachNetworkLot(tVYRNetworkLotVisitor visit, void* context) override
    {
        return visit(3, 4, lots[0], context) && visit(7, 8, lots[1], context);
    }
    void RepopulateCell(Uint32 x, Uint32 z, cVYRNetworkLot* lot) override
    {
        refilled.push_back({x, z, lot});
    }
    void SetNextConfiguration(cVYRNetworkLotConfiguration*) override {}
    bool SaveConfiguration(cVYRNetworkLotConfiguration*, cIKWDBSegment*) override { return false; }
    bool LoadConfiguration(const cIKWPropertyHolder*, cVYRNetworkLotConfiguration*) override
    {
        return false;
    }
    struct sRefill
    {
        Uint32 x, z;
        cVYRNetworkLot* lot;
        // Comparing the vectors needs this equality, which covers the cell and the lot together.
        bool operator==(const sRefill&) const = default;
    };
    cKWRefPtr<cVYRNetworkLot> lots[2] = {cKWRefPtr<cVYRNetworkLot>(new cVYRNetworkLot()),
                                         cKWRefPtr<cVYRNetworkLot>(new cVYRNetworkLot())};
    std::vector<sRefill> refilled;
};

} // namespace

TEST_F(CityDetailPasses, AHigherSettingFillsEveryNetworkLotAgain)
{
    cDetailNetworkLots networkLots;
    city->subsystems[kVYRSubsystemNetworkLotManager] = &networkLots;
    CacheCitySubsystems();
    Open(2, 3);
    EXPECT_EQ(networkLots.refilled,
              (std::vector<cDetailNetworkLots::sRefill>{{3, 4, networkLots.lots[0].get()},
                                                        {7, 8, networkLots.lots[1].get()}}));
    city->subsystems[kVYRSubsystemNetworkLotManager] = nullptr;
    CacheCitySubsystems();
}

// No city is set up here, so Init must succeed and take the level without lots to work on. The
// settings go from 2 down to 1, up to 3 and then stay at 3.
TEST_F(CityDetailManager, TakesTheCurrentSettingWhateverTheStoredOne)
{
    EXPECT_EQ(detail->GetDetailLevel(), kVYRNoCityDetail);
    ASSERT_TRUE(app.preferences.SetCityDetail(2));
    EXPECT_TRUE(detail->Init());
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    for (Uint8 setting : {1, 3, 3})
    {
        ASSERT_TRUE(app.preferences.SetCityDetail(setting));
        EXPECT_TRUE(detail->Init());
        EXPECT_EQ(detail->GetDetailLevel(), setting);
    }
    // Accepted settings run from 1 to 3, and a refused one leaves the last accepted value, 3, in
    // place.
    EXPECT_FALSE(app.preferences.SetCityDetail(0));
    EXPECT_FALSE(app.preferences.SetCityDetail(4));
    EXPECT_EQ(app.preferences.GetCityDetail(), 3);
}

TEST_F(CityDetailManager, RecordKeepsTheLevelAndRefusesAnotherVersion)
{
    ASSERT_TRUE(app.preferences.SetCityDetail(1));
    detail->Init();
    cKWRefPtr<cBytesWriteStream> written(new cBytesWriteStream());
    ASSERT_TRUE(detail->Write(*written));
    EXPECT_EQ(written->bytes, Record(0, 1));

    cKWRefPtr<cBytesReadStream> stored(new cBytesReadStream(Record(0, 2)));
    ASSERT_TRUE(detail->Read(*stored));
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    // Version 1 is refused before its level counts: the record says 3, yet the manager keeps the 2
    // it read before.
    cKWRefPtr<cBytesReadStream> refused(new cBytesReadStream(Record(1, 3)));
    EXPECT_FALSE(detail->Read(*refused));
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    EXPECT_EQ(detail->GetClassID(), 0xead4ba36u);
    void* out = nullptr;
    EXPECT_TRUE(detail->QueryInterface(kVYRCityDetailManagerIID, &out));
    // Gives back the reference that the successful QueryInterface added.
    detail->Release();
    EXPECT_FALSE(detail->QueryInterface(0x12345, &out));
}
