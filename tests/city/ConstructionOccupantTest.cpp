#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "city/cVYRShuffledSequence.h"
#include "framework/cKWMessage.h"
#include "framework/cKWWriteStreamBase.h"
#include "tests/util/RepoDataSet.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRModelResource.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRModelGeometry.h"
#include "render/models/cVYRModelInstance.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/FakeApp.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/cTestLighting.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace
{

using cSite = cVYRConstructionOccupant;
const cKWPersistResourceKey kSiteRootKey(0x7e5d0201, 0x7e5d0202, 1);

// The fields a hand-written site record carries; the rest are zero.
struct sSiteRecord
{
    Uint16 version = cSite::kVersion;
    Sint8 stage = 1;
    Uint32 floorCount = 2;
    Uint32 floorIndex = 1;
    Float32 foundationTop = 0.1f;
    Uint32 stage1Days = 1;
    Uint32 stage2Days = 2;
    Uint32 yardCount = 0;
    Uint8 craneSize = 0;
    bool crane = false;
    Float32 cranePosition[3] = {};
    cSite::sArea scaffold{};
    std::vector<cIKWUnknown*> welding{}; // null for a reference that does not resolve
    cVYROccupantTransform transform{};
};

// A site record as a save holds it, referring to the building.
void WriteSiteRecord(cIKWWriteStream& r, const sSiteRecord& fields, cIKWUnknown* building)
{
    r.WriteUint16(fields.version);
    cKWRefPtr<cVYROccupant> base(new cVYROccupant());
    base->Write(r);
    VYRWriteObjectRef(r, nullptr);
    VYRWriteObjectRef(r, building);
    if (fields.version == 4)
        VYRWriteOccupantTransformFull(r, fields.transform);
    else
        VYRWriteOccupantTransform(r, fields.transform);
    for (int i = 0; i < 6; ++i)
        r.WriteFloat32(0.0f);
    const cSite::sArea& box = fields.scaffold;
    for (Float32 value : {box.x1, box.y1, box.z1, box.x2, box.y2, box.z2})
        r.WriteFloat32(value);
    VYRWriteBool(r, fields.crane);
    for (Float32 value : fields.cranePosition)
        r.WriteFloat32(value);
    r.WriteUint32(fields.yardCount);
    if (fields.yardCount > 100)
        return; // a count the record cannot hold
    for (Uint32 i = 0; i < fields.yardCount; ++i)
        VYRWriteObjectRef(r, nullptr);
    r.WriteUint32(0);
    r.WriteUint32(static_cast<Uint32>(fields.welding.size()));
    for (cIKWUnknown* effect : fields.welding)
        VYRWriteObjectRef(r, effect);
    VYRWriteObjectRef(r, nullptr);
    r.WriteSint8(fields.stage);
    for (Uint32 value : {1000u, 0u, 1001u, fields.floorCount, fields.floorIndex})
        r.WriteUint32(value);
    r.WriteFloat32(fields.floorCount * 3.0f);
    r.WriteFloat32(fields.foundationTop);
    for (Uint32 value : {0u, fields.stage1Days, 1u, fields.stage2Days, 0u})
        r.WriteUint32(value);
    r.WriteSint8(2);
    r.WriteFloat32(0.0f);
    r.WriteFloat32(1.0f);
    VYRWriteBool(r, false);
    r.WriteUint32(1);
    r.WriteUint32(0);
    r.WriteFloat32(0.0f);
    r.WriteFloat32(1.0f);
    r.WriteUint8(fields.craneSize);
    r.WriteUint32(0);
}

class ConstructionOccupant : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(64 * 16.0f, 64 * 16.0f);
        occupants->Init();
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        simulator.day = 1000;
        // A lot of 2 x 2 cells at (2, 2): world 32 .. 64 on both axes.
        lot = new cVYRLot(2, 2, 2, 2, 0);
        lot->SetBuildingTypeId(7);
        building = static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
        const Float32 minimum[3] = {38, 0, 38};
        const Float32 maximum[3] = {58, 7, 58};
        building->SetBoundingBox(minimum, maximum);
        building->Init();
        occupants->InsertOccupant(building, 0);
    }
    void TearDown() override
    {
        lot.Reset();
        building.Reset();
        occupants->Shutdown();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    cKWRefPtr<cSite> NewSite()
    {
        return cKWRefPtr<cSite>(
            static_cast<cSite*>(static_cast<cIVYRConstructionOccupant*>(cSite::Create())));
    }
    // A site set on the lot and filed in the occupant manager.
    cKWRefPtr<cSite> StartSite()
    {
        cKWRefPtr<cSite> site = NewSite();
        site->SetLot(lot);
        occupants->InsertOccupant(site, 0);
        return site;
    }
    // The site of a hand-written record saved with the building, read but not initialised.
    cKWRefPtr<cSite> LoadRecord(const sSiteRecord& fields)
    {
        cScratchSaveFile file;
        cKWRefPtr<cHandMadeRecord> record(new cHandMadeRecord(
            kVYRConstructionOccupantCID, [&](cIKWWriteStream& r)
            { WriteSiteRecord(r, fields, static_cast<cIVYRBuildingOccupant*>(building)); }));
        file.SaveRoot(kSiteRootKey, {record});
        cKWRefPtr<cSite> site;
        if (void* raw = file.LoadRoot(kSiteRootKey, kVYRConstructionOccupantIID, 1)[0])
            site.Attach(static_cast<cSite*>(static_cast<cIVYRConstructionOccupant*>(raw)));
        return site;
    }
    bool Holds(cIVYROccupant* occupant)
    {
        return occupants->ContainsOccupant(occupant, true, nullptr, nullptr);
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRLot> lot;
    cKWRefPtr<cVYRBuildingOccupant> building;
};

// A stream that keeps what is written; object references, which need a save file's record,
// write nothing.
class cCaptureStream : public cKWWriteStreamBase
{
public:
    bool WriteBytes(const void* data, Uint32 size) override
    {
        const auto* bytes = static_cast<const Uint8*>(data);
        written.insert(written.end(), bytes, bytes + size);
        return true;
    }
    std::vector<Uint8> written;
};

// The side of the box that a welding effect stands on: 0 front, 1 right, 2 back, 3 left; -1
// for none.
Sint32 WeldingSide(const cSite::sArea& box, cIVYROccupant* effect)
{
    Float32 p[3];
    effect->GetPosition(p);
    if (p[2] == box.z1)
        return 0;
    if (p[0] == box.x2)
        return 1;
    if (p[2] == box.z2)
        return 2;
    return p[0] == box.x1 ? 3 : -1;
}

} // namespace

