/*
 * Tests cVYR24HourClock on a fake source of real time, so that each step of the clock can be
 * worked out exactly: at the starting speed of 100, ten real milliseconds make one clock second.
 * Tick moves the fake time and then lets the clock catch up; Posted delivers the queued messages
 * to cClockRecorder and returns them. A test therefore calls Posted once to discard what its
 * preparation caused and again to read the result. Cheat codes reach the clock through
 * cClockCheats, which keeps the registered targets and calls them directly.
 */
#include "advisors/clock/cVYR24HourClock.h"

#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/util/FakeClock.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

struct sClockSeen
{
    Uint32 type;
    Uint32 word2;
    Uint32 word3;
    bool operator==(const sClockSeen&) const = default;
};

class cClockRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        seen.push_back({message->GetType(), message->GetData(2), message->GetData(3)});
        return true;
    }
    std::vector<sClockSeen> seen;
};

class cClockCheats final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString& word) override
    {
        words[id] = word.ToChar();
        return true;
    }
    bool UnregisterCheatCode(Uint32 id) override { return words.erase(id) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 id) override
    {
        targets[id] = target;
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 id) override
    {
        return targets.erase(id) > 0;
    }
    // Delivers a cheat line at once, without the queue, because the message carries only a pointer
    // to the local text. The cast makes that pointer address the cIKWString base, which need not
    // lie at the start of the object. An id that has no registered target makes at() throw.
    void Type(Uint32 id, const char* line)
    {
        cPXString text(line);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
        message->SetData1(id);
        message->SetDataPointer(2, static_cast<cIKWString*>(&text));
        targets.at(id)->DoMessage(message);
    }
    std::map<Uint32, std::string> words;
    std::map<Uint32, cIKWMessageTarget*> targets;
};

// As the tests below use them, in order: the clock's hour and its five-minute step, the same pair
// for the display, the change of day and night, and the edges of pause A and pause B.
constexpr Uint32 kClockMessages[] = {0x44778230, 0x44778231, 0x44778232, 0x44778233,
                                     0x44778234, 0x44778235, 0x44778236};

class Clock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        VYRSetCachedCheatCodeManager(&cheats);
        frameWork.AddSystemService(messages);
        messages->Init();
        for (Uint32 type : kClockMessages)
            messages->AddTarget(&recorder, type);
        clock = new cVYR24HourClock();
        clock->Init();
        // Drops whatever Init posted, so each test starts with an empty queue.
        Posted();
    }
    void TearDown() override
    {
        // Released while the message server, the cheat manager and the framework it registered
        // with are still in place.
        clock.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        VYRSetCachedCheatCodeManager(nullptr);
        KWSetFrameWork(nullptr);
    }
    std::vector<sClockSeen> Posted()
    {
        recorder.seen.clear();
        messages->ProcessQueue(1000);
        return recorder.seen;
    }
    // The elapsed time comes from the fake clock alone; the argument of OnTick is the same for
    // every step.
    void Tick(Uint64 realMilliseconds)
    {
        fake.AdvanceMilliseconds(realMilliseconds);
        clock->OnTick(0);
    }

    cFakeClock fake;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cClockRecorder recorder;
    cClockCheats cheats;
    cKWRefPtr<cVYR24HourClock> clock;
};

TEST_F(Clock, StartsAtNoonAndRegistersAsServiceWithTwoCodes)
{
    EXPECT_EQ(clock->GetHour(), 12u);
    EXPECT_EQ(clock->GetDisplayTime(), 43200u);
    void* raw = nullptr;
    ASSERT_TRUE(frameWork.GetSystemService(kVYR24HourClockSysServiceId, kVYR24HourClockIID, &raw));
    EXPECT_EQ(static_cast<cIVYR24HourClock*>(raw), static_cast<cIVYR24HourClock*>(clock.get()));
    static_cast<cIVYR24HourClock*>(raw)->Release();
    EXPECT_EQ(cheats.words.size(), 2u);
    EXPECT_TRUE(cheats.targets.count(cVYR24HourClock::kCheatSetHour));
    // The city's creation by class id finds the running clock.
    cKWRefPtr<cIVYR24HourClock> made;
    // Attach is paired with an explicit AddRef, since made gives up one reference when it goes out
    // of scope.
    made.Attach(static_cast<cIVYR24HourClock*>(cVYR24HourClock::Create()));
    made->AddRef();
    EXPECT_EQ(made.get(), static_cast<cIVYR24HourClock*>(clock.get()));
}

