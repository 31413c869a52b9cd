/*
 * Exercises a city prop through its public calls and its stored bytes: box, orientation, chance,
 * time and calendar windows, records, property set and attached models. The fixture puts a
 * settable clock among the city's subsystems and makes a new prop for each test, while the
 * simulator's day and time scale are set directly. The condition bits decide whether the prop may
 * be on, so tests place the clock or the day first, then set a window, then read the bits. Record
 * tests restore what one prop wrote into another and compare fields or bytes.
 */
#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/city/ZoneFixture.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace
{

// A time source that tests move by assigning its fields. Both start at 0, so a test that leaves
// them alone runs at midnight.
class cFakeClock : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return hour; }
    Uint32 GetMinute() const override { return minute; }
    Uint32 hour = 0;
    Uint32 minute = 0;
};

class PropOccupant : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        // The clock enters the table before the caching call, and the prop is made after both, so
        // that its window checks read this clock.
        testCity->subsystems[kVYRSubsystem24HourClock] = &clock;
        CacheCitySubsystems();
        prop = new cVYRPropOccupant();
    }
    void TearDown() override
    {
        // The prop is released while the city, the clock and the simulator still exist, ahead of
        // the base class's teardown.
        prop.Reset();
        cZoneTest::TearDown();
    }
    // Sets the day from which SetTiming works out a window. UpdateTiming is handed its date
    // instead, so loops over days leave the simulator alone.
    void SetToday(Uint32 month, Uint32 day, Uint32 year)
    {
        simulator.day = cPXDate::DayNumberFromDate(month, day, year);
    }
    // The prop's record with its version replaced, and without its last bytes.
    static std::vector<Uint8> Reversioned(const std::vector<Uint8>& record, Uint16 version,
                                          size_t dropped)
    {
        cBytesWriteStream out;
        out.WriteUint16(version);
        // The version fills the first two bytes, so copying resumes at byte 2. The record must
        // hold at least 2 + dropped bytes, or the iterator range is invalid.
        out.bytes.insert(out.bytes.end(), record.begin() + 2, record.end() - dropped);
        return out.bytes;
    }

    cFakeClock clock;
    cKWRefPtr<cVYRPropOccupant> prop;
};

TEST_F(PropOccupant, ComesFromTheClassDirectorAsAProp)
{
    cKWRefPtr<cIVYRPropOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPropOccupantCID, kVYRPropOccupantIID,
                                                   made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeProp);
    cKWRefPtr<cIKWMessageTarget> target;
    EXPECT_TRUE(made->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRPropOccupantCID);
    EXPECT_EQ(made->GetChance(), 100);

    // Pages hold 78 props whatever a prop's size, so that a full page takes requests again
    // only at 58.
    const cPXFixedSizePool& pool = cVYRPropOccupant::GetPropPool();
    EXPECT_EQ(pool.GetBlockBytes(), sizeof(cVYRPropOccupant));
    EXPECT_EQ(pool.GetBlocksPerPage(), 78u);
    // 58 is three quarters of 78 in whole numbers: 234 / 4 = 58.
    EXPECT_EQ(pool.GetReturnCount(), 58u);
}

TEST_F(PropOccupant, ClampsItsOrientation)
{
    // Values outside 0 to 3 are stored as the nearer bound rather than wrapped: 9 becomes 3, not
    // 1.
    const std::pair<Sint32, Sint32> cases[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}};
    for (const auto& [given, stored] : cases)
    {
        prop->SetOrientation(given);
        EXPECT_EQ(prop->GetOrientation(), stored) << given;
    }
}

