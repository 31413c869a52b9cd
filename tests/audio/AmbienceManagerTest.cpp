// The ambience manager in a small city: a real occupant manager and zone manager, the real sound
// event service and sound-scape manager, its tuning and layers in exemplars, a clock the test
// moves, and recording score players.

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "audio/ambience/cVYRAudioAmbienceLayer.h"
#include "audio/ambience/cVYRAudioAmbienceManager.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEventService.h"
#include "audio/game/cVYRAudioScapeManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/audio/AmbienceFixture.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/automata/AutomatonDefaults.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The tuning texts below spell this value out in their layer lists, so the two have to change
// together.
constexpr Uint32 kHumInstance = 0x7b000001;
constexpr Uint32 kIntervalSound = 0x5b000001;
constexpr Uint32 kOneShotSound = 0x5b000002;
constexpr Uint32 kLoopingSound = 0x5b000003;

class cStandInClock : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return hour; }
    Uint32 GetMinute() const override { return minute; }
    Uint32 hour = 0;
    Uint32 minute = 0;
};

// Building types by key: 0x600 and 0x700 are Processing and Manufacturing, the rest homes.
class cStandInBuildingTypes : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    // Every call fills and returns the same record, so a returned reference shows the latest id
    // asked for. 0x600 gives purpose 6, 0x700 gives 7 and 0x100, like other ids, gives 1.
    const sVYRBuildingRecord& GetBuildingRecord(Uint32 id) override
    {
        record.purpose = id == 0x600 ? 6 : id == 0x700 ? 7 : 1;
        return record;
    }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    sVYRBuildingRecord record;
};

// An automaton beside its own occupant: its listeners hear the events the test sends, as a
// running automaton's do, and its state stack is a list of ids.
class cAmbienceAutomaton : public cStandIn<cVYRAutomatonDefaults>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAutomatonIID)
            return false;
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    cIVYROccupant* GetOccupant() override { return occupant; }
    void GetPosition(Float32 (&point)[3]) const override { std::copy_n(position, 3, point); }
    // Adding a listener twice keeps one entry. An event thus arrives once per listener, and the
    // single entry the tests count is gone after one removal.
    void AddListener(cIKWMessageTarget* target) override
    {
        if (std::find(listeners.begin(), listeners.end(), target) == listeners.end())
            listeners.push_back(target);
    }
    void RemoveListener(cIKWMessageTarget* target) override { std::erase(listeners, target); }
    cVYRAutomatonStateRecord* FindState(Uint32 id) const override
    {
        for (const auto& state : states)
            if (state->mStateId == id)
                return state.get();
        return nullptr;
    }
    // The message carries the automaton in data 1, the kind in data 2 and the detail in data 3.
    // Each listener's DoMessage has run when the call returns, so the tests need no message queue.
    void SendEvent(Uint32 kind, Uint32 data) override
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAutomataEvent);
        message->SetDataPointer(1, static_cast<cIVYRAutomaton*>(this));
        message->SetData2(kind);
        message->SetData3(data);
        // The loop runs over a copy because a listener may add or remove listeners while it
        // handles the message, which would invalidate iterators into the list itself.
        for (cIKWMessageTarget* target : std::vector<cIKWMessageTarget*>(listeners))
            target->DoMessage(message);
    }

    cIVYROccupant* occupant = nullptr;
    Float32 position[3] = {};
    std::vector<std::unique_ptr<cVYRAutomatonStateRecord>> states;
    std::vector<cIKWMessageTarget*> listeners;
};

// The occupant side of a vehicle: it answers the automaton interface with its automaton.
class cVehicleOccupant : public cTestOccupant
{
public:
    using cTestOccupant::cTestOccupant;
    // Only the automaton id is answered with another object. The reference goes to the automaton,
    // since the caller will release that pointer; without an automaton the occupant answers as a
    // plain one.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAutomatonIID || !automaton)
            return cTestOccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRAutomaton*>(automaton);
        automaton->AddRef();
        return true;
    }
    cAmbienceAutomaton* automaton = nullptr;
};