TEST(ConstructionSchedule, DurationsFollowTheBuilding)
{
    const cSite::sTuning tuning;
    const struct
    {
        const char* name;
        Float32 ground, bottom, top;
        Uint32 days;
        Uint32 floors, d0, d1, d2, d3;
    } cases[] = {
        {"three floors over ten days", 0, 0, 7, 10, 3, 0, 1, 2, 1},
        {"no construction time counts ten days", 0, 0, 7, 0, 3, 0, 1, 2, 1},
        {"half a unit of foundation rounds to even", 0, 0.4f, 7, 10, 3, 0, 1, 2, 1},
        {"more than half a unit takes a day", 0, 0.5f, 7, 10, 3, 1, 1, 1, 1},
        {"a short time still gives a day a floor", 0, 0, 7, 2, 3, 0, 1, 1, 1},
        {"below its foundation one floor", 0, 0, 0, 10, 1, 0, 1, 9, 0},
        {"a long time spreads over the floors", 0, 0, 7, 40, 3, 0, 1, 12, 1},
    };
    for (const auto& c : cases)
    {
        cSite::sSchedule s;
        cSite::ComputeSchedule(c.ground, c.bottom, c.top, c.days, tuning, s);
        EXPECT_EQ(s.floorCount, c.floors) << c.name;
        EXPECT_FLOAT_EQ(s.floorsHeight, c.floors * 3.0f) << c.name;
        EXPECT_FLOAT_EQ(s.foundationTop, c.bottom + 0.1f) << c.name;
        EXPECT_EQ(s.stage0Days, c.d0) << c.name;
        EXPECT_EQ(s.stage1Days, c.d1) << c.name;
        EXPECT_EQ(s.stage2Days, c.d2) << c.name;
        EXPECT_EQ(s.stage3Days, c.d3) << c.name;
    }
}

TEST(ConstructionSchedule, TuningBelowOrAtZeroKeepsItsDefault)
{
    cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
    SetPropertyFloat32(properties, 0x8989ec22, 0.0f);  // floor height
    SetPropertyFloat32(properties, 0x8989ec29, -2.0f); // rise, a reciprocal
    SetPropertyFloat32(properties, 0x8989ec2a, 4.0f);  // finish, a reciprocal
    SetPropertyFloat32(properties, 0x8989ec27, 8.0f);  // wall texture, a reciprocal
    SetPropertyFloat32(properties, 0x8989ec24, 2.5f);  // margin, as it stands
    const cSite::sTuning tuning = cSite::ReadTuning(properties);
    const cSite::sTuning defaults;
    EXPECT_EQ(tuning.floorHeight, defaults.floorHeight);
    EXPECT_EQ(tuning.riseDaysPerUnit, defaults.riseDaysPerUnit);
    EXPECT_FLOAT_EQ(tuning.finishDaysPerUnit, 0.25f);
    EXPECT_FLOAT_EQ(tuning.wallTextureFactor, 0.125f);
    EXPECT_FLOAT_EQ(tuning.scaffoldMargin, 2.5f);
    EXPECT_EQ(tuning.plankTextureFactor, 0.0f);
    EXPECT_EQ(cSite::ReadTuning(nullptr).craneTurnMilliseconds, 6000.0f);
}

TEST_F(ConstructionOccupant, SetLotWithoutALotOnlyInitialises)
{
    cKWRefPtr<cSite> site = NewSite();
    site->SetLot(nullptr);
    EXPECT_TRUE(site->IsInitialized());
    EXPECT_TRUE(site->IsInGroup(kVYROccupantGroupConstruction));
    EXPECT_EQ(site->GetScaffold(), nullptr);
    EXPECT_EQ(building->GetCompletion(), 1.0f);

    // A lot without a building is dropped and nothing is built.
    cKWRefPtr<cVYRLot> empty(new cVYRLot(10, 10, 1, 1, 0));
    site->SetLot(empty);
    EXPECT_EQ(site->GetScaffold(), nullptr);
    site->AdvanceToDay(5000);
    EXPECT_EQ(site->GetSchedule().stage, 0u);
    site->Shutdown();
}

TEST_F(ConstructionOccupant, RunsThroughItsStagesDayByDay)
{
    cKWRefPtr<cSite> site = StartSite();
    Posted(kVYRMessageBuildingCompletionChange);
    const cSite::sSchedule& s = site->GetSchedule();
    EXPECT_EQ(s.startDay, 1000u);
    EXPECT_EQ(s.floorCount, 3u);
    EXPECT_EQ(s.nextEventDay, 1000u);
    EXPECT_EQ(building->GetCompletion(), 0.0f);
    // The scaffold stands around the building widened by the margin.
    const cSite::sArea box = site->GetScaffoldBox();
    EXPECT_EQ(box.x1, 37.0f);
    EXPECT_EQ(box.z2, 59.0f);
    EXPECT_FLOAT_EQ(box.y2, 0.001f);

    site->AdvanceToDay(1000); // stage 0 ends at once: floor 1 rises
    EXPECT_EQ(s.stage, 1u);
    EXPECT_EQ(s.floorIndex, 1u);
    site->Animate(250);
    EXPECT_FLOAT_EQ(site->GetScaffoldBox().y2, 0.1f + 1.5f);
    site->AdvanceToDay(1001);
    EXPECT_EQ(s.stage, 2u);
    EXPECT_EQ(s.nextEventDay, 1003u);
    site->Animate(500); // one of two days: half the floor's share
    EXPECT_FLOAT_EQ(building->GetCompletion(), 0.5f / 3);
    EXPECT_EQ(Posted(kVYRMessageBuildingCompletionChange).size(), 1u);
    site->Animate(0);
    EXPECT_TRUE(Posted(kVYRMessageBuildingCompletionChange).empty());
    site->AdvanceToDay(1002); // early: nothing moves
    EXPECT_EQ(s.stage, 2u);
    EXPECT_EQ(static_cast<const cIVYRConstructionOccupant&>(*site).GetStage(), 2u)
        << "what the site's interface tells";

    Uint32 day = 1003;
    Float32 completion = building->GetCompletion();
    for (; day < 1100; ++day)
    {
        site->AdvanceToDay(day);
        if (s.stage == 3)
            break;
        site->Animate(2000);
        EXPECT_GE(building->GetCompletion(), completion);
        completion = building->GetCompletion();
    }
    EXPECT_EQ(s.floorIndex, 4u);
    EXPECT_FLOAT_EQ(completion, 1.0f);
    site->Animate(250); // half-way down
    EXPECT_FLOAT_EQ(site->GetScaffoldBox().y2, 0.5f * (0.1f + 9.0f));

    site->AdvanceToDay(day + 1);
    EXPECT_EQ(s.stage, cSite::kLastStage);
    EXPECT_EQ(static_cast<const cIVYRConstructionOccupant&>(*site).GetStage(), cSite::kLastStage);
    EXPECT_EQ(building->GetCompletion(), 1.0f);
    EXPECT_EQ(lot->GetState(), 3);
    EXPECT_FALSE(Holds(site));
    EXPECT_FALSE(site->IsInitialized());
    site->AdvanceToDay(day + 10);
    EXPECT_EQ(s.stage, cSite::kLastStage);
}

TEST_F(ConstructionOccupant, AFinishingSiteHeldOnlyByTheManagerOutlivesItsShutdown)
{
    cSite* site = StartSite().get();
    ASSERT_TRUE(Holds(site));
    // The manager holds the only reference the test does not see.
    cKWRefPtr<cKWMessage> newDay = KWCreateMessage(kVYRMessageZurNewDay);
    for (Uint32 day = 1000; day < 1100 && lot->GetState() != 3; ++day)
    {
        simulator.day = day;
        site->DoMessage(newDay);
    }
    EXPECT_EQ(lot->GetState(), 3);
    EXPECT_EQ(building->GetCompletion(), 1.0f);
}

TEST_F(ConstructionOccupant, ViewFilterChangesFollowTheFlag)
{
    cKWRefPtr<cSite> site = StartSite();
    EXPECT_TRUE(site->TestFlags(kVYROccupantFlagShown));
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
    cKWRefPtr<cIVYROccupantFilter> none(new cVYROccupantTypeFilter(0x1234));
    message->SetObject(2, none.get());
    site->DoMessage(message);
    EXPECT_FALSE(site->TestFlags(kVYROccupantFlagShown));
    message->SetObject(2, nullptr);
    site->DoMessage(message);
    EXPECT_TRUE(site->TestFlags(kVYROccupantFlagShown));
    site->Shutdown();
}

