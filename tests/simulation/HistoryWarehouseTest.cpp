/*
 * Drives one history warehouse per test through a simulated city and compares its series with
 * hand-worked lists of (day, value) pairs. Values go in through RecordOn, which moves the
 * simulated day first. The later tests hand new-day and new-year messages straight to the
 * warehouse to step its yearly thinning pass. Loading is checked with records written field by
 * field, which can carry old versions or false counts. The day number in the driver is shared
 * state: filling a series leaves it at the last sample's day, so a test sets its "today" after the
 * filling.
 */
#include "simulation/history/cVYRHistoryWarehouse.h"

#include "SimulatorFrameFixture.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/util/FakeClock.h"
#include "util/cPXDate.h"

#include <cfloat>

namespace
{

constexpr Uint32 kFunds = 0x7e5f1001;
constexpr Uint32 kPopulation = 0x7e5f1002;
const cKWPersistResourceKey kHistoryRootKey(0x7e5f1101, 0x7e5f1102, 1);

// Samples as (day, value) pairs, oldest first.
using tSamples = std::vector<std::pair<Uint32, Sint32>>;

// Flattens the samples to plain pairs, in stored order, so that a whole series can be compared
// with a literal list in one expectation.
tSamples SamplesOf(const cVYRHistorySeries& series)
{
    tSamples out;
    for (const cVYRHistorySample& sample : series.samples)
        out.emplace_back(sample.date, sample.value);
    return out;
}

// Takes year, month, day so that literals read in date order; the call below wants month, day,
// year, and swapped arguments would still compile.
Uint32 Day(Uint32 year, Uint32 month, Uint32 day)
{
    return cPXDate::DayNumberFromDate(month, day, year);
}

// One series as it lies in a record: key, limit, then a sample count taken from the vector, then
// the pairs. The samples go out exactly as listed, so they may be out of order or repeated.
struct sSeriesRecord
{
    Uint32 key;
    Uint32 limit;
    tSamples samples;
};

// A warehouse record written field by field.
void WriteHistoryRecord(cIKWWriteStream& stream, Uint16 version,
                        const std::vector<sSeriesRecord>& series, Uint32 seriesCount = ~0u)
{
    stream.WriteUint16(version);
    // The default of ~0u means the true number of series. Another value is written as given, which
    // lets a record claim series it does not hold.
    stream.WriteUint32(seriesCount != ~0u ? seriesCount : static_cast<Uint32>(series.size()));
    for (const sSeriesRecord& one : series)
    {
        stream.WriteUint32(one.key);
        stream.WriteUint32(one.limit);
        stream.WriteUint32(static_cast<Uint32>(one.samples.size()));
        for (const auto& [day, value] : one.samples)
        {
            stream.WriteUint32(day);
            stream.WriteSint32(value);
        }
    }
}

// Fixture with a fresh warehouse for each test, sitting on the simulator frame whose driver
// supplies the day and takes the subscriptions.
class HistoryWarehouse : public cSimulatorFrameTest
{
protected:
    void SetUp() override
    {
        cSimulatorFrameTest::SetUp();
        warehouse->Init();
    }
    void TearDown() override
    {
        // The warehouse shuts down and is let go before the base class tears the frame down, the
        // reverse of SetUp.
        warehouse->Shutdown();
        warehouse.Reset();
        cSimulatorFrameTest::TearDown();
    }

    void RecordOn(Uint32 day, Uint32 key, Sint32 value)
    {
        // RecordValue takes no date, so the day has to be set before the call for the sample to
        // land on it.
        driver.day = day;
        warehouse->RecordValue(key, value);
    }
    // The lookup by at() throws for an unknown key, so a missing series fails the test and cannot
    // pass for an empty one.
    tSamples Samples(Uint32 key) const { return SamplesOf(warehouse->GetSeries().at(key)); }
    void Fill(Uint32 key, const tSamples& samples)
    {
        for (const auto& [day, value] : samples)
            RecordOn(day, key, value);
    }
    // Series left with one sample.
    Uint32 Thinned() const
    {
        // The tests of the pass give each series two samples that thinning reduces to one, so this
        // count is the number of series the pass has handled so far.
        Uint32 n = 0;
        for (const auto& [key, series] : warehouse->GetSeries())
            n += series.samples.size() == 1;
        return n;
    }
    bool Event(Uint32 type)
    {
        // Delivers to the warehouse alone and returns its answer. For a new-day message during a
        // pass, false means that the day's work is unfinished and the message has to come again.
        cKWRefPtr<cIKWMessage> message = KWCreateMessage(type);
        return static_cast<cIKWMessageTarget*>(warehouse.get())->DoMessage(message);
    }

