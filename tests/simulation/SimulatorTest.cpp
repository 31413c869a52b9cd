/*
 * Checks the driver's clock and controls: pauses, speeds, the calendar's steps, repeated events,
 * saved records, the date command, cheat codes and calibration. Many tests read a hand-built
 * record before Start, since Init keeps the loaded day and speed; at speed 2 the day interval is
 * 100 ms and Frame(100) is one step. Changes reach the tests in two ways: as messages the driver
 * posts, which Posted drains and returns, and as events delivered straight to subscribers inside
 * Frame. A subscriber's false answer keeps its event pending, which can hold the calendar.
 */
#include "tests/simulation/SimulatorFixture.h"

#include "app/cVYRSuspendScope.h"
#include "framework/cKWCommandParameters.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/resdb/PersistObjects.h"
#include "util/cKWVariant.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{

// A Julian day number: 1 January 2000 is 2451545, and the last day of that leap year comes 365
// days later.
constexpr Uint32 kNewYearsEve2000 = 2451910; // Sunday 31 December 2000

// Writes a version-4 record, or an older one with the timer that version 3 carried.
std::vector<Uint8> SimulatorRecord(Uint16 version, Uint8 busy, Sint32 pauseCount, Sint32 speed,
                                   Uint32 dayNumber)
{
    // The order of the writes is the format itself. Nothing in the record names its fields, so one
    // left out or resized shifts those behind it.
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    out->WriteUint16(version);
    out->WriteUint8(busy);
    out->WriteUint8(1);
    out->WriteSint32(pauseCount);
    out->WriteSint32(speed);
    // Comes back as GetCityValue.
    out->WriteSint32(7);
    out->WriteUint32(20);
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
    {
        // A different value for each kind shows a mix-up between kinds on reading; kVYRZurNewYear,
        // for instance, comes back as 70.
        out->WriteUint32(kind * 10);
        out->WriteUint8(0);
    }
    // The old timer takes 1 + 8 + 1 = 10 bytes ahead of the day number. A reader that did not skip
    // them would take the day from the wrong place.
    if (version < 4)
    {
        out->WriteUint8(4);
        out->WriteUint64(123456);
        out->WriteUint8(1);
    }
    out->WriteUint32(dayNumber);
    return out->bytes;
}

bool ReadRecord(cVYRSimulator& driver, const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, true));
    return driver.Read(*in);
}

// Registers codes and remembers their targets, and types a text at one of them.
class cFakeCheatCodes : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The fake lives on the test's stack, so references are not counted and Release never destroys
    // it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 codeId, const cIKWString& word) override
    {
        words[codeId] = word.ToChar();
        return true;
    }
    bool UnregisterCheatCode(Uint32 codeId) override { return words.erase(codeId) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 codeId) override
    {
        targets[codeId] = target;
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 codeId) override
    {
        return targets.erase(codeId) > 0;
    }
    void Type(Uint32 codeId, const char* text)
    {
        // This reference keeps the text alive while the message points to it; the target is called
        // directly, so it is done with the text before the function returns.
        cKWRefPtr<cPXString> typed(cPXString::Create());
        typed->FromChar(text);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
        message->SetData1(codeId);
        message->SetDataPointer(2, static_cast<cIKWString*>(typed.get()));
        targets.at(codeId)->DoMessage(message.get());
    }
    std::map<Uint32, std::string> words;
    std::map<Uint32, cIKWMessageTarget*> targets;
};

} // namespace

