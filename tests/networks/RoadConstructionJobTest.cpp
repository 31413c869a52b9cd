/*
 * Drives cVYRRoadConstructionJob, which opens newly laid network pieces one after another as its
 * crews reach them. The fixture lays hidden, closed pieces, passes them with cells and segments to
 * AddPath, calls Start and then moves a fake clock forward so that the tick manager advances the
 * crews. Results are read from the pieces' open state, the crew queues, the reference counts, the
 * crew messages and the number of jobs the network manager holds. Many cases check AddPath and the
 * crew plan against plain models written out here. StartJob keeps no reference, so its pointer is
 * good only while the network manager still holds the job.
 */
#include "app/VYRAppMessages.h"
#include "app/cVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "framework/cKWSystemService.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/networks/RecordingNetworkManager.h"
#include "tests/networks/TestCityView.h"
#include "tests/util/FakeClock.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace
{

// The sound system, as far as the job asks for it.
class cRoadJobSound : public cKWSystemService
{
public:
    cRoadJobSound() : cKWSystemService(kVYRSoundSystemServiceId, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Any other interface goes to the base class. The caller receives a counted reference,
        // hence the AddRef.
        if (iid != kVYRSoundSystemIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
};

// One crew message reduced to what the tests compare. The defaulted equality lets a whole list be
// checked at once, with the object compared by address. A start message with a start value of 0
// and no object marks the end of a crew.
struct sCrewMessage
{
    Uint32 type;
    cIKWUnknown* object;
    Uint32 start;
    Uint32 flags;
    bool operator==(const sCrewMessage&) const = default;
};

constexpr Uint32 kRoadBit = 1u << kVYRNetworkRoad;

// A piece of a class of its own that answers a cell of its own rather than its corners' one.
class cRoadJobAnsweringPiece : public cVYRNetworkOccupant
{
public:
    cRoadJobAnsweringPiece(Sint32 x, Sint32 z) : mX(x), mZ(z) {}
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = mX;
        z = mZ;
    }

private:
    // Not public, so a piece cannot live on the stack or be deleted directly; it goes when its
    // last reference is released.
    ~cRoadJobAnsweringPiece() override = default;
    Sint32 mX, mZ;
};

// A city with a network manager, an animation tick manager, a clock the test sets and, when
// asked, a sound system.
class RoadConstructionJob : public cRecordingNetworkManagerTest
{
protected:
    void SetUp() override
    {
        cRecordingNetworkManagerTest::SetUp();
        // The tick service has to be running before a job starts, because a job that cannot tick
        // opens its pieces at once.
        frameWork.AddSystemService(ticks);
        ticks->Init();
        crewRecorder->onMessage = [this](cIKWMessage* m)
        {
            // Slot 2 carries the piece as an object, data slot 2 the start value and data slot 3
            // the piece's flag word. The object is kept without a reference, so it may be compared
            // but not used after the piece is gone.
            crewMessages.push_back({m->GetType(), m->GetObject(2), m->GetData(2), m->GetData(3)});
            EXPECT_NE(m->GetDataPointer(1), nullptr);
        };
        for (const Uint32 type :
             {kVYRMsgConstructionRoadCrewStart, kVYRMsgConstructionRoadCrewMove})
            messages->AddTarget(crewRecorder, type);
    }
    void TearDown() override
    {
        // Messages still in the queue are delivered while the recorder is registered and the
        // managers are alive. The laid pieces then leave the city before the base class shuts the
        // occupant manager down.
        messages->ProcessQueue(1000);
        for (const Uint32 type :
             {kVYRMsgConstructionRoadCrewStart, kVYRMsgConstructionRoadCrewMove})
            messages->RemoveTarget(crewRecorder, type);
        ClearLaid();
        if (sound)
            frameWork.RemoveSystemService(sound);
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cRecordingNetworkManagerTest::TearDown();
    }

    // Lays a piece on each cell of layAt and adds them to a job along cells, one segment a
    // cell, expecting what a plain model of the matching gives.
    // Pieces flagged in answering are of a class that answers the cell while its corners
    // stand elsewhere.
    void ExpectPiecesMeetCells(const std::vector<VYRConstructionCell>& cells,
                               const std::vector<VYRConstructionCell>& layAt,
                               const std::string& label, const std::vector<bool>& answering = {});
    // Takes the laid pieces out of the city and forgets them.
    void ClearLaid()
    {
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            if (piece->IsInserted())
                occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        laid.clear();
        messages->ProcessQueue(1000);
        // The second run picks up whatever the handlers of the first one left in the queue.
        messages->ProcessQueue(1000);
    }
    void AddSound()
    {
        sound = new cRoadJobSound();
        frameWork.AddSystemService(sound);
    }

    // A laid piece: filed in the city, hidden and closed. One answering its cell stands with
    // its corners on another.
    cKWRefPtr<cIVYRNetworkOccupant> Lay(Sint32 x, Sint32 z, bool answering = false)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(answering ? new cRoadJobAnsweringPiece(x, z)
                                                       : new cVYRNetworkOccupant());
        // An answering piece for cell (2, 2) has its corners on cell (52, 52), from x 832. Code
        // that reads its corners instead of asking it therefore finds a cell well away from the
        // stretch.
        const Sint32 apart = answering ? 50 : 0;
        const Float32 x0 = 16.0f * (x + apart), z0 = 16.0f * (z + apart);
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        piece->SetFlags(kRoadBit);
        piece->AsOccupant()->SetFlagAndNotify(false, false);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        cKWRefPtr<cIVYRNetworkOccupant> out(static_cast<cIVYRNetworkOccupant*>(piece.get()));
        // The order of laying is the order of this list, and the tests index pieces by it.
        laid.push_back(out);
        return out;
    }

    // A job of the width over the cells, one segment a cell; the test keeps no reference to it.
    cVYRRoadConstructionJob* StartJob(const std::vector<VYRConstructionCell>& cells,
                                      Uint32 width = 1)
    {
        cVYRConstructionPieceList pieces;
        std::vector<VYRConstructionSegment> segments;
        for (Uint32 i = 0; i < cells.size(); ++i)
        {
            pieces.push_back(Lay(cells[i].x, cells[i].z));
            // A segment holds the index of its first cell, the index of its last cell and a kind.
            // Here each segment covers one cell, so the number of segments equals the number of
            // cells.
            segments.push_back({i, i, 0});
        }
        return StartJob(pieces, segments, cells, width);
    }
    cVYRRoadConstructionJob* StartJob(cVYRConstructionPieceList& pieces,
                                      const std::vector<VYRConstructionSegment>& segments,
                                      const std::vector<VYRConstructionCell>& cells, Uint32 width)
    {
        cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
        // Without tuning properties a piece takes 1.5 seconds, which is what the 1500 ms ticks of
        // the tests rest on.
        const VYRConstructionSettings settings = cVYRRoadConstructionJob::ReadSettings(nullptr);
        EXPECT_TRUE(job->Init(width, settings.seconds, settings.vehicleSpeed,
                              settings.vehicleModelA, settings.vehicleModelB,
                              settings.vehiclePathType));
        // Matched pieces are taken out of the caller's list; what is left in it afterwards had no
        // cell on the stretch.
        job->AddPath(pieces, segments, cells);
        job->Start();
        // With fewer than five segments the job has already finished inside Start, and this
        // pointer must not be followed.
        return job.get();
    }
    static std::vector<VYRConstructionCell> Row(Sint32 count, Sint32 z = 5)
    {
        std::vector<VYRConstructionCell> cells;
        for (Sint32 x = 0; x < count; ++x)
            cells.push_back({x + 3, z});
        return cells;
    }
    // Advances the clock and delivers one tick.
    void Tick(Uint64 milliseconds)
    {
        // The clock moves first, so the tick sees the whole time as elapsed. Queued messages are
        // delivered last, before the caller looks at the result.
        clock.AdvanceMilliseconds(milliseconds);
        ticks->Tick();
        messages->ProcessQueue(1000);
    }
    static bool IsOpen(cIVYRNetworkOccupant* piece)
    {
        // A piece counts as open when it is both usable and visible; either one alone reads as
        // closed.
        return piece->IsUsable() && piece->AsOccupant()->TestFlags(kVYROccupantFlagVisible);
    }
    std::string OpenPieces() const
    {
        std::string out;
        // One character for each laid piece, in the order of laying: "oo---" means the first two
        // of five are open.
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            out += IsOpen(piece.get()) ? 'o' : '-';
        return out;
    }
    static Uint32 CountOf(cIKWUnknown* object)
    {
        object->AddRef();
        // Release returns the count that is left, so the pair reads the count without changing it.
        // References held by the caller's own locals are included.
        return object->Release();
    }

    cFakeClock clock;
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cRoadJobSound> sound;
    cKWRefPtr<cTestTarget> crewRecorder{new cTestTarget()};
    std::vector<sCrewMessage> crewMessages;
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> laid;
};

} // namespace