    cKWRefPtr<cVYRHistoryWarehouse> warehouse{new cVYRHistoryWarehouse()};
};

TEST_F(HistoryWarehouse, RegistersAsTheCitysHistory)
{
    void* out = nullptr;
    // The message target interface is not offered by query although the class derives from it,
    // which is why the other code reaches it with a static_cast.
    EXPECT_FALSE(warehouse->QueryInterface(kKWMessageTargetIID, &out));
    EXPECT_TRUE(warehouse->QueryInterface(kKWSerializableObjectIID, &out));
    // Gives back the reference that the successful query took; without it the warehouse would
    // outlive the fixture's pointer.
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_EQ(kVYRHistoryWarehouseCID, warehouse->GetClassID());
    const auto& subscribed = driver.subscriptions[static_cast<cIKWMessageTarget*>(warehouse.get())];
    ASSERT_EQ(2u, subscribed.size());
    EXPECT_EQ(kVYRZurNewDay, subscribed[0].kind);
    EXPECT_EQ(kVYRZurNewYear, subscribed[1].kind);
    EXPECT_EQ("cVYRHistoryWarehouse", subscribed[0].name);
    EXPECT_EQ(3u, subscribed[0].modeMask);

    cKWRefPtr<cIKWUnknown> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRHistoryWarehouseCID, kVYRHistoryWarehouseIID,
                                                   made.AsPPVoid()));
}

TEST_F(HistoryWarehouse, RecordsOneSampleADayAndKeepsLimits)
{
    // Another listener has seen the value when RecordValue returns.
    cKWRefPtr<cTestTarget> graph(new cTestTarget("graph"));
    messages->AddTarget(graph, kVYRMessageHistoryRecord);
    RecordOn(1000, kFunds, 5);
    EXPECT_EQ(std::vector<Uint32>{kFunds}, graph->words);
    // A second value on day 1000 replaces the first: 5 becomes 7 and the series does not grow.
    RecordOn(1000, kFunds, 7);
    RecordOn(1001, kFunds, 9);
    EXPECT_EQ((tSamples{{1000, 7}, {1001, 9}}), Samples(kFunds));
    messages->RemoveTarget(graph, kVYRMessageHistoryRecord);

    // The limit arrives by message before the series has samples. With a limit of 3, recording the
    // fourth day pushes out day 1.
    ASSERT_TRUE(SendGameMessageNow(kVYRMessageHistoryLimit, kPopulation, 3));
    Fill(kPopulation, {{1, 10}, {2, 20}, {3, 30}, {4, 40}});
    EXPECT_EQ((tSamples{{2, 20}, {3, 30}, {4, 40}}), Samples(kPopulation));

    // A length of 0 lifts the limit, so the two samples already there plus three new ones make 5.
    // Setting a limit of 2 afterwards trims at once, from the oldest end.
    EXPECT_TRUE(warehouse->SetHistoryLength(kFunds, 0));
    Fill(kFunds, {{1002, 1}, {1003, 2}, {1004, 3}});
    EXPECT_EQ(5u, Samples(kFunds).size());
    EXPECT_TRUE(warehouse->SetSeriesLimit(kFunds, 2));
    EXPECT_EQ((tSamples{{1003, 2}, {1004, 3}}), Samples(kFunds));

    // A series made by its limit alone has no samples.
    EXPECT_TRUE(warehouse->SetSeriesLimit(0x55, 4));
    EXPECT_TRUE(Samples(0x55).empty());
}