TEST_F(cSimulatorTest, PausesPostOnlyWhenTheirCountLeavesOrReachesZero)
{
    Start();
    driver->Pause();
    // The count goes from 1 to 2 here and back to 1 at the first Unpause; neither change posts, as
    // the simulation stays paused throughout.
    driver->Pause();
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurPauseChange, 1, 0, 0}}));
    driver->Unpause();
    EXPECT_TRUE(Posted().empty());
    driver->Unpause();
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurPauseChange, 0, 0, 0}}));

    // Entering the emergency takes the normal pause along, so two messages come, the normal one
    // first. Until it ends, Unpause does not start the clock and SetZurSpeed refuses; one
    // EmergencyUnpause lifts both.
    driver->EmergencyPause();
    driver->Unpause();
    EXPECT_TRUE(driver->IsPaused()) << "the emergency holds the normal pause";
    EXPECT_FALSE(driver->SetZurSpeed(2));
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurPauseChange, 1, 0, 0},
                                                   {kVYRMessageZurEmergencyPauseChange, 1, 0, 0}}));
    driver->EmergencyUnpause();
    EXPECT_FALSE(driver->IsAnyPaused());
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurPauseChange, 0, 0, 0},
                                                   {kVYRMessageZurEmergencyPauseChange, 0, 0, 0}}));

    driver->HiddenPause();
    EXPECT_TRUE(driver->IsHiddenPaused());
    driver->HiddenUnpause();
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurHiddenPauseChange, 1, 0, 0},
                                                   {kVYRMessageZurHiddenPauseChange, 0, 0, 0}}));
}

TEST_F(cSimulatorTest, ASuspendScopeNamingTheSimulationPausesTheRunningDriver)
{
    Start();
    {
        cVYRSuspendScope scope(false, false, true, false);
        EXPECT_TRUE(driver->IsPaused());
    }
    EXPECT_FALSE(driver->IsPaused());
    {
        // This scope adds nothing to the queue, so the two messages below both come from the first
        // one.
        cVYRSuspendScope other(true, true, false, true);
        EXPECT_FALSE(driver->IsPaused()) << "the simulation was not named";
    }
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurPauseChange, 1, 0, 0},
                                                   {kVYRMessageZurPauseChange, 0, 0, 0}}));
}

TEST_F(cSimulatorTest, SpeedsSetRateIntervalAndAnnounceThemselves)
{
    EXPECT_EQ(driver->GetZurSpeed(), 3) << "before the first Init";
    Start();
    struct sCase
    {
        Sint32 speed;
        bool posts;
        Sint32 speedAfter;
        Uint32 rate;
        Uint32 interval;
        Float32 scale;
    };
    // The rows build on each other, each starting from the speed the last one left. Setting the
    // current speed again posts nothing, and 3 or -1 lies outside the range: the call still
    // returns true, but the speed, rate, interval and scale stay as they were.
    const sCase cases[] = {
        {2, true, 2, 15, 100, 2.0f},  {2, false, 2, 15, 100, 2.0f}, {3, false, 2, 15, 100, 2.0f},
        {1, true, 1, 20, 1000, 1.5f}, {0, true, 0, 30, 5000, 1.0f}, {-1, false, 0, 30, 5000, 1.0f},
    };
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(driver->SetZurSpeed(c.speed)) << c.speed;
        EXPECT_EQ(driver->GetZurSpeed(), c.speedAfter) << c.speed;
        EXPECT_EQ(driver->GetTargetFrameRate(), c.rate) << c.speed;
        EXPECT_EQ(driver->GetDayInterval(), c.interval) << c.speed;
        EXPECT_FLOAT_EQ(driver->GetTimeScale(), c.scale) << c.speed;
        const std::vector<sSeenMessage> expected =
            c.posts ? std::vector<sSeenMessage>{{kVYRMessageZurSpeedChange,
                                                 static_cast<Uint32>(c.speed), 0, 0}}
                    : std::vector<sSeenMessage>{};
        EXPECT_EQ(Posted(), expected) << c.speed;
    }
    driver->Pause();
    EXPECT_FLOAT_EQ(driver->GetTimeScale(), 0.0f);
    // The emergency wins over the normal pause: the scale goes from 0 back to 1 although the
    // simulation is still paused.
    driver->EmergencyPause();
    EXPECT_FLOAT_EQ(driver->GetTimeScale(), 1.0f);
}