TEST_F(PropOccupant, MovesItsBoxWithoutResizingIt)
{
    // The position is the middle of the box in x and z but its lower face in y: (0 + 4) / 2 = 2,
    // then 1, then (0 + 6) / 2 = 3.
    prop->SetBoundingBox({0, 1, 0}, {4, 3, 6});
    Float32 position[3];
    prop->GetPosition(position);
    EXPECT_EQ(position[0], 2);
    EXPECT_EQ(position[1], 1);
    EXPECT_EQ(position[2], 3);
    prop->SetPosition(10, 5, 10);
    Float32 minimum[3], maximum[3];
    // Half extents of 2 and 3 around 10 give 8 to 12 and 7 to 13. The height of 2 stands on the
    // new y, so it runs from 5 to 7.
    prop->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[0], 8);
    EXPECT_EQ(minimum[1], 5);
    EXPECT_EQ(minimum[2], 7);
    EXPECT_EQ(maximum[0], 12);
    EXPECT_EQ(maximum[1], 7);
    EXPECT_EQ(maximum[2], 13);

    // The return value, not the id itself, tells whether an auxiliary id was set.
    Uint32 id = 0;
    EXPECT_FALSE(prop->GetAuxiliaryID(id));
    prop->SetAuxiliaryID(5);
    EXPECT_TRUE(prop->GetAuxiliaryID(id));
    EXPECT_EQ(id, 5u);
}

TEST_F(PropOccupant, TimeOfDayWindowIncludesBothBounds)
{
    // 12:30 is 12.5 in the window's decimal hours, exactly the start of the first case and the end
    // of the second.
    clock.hour = 12;
    clock.minute = 30;
    struct sCase
    {
        Float32 start, end;
        // The bit forced ahead of the call, and the bit expected once the window has been set.
        bool before, after;
    };
    // Equal bounds leave the bit as it was, so 6.0 to 6.0 is tried from both values. 20.0 to 6.0
    // starts later than it ends, and 12.5 falls after its end and before its start, so the bit is
    // cleared.
    const sCase cases[] = {
        {12.5f, 13.0f, false, true}, {11.0f, 12.5f, false, true}, {6.0f, 6.0f, true, true},
        {6.0f, 6.0f, false, false},  {20.0f, 6.0f, true, false},  {13.0f, 14.0f, true, false},
    };
    for (const sCase& c : cases)
    {
        // Where the window should decide the bit, it starts at the opposite value, so a setter
        // that failed to evaluate the clock at once would show.
        prop->SetConditionFlag(kVYRPropConditionTimeOfDay, c.before);
        EXPECT_TRUE(prop->SetTimeOfDayWindow(c.start, c.end));
        EXPECT_EQ(prop->HasConditionFlag(kVYRPropConditionTimeOfDay), c.after)
            << c.start << "-" << c.end;
        Float32 start = 0, end = 0;
        prop->GetTimeOfDayWindow(start, end);
        EXPECT_FLOAT_EQ(start, c.start);
        EXPECT_FLOAT_EQ(end, c.end);
    }
}

TEST_F(PropOccupant, RefusesHoursOutsideTheDay)
{
    // A valid window goes in first, so that each refusal below can be seen to leave both stored
    // hours untouched.
    ASSERT_TRUE(prop->SetTimeOfDayWindow(8.0f, 17.0f));
    // Either bound alone is enough for a refusal. NaN compares false with every number, so a check
    // for "below 0 or above 24" would not catch it.
    const std::pair<Float32, Float32> refused[] = {
        {-1.0f, 5.0f},
        {5.0f, -0.5f},
        {25.6f, 3.0f},
        {3.0f, 24.5f},
        {std::numeric_limits<Float32>::quiet_NaN(), 3.0f}};
    for (const auto& [start, end] : refused)
    {
        EXPECT_FALSE(prop->SetTimeOfDayWindow(start, end)) << start << "-" << end;
        Float32 storedStart = 0, storedEnd = 0;
        prop->GetTimeOfDayWindow(storedStart, storedEnd);
        EXPECT_FLOAT_EQ(storedStart, 8.0f);
        EXPECT_FLOAT_EQ(storedEnd, 17.0f);
    }
    // The limits themselves are valid: 0 and 24 together span the whole day.
    EXPECT_TRUE(prop->SetTimeOfDayWindow(0.0f, 24.0f));
}

