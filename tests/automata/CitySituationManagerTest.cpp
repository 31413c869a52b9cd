/*
 * Tests the situation manager along two paths. Its saved record is built by CountsRecord as plain
 * bytes, read through memory streams or a scratch file, and checked by counts and by writing it
 * again. Missions run on the fixture's city: a test places a car and a target, starts a situation,
 * advances time with Tick and calls Deliver before it looks in seen for posted messages.
 * AbandonMission clears the finished mission before the next one starts. The parser of the cheat
 * text is tested apart, without a manager.
 */
#include "CitySituationStandIns.h"

#include "automata/situations/VYRCitySituationRules.h"
#include "framework/KWFrameWorkIDs.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/SaveFileRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Gives the bytes of Write in the layout of CountsRecord, so the two can be compared directly.
std::vector<Uint8> ManagerRecord(cVYRCitySituationManager& manager)
{
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(false));
    EXPECT_TRUE(manager.Write(*out));
    return out->bytes;
}

// Passes on the result of Read. A false result is expected to leave the manager's earlier counts
// in place, which several tests check.
bool ReadManagerRecord(cVYRCitySituationManager& manager, const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, false));
    return manager.Read(*in);
}

// Version, count and entries, most significant byte first, then the marker flag when given.
std::vector<Uint8> CountsRecord(Uint16 version, Uint32 count,
                                const std::vector<std::pair<Uint32, Uint16>>& entries,
                                int markers)
{
    // For version 2, count 1, entry {0xa1, 3} and markers 1 the result is 00 02, 00 00 00 01, 00
    // 00 00 a1 00 03, 01: 13 bytes. The count is written as given and not taken from the entries,
    // so a test can make it wrong.
    std::vector<Uint8> bytes = {static_cast<Uint8>(version >> 8), static_cast<Uint8>(version)};
    auto put32 = [&bytes](Uint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<Uint8>(v >> shift));
    };
    put32(count);
    for (const auto& [id, n] : entries)
    {
        put32(id);
        bytes.push_back(static_cast<Uint8>(n >> 8));
        bytes.push_back(static_cast<Uint8>(n));
    }
    // A negative value leaves the flag out, as in a version 1 record or a version 2 record that is
    // cut short.
    if (markers >= 0)
        bytes.push_back(static_cast<Uint8>(markers));
    return bytes;
}

// Lives on the stack of a test, so AddRef and Release return a constant and never delete it. It
// remembers the registered words and the last target, and reports an unregistration as done only
// if the code was there.
class cCheatCodes final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString& word) override
    {
        codes[id] = word.ToChar();
        return true;
    }
    bool UnregisterCheatCode(Uint32 id) override { return codes.erase(id) != 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32) override
    {
        this->target = target;
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32) override
    {
        target = nullptr;
        return true;
    }
    std::map<Uint32, std::string> codes;
    cIKWMessageTarget* target = nullptr;
};

using CitySituationManager = cSituationFixture;

} // namespace