// A plain automaton of the automata library: its state changes report themselves to its
// listeners as a vehicle's do.
class cAmbienceLibraryAutomaton final : public cVYRAutomatonBase
{
public:
    cAmbienceLibraryAutomaton() : cVYRAutomatonBase(0, {}) {}
    ~cAmbienceLibraryAutomaton() override { Shutdown(); }
};

// Tests hand messages straight to the manager with Tell, move time with the clock's fields and
// OnIdle, and read the result with Sounds. SetUp stops before the manager's Init, so that a test
// can first put tuning, layers and occupants in place and then call Start.
class AmbienceManagerTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        mCOM.fallback = &director;
        KWSetCOM(&mCOM);
        occupants = NewOccupantManager(64);
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        testCity->subsystems[kVYRSubsystem24HourClock] = &clock;
        // The slots are filled first, as this call takes over the subsystem pointers from them. A
        // test that changes a slot later has to call it again.
        CacheCitySubsystems();
        mpResources = std::make_unique<cExemplarServices>(frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(mpTimer));
        ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(mpEvents.get())));
        ASSERT_TRUE(mpEvents->Init());
        mpEvents->AddOutput(mpOutput.get());
        mpEvents->AddEventHandler(mpLog.get());
        ASSERT_TRUE(frameWork.AddSystemService(mpSupport.get()));
        ASSERT_TRUE(mpSupport->Init());
        ASSERT_TRUE(mpScapes->Init());
        VYRSetAmbienceDetail(2);
        // Each reading moves the clock on by 250 microseconds, so four readings use up a
        // millisecond slice. The scan thus stops at the same block on any machine, however fast.
        mpManager->SetClock([this] { return mMicros += 250; });
    }
    void TearDown() override
    {
        // The manager is shut down first, while the city, the occupants and the sound services it
        // uses still exist. The update then handles the events left over before the log and the
        // output are taken off.
        mpManager->Shutdown();
        mpManager.Reset();
        mpEvents->Update(20);
        mpScapes->Shutdown();
        mpSupport->Shutdown();
        frameWork.RemoveSystemService(mpSupport.get());
        mpEvents->RemoveEventHandler(mpLog.get());
        mpEvents->RemoveOutput(mpOutput.get());
        mpEvents->Shutdown();
        frameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpEvents.get()));
        frameWork.RemoveSystemService(mpTimer);
        mpResources.reset();
        occupants->Shutdown();
        testCity->subsystems[kVYRSubsystemOccupantManager] = nullptr;
        cZoneTest::TearDown();
    }
    // The manager's own tuning shares type and group with the layers and differs by its instance.
    // It has to be put before Start, and the count has to equal the number of properties in the
    // text.
    void PutTuning(const std::string& properties, Uint32 count)
    {
        mpResources->segment->Put({kVYRAmbienceTuningType, kVYRAmbienceTuningGroup, 0x6a359c5c},
                                  TextBytes(LayerExemplar(properties, count)));
    }
    void PutLayer(Uint32 instance, const std::string& properties, Uint32 count)
    {
        mpResources->segment->Put({kVYRAmbienceTuningType, kVYRAmbienceTuningGroup, instance},
                                  TextBytes(LayerExemplar(properties, count)));
    }
    // The manager's DoMessage runs within the call. The object goes into slot 2 and the word into
    // slot 1, which serves both the occupant messages and the focus message, whose word is 1 for
    // gained and 0 for lost.
    void Tell(Uint32 type, cIKWUnknown* object = nullptr, Uint32 word1 = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, object);
        message->SetData(1, word1);
        mpManager->DoMessage(message.get());
    }
    // Starts the manager and opens the city.
    void Start()
    {
        // Init alone leaves the manager without a city; the message makes the layers and registers
        // the occupants already filed. ListenerMovesBeforeACityAreIgnored relies on that gap.
        ASSERT_TRUE(mpManager->Init());
        Tell(kVYRMessagePostCityInit);
    }
    std::vector<std::string> Sounds()
    {
        mpEvents->Update(20);
        std::vector<std::string> lines;
        lines.swap(mpLog->lines);
        return lines;
    }
    // The box is 16 by 16 and the position is its middle, so a building at 100, 100 sounds at 108,
    // 0, 108. Flags 5 include bit 1, without which no schedule is made. The occupant is not filed
    // with the occupant manager here.
    cKWRefPtr<cTestOccupant> Building(Float32 x, Float32 z)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x, z, x + 16.0f, z + 16.0f));
        occupant->SetPosition(x + 8.0f, 0.0f, z + 8.0f);
        occupant->SetFlags(5);
        return occupant;
    }

    cLayerCOM mCOM;
    cStandInClock clock;
    cKWRefPtr<cVYROccupantManager> occupants;
    std::unique_ptr<cExemplarServices> mpResources;
    cSndTimerStandIn* mpTimer = new cSndTimerStandIn();
    tSndJournal mJournal;
    cKWRefPtr<cSndEventService> mpEvents{new cSndEventService()};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cLoopLog> mpLog{new cLoopLog()};
    cKWRefPtr<cSndDataSourceManager> mpSupport{new cSndDataSourceManager()};
    cKWRefPtr<cVYRAudioScapeManager> mpScapes{new cVYRAudioScapeManager()};
    cKWRefPtr<cVYRAudioAmbienceManager> mpManager{new cVYRAudioAmbienceManager()};
    Uint64 mMicros = 0;
};