TEST_F(PropOccupant, SwitchesOnByChanceAndOffWhenAConditionFails)
{
    // The state comes from a random draw, so the two certain chances are used, and 20 rounds make
    // a wrong draw likely to show.
    for (Uint8 chance : {Uint8{0}, Uint8{100}})
        for (int round = 0; round < 20; ++round)
        {
            prop->SetState(kVYRPropStateOff);
            prop->SetChance(chance);
            // After the first round the bits stand at 0x07, left by the clearing below. Setting
            // them all completes the conditions, and that change from unmet to met is what draws
            // the state.
            prop->SetConditionFlag(kVYRPropConditionsAll, true);
            EXPECT_EQ(prop->GetState(), chance ? kVYRPropStateOn : kVYRPropStateOff);
            // One failed condition is enough to switch the prop off, whatever its chance.
            prop->SetConditionFlag(0x08, false);
            EXPECT_EQ(prop->GetState(), kVYRPropStateOff);
            EXPECT_EQ(prop->GetConditionFlags(), 0x07);
        }
    // A change that leaves the conditions met or unmet draws nothing.
    prop->SetChance(100);
    // The bits go from 0x07 to 0x03, unmet before and after, so even a chance of 100 does not turn
    // the prop on.
    prop->SetConditionFlag(0x04, false);
    EXPECT_EQ(prop->GetState(), kVYRPropStateOff);
}

TEST_F(PropOccupant, CalendarWindowStartsOnItsDateOrTheNextYear)
{
    SetToday(12, 1, 2023);
    // The arguments after the interval are the duration in days, the month and the day. Today is
    // the start date itself, so the window is open as soon as it is set.
    prop->SetTiming(cVYRPropOccupant::kIntervalYearly, 10, 12, 1);
    EXPECT_TRUE(prop->HasConditionFlag(kVYRPropConditionCalendar));

    cKWRefPtr<cVYRPropOccupant> late(new cVYRPropOccupant());
    // One day late, the start moves to 1 December 2024. That is why 5 December 2023 stays closed,
    // although it lies within ten days of the date just missed.
    SetToday(12, 2, 2023);
    late->SetTiming(cVYRPropOccupant::kIntervalYearly, 10, 12, 1);
    EXPECT_FALSE(late->HasConditionFlag(kVYRPropConditionCalendar));
    late->UpdateTiming(cPXDate(12, 5, 2023));
    EXPECT_FALSE(late->HasConditionFlag(kVYRPropConditionCalendar));
    late->UpdateTiming(cPXDate(12, 1, 2024));
    EXPECT_TRUE(late->HasConditionFlag(kVYRPropConditionCalendar));

    // An interval of 0 removes the window and leaves the bits.
    late->SetTiming(0, 10, 12, 1);
    // A ten-day window from 1 December would have closed by the 31st, so the bit still being set
    // shows that no window is evaluated any more.
    late->UpdateTiming(cPXDate(12, 31, 2024));
    EXPECT_TRUE(late->HasConditionFlag(kVYRPropConditionCalendar));
}

TEST_F(PropOccupant, CalendarWindowOpensAndClosesOnItsDays)
{
    struct sCase
    {
        Uint32 interval, duration, days;
        // Day offsets at which the bit changes. SetTiming has already opened the window before the
        // loop, so that opening is not listed and closes holds one entry more than opens.
        std::vector<Uint32> opens, closes;
    };
    // Days after 1 January 2024. The window set open on its first day closes at its end and
    // opens again the next day, its start not having moved yet; later ends lie a duration after
    // the advanced start.
    const sCase cases[] = {{30, 5, 100, {6, 30, 60, 90}, {5, 7, 35, 65, 95}},
                           {7, 1, 30, {2, 7, 14, 21, 28}, {1, 3, 8, 15, 22, 29}}};
    for (const sCase& c : cases)
    {
        // Today must equal the start date of 1 January before SetTiming runs, since the expected
        // offsets count from a window that is open on day 0.
        SetToday(1, 1, 2024);
        cKWRefPtr<cVYRPropOccupant> timed(new cVYRPropOccupant());
        timed->SetTiming(c.interval, c.duration, 1, 1);
        ASSERT_TRUE(timed->HasConditionFlag(kVYRPropConditionCalendar)) << c.interval;
        std::vector<Uint32> opens, closes;
        cPXDate day(1, 1, 2024);
        for (Uint32 offset = 0; offset < c.days; ++offset, day.AddDay())
        {
            const bool was = timed->HasConditionFlag(kVYRPropConditionCalendar);
            // For the 30-day case the bit falls on 5, rises on 6 and falls on 7. From then on it
            // follows the interval: up on 30 and down on 30 + 5 = 35, up on 60 and down on 65.
            timed->UpdateTiming(day);
            const bool is = timed->HasConditionFlag(kVYRPropConditionCalendar);
            if (is != was)
                (is ? opens : closes).push_back(offset);
        }
        EXPECT_EQ(opens, c.opens) << c.interval;
        EXPECT_EQ(closes, c.closes) << c.interval;
    }
}