TEST_F(Clock, AccumulatesRealTimeUntilAStepIsLongerThanAMinute)
{
    // Speed 100: 0.6 s of real time is exactly 60 clock seconds, which is not yet a step.
    Tick(600);
    EXPECT_EQ(clock->GetClockTime(), 43200u);
    Tick(10);
    EXPECT_EQ(clock->GetClockTime(), 43200u + 61u);
    // A long stall moves the clock by 1200 seconds only, and the rest is dropped.
    Tick(30000);
    EXPECT_EQ(clock->GetClockTime(), 43200u + 61u + 1200u);
    // Another 60 clock seconds, again not a step. Had the 1800 seconds cut from the stall (3000 -
    // 1200) been kept, the clock would move here.
    Tick(600);
    EXPECT_EQ(clock->GetClockTime(), 43200u + 61u + 1200u);
}

TEST_F(Clock, PostsHourAndFiveMinuteMessagesOfClockAndDisplay)
{
    clock->SetMinute(58);
    Posted();
    Tick(3000); // 300 clock seconds: 12:58 to 13:03
    // The second word is the start of the five-minute step, not the minute: 13:03 is reported as
    // 13, 0.
    EXPECT_EQ(
        Posted(),
        (std::vector<sClockSeen>{
            {0x44778230, 13, 0}, {0x44778231, 13, 0}, {0x44778232, 13, 0}, {0x44778233, 13, 0}}));
    Tick(1200); // 120 s: 13:03 to 13:05 enters another five-minute step
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778231, 13, 5}, {0x44778233, 13, 5}}));
    Tick(700); // 70 s: 13:05 to 13:06, same step
    EXPECT_TRUE(Posted().empty());
}

TEST_F(Clock, DayNightChangeFollowsTheDisplayHour)
{
    clock->SetHour(19);
    clock->SetMinute(59);
    Posted();
    // 100 clock seconds take 19:59:00 to 20:00:40, into the night. Hour messages arrive as well,
    // so the list is searched, not compared.
    Tick(1000);
    const std::vector<sClockSeen> seen = Posted();
    EXPECT_NE(std::find(seen.begin(), seen.end(), sClockSeen{0x44778234, 0, 0}), seen.end());
    clock->SetDayNightMessages(false);
    // Switching the messages back on announces the current state again, here night, although
    // nothing has changed.
    clock->SetDayNightMessages(true);
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778234, 0, 0}}));
}

// The window crosses midnight, so it cannot be tested as one range: an hour is night from 20 on or
// before 4, with 20 included and 4 not.
TEST_F(Clock, NightWindowRunsFromTwentyToFour)
{
    const struct
    {
        Uint32 hour;
        bool night;
    } cases[] = {{19, false}, {20, true}, {23, true}, {0, true},
                 {3, true},   {4, false}, {12, false}};
    for (const auto& c : cases)
    {
        clock->SetHour(c.hour);
        EXPECT_EQ(clock->IsLightingPeriod(), c.night) << c.hour;
    }
    EXPECT_EQ(clock->GetNightBound(0), 20u);
    EXPECT_EQ(clock->GetNightBound(1), 4u);
    EXPECT_EQ(clock->GetNightBound(2), 0u);
}

TEST_F(Clock, SetHourWrapsAndChangesNothingForTheCurrentHour)
{
    clock->SetMinute(30);
    // The hour is already 12, so the call returns without resetting the minute. A real change does
    // reset it: 25 wraps to 1 and gives 1:00, not 1:30.
    clock->SetHour(12);
    EXPECT_EQ(clock->GetMinute(), 30u);
    EXPECT_TRUE(Posted().empty());
    clock->SetHour(25);
    EXPECT_EQ(clock->GetClockTime(), 3600u);
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778230, 1, 0}, {0x44778231, 1, 0}}));
    // Minutes and seconds wrap within their own unit and carry nothing over: 75 becomes 15 and 61
    // becomes 1.
    clock->SetMinute(75);
    clock->SetSecond(61);
    EXPECT_EQ(clock->GetClockTime(), 3600u + 15u * 60u + 1u);
}

TEST_F(Clock, DisplayModesPinTheDisplayWhileTheClockRuns)
{
    clock->SetHour(15);
    clock->SetDisplayMode(1);
    Posted();
    EXPECT_EQ(clock->GetDisplayHour(), 12u);
    EXPECT_EQ(clock->GetMode(), kVYRClockModeDayOnly);
    Tick(1000);
    EXPECT_EQ(clock->GetDisplayTime(), 43200u);
    EXPECT_GT(clock->GetClockTime(), 15u * 3600u);
    Posted();
    // The clock ran on to 15:01:40 behind the pinned noon; leaving the mode moves the display
    // there and announces its hour and step.
    clock->SetDisplayMode(0);
    EXPECT_EQ(clock->GetDisplayTime(), clock->GetClockTime());
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778232, 15, 0}, {0x44778233, 15, 0}}));
    clock->SetDisplayMode(2);
    EXPECT_EQ(clock->GetDisplayTime(), 0u);
    EXPECT_TRUE(clock->IsNightNow());
}

