// The tract developer: its life and events, its tuning, the style rotation and list, its record,
// and the vacating and filling of a tract's buildings.
#include "city/cVYRZurGrid.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The first three are also the list that a version 1 record gets when read, as it stores none.
// kStyleD lies outside that list, so it shows whether a list came from somewhere else.
constexpr Uint32 kStyleA = 0x2000;
constexpr Uint32 kStyleB = 0x2001;
constexpr Uint32 kStyleC = 0x2002;
constexpr Uint32 kStyleD = 0x2003;
constexpr Uint32 kHome = 0x7401;
constexpr Uint32 kWideHome = 0x7402;
constexpr Uint32 kRichHome = 0x7403;
constexpr Uint32 kShop = 0x7404;
// The growth developer below answers with this same value as its id, which ties it to the capacity
// the home buildings carry. kRichDemand belongs to no developer here.
constexpr Uint32 kHomeDemand = 0x1010;
constexpr Uint32 kRichDemand = 0x1020;

// A developer of homes of wealth 1 whose tracts are 4 by 4 cells.
class cTractGrowth final : public cGrowthDeveloperStandIn
{
public:
    // Once the city stands: the grid takes its size.
    void MakeGrid()
    {
        desirability->Init();
        desirability->SetCellSize(4);
        desirability->Fill(0);
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The fixture holds this object by value, so the count is a constant and a Release can't
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetDeveloperId() const override { return kHomeDemand; }
    Uint32 GetPurpose() const override { return 1; }
    Uint32 GetWealth() const override { return 1; }
    // Hands out a plain pointer; the reference held by the member below keeps the grid alive.
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return desirability; }
    cKWRefPtr<cVYRZurGridSint16> desirability{new cVYRZurGridSint16()};
};

// Sets up a city with four building types and a growth developer for the homes. The tract
// developer isn't made here: a test first puts its tuning and lots, then calls Tracts, because
// Init is what reads the tuning.
class cTractDeveloperTest : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        // Leaves room to set the clock back, which is how Occupied gives a lot its age.
        driver.day = 1000;
        // Writes a pair of demand and amount as decimal text: capacity(kHomeDemand, 200) becomes
        // "4112,200".
        const auto capacity = [](Uint32 demand, Uint32 amount)
        {
            return ExemplarLine(0x27812834, "Uint32", 2,
                                std::to_string(demand) + "," + std::to_string(amount));
        };
        PutBuilding(kHome, 1, 1, {capacity(kHomeDemand, 200)});
        PutBuilding(kWideHome, 1, 1, {capacity(kHomeDemand, 30)});
        PutBuilding(kRichHome, 1, 2, {capacity(kRichDemand, 10)});
        PutBuilding(kShop, 2, 1, {capacity(0x3110, 10)});
        CityDeveloper();
        growth.MakeGrid();
    }
    void TearDown() override
    {
        // Shutdown comes while the city of the base fixture still stands, and the reference is
        // dropped before that city goes. Some tests make no tract developer, and others have
        // already shut theirs down, so both a null pointer and a second Shutdown arrive here.
        if (tracts)
            tracts->Shutdown();
        tracts.Reset();
        cLotDeveloperTest::TearDown();
    }
    cVYRTractDeveloper& Tracts()
    {
        // A developer the test has already placed is kept, so a record can be read into it before
        // Init. Calling this again is harmless, as Init on a running developer does nothing.
        if (!tracts)
            tracts = new cVYRTractDeveloper();
        EXPECT_TRUE(tracts->Init());
        return *tracts;
    }
    // Has to come before the first call of Tracts; an exemplar put later is not seen by an Init
    // that has already run.
    void PutTuning(const std::vector<std::string>& lines)
    {
        PutExemplar({kKWExemplarType, 0xe7e2c2db, 0xe8da7677}, lines);
    }
    // Sends the message the given number of times, a new object each time. The developer must
    // answer true even when the message changes nothing, as with the months.
    static void Deliver(cVYRTractDeveloper& tracts, Uint32 type, Uint32 times = 1)
    {
        for (Uint32 i = 0; i < times; ++i)
        {
            cKWRefPtr<cKWMessage> message(new cKWMessage(type));
            EXPECT_TRUE(tracts.DoMessage(message));
        }
    }
    // A square lot of the building with its occupant, occupied at the wealth days ago.
    cAccessLot& Occupied(Uint8 x, Uint8 z, Uint8 size, Uint32 id, Uint8 wealth, Uint32 daysAgo)
    {
        cAccessLot& lot = AddLot(x, z, size, size, 0, 7);
        lot.SetBuildingTypeId(id);
        // Both state changes happen with the clock at the past day, so the lot counts as occupied
        // since then. The subtraction is unsigned, so daysAgo must not exceed 1000.
        driver.day = 1000 - daysAgo;
        lot.SetState(kVYRLotStateConstructing, 0, 0);
        lot.SetState(kVYRLotStateOccupied, wealth, 0);
        driver.day = 1000;
        // The newest occupant is at the back of standing, which the vacating test relies on to
        // take away the one it added last.
        standing.push_back(Stand(lot, id));
        return lot;
    }

    cTractGrowth growth;
    cKWRefPtr<cVYRTractDeveloper> tracts;
};