TEST_F(ConstructionOccupant, ALoadedSiteRebuildsAfterTheCityStarts)
{
    for (Uint16 version : {Uint16(4), Uint16(5)})
    {
        sSiteRecord fields;
        fields.version = version;
        fields.stage = 2;
        fields.floorIndex = 2;
        fields.foundationTop = 0.1f;
        cKWRefPtr<cSite> site = LoadRecord(fields);
        ASSERT_TRUE(site) << version;
        EXPECT_TRUE(site->IsRebuildPending());
        EXPECT_EQ(site->GetScaffold(), nullptr);
        site->Init();
        site->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
        EXPECT_FALSE(site->IsRebuildPending());
        ASSERT_NE(site->GetScaffold(), nullptr);
        // Stage 2 takes stage 1's level of the current floor.
        EXPECT_FLOAT_EQ(site->GetScaffoldBox().y2, 0.1f + 3.0f) << version;
        EXPECT_EQ(site->GetSchedule().stage, 2u);
        EXPECT_EQ(site->GetSchedule().nextEventDay, 1001u);
        site->Shutdown();
    }
}

TEST_F(ConstructionOccupant, AStageOfNoLengthCompletesAtOnce)
{
    sSiteRecord fields;
    fields.stage = 1;
    fields.stage1Days = 0;
    cKWRefPtr<cSite> site = LoadRecord(fields);
    ASSERT_TRUE(site);
    site->Animate(0);
    EXPECT_FLOAT_EQ(site->GetScaffoldBox().y2, 0.1f + 3.0f);

    fields.stage = 2;
    fields.stage2Days = 0;
    site = LoadRecord(fields);
    ASSERT_TRUE(site);
    Posted(kVYRMessageBuildingCompletionChange);
    site->Animate(0);
    const auto changes = Posted(kVYRMessageBuildingCompletionChange);
    ASSERT_EQ(changes.size(), 1u);
    cKWRefPtr<cIVYRBuildingOccupant> loaded;
    ASSERT_TRUE(changes[0]->GetObject(2, kVYRBuildingOccupantIID, loaded.AsPPVoid()));
    EXPECT_FLOAT_EQ(loaded->GetCompletion(), 0.5f);
}

TEST_F(ConstructionOccupant, RefusesRecordsItCannotRun)
{
    const struct
    {
        const char* name;
        sSiteRecord fields;
        const char* logged; // null for a record that loads
    } cases[] = {
        {"current", {}, nullptr},
        {"oldest", {.version = 4}, nullptr},
        {"too old", {.version = 3}, "Unknown record version"},
        {"too new", {.version = 6}, "Unknown record version"},
        {"stage past the last", {.stage = 5}, "Stage or floor refused"},
        {"negative stage", {.stage = -1}, "Stage or floor refused"},
        {"finishing, one past the floors", {.stage = 3, .floorCount = 2, .floorIndex = 3}, nullptr},
        {"floor beyond the floors", {.floorCount = 2, .floorIndex = 4}, "Stage or floor refused"},
        {"no floors", {.floorCount = 0, .floorIndex = 0}, "Stage or floor refused"},
        {"more props than bytes", {.yardCount = 0x00100000}, "Count beyond the record refused"},
        {"props the record holds", {.yardCount = 3}, nullptr},
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        cKWRefPtr<cSite> site = LoadRecord(c.fields);
        const std::string log = testing::internal::GetCapturedStderr();
        if (!c.logged)
        {
            ASSERT_TRUE(site) << c.name;
            EXPECT_TRUE(site->IsRebuildPending()) << c.name;
            continue;
        }
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        if (!site)
            continue;
        // A refused site holds nothing to build on and never advances.
        EXPECT_FALSE(site->IsRebuildPending()) << c.name;
        const Uint32 stage = site->GetSchedule().stage;
        site->AdvanceToDay(5000);
        EXPECT_EQ(site->GetSchedule().stage, stage) << c.name;
    }
}

TEST_F(ConstructionOccupant, ACraneOfNoKnownSizeIsNotPlacedAgain)
{
    sSiteRecord fields;
    fields.crane = true;
    fields.craneSize = 2;
    cKWRefPtr<cSite> site = LoadRecord(fields);
    ASSERT_TRUE(site);
    site->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
    EXPECT_TRUE(site->HasCrane());
    EXPECT_NE(site->GetCraneColumn(), nullptr);

    fields.craneSize = 3;
    site = LoadRecord(fields);
    ASSERT_TRUE(site);
    site->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
    EXPECT_FALSE(site->HasCrane());
    EXPECT_EQ(site->GetCraneColumn(), nullptr);
}

TEST_F(ConstructionOccupant, DirtCoversTheDryCellsOfTheLotInsideTheCity)
{
    terrain.water.insert({3, 3});
    cPXRandom random(5);
    const std::vector<cVYRLotBaseTextureCell> cells = cSite::CollectDirtCells(2, 2, 3, 3, random);
    ASSERT_EQ(cells.size(), 3u);
    for (const cVYRLotBaseTextureCell& cell : cells)
    {
        EXPECT_FALSE(cell.x == 3 && cell.z == 3);
        const Uint32 kind = cell.texture - cSite::kDirtInstance;
        EXPECT_EQ(kind % 256, 0u);
        EXPECT_LT(kind / 256, 4u);
    }
    // Only the cells inside the 64-cell city count.
    EXPECT_EQ(cSite::CollectDirtCells(62, 62, 65, 65, random).size(), 4u);
}

TEST_F(ConstructionOccupant, DirtReachesTheLotsGroundWhichIsFiled)
{
    terrain.water.insert({3, 3});
    cKWRefPtr<cSite> site = StartSite();
    ASSERT_EQ(lotDeveloper.grounds.count(lot.get()), 1u);
    cVYRLotBaseTextureOccupant* ground = lotDeveloper.grounds[lot.get()].get();
    std::vector<std::pair<Sint32, Sint32>> cells;
    EXPECT_EQ(ground->GetCells(cells, nullptr), 3);
    std::sort(cells.begin(), cells.end());
    const std::vector<std::pair<Sint32, Sint32>> dry = {{2, 2}, {2, 3}, {3, 2}};
    EXPECT_EQ(cells, dry);
    for (const cVYRLotBaseTextureCell& cell : ground->GetTextureCells())
    {
        EXPECT_EQ((cell.texture - cSite::kDirtInstance) % 256, 0u);
        EXPECT_EQ(cell.orientation, 0);
        EXPECT_EQ(cell.mirror, 0);
        EXPECT_EQ(cell.blendMode, 0xFF);
    }
    EXPECT_TRUE(Holds(ground));
    // A second site on the lot moves the filed ground instead of filing it twice.
    cKWRefPtr<cSite> again = NewSite();
    again->SetLot(lot);
    EXPECT_TRUE(Holds(ground));
    EXPECT_EQ(lotDeveloper.grounds.size(), 1u);
    again->Shutdown();
    site->Shutdown();
    occupants->RemoveOccupant(ground, false, 0);
}

