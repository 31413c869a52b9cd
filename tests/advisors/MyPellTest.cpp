#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellResidenceFilter.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRPylonOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPixelFormat.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellAutomataStandIns.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/automata/AutomataControllerManagerDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
// The single advice is triggered by the Lua global veto, which starts out false. A test that sets
// it to true makes the avatar refuse its next home. Advisor and advice share type 40, which ties
// them together.
const char* const kPellScript =
    "game = {} veto = false"
    " advisors = { {id = 0x40, advice_type = 40, caption = 'Resident', name = 'Ann'} }"
    " advices = { {type = 40, guid = 0x501, class_id = 0x8a09f5f4, title = 't',"
    "  command = 0x6a47e79b, trigger = 'veto'} }";

// The avatar with its state in the test's hands.
class cTestPell : public cVYRMyPell
{
public:
    using cVYRMyPell::GetJobLot;
    using cVYRMyPell::LifeTimer;
    using cVYRMyPell::SetEducation;
    using cVYRMyPell::SetJobBuilding;
    using cVYRMyPell::SetQuotients;
    using cVYRMyPell::SetState;
    using cVYRMyPell::SetWealth;
};

// Makes every prop asked for and notes the ones taken away.
class cPellProps final : public cVYRPropManager
{
public:
    // Hands the new prop out with a reference already added on the caller's behalf. The instance
    // is noted even though the prop itself carries nothing of the key.
    bool CreateProp(const cKWPersistResourceKey& key, cIVYRPropOccupant** out) override
    {
        made.push_back(key.instance);
        *out = new cVYRPropOccupant();
        (*out)->AddRef();
        return true;
    }
    bool RemoveProp(cIVYROccupant* occupant) override
    {
        // A bare pointer without a reference: it serves for comparison only, and a test that
        // compares it has to keep the prop alive itself.
        removed.push_back(occupant);
        return true;
    }
    std::vector<Uint32> made;
    std::vector<cIVYROccupant*> removed;
};

// Notes the named controllers it is asked to place.
class cPellControllers : public cStandIn<cAutomataControllerManagerDefaults>
{
public:
    bool AddAttractor(const char*, cIVYROccupant*, const Float32 (&)[3]) override { return false; }
    void RemoveAttractors(cIVYROccupant*) override {}
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant* occupant, const char* name,
                                                    const Float32* position) override
    {
        // Notes the request and still returns null, so the avatar has to manage without a
        // controller. The position may be null; then the values in at stay as they were, and their
        // start of -1 shows that no position ever came.
        names.push_back(name);
        atOccupant = occupant != nullptr;
        if (position)
            std::copy(position, position + 3, at);
        return nullptr;
    }
    bool DetachControllerByName(cIVYROccupant*, const char*) override { return false; }
    cIVYRAutomataController* FindAttractor(cIVYROccupant*, Float32 (&)[3], Float32&,
                                           Float32&) override
    {
        return nullptr;
    }
    std::vector<std::string> names;
    bool atOccupant = false;
    Float32 at[3] = {-1.0f, -1.0f, -1.0f};
};

class cPellClock : public cStandIn<c24HourClockDefaults>
{
public:
    // Answers for the clock interface alone, with a reference added for the caller. Even the base
    // interface is refused here.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYR24HourClockIID)
            return false;
        *out = static_cast<cIVYR24HourClock*>(this);
        AddRef();
        return true;
    }
    Uint32 GetHour() const override { return hour; }
    Uint32 GetMinute() const override { return 0; }
    // Noon unless a test sets it; the commute test walks through the day with it.
    Uint32 hour = 12;
};

// The avatar's record laid out as a given version wrote it, from the fields the tests set.
class cPellRecordWriter : public cKWRefCountOf<cIKWSerializableObject>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWSerializableObjectIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWSerializableObject*>(this);
        AddRef();
        return true;
    }
    Uint32 GetClassID() const override { return 0x7e5a0155; }
    bool Read(cIKWReadStream&) override { return false; }
    // The order of the writes is the format: a field moved or left out shifts whatever follows. A
    // record of state 0 holds just version, state and the advisor base. Otherwise the common
    // fields come first and the version decides what is added: version 10 adds nothing, 11 adds
    // five numbers, and 12 adds the dispatch, a timer and a bool as well.
    bool Write(cIKWWriteStream& stream) override
    {
        stream.WriteUint16(version);
        stream.WriteUint8(state);
        if (state != 0)
        {
            stream.WriteUint8(5);
            VYRWriteObjectRef(stream, nullptr);
            stream.WriteUint32(3);
            stream.WriteUint32(4);
            VYRWriteObjectRef(stream, nullptr);
            // The first two numbers are the job's position in the region, (1, 2). The test of the
            // saved job in another city places its regional city there.
            const Sint32 job[4] = {1, 2, 3, 4};
            VYRWriteSint32x4(stream, job);
            stream.WriteUint32(9);
            const Uint32 key[3] = {7, 8, 9};
            VYRWriteUint32x3(stream, key);
            stream.WriteUint8(2);
            stream.WriteUint16(3);
            stream.WriteUint8(4);
            VYRWriteBool(stream, false);
            stream.WriteString(cPXString("Second"));
            stream.WriteUint8(33);
            stream.WriteUint8(6);
            stream.WriteUint32(0x77);
            stream.WriteString(cPXString("face.png"));
            stream.WriteUint32(11);
            VYRWriteBool(stream, true);
            stream.WriteUint32(12);
            const Float32 position[3] = {1.0f, 2.0f, 3.0f};
            VYRWriteTriple(stream, position);
            const Float32 history[6] = {1, 2, 3, 4, 5, 6};
            // The histories have six entries, so 0 to 5 are good indices. Both indices are fields
            // of the writer so that a test can write one outside that range.
            stream.WriteUint8(eqIndex);
            stream.WriteFloat32(0.5f);
            VYRWriteFloat6(stream, history);
            stream.WriteUint8(hqIndex);
            stream.WriteFloat32(0.25f);
            VYRWriteFloat6(stream, history);
            // Versions 11 to 14 carry five numbers here that later versions no longer have. From
            // 15 on the two model keys stand in this place, so a reader must pick one layout or
            // the other and never both.
            if (version >= 11 && version <= 14)
                for (int i = 0; i < 5; ++i)
                    stream.WriteSint32(-1);
            if (version >= 15)
            {
                const Uint32 pedestrian[3] = {0x11, 0x12, 0x13};
                const Uint32 car[3] = {0x21, 0x22, 0x23};
                VYRWriteUint32x3(stream, pedestrian);
                VYRWriteUint32x3(stream, car);
            }
            if (version >= 17)
            {
                // The car's value comes first, unlike the keys above, where the pedestrian leads.
                // The version test reads 40 back as the car's value from GetModelValue(true).
                stream.WriteSint32(40);
                stream.WriteSint32(41);
            }
            // Version 12 alone holds the dispatch's bytes inline, which are read into the dispatch
            // the avatar already has. Later versions hold an object reference, from which the
            // reader gets a dispatch of its own.
            if (version == 12)
                dispatch->Write(stream);
            else if (version >= 13)
                VYRWriteObjectRef(stream, static_cast<cIVYRMyPellDispatch*>(dispatch.get()));
            if (version >= 12)
            {
                const cPXTimer timer(cPXTimer::kSeconds);
                VYRWriteTimer(stream, timer);
                VYRWriteBool(stream, false);
            }
            // This bool comes back as IsPylonActive. Records before version 14 lack it and read as
            // false.
            if (version >= 14)
                VYRWriteBool(stream, true);
            if (version >= 16)
                stream.WriteSint32(321);
        }
        // The advisor part closes the record in every state, including 0. A fresh advisor is
        // enough, as the tests compare none of its fields.
        cKWRefPtr<cVYRAdvisor> base(new cVYRAdvisor());
        return base->Write(stream);
    }

    Uint16 version = 17;
    Uint8 state = 3;
    Uint8 eqIndex = 2;
    Uint8 hqIndex = 5;
    cKWRefPtr<cVYRMyPellDispatch> dispatch{new cVYRMyPellDispatch()};
};

class MyPellTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        ASSERT_TRUE(Run(kPellScript));
        MakeSystem();
        // The subsystems are entered before the city is made current, and the cache is filled
        // after that. The avatar's Init comes last, so that it meets a city that is complete.
        city.subsystems.push_back({kVYRSubsystem24HourClock, &clock});
        city.subsystems.push_back({kVYRSubsystemBuildingDevelopmentSimulator, &types});
        SetVYRCity(&city);
        CacheCitySubsystems();
        pell = new cTestPell();
        ASSERT_TRUE(pell->Init(1));
    }
    void TearDown() override
    {
        // Teardown also runs after a fatal failure in SetUp, when there may be no avatar yet. One
        // test has already shut its avatar down, so this can be a second call.
        if (pell)
            pell->Shutdown();
        pell = nullptr;
        // As the next city's avatar does: the old table, and the objects it gave the scripts,
        // go with the advisor system's last collection.
        Run("mypell = nil");
        ClearVYRCity(&city);
        ClearCitySubsystemCache();
        cAdvisorFixture::TearDown();
    }
    // The city with these subsystems added, or without the last count of them.
    void Add(std::initializer_list<std::pair<eVYRCitySubsystem, cIVYRCitySubsystem*>> added)
    {
        // The cache has to be filled again after every change of the list, or the avatar would go
        // on using what was cached before.
        city.subsystems.insert(city.subsystems.end(), added);
        CacheCitySubsystems();
    }
    void Drop(size_t count)
    {
        city.subsystems.resize(city.subsystems.size() - count);
        CacheCitySubsystems();
    }
    void Notify(Uint32 id)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kNotificationMessageTypeID));
        // Slot 1 holds the notification's id. Slots 2 and 3 stay unset here; tests of state and
        // flag changes build their own message to fill them with the old and the new value.
        message->SetData(1, id);
        pell->DoMessage(message.get());
    }
    cKWRefPtr<cVYRBuildingOccupant> MakeBuilding(Float32 x, Float32 z)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetPosition(x, 0.0f, z);
        // Purpose 1 is the one that passes as a residence, and Finish makes the building complete.
        // Buildings that serve as workplaces are made in the same way, because a job given
        // directly is not checked for its purpose.
        types.Finish(*building, 1);
        return building;
    }
    cIVYRBuildingOccupant* AsBuilding(cVYRBuildingOccupant* building)
    {
        return static_cast<cIVYRBuildingOccupant*>(building);
    }
    // Puts the avatar in the state with a home whose place the dispatch also knows.
    void MoveInAt(MyPellState state)
    {
        // Makes a new building on every call, because moving into the current home is refused.
        // That lets a loop call this again and again. The state is set last, as MoveInto leaves
        // the avatar in the moved-in state.
        home = MakeBuilding(40.0f, 40.0f);
        ASSERT_TRUE(pell->MoveInto(AsBuilding(home.get())));
        cVYRMyPellPlace place;
        place.SetOccupant(home->GetOccupant());
        ASSERT_TRUE(pell->GetDispatch()->SetHome(place));
        pell->SetState(state);
    }

    cPellTestCity city;
    cPellClock clock;
    cPellBuildingTypes types;
    cKWRefPtr<cTestPell> pell;
    cKWRefPtr<cVYRBuildingOccupant> home;
};