TEST_F(CitySituationManager, AnswersItsInterfacesOfOneObjectAndRefusesOthers)
{
    EXPECT_EQ(manager->GetClassID(), 0x0bb14381u);
    for (const Uint32 iid : {kVYRCitySituationManagerIID, kKWMessageTargetIID, kKWWinMsgTargetIID,
                             kKWSerializableObjectIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(manager->QueryInterface(iid, &out)) << std::hex << iid;
        // The manager has several interface bases, so the way to cIKWUnknown must be named by the
        // inner cast. Releasing through it gives back the reference that QueryInterface took,
        // whichever interface was asked for.
        static_cast<cIKWUnknown*>(static_cast<cIKWMessageTarget*>(manager.get()))->Release();
    }
    // Holds its own address, a value no interface pointer would have, to show that a refused query
    // does not write to the out parameter.
    void* untouched = &untouched;
    EXPECT_FALSE(manager->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
    cKWRefPtr<cIKWWinMsgTarget> window;
    ASSERT_TRUE(KWQuery(static_cast<cIKWMessageTarget*>(manager.get()), kKWWinMsgTargetIID,
                        window.AsOutParam()));
    EXPECT_FALSE(window->DoMessage(static_cast<KWTickMessage*>(nullptr)));
}

TEST_F(CitySituationManager, ARecordKeepsTheCountsAndTheMarkerFlag)
{
    const std::vector<Uint8> saved = CountsRecord(2, 2, {{0xa1, 3}, {0xb2, 1}}, 0);
    ASSERT_TRUE(ReadManagerRecord(*manager, saved));
    EXPECT_EQ(manager->GetSuccessCount(0xa1), 3);
    EXPECT_EQ(manager->GetSuccessCount(0xb2), 1);
    EXPECT_EQ(manager->GetSuccessCount(0xc3), 0);
    EXPECT_FALSE(manager->GetShowOfferMarkers());
    cKWRefPtr<cVYRCitySituationManager> again(new cVYRCitySituationManager());
    ASSERT_TRUE(ReadManagerRecord(*again, ManagerRecord(*manager)));
    // Equal bytes after two passes show that the manager writes version 2, the same order of
    // entries and the cleared marker flag.
    EXPECT_EQ(ManagerRecord(*again), saved);

    // A version-1 record has no flag: the markers stay shown.
    cKWRefPtr<cVYRCitySituationManager> old(new cVYRCitySituationManager());
    ASSERT_TRUE(ReadManagerRecord(*old, CountsRecord(1, 1, {{0xa1, 7}}, -1)));
    EXPECT_EQ(old->GetSuccessCount(0xa1), 7);
    EXPECT_TRUE(old->GetShowOfferMarkers());
}

TEST_F(CitySituationManager, RefusesALaterVersionOrAShortRecordAndKeepsTheFirstOfARepeatedId)
{
    // Puts a count of 3 in place first. Each refused record carries 9 for the same id, so a reader
    // that stored entries before it knew the record was whole would show 9 here.
    ASSERT_TRUE(ReadManagerRecord(*manager, CountsRecord(2, 1, {{0xa1, 3}}, 1)));
    const struct
    {
        const char* what;
        std::vector<Uint8> bytes;
        bool reads;
        Uint16 countOfA1;
    } cases[] = {
        {"version 3", CountsRecord(3, 1, {{0xa1, 9}}, 1), false, 3},
        {"count beyond the entries", CountsRecord(2, 5, {{0xa1, 9}}, 1), false, 3},
        {"count of 2^32 - 1", CountsRecord(2, 0xffffffff, {}, -1), false, 3},
        {"no marker flag in version 2", CountsRecord(2, 1, {{0xa1, 9}}, -1), false, 3},
        {"a repeated id", CountsRecord(2, 2, {{0xa1, 4}, {0xa1, 8}}, 1), true, 4},
    };
    // All cases use the same manager, so the one that succeeds must come last: it replaces the 3
    // with 4, the first of its two entries for 0xa1.
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReadManagerRecord(*manager, c.bytes), c.reads) << c.what;
        EXPECT_EQ(manager->GetSuccessCount(0xa1), c.countOfA1) << c.what;
    }
}

TEST_F(CitySituationManager, ACountBeyondTheSavedRecordIsRefusedBeforeAnEntryIsRead)
{
    // The process id keeps test runs that go on at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vh_situation_record_" + std::to_string(getpid()) + ".vyr"))
            .string();
    std::remove(path.c_str());
    ASSERT_TRUE(ReadManagerRecord(*manager, CountsRecord(2, 2, {{0xa1, 3}, {0xb2, 1}}, 1)));
    ASSERT_TRUE(VYRTestSaveRecord(path, *manager));
    std::vector<Uint8> bytes = VYRTestFileRecord(path);
    ASSERT_GE(bytes.size(), 6u);
    // Version 2 is stored as 02 00 or 00 02, so a first byte other than 0 means least significant
    // byte first.
    const bool leastFirst = bytes[0] != 0;
    // The count fills bytes 2 to 5, with its low byte at 2 or at 5 by byte order. Changing it from
    // 2 to 3 asks for 18 bytes of entries where 13 are left, the flag included.
    bytes[leastFirst ? 2 : 5] = 3;
    ASSERT_TRUE(VYRTestSetFileRecord(path, bytes));
    cKWRefPtr<cVYRCitySituationManager> loaded(new cVYRCitySituationManager());
    // A count of its own lets the test see that the refused load neither cleared the old counts
    // nor took over the entry for 0xa1.
    ASSERT_TRUE(ReadManagerRecord(*loaded, CountsRecord(2, 1, {{0xc3, 5}}, 1)));
    EXPECT_FALSE(VYRTestLoadRecord(path, *loaded));
    EXPECT_EQ(loaded->GetSuccessCount(0xc3), 5);
    EXPECT_EQ(loaded->GetSuccessCount(0xa1), 0);
    std::remove(path.c_str());
}