TEST_F(RoadConstructionJob, TheTypesAndSettingsOfAJob)
{
    // Runs one past the last type, so that the first invalid number is also shown to get no crews
    // and a width of one cell.
    for (Uint32 type = 0; type <= kVYRNetworkTypeCount; ++type)
    {
        const bool crews = type != kVYRNetworkPipe && type != kVYRNetworkPowerLine &&
                           type != kVYRNetworkSubway && type < kVYRNetworkTypeCount;
        EXPECT_EQ(cVYRRoadConstructionJob::IsBuiltByCrews(type), crews) << type;
        const bool wide = type == kVYRNetworkHighway || type == kVYRNetworkGroundHighway ||
                          type == kVYRNetworkAvenue;
        EXPECT_EQ(cVYRRoadConstructionJob::WidthCellsOf(type), wide ? 2u : 1u) << type;
    }
    const VYRConstructionSettings defaults = cVYRRoadConstructionJob::ReadSettings(nullptr);
    EXPECT_EQ(defaults.seconds, 1.5f);
    EXPECT_EQ(defaults.vehicleSpeed, 32.0f);
    EXPECT_EQ(defaults.vehiclePathType, 1u);
    cKWRefPtr<cKWPropertyHolder> tuning(new cKWPropertyHolder());
    // Two properties are set and the rest keep their defaults, as the speed of 32 below shows.
    SetPropertyFloat32(tuning.get(), 0x4a270db0, 2.0049f);
    SetPropertyUint32(tuning.get(), 0x4a27124f, 0x77);
    const VYRConstructionSettings read = cVYRRoadConstructionJob::ReadSettings(tuning.get());
    EXPECT_EQ(read.seconds, 2.0049f);
    EXPECT_EQ(read.vehicleSpeed, 32.0f);
    EXPECT_EQ(read.vehicleModelB, 0x77u);

    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    EXPECT_TRUE(job->Init(2, read.seconds, 32.0f, 5, 6, 3));
    // 2.0049 seconds are 2004.9 ms, and the fraction is cut off instead of being rounded.
    EXPECT_EQ(job->GetPieceTimeMs(), 2004) << "truncated";
    // The speed is kept divided by a million: 32 becomes 0.000032.
    EXPECT_FLOAT_EQ(job->GetVehicleSpeed(), 0.000032f);
    EXPECT_EQ(job->GetVehiclePathType(), 3u);
    // Init alone already files the job with the network manager, and Finish takes it off again. A
    // job that was initialised but not started therefore still has to be finished.
    EXPECT_EQ(networks->GetConstructionJobCount(), 1u);
    EXPECT_TRUE(job->Finish());
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);

    struct sTime
    {
        Uint32 elapsed;
        bool moving;
        bool up;
    } times[] = {
        {1499, false, false}, {1500, false, true}, {2999, true, false}, {3000, true, true}};
    for (const sTime& t : times)
        EXPECT_EQ(cVYRRoadConstructionJob::IsPieceTimeUp(t.elapsed, 1500, t.moving), t.up)
            << t.elapsed;
}

TEST_F(RoadConstructionJob, FewerThanFiveSegmentsOpenAtOnce)
{
    // Each count gets a row of its own, at z 6 and z 9. Start opens everything itself here and the
    // manager holds no job afterwards.
    for (const Sint32 count : {1, 4})
    {
        StartJob(Row(count, 5 + count));
        EXPECT_EQ(networks->GetConstructionJobCount(), 0u) << count;
        EXPECT_EQ(OpenPieces(), std::string(count, 'o')) << count;
        ClearLaid();
    }
    cVYRRoadConstructionJob* job = StartJob(Row(5));
    EXPECT_EQ(networks->GetConstructionJobCount(), 1u);
    EXPECT_TRUE(job->IsOnTickList());
    // One segment more and the job is kept: it waits on the tick list, and all its pieces are
    // still closed.
    EXPECT_EQ(OpenPieces(), "-----");
    ASSERT_EQ(job->GetCrews().size(), 1u);
    EXPECT_EQ(job->GetCrews()[0].plannedCount, 5);
    // Start has handed the pieces over to the crew's queue, so the job's own lists are empty from
    // here on. Code that needs them has to read them before Start.
    EXPECT_TRUE(job->GetPieces().empty());
    EXPECT_TRUE(job->GetSegments().empty());
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_EQ(cVYRRoadConstructionJob::GetConstructionCount(piece.get()), 1u);
}

TEST_F(RoadConstructionJob, ACrewSpendsItsTimeOnEachPieceAndTheJobEndsByItself)
{
    StartJob(Row(6));
    const std::string expected[] = {"o-----", "oo----", "ooo---", "oooo--", "ooooo-"};
    for (const std::string& step : expected)
    {
        // 1499 ms are one short and the further 1 ms makes 1500. The time starts again with each
        // piece, so the same two ticks work for all five steps.
        Tick(1499);
        EXPECT_NE(OpenPieces(), step) << "before the piece's 1500 ms";
        Tick(1);
        EXPECT_EQ(OpenPieces(), step);
        EXPECT_EQ(networks->GetConstructionJobCount(), 1u);
    }
    // The manager holds the last reference; finishing inside the tick drops it.
    Tick(1500);
    EXPECT_EQ(OpenPieces(), "oooooo");
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_EQ(cVYRRoadConstructionJob::GetConstructionCount(piece.get()), 0u);
}

TEST_F(RoadConstructionJob, DustRisesFromTheTopOfThePieceTheCrewWorksOn)
{
    cStandInEffectKind kind;
    const cKWRefPtr<cVYREffectsManager> effects = VYRStandInEffects("road_construction_dust", kind);
    testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
    // The cached subsystems were taken before the effects manager was there and have to be
    // refreshed before the job starts.
    CacheCitySubsystems();
    StartJob(Row(5));
    for (Uint32 piece = 0; piece < 5; ++piece)
    {
        // The first dust appears at Start and each later one when the crew moves on, so piece
        // number n is matched by n + 1 effects.
        ASSERT_EQ(kind.parts.size(), piece + 1);
        const cStandInEffectPart& dust = *kind.parts[piece];
        EXPECT_TRUE(dust.active) << piece;
        EXPECT_EQ(dust.startMode, 0u);
        Float32 at[3];
        Float32 minimum[3];
        Float32 maximum[3];
        laid[piece]->AsOccupant()->GetPosition(at);
        laid[piece]->AsOccupant()->GetBoundingBox(minimum, maximum);
        EXPECT_EQ(dust.local.translation[0], at[0]);
        // The height is the top of the bounding box, while x and z come from the piece's position.
        EXPECT_EQ(dust.local.translation[1], maximum[1]);
        EXPECT_EQ(dust.local.translation[2], at[2]);
        Tick(1500);
        EXPECT_FALSE(dust.active) << "the dust dies out as the crew moves on";
        EXPECT_EQ(dust.stopMode, 0u);
    }
    // The manager leaves the city and the cache before it is shut down, so nothing can reach it
    // through the cached pointer in between.
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
    effects->Shutdown();
}

TEST_F(RoadConstructionJob, CrewMessagesGoOutOnlyWithTheSoundSystem)
{
    for (const bool withSound : {false, true})
    {
        // The sound system is added in the second pass and stays until teardown, which is why the
        // silent pass has to come first.
        if (withSound)
            AddSound();
        crewMessages.clear();
        ClearLaid();
        StartJob(Row(5, withSound ? 8 : 9));
        // The flag words as the crew sees them, before each piece opens.
        std::vector<Uint32> closed;
        // The flag words are saved now because opening a piece changes them, and the messages
        // carry the word from before that.
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            closed.push_back(piece->GetFlags());
        for (int i = 0; i < 5; ++i)
            Tick(1500);
        EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
        if (!withSound)
        {
            EXPECT_TRUE(crewMessages.empty());
            continue;
        }
        std::vector<sCrewMessage> expected = {
            {kVYRMsgConstructionRoadCrewStart, laid[0]->AsOccupant(), 1, closed[0]}};
        // The first piece is announced by the start message, so the moves begin at the second
        // piece.
        for (int i = 1; i < 5; ++i)
            expected.push_back(
                {kVYRMsgConstructionRoadCrewMove, laid[i]->AsOccupant(), 0, closed[i]});
        // The end message names no piece but still carries the flag word of the last one, this
        // time as it reads after opening. That is why the word is read here and not taken from the
        // saved list.
        expected.push_back({kVYRMsgConstructionRoadCrewStart, nullptr, 0, laid[4]->GetFlags()});
        EXPECT_EQ(crewMessages, expected);
    }
}