// Always, on every unzoned cell; level source 1 counts the cells seen.
const std::string kCellLayer = "0x2a3fbde1:{\"AllOf\"}=Uint32:2:{0x0a426998,0xea5f495c}\r\n"
                               "0x8a70b1a2:{\"LevelSource\"}=Uint32:0:{1}\r\n";

TEST_F(AmbienceManagerTest, CityInitMakesTheLayersAndPadsShortRadii)
{
    PutTuning("0x0a36f410:{\"Radii\"}=Float32:2:{40,50}\r\n"
              "0x2a3ff8cd:{\"Layers\"}=Uint32:2:{0x7b000001,0x7b000002}\r\n",
              2);
    PutLayer(kHumInstance, kCellLayer, 2);
    Start();
    EXPECT_EQ(mpManager->GetLayerCount(), 2u);
    // Two of the five radii are given, and the missing ones are filled up with 70.
    EXPECT_EQ(mpManager->GetAreaRadii(), (std::vector<Float32>{40.0f, 50.0f, 70.0f, 70.0f, 70.0f}));
    // The look-at point at the origin, radius 40 at zoom 0: cells 0 to 2, rounded down to even.
    const Float32* area = mpManager->GetListeningArea();
    // A radius of 40 around the origin would start at -40, but the area is cut off at 0. Its far
    // side lies in cell 2, as 40 / 16 = 2.5.
    EXPECT_EQ(area[0], 0.0f);
    EXPECT_EQ(area[2], 40.0f);
    const Sint32* cells = mpManager->GetListeningCells();
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[2], 2);
    // The second layer's exemplar is missing: it keeps its defaults.
    EXPECT_EQ(std::string(mpManager->GetLayer(1)->GetName().ToChar()), "Noname_0x7b000002");
    Tell(kVYRMessagePreCityShutdown);
    EXPECT_EQ(mpManager->GetLayerCount(), 0u);
}