// Builds the bytes of a saved record field by field, independently of the developer's own Write.
// Version 1 ends after the two counters, version 2 adds the rotate flag and the style list, and
// version 3 adds the years between changes. Arguments that a version doesn't hold are ignored.
std::vector<Uint8> _TractRecord(Uint16 version, Sint32 index, Sint32 yearsSince, Uint8 rotate,
                                const std::vector<Uint32>& styles, Sint32 yearsBetween,
                                Uint32 count = 0xffffffff)
{
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    out->WriteUint16(version);
    out->WriteSint32(index);
    out->WriteSint32(yearsSince);
    if (version >= 2)
    {
        out->WriteUint8(rotate);
        // The default count stands for the true size of the list. Another value is written as it
        // is, which makes a record whose count disagrees with the styles that follow.
        out->WriteUint32(count == 0xffffffff ? static_cast<Uint32>(styles.size()) : count);
        for (Uint32 style : styles)
            out->WriteUint32(style);
    }
    if (version >= 3)
        out->WriteSint32(yearsBetween);
    return out->bytes;
}

} // namespace

// ---- Life, tuning and styles

TEST_F(cTractDeveloperTest, InitNeedsItsSubsystemsAndShutdownGivesUpItsEvents)
{
    // Init must fail without this subsystem and leave the developer uninitialised, yet the same
    // object must start once it is back. The cache is refreshed after each change to the table, or
    // Init would still see the old pointers.
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = nullptr;
    CacheCitySubsystems();
    tracts = new cVYRTractDeveloper();
    EXPECT_FALSE(tracts->Init());
    EXPECT_FALSE(tracts->IsInitialised());
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = &plumbing;
    CacheCitySubsystems();

    // The driver files subscriptions under the message target pointer. With several base classes
    // that address can differ from the object's own, so the lookup needs the cast.
    cIKWMessageTarget* target = static_cast<cIKWMessageTarget*>(tracts.get());
    // The second round shows that a Shutdown leaves the object fit to start again, with two
    // subscriptions and not four.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(tracts->Init());
        EXPECT_TRUE(tracts->Init()) << "a second Init does nothing";
        // Refers to the driver's own entry, which is gone after the Shutdown below, so it must not
        // be used past that call.
        const auto& events = driver.subscriptions[target];
        ASSERT_EQ(events.size(), 2u) << "round " << round;
        EXPECT_EQ(events[0].kind, static_cast<Uint32>(kVYRZurNewMonth));
        EXPECT_EQ(events[1].kind, static_cast<Uint32>(kVYRZurNewYear));
        for (const auto& event : events)
        {
            EXPECT_EQ(event.name, "cVYRTractDeveloper");
            EXPECT_EQ(event.modeMask, 2u);
        }
        EXPECT_TRUE(tracts->Shutdown());
        EXPECT_FALSE(tracts->IsInitialised());
        EXPECT_EQ(driver.subscriptions.count(target), 0u);
    }

    void* out = nullptr;
    // A successful query adds a reference, so each one is paired with a Release.
    EXPECT_TRUE(tracts->QueryInterface(1, &out));
    EXPECT_EQ(out, static_cast<cIVYRTractDeveloper*>(tracts.get()));
    tracts->Release();
    EXPECT_TRUE(tracts->QueryInterface(kKWSerializableObjectIID, &out));
    tracts->Release();
    // Cleared first, so the check below shows that a refused query doesn't write to the pointer.
    out = nullptr;
    EXPECT_FALSE(tracts->QueryInterface(0x1234, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(cTractDeveloperTest, TuningSetsItsDefaultsAndWhatTheExemplarHolds)
{
    // Covers single values, arrays that are too short and arrays that are too long. The one value
    // of 0x47e2c501 replaces the first refurbish share and leaves 1.2 for the second; of 7,3,9 the
    // first two become the penalties and the 9 is unused.
    PutTuning({ExemplarLine(0x47e2c500, "Float32", 0, "2.5"),
               ExemplarLine(0x47e2c501, "Float32", 1, "0.5"),
               ExemplarLine(0x47e2c511, "Float32", 3, "7,3,9"),
               ExemplarLine(0x47e2c540, "Bool", 0, "False"),
               ExemplarLine(0x47e2c550, "Uint32", 2, "0x2001,0x2003"),
               ExemplarLine(0x47e2c551, "Sint32", 0, "7")});
    const cVYRTractDeveloper::sTuning& tuning = Tracts().GetTuning();
    EXPECT_FLOAT_EQ(tuning.demandOvershoot, 2.5f);
    EXPECT_FLOAT_EQ(tuning.refurbishShare[0], 0.5f);
    EXPECT_FLOAT_EQ(tuning.refurbishShare[1], 1.2f) << "one element keeps the second default";
    EXPECT_FLOAT_EQ(tuning.aggregatePenalty, 7.0f);
    EXPECT_FLOAT_EQ(tuning.subdividePenalty, 3.0f);
    EXPECT_FLOAT_EQ(tuning.existingCapacityWeight, 1.0f);
    EXPECT_FLOAT_EQ(tuning.abandonedCapacityWeight, 0.2f);
    EXPECT_FLOAT_EQ(tuning.occupancyJitter, 0.2f);
    EXPECT_FLOAT_EQ(tuning.fullOccupancyGap[0], 0.01f) << "a tuned city has the table's low gap";
    EXPECT_FLOAT_EQ(tuning.fullOccupancyGap[1], 0.1f);
    EXPECT_FALSE(tuning.allowWealthierTakeOver);
    EXPECT_EQ(tuning.defaultStyles, (std::vector<Uint32>{kStyleB, kStyleD}));
    EXPECT_EQ(*tracts->GetStyles(), (std::vector<Uint32>{kStyleB, kStyleD}));
    // The list comes from the exemplar and the index starts at 0, so its first entry is active.
    EXPECT_EQ(tracts->GetActiveStyle(), kStyleB);
    EXPECT_EQ(tracts->GetYearsBetweenStyleChanges(), 7);

    // The years between changes are taken only while none are set.
    cKWPropertyHolder bare;
    cVYRTractDeveloper::sTuning read;
    Sint32 years = 0;
    // With years at 0 and no property the result is the built-in 40. With years at 12 the
    // property's 3 is passed over, which is what lets the years of a loaded city outlast the
    // tuning.
    cVYRTractDeveloper::ReadTuning(&bare, read, years);
    EXPECT_EQ(years, 40);
    years = 12;
    cKWPropertyHolder set;
    SetPropertySint32(&set, 0x47e2c551, 3);
    cVYRTractDeveloper::ReadTuning(&set, read, years);
    EXPECT_EQ(years, 12);
}

// With no exemplar the years between changes stay 0 instead of becoming 40, so one new year is
// already enough to move on. The low occupancy gap also differs: 0.1 here against 0.01 when an
// exemplar exists.
TEST_F(cTractDeveloperTest, WithoutATuningExemplarTheStyleMovesOnEveryYear)
{
    cVYRTractDeveloper& t = Tracts();
    EXPECT_TRUE(t.GetStyles()->empty());
    EXPECT_EQ(t.GetActiveStyle(), 0u);
    EXPECT_EQ(t.GetYearsBetweenStyleChanges(), 0);
    EXPECT_FLOAT_EQ(t.GetTuning().fullOccupancyGap[0], 0.1f);
    EXPECT_FLOAT_EQ(t.GetTuning().demandOvershoot, 1.5f);
    // The index must not be advanced or wrapped by the size of an empty list, as a remainder by
    // zero would be undefined.
    Deliver(t, kVYRMessageZurNewYear);
    EXPECT_EQ(t.GetActiveStyleIndex(), 0) << "an empty list keeps the index at 0";
    t.SetStyles({kStyleA, kStyleB, kStyleC});
    for (Uint32 expected : {kStyleB, kStyleC, kStyleA})
    {
        Deliver(t, kVYRMessageZurNewYear);
        EXPECT_EQ(t.GetActiveStyle(), expected);
    }
}

TEST_F(cTractDeveloperTest, StylesRotateOnTheFortiethNewYearAndWrap)
{
    cVYRTractDeveloper& t = Tracts();
    t.SetYearsBetweenStyleChanges(40);
    t.SetStyles({kStyleA, kStyleB, kStyleC});
    // Fifty months come first to show that they don't count towards the forty years.
    Deliver(t, kVYRMessageZurNewMonth, 50);
    Deliver(t, kVYRMessageZurNewYear, 39);
    EXPECT_EQ(t.GetActiveStyle(), kStyleA) << "39 years and the months change nothing";
    EXPECT_EQ(t.GetYearsSinceStyleChange(), 39);
    Deliver(t, kVYRMessageZurNewYear);
    EXPECT_EQ(t.GetActiveStyle(), kStyleB);
    EXPECT_EQ(t.GetYearsSinceStyleChange(), 0);
    // Eighty years are two changes: from kStyleB to kStyleC, then round to kStyleA.
    Deliver(t, kVYRMessageZurNewYear, 80);
    EXPECT_EQ(t.GetActiveStyle(), kStyleA) << "from the last style to the first";

    t.SetStyles({kStyleD});
    // Three changes in a list of one come back to index 0 each time.
    Deliver(t, kVYRMessageZurNewYear, 120);
    EXPECT_EQ(t.GetActiveStyleIndex(), 0);
    EXPECT_EQ(t.GetActiveStyle(), kStyleD);

    // The rotation runs in either mode; the mode is only kept.
    t.SetUseAllStylesAtOnce(true);
    EXPECT_TRUE(t.GetUseAllStylesAtOnce());
    // kStyleD is not in the new list, so the index stays at 0, on kStyleA, and forty more years
    // bring kStyleB.
    t.SetStyles({kStyleA, kStyleB});
    Deliver(t, kVYRMessageZurNewYear, 40);
    EXPECT_EQ(t.GetActiveStyle(), kStyleB);
}

TEST_F(cTractDeveloperTest, SetStylesKeepsTheCurrentStyleByValue)
{
    struct sCase
    {
        std::vector<Uint32> before;
        Sint32 index;
        std::vector<Uint32> after;
        Sint32 expected;
    };
    // The active style is looked up in the new list. In the second case kStyleB stands at 0 and 2
    // and the later place wins. In the third kStyleC is gone, but index 2 still fits three styles
    // and stays. In the fourth index 2 no longer fits a single style and falls to 0, as it does
    // for an empty list.
    const sCase cases[] = {
        {{kStyleA, kStyleB, kStyleC}, 1, {kStyleB, kStyleC, kStyleA}, 0},
        {{kStyleA, kStyleB, kStyleC}, 1, {kStyleB, kStyleD, kStyleB}, 2},
        {{kStyleA, kStyleB, kStyleC}, 2, {kStyleD, kStyleA, kStyleB}, 2},
        {{kStyleA, kStyleB, kStyleC}, 2, {kStyleD}, 0},
        {{kStyleA, kStyleB, kStyleC}, 1, {}, 0},
        {{}, 0, {kStyleC, kStyleD}, 0},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRTractDeveloper> t(new cVYRTractDeveloper());
        t->SetStyles(c.before);
        // One year between changes makes each new year one step, so c.index messages reach the
        // starting index. The developer needs no Init for this.
        t->SetYearsBetweenStyleChanges(1);
        for (Sint32 i = 0; i < c.index; ++i)
            Deliver(*t, kVYRMessageZurNewYear);
        // Stops here if the start is wrong, since the expected index would then mean nothing.
        ASSERT_EQ(t->GetActiveStyleIndex(), c.index);
        t->SetStyles(c.after);
        EXPECT_EQ(*t->GetStyles(), c.after);
        EXPECT_EQ(t->GetActiveStyleIndex(), c.expected) << "case " << (&c - cases);
    }
}

// ---- Record

TEST(TractDeveloperRecord, WritesVersionThreeAndReadsTheOlderOnes)
{
    cKWRefPtr<cVYRTractDeveloper> t(new cVYRTractDeveloper());
    t->SetStyles({kStyleB, kStyleD, kStyleA});
    // With one year between changes the first message moves the index to 1 and clears the year
    // count. Raising the figure to 25 makes the second message only count, so the record holds
    // index 1 and one year since the change.
    t->SetYearsBetweenStyleChanges(1);
    cKWRefPtr<cKWMessage> year(new cKWMessage(kVYRMessageZurNewYear));
    t->DoMessage(year);
    t->SetYearsBetweenStyleChanges(25);
    t->DoMessage(year);
    t->SetUseAllStylesAtOnce(true);
    cKWRefPtr<cBytesWriteStream> written(new cBytesWriteStream());
    ASSERT_TRUE(t->Write(*written));
    // The flag in the record is the reverse of the setting: using all styles at once is written as
    // rotate 0.
    const std::vector<Uint8> expected = _TractRecord(3, 1, 1, 0, {kStyleB, kStyleD, kStyleA}, 25);
    EXPECT_EQ(written->bytes, expected);

    cKWRefPtr<cVYRTractDeveloper> back(new cVYRTractDeveloper());
    cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(expected));
    ASSERT_TRUE(back->Read(*in));
    EXPECT_EQ(back->GetActiveStyle(), kStyleD);
    EXPECT_EQ(back->GetYearsSinceStyleChange(), 1);
    EXPECT_TRUE(back->GetUseAllStylesAtOnce());
    EXPECT_EQ(back->GetYearsBetweenStyleChanges(), 25);

    cKWRefPtr<cVYRTractDeveloper> first(new cVYRTractDeveloper());
    // Set to the opposite of what the record means, so the check proves that Read overwrites it
    // and doesn't just leave a default.
    first->SetUseAllStylesAtOnce(true);
    // Index 2 is resolved against the three built-in styles, which gives kStyleC. The years
    // between changes are not in this version and stay at the 0 of a new developer.
    cKWRefPtr<cBytesReadStream> one(new cBytesReadStream(_TractRecord(1, 2, 5, 0, {}, 0)));
    ASSERT_TRUE(first->Read(*one));
    EXPECT_EQ(*first->GetStyles(), (std::vector<Uint32>{kStyleA, kStyleB, kStyleC}));
    EXPECT_FALSE(first->GetUseAllStylesAtOnce()) << "a first record rotates";
    EXPECT_EQ(first->GetActiveStyle(), kStyleC);
    EXPECT_EQ(first->GetYearsSinceStyleChange(), 5);
    EXPECT_EQ(first->GetYearsBetweenStyleChanges(), 0);

    cKWRefPtr<cVYRTractDeveloper> second(new cVYRTractDeveloper());
    // A version 2 record has no such field, so a figure set beforehand must survive the Read.
    second->SetYearsBetweenStyleChanges(9);
    cKWRefPtr<cBytesReadStream> two(
        new cBytesReadStream(_TractRecord(2, 0, 3, 1, {kStyleD}, 0)));
    ASSERT_TRUE(second->Read(*two));
    EXPECT_EQ(*second->GetStyles(), std::vector<Uint32>{kStyleD});
    EXPECT_EQ(second->GetYearsBetweenStyleChanges(), 9) << "a second record keeps the years";
}

TEST(TractDeveloperRecord, RefusesANewerOrShortRecordAndBoundsTheIndex)
{
    const std::vector<Uint32> two = {kStyleA, kStyleB};
    struct sRefused
    {
        const char* what;
        std::vector<Uint8> bytes;
    };
    // Loses the last byte of the years between changes, so the failure comes at the very end,
    // after the styles have been read.
    std::vector<Uint8> cut = _TractRecord(3, 0, 0, 1, two, 40);
    cut.pop_back();
    // 0x40000000 styles of four bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a bound
    // on that product would let the count through. With a count of 3 for two styles, the years
    // field would be taken for the third style and nothing would be left for the years.
    const sRefused refused[] = {
        {"a newer version", _TractRecord(4, 0, 0, 1, two, 40)},
        {"more styles than the stream holds", _TractRecord(3, 0, 0, 1, two, 40, 0x40000000)},
        {"a style short", _TractRecord(3, 0, 0, 1, two, 40, 3)},
        {"a cut record", cut},
    };
    for (const sRefused& r : refused)
    {
        cKWRefPtr<cVYRTractDeveloper> t(new cVYRTractDeveloper());
        // Marks the state before the Read. A refused record must leave it whole, so Read can't
        // store the list until the rest has been read as well.
        t->SetStyles({kStyleD});
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(r.bytes));
        EXPECT_FALSE(t->Read(*in)) << r.what;
        EXPECT_EQ(*t->GetStyles(), std::vector<Uint32>{kStyleD}) << r.what << " changes nothing";
    }

    // An index that names no style of the list names the first at once.
    for (Sint32 index : {2, 7, -1, -2147483647 - 1})
    {
        cKWRefPtr<cVYRTractDeveloper> t(new cVYRTractDeveloper());
        // The list has two styles, so 2 is the first index past its end. The lowest Sint32 is
        // written as a subtraction because 2147483648 doesn't fit an int before the minus is
        // applied.
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(_TractRecord(3, index, 0, 1, two, 40)));
        ASSERT_TRUE(t->Read(*in));
        EXPECT_EQ(t->GetActiveStyleIndex(), 0) << index;
        EXPECT_EQ(t->GetActiveStyle(), kStyleA) << index;
    }
}