TEST_F(Clock, NestedPausesAnnounceOnlyTheirEdges)
{
    // Pause A is counted: two requests and one release leave it paused, and only the first request
    // posts a message. The surplus release further down posts nothing either.
    clock->SetPausedA(true);
    clock->SetPausedA(true);
    clock->SetPausedA(false);
    EXPECT_TRUE(clock->IsPausedA());
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778235, 1, 0}}));
    Tick(5000);
    EXPECT_EQ(clock->GetClockTime(), 43200u);
    // B is set before A's last release, so the clock has no moment in which it may run.
    clock->SetPausedB(true);
    clock->SetPausedA(false);
    clock->SetPausedA(false);
    EXPECT_FALSE(clock->IsPausedA());
    EXPECT_TRUE(clock->IsPausedB());
    EXPECT_EQ(Posted(), (std::vector<sClockSeen>{{0x44778236, 1, 0}, {0x44778235, 0, 0}}));
    Tick(5000);
    EXPECT_EQ(clock->GetClockTime(), 43200u);
    clock->SetPausedB(false);
    // Time spent paused does not count.
    Tick(700);
    EXPECT_EQ(clock->GetClockTime(), 43200u + 70u);
}

TEST_F(Clock, SpeedIsClampedToItsRange)
{
    // NAN compares false with both limits, so clamping alone would let it through; it falls back
    // to 100.
    const struct
    {
        Float32 asked;
        Float32 kept;
    } cases[] = {{0.01f, 0.05f}, {5000.0f, 2000.0f}, {250.0f, 250.0f}, {NAN, 100.0f}};
    for (const auto& c : cases)
    {
        Float32 speed = 0;
        clock->SetSpeed(c.asked);
        clock->GetSpeed(speed);
        EXPECT_EQ(speed, c.kept) << c.asked;
    }
    // A maximum below the minimum is raised to it.
    clock->SetSpeedRange(10.0f, 5.0f);
    Float32 low = 0, high = 0;
    clock->GetSpeedRange(low, high);
    EXPECT_EQ(low, 10.0f);
    EXPECT_EQ(high, 10.0f);
}

// The whole part is returned as days and the rest sets the time: 2.25 gives 2 days and 0.25 *
// 86400 = 21600 seconds. The total is held to what a Uint32 can store, since converting a larger
// float is undefined. So 1e30 becomes 4294967295 seconds, which is 49710 days and 23295 seconds.
TEST_F(Clock, DayFractionSaturatesOutsideItsRange)
{
    const struct
    {
        Float32 fraction;
        Uint32 days;
        Uint32 time;
    } cases[] = {{0.5f, 0, 43200},
                 {2.25f, 2, 21600},
                 {-1.0f, 0, 0},
                 {NAN, 0, 0},
                 {1e30f, 49710, 4294967295u % 86400u}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(clock->SetDayFraction(c.fraction), c.days) << c.fraction;
        EXPECT_EQ(clock->GetClockTime(), c.time) << c.fraction;
    }
}

TEST_F(Clock, CheatCodesSetTheHourPauseAndSpeed)
{
    cheats.Type(cVYR24HourClock::kCheatSetHour, "VarnholtHour 7");
    EXPECT_EQ(clock->GetHour(), 7u);
    cheats.Type(cVYR24HourClock::kCheatClock, "pause");
    EXPECT_TRUE(clock->IsPausedA());
    cheats.Type(cVYR24HourClock::kCheatClock, "VarnholtClock resume");
    EXPECT_FALSE(clock->IsPausedA());
    cheats.Type(cVYR24HourClock::kCheatClock, "magnify 300");
    Float32 speed = 0;
    clock->GetSpeed(speed);
    EXPECT_EQ(speed, 300.0f);
    // A line without a number leaves the hour as it was.
    cheats.Type(cVYR24HourClock::kCheatSetHour, "soon");
    EXPECT_EQ(clock->GetHour(), 7u);
}