// The second word is read as hexadecimal, with or without 0x, and later words are ignored. The
// answer is 0 when there is no such word, no digit after 0x, a character that is not a digit or a
// value past 32 bits: 100000000 is one more than ffffffff.
TEST(CitySituationRules, TheCheatTextNamesASituationByItsSecondWordInHexadecimal)
{
    const struct
    {
        const char* text;
        Uint32 id;
    } cases[] = {
        {"evtstarter 1f", 0x1f},
        {"evtstarter", 0},
        {"  evtstarter   0x2A  more", 0x2a},
        {"evtstarter ffffffff", 0xffffffff},
        {"evtstarter 100000000", 0},
        {"evtstarter 1g", 0},
        {"evtstarter 0x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRSituationCheatId(c.text), c.id) << c.text;
    EXPECT_EQ(VYRSituationCheatId(nullptr), 0u);
}

TEST_F(CitySituationManager, TheCheatCodeIsRegisteredAndActivatesItsSituation)
{
    // Init registers the code with the cheat code manager that is cached at that moment, so the
    // manager is shut down and started again after the cache is set.
    manager->Shutdown();
    cCheatCodes cheats;
    VYRSetCachedCheatCodeManager(&cheats);
    manager->Init();
    EXPECT_EQ(cheats.codes[kVYRSituationCheatCode], "evtstarter");
    EXPECT_EQ(cheats.target, static_cast<cIKWMessageTarget*>(manager.get()));
    // All three texts count as handled, but only the first yields an id. The last has nine digits
    // and does not fit in 32 bits, so one activation is posted in all.
    for (const char* text : {"evtstarter 1f", "evtstarter", "evtstarter 123456789"})
    {
        cPXString typed(text);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCheatCode));
        message->SetData1(kVYRSituationCheatCode);
        // The message carries a bare pointer, so the text is cast to the interface first, and it
        // must live until DoMessage returns.
        message->SetDataPointer(2, static_cast<cIKWString*>(&typed));
        EXPECT_TRUE(manager->DoMessage(message));
    }
    Deliver();
    ASSERT_EQ(Count(kVYRMessageActivateCitySituation), 1u);
    EXPECT_EQ(seen.back().data1, 0x1fu);
    manager->Shutdown();
    EXPECT_TRUE(cheats.codes.empty());
    EXPECT_EQ(cheats.target, nullptr);
    // The cached pointer is global and would outlive the local object it points to.
    VYRSetCachedCheatCodeManager(nullptr);
}

// Selecting with the last argument true asks for a countdown, and the mission stays at none until
// StartMission. During the countdown the mission already counts as running, but its clock stands
// at 0 and the four automata managers are suspended. The fourth tick of 1000 releases them and, in
// the same tick, judges the car, which is 4 from its target, as arrived.
TEST_F(CitySituationManager, TheCountdownFreezesTheAutomataAndHoldsTheMission)
{
    cTestSituation& situation = Situation(0x31);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(104.0f, 100.0f);
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionNone);
    manager->StartMission();
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    Tick(16.0f);
    EXPECT_TRUE(manager->IsCountingDown());
    for (const auto& m : {city->vehicles, city->aircraft, city->pedestrians, city->boats})
        EXPECT_EQ(m->suspended, 1);
    // The car stands at its target, yet nothing is judged and no time passes.
    for (int i = 0; i < 3; ++i)
    {
        Tick(1000.0f);
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
        EXPECT_EQ(manager->GetElapsedTime(), 0.0f);
    }
    Tick(1000.0f);
    EXPECT_FALSE(manager->IsCountingDown());
    EXPECT_EQ(city->vehicles->suspended, 0);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
}