TEST_F(RoadConstructionJob, BulldozingAQueuedPieceMovesTheCrewOnAndReleasesItOnce)
{
    struct sCase
    {
        const char* name;
        Uint32 removed;
        Uint32 ticksToEnd;
    } cases[] = {
        {"the current piece", 0, 5},
        {"a later piece", 3, 5},
    };
    for (const sCase& c : cases)
    {
        ClearLaid();
        cVYRRoadConstructionJob* job = StartJob(Row(6, 10 + c.removed));
        cKWRefPtr<cIVYRNetworkOccupant> gone = laid[c.removed];
        // Removal is announced through the message queue, so the job learns of it when the queue
        // is run. Until then its queue may still name the piece.
        occupants->RemoveOccupant(gone->AsOccupant(), true, 0);
        messages->ProcessQueue(1000);
        messages->ProcessQueue(1000);
        const VYRConstructionCrew& crew = job->GetCrews()[0];
        for (const cKWRefPtr<cIVYRNetworkOccupant>& queued : crew.queue)
            EXPECT_NE(queued.get(), gone.get()) << c.name;
        // Removing the piece being worked on makes the next one current; removing a later one
        // leaves the crew where it is.
        EXPECT_EQ(crew.current, c.removed == 0 ? laid[1] : laid[0]) << c.name;
        // One reference is in the list of laid pieces and one is the local here. A third would
        // mean that the job or a crew still holds the piece, and a lower count that it was
        // released twice.
        EXPECT_EQ(CountOf(gone.get()), 2u) << c.name << ": only the test's references are left";
        // Six pieces less the removed one leave five, at 1500 ms each.
        for (Uint32 i = 0; i < c.ticksToEnd; ++i)
            Tick(1500);
        EXPECT_EQ(networks->GetConstructionJobCount(), 0u) << c.name;
        EXPECT_EQ(CountOf(gone.get()), 2u) << c.name;
    }
}

TEST_F(RoadConstructionJob, BulldozingTheLastPieceOfACrewEndsIt)
{
    AddSound();
    cVYRRoadConstructionJob* job = StartJob(Row(5));
    for (int i = 0; i < 4; ++i)
        Tick(1500);
    // Four ticks have opened four pieces, so the crew stands on its last one and has nothing to
    // move on to.
    ASSERT_EQ(job->GetCrews()[0].current, laid[4]);
    crewMessages.clear();
    cKWRefPtr<cIVYRNetworkOccupant> last = laid[4];
    occupants->RemoveOccupant(last->AsOccupant(), true, 0);
    messages->ProcessQueue(1000);
    messages->ProcessQueue(1000);
    EXPECT_EQ(CountOf(last.get()), 2u) << "only the test's references are left";
    ASSERT_EQ(crewMessages.size(), 1u);
    EXPECT_EQ(crewMessages[0].type, kVYRMsgConstructionRoadCrewStart);
    // The crew signs off with a start message that has no object and a start value of 0, as after
    // a normal end.
    EXPECT_EQ(crewMessages[0].object, nullptr);
    EXPECT_EQ(crewMessages[0].start, 0u);
    // A planned count of -1 marks a crew that has ended. The job still exists at this point, since
    // ending a crew does not finish it; the next tick does, however short it is.
    EXPECT_EQ(job->GetCrews()[0].plannedCount, -1);
    EXPECT_TRUE(job->GetCrews()[0].queue.empty());
    Tick(10);
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
}

TEST_F(RoadConstructionJob, ClosingTheCityOpensEveryPiece)
{
    StartJob(Row(8));
    Tick(1500);
    EXPECT_EQ(OpenPieces(), "o-------");
    // Sent directly and not queued, so all pieces are open and the job is gone when the call
    // returns.
    messages->Send(KWCreateMessage(kVYRMessagePreCityShutdown).get());
    EXPECT_EQ(OpenPieces(), "oooooooo");
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
}

TEST_F(RoadConstructionJob, AJobThatCannotTickOpensItsPiecesAtOnce)
{
    // With the tick service gone the job could wait for ever on closed pieces, so Start has to
    // open all six, though that is enough for a crew.
    ticks->Shutdown();
    frameWork.RemoveSystemService(ticks);
    StartJob(Row(6));
    EXPECT_EQ(OpenPieces(), "oooooo");
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
    // Put back, because the fixture's teardown shuts the service down and removes it once more.
    frameWork.AddSystemService(ticks);
    ticks->Init();
}

// A laid piece is see-through until its crew finishes it; it then shows solid in the normal
// view mode (and without a view), while another mode keeps it see-through.
TEST_F(RoadConstructionJob, AnOpenedPieceIsSolidInTheNormalViewModeOnly)
{
    // Lives on the stack, so the cached view has to be cleared before the test returns.
    struct cModeView : cTestCityView
    {
        Uint32 GetViewLevelValue() const override { return mode; }
        Uint32 mode = 1;
    } view;
    struct sCase
    {
        const char* name;
        cIVYRView3DWin* view;
        Uint32 mode;
        bool solid;
    } cases[] = {
        {"no view", nullptr, 1, true},
        {"normal mode", &view, 1, true},
        {"underground mode", &view, 2, false},
    };
    for (const sCase& c : cases)
    {
        view.mode = c.mode;
        VYRSetCachedView3DWin(c.view);
        StartJob(Row(6));
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            piece->SetFlags(kVYRNetworkFlagTranslucent);
        Tick(1500);
        ASSERT_EQ(OpenPieces(), "o-----") << c.name;
        for (size_t i = 0; i < laid.size(); ++i)
        {
            // After one tick only the first piece has been opened, so it alone can be solid, and
            // only where the view mode allows it.
            const bool solid = c.solid && i == 0;
            const auto* plain = static_cast<const cVYRNetworkOccupant*>(laid[i].get());
            EXPECT_EQ(laid[i]->HasAnyFlag(kVYRNetworkFlagTranslucent), !solid) << c.name << i;
            // The piece's flag and the translucent bit of its render state must agree, or a piece
            // marked solid would still be drawn see-through.
            EXPECT_EQ((plain->GetRenderState().flags &
                       cVYRNetworkOccupant::kRenderStateTranslucent) != 0,
                      !solid)
                << c.name << i;
        }
        // The pieces a closing city opens at once are finished the same way.
        messages->Send(KWCreateMessage(kVYRMessagePreCityShutdown).get());
        EXPECT_EQ(OpenPieces(), "oooooo") << c.name;
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            EXPECT_EQ(piece->HasAnyFlag(kVYRNetworkFlagTranslucent), !c.solid) << c.name;
        // Cleared inside the loop, so that removing the pieces does not run with the view of the
        // last case.
        VYRSetCachedView3DWin(nullptr);
        ClearLaid();
    }
}

TEST_F(RoadConstructionJob, AWideStretchGetsTwoCrews)
{
    // Along x, two cells across: each segment runs from z 5 to z 6.
    cVYRConstructionPieceList pieces;
    std::vector<VYRConstructionSegment> segments;
    std::vector<VYRConstructionCell> cells;
    for (Sint32 x = 0; x < 5; ++x)
        for (Sint32 z = 5; z <= 6; ++z)
        {
            cells.push_back({x, z});
            pieces.push_back(Lay(x, z));
        }
    for (Uint32 i = 0; i < 5; ++i)
        segments.push_back({2 * i, 2 * i + 1, 0});
    cVYRRoadConstructionJob* job = StartJob(pieces, segments, cells, 2);
    ASSERT_EQ(job->GetCrews().size(), 2u);
    for (Uint32 k = 0; k < 2; ++k)
    {
        // Crew k takes cell k of each pair. Crew 0 therefore walks z 5 and crew 1 walks z 6, both
        // with rising x.
        const VYRConstructionCrew& crew = job->GetCrews()[k];
        EXPECT_EQ(crew.plannedCount, 5);
        Sint32 x = 0;
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : crew.queue)
        {
            Sint32 cx = 0, cz = 0;
            piece->GetCell(cx, cz);
            EXPECT_EQ(cx, x++);
            EXPECT_EQ(cz, 5 + static_cast<Sint32>(k));
        }
    }
    Tick(1500);
    // The laid order alternates between z 5 and z 6, so the first two characters are the first
    // pieces of the two crews.
    EXPECT_EQ(OpenPieces(), "oo--------") << "both crews build at once";

    // A diagonal staircase: every piece goes to one crew once, and both start on its first cell.
    ClearLaid();
    pieces.clear();
    cells.clear();
    segments.clear();
    for (Sint32 i = 0; i < 5; ++i)
    {
        // The pairs are (20, 20), (21, 20), then (21, 21), (22, 21) and so on. No cell comes up
        // twice, but the two cells of a pair lie side by side along x while the stretch itself
        // runs diagonally.
        for (const VYRConstructionCell cell :
             {VYRConstructionCell{20 + i, 20 + i}, VYRConstructionCell{21 + i, 20 + i}})
        {
            cells.push_back(cell);
            pieces.push_back(Lay(cell.x, cell.z));
        }
        segments.push_back({2u * i, 2u * i + 1, 0});
    }
    job = StartJob(pieces, segments, cells, 2);
    ASSERT_EQ(job->GetCrews().size(), 2u);
    std::set<cIVYRNetworkOccupant*> taken;
    for (const VYRConstructionCrew& crew : job->GetCrews())
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : crew.queue)
            EXPECT_TRUE(taken.insert(piece.get()).second);
    EXPECT_EQ(job->GetCrews()[0].queue.front(), laid[0]);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_TRUE(taken.count(piece.get()) || IsOpen(piece.get()))
            << "a piece no crew took opens at once";
}