TEST_F(HistoryWarehouse, ValuesAtDatesInterpolateBetweenSamples)
{
    const Uint32 d = 5000;
    Fill(kFunds, {{d, 0}, {d + 10, 100}});
    // Between the two samples the value lies on the line joining them: 0 + 100 * 4 / 10 = 40 on
    // day d + 4. Before the first or after the last sample the nearest end's value holds, with no
    // extrapolation.
    const struct
    {
        Uint32 day;
        Float32 value;
    } cases[] = {{d + 4, 40.0f}, {d - 30, 0.0f}, {d + 50, 100.0f}, {d, 0.0f}, {d + 10, 100.0f}};
    for (const auto& c : cases)
    {
        Float32 value = -1.0f;
        EXPECT_TRUE(warehouse->GetValueAt(kFunds, cPXDate(c.day), value)) << c.day;
        EXPECT_FLOAT_EQ(c.value, value) << c.day;
    }
    // On a middle sample's day: the line through it and its two neighbours.
    RecordOn(d + 20, kFunds, 50);
    Float32 value = 0.0f;
    // The three values 0, 100 and 50 are evenly spaced around the day asked for, so their fitted
    // line passes through the mean there: 150 / 3 = 50, not the stored 100.
    ASSERT_TRUE(warehouse->GetValue(kFunds, cPXDate(d + 10), value));
    EXPECT_FLOAT_EQ(50.0f, value);
    Float32 count = 0.0f;
    // A one-day range on a middle sample also counts its two neighbours, giving 3. The wider range
    // from d + 1 to d + 30 counts just the samples inside it, d + 10 and d + 20.
    ASSERT_TRUE(warehouse->GetSampleCount(kFunds, cPXDate(d + 10), cPXDate(d + 10), count));
    EXPECT_EQ(3.0f, count);
    ASSERT_TRUE(warehouse->GetSampleCount(kFunds, cPXDate(d + 1), cPXDate(d + 30), count));
    EXPECT_EQ(2.0f, count);

    EXPECT_FALSE(warehouse->GetValueAt(0x77, cPXDate(d), value));
    EXPECT_FALSE(warehouse->GetSampleCount(0x77, cPXDate(d), cPXDate(d), count));
    // Creates a series without samples. A trend over it fails in the same way as a lookup of an
    // unknown key.
    warehouse->SetSeriesLimit(0x77, 0);
    Float32 slope = 0.0f;
    EXPECT_FALSE(warehouse->GetTrend(0x77, cPXDate(d), cPXDate(d), slope, value));
}

TEST_F(HistoryWarehouse, TrendIsTheLeastSquaresLineFromTheStart)
{
    // Days are measured from the range start, 99, so x is 1, 2, 3 and 5 and the points lie on y =
    // 2x + 2. The intercept is therefore the value on day 99. The gap at day 103 shows that real
    // days count: numbering the samples 0 to 3 would give a slope of 2.6.
    Fill(kFunds, {{100, 4}, {101, 6}, {102, 8}, {104, 12}});
    Float32 slope = 0.0f;
    Float32 intercept = 0.0f;
    ASSERT_TRUE(warehouse->GetTrend(kFunds, cPXDate(99), cPXDate(104), slope, intercept));
    EXPECT_FLOAT_EQ(2.0f, slope);
    EXPECT_FLOAT_EQ(2.0f, intercept);
    // One sample: flat at its value.
    ASSERT_TRUE(warehouse->GetTrend(kFunds, cPXDate(104), cPXDate(110), slope, intercept));
    // With a single point the least squares denominator is zero, so this case needs an answer of
    // its own.
    EXPECT_EQ(0.0f, slope);
    EXPECT_EQ(12.0f, intercept);
}

TEST_F(HistoryWarehouse, StatisticsTakeTheInterpolatedEnds)
{
    Fill(kFunds, {{10, 0}, {20, 100}, {30, 50}});
    Float32 minimum = 0.0f;
    Float32 maximum = 0.0f;
    Float32 average = 0.0f;
    ASSERT_TRUE(
        warehouse->GetStatistics(kFunds, cPXDate(15), cPXDate(25), minimum, maximum, average));
    // The ends interpolate to 50 on day 15 and 75 on day 25, and the sample between them is 100.
    // The average is the plain mean of these three, 225 / 3 = 75, with no weighting by time.
    EXPECT_FLOAT_EQ(50.0f, minimum);
    EXPECT_FLOAT_EQ(100.0f, maximum);
    EXPECT_FLOAT_EQ(75.0f, average);
    // Ends on samples are not counted twice.
    ASSERT_TRUE(
        warehouse->GetStatistics(kFunds, cPXDate(10), cPXDate(30), minimum, maximum, average));
    // (0 + 100 + 50) / 3 = 50. Adding the ends a second time would give 200 / 5 = 40.
    EXPECT_FLOAT_EQ(50.0f, average);

    warehouse->SetSeriesLimit(0x66, 0);
    EXPECT_FALSE(warehouse->GetStatistics(0x66, cPXDate(1), cPXDate(2), minimum, maximum, average));
    EXPECT_FALSE(warehouse->GetStatistics(0x67, cPXDate(1), cPXDate(2), minimum, maximum, average));
}