// Construction props of one cell each, made as real prop occupants and kept by the lot.
class cSiteProps : public cVYRPropManager
{
public:
    const sVYRPropRecord* FindPropRecord(Uint32) const override { return &record; }
    bool CreatePropByID(Uint32 propID, cIVYRPropOccupant** out) override
    {
        *out = static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create());
        (*out)->AddRef();
        (*out)->SetPropID(propID);
        return true;
    }
    bool InsertLotProp(cIKWUnknown*, cIVYROccupant* occupant) override
    {
        inserted.push_back(occupant);
        return true;
    }
    bool RemoveProp(cIVYROccupant* occupant) override
    {
        std::erase(inserted, occupant);
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    sVYRPropRecord record{0, {1.0f, 1.0f, 1.0f}};
    std::vector<cIVYROccupant*> inserted;
    Uint32 refs = 0;
};

// Sites on lots of 4 x 4 cells at (10, 10), world 160 .. 224, with the construction props known
// and the application's detail setting below that of the workers unless a test raises it.
class ConstructionSiteDressing : public ConstructionOccupant
{
protected:
    void SetUp() override
    {
        ConstructionOccupant::SetUp();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        app.preferences.SetCityDetail(2);
        testCity->subsystems[kVYRSubsystemPropManager] = &props;
        CacheCitySubsystems();
        cSite::ReadSharedValues();
    }
    void TearDown() override
    {
        testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
        CacheCitySubsystems();
        cSite::ReadSharedValues();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        ConstructionOccupant::TearDown();
    }
    // A site on a fresh lot with a building of the size in its middle.
    cKWRefPtr<cSite> SiteFor(Float32 width, Float32 depth)
    {
        builtLot = new cVYRLot(10, 10, 4, 4, 0);
        builtLot->SetBuildingTypeId(7);
        built = static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
        const Float32 minimum[3] = {192 - width / 2, 0, 192 - depth / 2};
        const Float32 maximum[3] = {192 + width / 2, 7, 192 + depth / 2};
        built->SetBoundingBox(minimum, maximum);
        built->Init();
        occupants->InsertOccupant(built, 0);
        cKWRefPtr<cSite> site = NewSite();
        site->SetLot(builtLot);
        return site;
    }
    void EndSite(cSite& site)
    {
        site.Shutdown();
        EXPECT_TRUE(props.inserted.empty());
        occupants->RemoveOccupant(built, false, 0);
        for (auto& [where, ground] : lotDeveloper.grounds)
            occupants->RemoveOccupant(ground, false, 0);
        lotDeveloper.grounds.clear();
    }
    static bool Hidden(const cKWRefPtr<cIVYRPropOccupant>& prop)
    {
        return prop->GetOccupant()->TestFlags(0x10);
    }

    cFakeApp app;
    cSiteProps props;
    cKWRefPtr<cVYRLot> builtLot;
    cKWRefPtr<cVYRBuildingOccupant> built;
};

TEST_F(ConstructionSiteDressing, FootprintPropsGrowWithTheScaffoldAndAreHidden)
{
    // The scaffold stands one unit around the building.
    const struct
    {
        Float32 width, depth;
        size_t props;
    } cases[] = {
        {14.0f, 14.0f, 0}, // 256 square units
        {14.0f, 14.5f, 1},
        {30.0f, 30.0f, 1}, // 1024
        {30.0f, 30.5f, 2},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cSite> site = SiteFor(c.width, c.depth);
        const cSite::sArea box = site->GetScaffoldBox();
        EXPECT_FLOAT_EQ(box.Width() * box.Depth(), (c.width + 2) * (c.depth + 2));
        const auto& footprint = site->GetFootprintProps();
        EXPECT_EQ(footprint.size(), c.props) << c.width << " x " << c.depth;
        for (const auto& prop : footprint)
        {
            EXPECT_TRUE(Hidden(prop));
            Float32 p[3];
            prop->GetOccupant()->GetPosition(p);
            EXPECT_TRUE(p[0] > box.x1 && p[0] < box.x2 && p[2] > box.z1 && p[2] < box.z2);
        }
        // The yard around the building gets between one and three props, all shown.
        const auto& yard = site->GetYardProps();
        EXPECT_GE(yard.size(), 1u);
        EXPECT_LE(yard.size(), 3u);
        EXPECT_TRUE(std::none_of(yard.begin(), yard.end(), Hidden));
        EXPECT_EQ(props.inserted.size(),
                  footprint.size() + yard.size() + 1 + site->GetWeldingEffects().size())
            << "and the dust and the welding";
        EndSite(*site);
    }
}

TEST_F(ConstructionSiteDressing, ALotItsBuildingFillsHasNoYard)
{
    for (Uint8 detail : {2, 3})
    {
        app.preferences.SetCityDetail(detail);
        cKWRefPtr<cSite> site = SiteFor(64.0f, 64.0f);
        EXPECT_TRUE(site->GetYardProps().empty()) << int(detail);
        // The scaffold's footprint, 66 units on each side, keeps room for two props also after
        // the scaffold workers have taken theirs.
        EXPECT_EQ(site->GetFootprintProps().size(), 2u) << int(detail);
        EndSite(*site);
    }
}

TEST_F(ConstructionOccupant, DustAndWeldingFollowTheScaffoldAndTheStages)
{
    cKWRefPtr<cSite> site = StartSite();
    // The scaffold is 22 units wide: large dust and two welding effects.
    ASSERT_NE(site->GetDust(), nullptr);
    const auto* dust = static_cast<const cVYRPropOccupantVisualEffect*>(site->GetDust());
    EXPECT_STREQ(dust->GetEffectName().c_str(), "large_dust");
    EXPECT_TRUE(dust->IsRunning());
    const auto& welding = site->GetWeldingEffects();
    ASSERT_EQ(welding.size(), 2u);
    for (const auto& effect : welding)
    {
        const auto* spark = static_cast<const cVYRPropOccupantVisualEffect*>(effect.get());
        EXPECT_STREQ(spark->GetEffectName().c_str(), "welding_sparks");
    }
    site->AdvanceToDay(1000);
    site->Animate(500);
    site->AdvanceToDay(1001); // the first floor's welding begins on the scaffold's sides
    const cSite::sArea box = site->GetScaffoldBox();
    for (const auto& effect : welding)
    {
        Float32 p[3];
        effect->GetOccupant()->GetPosition(p);
        EXPECT_TRUE(p[0] == box.x1 || p[0] == box.x2 || p[2] == box.z1 || p[2] == box.z2);
        EXPECT_GE(p[0], box.x1);
        EXPECT_LE(p[0], box.x2);
        EXPECT_GE(p[1], box.y1);
        EXPECT_LE(p[1], box.y2);
        EXPECT_GE(p[2], box.z1);
        EXPECT_LE(p[2], box.z2);
    }
    site->Shutdown();
    EXPECT_EQ(site->GetDust(), nullptr);
    EXPECT_TRUE(site->GetWeldingEffects().empty());
}