// The script gives the limit in seconds. Limits of 60 and 45.5 pass the thirty second mark once,
// while 29 starts below it and runs out without a warning. With 0.5 and -10 the mission is still
// running after 70 seconds, so such values do not act as a limit.
TEST_F(CitySituationManager, TheThirtySecondWarningSoundsOnceAndNeverUnderAThirtySecondLimit)
{
    const struct
    {
        const char* limit;
        size_t warnings;
        Uint32 stateAfter;
    } cases[] = {
        {"60", 1, kVYRMissionFailed},
        {"45.5", 1, kVYRMissionFailed},
        {"29", 0, kVYRMissionFailed},
        {"0.5", 0, kVYRMissionRunning},
        {"-10", 0, kVYRMissionRunning},
    };
    cTestSituation& situation = Situation(0x32);
    // Far from the car's place at 100, 100, so that no case can end by arriving.
    Target(600.0f, 600.0f);
    for (const auto& c : cases)
    {
        // Replaces the script function before the mission starts, so each case gets its own limit.
        ASSERT_EQ(lua.Run(std::string("base_citysituation_advice = { get_time_limit = "
                                      "function(self, distance, speed) return ") +
                          c.limit + " end }"),
                  0);
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        Start(situation, car);
        // Seventy steps of one second go past the longest limit, 60. A car that kept warning would
        // show more than one sound.
        for (int i = 0; i < 70; ++i)
            Tick(1000.0f);
        size_t warnings = 0;
        for (Uint32 sound : car.sounds)
            warnings += sound == 0x6c32871f;
        EXPECT_EQ(warnings, c.warnings) << c.limit;
        EXPECT_EQ(manager->GetMissionState(), c.stateAfter) << c.limit;
        manager->AbandonMission();
    }
}

TEST_F(CitySituationManager, ACrashedAutomatonHoldsTheOutcomeForItsDelayAfterDisabled)
{
    // The delay is held for at least a second: 3.5 stays 3.5, but 0.2 becomes 1.
    const struct
    {
        Float32 delay;
        Float32 held;
    } cases[] = {{3.5f, 3.5f}, {0.2f, 1.0f}};
    Target(600.0f, 600.0f);
    Uint32 id = 0x40;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Situation(++id);
        situation.delayAfterDisabled = c.delay;
        cSituationAutomaton& car = Car();
        Start(situation, car);
        // The flag is set before the event is sent, so that the manager finds the car already
        // marked when it handles event 11.
        car.SetFlag(0x8000000, true);
        cKWRefPtr<cKWMessage> event(new cKWMessage(kVYRMessageAutomataEvent));
        event->SetDataPointer(1, static_cast<cIVYRAutomaton*>(&car));
        event->SetData2(11);
        manager->DoMessage(event);
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionFailed);
        EXPECT_FLOAT_EQ(manager->GetEndDelay(), c.held);
        seen.clear();
        // Stops 100 ms short of the delay and then goes 50 ms past it: 3400 and 3550 for the first
        // case, 900 and 1050 for the second. The popup may come only in the second step.
        Tick(c.held * 1000.0f - 100.0f);
        Deliver();
        EXPECT_EQ(Count(kVYRMessageShowSituationPopup), 0u);
        Tick(150.0f);
        Deliver();
        EXPECT_EQ(Count(kVYRMessageShowSituationPopup), 1u);
        EXPECT_TRUE(car.TestFlag(0x10000000));
        manager->AbandonMission();
    }
}