TEST_F(MyPellTest, EverySubObjectAnswersTheSameInterfaces)
{
    const Uint32 ids[] = {kVYRMyPellIID,  kVYRMyPellSubjectIID,     kKWMessageTargetIID,
                          kVYRAdvisorIID, kKWSerializableObjectIID, kKWUnknownIID};
    // The first pass keeps the pointer given for each id as the reference for later answers. Every
    // successful query adds a reference, so a Release follows each one to keep the count level.
    std::vector<void*> first;
    for (const Uint32 id : ids)
    {
        void* out = nullptr;
        ASSERT_TRUE(pell->QueryInterface(id, &out)) << std::hex << id;
        first.push_back(out);
        static_cast<cIKWUnknown*>(static_cast<cIVYRMyPell*>(pell.get()))->Release();
    }
    // The base interface's id stands last in the list, so its pointer is the last one collected.
    EXPECT_EQ(first.back(), static_cast<void*>(static_cast<cIVYRMyPellSubject*>(pell.get())))
        << "the base interface is the primary one";
    for (const Uint32 via : ids)
    {
        void* raw = nullptr;
        ASSERT_TRUE(pell->QueryInterface(via, &raw));
        cKWRefPtr<cIKWUnknown> object;
        object = static_cast<cIKWUnknown*>(static_cast<cIVYRMyPellSubject*>(pell.get()));
        for (size_t i = 0; i < std::size(ids); ++i)
        {
            void* out = nullptr;
            ASSERT_TRUE(object->QueryInterface(ids[i], &out));
            EXPECT_EQ(out, first[i]);
            object->Release();
        }
        pell->Release();
    }
    void* none = &none;
    EXPECT_FALSE(pell->QueryInterface(0x12345678, &none));
    EXPECT_EQ(pell->GetClassID(), 0x4a1dbbbfu);
}

TEST_F(MyPellTest, MoveIntoTakesANewHomeAndTheVetoRestoresTheOld)
{
    const cKWRefPtr<cVYRBuildingOccupant> first = MakeBuilding(16.0f, 16.0f);
    ASSERT_TRUE(pell->MoveInto(AsBuilding(first.get())));
    EXPECT_EQ(pell->GetHomeBuilding(), AsBuilding(first.get()));
    EXPECT_EQ(pell->GetState(), kMyPellStateMovedIn);
    EXPECT_FALSE(pell->MoveInto(AsBuilding(first.get()))) << "the current home";

    // Makes the script's advice fire at the next move. The state is then changed from moved-in to
    // at home, because a move sets moved-in; only so does the check below show that the old state
    // came back and was not simply left.
    ASSERT_TRUE(Run("veto = true"));
    const cKWRefPtr<cVYRBuildingOccupant> second = MakeBuilding(32.0f, 32.0f);
    pell->SetState(kMyPellStateAtHome);
    EXPECT_FALSE(pell->MoveInto(AsBuilding(second.get())));
    EXPECT_EQ(pell->GetHomeBuilding(), AsBuilding(first.get()));
    EXPECT_EQ(pell->GetState(), kMyPellStateAtHome);
}

TEST_F(MyPellTest, ResidencesAreFinishedHomesOnLotsNotYetAbandoned)
{
    cPellLots lots;
    Add({{kVYRSubsystemLotManager, &lots}});
    const cKWRefPtr<cVYRBuildingOccupant> building = MakeBuilding(16.0f, 16.0f);
    // Condition 3 still passes and 4 does not, and a completion of 0.9 is not finished. Purposes 2
    // and 0 pass the plain filter and fail only where a residence is required. CanMoveInto follows
    // the strict filter when its second argument is true; when it is false even the unfinished and
    // the abandoned building is accepted.
    const struct
    {
        Uint32 purpose;
        Float32 completion;
        Uint8 condition;
        bool filtered;
        bool required;
    } cases[] = {
        {1, 1.0f, 0, true, true},   {1, 1.0f, 3, true, true},  {1, 1.0f, 4, false, false},
        {1, 0.9f, 0, false, false}, {2, 1.0f, 0, true, false}, {0, 1.0f, 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "purpose " << c.purpose << " completion " << c.completion
                                        << " condition " << int(c.condition));
        types.Finish(*building, c.purpose);
        building->SetCompletion(c.completion);
        lots.lot->SetCondition(c.condition);
        cVYRMyPellResidenceFilter any(false);
        cVYRMyPellResidenceFilter homes(true);
        EXPECT_EQ(any.IsOccupantIncluded(building->GetOccupant()), c.filtered);
        EXPECT_EQ(homes.IsOccupantIncluded(building->GetOccupant()), c.required);
        EXPECT_EQ(pell->CanMoveInto(AsBuilding(building.get()), true, false), c.required);
        EXPECT_TRUE(pell->CanMoveInto(AsBuilding(building.get()), false, false));
    }
    // Without a lot manager only the building is looked at.
    Drop(1);
    types.Finish(*building, 1);
    EXPECT_TRUE(pell->CanMoveInto(AsBuilding(building.get()), true, false));
}

TEST_F(MyPellTest, MovingInTakesTheWealthOfTheHomesLot)
{
    cPellLots lots;
    Add({{kVYRSubsystemLotManager, &lots}});
    const cKWRefPtr<cVYRBuildingOccupant> first = MakeBuilding(16.0f, 16.0f);
    pell->SetWealth(1);
    lots.shown->level = 3;
    EXPECT_FALSE(pell->CanMoveInto(AsBuilding(first.get()), false, true)) << "other wealth";
    EXPECT_TRUE(pell->CanMoveInto(AsBuilding(first.get()), false, false));
    ASSERT_TRUE(pell->MoveInto(AsBuilding(first.get())));
    EXPECT_EQ(pell->GetWealth(), 3u);
    const cKWRefPtr<cVYRBuildingOccupant> second = MakeBuilding(32.0f, 32.0f);
    EXPECT_TRUE(pell->CanMoveInto(AsBuilding(second.get()), false, true)) << "same wealth";

    // Without a home lot the avatar keeps its wealth.
    Drop(1);
    ASSERT_TRUE(pell->MoveInto(AsBuilding(second.get())));
    EXPECT_EQ(pell->GetWealth(), 3u);
}

TEST_F(MyPellTest, ANewAvatarTakesAgeWealthAndQuotientsOfItsHome)
{
    cPellLots lots;
    cPellResidents residents;
    // One cell of the grid stands for one city cell, so an age can be put exactly on the anchor of
    // the home's lot. The residents' first figure is read as education and the second as health.
    // Newcomers' ages are listed by wealth, hence index 3 for a lot of level 3.
    cKWRefPtr<cVYRZurGridUint8> ages(new cVYRZurGridUint8());
    ages->Init();
    ages->SetCellSize(1);
    residents.ages = ages.get();
    residents.first = 120.0f;
    residents.second = 75.0f;
    residents.newcomerAges[3] = 21;
    Add({{kVYRSubsystemLotManager, &lots}, {kVYRSubsystemResidentialSimulator, &residents}});
    lots.shown->level = 3;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    lots.shown->GetAnchor(cellX, cellZ);
    // The age at the home cell counts, but no resident is younger than 18.
    for (const auto& [gridAge, age] : {std::pair<Uint8, Uint8>{40, 40}, {12, 18}})
    {
        SCOPED_TRACE(int(gridAge));
        // Only an avatar that is not yet there takes its figures from the home, so the second
        // round has to empty the state again. A grid age of 40 is taken as it is, and 12 is lifted
        // to 18.
        pell->SetState(kMyPellStateNone);
        ages->SetCellValue(cellX, cellZ, gridAge);
        ASSERT_TRUE(pell->SetHomeBuilding(AsBuilding(MakeBuilding(16.0f, 16.0f).get())));
        EXPECT_EQ(pell->GetAge(), age);
        EXPECT_EQ(pell->GetWealth(), 3u);
        EXPECT_EQ(residents.asked, 3u) << "quotients for the home's wealth";
        EXPECT_FLOAT_EQ(pell->GetEducation(), 120.0f);
        EXPECT_FLOAT_EQ(pell->GetHealth(), 75.0f);
    }
    // The next generation starts at the newcomers' age for the wealth.
    ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a495f7f));
    EXPECT_EQ(pell->GetAge(), 21);
    Drop(2);
}

TEST_F(MyPellTest, AShownNameLabelMovesOverTheNewHome)
{
    cVYRViewTransform view;
    view.cosYaw = view.cosPitch = view.scaleX = view.scaleY = 1.0f;
    // The view transform is global and points at a local of this test. It is set to null at the
    // end, since it would dangle after that.
    VYRSetCurrentViewTransform(&view);
    const cKWRefPtr<cVYRBuildingOccupant> first = MakeBuilding(16.0f, 16.0f);
    const cKWRefPtr<cVYRBuildingOccupant> second = MakeBuilding(96.0f, 96.0f);
    const Float32 low[3] = {0.0f, 0.0f, 0.0f};
    const Float32 firstHigh[3] = {20.0f, 10.0f, 20.0f};
    const Float32 secondLow[3] = {80.0f, 0.0f, 80.0f};
    const Float32 secondHigh[3] = {120.0f, 40.0f, 120.0f};
    first->SetBoundingBox(low, firstHigh);
    second->SetBoundingBox(secondLow, secondHigh);
    ASSERT_TRUE(pell->MoveInto(AsBuilding(first.get())));
    ASSERT_TRUE(pell->ShowNameLabel());
    Sint32 x = 0;
    Sint32 y = 0;
    // With this view the label stands over the middle of the box, 5 above its top. The first box
    // runs from 0 to 20 and is 10 high: x is 10 and y is -(10 + 5) = -15. The second runs from 80
    // to 120 and is 40 high, which gives 100 and -45.
    pell->GetNameLabelPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, -15));
    ASSERT_TRUE(pell->MoveInto(AsBuilding(second.get())));
    pell->GetNameLabelPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, -45));
    EXPECT_TRUE(pell->IsNameLabelShown());
    VYRSetCurrentViewTransform(nullptr);
}

TEST_F(MyPellTest, CommuteStaysFollowTheHour)
{
    // From 8 to 17 o'clock the avatar stays until 17, counted in minutes: at 8 that is (17 - 8) *
    // 60 = 540, at 16 it is 60 and at 17 nothing is left. At any other hour the stay is 5, as the
    // cases on both sides of midnight show.
    const std::vector<std::pair<Uint32, Sint32>> cases = {
        {0, 5}, {7, 5}, {8, 540}, {16, 60}, {17, 0}, {18, 5}, {23, 5},
    };
    MoveInAt(kMyPellStateAtHome);
    for (const auto& [hour, stay] : cases)
    {
        clock.hour = hour;
        // GoToWork leaves the avatar on its way, so the next hour has to start from home again.
        pell->SetState(kMyPellStateAtHome);
        ASSERT_TRUE(pell->GoToWork());
        EXPECT_EQ(pell->GetState(), kMyPellStateToWork);
        const auto& queue = pell->GetDispatch()->GetDestinationQueue();
        ASSERT_EQ(queue.size(), 1u) << "the work place is the only destination";
        EXPECT_EQ(queue.front().stay, stay) << hour;
        EXPECT_TRUE(queue.front().seekWork);
    }
}