TEST_F(RoadConstructionJob, AddPathKeepsOnlyThePiecesOnItsCells)
{
    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
    cVYRConstructionPieceList pieces = {Lay(0, 0), Lay(1, 0), Lay(2, 0), Lay(9, 9)};
    // The second segment ends where the stretch ends but starts away from its start: its cells
    // go in reverse.
    const std::vector<VYRConstructionCell> cells = {{0, 0}, {1, 0}, {2, 0}};
    // The first segment gives cells 0, 1, 2. For the second, its last cell is 0 away from the
    // first segment's end and its first cell is 1 away from the first segment's start, so it is
    // walked as 2, 1. The third names cells 7 and 8 of a stretch of three and adds nothing.
    job->AddPath(pieces, {{0, 2, 0}, {1, 2, 0}, {7, 8, 0}}, cells);
    ASSERT_EQ(pieces.size(), 1u) << "the stray piece stays with the caller";
    EXPECT_EQ(pieces.front(), laid[3]);
    EXPECT_TRUE(IsOpen(laid[3].get()));
    EXPECT_EQ(job->GetPieces().size(), 3u);
    EXPECT_EQ(job->GetCells(),
              (std::vector<VYRConstructionCell>{{0, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}}));
    EXPECT_EQ(job->GetSegments().size(), 2u) << "a segment naming no cell is dropped";

    // The same segments again are listed once; a new piece on a known cell replaces the old.
    cKWRefPtr<cIVYRNetworkOccupant> old = job->GetPieces().front();
    // Read while the job still holds the piece, so that the drop by one below can be put down to
    // the job.
    const Uint32 held = CountOf(old.get());
    cVYRConstructionPieceList again = {Lay(0, 0)};
    job->AddPath(again, {{0, 2, 0}}, cells);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(job->GetSegments().size(), 2u);
    EXPECT_EQ(job->GetPieces().size(), 3u);
    // The newcomer takes the place of the old piece at the front of the list, and the number of
    // pieces stays at three.
    EXPECT_EQ(job->GetPieces().front(), laid[4]);
    EXPECT_EQ(CountOf(old.get()), held - 1) << "the job let go of the piece it held";
    // No segments: the pieces open at once.
    cVYRConstructionPieceList loose = {Lay(30, 30)};
    job->AddPath(loose, {}, {{30, 30}});
    EXPECT_TRUE(IsOpen(loose.front().get()));
    job->Finish();
    // The first piece was replaced before it was opened and the job no longer knows it, so
    // finishing leaves it closed.
    EXPECT_EQ(OpenPieces(), "-ooooo") << "the replaced piece is the tool's to remove";
}

TEST_F(RoadConstructionJob, ASegmentNamedTwiceInOnePathIsListedOnce)
{
    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
    cVYRConstructionPieceList pieces = {Lay(0, 0), Lay(1, 0), Lay(2, 0)};
    const std::vector<VYRConstructionCell> cells = {{0, 0}, {1, 0}, {2, 0}};
    // The repeat is listed once but its cells are walked again; the last cell lies nearer the
    // first segment's end, so it goes in reverse; the same cells of another kind are a segment.
    job->AddPath(pieces, {{0, 1, 0}, {0, 1, 0}, {2, 2, 0}, {0, 1, 1}}, cells);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(job->GetPieces().size(), 3u);
    EXPECT_EQ(job->GetCells(), (std::vector<VYRConstructionCell>{
                                   {0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}}));
    ASSERT_EQ(job->GetSegments().size(), 3u);
    // A listed segment keeps its index in the path it came from, plus the number of cells the job
    // held before that path. The repeated walk pushed cell (2, 0) to position 4 of the kept cells,
    // yet the segment still says 2.
    EXPECT_EQ(job->GetSegments()[1].first, 2u);
    EXPECT_EQ(job->GetSegments()[2].kind, 1u);
    job->Finish();
}

TEST_F(RoadConstructionJob, ALaterPieceOnACellOfTheSameStretchReplacesTheEarlier)
{
    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
    // The stretch comes back to its first cell, where a second piece was laid.
    cVYRConstructionPieceList pieces = {Lay(0, 0), Lay(1, 0), Lay(0, 0), Lay(0, 0)};
    // The first visit to (0, 0) takes the first piece laid there. The second visit takes the next
    // one, which replaces it in the same place of the list, ahead of the piece on (1, 0).
    job->AddPath(pieces, {{0, 1, 0}, {2, 2, 0}}, {{0, 0}, {1, 0}, {0, 0}});
    ASSERT_EQ(pieces.size(), 1u) << "the cell is visited twice: its third piece stays";
    EXPECT_EQ(pieces.front(), laid[3]);
    EXPECT_EQ(job->GetPieces(), (cVYRConstructionPieceList{laid[2], laid[1]}));
    job->Finish();
    // The replaced piece stays closed, and the third piece on the cell was opened when AddPath
    // found no visit left for it.
    EXPECT_EQ(OpenPieces(), "-ooo");
}

// Each visit of the stretch takes the next piece laid on its cell, the first a cell takes is
// held and later ones replace it; the model keeps per cell its pieces in laid order.
void RoadConstructionJob::ExpectPiecesMeetCells(const std::vector<VYRConstructionCell>& cells,
                                                const std::vector<VYRConstructionCell>& layAt,
                                                const std::string& label,
                                                const std::vector<bool>& answering)
{
    ClearLaid();
    cVYRConstructionPieceList pieces;
    // The flags may be fewer than the pieces; those past the end count as plain.
    for (size_t i = 0; i < layAt.size(); ++i)
        pieces.push_back(Lay(layAt[i].x, layAt[i].z, i < answering.size() && answering[i]));
    std::vector<VYRConstructionSegment> segments;
    for (Uint32 i = 0; i < cells.size(); ++i)
        segments.push_back({i, i, 0});
    std::map<std::pair<Sint32, Sint32>, std::vector<size_t>> onCell;
    for (size_t i = 0; i < layAt.size(); ++i)
        onCell[{layAt[i].x, layAt[i].z}].push_back(i);
    std::map<std::pair<Sint32, Sint32>, size_t> takenAt;
    std::vector<std::pair<Sint32, Sint32>> heldOrder;
    std::map<std::pair<Sint32, Sint32>, size_t> held;
    std::vector<bool> stays(layAt.size(), true);
    for (const VYRConstructionCell& cell : cells)
    {
        const std::pair<Sint32, Sint32> at{cell.x, cell.z};
        size_t& next = takenAt[at];
        // True when all pieces of the cell are used up, and also when none was laid there, since
        // both numbers are then 0. Such a visit changes nothing.
        if (next == onCell[at].size())
            continue;
        const size_t piece = onCell[at][next++];
        stays[piece] = false;
        // The place in the list is fixed by the first piece a cell takes. A cell with pieces 1 and
        // 4 that is visited twice ends up holding piece 4, in the place piece 1 had.
        if (!held.count(at))
            heldOrder.push_back(at);
        held[at] = piece;
    }
    cVYRConstructionPieceList expectedHeld, expectedStays;
    for (const auto& at : heldOrder)
        expectedHeld.push_back(laid[held[at]]);
    for (size_t i = 0; i < layAt.size(); ++i)
        if (stays[i])
            expectedStays.push_back(laid[i]);
    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
    job->AddPath(pieces, segments, cells);
    EXPECT_EQ(job->GetPieces(), expectedHeld) << label;
    // What AddPath leaves behind must keep the order of laying, with nothing but the matched
    // pieces missing.
    EXPECT_EQ(pieces, expectedStays) << label;
    job->Finish();
}