// The player's profile keeps the situations that ask for it across cities: a new manager counts
// each of them as done once, a success of one that asks joins it once, and the reset empties it.
TEST_F(CitySituationManager, TheProfileKeepsTheCompletedSituationsAcrossCities)
{
    manager->Shutdown();
    for (const Uint32 id : {0x61u, 0x62u, 0x63u})
        app.preferences.AddCompletedSituation(id);
    // A place emptied by hand ends the list the manager reads.
    std::vector<Uint8> stored(app.preferences.GetBytes(),
                              app.preferences.GetBytes() + cVYRPreferences::kSize);
    // The list of completed ids starts at byte 4916 with four bytes for each place, so the second
    // one begins at 4920. Zeros there mark it as free.
    constexpr Uint32 kSecondPlace = 4916 + 4;
    std::fill_n(stored.begin() + kSecondPlace, 4, Uint8{0});
    ASSERT_TRUE(app.preferences.SetBytes(stored.data()));
    // The profile is read by Init, so the edit has to be stored before a new manager is started.
    manager = new cVYRCitySituationManager();
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(manager->GetSuccessCount(0x61), 1);
    EXPECT_EQ(manager->GetSuccessCount(0x62), 0) << "emptied";
    EXPECT_EQ(manager->GetSuccessCount(0x63), 0) << "after the first free place";

    // The number of saves runs on from case to case. 0x71 asks to be kept and causes the first
    // save, 0x72 does not ask, and 0x61 is in the profile already, so the number stays at 1.
    const struct
    {
        Uint32 id;
        Uint32 flags;
        Uint32 savesAfter;
    } cases[] = {{0x71, kVYRMissionTraining, 1}, {0x72, 0, 1}, {0x61, kVYRMissionTraining, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        cTestSituation& situation = Situation(c.id);
        situation.flags = c.flags;
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        Target(103.0f, 100.0f);
        Start(situation, car);
        ASSERT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
        // The outcome comes once the mission's end has been shown for a while.
        Tick(1000.0f);
        Deliver();
        manager->AbandonMission();
        EXPECT_EQ(app.profileSaves, c.savesAfter);
    }
    // The place emptied above is filled first, and 0x63 keeps its place behind it.
    EXPECT_EQ(app.preferences.GetCompletedSituation(1), 0x71u) << "the first free place";
    EXPECT_EQ(app.preferences.GetCompletedSituation(2), 0x63u);
    EXPECT_EQ(app.preferences.GetCompletedSituation(3), 0u) << "0x72 does not ask";

    // The reset clears the counts and the profile's list, and saves the profile once more, which
    // makes 2.
    manager->ResetSuccessCounts();
    EXPECT_EQ(manager->GetSuccessCount(0x71), 0);
    EXPECT_EQ(app.preferences.GetCompletedSituation(0), 0u);
    EXPECT_EQ(app.profileSaves, 2u);
}

TEST_F(CitySituationManager, ASucceededMissionCountsPaysAndWithdrawsItsAdvice)
{
    cTestSituation& situation = Situation(0x51);
    situation.successMoney = 2500;
    // Starts 0x52 at the largest 16-bit count. One more success must leave it at 65535 and not
    // wrap to 0.
    ASSERT_TRUE(ReadManagerRecord(*manager, CountsRecord(2, 1, {{0x52, 65535}}, 1)));
    cTestSituation& capped = Situation(0x52);
    for (cTestSituation* s : {&situation, &capped})
    {
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        Target(103.0f, 100.0f);
        seen.clear();
        Start(*s, car);
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
        // Start itself ends in success because the car is 3 from its target. The two messages are
        // the popup and the activation change with 1; the popup for the outcome follows only after
        // the tick below, and the change with 0 after the mission is given up.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].type, kVYRMessageShowSituationPopup);
        EXPECT_EQ(seen[1].type, kVYRMessageCitySituationActivationChange);
        EXPECT_EQ(seen[1].data1, 1u);
        // The message holds the address of the advice interface, which can differ from that of the
        // whole object, hence the cast before comparing.
        EXPECT_EQ(seen[1].object, static_cast<cIVYRCitySituationAdvice*>(s));
        seen.clear();
        Tick(1000.0f);
        Deliver();
        EXPECT_EQ(Count(kVYRMessageShowSituationPopup), 1u);
        manager->AbandonMission();
        Deliver();
        EXPECT_EQ(seen.back().type, kVYRMessageCitySituationActivationChange);
        EXPECT_EQ(seen.back().data1, 0u);
    }
    EXPECT_EQ(manager->GetSuccessCount(0x51), 1);
    EXPECT_EQ(manager->GetSuccessCount(0x52), 65535);
    // Both missions succeed, but only the first has money set, so there is one deposit and none of
    // 0. The advice is withdrawn for both.
    EXPECT_EQ(city->budget.deposits, std::vector<Sint64>{2500});
    EXPECT_EQ(city->advisors.advisor.removed, (std::vector<Uint32>{0x51, 0x52}));
}