TEST_F(ConstructionOccupant, WeldingTakesTheSidesInShuffledRoundsOfFour)
{
    const cSite::sArea box{0, 1, 20, 10, 5, 30};
    const struct
    {
        const char* name;
        std::vector<bool> resolves;
    } cases[] = {
        {"one", {true}},
        {"a round", {true, true, true, true}},
        {"into a second round", {true, true, true, true, true, true}},
        {"unresolved among them", {false, true, false, true, true, true, true, false, true}},
    };
    for (const auto& c : cases)
    {
        sSiteRecord fields;
        fields.stage = 1;
        fields.scaffold = box;
        std::vector<cKWRefPtr<cIVYRPropOccupantVisualEffect>> saved;
        for (bool resolves : c.resolves)
        {
            saved.emplace_back(resolves ? new cVYRPropOccupantVisualEffect() : nullptr);
            fields.welding.push_back(saved.back().get());
        }
        cKWRefPtr<cSite> site = LoadRecord(fields);
        ASSERT_TRUE(site) << c.name;
        const auto& welding = site->GetWeldingEffects();
        ASSERT_EQ(welding.size(), c.resolves.size()) << c.name;
        std::srand(7);
        site->AdvanceToDay(1001);
        EXPECT_EQ(site->GetSchedule().stage, 2u) << c.name;

        // One sequence of the four sides, started anew each time it runs dry.
        std::srand(7);
        cVYRShuffledSequence sides;
        sides.n = 4;
        sides.state = cVYRShuffledSequence::kStateExhausted;
        for (size_t i = 0; i < welding.size(); ++i)
        {
            ASSERT_EQ(welding[i] != nullptr, c.resolves[i]) << c.name << " " << i;
            if (!welding[i])
                continue;
            Sint32 side = -1;
            if (!sides.Next(side))
            {
                sides.Start(true);
                sides.Next(side);
            }
            EXPECT_EQ(WeldingSide(box, welding[i]->GetOccupant()), side) << c.name << " " << i;
            EXPECT_TRUE(welding[i]->IsRunning()) << c.name << " " << i;
        }
        // The next floor's start passes the unresolved ones too.
        site->AdvanceToDay(site->GetSchedule().nextEventDay);
        EXPECT_EQ(site->GetSchedule().stage, 1u) << c.name;
    }
}

TEST(ConstructionOccupantPool, SeventyEightSitesShareAPage)
{
    EXPECT_EQ(cSite::GetPool().GetBlocksPerPage(), 78u);
    EXPECT_EQ(cSite::GetPool().GetReturnCount(), 58u);
}

TEST_F(ConstructionOccupant, WritesBackTheTransformItRead)
{
    // The site's record begins with its version and the occupant's record, then the transform.
    cKWRefPtr<cCaptureStream> base(new cCaptureStream());
    cKWRefPtr<cVYROccupant>(new cVYROccupant())->Write(*base);
    const size_t transformAt = sizeof(Uint16) + base->written.size();

    cVYROccupantTransform moved;
    moved.flags = cVYROccupantTransform::kTranslated | cVYROccupantTransform::kScaled;
    moved.translation[0] = 4.0f;
    moved.translation[2] = -2.5f;
    moved.scale = 0.5f;
    // The oldest record holds every part of the transform, so all of them are written back.
    cVYROccupantTransform movedInFull = moved;
    movedInFull.flags |= cVYROccupantTransform::kRotated;
    const struct
    {
        const char* name;
        Uint16 version;
        cVYROccupantTransform transform, written;
    } cases[] = {
        {"none", cSite::kVersion, {}, {}},
        {"moved", cSite::kVersion, moved, moved},
        {"moved, oldest record", cSite::kOldestVersion, moved, movedInFull},
    };
    for (const auto& c : cases)
    {
        sSiteRecord fields;
        fields.version = c.version;
        fields.transform = c.transform;
        cKWRefPtr<cSite> site = LoadRecord(fields);
        ASSERT_TRUE(site) << c.name;
        cKWRefPtr<cCaptureStream> written(new cCaptureStream());
        site->Write(*written);
        cKWRefPtr<cCaptureStream> expected(new cCaptureStream());
        VYRWriteOccupantTransform(*expected, c.written);
        ASSERT_GE(written->written.size(), transformAt + expected->written.size()) << c.name;
        EXPECT_TRUE(std::equal(expected->written.begin(), expected->written.end(),
                               written->written.begin() + transformAt))
            << c.name;
    }
    // A site begun in this city writes the plain transform.
    cKWRefPtr<cSite> begun = StartSite();
    cKWRefPtr<cCaptureStream> written(new cCaptureStream());
    begun->Write(*written);
    ASSERT_GT(written->written.size(), transformAt);
    EXPECT_EQ(written->written[transformAt], 0u);
    begun->Shutdown();
}

namespace
{
// A worker that stays where it is put.
class cSiteWorker : public cVYRAutomatonBase
{
public:
    cSiteWorker() : cVYRAutomatonBase(0, {}) { SetFlag(kVYRAutomatonFlagSelfControl, true); }
    void SetPosition(const Float32 (&position)[3]) override
    {
        std::copy(position, position + 3, at);
    }
    void GetPosition(Float32 (&position)[3]) const override
    {
        std::copy(at, at + 3, position);
    }
    void SetDirection(const Float32 (&direction)[3]) override
    {
        std::copy(direction, direction + 3, facing);
    }
    Float32 at[3] = {};
    Float32 facing[3] = {};
};

// Makes a worker wherever it is asked and notes what it is asked to remove.
class cSitePedestrians : public cVYRAutomataManager
{
public:
    cIVYRAutomaton* CreateAutomaton(Uint32 flags, const Float32 (&position)[3], Uint32 mode,
                                    const cKWPersistResourceKey& model, Uint32, Uint32 option,
                                    Uint32) override
    {
        asked.push_back({flags, mode, option, model});
        workers.emplace_back(new cSiteWorker());
        workers.back()->SetPosition(position);
        return workers.back().get();
    }
    bool RemoveAutomaton(cIVYRAutomaton* automaton, bool) override
    {
        removed.push_back(automaton);
        return true;
    }
    struct sAsk
    {
        Uint32 flags;
        Uint32 mode;
        Uint32 option;
        cKWPersistResourceKey model;
    };
    std::vector<sAsk> asked;
    std::vector<cKWRefPtr<cSiteWorker>> workers;
    std::vector<cIVYRAutomaton*> removed;
};
} // namespace

TEST_F(ConstructionOccupant, WorkersWalkTheSiteAndTheScaffoldAndLeaveWithIt)
{
    cSitePedestrians pedestrians;
    testCity->subsystems[kVYRSubsystemPedestrianManager] = &pedestrians;
    cKWRefPtr<cSite> site = StartSite();
    // At least one scaffold worker; the yard of this lot may hold more.
    ASSERT_FALSE(pedestrians.workers.empty());
    for (const cSitePedestrians::sAsk& ask : pedestrians.asked)
    {
        EXPECT_EQ(ask.flags, 0x4101u);
        EXPECT_EQ(ask.mode, 0x32000u);
        EXPECT_EQ(ask.option, 0x32u);
        EXPECT_EQ(ask.model.type, 0x29a5d1ecu);
        EXPECT_EQ(ask.model.group, 0x49a593e7u);
        EXPECT_EQ(ask.model.instance & 0xffff0fffu, 0x02100000u) << std::hex << ask.model.instance;
    }
    for (const cKWRefPtr<cSiteWorker>& worker : pedestrians.workers)
    {
        EXPECT_FALSE(worker->TestFlag(kVYRAutomatonFlagSelfControl));
        EXPECT_NEAR(std::hypot(worker->facing[0], worker->facing[2]), 1.0f, 1e-5f);
    }

    // The scaffold workers rise with the platform; the yard workers stay on the ground.
    site->AdvanceToDay(1000);
    site->Animate(250);
    const Float32 level = site->GetScaffoldBox().y2;
    size_t raised = 0;
    for (const cKWRefPtr<cSiteWorker>& worker : pedestrians.workers)
    {
        const bool onScaffold = worker->at[1] == level;
        raised += onScaffold;
        if (!onScaffold)
            EXPECT_EQ(worker->at[1], 0.0f);
    }
    EXPECT_GE(raised, 1u);

    site->Shutdown();
    EXPECT_EQ(pedestrians.removed.size(), pedestrians.workers.size());
    testCity->subsystems[kVYRSubsystemPedestrianManager] = nullptr;
}