TEST_F(cSimulatorTest, ANewCityStandsStillUntilItsInitIsPosted)
{
    // The steps of Start are written out here because Start would drain the messages that this
    // test wants to see.
    driver->Init();
    const Uint32 opening = driver->GetDayNumber();
    EXPECT_EQ(opening, cPXDateValue(1, 1, 2000).GetDayNumber());
    Frame(6000);
    EXPECT_EQ(driver->GetDayNumber(), opening) << "the hidden pause of Init holds the clock";

    cKWRefPtr<cKWMessage> init = KWCreateMessage(kVYRMessagePostCityInit);
    driver->DoMessage(init.get());
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurSpeedChange, 0, 0, 0},
                                                   {kVYRMessageZurHiddenPauseChange, 0, 0, 0}}));
    // The day interval ran on through the hidden pause.
    Frame();
    EXPECT_EQ(driver->GetDayNumber(), opening + 1);
    // The last value is the day of the month: the calendar opens on 1 January 2000, so its first
    // step gives 2.
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurNewDay, opening + 1, 0, 2}}));
    Frame(1000);
    EXPECT_EQ(driver->GetDayNumber(), opening + 1) << "one day per interval";
    Frame(4000);
    EXPECT_EQ(driver->GetDayNumber(), opening + 2);
}

TEST_F(cSimulatorTest, TheYearsLastStepPostsDayWeekMonthAndYearInOrder)
{
    // One step from this Sunday reaches Monday 1 January 2001, where a week, a month and a year
    // begin together. The day comes first and the year last, each carrying the new day's number.
    ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 0, 0, 2, kNewYearsEve2000)));
    Start();
    Frame(100);
    const Uint32 day = kNewYearsEve2000 + 1;
    EXPECT_EQ(Posted(), (std::vector<sSeenMessage>{{kVYRMessageZurNewDay, day, 0, 1},
                                                   {kVYRMessageZurNewWeek, day, 0, 1},
                                                   {kVYRMessageZurNewMonth, day, 0, 1},
                                                   {kVYRMessageZurNewYear, day, 0, 2001}}));
}

TEST_F(cSimulatorTest, ZurBeginComesOnceBeforeTimeMoves)
{
    Start();
    const Uint32 opening = driver->GetDayNumber();
    // Used up by the first delivery, which is ZurBegin. Other events come again after a false
    // answer; this one counts as delivered. Its day number is still the opening one, so it went
    // out before the step.
    first.answers = {false};
    Subscribe(first, kVYRZurBegin);
    Subscribe(first, kVYRZurNewDay);
    Subscribe(first, kVYRZurNewMonth);
    driver->SetCityEstablished(true);
    Frame(5000);
    EXPECT_EQ(driver->GetDayNumber(), opening + 1) << "time moved once ZurBegin was delivered";
    Frame();
    Frame(5000);
    EXPECT_EQ(first.seen, (std::vector<sSeenMessage>{{kVYRMessageZurBegin, opening, 0, 0},
                                                     {kVYRMessageZurNewDay, opening + 1, 0, 2},
                                                     {kVYRMessageZurNewDay, opening + 2, 0, 3}}))
        << "ZurBegin first and once, even after a false answer";
}

TEST_F(cSimulatorTest, AFalseAnswerRepeatsTheEventAndHoldsTheNextDay)
{
    Start();
    driver->SetCityEstablished(true);
    const Uint32 opening = driver->GetDayNumber();
    driver->SetZurSpeed(2);
    Subscribe(first, kVYRZurNewDay);
    first.answers = {false, false};
    // Each delivery takes 40 ms, so one per frame.
    first.action = [&] { clock.AdvanceMilliseconds(40); };
    Frame(100);
    Frame(100);
    // Both frames had the 100 ms for a step, but the day's event was answered false twice and is
    // still pending. The third frame brings the true answer, and the fourth may then begin the
    // next day.
    EXPECT_EQ(driver->GetDayNumber(), opening + 1);
    EXPECT_EQ(first.seen.size(), 2u);
    Frame(100);
    EXPECT_EQ(first.seen,
              (std::vector<sSeenMessage>(3, {kVYRMessageZurNewDay, opening + 1, 0, 2})));
    EXPECT_EQ(driver->GetDayNumber(), opening + 1) << "no day began before the third answer";
    Frame(100);
    EXPECT_EQ(driver->GetDayNumber(), opening + 2);
}