// The scan states met in these tests are 0 without a city, 1 with a scan due, 2 while one runs and
// 4 while focus is lost.
TEST_F(AmbienceManagerTest, TheScanWalksTwoByTwoBlocksInMillisecondSlices)
{
    PutTuning("0x0a36f410:{\"Radii\"}=Float32:5:{80,80,80,80,80}\r\n"
              "0x2a3ff8cd:{\"Layers\"}=Uint32:1:{0x7b000001}\r\n",
              2);
    PutLayer(kHumInstance, kCellLayer, 2);
    Start();
    // Cells 0 to 4 each way: nine blocks of four cells, three blocks a slice on this clock.
    cVYRAudioAmbienceLayer* layer = mpManager->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    // A radius of 80 reaches cell 5, rounded down to 4, so blocks start at 0, 2 and 4 each way.
    // Nine blocks of four cells give the 36 seen at the end; the first three give the 12 seen
    // here.
    mpManager->OnIdle(1);
    EXPECT_EQ(mpManager->GetScanState(), 2u);
    EXPECT_EQ(layer->GetLevelInput(), 12.0f) << "the first slice is heard at once";
    mpManager->OnIdle(2);
    mpManager->OnIdle(3);
    // Three slices of three cover all nine blocks, but the scan still counts as running; the
    // fourth idle closes it.
    EXPECT_EQ(mpManager->GetScanState(), 2u);
    mpManager->OnIdle(4);
    EXPECT_EQ(mpManager->GetScanState(), 1u) << "covered, closed, and the next one is due";
    EXPECT_EQ(layer->GetLevelInput(), 36.0f);
    // The next scan keeps the counts of the last as peaks while it counts the cells again.
    mpManager->OnIdle(5);
    EXPECT_EQ(mpManager->GetScanState(), 2u);
    // Without the kept peak the input would drop to the 12 cells of the first slice, and the sound
    // would dip at the start of the new scan.
    EXPECT_GE(layer->GetLevelInput(), 36.0f);

    // Focus loss suspends the scan; its return starts a new one.
    Tell(kMessageTypeAppGainLoseFocus, nullptr, 0);
    EXPECT_EQ(mpManager->GetScanState(), 4u);
    mpManager->OnIdle(9);
    EXPECT_EQ(mpManager->GetScanState(), 4u);
    Tell(kMessageTypeAppGainLoseFocus, nullptr, 1);
    mpManager->OnIdle(10);
    EXPECT_EQ(mpManager->GetScanState(), 2u);
}

TEST_F(AmbienceManagerTest, IntervalSchedulesPlayAcrossMidnightAndOneShotsAtZeroNever)
{
    Start();
    clock.hour = 3;
    cKWRefPtr<cTestOccupant> night = Building(100.0f, 100.0f);
    // Two hours make an interval, from the first to the second. 22 to 6 runs past midnight, so
    // hour 3 is inside it, while 6 to 22 leaves hour 3 out.
    SetPropertyFloat32Array(night->GetPropertyHolder(), 0x6a36afab, {22.0f, 6.0f});
    SetPropertyUint32(night->GetPropertyHolder(), 0x2a53be13, kIntervalSound);
    cKWRefPtr<cTestOccupant> day = Building(200.0f, 100.0f);
    SetPropertyFloat32Array(day->GetPropertyHolder(), 0x6a36afab, {6.0f, 22.0f});
    // This id equals kOneShotSound, so the building with the day interval and the one-shot at
    // midnight share a sound. The check after the hour loop has to allow for that.
    SetPropertyUint32(day->GetPropertyHolder(), 0x2a53be13, kIntervalSound + 1);
    cKWRefPtr<cTestOccupant> midnight = Building(300.0f, 100.0f);
    SetPropertyFloat32Array(midnight->GetPropertyHolder(), 0x6a36afab, {0.0f});
    SetPropertyUint32(midnight->GetPropertyHolder(), 0x0a36afa2, kOneShotSound);
    for (cTestOccupant* occupant : {night.get(), day.get(), midnight.get()})
        Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(occupant));
    EXPECT_EQ(mpManager->GetScheduleCount(), 3u);

    mpManager->OnIdle(1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"start 5b000001 at level 0", "at 108,0,108"}));
    clock.hour = 7;
    mpManager->OnIdle(2);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop 5b000001", "start 5b000002 at level 0",
                                                  "at 208,0,108"}));
    // Through midnight and on: the one-shot at 0.0 never comes.
    for (Uint32 hour : {23u, 0u, 1u})
    {
        clock.hour = hour;
        mpManager->OnIdle(3 + hour);
    }
    // The day interval ends before hour 23 and leaves a stop 5b000002 line, which is allowed; the
    // search text has "at" after the id and so matches a start alone.
    for (const std::string& line : Sounds())
        EXPECT_EQ(line.find("5b000002 at"), std::string::npos) << line;

    // An occupant without its flags set gets no schedule; removal takes the schedule along.
    cKWRefPtr<cTestOccupant> loose = Building(400.0f, 100.0f);
    loose->ClearFlags(1);
    SetPropertyFloat32Array(loose->GetPropertyHolder(), 0x6a36afab, {1.0f});
    SetPropertyUint32(loose->GetPropertyHolder(), 0x0a36afa2, kOneShotSound);
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(loose.get()));
    EXPECT_EQ(mpManager->GetScheduleCount(), 3u);
    Tell(kVYRMessageRemoveOccupant, static_cast<cIVYROccupant*>(day.get()));
    EXPECT_EQ(mpManager->GetScheduleCount(), 2u);
}