TEST_F(Clock, RecordKeepsSpeedTimeAndNightHours)
{
    clock->SetSpeedRange(1.0f, 500.0f);
    clock->SetSpeed(300.0f);
    clock->SetHour(9);
    clock->SetPausedA(true);
    cPersistBytesWriteStream out(false);
    ASSERT_TRUE(clock->Write(out));
    cKWRefPtr<cVYR24HourClock> back(new cVYR24HourClock());
    cPersistBytesReadStream in(out.bytes, false);
    ASSERT_TRUE(back->Read(in));
    Float32 speed = 0, low = 0, high = 0;
    back->GetSpeed(speed);
    back->GetSpeedRange(low, high);
    EXPECT_EQ(speed, 300.0f);
    // The minimum is not part of the record, so the reading clock keeps its own 0.05 and not the
    // 1.0 set above.
    EXPECT_EQ(low, 0.05f);
    EXPECT_EQ(high, 500.0f);
    EXPECT_EQ(back->GetClockTime(), 9u * 3600u);
    EXPECT_TRUE(back->IsPausedA());
    EXPECT_EQ(back->GetNightBound(0), 20u);
    // Nothing may be left unread, or whatever follows the clock in a stream would be read from the
    // wrong place.
    EXPECT_EQ(in.position, in.bytes.size());
}

// A record: version, pauses, speed, maximum, time, [stopwatch], night start, night end.
std::vector<Uint8> ClockRecord(Uint16 version, Sint32 pauses, Float32 speed, Float32 maximum,
                               Uint32 time, bool stopwatch)
{
    cPersistBytesWriteStream out(false);
    out.WriteUint16(version);
    out.WriteSint32(pauses);
    out.WriteFloat32(speed);
    out.WriteFloat32(maximum);
    out.WriteUint32(time);
    // The reader has to step over these fields in a version 1 record; otherwise the night hours
    // would be taken from them.
    if (stopwatch)
    {
        out.WriteUint8(3);
        out.WriteUint64(12345);
        out.WriteUint8(0);
    }
    // Unlike the default 20 and 4, so a test can tell that they came from the record.
    out.WriteUint32(21);
    out.WriteUint32(5);
    return out.bytes;
}

// Odd values are corrected, not refused: a negative pause count means running, NAN becomes speed
// 100, a speed above the maximum becomes the maximum, and the time wraps at a day, so three days
// and 10 seconds give 10.
TEST_F(Clock, ReadBringsOutsideValuesIntoRange)
{
    const struct
    {
        std::vector<Uint8> record;
        bool ok;
        Float32 speed;
        Uint32 time;
        bool paused;
    } cases[] = {
        {ClockRecord(1, 2, 50.0f, 2000.0f, 3600, true), true, 50.0f, 3600, true},
        {ClockRecord(2, -5, NAN, 2000.0f, 86400u * 3 + 10, false), true, 100.0f, 10, false},
        {ClockRecord(2, 0, 1e30f, 2000.0f, 0xffffffffu, false), true, 2000.0f, 0xffffffffu % 86400u,
         false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYR24HourClock> back(new cVYR24HourClock());
        cPersistBytesReadStream in(c.record, false);
        EXPECT_EQ(back->Read(in), c.ok);
        Float32 speed = 0;
        back->GetSpeed(speed);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(back->GetClockTime(), c.time);
        EXPECT_EQ(back->IsPausedA(), c.paused);
        EXPECT_EQ(back->GetNightBound(0), 21u);
        EXPECT_EQ(back->GetNightBound(1), 5u);
    }
    cKWRefPtr<cVYR24HourClock> future(new cVYR24HourClock());
    cPersistBytesReadStream later(ClockRecord(3, 1, 50.0f, 2000.0f, 7200, false), false);
    EXPECT_FALSE(future->Read(later));
    // Still the starting noon and not the record's 7200: an unknown version is refused before its
    // time is taken over.
    EXPECT_EQ(future->GetClockTime(), 43200u);
    std::vector<Uint8> cut = ClockRecord(2, 1, 50.0f, 2000.0f, 7200, false);
    cut.resize(10);
    cPersistBytesReadStream shortened(cut, false);
    EXPECT_FALSE(future->Read(shortened));
}

TEST_F(Clock, ShutdownLeavesTheFrameworkAndTheCheatCodes)
{
    ASSERT_TRUE(clock->Shutdown());
    EXPECT_FALSE(clock->IsInitialised());
    // Shutdown sets the time to zero, not back to the starting noon.
    EXPECT_EQ(clock->GetClockTime(), 0u);
    EXPECT_TRUE(cheats.words.empty());
    EXPECT_TRUE(cheats.targets.empty());
    void* raw = nullptr;
    EXPECT_FALSE(frameWork.GetSystemService(kVYR24HourClockSysServiceId, kVYR24HourClockIID, &raw));
}

} // namespace