namespace
{

// One array draw as the driver saw it: the texture bound to unit 0 (0 while texturing is off),
// the vertices, their format and count.
struct sArrayDraw
{
    Uint32 texture;
    const void* vertices;
    Sint32 format;
    Sint32 count;
    bool operator==(const sArrayDraw&) const = default;
};

class cArrayDrawDriver : public cRecordingDriver
{
public:
    void BindTextureToUnit(Uint32 texture, Uint32 unit) override
    {
        if (unit == 0)
            bound = texture;
    }
    void Enable(Uint32 capability) override
    {
        if (capability == kKWGDriverCap_Texture)
            texturing = true;
    }
    void Disable(Uint32 capability) override
    {
        if (capability == kKWGDriverCap_Texture)
            texturing = false;
    }
    void SetVertexArray(Sint32 vertexFormat, Uint32, const void* vertices) override
    {
        format = vertexFormat;
        array = vertices;
    }
    void DrawArrays(Uint32, Sint32, Sint32 count) override
    {
        draws.push_back({texturing ? bound : 0, array, format, count});
    }
    Uint32 bound = 0;
    bool texturing = false;
    const void* array = nullptr;
    Sint32 format = 0;
    std::vector<sArrayDraw> draws;
};

// Faces toward +z lit at 120, the others at 200: the posts get half of that.
class cFacingLighting : public cTestLighting
{
public:
    void GetColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3]) const override
    {
        rgb[0] = rgb[1] = rgb[2] = normal[2] > 0 ? 120 : 200;
    }
};

} // namespace

TEST_F(ConstructionOccupant, TheScaffoldDrawsItselfWhileShown)
{
    // Set s at zoom z answers the driver name 0x10 * (s's instance digit) + z.
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    for (Uint32 base : {0x696f1000u, 0x696f2000u, 0x696f3000u, 0x696f4000u, 0x696f5000u})
        for (Uint32 zoom = 0; zoom < cSite::kZoomLevels; ++zoom)
            textures->byKey[base + zoom] = ((base >> 12) & 0xf) * 0x10 + zoom;
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);

    cKWRefPtr<cSite> site = StartSite();
    cIVYRModelDrawable* drawable = site->GetDrawable();
    EXPECT_EQ(scene.held, std::set<cIVYRModelDrawable*>{drawable});
    EXPECT_EQ(site->GetMaterialKey(), 0x30u);
    EXPECT_EQ(drawable->GetPassFlags(), cSite::kScaffoldPassFlags);
    void* raw = nullptr;
    ASSERT_TRUE(
        static_cast<cIVYROccupant*>(site.get())->QueryInterface(kVYRModelDrawableIID, &raw));
    EXPECT_EQ(raw, drawable);
    drawable->Release();
    Float32 box[6], minimum[3], maximum[3];
    drawable->GetWorldBounds(box);
    site->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(std::vector<Float32>(box, box + 6),
              (std::vector<Float32>{minimum[0], minimum[1], minimum[2], maximum[0], maximum[1],
                                    maximum[2]}));

    // Rotation 2 draws walls 1, 2, 0, 3 with the first four sets in order, then the plate, the
    // planks and the posts without a texture.
    cArrayDrawDriver driver;
    driver.mode.textureUnits = 1;
    cFacingLighting lighting;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetSceneLighting(&lighting);
    context.Init();
    context.zoom = 3;
    context.rotation = 2;
    driver.draws.clear();
    EXPECT_TRUE(drawable->Draw(context, 0));
    const cSite::sScaffold* scaffold = site->GetScaffold();
    ASSERT_NE(scaffold, nullptr);
    const std::vector<sArrayDraw> expected = {
        {0x33, scaffold->walls[1], 2, 4}, {0x23, scaffold->walls[2], 2, 4},
        {0x13, scaffold->walls[0], 2, 4}, {0x23, scaffold->walls[3], 2, 4},
        {0x53, scaffold->plate, 2, 4},    {0x43, scaffold->planks, 2, 16},
        {0, scaffold->posts, 1, 80}};
    std::vector<sArrayDraw> draws = driver.draws;
    if (site->GetCraneColumn())
    {
        ASSERT_EQ(draws.size(), expected.size() + 1);
        EXPECT_EQ(draws.back(), (sArrayDraw{0, site->GetCraneColumn()->data(), 1, 16}));
        draws.pop_back();
    }
    EXPECT_EQ(draws, expected);
    // The posts were lit on the first draw: each post's second face looks toward +z.
    EXPECT_EQ(scaffold->posts[0].r, 100);
    EXPECT_EQ(scaffold->posts[4].r, 60);
    EXPECT_EQ(scaffold->posts[4].a, 0xff);
    driver.draws.clear();
    EXPECT_TRUE(drawable->Draw(context, 1));
    EXPECT_TRUE(driver.draws.empty()) << "one pass";

    // The view filter takes the site out of the draw list and puts it back.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
    cKWRefPtr<cIVYROccupantFilter> none(new cVYROccupantTypeFilter(0x1234));
    message->SetObject(2, none.get());
    site->DoMessage(message);
    EXPECT_TRUE(scene.held.empty());
    message->SetObject(2, nullptr);
    site->DoMessage(message);
    EXPECT_EQ(scene.held.size(), 1u);

    // A site begun under a view filter that leaves it out is not drawn.
    scene.viewFilter = none.get();
    cKWRefPtr<cSite> hidden = StartSite();
    EXPECT_FALSE(hidden->TestFlags(kVYROccupantFlagShown));
    EXPECT_EQ(scene.held.count(hidden->GetDrawable()), 0u);
    hidden->Shutdown();
    scene.viewFilter = nullptr;

    // Finishing leaves the draw list and gives the textures back.
    for (Uint32 day = 1000; day < 1100 && lot->GetState() != 3; ++day)
        site->AdvanceToDay(day);
    EXPECT_EQ(lot->GetState(), 3);
    EXPECT_TRUE(scene.held.empty());
    EXPECT_EQ(site->GetScaffoldTexture(0, 0), nullptr);
    EXPECT_EQ(site->GetMaterialKey(), 0u);
    VYRSetCurrent3DRender(nullptr);
    frameWork.RemoveSystemService(textures);
}

TEST_F(ConstructionOccupant, AScaffoldWithoutItsTexturesStillDraws)
{
    // Without the texture service the key is 0 and the scaffold is still drawn.
    cKWRefPtr<cSite> site = StartSite();
    EXPECT_EQ(site->GetMaterialKey(), 0u);
    EXPECT_EQ(site->GetScaffoldTexture(0, 0), nullptr);
    EXPECT_EQ(site->GetScaffoldTexture(cSite::kScaffoldTextureSets, 0), nullptr);
    EXPECT_EQ(site->GetScaffoldTexture(0, cSite::kZoomLevels), nullptr);
    cArrayDrawDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    context.zoom = 9; // past the last level: the last level's textures
    EXPECT_TRUE(site->GetDrawable()->Draw(context, 0));
    EXPECT_GE(driver.draws.size(), 7u);
    site->Shutdown();
}