TEST_F(MyPellTest, CommuteDecisionsByState)
{
    struct sCase
    {
        MyPellState from;
        bool toWork;
        MyPellState to;
        size_t queued;
    };
    // A queued count of 0 means that the queue must be left alone. On its way home the avatar
    // turns to work, and the other way round, by state only. An avatar that has just moved in and
    // is sent to work gets its home queued first, though its state already says that it is going
    // to work.
    const std::vector<sCase> cases = {
        {kMyPellStateAtWork, true, kMyPellStateAtWork, 0},
        {kMyPellStateToHome, true, kMyPellStateToWork, 0},
        {kMyPellStateToWork, false, kMyPellStateToHome, 0},
        {kMyPellStateAtWork, false, kMyPellStateToHome, 1},
        {kMyPellStateMovedIn, true, kMyPellStateToWork, 1},
        {kMyPellStateAtHome, false, kMyPellStateAtHome, 0},
    };
    MoveInAt(kMyPellStateAtHome);
    for (const sCase& c : cases)
    {
        // Queueing with the clear flag replaces what is there, so two calls leave one empty place.
        // That is the single entry expected where a case queues nothing.
        pell->GetDispatch()->QueueDestination(cVYRMyPellPlace(), cVYRMyPellDispatch::kQueueClear);
        pell->GetDispatch()->QueueDestination(cVYRMyPellPlace(), cVYRMyPellDispatch::kQueueClear);
        const size_t before = 1;
        pell->SetState(c.from);
        if (c.toWork)
            pell->GoToWork();
        else
            pell->GoHome();
        EXPECT_EQ(pell->GetState(), c.to) << c.from << " " << c.toWork;
        const auto& queue = pell->GetDispatch()->GetDestinationQueue();
        EXPECT_EQ(queue.size(), c.queued ? c.queued : before) << c.from << " " << c.toWork;
        // The size is 1 in either outcome, so it can't tell a new entry from the old one.
        // Comparing the front with the home place does.
        if (c.queued)
            EXPECT_TRUE(queue.front() == pell->GetDispatch()->GetHomePlace());
    }
}

TEST_F(MyPellTest, ModelExemplarsGiveTheModelKeysAndValues)
{
    cKWRefPtr<cKWExemplar> walker(new cKWExemplar());
    // One property holds the three numbers of the model key and the other a signed value. The
    // value is returned unsigned, so -3 comes back as 4294967293. The argument of GetModelValue
    // picks the car when true and the pedestrian when false.
    SetPropertyUint32Array(walker->GetPropertySet(), 0x09c80416, {0x7b1dea1d, 0x0a000001, 0x42});
    SetPropertySint32(walker->GetPropertySet(), 0xebfc5e5e, -3);
    EXPECT_TRUE(pell->SetPedestrianModel(static_cast<cIKWExemplar*>(walker.get())));
    EXPECT_EQ(std::vector<Uint32>(std::begin(pell->GetPedestrianModelKey()),
                                  std::end(pell->GetPedestrianModelKey())),
              (std::vector<Uint32>{0x7b1dea1d, 0x0a000001, 0x42}));
    EXPECT_EQ(pell->GetModelValue(false), static_cast<Uint32>(-3));

    // An exemplar without the properties, or none at all without a resource manager, clears them.
    cKWRefPtr<cKWExemplar> bare(new cKWExemplar());
    // The value is there and the key is not: the two are read independently, so the key becomes
    // zero while the value is 8.
    SetPropertySint32(bare->GetPropertySet(), 0xebfc5e5e, 8);
    EXPECT_TRUE(pell->SetCarModel(static_cast<cIKWExemplar*>(bare.get())));
    EXPECT_EQ(pell->GetModelValue(true), 8u);
    EXPECT_EQ(pell->GetCarModelKey()[2], 0u);
    EXPECT_TRUE(pell->SetPedestrianModel(nullptr));
    EXPECT_EQ(pell->GetPedestrianModelKey()[0], 0u);
    EXPECT_EQ(pell->GetModelValue(false), 0u);
}