TEST_F(AmbienceManagerTest, LoopingSoundsFollowTheirOccupantUnlessItWantsNoAmbience)
{
    Start();
    cKWRefPtr<cTestOccupant> mill = Building(160.0f, 160.0f);
    SetPropertyUint32(mill->GetPropertyHolder(), 0x6a36afac, kLoopingSound);
    cKWRefPtr<cTestOccupant> quiet = Building(320.0f, 160.0f);
    SetPropertyUint32(quiet->GetPropertyHolder(), 0x6a36afac, kLoopingSound);
    // Present but false still keeps the messages away.
    SetPropertyBool(quiet->GetPropertyHolder(), 0x029244db, false);
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(mill.get()));
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(quiet.get()));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"start 5b000003 at level 0", "at 168,0,168"}));
    // Setting the position tells the manager nothing; the move message does. The playing sound
    // then gets the new place and is not started again.
    mill->SetPosition(170.0f, 0.0f, 200.0f);
    Tell(kVYRMessageMoveOccupant, static_cast<cIVYROccupant*>(mill.get()));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"at 170,0,200"}));
    Tell(kVYRMessageRemoveOccupant, static_cast<cIVYROccupant*>(mill.get()));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop 5b000003"}));
}

TEST_F(AmbienceManagerTest, ParcelSoundsFollowTheConditionAndPowerReturnOnlyFromUnpowered)
{
    Start();
    cIVYRLot* lot = nullptr;
    // The lot starts at cell 4, 4 and the shop at 64, 64 = 4 * 16, so the shop stands on the lot
    // whose condition changes.
    lotMap.PlaceLot(4, 4, 2, 2, 0, &lot, true, true);
    lot->SetState(3, 1, 0);
    lot->Release();
    cKWRefPtr<cTestOccupant> shop = Building(64.0f, 64.0f);
    shop->SetType(0x278128a0);
    shop->answers.insert(kVYRBuildingOccupantIID);
    // As the cases show, 0xca19d7ca holds the sound for condition 0, 0x0a4c13cb the one for 2, and
    // 0x4a4c132e one that is played in addition when the condition goes from 1 to 0.
    SetPropertyUint32(shop->GetPropertyHolder(), 0xca19d7ca, 0x5c000001);
    SetPropertyUint32(shop->GetPropertyHolder(), 0x0a4c13cb, 0x5c000002);
    SetPropertyUint32(shop->GetPropertyHolder(), 0x4a4c132e, 0x5c000003);
    // Filing it sets its first flag again.
    shop->ClearFlags(1);
    ASSERT_TRUE(occupants->InsertOccupant(shop, 0));
    ASSERT_TRUE(shop->TestFlags(5));
    Sounds();
    // A stop names the sound its handle started; a handle never started shows as 0.
    const struct
    {
        // The cases form one sequence on the same shop, so their order matters. A handle is kept
        // after its stop: going from 0 to 1 stops 5c000002 again although it ended a step earlier.
        // The sound 5c000003 gets no stop in the whole sequence.
        Sint32 from, to;
        std::vector<std::string> heard;
    } cases[] = {
        {0, 2, {"stop 0", "start 5c000002 at level 0", "at 72,0,72"}},
        {2, 0, {"stop 5c000002", "start 5c000001 at level 0", "at 72,0,72"}},
        {0, 1, {"stop 5c000001", "stop 5c000002"}},
        {1,
         0,
         {"stop 5c000002", "start 5c000001 at level 0", "at 72,0,72", "start 5c000003 at level 0",
          "at 72,0,72"}},
        {0, 4, {"stop 5c000001", "stop 5c000002"}},
    };
    for (const auto& c : cases)
    {
        // Tell has just one data word, and this message needs two: the old condition in 1 and the
        // new one in 2.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageConditionChanged);
        message->SetObject(2, static_cast<cIVYRLot*>(lot));
        message->SetData(1, static_cast<Uint32>(c.from));
        message->SetData(2, static_cast<Uint32>(c.to));
        mpManager->DoMessage(message.get());
        EXPECT_EQ(Sounds(), c.heard) << c.from << " to " << c.to;
    }
    occupants->RemoveOccupant(shop, false, 0);
}