TEST_F(cSimulatorTest, AnUnfinishedMonthHoldsTheNextSubscriberAndTheMonthsEnd)
{
    const Uint32 february1 = cPXDateValue(2, 1, 2001).GetDayNumber();
    // 2001 is no leap year, so February ends 27 days after its first.
    const Uint32 february28 = february1 + 27;
    ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 0, 0, 2, february1 - 1)));
    Start();
    driver->SetCityEstablished(true);
    Subscribe(first, kVYRZurNewMonth);
    Subscribe(second, kVYRZurNewMonth);
    // Each delivery outlasts the frame's budget, so one delivery per frame.
    first.action = [&] { clock.AdvanceMilliseconds(100); };
    second.action = first.action;
    // Five deliveries are needed before the month is answered: two in the frames on 1 and 2
    // February and three in the loop on the 28th, the last of them answered true because the queue
    // is empty.
    first.answers = {false, false, false, false};
    Frame(100);
    ASSERT_EQ(driver->GetDayNumber(), february1);
    Frame(100);
    EXPECT_EQ(driver->GetDayNumber(), february1 + 1) << "an ordinary day does not wait";
    // The calendar moves to the month's last day while the month's event is still unanswered.
    ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 0, 0, 2, february28)));
    // Reading the record moved the date but left the pending month event as it was, so first goes
    // on receiving it.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(100);
        EXPECT_EQ(driver->GetDayNumber(), february28) << frame;
        EXPECT_TRUE(second.seen.empty()) << "the second waits for the first's true answer";
    }
    // The fifth answer was true, but its delivery used up the frame, so second has its turn in the
    // next one.
    EXPECT_EQ(first.seen.size(), 5u);
    Frame(100);
    EXPECT_EQ(driver->GetDayNumber(), february28);
    EXPECT_EQ(second.Types(), (std::vector<Uint32>{kVYRMessageZurNewMonth}));
    Frame(100);
    EXPECT_EQ(driver->GetDayNumber(), february28 + 1) << "1 March";
}

TEST_F(cSimulatorTest, RecordsReadBackAndOldOrBadOnesAreHandled)
{
    const Uint32 day = cPXDateValue(6, 15, 2003).GetDayNumber();
    struct sCase
    {
        Uint16 version;
        bool reads;
    };
    // Version 4 is the current layout, 3 the older one with the timer, and 5 a later one that the
    // driver must refuse.
    for (const sCase c : {sCase{4, true}, sCase{3, true}, sCase{5, false}})
    {
        cKWRefPtr<cVYRSimulator> loaded(new cVYRSimulator());
        EXPECT_EQ(ReadRecord(*loaded, SimulatorRecord(c.version, 0, 0, 1, day)), c.reads)
            << c.version;
        if (!c.reads)
            continue;
        EXPECT_EQ(loaded->GetDayNumber(), day) << "version 3's timer is skipped";
        EXPECT_EQ(loaded->GetCityValue(), 7);
        EXPECT_EQ(loaded->GetEventValue(kVYRZurNewYear), 70u);
        cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
        ASSERT_TRUE(loaded->Write(*out));
        // Writing uses version 4 whatever was read, so a version 3 record comes back without its
        // ten timer bytes and otherwise the same.
        EXPECT_EQ(out->bytes, SimulatorRecord(4, 0, 0, 1, day));
    }
    EXPECT_FALSE(ReadRecord(*driver, std::vector<Uint8>(10, 0))) << "a short record fails";

    // A saved busy byte would stop the loaded driver for good; it starts clear.
    ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 1, 0, 2, day)));
    Start();
    Frame(100);
    EXPECT_EQ(driver->GetDayNumber(), day + 1);
}