TEST_F(RoadConstructionJob, LaidPiecesMeetTheirCellsInWhateverOrderTheStretchVisitsThem)
{
    // A stretch that wanders back and forth over a block of cells, some visited twice, with
    // pieces laid in another order and some cells given two.
    std::mt19937 random(17);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<VYRConstructionCell> cells;
        for (int i = 0; i < 40; ++i)
            cells.push_back(
                {static_cast<Sint32>(random() % 12), static_cast<Sint32>(random() % 3)});
        std::vector<VYRConstructionCell> layAt = cells;
        // One piece for each visit and eight more make 48. Cells drawn here have more pieces than
        // visits, so some pieces must stay with the caller.
        for (int i = 0; i < 8; ++i)
            layAt.push_back(cells[random() % cells.size()]);
        std::shuffle(layAt.begin(), layAt.end(), random);
        ExpectPiecesMeetCells(cells, layAt, "round " + std::to_string(round));
    }
}

TEST_F(RoadConstructionJob, PiecesLaidAlongRisingOrFallingCellsMeetTheirCells)
{
    // Straight stretches lay their pieces in the order of their cells or in reverse; a cell
    // given two pieces, or a turn, breaks the run of rising or falling cells.
    const auto row = [](Sint32 from, Sint32 to, Sint32 z)
    {
        std::vector<VYRConstructionCell> cells;
        // The loop ends from inside, after the last cell has been added, so both ends are
        // included. Equal ends give one cell, as row(0, 0, 3) does.
        for (Sint32 x = from;; x += to > from ? 1 : -1)
        {
            cells.push_back({x, z});
            if (x == to)
                return cells;
        }
    };
    const auto join =
        [](std::vector<VYRConstructionCell> a, const std::vector<VYRConstructionCell>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct sCase
    {
        const char* name;
        // The first list is the order in which the stretch walks, the second the order in which
        // pieces are laid. Joining row(9, 4, 2) and row(4, 0, 2) lays x 4 twice while the walk
        // visits it once, so the second piece there stays over. Negative x is included, so a
        // cell's key has to hold its sign.
        std::vector<VYRConstructionCell> cells, layAt;
    } cases[] = {
        {"rising", row(0, 9, 2), row(0, 9, 2)},
        {"falling", row(9, 0, 2), row(9, 0, 2)},
        {"falling laid, rising walked", row(0, 9, 2), row(9, 0, 2)},
        {"rising laid, falling walked", row(9, 0, 2), row(0, 9, 2)},
        {"falling with a cell laid twice", row(9, 0, 2), join(row(9, 4, 2), row(4, 0, 2))},
        {"rising with a cell laid twice", row(0, 9, 2), join(row(0, 4, 2), row(4, 9, 2))},
        {"falling then turning", join(row(5, 0, 2), row(0, 0, 3)),
         join(row(5, 0, 2), row(0, 0, 3))},
        {"falling along z", {{4, 5}, {4, 4}, {4, 3}}, {{4, 5}, {4, 4}, {4, 3}}},
        {"one piece", {{3, 3}}, {{3, 3}}},
        {"none laid", row(0, 3, 2), {}},
        {"laid from the middle out", row(0, 7, 2), join(row(4, 0, 2), row(7, 5, 2))},
        {"laid out of order", row(9, 0, 2), {{3, 2}, {8, 2}, {0, 2}, {9, 2}, {5, 2}, {1, 2}}},
        {"two pieces of a cell laid apart", row(0, 5, 2),
         join(row(0, 5, 2), {{2, 2}, {0, 2}, {5, 2}})},
        {"pieces off the stretch", row(0, 4, 2), join({{7, 7}, {2, 2}, {0, 3}}, row(4, 0, 2))},
        {"fewer pieces than cells", row(0, 9, 2), {{9, 2}, {4, 2}, {5, 2}}},
        {"rising with a turn",
         join(row(0, 3, 2), {{3, 3}, {3, 4}}),
         {{3, 4}, {0, 2}, {3, 3}, {2, 2}, {1, 2}, {3, 2}}},
        {"keys around zero", {{-2, 1}, {-1, 1}, {0, 1}, {1, 1}}, {{1, 1}, {-2, 1}, {0, 1}}},
        {"laid down from the middle, then up", row(0, 9, 2), join(row(5, 0, 2), row(6, 9, 2))},
        {"laid up, then down from the far end", row(0, 9, 2), join(row(0, 4, 2), row(9, 5, 2))},
        {"falling walked, laid from the middle both ways", row(9, 0, 2),
         join(row(4, 9, 2), row(3, 0, 2))},
        {"laid in pairs that turn back",
         row(0, 7, 2),
         {{1, 2}, {0, 2}, {3, 2}, {2, 2}, {5, 2}, {4, 2}, {7, 2}, {6, 2}}},
        {"laid turning back onto a cell laid before",
         row(0, 5, 2),
         {{2, 2}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {4, 2}, {5, 2}}},
    };
    for (const sCase& c : cases)
        ExpectPiecesMeetCells(c.cells, c.layAt, c.name);
}

TEST_F(RoadConstructionJob, APieceOfAnotherClassMeetsTheCellItAnswers)
{
    // A plain piece's cell is read off its corners; a piece of any other class is asked, and
    // one answering a cell away from its corners is matched by its answer.
    const auto row = [](Sint32 from, Sint32 to)
    {
        std::vector<VYRConstructionCell> cells;
        for (Sint32 x = from;; x += to > from ? 1 : -1)
        {
            cells.push_back({x, 2});
            if (x == to)
                return cells;
        }
    };
    // One flag for each of the eight cells of row(0, 7), beginning with a piece that is asked.
    const std::vector<bool> everyOther = {true, false, true, false, true, false, true, false};
    struct sCase
    {
        const char* name;
        std::vector<VYRConstructionCell> cells, layAt;
        // Flags go with the order of laying, not with the order of the stretch. Where there are
        // fewer of them than pieces, the remaining pieces are plain.
        std::vector<bool> answering;
    } cases[] = {
        {"rising, every other asked", row(0, 7), row(0, 7), everyOther},
        {"falling, every other asked", row(7, 0), row(7, 0), everyOther},
        {"rising laid, falling walked, all asked", row(7, 0), row(0, 7),
         std::vector<bool>(8, true)},
        {"laid out of order", row(0, 7), {{5, 2}, {1, 2}, {7, 2}, {0, 2}, {3, 2}}, everyOther},
        {"an asked piece laid twice on a cell",
         row(0, 3),
         {{1, 2}, {1, 2}, {0, 2}, {2, 2}},
         {true, false, true, false}},
        {"an asked piece off the stretch", row(0, 3), {{9, 9}, {0, 2}, {3, 2}}, {true, true}},
        {"a wandering stretch",
         {{0, 2}, {1, 2}, {0, 2}, {0, 3}, {1, 2}},
         {{0, 3}, {1, 2}, {0, 2}, {1, 2}},
         {true, false, true, true}},
    };
    for (const sCase& c : cases)
        ExpectPiecesMeetCells(c.cells, c.layAt, c.name, c.answering);
}

TEST_F(RoadConstructionJob, ASideFacesItsFourNeighbourOnly)
{
    cKWRefPtr<cIVYRNetworkOccupant> centre = Lay(5, 5);
    struct sCase
    {
        Sint32 x, z, side;
    } cases[] = {{5, 4, 1}, {5, 6, 3}, {4, 5, 0}, {6, 5, 2}, {6, 6, -1}, {5, 5, -1}, {5, 7, -1}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIVYRNetworkOccupant> other = Lay(c.x, c.z);
        EXPECT_EQ(VYRConstructionCrew::SideTowards(centre.get(), other.get()), c.side)
            << c.x << "," << c.z;
    }
    EXPECT_EQ(VYRConstructionCrew::SideTowards(centre.get(), nullptr), -1);
}

TEST_F(RoadConstructionJob, SegmentsNamingCellsPastTheStretchGiveTheCrewsNothing)
{
    // Segments 5 to 9 of a stretch of ten cells: the job keeps five cells, at 0 to 4.
    std::vector<VYRConstructionCell> cells;
    cVYRConstructionPieceList pieces;
    std::vector<VYRConstructionSegment> segments;
    for (Uint32 i = 0; i < 10; ++i)
    {
        cells.push_back({static_cast<Sint32>(i), 7});
        if (i >= 5)
        {
            pieces.push_back(Lay(static_cast<Sint32>(i), 7));
            // The indexes keep counting from the start of the path, so the listed segments say 5
            // to 9 while the job's kept cells are numbered 0 to 4. Not one of the five segments
            // finds a cell when the crews are planned.
            segments.push_back({i, i, 0});
        }
    }
    cVYRRoadConstructionJob* job = StartJob(pieces, segments, cells, 2);
    ASSERT_EQ(job->GetCrews().size(), 2u);
    // Five segments are enough for crews to be made, but both come out with nothing to do. They
    // have to end on the first tick instead of keeping the job alive.
    EXPECT_EQ(job->GetCrews()[0].plannedCount, 0);
    EXPECT_EQ(job->GetCrews()[1].plannedCount, 0);
    EXPECT_EQ(OpenPieces(), "ooooo") << "what no crew took opens at once";
    Tick(10);
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
}

namespace
{

// The cells and segments a job keeps, as a walk that compares every known segment gives them: a
// segment is known once the job holds both its cells, and one of the same kind and end cells is
// listed once; a segment whose last cell lies nearer the first segment's end goes in reverse.
struct sStretchModel
{
    std::vector<VYRConstructionCell> cells;
    std::vector<VYRConstructionSegment> segments;

    void Add(const std::vector<VYRConstructionSegment>& pathSegments,
             const std::vector<VYRConstructionCell>& pathCells)
    {
        if (pathSegments.empty())
            return;
        // Taken before the path adds any cell; listed segments are shifted by this number.
        const Uint32 base = static_cast<Uint32>(cells.size());
        const VYRConstructionSegment s0 = pathSegments.front();
        const size_t count = pathCells.size();
        const auto distance = [](const VYRConstructionCell& a, const VYRConstructionCell& b)
        { return std::abs(a.x - b.x) + std::abs(a.z - b.z); };
        for (const VYRConstructionSegment& s : pathSegments)
        {
            // The path's first segment is tested along with the current one because the direction
            // is measured against it. If the first one names a cell past the end, the whole path
            // gives nothing.
            if (std::max({s.first, s.last, s0.first, s0.last}) >= count)
                continue;
            bool listed = false;
            // Known segments are looked up in the cells kept so far, a list that grows during the
            // walk. One whose indexes still lie past the end of that list cannot match yet.
            for (const VYRConstructionSegment& k : segments)
                listed = listed || (std::max(k.first, k.last) < cells.size() && k.kind == s.kind &&
                                    cells[k.first] == pathCells[s.first] &&
                                    cells[k.last] == pathCells[s.last]);
            // Distances are steps along x plus steps along z. Only a strictly nearer last cell
            // turns the walk round, so a tie, as with one cell on a path's first segment, goes
            // forward.
            const bool reverse = distance(pathCells[s.last], pathCells[s0.last]) <
                                 distance(pathCells[s.first], pathCells[s0.first]);
            // Cut from the lower index to the higher one, so a segment written backwards covers
            // the same cells.
            std::vector<VYRConstructionCell> walked(pathCells.begin() + std::min(s.first, s.last),
                                                    pathCells.begin() + std::max(s.first, s.last) +
                                                        1);
            if (reverse)
                std::reverse(walked.begin(), walked.end());
            cells.insert(cells.end(), walked.begin(), walked.end());
            // The cells were added either way; a repeated segment is left out of the list of
            // segments alone.
            if (!listed)
                segments.push_back({s.first + base, s.last + base, s.kind});
        }
    }
};

std::vector<std::tuple<Uint32, Uint32, Uint32>>
Fields(const std::vector<VYRConstructionSegment>& segments)
{
    // Tuples compare field by field, which lets two whole lists be checked in one expectation.
    std::vector<std::tuple<Uint32, Uint32, Uint32>> fields;
    for (const VYRConstructionSegment& s : segments)
        fields.emplace_back(s.first, s.last, s.kind);
    return fields;
}

} // namespace

TEST_F(RoadConstructionJob, AStretchKeepsTheCellsAndSegmentsAWalkOverAllKnownSegmentsGives)
{
    using tCells = std::vector<VYRConstructionCell>;
    using tSegments = std::vector<VYRConstructionSegment>;
    const auto oneACell = [](Uint32 count, Uint32 kind = 0)
    {
        tSegments segments;
        for (Uint32 i = 0; i < count; ++i)
            segments.push_back({i, i, kind});
        return segments;
    };
    const tCells rising = {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}};
    const tCells falling(rising.rbegin(), rising.rend());
    struct sPath
    {
        tSegments segments;
        tCells cells;
    };
    struct sCase
    {
        const char* name;
        // Paths are added to one job in turn. In the second stretch over the first, (5, 5) and (6,
        // 5) are already known with kind 0 and only (9, 5) is listed, as cell 6 + 2 = 8. With kind
        // 1 all three are listed, because the kind is part of the match.
        std::vector<sPath> paths;
    } cases[] = {
        {"one segment a cell, rising", {{oneACell(6), rising}}},
        {"one segment a cell, falling", {{oneACell(6), falling}}},
        {"along z", {{oneACell(3), {{4, 1}, {4, 2}, {4, 3}}}}},
        {"rising round a turn", {{oneACell(4), {{0, 0}, {1, 0}, {1, 1}, {1, 2}}}}},
        {"a turn back", {{oneACell(4), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}},
        {"a cell come back to", {{oneACell(3), {{0, 0}, {1, 0}, {0, 0}}}}},
        {"fewer segments than cells", {{oneACell(2), rising}}},
        {"more segments than cells", {{oneACell(8), rising}}},
        {"segments from the second cell", {{{{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, rising}}},
        {"two cells a segment", {{{{0, 1, 0}, {2, 3, 0}, {4, 5, 0}}, rising}}},
        {"one segment of one cell", {{oneACell(1), rising}}},
        {"two cells in a later segment", {{{{0, 0, 0}, {1, 2, 0}, {3, 3, 0}}, falling}}},
        {"kinds of their own", {{{{0, 0, 2}, {1, 1, 1}, {2, 2, 0}}, rising}}},
        {"a second stretch over the first",
         {{oneACell(6), rising}, {oneACell(3), {{5, 5}, {6, 5}, {9, 5}}}}},
        {"a second stretch of a kind of its own",
         {{oneACell(6), rising}, {oneACell(3, 1), {{5, 5}, {6, 5}, {9, 5}}}}},
        {"a first stretch of no segments", {{{}, rising}, {oneACell(6), falling}}},
        {"a first stretch of no cells", {{oneACell(2), {}}, {oneACell(6), falling}}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
        ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
        sStretchModel model;
        for (const sPath& path : c.paths)
        {
            cVYRConstructionPieceList none;
            // No pieces are passed: cells and segments are kept whether or not a piece lies on
            // them.
            job->AddPath(none, path.segments, path.cells);
            model.Add(path.segments, path.cells);
        }
        EXPECT_EQ(job->GetCells(), model.cells) << c.name;
        EXPECT_EQ(Fields(job->GetSegments()), Fields(model.segments)) << c.name;
        job->Finish();
    }
}

TEST_F(RoadConstructionJob, AddingToTheCountOfAPieceGivesWhatReadingItAndSettingItGive)
{
    const Uint32 id = kVYRPropConstructionCount;
    struct sCase
    {
        const char* name;
        // Gives the piece's own set, and its exemplar's, a start.
        std::function<void(cIKWPropertyHolder* own, cIKWPropertyHolder* inherited)> setUp;
        // Added to a count that does not go below 0: a count of 3 with a delta of -5 is to end at
        // 0.
        Sint32 delta;
    } cases[] = {
        {"none", [](cIKWPropertyHolder*, cIKWPropertyHolder*) {}, 1},
        {"none, taken from", [](cIKWPropertyHolder*, cIKWPropertyHolder*) {}, -1},
        {"none, given two", [](cIKWPropertyHolder*, cIKWPropertyHolder*) {}, 2},
        {"a count",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*) { SetPropertyUint32(own, id, 3); }, 1},
        {"a count taken below 0",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*) { SetPropertyUint32(own, id, 3); }, -5},
        {"a signed count",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*) { SetPropertySint32(own, id, -2); }, 1},
        {"a fraction",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*) { SetPropertyFloat32(own, id, 2.75f); },
         1},
        {"the highest count",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*)
         { SetPropertyUint32(own, id, 0xffffffff); },
         1},
        {"other properties",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder*)
         {
             SetPropertyUint32(own, id - 1, 8);
             SetPropertyUint32(own, id + 1, 9);
         },
         1},
        {"the exemplar's count",
         [&](cIKWPropertyHolder*, cIKWPropertyHolder* inherited)
         { SetPropertyUint32(inherited, id, 4); },
         1},
        {"both counts",
         [&](cIKWPropertyHolder* own, cIKWPropertyHolder* inherited)
         {
             SetPropertyUint32(own, id, 2);
             SetPropertyUint32(inherited, id, 6);
         },
         -1},
    };
    // What each set holds of the count: its type and value, or nothing.
    const auto held = [&](const cIKWPropertyHolder* set)
    {
        const cIKWProperty* property = set->GetProperty(id);
        // Stays 0 when the property's value cannot be read as an unsigned number; the type in the
        // pair then still tells such a property from a missing one.
        Uint32 value = 0;
        if (property)
            property->GetPropertyValue()->GetUint32(value);
        return property ? std::make_pair(Sint32(property->GetPropertyValue()->GetType()), value)
                        : std::make_pair(-1, 0u);
    };
    for (const sCase& c : cases)
    {
        std::vector<std::pair<Sint32, Uint32>> after[2];
        // The first pass uses AddConstructionCount, the second reads the count, adds and sets it.
        // Each works on a fresh piece with an exemplar of its own, so neither sees the other's
        // changes.
        for (const bool generic : {false, true})
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece = Lay(40, generic ? 41 : 40);
            cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
            cIKWPropertyHolder* own = piece->AsOccupant()->GetPropertyHolder();
            cKWRefPtr<cIKWInheritingPropertyHolder> inheriting;
            ASSERT_TRUE(own->QueryInterface(kKWInheritingPropertyHolderIID, inheriting.AsPPVoid()));
            // With the exemplar as parent, a count missing from the piece's own set is looked up
            // there. The sum may therefore start from an inherited value, but must be written to
            // the piece.
            inheriting->SetParent(exemplar);
            c.setUp(own, exemplar->GetPropertySet());
            if (generic)
                SetPropertyUint32(
                    own, id,
                    static_cast<Uint32>(std::max<Sint64>(
                        Sint64{cVYRRoadConstructionJob::GetConstructionCount(piece.get())} +
                            c.delta,
                        0)));
            else
                cVYRRoadConstructionJob::AddConstructionCount(piece.get(), c.delta);
            // The exemplar is recorded as well, because it may be shared between pieces and adding
            // to one piece must not change it.
            after[generic].push_back(held(exemplar->GetPropertySet()));
            // The parent is taken off before the piece's own set is read; otherwise an inherited
            // count could pass for one that was written.
            inheriting->SetParent(nullptr);
            after[generic].push_back(held(own));
            after[generic].push_back(
                {0, cVYRRoadConstructionJob::GetConstructionCount(piece.get())});
        }
        EXPECT_EQ(after[0], after[1]) << c.name;
    }
    // No piece is allowed and must simply do nothing.
    cVYRRoadConstructionJob::AddConstructionCount(nullptr, 1);
}