TEST_F(HistoryWarehouse, CompactionKeepsTheFirstSampleOfEachClosedPeriod)
{
    // Levels 0 to 3 group by month, half year, year and five years. A run of samples in one period
    // shrinks to its first value, dated at the period's start, once a later period follows; the
    // last run stays untouched. Five-year blocks start at years divisible by five: 2011 and 2014
    // share a block and become January 1, 2011, while 2015 and 2016 form the open last block and
    // both stay.
    const struct
    {
        const char* name;
        Uint32 level;
        tSamples before;
        tSamples after;
    } cases[] = {
        {"days of a month",
         0,
         {{Day(2010, 3, 5), 1}, {Day(2010, 3, 6), 2}, {Day(2010, 3, 20), 3}, {Day(2010, 4, 2), 4}},
         {{Day(2010, 3, 1), 1}, {Day(2010, 4, 2), 4}}},
        {"Januaries of different years stay apart",
         0,
         {{Day(2001, 1, 9), 1}, {Day(2002, 1, 9), 2}, {Day(2003, 1, 9), 3}},
         {{Day(2001, 1, 1), 1}, {Day(2002, 1, 1), 2}, {Day(2003, 1, 9), 3}}},
        {"half years",
         1,
         {{Day(2010, 2, 1), 1}, {Day(2010, 6, 30), 2}, {Day(2010, 8, 3), 3}, {Day(2011, 1, 3), 4}},
         {{Day(2010, 1, 1), 1}, {Day(2010, 7, 1), 3}, {Day(2011, 1, 3), 4}}},
        {"years",
         2,
         {{Day(2010, 2, 1), 1}, {Day(2010, 9, 1), 2}, {Day(2011, 5, 5), 3}},
         {{Day(2010, 1, 1), 1}, {Day(2011, 5, 5), 3}}},
        {"five years, dated at the first sample's year",
         3,
         {{Day(2011, 2, 1), 1}, {Day(2014, 9, 1), 2}, {Day(2015, 5, 5), 3}, {Day(2016, 5, 5), 4}},
         {{Day(2011, 1, 1), 1}, {Day(2015, 5, 5), 3}, {Day(2016, 5, 5), 4}}},
    };
    Uint32 key = 0x100;
    for (const auto& c : cases)
    {
        // Each case gets a new key, because the cases' dates overlap and run backwards from one
        // case to the next.
        Fill(++key, c.before);
        EXPECT_TRUE(warehouse->CompactSeries(key, cPXDate(Day(2000, 1, 1)),
                                             cPXDate(Day(2020, 1, 1)), c.level))
            << c.name;
        EXPECT_EQ(c.after, Samples(key)) << c.name;
    }
    // The key is still that of the last case, whose samples all lie far beyond days 1 and 2. A
    // range without samples reports false, as an unknown key does.
    EXPECT_FALSE(warehouse->CompactSeries(key, cPXDate(1), cPXDate(2), 0));
    EXPECT_FALSE(warehouse->CompactSeries(0x99, cPXDate(1), cPXDate(2), 0));

    // A range that starts within a period dates its first sample no earlier than the range,
    // behind the samples before it.
    Fill(0x200,
         {{Day(2010, 3, 2), 1}, {Day(2010, 3, 9), 2}, {Day(2010, 3, 12), 3}, {Day(2010, 4, 1), 4}});
    // The first sample in the range is March 9. Its month starts on March 1, which would put it
    // before the March 2 sample and break the ascending order, so it is dated March 8.
    ASSERT_TRUE(
        warehouse->CompactSeries(0x200, cPXDate(Day(2010, 3, 8)), cPXDate(Day(2010, 4, 1)), 0));
    EXPECT_EQ((tSamples{{Day(2010, 3, 2), 1}, {Day(2010, 3, 8), 2}, {Day(2010, 4, 1), 4}}),
              Samples(0x200));
}