TEST_F(PropOccupant, YearlyWindowKeepsItsDateAcrossLeapYears)
{
    struct sCase
    {
        Uint32 month, day;
        // One entry for each year from 2023 to 2026. The second is the leap year, where a window
        // set for 29 February still opens on the 28th, as it did in 2023.
        Uint32 expectedDay[4];
    };
    // 2024 is a leap year; a window on 29 February falls on the 28th in common years.
    const sCase cases[] = {
        {3, 1, {1, 1, 1, 1}}, {2, 29, {28, 28, 28, 28}}, {7, 15, {15, 15, 15, 15}}};
    for (const sCase& c : cases)
    {
        // None of the dates is 1 January, so no window is open when set and the extra reopening of
        // a window set on its own start day does not occur.
        SetToday(1, 1, 2023);
        cKWRefPtr<cVYRPropOccupant> yearly(new cVYRPropOccupant());
        yearly->SetTiming(cVYRPropOccupant::kIntervalYearly, 3, static_cast<Uint8>(c.month),
                          static_cast<Uint8>(c.day));
        std::vector<cPXDate> starts;
        for (cPXDate day(1, 1, 2023); day < cPXDate(1, 1, 2027); day.AddDay())
        {
            const bool was = yearly->HasConditionFlag(kVYRPropConditionCalendar);
            yearly->UpdateTiming(day);
            // Counts the change from closed to open, so the days a window stays open add no
            // further starts.
            if (!was && yearly->HasConditionFlag(kVYRPropConditionCalendar))
                starts.push_back(day);
        }
        // Stops the test on a wrong count, because the loop below indexes four starts.
        ASSERT_EQ(starts.size(), 4u) << c.month << "/" << c.day;
        for (Uint32 year = 0; year < 4; ++year)
        {
            EXPECT_EQ(starts[year].GetYear(), 2023 + year);
            EXPECT_EQ(starts[year].GetMonth(), c.month);
            EXPECT_EQ(starts[year].GetDay(), c.expectedDay[year]);
        }
    }
}

TEST_F(PropOccupant, RecordRestoresTheProp)
{
    SetToday(6, 1, 2023);
    prop->SetBoundingBox({1, 2, 3}, {4, 5, 6});
    prop->SetPropID(0x5eed0001);
    prop->SetOrientation(2);
    prop->SetChance(40);
    prop->SetPlacementKind(kVYRPropPlacementLot);
    prop->SetAuxiliaryID(77);
    // Midnight lies outside 18:00 to 23:30, and the timing set next starts on 10 June, after
    // today. At least one condition therefore stays unmet, and the stored bits differ from the
    // full set expected of the version 5 record below.
    prop->SetTimeOfDayWindow(18.0f, 23.5f);
    prop->SetTiming(30, 5, 6, 10);
    prop->SetConditionFlag(0x04, true);
    // Set after the conditions, since changing those can change the state.
    prop->SetState(kVYRPropStateOff);
    cBytesWriteStream out;
    ASSERT_TRUE(prop->Write(out));

    cKWRefPtr<cVYRPropOccupant> read(new cVYRPropOccupant());
    cBytesReadStream in(out.bytes);
    ASSERT_TRUE(read->Read(in));
    EXPECT_EQ(read->GetPropID(), 0x5eed0001u);
    EXPECT_EQ(read->GetOrientation(), 2);
    EXPECT_EQ(read->GetChance(), 40);
    EXPECT_EQ(read->GetPlacementKind(), kVYRPropPlacementLot);
    EXPECT_EQ(read->GetState(), kVYRPropStateOff);
    EXPECT_EQ(read->GetConditionFlags(), prop->GetConditionFlags());
    Uint32 id = 0;
    EXPECT_TRUE(read->GetAuxiliaryID(id));
    EXPECT_EQ(id, 77u);
    Float32 start = 0, end = 0;
    read->GetTimeOfDayWindow(start, end);
    EXPECT_FLOAT_EQ(start, 18.0f);
    EXPECT_FLOAT_EQ(end, 23.5f);
    Float32 minimum[3], maximum[3];
    read->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[2], 3);
    EXPECT_EQ(maximum[0], 4);
    cBytesWriteStream again;
    // Writing the restored prop again also covers what has no getter here, such as the calendar
    // window.
    ASSERT_TRUE(read->Write(again));
    EXPECT_EQ(again.bytes, out.bytes) << "the timing record and every field survive";

    cKWRefPtr<cVYRPropOccupant> older(new cVYRPropOccupant());
    // A version 5 record is one byte shorter. It is still accepted, and the condition bits come
    // back full instead of as this prop had them.
    cBytesReadStream version5(Reversioned(out.bytes, 5, 1));
    ASSERT_TRUE(older->Read(version5));
    EXPECT_EQ(older->GetConditionFlags(), kVYRPropConditionsAll);

    cKWRefPtr<cVYRPropOccupant> newer(new cVYRPropOccupant());
    cBytesReadStream version7(Reversioned(out.bytes, 7, 0));
    EXPECT_FALSE(newer->Read(version7));
    EXPECT_EQ(newer->GetPropID(), 0u) << "nothing of a later record is taken";

    // A record that ends early must make Read fail.
    cBytesReadStream cut(std::vector<Uint8>(out.bytes.begin(), out.bytes.end() - 3));
    EXPECT_FALSE(cKWRefPtr<cVYRPropOccupant>(new cVYRPropOccupant())->Read(cut));
}