TEST_F(RoadConstructionJob, APieceTakenPastThePlannedCountOpensWhenTheCrewStarts)
{
    // The second stretch names the first's segment again over another middle cell: its piece
    // is held, but the segments plan one piece fewer than the job holds.
    cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
    ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
    cVYRConstructionPieceList first;
    std::vector<VYRConstructionCell> cells;
    for (Sint32 x = 0; x < 6; ++x)
    {
        cells.push_back({x, 0});
        first.push_back(Lay(x, 0));
    }
    // Five segments are just enough for a crew, and they plan 2 + 1 + 1 + 1 + 1 = 6 pieces.
    job->AddPath(first, {{0, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}}, cells);
    cVYRConstructionPieceList second = {Lay(9, 9)};
    // The ends are (0, 0) and (1, 0) with kind 0, the same as the first listed segment, so nothing
    // is added to the list. The middle cell (9, 9) is new, however, and its piece becomes the
    // seventh.
    job->AddPath(second, {{0, 2, 0}}, {{0, 0}, {9, 9}, {1, 0}});
    EXPECT_TRUE(second.empty());
    ASSERT_EQ(job->GetPieces().size(), 7u);
    job->Start();
    ASSERT_EQ(job->GetCrews().size(), 1u);
    EXPECT_EQ(job->GetCrews()[0].plannedCount, 6);
    EXPECT_EQ(job->GetCrews()[0].queue, cVYRConstructionPieceList(laid.begin(), laid.begin() + 6));
    // The crew queues the first six in the order the job held them. The seventh has no crew to
    // wait for, so Start opens it and its construction count stays 0.
    EXPECT_EQ(OpenPieces(), "------o");
    for (size_t i = 0; i < laid.size(); ++i)
        EXPECT_EQ(cVYRRoadConstructionJob::GetConstructionCount(laid[i].get()), i < 6 ? 1u : 0u)
            << i;
    job->Finish();
}