TEST_F(cTractDeveloperTest, ASavedCityKeepsItsStylesAndYearsOverTheTuning)
{
    // Gives a style list but no years, so a developer without years of its own ends with the
    // built-in 40.
    PutTuning({ExemplarLine(0x47e2c550, "Uint32", 1, "0x2003")});
    struct sCase
    {
        std::vector<Uint8> record;
        std::vector<Uint32> styles;
        Sint32 years;
    };
    // Version 2 brings styles but no years and so gets the 40. Version 3 keeps its 12. An empty
    // saved list is filled from the tuning with kStyleD while the saved years still hold.
    const sCase cases[] = {
        {_TractRecord(2, 1, 0, 1, {kStyleA, kStyleB}, 0), {kStyleA, kStyleB}, 40},
        {_TractRecord(3, 1, 0, 1, {kStyleA, kStyleB}, 12), {kStyleA, kStyleB}, 12},
        {_TractRecord(3, 0, 0, 1, {}, 12), {kStyleD}, 12},
    };
    for (const sCase& c : cases)
    {
        // Placed before the call of Tracts, which then keeps this object and runs Init on the
        // state that Read left.
        tracts = new cVYRTractDeveloper();
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(c.record));
        ASSERT_TRUE(tracts->Read(*in));
        cVYRTractDeveloper& t = Tracts();
        EXPECT_EQ(*t.GetStyles(), c.styles);
        EXPECT_EQ(t.GetYearsBetweenStyleChanges(), c.years);
        // Gives up the events before the next round puts another developer in its place.
        t.Shutdown();
    }
}