// Guards the moment the property set is created: asking for it late must not reset or lose fields
// assigned earlier.
TEST_F(PropOccupant, APropertySetMadeAfterTheFieldsLeavesThemAsTheyWere)
{
    // Both props get the same fields and property; only the first asks for its set at once.
    const auto configure = [this](cVYRPropOccupant& target, bool setFirst)
    {
        if (setFirst)
            target.GetPropertyHolder();
        SetToday(6, 1, 2023);
        target.SetBoundingBox({1, 2, 3}, {4, 5, 6});
        target.SetPropID(0x5eed0002);
        target.SetOrientation(3);
        target.SetChance(60);
        target.SetPlacementKind(kVYRPropPlacementLot);
        target.SetAuxiliaryID(91);
        target.SetLotObjectId(12);
        target.SetTimeOfDayWindow(6.0f, 9.5f);
        // With the clock at midnight and today before 10 June, neither window is open. The
        // conditions stay unmet, so the chance of 60 triggers no draw that could make the two
        // states differ.
        target.SetTiming(30, 5, 6, 10);
        target.SetConditionFlag(0x04, true);
        target.GetPropertyHolder()->SetPropertyUint32(0x5001, 7, false);
    };
    cKWRefPtr<cVYRPropOccupant> early(new cVYRPropOccupant());
    configure(*early, true);
    configure(*prop, false);
    EXPECT_EQ(prop->GetOrientation(), 3);
    EXPECT_EQ(prop->GetChance(), 60);
    EXPECT_EQ(prop->GetState(), early->GetState());
    EXPECT_EQ(prop->GetConditionFlags(), early->GetConditionFlags());
    Uint32 id = 0;
    EXPECT_TRUE(prop->GetLotObjectId(id));
    EXPECT_EQ(id, 12u);
    Float32 minimum[3], maximum[3];
    prop->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[0], 1);
    EXPECT_EQ(maximum[2], 6);
    cBytesWriteStream late;
    cBytesWriteStream first;
    ASSERT_TRUE(prop->Write(late));
    ASSERT_TRUE(early->Write(first));
    // Equal bytes also cover the fields not compared one by one above, such as the timing and the
    // added property.
    EXPECT_EQ(late.bytes, first.bytes);
}