// The saved count holds the pauses that held the city when it was saved, the save's own among
// them, and nothing opened with the city lifts them again: a loaded city is paused once at
// most, so that one press starts it and one stops it.
TEST_F(cSimulatorTest, ALoadedCityIsPausedOnceWhateverCountItsRecordHolds)
{
    const Uint32 day = cPXDateValue(6, 15, 2003).GetDayNumber();
    // A negative count reads as not paused, and anything above 0 as a single pause: even after
    // 1000000 one Unpause starts the clock.
    for (const Sint32 count : {-3, 0, 1, 2, 3, 1000000})
    {
        SCOPED_TRACE(count);
        cKWRefPtr<cVYRSimulator> loaded(new cVYRSimulator());
        // Start and Frame work on the fixture's driver, so the new one takes its place. It is shut
        // down at the end of each round, before the next one is initialised.
        driver = loaded;
        ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 0, count, 2, day)));
        Start();
        Frame(100);
        EXPECT_EQ(driver->IsPaused(), count > 0);
        EXPECT_EQ(driver->GetDayNumber(), count > 0 ? day : day + 1);
        if (driver->IsPaused())
            driver->Unpause();
        EXPECT_FALSE(driver->IsPaused()) << "one press starts it";
        const Uint32 started = driver->GetDayNumber();
        Frame(100);
        EXPECT_EQ(driver->GetDayNumber(), started + 1);
        driver->Pause();
        EXPECT_TRUE(driver->IsPaused()) << "one press stops it";
        driver->Shutdown();
    }
}