// The mill is filed before Start, so the manager finds it in the occupant manager and not through
// an insert message. On that way its schedule is taken up and its loop is left out.
TEST_F(AmbienceManagerTest,
       TheCitysOccupantsAreRegisteredWithoutTheirLoopsAndTheMasterLevelReachesTheLayers)
{
    PutTuning("0x2a3ff8cd:{\"Layers\"}=Uint32:1:{0x7b000001}\r\n", 1);
    PutLayer(kHumInstance, kCellLayer, 2);
    cKWRefPtr<cTestOccupant> mill = Building(160.0f, 160.0f);
    mill->SetType(0x278128a0);
    mill->ClearFlags(1);
    SetPropertyUint32(mill->GetPropertyHolder(), 0x6a36afac, kLoopingSound);
    SetPropertyFloat32Array(mill->GetPropertyHolder(), 0x6a36afab, {22.0f, 6.0f});
    SetPropertyUint32(mill->GetPropertyHolder(), 0x2a53be13, kIntervalSound);
    ASSERT_TRUE(occupants->InsertOccupant(mill, 0));
    Start();
    EXPECT_EQ(mpManager->GetScheduleCount(), 1u);
    EXPECT_EQ(Sounds(), std::vector<std::string>{}) << "no loop for a registered occupant";
    // A reload registers it again: one schedule more, as the removal rule would take one each.
    Tell(kVYRMessagePostCityInit);
    EXPECT_EQ(mpManager->GetScheduleCount(), 2u);

    cVYRAudioAmbienceLayer* layer = mpManager->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    for (Uint32 pass = 1; pass < 3; ++pass)
        mpManager->OnIdle(pass);
    EXPECT_GT(layer->GetScoreVolume(), 0u);
    // The master level goes to every layer and on to the other listeners.
    EXPECT_FALSE(mpEvents->SendEventData(kSndEventSetMasterVolume, 0, 0, 0, 0));
    EXPECT_EQ(layer->GetScoreVolume(), 0u);
    occupants->RemoveOccupant(mill, false, 0);
}

TEST_F(AmbienceManagerTest, TheIndustryCountFollowsIndustrialBuildingsAndStartsAfreshOnAReload)
{
    // The object lives on the test's stack, so its slot has to be emptied and the cache renewed
    // before the test ends.
    cStandInBuildingTypes types;
    testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &types;
    CacheCitySubsystems();
    const auto make = [](Uint32 key, Float32 x)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(key);
        building->SetBoundingBox({x, 0.0f, 16.0f}, {x + 16.0f, 10.0f, 32.0f});
        return building;
    };
    cKWRefPtr<cVYRBuildingOccupant> works = make(0x600, 16.0f);
    cKWRefPtr<cVYRBuildingOccupant> home = make(0x100, 48.0f);
    ASSERT_TRUE(occupants->InsertOccupant(static_cast<cIVYROccupant*>(works.get()), 0));
    ASSERT_TRUE(occupants->InsertOccupant(static_cast<cIVYROccupant*>(home.get()), 0));
    Start();
    EXPECT_EQ(mpManager->GetIndustryCount(), 1);
    EXPECT_EQ(VYRGetAmbienceIndustryCount(), 1u);
    Tell(kVYRMessagePostCityInit);
    EXPECT_EQ(mpManager->GetIndustryCount(), 1) << "a reload counts the buildings afresh";
    // The mill is made known to the manager by message alone and not filed, so it needs no
    // RemoveOccupant at the end. The works is the reverse: its removal message lowers the count
    // while it stays filed until the last lines.
    cKWRefPtr<cVYRBuildingOccupant> mill = make(0x700, 80.0f);
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(mill.get()));
    EXPECT_EQ(mpManager->GetIndustryCount(), 2);
    Tell(kVYRMessageRemoveOccupant, static_cast<cIVYROccupant*>(works.get()));
    EXPECT_EQ(mpManager->GetIndustryCount(), 1);
    occupants->RemoveOccupant(static_cast<cIVYROccupant*>(works.get()), false, 0);
    occupants->RemoveOccupant(static_cast<cIVYROccupant*>(home.get()), false, 0);
    testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = nullptr;
    CacheCitySubsystems();
}