// ---- Vacating and occupancy

TEST_F(cTractDeveloperTest, VacatingEmptiesOldMatchingBuildingsOnceEach)
{
    // Tract (1, 0) covers cells 4 to 7 by 0 to 3.
    cAccessLot& old = Occupied(4, 0, 1, kHome, 1, 60);
    // One day short of the 60 at which a building may be vacated; the lot above is exactly at it.
    cAccessLot& young = Occupied(5, 0, 1, kHome, 1, 59);
    // Covers four cells of the tract, so a walk over the cells meets it four times, but its 30 may
    // count once.
    cAccessLot& wide = Occupied(6, 0, 2, kWideHome, 1, 400);
    cAccessLot& shop = Occupied(4, 2, 1, kShop, 1, 400);
    cAccessLot& rich = Occupied(5, 2, 1, kRichHome, 2, 400);
    // Cell 8 is the first of the next tract, so this matches in all but its place.
    cAccessLot& outside = Occupied(8, 0, 1, kHome, 1, 400);
    cAccessLot& bare = Occupied(4, 3, 1, kHome, 1, 400);
    // The lot stays occupied but has no building standing on it, and such a lot is passed over.
    // This must follow straight after the lot is added, while its occupant is the last in
    // standing.
    occupants->RemoveOccupant(standing.back()->GetOccupant(), true, 0);
    standing.pop_back();
    // Makes sure the rich lot really stands at wealth 2, which is why it is left alone.
    ASSERT_EQ(rich.GetLevel(), 2);

    // Names the developer, the tract by its column and row, and the tract's size in cells.
    const sVYRDevelopmentRequest request{&growth, 1, 0, 4};
    EXPECT_EQ(Tracts().VacateTract(&request), 200 + 30);
    for (cAccessLot* lot : {&old, &wide})
    {
        EXPECT_EQ(lot->GetState(), kVYRLotStateVacant);
        EXPECT_EQ(lot->GetReason(), 6);
    }
    for (cAccessLot* lot : {&young, &shop, &rich, &outside, &bare})
        EXPECT_EQ(lot->GetState(), kVYRLotStateOccupied);
    EXPECT_EQ(tracts->VacateTract(&request), 0) << "vacated lots are not counted again";

    // This tract would start at cell 4000000 by -12, far outside the map and beyond a Uint8 lot
    // coordinate. It must give 0 and not wrap round to real lots.
    const sVYRDevelopmentRequest beyond{&growth, 1000000, -3, 4};
    EXPECT_EQ(tracts->VacateTract(&beyond), 0);
}