TEST_F(RoadConstructionJob, ACrewPlansTheCellsOfEverySegmentTheJobListsUpToItsPieces)
{
    // However the stretches are listed, the crew plans what a sum over the listed segments
    // gives, a backward segment wrapping around, capped at the pieces the job holds.
    struct sStretch
    {
        std::vector<VYRConstructionSegment> segments;
        std::vector<VYRConstructionCell> cells;
    };
    const auto oneACell = [](Uint32 count)
    {
        std::vector<VYRConstructionSegment> segments;
        for (Uint32 i = 0; i < count; ++i)
            segments.push_back({i, i, 0});
        return segments;
    };
    struct sCase
    {
        const char* name;
        std::vector<sStretch> stretches;
    } cases[] = {
        {"one segment a cell", {{oneACell(6), Row(6)}}},
        {"one segment a cell past the cells", {{oneACell(7), Row(6)}}},
        {"runs of cells", {{{{0, 1, 0}, {2, 4, 0}, {5, 5, 0}, {6, 7, 0}, {8, 8, 0}}, Row(9)}}},
        {"a segment named twice",
         {{{{0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}}, Row(5)}}},
        {"a backward segment", {{{{0, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}}, Row(6)}}},
        {"a backward segment that wraps",
         {{{{0, 0, 0}, {3, 1, 0}, {4, 4, 0}, {5, 5, 0}, {2, 2, 0}}, Row(6)}}},
        {"two stretches", {{oneACell(3), Row(3)}, {oneACell(4), Row(4, 6)}}},
        {"a second stretch over the first", {{oneACell(5), Row(5)}, {{{0, 2, 0}}, Row(3)}}},
        {"a segment past its stretch",
         {{{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 9, 0}}, Row(6)}}},
    };
    for (const sCase& c : cases)
    {
        ClearLaid();
        cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
        ASSERT_TRUE(job->Init(1, 1.5f, 32, 0, 0, 1));
        for (const sStretch& stretch : c.stretches)
        {
            cVYRConstructionPieceList pieces;
            for (const VYRConstructionCell& cell : stretch.cells)
                pieces.push_back(Lay(cell.x, cell.z));
            job->AddPath(pieces, stretch.segments, stretch.cells);
        }
        Uint64 planned = 0;
        for (const VYRConstructionSegment& s : job->GetSegments())
            planned += static_cast<Uint32>(s.last - s.first + 1);
        planned = std::min<Uint64>(planned, job->GetPieces().size());
        // With fewer segments Start would open everything and make no crew to compare. The sum
        // above is also taken before Start, which empties the job's lists.
        ASSERT_GE(job->GetSegments().size(), cVYRRoadConstructionJob::kMinCrewSegments) << c.name;
        job->Start();
        ASSERT_EQ(job->GetCrews().size(), 1u) << c.name;
        EXPECT_EQ(job->GetCrews()[0].plannedCount, static_cast<Sint32>(planned)) << c.name;
        EXPECT_EQ(job->GetCrews()[0].queue.size(), planned) << c.name;
        job->Finish();
    }
}

TEST_F(RoadConstructionJob, FinishingAListOpensItsPiecesInOrderAndAReleaseAlsoEmptiesIt)
{
    // Each piece announces its opening once, in the list's order; a release drops every
    // reference the list held and leaves it empty, otherwise the list stays as it was.
    cKWRefPtr<cTestTarget> recorder(new cTestTarget());
    std::vector<cIKWUnknown*> announced;
    recorder->onMessage = [&announced](cIKWMessage* m) { announced.push_back(m->GetObject(2)); };
    messages->AddTarget(recorder, kVYRMessageNetworkOccupantUsableChange);
    struct sCase
    {
        const char* name;
        // Four pieces are laid for each case; those not named here must stay closed and keep their
        // reference counts.
        std::vector<int> order; // indexes of the laid pieces; -1 an empty entry
        bool release;
    } cases[] = {
        {"none", {}, true},
        {"none kept", {}, false},
        {"one", {0}, true},
        {"one kept", {0}, false},
        {"several", {2, 0, 3, 1}, true},
        {"several kept", {2, 0, 3, 1}, false},
        {"with an empty entry", {1, -1, 0}, true},
        {"with an empty entry kept", {1, -1, 0}, false},
        {"a piece twice", {0, 2, 0}, true},
    };
    for (const sCase& c : cases)
    {
        ClearLaid();
        for (Sint32 x = 0; x < 4; ++x)
            Lay(x, 0);
        // Laying and removing pieces may have queued messages of their own. They are delivered and
        // dropped here, so that the list starts with what VYRFinishPieces causes.
        messages->ProcessQueue(1000);
        announced.clear();
        cVYRConstructionPieceList pieces;
        std::vector<Uint32> held(laid.size(), 0);
        std::vector<cIKWUnknown*> expected;
        std::string open(laid.size(), '-');
        for (const int i : c.order)
        {
            pieces.push_back(i < 0 ? cKWRefPtr<cIVYRNetworkOccupant>() : laid[i]);
            if (i < 0)
                continue;
            // Counts how many references the list holds on each piece: for {0, 2, 0} that is two
            // on piece 0 and one on piece 2.
            ++held[i];
            // The second mention of a piece adds no announcement, since the piece is open by then.
            if (open[i] == '-')
                expected.push_back(static_cast<cIKWUnknown*>(laid[i].get()));
            open[i] = 'o';
        }
        // This copy holds references too. It is made before the counts are read, so it adds the
        // same amount to both readings and does not disturb the difference.
        const cVYRConstructionPieceList before = pieces;
        std::vector<Uint32> counts;
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
            counts.push_back(CountOf(piece.get()));
        VYRFinishPieces(pieces, c.release);
        messages->ProcessQueue(1000);
        EXPECT_EQ(announced, expected) << c.name;
        EXPECT_EQ(OpenPieces(), open) << c.name;
        if (c.release)
            EXPECT_TRUE(pieces.empty()) << c.name;
        else
            EXPECT_EQ(pieces, before) << c.name;
        for (size_t i = 0; i < laid.size(); ++i)
            EXPECT_EQ(CountOf(laid[i].get()), counts[i] - (c.release ? held[i] : 0))
                << c.name << " " << i;
    }
    // The recorder belongs to this test and has to be unregistered before it goes.
    messages->RemoveTarget(recorder, kVYRMessageNetworkOccupantUsableChange);
}