TEST_F(cSimulatorTest, TheDateCommandAnswersTheNamedFieldsUntilAnUnknownOne)
{
    ASSERT_TRUE(ReadRecord(*driver, SimulatorRecord(4, 0, 0, 0, kNewYearsEve2000)));
    Start();
    struct sCase
    {
        const char* line;
        std::vector<Uint32> answers;
    };
    // Answers come in the order of the names. The unknown word colour ends the list, so year after
    // it gets no answer and 12 stands alone. Sunday counts as day 7, and the quotes keep a name of
    // several words together.
    const sCase cases[] = {
        {"GetSimulationDate month year", {12, 2000}},
        {"GetSimulationDate month colour year", {12}},
        {"GetSimulationDate \"day of week\" \"day of year\" \"day of month\" number",
         {7, 366, 31, kNewYearsEve2000}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWCommandParameters> output;
        ASSERT_TRUE(commands->CreateParameters(output.AsOutParam()));
        commands->ExecuteCommandLine(c.line, -1, output.get());
        std::vector<Uint32> answers;
        Uint32 value = 0;
        // The answers lie under the keys 0, 1, 2 and so on, and the first missing key ends them.
        for (Uint32 key = 0; output->FindValue(key) && output->FindValue(key)->GetUint32(value);
             ++key)
            answers.push_back(value);
        EXPECT_EQ(answers, c.answers) << c.line;
    }
}

// The command outlives the city: without a running driver it answers that no city runs and gives
// no date, and the next city's driver answers it again.
TEST_F(cSimulatorTest, TheDateCommandStaysAndSaysWhenNoCityRuns)
{
    const auto ask = [this](Uint32& month)
    {
        cKWRefPtr<cKWCommandParameters> output;
        EXPECT_TRUE(commands->CreateParameters(output.AsOutParam()));
        const Sint32 result =
            commands->ExecuteCommandLine("GetSimulationDate month", -1, output.get());
        // Cleared first, so a month of 0 means that the command gave none.
        month = 0;
        if (const cKWVariant* value = output->FindValue(0))
            value->GetUint32(month);
        return result;
    };
    Start();
    Uint32 month = 0;
    EXPECT_EQ(ask(month), 0);
    EXPECT_EQ(month, 1u);
    driver->Shutdown();
    cPXString name;
    EXPECT_TRUE(commands->GetCommandName(cVYRSimulator::kDateCommand, name))
        << "the command a script calls is still there";
    EXPECT_EQ(ask(month), 2) << "no city runs";
    EXPECT_EQ(month, 0u);
    cKWRefPtr<cVYRSimulator> next(new cVYRSimulator());
    ASSERT_TRUE(ReadRecord(*next, SimulatorRecord(4, 0, 0, 0, kNewYearsEve2000)));
    next->Init();
    EXPECT_EQ(ask(month), 0);
    EXPECT_EQ(month, 12u);
    // TearDown shuts down the fixture's driver alone, so this one has to be shut down here.
    next->Shutdown();
}

TEST_F(cSimulatorTest, CheatCodesSetTheRateAndTheDateOnlyWithSoundWords)
{
    cFakeCheatCodes cheats;
    // Has to come before Start, because the driver registers its codes with the cached manager
    // during Init.
    VYRSetCachedCheatCodeManager(&cheats);
    Start();
    EXPECT_EQ(cheats.words, (std::map<Uint32, std::string>{{cVYRSimulator::kQRTCode, "QRT"}}))
        << "RunYear needs the application's flag";
    cheats.Type(cVYRSimulator::kQRTCode, "QRT 40");
    EXPECT_EQ(driver->GetTargetFrameRate(), 40u);
    cheats.Type(cVYRSimulator::kQRTCode, "QRT fast");
    // A word that is no number does not give a usable rate, so the lowest one, 1, is set.
    EXPECT_EQ(driver->GetTargetFrameRate(), 1u) << "a rate below 1 would divide by zero";
    Frame();
    EXPECT_GT(driver->GetFrameBudget(), 990u) << "a second's frame less the gap";
    cheats.Type(cVYRSimulator::kQRTCode, "QRT");
    EXPECT_EQ(driver->GetTargetFrameRate(), 1u);

    // RunYear reaches the driver through the same target whenever it is typed.
    cheats.targets[cVYRSimulator::kRunYearCode] = cheats.targets[cVYRSimulator::kQRTCode];
    const Uint32 before = driver->GetDayNumber();
    cheats.Type(cVYRSimulator::kRunYearCode, "RunYear 2 30 2004");
    EXPECT_EQ(driver->GetDayNumber(), before) << "an impossible date leaves the calendar";
    // Without a year the current one holds, here 2000, the year in which a new city opens.
    cheats.Type(cVYRSimulator::kRunYearCode, "RunYear 3 14");
    EXPECT_EQ(driver->GetDayNumber(), cPXDateValue(3, 14, 2000).GetDayNumber());
    // Shutdown has to withdraw both codes, including the RunYear target that was entered by hand
    // above.
    driver->Shutdown();
    EXPECT_TRUE(cheats.words.empty() && cheats.targets.empty());
    // The manager is a local of this test, while TearDown calls Shutdown on the driver once more;
    // the cached pointer must be gone by then.
    VYRSetCachedCheatCodeManager(nullptr);
}

TEST_F(cSimulatorTest, ABadCalibrationKeepsTheLastFactor)
{
    // The argument is milliseconds per cycle and the published factor its inverse: 1 / 0.5 = 2
    // cycles per millisecond.
    cVYRSimulator::PublishCalibration(0.5f);
    EXPECT_FLOAT_EQ(VYRGetZurCyclesPerMillisecond(), 2.0f);
    // The last value is positive and finite, yet so small that its inverse is beyond the range of
    // a Float32 and becomes infinite. Testing the argument alone would let it through, so the
    // inverse has to be finite as well.
    for (Float32 bad : {0.0f, -1.0f, std::numeric_limits<Float32>::infinity(),
                        std::numeric_limits<Float32>::quiet_NaN(), 1e-45f})
    {
        cVYRSimulator::PublishCalibration(bad);
        EXPECT_FLOAT_EQ(VYRGetZurCyclesPerMillisecond(), 2.0f) << bad;
        EXPECT_FLOAT_EQ(cVYRSimulator::GetMillisecondsPerCycle(), 0.5f) << bad;
    }
}