TEST_F(MyPellTest, ACarModelOfNoInstanceTakesTheWalkersModelOfThePedestrianManager)
{
    cPellAutomataManager pedestrians{{0x4149}};
    pedestrians.madeModel = cKWPersistResourceKey(0x5ad0e817, 0x2100, 0x77);
    Add({{kVYRSubsystemPedestrianManager, &pedestrians}});
    const struct
    {
        const char* what;
        std::vector<Uint32> key;
        std::vector<Uint32> car;
    } cases[] = {
        {"a key of no instance", {0x5ad0e817, 0x3300, 0}, {0x5ad0e817, 0x2100, 0x77}},
        {"a key of its own", {0x5ad0e817, 0x3300, 0x12}, {0x5ad0e817, 0x3300, 0x12}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cKWRefPtr<cKWExemplar> car(new cKWExemplar());
        SetPropertyUint32Array(car->GetPropertySet(), 0x09c80416, c.key);
        const size_t made = pedestrians.made.size();
        EXPECT_TRUE(pell->SetCarModel(static_cast<cIKWExemplar*>(car.get())));
        // The walker is asked for even when the car has a key of its own, because the dispatch
        // takes the walker's model as its model 2 in both cases. The count is compared with the
        // one before the call, as the list grows over the loop.
        ASSERT_EQ(pedestrians.made.size(), made + 1) << "one walker asked for its model";
        EXPECT_EQ(pedestrians.createPosition, (std::vector<Float32>{0, -100, 0}));
        EXPECT_EQ(pedestrians.createFlags, 2u);
        EXPECT_EQ(pedestrians.createPriority, 0xff);
        EXPECT_EQ(std::vector<Uint32>(std::begin(pell->GetCarModelKey()),
                                      std::end(pell->GetCarModelKey())),
                  c.car);
        Uint32 shown[3];
        pell->GetDispatch()->ModelKey(1, shown);
        EXPECT_EQ(std::vector<Uint32>(shown, shown + 3), c.car) << "the car the avatar drives";
        pell->GetDispatch()->ModelKey(2, shown);
        EXPECT_EQ(std::vector<Uint32>(shown, shown + 3),
                  (std::vector<Uint32>{0x5ad0e817, 0x2100, 0x77}));
    }
    Drop(1);
}

TEST_F(MyPellTest, APortraitNeedsItsPicture)
{
    // A pointer that is not null and must never be followed. It shows that a failed call sets the
    // result to null and does not just leave it untouched.
    cIKWUnknown* image = reinterpret_cast<cIKWUnknown*>(1);
    EXPECT_FALSE(pell->GetPortrait(&image)) << "no picture at all";
    EXPECT_EQ(image, nullptr);
    // A picture of the game's own whose resource is missing has none, a file notwithstanding.
    ASSERT_TRUE(pell->SetIdentity(1, cPXString("Ada"), false, 3, cPXString("Lind"), 0x77,
                                  cPXString("ada.png")));
    EXPECT_FALSE(pell->GetPortrait(&image));
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(pell->GetPortrait(nullptr));
}

bool MakePortraitBitmap(cIKWBitmap** out)
{
    // The local pointer gives up its reference on return, so the one the caller ends up with is
    // the reference that QueryInterface adds.
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    return made->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
}

TEST_F(MyPellTest, AFamilyPortraitIsReadFromItsFile)
{
    // The graphics system makes the bitmaps pictures are read into.
    KWSetImageBitmapMaker(&MakePortraitBitmap);
    // The maker is a global. Resetting it in a destructor covers the early returns of failed
    // assertions, so that later tests don't inherit it.
    struct sMakerReset
    {
        ~sMakerReset() { KWSetImageBitmapMaker(nullptr); }
    } reset;
    // The process id keeps test runs that go on side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vh_portrait_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "pells");
    app.pellFolder = (folder / "pells").string() + "/";
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    cKWRefPtr<cIKWBitmap> picture;
    made->QueryInterface(kKWBitmapIID, picture.AsPPVoid());
    ASSERT_TRUE(picture->Create(3, 2, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    // One pixel in the far corner differs from the rest, so a picture with swapped axes or colour
    // channels would show. The alpha byte is masked off in the comparisons below.
    picture->Clear(0xFF102030, nullptr);
    picture->SetPixel(2, 1, 0xFFA0B0C0);
    ASSERT_TRUE(
        io->WriteToPath(cPXString((folder / "pells" / "ada_2b.png").c_str()), picture.get(), 100));
    ASSERT_TRUE(io->WriteToPath(cPXString((folder / "x.png").c_str()), picture.get(), 100));
    ASSERT_TRUE(pell->SetIdentity(1, cPXString("Ada"), false, 3, cPXString("Lind"), 0,
                                  cPXString("ada_2b.png")));
    cIKWUnknown* image = nullptr;
    ASSERT_TRUE(pell->GetPortrait(&image));
    cKWRefPtr<cIKWUnknown> held;
    held.Attach(image);
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(image->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
    EXPECT_EQ(bitmap->GetWidth(), 3u);
    EXPECT_EQ(bitmap->GetPixel(2, 1) & 0xFFFFFF, 0xA0B0C0u);
    EXPECT_EQ(bitmap->GetPixel(0, 0) & 0xFFFFFF, 0x102030u);
    // A name from a save or a family file that leads out of the folder is not opened, though
    // the file is there.
    for (const char* name : {"../x.png", "..", "."})
    {
        ASSERT_TRUE(pell->SetIdentity(1, cPXString("Ada"), false, 3, cPXString("Lind"), 0,
                                      cPXString(name)));
        EXPECT_FALSE(pell->GetPortrait(&image)) << name;
    }
    // The good name is restored before the folder goes. The failure below is then due to the
    // missing file and not to the last bad name of the loop.
    ASSERT_TRUE(pell->SetIdentity(1, cPXString("Ada"), false, 3, cPXString("Lind"), 0,
                                  cPXString("ada_2b.png")));
    // A file that is gone gives no portrait.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(pell->GetPortrait(&image));
}

TEST_F(MyPellTest, JobKindTextByPurposeAndWealth)
{
    // Several purposes share a text, such as 6 and 8 at wealth 1, and the same purpose has a
    // different text at another wealth: purpose 2 gives 0x8a538a60, 0x8a538a63 and 0x8a538a66.
    // Wealth 0 and 4 lie outside the range that has texts and give instance 0, which means none.
    const struct
    {
        Uint32 purpose, wealth, instance;
    } cases[] = {
        {5, 1, 0x8a538a5f}, {6, 1, 0x8a538a5e}, {8, 1, 0x8a538a5e}, {2, 1, 0x8a538a60},
        {3, 1, 0x8a538a61}, {9, 1, 0x8a538a61}, {7, 2, 0x8a538a62}, {2, 2, 0x8a538a63},
        {0, 2, 0x8a538a64}, {5, 3, 0x8a538a65}, {2, 3, 0x8a538a66}, {4, 3, 0x8a538a67},
        {5, 0, 0},          {2, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cVYRMyPell::GetJobKindTextInstance(c.purpose, c.wealth), c.instance)
            << c.purpose << " " << c.wealth;
    // A missing building or a wealth without a text leaves the text as it was.
    cPXString text("kept");
    pell->GetJobKindText(nullptr, text);
    EXPECT_STREQ(text.c_str(), "kept");
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    pell->GetJobKindText(building.get(), text);
    EXPECT_STREQ(text.c_str(), "kept") << "nobody there has no wealth";
}

TEST_F(MyPellTest, HealthTextByQuotient)
{
    // The limits 50 and 100 belong to the band above them, so 49.9 and 99.9 are still in the lower
    // one. Group and instance are compared as a pair, because the lowest and the highest band
    // share a group and differ in the instance alone.
    const std::vector<std::tuple<Float32, Uint32, Uint32>> cases = {
        {49.9f, 0xea5524eb, 0x0a5fe2df},
        {50.0f, 0x6a231eaa, 0xaa317340},
        {99.9f, 0x6a231eaa, 0xaa317340},
        {100.0f, 0xea5524eb, 0x6a5fe294},
    };
    for (const auto& [quotient, group, instance] : cases)
        EXPECT_EQ(cVYRMyPell::GetHealthTextKey(quotient), std::make_pair(group, instance))
            << quotient;
    cPXString text;
    EXPECT_FALSE(pell->GetHealthText(text)) << "nobody there";
    MoveInAt(kMyPellStateAtHome);
    EXPECT_TRUE(pell->GetHealthText(text));
    // The first quotient is the education. It is cut and not rounded, so 42.7 is shown as 42.
    pell->SetQuotients(42.7f, 0.0f);
    ASSERT_TRUE(pell->FormatEducation(text));
    EXPECT_STREQ(text.c_str(), "42");
}

TEST_F(MyPellTest, TripHomeInStateOneKeepsItAndArrivalMovesIn)
{
    MoveInAt(kMyPellStateMovedIn);
    cVYRMyPellDispatch& dispatch = *pell->GetDispatch();
    // The avatar stands at its home place.
    dispatch.SetWork(dispatch.GetHomePlace(), false);
    // Puts the avatar at its work place, which is the same as its home place here, so it stands at
    // home without having travelled. The state is set again afterwards, because the arrival has to
    // start from moved-in to count as moving in.
    dispatch.PutAtWork();
    const size_t events = pell->GetPendingEventCount();
    pell->SetState(kMyPellStateMovedIn);
    Notify(kDispatchNotifyArrived);
    EXPECT_EQ(pell->GetState(), kMyPellStateAtHome);
    EXPECT_EQ(pell->GetPendingEventCount(), events + 1) << "one OnMovedIn";
    // The second arrival finds the avatar at home already, so it must raise no further event.
    Notify(kDispatchNotifyArrived);
    EXPECT_EQ(pell->GetState(), kMyPellStateAtHome);
    EXPECT_EQ(pell->GetPendingEventCount(), events + 1);
}

TEST_F(MyPellTest, TripStartedSetsTheWayByDestination)
{
    cVYRMyPellDispatch& dispatch = *pell->GetDispatch();
    // Before a home is set the empty destination is the home place.
    pell->SetState(kMyPellStateMovedIn);
    Notify(kDispatchNotifyTripStarted);
    EXPECT_EQ(pell->GetState(), kMyPellStateMovedIn) << "a first trip home keeps 1";
    pell->SetState(kMyPellStateAtWork);
    Notify(kDispatchNotifyTripStarted);
    EXPECT_EQ(pell->GetState(), kMyPellStateToHome);
    // From here on home and work are real cells, (4, 4) and (9, 9). The trip's destination matches
    // neither, so the same notification that meant a trip home before now leads elsewhere.
    cVYRMyPellPlace home;
    home.SetCell(4, 4);
    ASSERT_TRUE(dispatch.SetHome(home));
    cVYRMyPellPlace work;
    work.SetCell(9, 9);
    ASSERT_TRUE(dispatch.SetWork(work, false));
    Notify(kDispatchNotifyTripStarted);
    EXPECT_EQ(pell->GetState(), kMyPellStateElsewhere);
}

TEST_F(MyPellTest, ResetAvatarKeepsTheNameAndSendsChangedOnce)
{
    cTestTarget target;
    // The target is a local object. The extra reference keeps its count from reaching zero when
    // the message server lets go of it, which would delete something that was never on the heap.
    target.AddRef();
    messages->AddTarget(&target, kVYRMessageMyPells_MyPellsChanged);
    MoveInAt(kMyPellStateAtHome);
    pell->GetName().FromChar("Ann Doe");
    // Moving in may have sent messages of its own. Clearing them leaves just those of the reset to
    // be counted.
    target.types.clear();
    ASSERT_TRUE(pell->ResetAvatar());
    EXPECT_EQ(target.types.size(), 1u);
    EXPECT_STREQ(pell->GetName().ToChar(), "Ann Doe");
    EXPECT_EQ(pell->GetState(), kMyPellStateNone);
    EXPECT_EQ(pell->GetHomeBuilding(), nullptr);
    messages->RemoveTarget(&target, kVYRMessageMyPells_MyPellsChanged);
}

TEST_F(MyPellTest, EmptyAvatarRecordIsVersionStateAndBase)
{
    cKWRefPtr<cTestPell> empty(new cTestPell());
    const std::vector<Uint8> bytes = records.Of(*empty);
    cKWRefPtr<cVYRAdvisor> base(new cVYRAdvisor());
    // Version 17 takes two bytes with the low one first, 17 and 0, and the state's single 0
    // follows. The advisor's own bytes complete the record.
    std::vector<Uint8> expected = {17, 0, 0};
    const std::vector<Uint8> baseBytes = records.Of(*base);
    expected.insert(expected.end(), baseBytes.begin(), baseBytes.end());
    EXPECT_EQ(bytes, expected);
    cKWRefPtr<cTestPell> read(new cTestPell());
    ASSERT_TRUE(records.Read(*read, bytes));
    // None of these is in so short a record: generation 1, male and an area size of 7 are what the
    // avatar has from its construction.
    EXPECT_EQ(read->GetGeneration(), 1);
    EXPECT_TRUE(read->IsMale());
    EXPECT_EQ(read->GetLocalAreaSize(), 7);
}

TEST_F(MyPellTest, ReadsEveryOlderVersion)
{
    struct sCase
    {
        Uint16 version;
        bool dispatch;
        bool keys;
        bool values;
        bool pylonActive;
        Sint32 tripDay;
    };
    // Each figure appears with the version that introduced it: the dispatch at 12, the pylon's
    // bool at 14, the day of the last trip at 16 and the model values at 17. The rows just before
    // show what an avatar has when the field is missing.
    const std::vector<sCase> cases = {
        {10, false, false, false, false, 0}, {11, false, false, false, false, 0},
        {12, true, false, false, false, 0},  {13, true, false, false, false, 0},
        {14, true, false, false, true, 0},   {15, true, true, false, true, 0},
        {16, true, true, false, true, 321},  {17, true, true, true, true, 321},
    };
    for (const sCase& c : cases)
    {
        cPellRecordWriter writer;
        writer.version = c.version;
        // A value to recognise the dispatch by. Finding 99 as model 3 afterwards shows that its
        // content was read and not just that some dispatch exists.
        writer.dispatch->SetModel(3, {1, 2, 3}, 99);
        const std::vector<Uint8> bytes = records.Of(writer);
        cKWRefPtr<cTestPell> read(new cTestPell());
        // Remembered before the read, to tell a dispatch that was filled in place from one that
        // was replaced. Versions 10 and 11 bring none and leave the avatar without.
        cVYRMyPellDispatch* constructed = read->GetDispatch();
        ASSERT_TRUE(records.Read(*read, bytes)) << c.version;
        EXPECT_EQ(read->GetState(), kMyPellStateAtWork);
        EXPECT_EQ(read->GetAge(), 33);
        EXPECT_EQ(read->GetWealth(), 2u);
        EXPECT_EQ(read->GetStoredWord(), 0x77u);
        EXPECT_TRUE(read->IsRetired());
        EXPECT_EQ(read->GetDispatch() != nullptr, c.dispatch) << c.version;
        if (c.version == 12)
            EXPECT_EQ(read->GetDispatch(), constructed) << "read inline into the existing one";
        if (c.dispatch)
            EXPECT_EQ(read->GetDispatch()->ModelValue(3), 99) << c.version;
        EXPECT_EQ(read->GetModelValue(true), c.values ? 40u : 0u) << c.version;
        EXPECT_EQ(read->IsPylonActive(), c.pylonActive) << c.version;
        EXPECT_EQ(read->GetLastPlayerTripDay(), c.tripDay) << c.version;
        // Written back as the current version, which reads back the same.
        const std::vector<Uint8> again = records.Of(*read);
        cKWRefPtr<cTestPell> back(new cTestPell());
        ASSERT_TRUE(records.Read(*back, again)) << c.version;
        EXPECT_EQ(records.Of(*back), again) << c.version;
        // These avatars were never started, so nobody shuts them down; their dispatches are ended
        // by hand. After a record of version 10 or 11 there is none in the first avatar.
        if (read->GetDispatch())
            read->GetDispatch()->Shutdown();
        if (back->GetDispatch())
            back->GetDispatch()->Shutdown();
    }
}

TEST_F(MyPellTest, ASavedJobInAnotherCityIsTheRegionalCityAtItsPosition)
{
    // The writer's job lies at region position (1, 2).
    cTutorialTestRegion there;
    there.placed[{1, 2}].city = new cVYRRegionalCity();
    // This region has its city at (2, 1), the writer's position with the coordinates swapped. It
    // must not be found, which would catch a lookup that mixes up the two axes.
    cTutorialTestRegion elsewhere;
    elsewhere.placed[{2, 1}].city = new cVYRRegionalCity();
    const struct
    {
        cIVYRRegion* region;
        cIKWUnknown* jobCity;
    } cases[] = {
        {nullptr, nullptr}, {&elsewhere, nullptr}, {&there, there.placed[{1, 2}].city.get()}};
    for (const auto& c : cases)
    {
        app.region = c.region;
        cPellRecordWriter writer;
        cKWRefPtr<cTestPell> read(new cTestPell());
        ASSERT_TRUE(records.Read(*read, records.Of(writer)));
        // The record holds just the position. The city there is looked up by Init, so the region
        // has to be in place before this call.
        ASSERT_TRUE(read->Init(1));
        EXPECT_EQ(read->GetJobLot(), c.jobCity) << (c.region == &there);
        read->Shutdown();
    }
    // The regions are locals of the test and the application keeps a plain pointer, which must not
    // outlast them.
    app.region = nullptr;
}

TEST_F(MyPellTest, AWorkPlaceOutsideTheCityTakesTheRegionalCityThere)
{
    cTutorialTestRegion region;
    app.region = &region;
    // The dispatch's work place holds no occupant: a place in another city.
    const cVYRMyPellPlace work = pell->GetDispatch()->GetWorkPlace();
    ASSERT_EQ(work.occupant, nullptr);
    Notify(kDispatchNotifyWorkChanged);
    EXPECT_EQ(pell->GetJobLot(), nullptr) << "no city there";
    cIVYRRegionalCity* city = new cVYRRegionalCity();
    // The city is put at the position the dispatch itself reports, so the test doesn't depend on
    // the numbers of a work place that was never set.
    region.placed[{work.regionX, work.regionZ}].city = city;
    Notify(kDispatchNotifyWorkChanged);
    EXPECT_EQ(pell->GetJobLot(), city);
    region.placed.clear();
    Notify(kDispatchNotifyWorkChanged);
    EXPECT_EQ(pell->GetJobLot(), city) << "an unknown city keeps the job city";
    app.region = nullptr;
}

TEST_F(MyPellTest, RecordMendsAndRefusesBadInput)
{
    // Version 18 is newer than the current 17 and is refused, as is state 7, while 6 is the last
    // good state. An index past the six history entries doesn't spoil the record: 6 and 255 are
    // both read and become 0.
    const std::vector<std::tuple<Uint16, Uint8, Uint8, bool>> cases = {
        {18, 3, 0, false}, {17, 7, 0, false},  {17, 6, 0, true},
        {17, 3, 6, true},  {17, 3, 255, true},
    };
    for (const auto& [version, state, index, reads] : cases)
    {
        cPellRecordWriter writer;
        writer.version = version;
        writer.state = state;
        writer.eqIndex = index;
        writer.hqIndex = index;
        cKWRefPtr<cTestPell> read(new cTestPell());
        // The plus turns the byte into an int, as it would otherwise be printed as a character.
        EXPECT_EQ(records.Read(*read, records.Of(writer)), reads) << version << " " << +state;
        if (reads)
        {
            EXPECT_EQ(read->GetEQIndex(), index < 6 ? index : 0);
            EXPECT_EQ(read->GetHQIndex(), index < 6 ? index : 0);
        }
        if (read->GetDispatch())
            read->GetDispatch()->Shutdown();
    }
}

TEST_F(MyPellTest, PylonBeingPlacedIsNotSaved)
{
    MoveInAt(kMyPellStateAtHome);
    cIVYRPylonOccupant* pylon = pell->GetOrCreatePylon();
    ASSERT_NE(pylon, nullptr);
    // The saved pylon's owner would come back as a second avatar holding it.
    pylon->SetOwner(nullptr);
    pylon->SetExcluded(true);
    // The excluded flag marks a pylon that is still being placed. The record is then written
    // without it, so it must come out shorter than the one written a moment later with the flag
    // off.
    const std::vector<Uint8> placing = records.Of(*pell);
    pylon->SetExcluded(false);
    const std::vector<Uint8> standing = records.Of(*pell);
    EXPECT_LT(placing.size(), standing.size());

    cKWRefPtr<cTestPell> read(new cTestPell());
    // Created before the read, so that the avatar has something to lose. A record without a pylon
    // must leave this one in its hands.
    cIVYRPylonOccupant* held = read->GetOrCreatePylon();
    ASSERT_TRUE(records.Read(*read, placing));
    EXPECT_EQ(read->GetPylon(), held) << "a false bool keeps the pylon held";
    cKWRefPtr<cTestPell> other(new cTestPell());
    ASSERT_TRUE(records.Read(*other, standing));
    EXPECT_NE(other->GetPylon(), nullptr);
    for (cTestPell* p : {read.get(), other.get()})
        p->Shutdown();
}
TEST_F(MyPellTest, LostBuildingsByDisasterKind)
{
    constexpr Uint32 kRiot = 0xca380b06;
    // The job is given directly and lies away from the home, so losing one building can't be
    // mistaken for losing the other.
    const cKWRefPtr<cVYRBuildingOccupant> job = MakeBuilding(80.0f, 80.0f);
    MoveInAt(kMyPellStateAtWork);
    pell->SetJobBuilding(AsBuilding(job.get()));
    pell->OnBuildingLost(AsBuilding(job.get()), kRiot);
    EXPECT_EQ(pell->GetJobBuilding(), nullptr);
    EXPECT_EQ(pell->GetLastLocalDisaster(), kRiot);
    EXPECT_EQ(pell->GetState(), kMyPellStateToHome) << "quitting at work sends it home";

    // The loss by a disaster leaves the avatar homeless at once, with its state unchanged from the
    // way home it was already on.
    pell->OnBuildingLost(AsBuilding(home.get()), kRiot);
    EXPECT_EQ(pell->GetHomeBuilding(), nullptr) << "homeless, still in the city";
    EXPECT_EQ(pell->GetState(), kMyPellStateToHome);

    MoveInAt(kMyPellStateAtHome);
    const size_t events = pell->GetPendingEventCount();
    // Kind 0 is a loss without a disaster. The avatar then looks for another home; the fixture
    // adds no occupant manager whose buildings it could walk, so it finds none and becomes
    // homeless. That accounts for two events where a move would end otherwise.
    pell->OnBuildingLost(AsBuilding(home.get()), 0);
    EXPECT_EQ(pell->GetHomeBuilding(), nullptr) << "no other home to move to";
    EXPECT_EQ(pell->GetPendingEventCount(), events + 2) << "removed, then homeless";
}

TEST_F(MyPellTest, TheHomeThoughtGoesWithTheHome)
{
    cKWRefPtr<cPellProps> props(new cPellProps());
    Add({{kVYRSubsystemPropManager, props.get()}});
    const cKWRefPtr<cVYRBuildingOccupant> other = MakeBuilding(80.0f, 80.0f);
    // A home left by a disaster, and one left for another home.
    const std::vector<std::function<void()>> leaving = {
        [&] { pell->OnBuildingLost(AsBuilding(home.get()), kVYRDisasterKindFire); },
        [&] { ASSERT_TRUE(pell->MoveInto(AsBuilding(other.get()))); },
    };
    for (const auto& leave : leaving)
    {
        MoveInAt(kMyPellStateAtHome);
        // Past the balloons' throttle.
        pell->LifeTimer().SetElapsedTime(static_cast<Float32>(props->made.size() * 10 + 10));
        ASSERT_TRUE(pell->ShowHomeBalloon());
        // Holding the thought keeps its address valid after the avatar drops it, so that the
        // removed occupant can be compared with it below.
        const cKWRefPtr<cIVYRPropOccupant> thought(pell->GetThought());
        ASSERT_NE(thought, nullptr);
        // Drops what moving in may have removed, so the list holds exactly what leaving takes
        // away.
        props->removed.clear();
        leave();
        EXPECT_EQ(pell->GetThought(), nullptr) << &leave - leaving.data();
        EXPECT_EQ(props->removed, std::vector<cIVYROccupant*>{thought->GetOccupant()});
    }
    Drop(1);
}

TEST_F(MyPellTest, QuitJobKeepsTheWayHomeAndOtherwiseIsAtHome)
{
    // The avatar has no job in any of these cases. Being at work therefore ends at home straight
    // away, whereas an avatar that loses a real job while at work is sent on its way home.
    const std::vector<std::pair<MyPellState, MyPellState>> cases = {
        {kMyPellStateToHome, kMyPellStateToHome},
        {kMyPellStateElsewhere, kMyPellStateAtHome},
        {kMyPellStateAtWork, kMyPellStateAtHome},
    };
    MoveInAt(kMyPellStateAtHome);
    for (const auto& [from, to] : cases)
    {
        pell->SetState(from);
        ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a5e6860));
        EXPECT_EQ(pell->GetState(), to) << from << " without a job";
    }
}

TEST_F(MyPellTest, RetirePromoteAndNextGeneration)
{
    cTestTarget target;
    target.AddRef();
    messages->AddTarget(&target, kVYRMessageMyPells_MyPellsChanged);
    EXPECT_FALSE(pell->ApplyAdviceCommand(0xaa4934b4)) << "nobody there";
    MoveInAt(kMyPellStateAtHome);
    ASSERT_TRUE(pell->ApplyAdviceCommand(0xaa4934b4));
    EXPECT_TRUE(pell->IsRetired()) << "an unemployed avatar retires all the same";
    // The two labels are compared as objects: once the avatar is retired both getters give the
    // same one.
    EXPECT_EQ(pell->GetJobLabel(), pell->GetJobDetailLabel());

    target.types.clear();
    ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a495f7f));
    EXPECT_EQ(pell->GetGeneration(), 2);
    EXPECT_FALSE(pell->IsRetired());
    EXPECT_EQ(target.types.size(), 1u);

    // This command raises the wealth by one and stops at 3, so 3 stays 3 and 1 becomes 2. The home
    // isn't left for it.
    pell->SetWealth(3);
    ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a4a5e9e));
    EXPECT_EQ(pell->GetWealth(), 3u) << "the highest wealth stays";
    EXPECT_EQ(pell->GetHomeBuilding(), AsBuilding(home.get()));
    pell->SetWealth(1);
    ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a4a5e9e));
    EXPECT_EQ(pell->GetWealth(), 2u);
    EXPECT_FALSE(pell->ApplyAdviceCommand(0x12345678));
    messages->RemoveTarget(&target, kVYRMessageMyPells_MyPellsChanged);
}