#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/paths/cVYRPathInfo.h"

namespace
{
// A crew automaton that notes who stops listening to it.
class cCrewAutomaton : public cVYRAutomatonBase
{
public:
    // Starts with self-control on, so that a test can see the crew switch it off when it takes
    // over the automaton.
    cCrewAutomaton() : cVYRAutomatonBase(0, {}) { SetFlag(kVYRAutomatonFlagSelfControl, true); }
    // Notes the listener without passing the call to the base class.
    void RemoveListener(cIKWMessageTarget* target) override { leftBy.push_back(target); }
    std::vector<cIKWMessageTarget*> leftBy;
};

// Makes what the crew asks for and notes what it removes.
class cCrewManager : public cVYRAutomataManager
{
public:
    cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3],
                                          Uint32 flags, const cKWPersistResourceKey& key,
                                          cIKWMessageTarget*, Uint8 priority,
                                          const Float32*) override
    {
        // The list keeps a reference of its own, so an automaton can still be examined after the
        // crew has let go of it.
        made.emplace_back(new cCrewAutomaton());
        // Moves it to the requested place, so that a test can ask the automaton where it was put.
        made.back()->MoveTo(position, nullptr);
        asked.push_back({group, flags, priority, key});
        return made.back().get();
    }
    bool RemoveAutomaton(cIVYRAutomaton* automaton, bool) override
    {
        // Only noted; the automaton stays in the list of those made. An entry here shows that the
        // crew asked for the removal.
        removed.push_back(automaton);
        return true;
    }
    struct sAsk
    {
        Uint32 group;
        Uint32 flags;
        Uint8 priority;
        cKWPersistResourceKey key;
    };
    std::vector<cKWRefPtr<cCrewAutomaton>> made;
    std::vector<sAsk> asked;
    std::vector<cIVYRAutomaton*> removed;
};

// A piece with one straight path across its cell along x.
class cCrewPathPiece : public cVYRNetworkOccupant
{
public:
    cCrewPathPiece(Float32 x0, Float32 z0)
    {
        cVYRPathRecord path;
        // The path runs along the middle of the cell: for a piece at (48, 80) from (48, 88) to
        // (64, 88).
        path.points = {{x0, 0, z0 + 8}, {x0 + 16, 0, z0 + 8}};
        info->GetPathMap()[VYRMakePathKey(kVYRPathKindPath, 1, 0, 2, 0)] = path;
    }
    cIVYRPathInfo* GetPathInfo() override { return info.get(); }
    cKWRefPtr<cVYRPathInfo> info{new cVYRPathInfo()};

protected:
    ~cCrewPathPiece() override = default;
};

class RoadConstructionCrew : public RoadConstructionJob
{
protected:
    void SetUp() override
    {
        RoadConstructionJob::SetUp();
        testCity->subsystems[kVYRSubsystemVehicleManager] = &vehicles;
        testCity->subsystems[kVYRSubsystemPedestrianManager] = &pedestrians;
    }
    void TearDown() override
    {
        // Cleared before the base teardown, which removes the remaining pieces and shuts the
        // city's managers down.
        testCity->subsystems[kVYRSubsystemVehicleManager] = nullptr;
        testCity->subsystems[kVYRSubsystemPedestrianManager] = nullptr;
        RoadConstructionJob::TearDown();
    }
    cCrewManager vehicles;
    cCrewManager pedestrians;
};
} // namespace

TEST_F(RoadConstructionCrew, TheLeadVehicleOfAPieceWithoutPathsOpensItAtOnceAndLeavesAtTheEnd)
{
    cVYRRoadConstructionJob* job = StartJob(Row(5));
    // The vehicle is asked for during Start, before any tick has run.
    ASSERT_EQ(vehicles.asked.size(), 1u);
    const cCrewManager::sAsk& ask = vehicles.asked[0];
    EXPECT_EQ(ask.group, 0x4002u);
    EXPECT_EQ(ask.flags, 0x3b000u);
    EXPECT_EQ(ask.priority, 50);
    EXPECT_EQ(ask.key.type, 0x5ad0e817u);
    EXPECT_EQ(ask.key.group, 0xbadb57f1u);
    EXPECT_EQ(ask.key.instance, job->GetVehicleModelA());
    EXPECT_FALSE(vehicles.made[0]->TestFlag(kVYRAutomatonFlagSelfControl));
    EXPECT_EQ(OpenPieces(), "o----") << "no route over the first piece: it opens at once";
    EXPECT_TRUE(pedestrians.asked.empty()) << "no paths, no workers";

    // Five ticks are the upper bound; the loop stops earlier if the job ends, and the first piece
    // was already open before it began.
    for (int piece = 0; piece < 5 && networks->GetConstructionJobCount() > 0; ++piece)
        Tick(1500);
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
    ASSERT_FALSE(vehicles.removed.empty());
    // Each vehicle made must also have been handed back for removal, whether or not the crew
    // replaced it on the way.
    for (const cKWRefPtr<cCrewAutomaton>& made : vehicles.made)
    {
        EXPECT_NE(std::find(vehicles.removed.begin(), vehicles.removed.end(), made.get()),
                  vehicles.removed.end());
        // Exactly one listener left. A count of 0 would leave the automaton with a listener that
        // is about to go away.
        EXPECT_EQ(made->leftBy.size(), 1u) << "the job stops listening first";
    }
}

TEST_F(RoadConstructionCrew, WorkersStandAroundThePathsOfThePieceAndLeaveWithIt)
{
    cVYRConstructionPieceList pieces;
    cKWRefPtr<cCrewPathPiece> piece(new cCrewPathPiece(48, 80));
    // Cell (3, 5), which is the first cell of Row(5), so the crew starts on the piece with the
    // path. The pieces on x 4 to 7 are plain ones.
    const Float32 corners[4][3] = {{48, 0, 80}, {48, 0, 96}, {64, 0, 96}, {64, 0, 80}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    piece->SetFlags(kRoadBit);
    // Closed by hand, as Lay does for the pieces it makes, since this class cannot be made through
    // it.
    piece->AsOccupant()->SetFlagAndNotify(false, false);
    ASSERT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
    laid.emplace_back(static_cast<cIVYRNetworkOccupant*>(piece.get()));
    pieces.push_back(laid.back());
    for (const Sint32 x : {4, 5, 6, 7})
        pieces.push_back(Lay(x, 5));
    StartJob(pieces, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}}, Row(5), 1);

    // Three points on the one path: fewer than four workers, one at each.
    ASSERT_EQ(pedestrians.asked.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pedestrians.asked[i].group, 0x4101u);
        EXPECT_EQ(pedestrians.asked[i].flags, 0x3a000u);
        Float32 at[3];
        pedestrians.made[i]->GetPosition(at);
        // The path lies at z 88 and a worker may stand up to 2.5 to either side of it. Along x the
        // workers must be between 49.5 and 62.5, which keeps them off the cell's edges at 48 and
        // 64.
        EXPECT_NEAR(at[2], 88.0f, 2.5f);
        EXPECT_GT(at[0], 48.0f + 4.0f - 2.5f);
        EXPECT_LT(at[0], 48.0f + 12.0f + 2.5f);
        EXPECT_FALSE(pedestrians.made[i]->TestFlag(kVYRAutomatonFlagSelfControl));
    }
    Tick(1500);
    // All three leave when the crew goes on to the next piece, while the job itself continues.
    EXPECT_EQ(pedestrians.removed.size(), 3u) << "the crew moves on without them";
    EXPECT_EQ(pedestrians.asked.size(), 3u) << "the next piece has no paths";
}