// Kind 9 reports a move, 12 the start of a state and 13 its end. States 16, 20 and 30 stop the
// loop while they last; details 15 and 0, and kind 14, change nothing.
TEST_F(AmbienceManagerTest, AutomataEventsMoveStopAndRestartTheLoopOfTheirOccupant)
{
    Start();
    cAmbienceAutomaton automaton;
    cKWRefPtr<cVehicleOccupant> car(new cVehicleOccupant(32.0f, 32.0f, 48.0f, 48.0f));
    car->SetPosition(40.0f, 0.0f, 40.0f);
    car->SetFlags(5);
    // Each side needs the other: the manager gets from the occupant to the automaton to listen,
    // and from the event's automaton back to the occupant whose loop it switches.
    car->automaton = &automaton;
    automaton.occupant = car.get();
    // The automaton reports a place of its own, so that the answers show whose position is used.
    automaton.position[0] = 50.5f;
    automaton.position[1] = 2.0f;
    // A move uses the automaton's position cut toward zero: -60.7 becomes -60, where rounding down
    // would give -61. A start uses the occupant's own position, 40, 0, 40.
    automaton.position[2] = -60.7f;
    SetPropertyUint32(car->GetPropertyHolder(), 0x6a36afac, kLoopingSound);
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(car.get()));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"start 5b000003 at level 0", "at 40,0,40"}));
    ASSERT_EQ(automaton.listeners.size(), 1u) << "starting its loop makes the manager listen";

    const std::vector<std::string> stop{"stop 5b000003"};
    const std::vector<std::string> start{"start 5b000003 at level 0", "at 40,0,40"};
    const struct
    {
        Uint32 kind, detail;
        bool controlled; // state 16 still on the stack
        std::vector<std::string> heard;
    } cases[] = {
        {9, 0, false, {"at 50,2,-60"}},
        {12, 20, false, stop},
        {13, 20, false, start},
        {12, 30, false, stop},
        {13, 30, false, start},
        {12, 16, false, stop},
        {13, 16, true, stop},
        {13, 16, false, start},
        {12, 15, false, {}},
        {13, 0, false, {}},
        {14, 16, false, {}},
    };
    for (const auto& c : cases)
    {
        automaton.states.clear();
        // When a state 16 ends with another one still on the stack, the loop has to stay off, so
        // the answer is one more stop.
        if (c.controlled)
            automaton.states.push_back(std::make_unique<cVYRAutomatonStateRecord>(16));
        automaton.SendEvent(c.kind, c.detail);
        EXPECT_EQ(Sounds(), c.heard) << "kind " << c.kind << " detail " << c.detail;
    }

    // Removal stops the loop and the manager stops listening.
    Tell(kVYRMessageRemoveOccupant, static_cast<cIVYROccupant*>(car.get()));
    EXPECT_EQ(Sounds(), stop);
    EXPECT_TRUE(automaton.listeners.empty());

    // An automaton whose occupant has no loop is not heard, whoever listens.
    cAmbienceAutomaton quiet;
    cKWRefPtr<cVehicleOccupant> cart(new cVehicleOccupant(64.0f, 64.0f, 80.0f, 80.0f));
    cart->automaton = &quiet;
    quiet.occupant = cart.get();
    // The test adds the manager by hand, since the cart was not inserted and has no loop to make
    // it listen. The events then reach it and are dropped for lack of a loop.
    quiet.AddListener(mpManager.get());
    for (Uint32 kind : {9u, 12u, 13u})
        quiet.SendEvent(kind, 20);
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
}