TEST_F(MyPellTest, TheGhostRisesAtTheAvatarAtADeathAndANewGenerationOnly)
{
    cStandInEffectKind kind;
    const auto effects = VYRStandInEffects("MyPellGhost", kind);
    city.subsystems.push_back({kVYRSubsystemEffectsManager, effects.get()});
    const struct
    {
        Uint32 command;
        bool ghost;
    } cases[] = {{0x6a495f7f, true}, {0xea4d269c, true}, {0x0a57de1f, false}, {0xaa4934b4, false}};
    // A ghost is due at the new generation and at the death, but not when the avatar moves away or
    // retires. MoveInAt runs in every round, because a death or a move away leaves nobody for the
    // next command to act on.
    for (const auto& c : cases)
    {
        MoveInAt(kMyPellStateAtHome);
        const size_t before = kind.parts.size();
        ASSERT_TRUE(pell->ApplyAdviceCommand(c.command)) << std::hex << c.command;
        ASSERT_EQ(kind.parts.size(), before + (c.ghost ? 1 : 0)) << std::hex << c.command;
        if (!c.ghost)
            continue;
        const cStandInEffectPart& ghost = *kind.parts.back();
        EXPECT_TRUE(ghost.active);
        // The ghost's transform carries the place where MoveInAt puts the home, 40 along x and z.
        EXPECT_FLOAT_EQ(ghost.parent.translation[0], 40.0f);
        EXPECT_FLOAT_EQ(ghost.parent.translation[2], 40.0f);
    }
    // The avatar lets its ghost go as it shuts down, before the city's effects do.
    pell->Shutdown();
    city.subsystems.pop_back();
    effects->Shutdown();
}