TEST_F(cTractDeveloperTest, OccupancyFollowsTheTractsDesirabilityTheSameOnEveryCall)
{
    // The table's defaults.
    PutTuning({});
    std::vector<cAccessLot*> homes;
    // Fills rows 0 to 2 of the tract: for i = 5 the home stands at cell (5, 1). The rich home
    // takes the first cell of row 3.
    for (Uint8 i = 0; i < 12; ++i)
        homes.push_back(&Occupied(static_cast<Uint8>(4 + i % 4), static_cast<Uint8>(i / 4), 1,
                                  kHome, 1, 10));
    cAccessLot& rich = Occupied(4, 3, 1, kRichHome, 2, 10);
    const sVYRDevelopmentRequest request{&growth, 1, 0, 4};
    struct sCase
    {
        Sint16 desirability;
        Uint16 lowest;
        Uint16 highest;
    };
    // Of a capacity of 200.
    const sCase cases[] = {
        {50, 80, 120},
        {100, 160, 199},
        {125, 180, 198},
        {500, 180, 198},
        {-20, 0, 0},
    };
    cVYRTractDeveloper& t = Tracts();
    for (const sCase& c : cases)
    {
        // The grid's cells are as wide as a tract, so the tract's own column and row address its
        // cell.
        growth.desirability->SetCellValue(1, 0, c.desirability);
        t.DistributeTractOccupancy(&request);
        std::vector<Uint16> first;
        for (cAccessLot* lot : homes)
        {
            const Uint16 used = lot->GetUsedTotal(kHomeDemand);
            EXPECT_GE(used, c.lowest) << c.desirability;
            EXPECT_LE(used, c.highest) << c.desirability;
            first.push_back(used);
        }
        // The spread has to come from something fixed for each lot. A running random sequence
        // would give other figures on this second call.
        t.DistributeTractOccupancy(&request);
        for (size_t i = 0; i < homes.size(); ++i)
            EXPECT_EQ(homes[i]->GetUsedTotal(kHomeDemand), first[i]) << c.desirability;
        EXPECT_EQ(rich.GetUsedTotal(kRichDemand), 10) << "another wealth is left alone";
    }
    // The spread differs between the lots of a tract.
    growth.desirability->SetCellValue(1, 0, 50);
    t.DistributeTractOccupancy(&request);
    std::set<Uint16> figures;
    for (cAccessLot* lot : homes)
        figures.insert(lot->GetUsedTotal(kHomeDemand));
    // One spread shared by the whole tract would leave a single figure in the set.
    EXPECT_GT(figures.size(), 3u);
}