TEST_F(HistoryWarehouse, RemovingAndClearingSamples)
{
    Fill(kFunds, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {9, 9}});
    // The end day is exclusive: removing 1 to 5 leaves the sample of day 5. A range that holds no
    // samples returns false.
    EXPECT_TRUE(warehouse->RemoveSamples(kFunds, cPXDate(1), cPXDate(5)));
    EXPECT_EQ((tSamples{{5, 5}, {9, 9}}), Samples(kFunds));
    EXPECT_FALSE(warehouse->RemoveSamples(kFunds, cPXDate(6), cPXDate(8)));
    EXPECT_FALSE(warehouse->RemoveSamples(0x99, cPXDate(1), cPXDate(8)));
    // Clearing empties the series but keeps its entry, so the lookup on the next line still finds
    // the key.
    EXPECT_TRUE(warehouse->ClearSeries(kFunds));
    EXPECT_TRUE(Samples(kFunds).empty());
    EXPECT_FALSE(warehouse->ClearSeries(0x99));
}

TEST_F(HistoryWarehouse, TheYearlyPassThinsItsQuotaOfUnlimitedSeriesADay)
{
    // A day's work also ends after 5 ms: the clock stands still, so only the quota ends it here.
    cFakeClock clock;
    // 1000 unlimited series and one limited, each with two samples older than 500 years.
    for (Uint32 key = 1; key <= 1001; ++key)
    {
        // The limited series is passed over by the thinning, since its own limit already bounds
        // it. It must still have both samples at the end.
        if (key == 1)
            warehouse->SetSeriesLimit(key, 10);
        Fill(key, {{Day(1400, 1, 1), 1}, {Day(1400, 1, 2), 2}});
    }
    // Set after the filling, which left the driver's day in 1400. The age of a sample is judged
    // from this day.
    driver.day = Day(2010, 6, 15);
    EXPECT_TRUE(Event(kVYRMessageZurNewDay));
    // A new day without a pass under way thins nothing.
    EXPECT_EQ(0u, Thinned());
    EXPECT_TRUE(Event(kVYRMessageZurNewYear));
    // The new year only arms the pass. The next new day moves the state from 1 to 2 and does the
    // first share of work; 0 means no pass is running.
    EXPECT_EQ(1u, warehouse->GetPassState());
    EXPECT_TRUE(Event(kVYRMessageZurNewDay));
    EXPECT_EQ(2u, warehouse->GetPassState());
    EXPECT_EQ(3u, Thinned());
    EXPECT_EQ(1u, Samples(2).size());
    EXPECT_EQ(2u, Samples(1).size());
    // A second new year during a pass does not restart it.
    EXPECT_TRUE(Event(kVYRMessageZurNewYear));
    EXPECT_TRUE(Event(kVYRMessageZurNewDay));
    EXPECT_EQ(6u, Thinned());
    int days = 0;
    // At 3 series a day, 1000 series need about 334 days. The cap of 400 ends the loop even if the
    // pass never returns to state 0.
    while (warehouse->GetPassState() != 0 && days++ < 400)
        Event(kVYRMessageZurNewDay);
    EXPECT_EQ(1000u, Thinned());
    EXPECT_EQ(2u, Samples(1).size());
}

TEST_F(HistoryWarehouse, ADayOfThePassEndsAfterFiveMillisecondsAndIsDeliveredAgain)
{
    // 1000 unlimited series: a quota of 3 a day.
    for (Uint32 key = 1; key <= 1000; ++key)
        Fill(key, {{Day(1400, 1, 1), 1}, {Day(1400, 1, 2), 2}});
    driver.day = Day(2010, 6, 15);
    EXPECT_TRUE(Event(kVYRMessageZurNewYear));
    // Each clock read moves the clock on by the step: the stopwatch is read once after each
    // series, and a delivery cut short keeps what the day has done.
    struct sCase
    {
        Uint64 stepMilliseconds;
        // Counts the series thinned by this delivery alone. With a step of 5 ms each delivery
        // stops after one series, so the third completes the quota. With 4 ms the first stops at 8
        // ms after two series and the next adds the third. With 2 ms all three fit: the clock
        // shows 4 ms after the second, and the third fills the quota.
        Uint32 thinnedBy;
        bool dayDone;
    } cases[] = {{5, 1, false}, {5, 1, false}, {5, 1, true}, {4, 2, false},
                 {4, 1, true},  {2, 3, true},  {0, 3, true}};
    cFakeClock clock;
    Uint32 before = 0;
    int delivery = 0;
    for (const sCase& c : cases)
    {
        // The clock steps in nanoseconds.
        clock.SetStep(c.stepMilliseconds * 1000000u);
        EXPECT_EQ(Event(kVYRMessageZurNewDay), c.dayDone) << delivery;
        EXPECT_EQ(Thinned() - before, c.thinnedBy) << delivery;
        before = Thinned();
        ++delivery;
    }
}