TEST_F(MyPellTest, MoveToRandomHomeWalksTheResidences)
{
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    // 64 cells of 16 units make 1024 along each side, so the homes at 40 and at 300 both lie
    // inside the city.
    occupants->SetSize(64 * 16, 64 * 16);
    occupants->Init();
    city.subsystems.push_back({kVYRSubsystemOccupantManager, occupants.get()});
    MoveInAt(kMyPellStateAtHome);
    ASSERT_TRUE(occupants->InsertOccupant(home->GetOccupant(), 0));
    pell->MoveToRandomHome();
    EXPECT_EQ(pell->GetHomeBuilding(), nullptr) << "the only candidate is the current home";

    // Taken out before MoveInAt puts a new building into the home member. After that the old one
    // could no longer be named here and would stay behind as a further candidate.
    occupants->RemoveOccupant(home->GetOccupant(), false, 0);
    MoveInAt(kMyPellStateAtHome);
    const cKWRefPtr<cVYRBuildingOccupant> other = MakeBuilding(300.0f, 300.0f);
    ASSERT_TRUE(occupants->InsertOccupant(home->GetOccupant(), 0));
    ASSERT_TRUE(occupants->InsertOccupant(other->GetOccupant(), 0));
    // Two candidates are in the manager, and the current home is passed over. That leaves the
    // other building as the sole possible result, so the test holds in spite of the random choice.
    pell->MoveToRandomHome();
    EXPECT_EQ(pell->GetHomeBuilding(), AsBuilding(other.get()));
    EXPECT_EQ(pell->GetState(), kMyPellStateMovedIn);
    occupants->RemoveOccupant(home->GetOccupant(), false, 0);
    occupants->RemoveOccupant(other->GetOccupant(), false, 0);
    occupants->Shutdown();
}
TEST_F(MyPellTest, DeltaEducationComparesWithSixMonthsBefore)
{
    MoveInAt(kMyPellStateAtHome);
    // Fills the past months with 10 as well as setting the present value; SetEducation then
    // changes the present value alone. For six months 12 is compared with a 10 from before, a
    // difference of 2. In the seventh the entry is the 12 noted in the first month, and the
    // difference is 0.
    pell->SetQuotients(10.0f, 50.0f);
    pell->SetEducation(12.0f);
    for (int month = 1; month <= 6; ++month)
    {
        ASSERT_TRUE(pell->OnNewMonth());
        EXPECT_FLOAT_EQ(pell->GetDeltaEducation(), 2.0f) << "month " << month;
        EXPECT_FLOAT_EQ(pell->GetDeltaHealth(), 0.0f);
    }
    ASSERT_TRUE(pell->OnNewMonth());
    EXPECT_FLOAT_EQ(pell->GetDeltaEducation(), 0.0f) << "the seventh month meets the first";
}

TEST_F(MyPellTest, CommuteCheckKeepsOrLosesTheJob)
{
    cPellTraffic traffic;
    city.subsystems.push_back({kVYRSubsystemTrafficSimulator, &traffic});
    const cKWRefPtr<cVYRBuildingOccupant> job = MakeBuilding(200.0f, 200.0f);
    MoveInAt(kMyPellStateAtHome);
    pell->SetJobBuilding(AsBuilding(job.get()));
    // The first search finds a way and the second finds none. The cost of 42.9 is kept as a whole
    // number, 42.
    traffic.finder.results = {1, 0};
    traffic.finder.cost = 42.9f;
    EXPECT_TRUE(pell->CheckCommute());
    EXPECT_EQ(pell->GetLastCommuteTime(), 42u);
    EXPECT_EQ(pell->GetJobBuilding(), AsBuilding(job.get()));
    const size_t events = pell->GetPendingEventCount();
    EXPECT_FALSE(pell->CheckCommute());
    EXPECT_EQ(pell->GetJobBuilding(), nullptr) << "no way to the job costs it";
    EXPECT_EQ(pell->GetPendingEventCount(), events + 1) << "and it looks for another";
    EXPECT_FALSE(pell->CheckCommute()) << "without a job there is nothing to check";
    // The third check ended before any search, as there was no job to look for a way to.
    EXPECT_EQ(traffic.finder.searches, 2);
    // The avatar's shutdown must not meet the simulator gone.
    Drop(1);
}

TEST_F(MyPellTest, EvaluationTellsScriptsAboutTheJob)
{
    MoveInAt(kMyPellStateAtHome);
    // A day without a job counts as one day unemployed. The table is published after it, so its
    // first values already include that day; later changes reach the table through
    // OnBuildingChanged alone.
    pell->OnNewDay();
    pell->OnBuildingChanged(AsBuilding(home.get()));
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.employed"), "0");
    EXPECT_EQ(lua.Eval("mypell.unemployed_days"), "1") << "no work found today";
    const cKWRefPtr<cVYRBuildingOccupant> job = MakeBuilding(200.0f, 200.0f);
    pell->SetJobBuilding(AsBuilding(job.get()));
    pell->OnBuildingChanged(AsBuilding(job.get()));
    EXPECT_EQ(lua.Eval("mypell.employed"), "1");
    EXPECT_EQ(lua.Eval("mypell.job_is_neighbor"), "0");
    // Having a job sets the count of days back, without a new day having to pass.
    EXPECT_EQ(lua.Eval("mypell.unemployed_days"), "0");
    EXPECT_EQ(lua.Eval("mypell.state"), "2");
    EXPECT_EQ(lua.Eval("mypell.job_condition"), "0");
    // A workplace counts as supplied while there is no simulator to ask. The home is treated the
    // other way round: its power reads 0 until a simulator reports it.
    EXPECT_EQ(lua.Eval("mypell.job_has_power"), "1") << "no simulator to say otherwise";
    EXPECT_EQ(lua.Eval("mypell.job_has_water"), "1");

    // The workplace's lot and its supplies, as the simulators know them.
    cPellLots lots;
    cPowerStandIn power;
    cPlumbingStandIn plumbing;
    Add({{kVYRSubsystemLotManager, &lots},
         {kVYRSubsystemPowerSimulator, &power},
         {kVYRSubsystemPlumbingSimulator, &plumbing}});
    lots.lot->SetCondition(2);
    pell->OnBuildingChanged(AsBuilding(job.get()));
    EXPECT_EQ(lua.Eval("mypell.job_condition"), "2");
    EXPECT_EQ(lua.Eval("mypell.job_has_power"), "0");
    EXPECT_EQ(lua.Eval("mypell.job_has_water"), "0");
    Drop(3);
}
// The figures of the home's neighbourhood, as the simulators keep them.
class cHomePower final : public cPowerStandIn
{
public:
    bool IsOccupantPowered(cIVYROccupant*) const override { return true; }
};

class cHomeCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return grid; }
    Sint32 GetAverageCrime() override { return 0; }
    Uint32 GetCrimeCount() override { return 0; }
    bool GetCrimeHotSpot(Uint8*, Sint32*, Sint32*) override { return false; }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>&) override { return false; }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }
    // Null until a test gives it a grid, which is how the trip test gets a crime simulator without
    // figures.
    cIVYRZurGrid* grid = nullptr;
};

// Stations at their places, each with a funding; a station without one does not answer.
class cHomePolice final : public cPoliceStandIn
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return coverage; }
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override
    {
        for (const cKWRefPtr<cVYRBuildingOccupant>& station : stations)
            out.emplace_back(station->GetOccupant());
        return static_cast<Uint32>(stations.size());
    }
    bool GetStationFunding(cIVYROccupant* station, Float32*, Float32* funding) override
    {
        // A negative funding marks a station that gives no answer. The result is then left
        // untouched and false is returned, so the caller has to look at the next station.
        for (size_t i = 0; i < stations.size(); ++i)
            if (stations[i]->GetOccupant() == station && fundings[i] >= 0.0f)
            {
                *funding = fundings[i];
                return true;
            }
        return false;
    }
    cIVYRZurGridUint8* coverage = nullptr;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> stations;
    std::vector<Float32> fundings;
};

class cHomePollution final : public cPollutionStandIn
{
public:
    cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) override
    {
        // There are four kinds, 0 to 3. A kind past them gives null, and so does a grid that no
        // test has set.
        return kind < 4 ? grids[kind].get() : nullptr;
    }
    cKWRefPtr<cVYRZurGrid<Sint16>> grids[4];
};

// Congestion on every cell; only cells the grid marks carry road traffic.
class cHomeTraffic final : public cPellTraffic
{
public:
    cIVYRZurGridUint8* GetCongestionByteGrid() const override { return congestion; }
    Float32 GetCellClassCapacity(Uint32 kind, Sint32 x, Sint32 z) const override
    {
        // Capacity exists for kind 1 alone, and just on the cells marked in roads. Without a road
        // grid no cell has any, however congested it is.
        return kind == 1 && roads && roads->GetValue(x, z) ? 1.0f : 0.0f;
    }
    Float32 GetCongestionFactor(Sint32, Sint32, Uint32 mode) const override
    {
        // Notes the mode asked about, so a test can check that the question came once and for the
        // right mode. The list is mutable because the overridden method is const.
        asked.push_back(mode);
        return factor;
    }
    cIVYRZurGridUint8* congestion = nullptr;
    cIVYRZurGridUint8* roads = nullptr;
    Float32 factor = 1.0f;
    mutable std::vector<Uint32> asked;
};

class cHomeDeveloper final : public cGrowthDeveloperStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a local of a test, so references aren't counted and releasing it can never
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return grid; }
    cIVYRZurGridSint16* grid = nullptr;
};

// A grid with one value for each city cell, so that the coordinates in the tests are cell
// coordinates without any scaling.
template <typename T>
cKWRefPtr<cVYRZurGrid<T>> HomeGrid()
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
    grid->Init();
    grid->SetCellSize(1);
    return grid;
}