TEST_F(PropOccupant, ReadInternsAPropIDNewToTheProcess)
{
    // Encodes an id through the same stream as the record, so the search and the patch do not
    // depend on the byte order used.
    const auto word = [](Uint32 value)
    {
        cBytesWriteStream out;
        out.WriteUint32(value);
        return out.bytes;
    };
    prop->SetPropID(0x5eed0002);
    cBytesWriteStream out;
    ASSERT_TRUE(prop->Write(out));
    // A stored id that no prop of this process has used yet.
    const std::vector<Uint8> known = word(0x5eed0002);
    const auto at = std::search(out.bytes.begin(), out.bytes.end(), known.begin(), known.end());
    // The copy below writes four bytes at this position, so a failed search must end the test
    // first.
    ASSERT_NE(at, out.bytes.end());
    const std::vector<Uint8> fresh = word(0x7e57f00d);
    std::copy(fresh.begin(), fresh.end(), at);
    cKWRefPtr<cVYRPropOccupant> read(new cVYRPropOccupant());
    cBytesReadStream in(out.bytes);
    // Read has to accept an id it meets for the first time in the stream, without a SetPropID call
    // for it beforehand.
    ASSERT_TRUE(read->Read(in));
    EXPECT_EQ(read->GetPropID(), 0x7e57f00du);
}

TEST_F(PropOccupant, ShutdownDropsTheCalendarWindow)
{
    SetToday(6, 1, 2023);
    prop->SetTiming(30, 5, 6, 10);
    prop->Shutdown();
    cBytesWriteStream out;
    ASSERT_TRUE(prop->Write(out));
    cBytesWriteStream bare;
    cKWRefPtr<cVYRPropOccupant>(new cVYRPropOccupant())->Write(bare);
    // Sizes are compared rather than bytes because the condition bits may still differ from a new
    // prop's. Equal length means that no timing data is stored.
    EXPECT_EQ(out.bytes.size(), bare.bytes.size());
}

} // namespace

TEST_F(PropOccupant, AttachedModelsShowTheStateAndFollowTheAnimationTick)
{
    // Runs once without and once with the property that makes a model show the prop's state as its
    // frame. Without it the frame reads 0xFFFF.
    for (const bool stateModel : {false, true})
    {
        SCOPED_TRACE(stateModel);
        cKWRefPtr<cVYRPropOccupant> shown(new cVYRPropOccupant());
        const cKWRefPtr<cTestModelInstance> model(new cTestModelInstance(1, {0, 0, 0, 1, 1, 1}));
        ASSERT_TRUE(shown->GetOrCreateAttachment()->AddItem(model.get()));
        // The property is in place before SetState, whose call is expected to update the frame.
        if (stateModel)
            shown->GetPropertyHolder()->SetPropertyUint32(0x4a70d491, 1, false);
        shown->SetState(kVYRPropStateOff);
        EXPECT_EQ(model->frame, stateModel ? Uint32{kVYRPropStateOff} : 0xFFFFu);

        const cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
        // The tick carries its milliseconds as the bit pattern of a float. A plain conversion to
        // Uint32 would cut 16.5 to 16 and store a different pattern.
        tick->SetData(3, std::bit_cast<Uint32>(16.5f));
        EXPECT_TRUE(shown->DoMessage(tick));
        EXPECT_EQ(model->elapsed, 16.5f);
        const cKWRefPtr<cKWMessage> other = KWCreateMessage(kVYRMessageAnimationTick + 1);
        other->SetData(3, std::bit_cast<Uint32>(5.0f));
        EXPECT_TRUE(shown->DoMessage(other));
        EXPECT_EQ(model->elapsed, 16.5f) << "only the animation tick advances them";
        // The simulator's time scale speeds the animation up, or stops it in a pause.
        for (const auto& [scale, elapsed] : {std::pair{2.0f, 49.5f}, {0.0f, 49.5f}})
        {
            // At scale 2 the same tick adds 33 to the 16.5 already there, giving 49.5. At scale 0
            // it adds nothing, so the total stays.
            simulator.timeScale = scale;
            EXPECT_TRUE(shown->DoMessage(tick));
            EXPECT_EQ(model->elapsed, elapsed) << scale;
        }
        // The simulator outlives this pass of the loop. Left at 0, the scale would keep the next
        // model from reaching 16.5.
        simulator.timeScale = 1.0f;
        shown->SetAttachment(nullptr);
    }
}