TEST_F(HistoryWarehouse, ThinningOneSeriesFollowsTheAgeOfItsSamples)
{
    // Each age band ends with a sample of a later period, which closes the band's first run; the
    // open last run of a band stays.
    Fill(kFunds, {{Day(1400, 1, 1), 1},
                  {Day(1400, 2, 1), 2},
                  {Day(1600, 3, 1), 3},
                  {Day(1603, 3, 1), 4},
                  {Day(1700, 1, 1), 5},
                  {Day(1930, 3, 1), 6},
                  {Day(1930, 9, 1), 7},
                  {Day(1931, 1, 5), 8},
                  {Day(1980, 3, 1), 9},
                  {Day(1980, 4, 1), 10},
                  {Day(1981, 2, 1), 11},
                  {Day(2005, 3, 3), 12},
                  {Day(2005, 3, 9), 13},
                  {Day(2005, 4, 7), 14},
                  {Day(2010, 5, 2), 15},
                  {Day(2010, 5, 3), 16},
                  {Day(2010, 6, 1), 17}});
    driver.day = Day(2010, 6, 15);
    // The new year arms the pass and one new day is enough to finish the only series.
    Event(kVYRMessageZurNewYear);
    Event(kVYRMessageZurNewDay);
    EXPECT_EQ((tSamples{{Day(1400, 2, 1), 2},
                        {Day(1600, 1, 1), 3},
                        {Day(1700, 1, 1), 5},
                        {Day(1930, 1, 1), 6},
                        {Day(1931, 1, 5), 8},
                        {Day(1980, 1, 1), 9},
                        {Day(1981, 2, 1), 11},
                        {Day(2005, 3, 1), 12},
                        {Day(2005, 4, 7), 14},
                        {Day(2010, 5, 2), 15},
                        {Day(2010, 5, 3), 16},
                        {Day(2010, 6, 1), 17}}),
              Samples(kFunds));
}

TEST_F(HistoryWarehouse, RecordsReadBackAndOldOnesAreRepaired)
{
    Fill(kFunds, {{10, 1}, {11, 2}});
    warehouse->SetSeriesLimit(kPopulation, 100);
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    ASSERT_TRUE(warehouse->Write(*out));
    cKWRefPtr<cVYRHistoryWarehouse> copy(new cVYRHistoryWarehouse());
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(out->bytes, true));
    ASSERT_TRUE(copy->Read(*in));
    // Read must use up exactly the bytes that Write produced; a field added to one side alone
    // shows up here.
    EXPECT_EQ(in->position, out->bytes.size());
    ASSERT_EQ(2u, copy->GetSeries().size());
    EXPECT_EQ(100u, copy->GetSeries().at(kPopulation).limit);
    EXPECT_EQ(2u, copy->GetSeries().at(kFunds).samples.size());

    // A limit of 100 becomes 0, unlimited, in a version 1 record but stays in version 2. An unset
    // day becomes the day after the one before it, counting from 0, hence 1 and 2. A day that is
    // not later than the last keeps the last date and overwrites its value: 5, 5, 3 end as day 5
    // with value 3. A leading day 0 has no sample before it to overwrite and is dropped.
    const struct
    {
        const char* name;
        Uint16 version;
        sSeriesRecord series;
        Uint32 limit;
        tSamples samples;
    } cases[] = {
        {"version 0", 0, {1, 7, {{5, 1}}}, 7, {{5, 1}}},
        {"version 1 limit of 100", 1, {1, 100, {}}, 0, {}},
        {"version 2 limit of 100", 2, {1, 100, {}}, 100, {}},
        {"unset days follow the previous",
         2,
         {1, 0, {{0xCDCDCDCD, 1}, {0xCDCDCDCD, 2}, {9, 3}}},
         0,
         {{1, 1}, {2, 2}, {9, 3}}},
        {"days out of order replace",
         2,
         {1, 0, {{5, 1}, {5, 2}, {3, 3}, {6, 4}}},
         0,
         {{5, 3}, {6, 4}}},
        {"a first day of 0 is dropped", 1, {1, 0, {{0, 1}, {4, 2}}}, 0, {{4, 2}}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cPersistBytesWriteStream> record(new cPersistBytesWriteStream(true));
        WriteHistoryRecord(*record, c.version, {c.series});
        cKWRefPtr<cVYRHistoryWarehouse> loaded(new cVYRHistoryWarehouse());
        cKWRefPtr<cPersistBytesReadStream> stream(new cPersistBytesReadStream(record->bytes, true));
        ASSERT_TRUE(loaded->Read(*stream)) << c.name;
        // Every case writes its series under key 1.
        const cVYRHistorySeries& series = loaded->GetSeries().at(1);
        EXPECT_EQ(c.limit, series.limit) << c.name;
        EXPECT_EQ(c.samples, SamplesOf(series)) << c.name;
    }

    // The first of two series of one key stays.
    cKWRefPtr<cPersistBytesWriteStream> twice(new cPersistBytesWriteStream(true));
    WriteHistoryRecord(*twice, 2, {{1, 0, {{5, 1}}}, {1, 0, {{6, 2}}}});
    cKWRefPtr<cPersistBytesReadStream> stream(new cPersistBytesReadStream(twice->bytes, true));
    cKWRefPtr<cVYRHistoryWarehouse> loaded(new cVYRHistoryWarehouse());
    ASSERT_TRUE(loaded->Read(*stream));
    // The repeated key does not fail the read; its samples are passed over and the value stays 1,
    // not 2.
    EXPECT_EQ(1, loaded->GetSeries().at(1).samples.at(0).value);
}