TEST_F(MyPellTest, EvaluationTellsScriptsAboutTheHome)
{
    cPellLots lots;
    lots.shown->rect = {0, 0, 1, 1};
    cPellResidents residents;
    residents.first = 120.0f;
    residents.second = 75.0f;
    Add({{kVYRSubsystemLotManager, &lots}, {kVYRSubsystemResidentialSimulator, &residents}});
    MoveInAt(kMyPellStateAtHome);
    ASSERT_EQ(pell->GetWealth(), 2u);
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.eq"), "120");
    // The figures below are first read with few simulators present, to fix what a field holds when
    // nobody supplies it: mostly 0, but nil for the desirability.
    EXPECT_EQ(lua.Eval("mypell.home_has_power"), "0") << "no simulator reports it powered";
    EXPECT_EQ(lua.Eval("mypell.local_police_funding"), "0");
    EXPECT_EQ(lua.Eval("tostring(mypell.desirability)"), "nil") << "no desirability record";

    // The home cell is (0, 0); the lot covers (0, 0) to (1, 1).
    cHomePower power;
    const auto crimeGrid = HomeGrid<Uint8>();
    crimeGrid->SetCellValue(0, 0, 33);
    cHomeCrime crime;
    crime.grid = crimeGrid.get();
    const auto coverage = HomeGrid<Uint8>();
    // The lot covers four cells and the coverage is their average: (10 + 20 + 30 + 40) / 4 = 25.
    for (const auto& [x, z, value] : {std::tuple{0, 0, 10}, {1, 0, 20}, {0, 1, 30}, {1, 1, 40}})
        coverage->SetCellValue(x, z, static_cast<Uint8>(value));
    cHomePolice police;
    police.coverage = coverage.get();
    // The far station first, then a near one that does not answer, then the one that counts.
    for (const auto& [x, funding] : {std::pair{400.0f, 0.25f}, {41.0f, -1.0f}, {60.0f, 0.755f}})
    {
        police.stations.push_back(MakeBuilding(x, 40.0f));
        police.fundings.push_back(funding);
    }
    cHomePollution pollution;
    // Gives -5, 5, 15 and 25 for the four kinds, read back below as air, water, garbage and
    // radiation. Distinct values show up a mixed-up kind, and the negative one shows that the sign
    // is kept.
    for (Sint16 kind = 0; kind < 4; ++kind)
    {
        pollution.grids[kind] = HomeGrid<Sint16>();
        pollution.grids[kind]->SetCellValue(0, 0, static_cast<Sint16>(-5 + 10 * kind));
    }
    // The lot's own cell (1, 1) is not on the ring around it; (2, 2) is, but carries no road.
    const auto congestion = HomeGrid<Uint8>();
    const auto roads = HomeGrid<Uint8>();
    // Two cells remain on the ring with a road, with 90 and 70, and the higher one counts. An
    // average would give 80, and the two cells left out would give 200 or 150.
    for (const auto& [x, z, value, road] :
         {std::tuple{1, 1, 200, 1}, {2, 2, 150, 0}, {2, 1, 90, 1}, {0, 2, 70, 1}})
    {
        congestion->SetCellValue(x, z, static_cast<Uint8>(value));
        roads->SetCellValue(x, z, static_cast<Uint8>(road));
    }
    cHomeTraffic traffic;
    traffic.congestion = congestion.get();
    traffic.roads = roads.get();
    const auto desirability = HomeGrid<Sint16>();
    desirability->SetCellValue(0, 0, -12);
    cHomeDeveloper developer;
    developer.grid = desirability.get();
    types.developers[0x1020] = &developer;
    Add({{kVYRSubsystemPowerSimulator, &power},
         {kVYRSubsystemCrimeSimulator, &crime},
         {kVYRSubsystemPoliceSimulator, &police},
         {kVYRSubsystemPollutionSimulator, &pollution},
         {kVYRSubsystemTrafficSimulator, &traffic}});

    // A cell without a figure keeps the quotient the avatar knew.
    residents.first = 0.0f;
    // Read back as 80, as the table holds whole numbers.
    residents.second = 80.5f;
    residents.lifeExpectancy = 71;
    lots.lot->SetCondition(3);
    pell->OnBuildingChanged(AsBuilding(home.get()));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"eq", "120"},
        {"hq", "80"},
        {"le", "71"},
        {"home_condition", "3"},
        {"home_has_power", "1"},
        {"home_has_water", "0"},
        {"local_crime", "33"},
        {"home_police_coverage", "25"},
        {"home_fire_coverage", "0"},
        {"local_air_pollution", "-5"},
        {"local_water_pollution", "5"},
        {"local_garbage", "15"},
        {"local_radiation", "25"},
        {"desirability", "-12"},
        {"home_occupant_wealth", "2"},
        {"local_police_funding", "75"},
        {"local_fire_funding", "0"},
        {"local_traffic_congestion", "90"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(lua.Eval("mypell." + field), value) << field;
    // The building types belong to the fixture and outlive the developer, which is a local here.
    // The seven subsystems dropped next are the two added at the start and the five added later.
    types.developers.clear();
    Drop(7);
}

TEST_F(MyPellTest, TripNeighbourhoodFollowsThePhaseAndTheMode)
{
    MoveInAt(kMyPellStateAtHome);
    // Simulators without grids: their fields read 0.
    cHomeCrime crime;
    cHomePollution pollution;
    cHomeTraffic traffic;
    traffic.factor = 2.5f;
    cPellLots lots;
    Add({{kVYRSubsystemCrimeSimulator, &crime},
         {kVYRSubsystemPollutionSimulator, &pollution},
         {kVYRSubsystemTrafficSimulator, &traffic},
         {kVYRSubsystemLotManager, &lots}});
    // A new table gets every field at once.
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.trip_distress1_p"), "0");
    EXPECT_EQ(lua.Eval("mypell.trip_time_ratio"), "1") << "no trip mode yet";
    // Sets the mode first, since the message makes the avatar look at it. Slot 2 holds the phase
    // being left and slot 3 the one entered. The table is published afterwards so that Lua sees
    // the outcome.
    const auto toPhase = [this](Uint32 phase, Sint32 mode)
    {
        pell->GetDispatch()->SetTravelMode(mode);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kNotificationMessageTypeID));
        message->SetData(1, kDispatchNotifyState);
        message->SetData(2, kTripStateAtLocation);
        message->SetData(3, phase);
        pell->DoMessage(message.get());
        pell->PublishScriptTable();
    };
    // The congestion factor of 2.5 arrives as 2, with the fraction cut. Without a mode (0xff)
    // there is nothing to ask the traffic simulator about, and the ratio is 1. A nil in the last
    // column means that the field isn't written at all, which differs from a written 0.
    const struct
    {
        Sint32 mode;
        const char* ratio;
        const char* lots;
    } cases[] = {
        {2, "2", "nil"}, // on the bus: the way, not the lots around it
        {0xff, "1", "nil"},
        {1, "2", "0"}, // in the car, and on foot, the lots around count too
        {0, "2", "0"},
    };
    for (const auto& c : cases)
    {
        // Emptying the fields shows which of them the change of phase writes. Without it the
        // values of the previous case would still be there and look as if they were new.
        Run("mypell.trip_time_ratio = nil mypell.trip_distress1_p = nil mypell.trip_crime = nil");
        traffic.asked.clear();
        toPhase(kTripStateInTransit, c.mode);
        EXPECT_EQ(lua.Eval("mypell.trip_time_ratio"), c.ratio) << c.mode;
        EXPECT_EQ(lua.Eval("mypell.trip_crime"), "0") << c.mode;
        EXPECT_EQ(lua.Eval("mypell.trip_distress1_p"), c.lots) << c.mode;
        if (c.mode != 0xff)
            EXPECT_EQ(traffic.asked, std::vector<Uint32>{static_cast<Uint32>(c.mode)});
    }
    // Arrived: no way to measure, but the lots and disasters around the place.
    Run("mypell.trip_time_ratio = nil mypell.trip_distress1_p = nil");
    // The mode is still the bus, for which the lots were passed over in transit. On arrival they
    // count whatever the mode, while the ratio is no longer written.
    toPhase(kTripStateAtLocation, 2);
    EXPECT_EQ(lua.Eval("mypell.trip_time_ratio"), "nil");
    EXPECT_EQ(lua.Eval("mypell.trip_distress1_p"), "0");
    EXPECT_EQ(lua.Eval("mypell.trip_fire_nearby"), "0");
    Drop(4);
}

// The script object under the expression, and its tag; null for anything but a userdata.
std::pair<cIKWUnknown*, int> ScriptObject(cLuaUniverse& lua, const std::string& expression)
{
    // Works through a global, as the expression has to be evaluated by a script before its value
    // can be fetched. The old stack height is put back at the end, so the helper can be called
    // between other stack operations.
    const int top = lua->GetTop();
    lua->DoString(("_probe_ = " + expression).c_str());
    lua->GetGlobal("_probe_");
    std::pair<cIKWUnknown*, int> found{nullptr, 0};
    if (lua->IsUserData(-1))
        found = {static_cast<cIKWUnknown*>(lua->ToTaggedPointer(-1)), lua->GetTag(-1)};
    lua->SetTop(top);
    // Empties the global again, since it would otherwise keep the object from being collected. The
    // pointer returned therefore holds no reference and is good only as long as the scripts or the
    // avatar keep the object.
    lua->DoString("_probe_ = nil");
    return found;
}

std::string ScriptText(cLuaUniverse& lua, const std::string& expression)
{
    const auto [object, tag] = ScriptObject(lua, expression);
    // The cast takes the object for a string without looking at its tag, so the expression has to
    // name a label or the name, never a location.
    return object ? static_cast<cIKWString*>(object)->ToChar() : "<none>";
}

TEST_F(MyPellTest, ScriptsHoldTheLabelsNameAndPlacesAsObjects)
{
    MoveInAt(kMyPellStateAtHome);
    home->SetCustomName(cPXString("Elm House"));
    pell->GetName().FromChar("Ann Doe");
    // Renaming the building doesn't reach the label by itself; reporting the building as changed
    // makes the avatar read its name again.
    pell->OnBuildingChanged(AsBuilding(home.get()));
    ASSERT_TRUE(pell->PublishScriptTable());
    const int stringTag = system->GetLuaTag(1);
    const int subjectTag = system->GetLuaTag(0);
    EXPECT_EQ(ScriptObject(lua, "mypell.home_building").second, stringTag);
    EXPECT_EQ(ScriptText(lua, "mypell.home_building"), "Elm House");
    EXPECT_EQ(ScriptText(lua, "mypell.name"), "Ann Doe");
    // Without a job the label is still an object, with an empty text. That lets a script keep it
    // before there is a job and see the text appear later. The job's location has nothing behind
    // it in the meantime.
    EXPECT_EQ(ScriptText(lua, "mypell.job_building"), "") << "no job yet";
    const auto [homeSubject, homeTag] = ScriptObject(lua, "mypell.home_location");
    ASSERT_NE(homeSubject, nullptr);
    EXPECT_EQ(homeTag, subjectTag);
    EXPECT_EQ(static_cast<cIVYRAdviceSubject*>(homeSubject)->GetObject(),
              static_cast<cIKWUnknown*>(AsBuilding(home.get())));
    EXPECT_EQ(ScriptObject(lua, "mypell.job_location").first, nullptr) << "an empty object";

    // The scripts keep the label objects; only their texts change.
    ASSERT_TRUE(lua->DoString("kept_job = mypell.job_building kept_title = mypell.job_title") == 0);
    const cKWRefPtr<cVYRBuildingOccupant> job = MakeBuilding(200.0f, 200.0f);
    job->SetCustomName(cPXString("Mill"));
    pell->SetJobBuilding(AsBuilding(job.get()));
    pell->OnBuildingChanged(AsBuilding(job.get()));
    // rawequal compares the objects themselves, without any handler a script may have set for
    // equality. The label kept from before must be the same object, now with the new text.
    EXPECT_EQ(lua.Eval("rawequal(kept_job, mypell.job_building)"), "true");
    EXPECT_EQ(ScriptText(lua, "kept_job"), "Mill");
    cPXString kind;
    pell->GetJobKindText(AsBuilding(job.get()), kind);
    EXPECT_EQ(ScriptText(lua, "kept_title"), kind.c_str());
    EXPECT_EQ(pell->GetJobLabel(), ScriptObject(lua, "kept_job").first)
        << "the windows show the same object";
    // Lets go of the kept labels, so that the scripts hold no reference to them when teardown
    // makes its last collection.
    ASSERT_TRUE(lua->DoString("kept_job = nil kept_title = nil") == 0);
}