namespace
{

// Also keeps the vertices of each indexed draw.
class cModelDrawDriver : public cArrayDrawDriver
{
public:
    void DrawElements(Uint32, Sint32, Uint32, const void*) override { indexed.push_back(array); }
    std::vector<const void*> indexed;
};

// Sites whose crane of size 0 is a generated model with its jib from x = -1 to 3, found by the
// resource manager under the crane's key; the other two sizes have no model.
class ConstructionCraneModel : public ConstructionOccupant
{
protected:
    void SetUp() override
    {
        ConstructionOccupant::SetUp();
        rig = std::make_unique<cModelReadRig>();
        bool read = false;
        model = rig->Read(TestSquareModel(), read);
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(read);
        model->SetKey(kCraneKey);
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        ASSERT_TRUE(resources->AddResourceWithKey(kCraneKey,
                                                  static_cast<cIKWPersistResource*>(model.get())));
        cSite::ReadSharedValues();
    }
    void TearDown() override
    {
        frameWork.RemoveSystemService(resources);
        cSite::ReadSharedValues();
        resources.Reset();
        model.Reset();
        rig.reset();
        KWSetFrameWork(&frameWork);
        ConstructionOccupant::TearDown();
    }
    static cVYRModelTransform Placement(const cVYRModelInstance& crane)
    {
        cVYRModelTransform transform;
        crane.GetTransform(transform);
        return transform;
    }

    const cKWPersistResourceKey kCraneKey{kVYRModelResourceType, 0xbadb57f1, 0x1c210000};
    std::unique_ptr<cModelReadRig> rig;
    cKWRefPtr<cVYRModelResource> model;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
};

} // namespace

TEST_F(ConstructionCraneModel, TheModelsGiveTheCraneSizes)
{
    const cSite::cCraneSizes& sizes = cSite::GetCraneSizes();
    EXPECT_FLOAT_EQ(sizes[0].length, 4.0f);
    EXPECT_FLOAT_EQ(sizes[0].longArm, 3.0f);
    EXPECT_FLOAT_EQ(sizes[0].shortArm, 1.0f);
    EXPECT_EQ(sizes[1].length, 0.0f) << "a size whose model does not load is never chosen";
    EXPECT_EQ(sizes[2].length, 0.0f);

    // A model without vertices has an empty box: no size either.
    sTestModel empty = TestSquareModel();
    empty.vertexBuffers[0].positions.clear();
    empty.indexBuffers[0].indices.clear();
    empty.primitiveLists[0].clear();
    KWSetFrameWork(&rig->frameWork);
    bool read = false;
    const cKWRefPtr<cVYRModelResource> hollow = rig->Read(empty, read);
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(read);
    const cKWPersistResourceKey second{kVYRModelResourceType, 0xbadb57f1, 0x1c220000};
    hollow->SetKey(second);
    ASSERT_TRUE(
        resources->AddResourceWithKey(second, static_cast<cIKWPersistResource*>(hollow.get())));
    cSite::ReadSharedValues();
    EXPECT_EQ(cSite::GetCraneSizes()[1].length, 0.0f);
    EXPECT_FLOAT_EQ(cSite::GetCraneSizes()[0].length, 4.0f);
    resources->RemoveResource(second);
}

TEST_F(ConstructionCraneModel, ALoadedCraneStandsRisesSwingsAndDrawsWithTheSite)
{
    sSiteRecord fields;
    fields.crane = true;
    fields.craneSize = 0;
    fields.cranePosition[0] = 40.0f;
    fields.cranePosition[2] = 50.0f;
    cKWRefPtr<cSite> site = LoadRecord(fields);
    ASSERT_TRUE(site);
    // As the city does with what it loads; the shutdown then lets the crane, which holds the
    // site as its owner, go.
    ASSERT_TRUE(site->Init());
    site->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
    const cVYRModelInstance* crane = site->GetCraneInstance();
    ASSERT_NE(crane, nullptr);
    EXPECT_EQ(crane->GetOwner(),
              static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(site.get())));

    // It stands at the saved place with its foot on the column's top, turned to where the saved
    // swing ended (a target of 0: half a turn from the model's own heading).
    cVYRModelTransform placed = Placement(*crane);
    EXPECT_EQ(placed.translation[0], 40.0f);
    EXPECT_EQ(placed.translation[2], 50.0f);
    ASSERT_NE(site->GetCraneColumn(), nullptr);
    EXPECT_EQ(placed.translation[1], (*site->GetCraneColumn())[1].y);
    EXPECT_EQ(placed.kind & 5, 5);
    EXPECT_NEAR(placed.rotation[0][0], -1.0f, 1e-6f);
    EXPECT_NEAR(placed.rotation[2][2], -1.0f, 1e-6f);
    EXPECT_EQ(placed.rotation[1][1], 1.0f);

    // The saved second pause ends at once and picks a swing; half of it later the jib has eased
    // half way.
    site->Animate(1);
    const cSite::sCraneSwing swing = site->GetCraneSwing();
    ASSERT_EQ(swing.state, 0);
    ASSERT_GT(swing.period, 1u);
    site->Animate(swing.period / 2);
    const Float32 s = static_cast<Float32>(site->GetCraneSwing().timer) / swing.period;
    const Float32 angle = swing.previous + (swing.target - swing.previous) * (3 - 2 * s) * s * s;
    const Float32 a = angle + std::numbers::pi_v<Float32>;
    const cVYRModelTransform turned = Placement(*crane);
    // The model's x axis turns to (cos a, -sin a) on the ground, so the jib along -x points at
    // (cos angle, -sin angle), where the placement's ranges expect it.
    EXPECT_NEAR(turned.rotation[0][0], std::cos(a), 1e-5f);
    EXPECT_NEAR(turned.rotation[2][0], -std::sin(a), 1e-5f);
    EXPECT_NEAR(turned.rotation[0][2], std::sin(a), 1e-5f);
    EXPECT_EQ(turned.translation[1], (*site->GetCraneColumn())[1].y) << "the height stays";

    // The ticks turn it at the city's pace: not at all while the game is paused, half as fast
    // again at a time scale of 1.5.
    const auto tick = [&](Uint32 microseconds)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
        message->SetData(2, microseconds);
        site->DoMessage(message.get());
    };
    const Uint32 timer = site->GetCraneSwing().timer;
    ASSERT_LT(timer + 30, swing.period) << "the swing goes on through the ticks";
    simulator.timeScale = 0.0f;
    tick(20000);
    tick(20000);
    EXPECT_EQ(site->GetCraneSwing().timer, timer) << "paused";
    EXPECT_EQ(Placement(*crane).rotation[0][0], turned.rotation[0][0]) << "paused";
    simulator.timeScale = 1.5f;
    tick(20999);
    EXPECT_EQ(site->GetCraneSwing().timer, timer + 30) << "whole milliseconds of the tick, scaled";
    EXPECT_NE(Placement(*crane).rotation[0][0], turned.rotation[0][0]);
    simulator.timeScale = 1.0f;

    // Drawn after the scaffold and its column.
    cModelDrawDriver driver;
    driver.mode.textureUnits = 1;
    cFacingLighting lighting;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetSceneLighting(&lighting);
    context.Init();
    EXPECT_TRUE(site->GetDrawable()->Draw(context, 0));
    const cVYRModelGeometry* geometry = dynamic_cast<const cVYRModelGeometry*>(crane->GetModel());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(driver.indexed,
              std::vector<const void*>{geometry->GetPart(0)->vertices->data.data()});

    site->Shutdown();
    EXPECT_EQ(site->GetCraneInstance(), nullptr);
}