TEST_F(HistoryWarehouse, RefusesNewerRecordsAndCountsBeyondTheRecord)
{
    // Counts below the general bound but beyond the bytes the record holds.
    const auto oneSeries = [](Uint32 samples)
    {
        return [samples](cIKWWriteStream& stream)
        {
            stream.WriteUint16(2);
            stream.WriteUint32(1);
            stream.WriteUint32(1);
            stream.WriteUint32(0);
            stream.WriteUint32(samples);
            stream.WriteUint32(5);
            stream.WriteSint32(1);
        };
    };
    const struct
    {
        const char* name;
        cHandMadeRecord::cWriter write;
        const char* logged; // null for a record that reads
    } cases[] = {
        {"current", oneSeries(1), nullptr},
        {"too new",
         [](cIKWWriteStream& stream) {
             WriteHistoryRecord(stream, 3, {{1, 0, {}}});
         },
         "Unknown record version"},
        {"more series than bytes",
         [](cIKWWriteStream& stream) { WriteHistoryRecord(stream, 2, {}, 0x00100000); },
         "Count beyond the record"},
        {"more samples than bytes", oneSeries(0x00100000), "Count beyond the record"},
    };
    for (const auto& c : cases)
    {
        cScratchSaveFile file;
        cKWRefPtr<cHandMadeRecord> record(new cHandMadeRecord(kVYRHistoryWarehouseCID, c.write));
        // The record goes through a real save file, so the warehouse is created by its class ID
        // and read by the normal load path.
        file.SaveRoot(kHistoryRootKey, {record});
        // Only the load is captured, so the log searched below holds nothing from the saving.
        testing::internal::CaptureStderr();
        void* raw = file.LoadRoot(kHistoryRootKey, kVYRHistoryWarehouseIID, 1)[0];
        const std::string log = testing::internal::GetCapturedStderr();
        cKWRefPtr<cVYRHistoryWarehouse> loaded;
        // The pointer comes back as void* to the requested interface. It has to be cast to that
        // interface first and then down to the class, since a direct cast would skip any address
        // adjustment between the two.
        if (raw)
            loaded.Attach(
                static_cast<cVYRHistoryWarehouse*>(static_cast<cIVYRHistoryWarehouse*>(raw)));
        if (!c.logged)
        {
            EXPECT_EQ(std::string::npos, log.find("Error")) << c.name << log;
            ASSERT_TRUE(loaded) << c.name;
            EXPECT_EQ(1u, loaded->GetSeries().at(1).samples.size());
            continue;
        }
        // For a refused record the logged message is the evidence; what the load returned is not
        // checked.
        EXPECT_NE(log.find("Error: cVYRHistoryWarehouse::Read : "), std::string::npos) << c.name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << log;
    }
}

} // namespace