TEST_F(MyPellTest, IdleAnimationOffsetComesFromTheGameScript)
{
    MoveInAt(kMyPellStateAtHome);
    // The function is called with the avatar's table, which the second case proves by comparing it
    // with mypell; its 20.7 is cut to 20. A missing function, one that raises an error, a result
    // that is no number and a value that isn't a function all give -1.
    const std::vector<std::pair<std::string, Sint32>> cases = {
        {"game.mypell_get_idle_animation_offset = nil", -1},
        {"function game.mypell_get_idle_animation_offset(p) return p == mypell and 20.7 or 0 end",
         20},
        {"function game.mypell_get_idle_animation_offset(p) error('no') end", -1},
        {"function game.mypell_get_idle_animation_offset(p) return 'x' end", -1},
        {"game.mypell_get_idle_animation_offset = 5", -1},
    };
    for (const auto& [script, offset] : cases)
    {
        ASSERT_TRUE(Run(script));
        // Starts from an empty stack, so anything left behind by a call, the failing ones
        // included, shows as a height other than 0.
        lua->SetTop(0);
        Notify(kDispatchNotifyLegEnded);
        EXPECT_EQ(pell->GetDispatch()->ModelValue(2), offset) << script;
        EXPECT_EQ(lua->GetTop(), 0) << "the stack is left as it was";
    }
}
TEST_F(MyPellTest, PylonRedirectsTheTripOnlyToAnotherPlace)
{
    cTestTarget target;
    target.AddRef();
    messages->AddTarget(&target, kMyPellMessageTypeUpdate);
    MoveInAt(kMyPellStateAtHome);
    EXPECT_TRUE(pell->SetPylonActive(true)) << "nothing to do without a pylon";
    EXPECT_FALSE(pell->IsPylonActive());

    cIVYRPylonOccupant* pylon = pell->GetOrCreatePylon();
    ASSERT_NE(pylon, nullptr);
    pylon->SetOwner(nullptr);
    const Uint32 kind = pylon->GetKind();
    // On the destination's cell with an occupant on one side only: no redirect.
    pylon->GetOccupant()->SetPosition(-16.0f, 0.0f, -16.0f);
    ASSERT_TRUE(pell->SetPylonActive(true));
    EXPECT_TRUE(pell->IsPylonActive());
    EXPECT_EQ(pylon->GetKind(), kind);
    EXPECT_EQ(pell->GetState(), kMyPellStateAtHome);
    EXPECT_TRUE(target.types.empty());

    // Cell 6 along x, from 96 / 16, and 7 along z. This is another place than the destination, so
    // the trip is led there: the queue holds this one place and the state becomes elsewhere.
    pylon->GetOccupant()->SetPosition(96.0f, 0.0f, 112.0f);
    ASSERT_TRUE(pell->SetPylonActive(true));
    EXPECT_EQ(pylon->GetKind(), 3u) << "redirected";
    EXPECT_EQ(pell->GetState(), kMyPellStateElsewhere);
    EXPECT_EQ(target.types.size(), 1u);
    ASSERT_EQ(pell->GetDispatch()->GetDestinationQueue().size(), 1u);
    EXPECT_EQ(pell->GetDispatch()->GetDestinationQueue().front().cellX, 6);

    ASSERT_TRUE(pell->SetPylonActive(false));
    EXPECT_FALSE(pell->IsPylonActive());
    EXPECT_EQ(pylon->GetTarget(), nullptr);
    messages->RemoveTarget(&target, kMyPellMessageTypeUpdate);
}

TEST_F(MyPellTest, CheckPylonDropsAPylonTheTripDoesNotLeadTo)
{
    MoveInAt(kMyPellStateAtHome);
    pell->GetOrCreatePylon()->SetOwner(nullptr);
    pell->SetPylonActive(true);
    ASSERT_TRUE(pell->CheckPylon());
    EXPECT_NE(pell->GetPylon(), nullptr) << "an active pylon is not checked";
    pell->GetOrCreatePylon();
    // Once inactive, the pylon is worth keeping only while the avatar travels towards it. It
    // stands at home here, so the next check takes the pylon away.
    pell->SetPylonActive(false);
    ASSERT_TRUE(pell->CheckPylon());
    EXPECT_EQ(pell->GetPylon(), nullptr) << "not in transit towards it";
    EXPECT_TRUE(pell->CheckPylon()) << "nothing pending";
}

TEST_F(MyPellTest, ForcedTripUpdateWritesEveryModeField)
{
    MoveInAt(kMyPellStateAtHome);
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.trip_in_transit"), "0");
    EXPECT_EQ(lua.Eval("mypell.trip_at_location"), "0");
    EXPECT_EQ(lua.Eval("mypell.last_trip_type"), "255");
    EXPECT_EQ(lua.Eval("mypell.trip_on_foot"), "0");
    EXPECT_EQ(lua.Eval("mypell.trip_idle"), "0");

    // Modes 4 and 5 have no field of their own. They leave 255 as the last trip type, the same
    // value as before any trip.
    const std::vector<std::pair<Sint32, std::string>> cases = {
        {0, "trip_on_foot"},
        {1, "trip_in_car"},
        {2, "trip_on_bus"},
        {3, "trip_on_train"},
        {6, "trip_on_subway"},
        {7, "trip_on_elevated_train"},
        {8, "trip_on_monorail"},
        {4, ""},
        {5, ""},
    };
    for (const auto& [mode, field] : cases)
    {
        pell->GetDispatch()->SetTravelMode(mode);
        // A flag change other than the marker's rewrites the mode fields.
        cKWRefPtr<cKWMessage> message(new cKWMessage(kNotificationMessageTypeID));
        message->SetData(1, kDispatchNotifyFlags);
        // Slot 2 holds the flags before and slot 3 those after. The idle flag changes, which is
        // enough for the mode fields to be written again.
        message->SetData(2, 0);
        message->SetData(3, kTripIdle);
        pell->DoMessage(message.get());
        EXPECT_EQ(lua.Eval("mypell.last_trip_type"), field.empty() ? "255" : std::to_string(mode));
        if (!field.empty())
            EXPECT_EQ(lua.Eval("mypell." + field), "1") << mode;
    }
}
TEST_F(MyPellTest, InitCreatesADispatchOnlyForALoadedAvatarWithout)
{
    // The fixture's avatar has state 0: its dispatch was never started.
    EXPECT_EQ(pell->GetDispatch()->GetState(), kTripStateNone);
    EXPECT_FALSE(pell->IsJobEventPending());

    struct sCase
    {
        Uint16 version;
        bool started;
    };
    // A version 11 record brings no dispatch, so Init makes one and starts it, and it stands at a
    // location. Version 17 brings its own, which was saved before it had started and is left that
    // way.
    for (const sCase& c : {sCase{11, true}, sCase{17, false}})
    {
        cPellRecordWriter writer;
        writer.version = c.version;
        cKWRefPtr<cTestPell> read(new cTestPell());
        ASSERT_TRUE(records.Read(*read, records.Of(writer)));
        ASSERT_TRUE(read->Init(1));
        ASSERT_NE(read->GetDispatch(), nullptr) << c.version;
        EXPECT_EQ(read->GetDispatch()->GetState() == kTripStateAtLocation, c.started) << c.version;
        EXPECT_FALSE(read->GetDispatch()->HasFlag(kTripHomeSet)) << "no home to give it";
        EXPECT_TRUE(read->IsJobEventPending()) << "a job in a neighbour city is checked";
        read->Shutdown();
    }
}
TEST_F(MyPellTest, MovingOutLeavesNoAvatarAndTellsTheWindows)
{
    cTestTarget target;
    target.AddRef();
    messages->AddTarget(&target, kVYRMessageMyPells_MyPellsChanged);
    cPellControllers controllers;
    city.subsystems.push_back({kVYRSubsystemAutomataControllerManager, &controllers});
    // The move away has to come before the death. The list of controllers is never cleared, so in
    // the other order the death's entry would still be there when the first command is checked.
    for (const Uint32 command : {0x0a57de1fu, 0xea4d269cu})
    {
        MoveInAt(kMyPellStateAtWork);
        pell->GetOrCreatePylon()->SetOwner(nullptr);
        // Moving in and the pylon may have sent messages already; the one message expected below
        // is that of the command.
        target.types.clear();
        ASSERT_TRUE(pell->ApplyAdviceCommand(command));
        EXPECT_EQ(pell->GetState(), kMyPellStateNone) << std::hex << command;
        EXPECT_EQ(pell->GetHomeBuilding(), nullptr);
        EXPECT_EQ(pell->GetPylon(), nullptr);
        EXPECT_EQ(target.types.size(), 1u);
        EXPECT_EQ(pell->GetDispatch()->GetState(), kTripStateNone) << "its dispatch is shut down";
        if (command == 0xea4d269cu)
        {
            // A death is raised at the home, for the automata to answer.
            EXPECT_EQ(controllers.names, (std::vector<std::string>{"my_pell_died"}));
            // The death is placed by position and not tied to the building, since the avatar has
            // no home any more once the command is done.
            EXPECT_FALSE(controllers.atOccupant);
            EXPECT_FLOAT_EQ(controllers.at[0], 40.0f);
            EXPECT_FLOAT_EQ(controllers.at[2], 40.0f);
        }
        else
            EXPECT_TRUE(controllers.names.empty()) << "moving away is no death";
    }
    messages->RemoveTarget(&target, kVYRMessageMyPells_MyPellsChanged);
}
} // namespace

TEST_F(MyPellTest, NoDayPassesWhileAWindowRunsModally)
{
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
    MoveInAt(kMyPellStateAtHome);
    // The day is reported as handled all the same, so the return value can't show the difference.
    // The count of days without work does: it stays at 0 now and reaches 1 with the same calls
    // once the window has closed.
    windows->modalRunning = true;
    EXPECT_TRUE(pell->OnNewDay());
    pell->OnBuildingChanged(AsBuilding(home.get()));
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.unemployed_days"), "0") << "no search for work meanwhile";
    windows->modalRunning = false;
    EXPECT_TRUE(pell->OnNewDay());
    pell->OnBuildingChanged(AsBuilding(home.get()));
    ASSERT_TRUE(pell->PublishScriptTable());
    EXPECT_EQ(lua.Eval("mypell.unemployed_days"), "1");
    // The service is a local of this test, so the framework has to let go of it here, before the
    // fixture is torn down.
    frameWork.RemoveSystemService(windows.get());
}