TEST_F(AmbienceManagerTest, ALibraryAutomatonsStateChangesSwitchItsLoop)
{
    Start();
    // Here one object is both automaton and occupant, and its own PushState and PopState send the
    // events that the test before built by hand.
    cKWRefPtr<cAmbienceLibraryAutomaton> van(new cAmbienceLibraryAutomaton());
    van->SetPosition(24.0f, 0.0f, 56.0f);
    van->SetFlags(5);
    SetPropertyUint32(van->GetPropertyHolder(), 0x6a36afac, kLoopingSound);
    Tell(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(van.get()));
    const std::vector<std::string> start{"start 5b000003 at level 0", "at 24,0,56"};
    const std::vector<std::string> stop{"stop 5b000003"};
    EXPECT_EQ(Sounds(), start);
    // A state 30 begins and ends: the loop pauses for it.
    ASSERT_TRUE(van->PushState(30, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_EQ(Sounds(), stop);
    ASSERT_TRUE(van->PopState());
    EXPECT_EQ(Sounds(), start);
    // Once its loop is stopped by removal, the manager no longer hears it.
    Tell(kVYRMessageRemoveOccupant, static_cast<cIVYROccupant*>(van.get()));
    EXPECT_EQ(Sounds(), stop);
    // The state change itself still succeeds, but with the manager no longer listening it switches
    // no sound.
    ASSERT_TRUE(van->PushState(30, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
}

TEST_F(AmbienceManagerTest, AnAutomatonApproachingAnIntersectionSoundsWhereItIs)
{
    ASSERT_TRUE(mpManager->Init());
    cAmbienceAutomaton automaton;
    cKWRefPtr<cVehicleOccupant> bus(new cVehicleOccupant(32.0f, 32.0f, 48.0f, 48.0f));
    bus->SetPosition(40.0f, 0.0f, 40.0f);
    bus->automaton = &automaton;
    automaton.occupant = bus.get();
    automaton.position[0] = 12.9f;
    automaton.position[2] = -3.5f;
    // Neither an occupant without the sound nor an object that is no automaton is heard.
    Tell(kVYRMessageAutomatonApprochingIntersection, static_cast<cIVYRAutomaton*>(&automaton));
    // The property is set after the first message, so that message tests the automaton without a
    // sound. The house tests the other half: it has the sound but is no automaton.
    SetPropertyUint32(bus->GetPropertyHolder(), 0xaa87817a, 0x5b000004);
    cKWRefPtr<cTestOccupant> house = Building(64.0f, 64.0f);
    SetPropertyUint32(house->GetPropertyHolder(), 0xaa87817a, 0x5b000004);
    Tell(kVYRMessageAutomatonApprochingIntersection, static_cast<cIVYROccupant*>(house.get()));
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
    Tell(kVYRMessageAutomatonApprochingIntersection, static_cast<cIVYRAutomaton*>(&automaton));
    // The place is the automaton's, 12.9 and -3.5 cut toward zero, and not the occupant's 40, 0,
    // 40.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"start 5b000004 at level 0", "at 12,0,-3"}));
    EXPECT_TRUE(automaton.listeners.empty()) << "the approach sound does not make it listen";
}

TEST_F(AmbienceManagerTest, ListenerMovesBeforeACityAreIgnored)
{
    ASSERT_TRUE(mpManager->Init());
    Tell(kMessageListenerPosChanged);
    // A handled message would have moved this bound, as even a radius of 40 reaches cell 2.
    EXPECT_EQ(mpManager->GetListeningCells()[2], 0);
    mpManager->OnIdle(1);
    EXPECT_EQ(mpManager->GetScanState(), 0u);
}
} // namespace
