/*
 * Exercises the class factory and its ID generator. Objects are created through directors that
 * hang below the exported one, and the framework's class ID yields the one installed framework
 * instead of a new object. A scripted subclass replaces clock, sleep and random bits, so the ID
 * tests can state exact values and waits. The exported director and the framework pointer are
 * process-wide, so tests put back what they set there.
 */
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kRootClassCID = 0x7e572001;

cIKWUnknown* _MakeCounted()
{
    return new cKWRefCount();
}

// Directors adopted into the exported director must outlive the test: it keeps them.
cKWCOMDirector& _ModuleDirector()
{
    static cKWCOMDirector director;
    // As a static initialiser this registers the class once, however many times the function is
    // called.
    static const bool registered = director.RegisterClass(kRootClassCID, _MakeCounted);
    (void)registered;
    return director;
}

// A factory whose clock, pauses and random bits the test decides.
class cScriptedCOM : public cKWCOM
{
public:
    std::vector<Sint64> clock;
    size_t reads = 0;
    std::vector<Uint32> sleeps;
    Uint32 randomBits = 0;

protected:
    Sint64 _SecondsNow() override
    {
        // Reads past the end repeat the last entry, so one entry means a clock that stands still.
        // The list must not be empty: size() - 1 would wrap and the index would fall outside it.
        const Sint64 now = clock[std::min(reads, clock.size() - 1)];
        ++reads;
        return now;
    }
    void _Sleep(Uint32 milliseconds) override { sleeps.push_back(milliseconds); }
    Uint32 _RandomBits() override { return randomBits; }
};

constexpr Sint64 kEpoch = 854841600;

} // namespace

TEST(COM, CreatesClassesOfDirectorsAdoptedByTheExportedOne)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    EXPECT_EQ(KWGetCOMDirector()->GetCOM(), com.get());
    KWGetCOMDirector()->AddDirector(&_ModuleDirector());
    EXPECT_EQ(_ModuleDirector().GetCOM(), com.get());

    void* out = nullptr;
    ASSERT_TRUE(com->GetClassObject(kRootClassCID, kKWUnknownIID, &out));
    // A count of 0 after this release shows that the caller held the only reference.
    EXPECT_EQ(static_cast<cIKWUnknown*>(out)->Release(), 0u);

    // Starts as a non-null value so that the check below proves a failed lookup clears the
    // pointer.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(com->GetClassObject(0x7e57dead, kKWUnknownIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(com->GetClassObject(kRootClassCID, kKWUnknownIID, nullptr));

    com.Reset();
    EXPECT_EQ(KWGetCOMDirector()->GetCOM(), nullptr);
}

TEST(COM, FrameWorkClassIsTheFrameWorkItself)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(com->GetClassObject(kKWFrameWorkCID, kKWUnknownIID, &out));
    EXPECT_EQ(out, nullptr);

    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    EXPECT_EQ(com->FrameWork(), &frameWork);
    ASSERT_TRUE(com->GetClassObject(kKWFrameWorkCID, kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(&frameWork));
    // Each successful lookup hands out a reference, even to this stack object, and it is given
    // back here.
    frameWork.Release();
    ASSERT_TRUE(com->GetClassObject(kKWFrameWorkCID, kKWIIDFrameWorkW32, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(com->GetClassObject(kKWFrameWorkCID, 0x7e57beef, &out));
    // The global pointer must be cleared before the local framework goes out of scope.
    KWSetFrameWork(nullptr);
}

TEST(COM, GUIDsCarryTheSecondsAndRandomHighBits)
{
    cKWRefPtr<cScriptedCOM> com(new cScriptedCOM());
    struct cCase
    {
        Sint64 now;
        Uint32 random;
        Uint32 id;
    } const cases[] = {
        {kEpoch + 5, 0, 5},
        {kEpoch + 6, 7, 0xe0000006},
        {kEpoch + 0x20000007, 2, 0x40000007},
    };
    // The low 29 bits are seconds since kEpoch and the top 3 are random: 7 << 29 is 0xe0000000,
    // plus 6 seconds gives 0xe0000006. In the last case 0x20000007 seconds overflow the 29 bits
    // and leave 7, joined with 2 << 29 = 0x40000000.
    for (const cCase& c : cases)
    {
        com->clock = {c.now};
        com->reads = 0;
        com->randomBits = c.random;
        Uint32 id = 0;
        ASSERT_TRUE(com->GenerateGUID(id));
        EXPECT_EQ(id, c.id) << std::hex << c.now;
    }
    EXPECT_TRUE(com->sleeps.empty());
}

TEST(COM, GUIDsWaitInQuarterSecondsUntilTheClockMovesOn)
{
    cKWRefPtr<cScriptedCOM> com(new cScriptedCOM());
    com->clock = {kEpoch + 100};
    Uint32 first = 0;
    ASSERT_TRUE(com->GenerateGUID(first));

    // The first ID used up second 100. Three reads still show 100 and cost one 250 ms pause each;
    // the fourth shows 101 and ends the wait.
    com->clock = {kEpoch + 100, kEpoch + 100, kEpoch + 100, kEpoch + 101};
    com->reads = 0;
    Uint32 second = 0;
    ASSERT_TRUE(com->GenerateGUID(second));
    EXPECT_EQ(com->sleeps, (std::vector<Uint32>{250, 250, 250}));
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(second, 101u);
}

TEST(COM, GUIDsFromTheRealClockDiffer)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    Uint32 first = 0;
    Uint32 second = 0;
    ASSERT_TRUE(com->GenerateGUID(first));
    ASSERT_TRUE(com->GenerateGUID(second));
    // The masks drop the random bits, which could differ by themselves. The subtraction is
    // unsigned, so only equal seconds give 0 and fail, even if the 29 bits wrap between the calls.
    EXPECT_GE((second & 0x1fffffff) - (first & 0x1fffffff), 1u);
}