namespace
{

// Sites whose cranes come from the data set's art file through the resource manager and the
// model factory the game registers, on a building of the data set's tall size: 24 across and 24
// high, in the middle of its lot.
class ConstructionCraneDataSet : public ConstructionOccupant
{
protected:
    // The data builder sets and clears the framework while it reads layouts back.
    static void SetUpTestSuite() { RepoDataSetFailure(); }

    void SetUp() override
    {
        ConstructionOccupant::SetUp();
        ASSERT_EQ(RepoDataSetFailure(), "");
        rig = std::make_unique<cModelReadRig>();
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(rig->materials));
        ASSERT_TRUE(frameWork.AddSystemService(rig->textures));
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        art = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(art->InitDefault());
        ASSERT_TRUE(
            art->SetPath(cPXString((RepoDataSetFolder() / "Varnholt Art.dat").string().c_str())));
        ASSERT_TRUE(art->Open(true, false));
        ASSERT_TRUE(resources->AddSegment(art));
        ASSERT_TRUE(resources->RegisterFactory(kVYRModelResourceFactoryID, kVYRModelResourceType,
                                               rig->factory));
        cSite::ReadSharedValues();
    }
    void TearDown() override
    {
        frameWork.RemoveSystemService(resources);
        cSite::ReadSharedValues();
        frameWork.RemoveSystemService(rig->textures);
        frameWork.RemoveSystemService(rig->materials);
        resources.Reset();
        art.Reset();
        rig.reset();
        KWSetFrameWork(&frameWork);
        ConstructionOccupant::TearDown();
    }

    // The building stands 24 x 24 x 24 in the middle of the lot given by its cells, and asks for
    // its crane in the mode.
    void Build(Uint8 cells, Uint8 craneMode)
    {
        occupants->RemoveOccupant(building, true, 0);
        lot = new cVYRLot(2, 2, cells, cells, 0);
        lot->SetBuildingTypeId(7);
        building = static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
        const Float32 middle = 32.0f + 8.0f * cells;
        const Float32 minimum[3] = {middle - 12, 0, middle - 12};
        const Float32 maximum[3] = {middle + 12, 24, middle + 12};
        building->SetBoundingBox(minimum, maximum);
        building->Init();
        ASSERT_TRUE(SetPropertyUint8(building->GetOccupant()->GetPropertyHolder(),
                                     kVYRBuildingCraneModeProperty, craneMode));
        occupants->InsertOccupant(building, 0);
    }

    // Where a point of the crane model lands in the world, as the model's pose puts it.
    static std::array<Float32, 3> World(const cVYRModelInstance& crane,
                                        const std::array<Float32, 3>& local)
    {
        cVYRModelTransform placed;
        crane.GetTransform(placed);
        std::array<Float32, 3> world{};
        for (int r = 0; r < 3; ++r)
            world[r] = placed.scale *
                           (placed.rotation[r][0] * local[0] + placed.rotation[r][1] * local[1] +
                            placed.rotation[r][2] * local[2]) +
                       placed.translation[r];
        return world;
    }

    std::unique_ptr<cModelReadRig> rig;
    cKWRefPtr<cKWDBSegmentPackedFile> art;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
};

} // namespace

// The three cranes the data set ships measure as the sites choose them: largest first, each with
// a jib longer than its counter-jib, and the smallest short enough to stand on a building of two
// by two cells.
TEST_F(ConstructionCraneDataSet, TheDataSetsCranesGiveEverySizeLargestFirst)
{
    const cSite::cCraneSizes& sizes = cSite::GetCraneSizes();
    for (Uint32 size = 0; size < cSite::kCraneSizes; ++size)
    {
        SCOPED_TRACE(size);
        EXPECT_GT(sizes[size].length, 0.0f);
        EXPECT_FLOAT_EQ(sizes[size].longArm + sizes[size].shortArm, sizes[size].length)
            << "the mast stands between the arms";
        EXPECT_GT(sizes[size].longArm, 2.0f * sizes[size].shortArm);
        if (size > 0)
            EXPECT_LT(sizes[size].length, sizes[size - 1].length);
    }
    EXPECT_LT(sizes[cSite::kCraneSizes - 1].length, 24.0f);
}

// Wherever a site puts its crane, its jib swings over the lot: at each end of the swing the
// jib's tip stays inside the lot and on the building's side of the mast. Beside the building the
// random side covers all four strips over the runs; on it, both ends of each axis.
TEST_F(ConstructionCraneDataSet, TheJibSwingsOverTheLotFromEveryPlace)
{
    const cSite::cCraneSizes& sizes = cSite::GetCraneSizes();
    const struct
    {
        const char* name;
        Uint8 cells;
        Uint8 mode;
    } cases[] = {{"beside the building on a lot of 4 x 4", 4, 1},
                 {"on the building on a lot of 2 x 2", 2, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(c.cells, c.mode);
        const Float32 lotMin = 32.0f;
        const Float32 lotMax = 32.0f + 16.0f * c.cells;
        const Float32 middle = (lotMin + lotMax) / 2;
        std::set<std::pair<int, int>> directions;
        for (int run = 0; run < 60; ++run)
        {
            cKWRefPtr<cSite> site = StartSite();
            ASSERT_TRUE(site->HasCrane());
            const cVYRModelInstance* crane = site->GetCraneInstance();
            ASSERT_NE(crane, nullptr);
            cVYRModelTransform placed;
            crane->GetTransform(placed);
            const Float32 x = placed.translation[0];
            const Float32 z = placed.translation[2];
            // The side of the building the mast stands on.
            const int sideX =
                std::abs(x - middle) > std::abs(z - middle) ? (x < middle ? -1 : 1) : 0;
            const int sideZ = sideX == 0 ? (z < middle ? -1 : 1) : 0;
            directions.insert({sideX, sideZ});
            Float32 reach = 0.0f;
            for (Uint32 size = 0; size < cSite::kCraneSizes; ++size)
            {
                Float32 box[6] = {1, 1, 1, 0, 0, 0};
                crane->GetBoundingBox(box);
                if (box[3] - box[0] == sizes[size].length)
                    reach = sizes[size].longArm;
            }
            ASSERT_GT(reach, 0.0f);
            // Turned to the swing's minimum by the start, then eased almost to the first
            // swing's target, strictly inside the range.
            const auto expectOverLot = [&](const char* when, bool across)
            {
                const std::array<Float32, 3> tip = World(*crane, {-reach, 0, 0});
                EXPECT_GE(tip[0], lotMin - 0.05f) << when;
                EXPECT_LE(tip[0], lotMax + 0.05f) << when;
                EXPECT_GE(tip[2], lotMin - 0.05f) << when;
                EXPECT_LE(tip[2], lotMax + 0.05f) << when;
                // Towards the building's middle, not away from it; at the end of a half-turn
                // range it may point along the building's side.
                const Float32 towards = (tip[0] - x) * (middle - x) + (tip[2] - z) * (middle - z);
                if (across)
                    EXPECT_GT(towards, 0.0f) << when << " from " << x << ", " << z;
                else
                    EXPECT_GE(towards, -0.05f * reach) << when << " from " << x << ", " << z;
            };
            expectOverLot("at the start", false);
            site->Animate(1);
            const cSite::sCraneSwing swing = site->GetCraneSwing();
            ASSERT_EQ(swing.state, 0);
            if (swing.period > 2)
            {
                site->Animate(swing.period - 2);
                expectOverLot("after a swing", true);
            }
            site->Shutdown();
        }
        EXPECT_EQ(directions.size(), c.mode == 1 ? 4u : 2u);
    }
}
