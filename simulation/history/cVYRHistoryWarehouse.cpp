/*
 * Stores dated samples per key in an ordered map and answers range queries by fitting a line
 * through selected samples. RecordValue only sends a message; the sample is stored when DoMessage
 * hands that message to _Record. Queries, compaction and removal rest on _HistoryRange, whose
 * binary search needs strictly ascending days, so _Record, CompactSeries and _ReadSeries keep that
 * order. A new-year message arms the thinning pass and day messages advance it from mPassPosition,
 * an iterator that stays valid because series are emptied but not erased from the map.
 */
#include "simulation/history/cVYRHistoryWarehouse.h"

#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "util/cPXDate.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

using tHistorySamples = std::vector<cVYRHistorySample>;

// A day number written in place of an unknown one: read and written as the day after the
// previous sample.
constexpr Uint32 kHistoryWarehouseUnsetDay = 0xCDCDCDCD;
// A version-1 series of this limit was unlimited.
constexpr Uint32 kHistoryWarehouseOldUnlimited = 100;
// The record's smallest series and sample.
constexpr Uint32 kHistoryWarehouseSeriesBytes = 12;
constexpr Uint32 kHistoryWarehouseSampleBytes = 8;
constexpr const char* kHistoryWarehouseReader = "cVYRHistoryWarehouse::Read";
// The thinning pass works at most this long a day, over series count / 365 + 1 series.
constexpr Uint64 kHistoryWarehouseStepMilliseconds = 5;
constexpr Uint32 kHistoryWarehouseDaysPerPass = 365;

constexpr Uint32 kHistoryWarehouseEvents[] = {kVYRZurNewDay, kVYRZurNewYear};
constexpr Uint32 kHistoryWarehouseMessages[] = {kVYRMessageHistoryRecord, kVYRMessageHistoryLimit};

// The samples of [from, to] as the first index and the index past the last.
struct sHistoryRange
{
    size_t first;
    size_t last;
};

// The end is found by walking on from the start, so a reversed range comes out empty. With samples
// on days 10, 20 and 30, [12, 30] gives {1, 3} and [25, 15] gives {2, 2}.
sHistoryRange _HistoryRange(const tHistorySamples& samples, Uint32 from, Uint32 to)
{
    const auto byDate = [](const cVYRHistorySample& sample, Uint32 day)
    { return sample.date < day; };
    const auto first = std::lower_bound(samples.begin(), samples.end(), from, byDate);
    auto last = first;
    while (last != samples.end() && last->date <= to)
        ++last;
    return {static_cast<size_t>(first - samples.begin()),
            static_cast<size_t>(last - samples.begin())};
}

// The samples of [from, to] with their neighbours: the nearest end sample beyond the series,
// the two around an empty range, and both neighbours of a single sample that has a later one.
std::vector<const cVYRHistorySample*> _HistorySelection(const tHistorySamples& samples, Uint32 from,
                                                        Uint32 to)
{
    std::vector<const cVYRHistorySample*> out;
    if (samples.empty())
        return out;
    if (from > samples.back().date)
        return {&samples.back()};
    if (to < samples.front().date)
        return {&samples.front()};
    const sHistoryRange range = _HistoryRange(samples, from, to);
    if (range.first == range.last)
    {
        if (range.first > 0)
            out.push_back(&samples[range.first - 1]);
        if (range.first < samples.size())
            out.push_back(&samples[range.first]);
        return out;
    }
    // One sample has no slope, so its neighbours join it: with days 10, 20 and 30, [18, 22]
    // selects all three. The last sample of the series goes out alone, and _HistoryTrend makes a
    // flat line of it.
    if (range.last - range.first == 1 && range.last < samples.size())
    {
        if (range.first > 0)
            out.push_back(&samples[range.first - 1]);
        out.push_back(&samples[range.first]);
        out.push_back(&samples[range.last]);
        return out;
    }
    for (size_t i = range.first; i < range.last; ++i)
        out.push_back(&samples[i]);
    return out;
}

// The least-squares line of the selection, x in days from the day given.
bool _HistoryTrend(const std::vector<const cVYRHistorySample*>& selection, Uint32 from,
                   Float32& slope, Float32& intercept)
{
    if (selection.empty())
        return false;
    const Float64 n = static_cast<Float64>(selection.size());
    // Day numbers are unsigned, so the difference is taken in Sint64: day 10 seen from day 15 must
    // be -5.
    const auto x = [from](const cVYRHistorySample* sample)
    { return static_cast<Float64>(static_cast<Sint64>(sample->date) - static_cast<Sint64>(from)); };
    Float64 sumX = 0.0;
    Float64 sumY = 0.0;
    for (const cVYRHistorySample* sample : selection)
    {
        sumX += x(sample);
        sumY += sample->value;
    }
    const Float64 meanX = sumX / n;
    const Float64 meanY = sumY / n;
    Float64 squaresX = 0.0;
    Float64 squaresY = 0.0;
    for (const cVYRHistorySample* sample : selection)
    {
        squaresX += (x(sample) - meanX) * (x(sample) - meanX);
        squaresY += (sample->value - meanY) * (sample->value - meanY);
    }
    const Float64 deviationX = std::sqrt(squaresX / n);
    const Float64 deviationY = std::sqrt(squaresY / n);
    // No spread in x means a single sample, since the days of a series differ. Its value is held
    // flat, as the slope below would divide by zero.
    if (deviationX == 0.0)
    {
        slope = 0.0f;
        intercept = static_cast<Float32>(selection.front()->value);
        return true;
    }
    Float64 correlation = 0.0;
    // Equal values skip the division by a zero deviation; the correlation stays 0 and the line
    // lies flat at their mean.
    if (deviationY != 0.0)
    {
        for (const cVYRHistorySample* sample : selection)
            correlation +=
                ((sample->value - meanY) / deviationY) * ((x(sample) - meanX) / deviationX);
        correlation /= n;
    }
    // The slope is the correlation times the ratio of the deviations. Values of 100 on day 10 and
    // 200 on day 20, seen from day 15, have deviations 5 and 50 and correlation 1, which gives
    // slope 10 and intercept 150.
    const Float64 fitted = deviationY / deviationX * correlation;
    slope = static_cast<Float32>(fitted);
    intercept = static_cast<Float32>((sumY - fitted * sumX) / n);
    return true;
}

// The period of a day at a compaction level and the day the period starts on. Months carry
// their year, so that one January is never merged with another year's.
struct sHistoryPeriod
{
    Uint32 key;
    Uint32 start;
};

sHistoryPeriod _HistoryPeriod(Uint32 day, Uint32 level)
{
    Uint32 year = 0;
    Uint32 month = 0;
    Uint32 dayOfMonth = 0;
    cPXDate(day).GetDateParts(year, month, dayOfMonth);
    switch (level)
    {
        case 0:
            return {year * 12 + month - 1, cPXDate::DayNumberFromDate(month, 1, year)};
        case 1:
        {
            // The lowest bit holds the half year: August 2000 gives 4001, odd and so starting in
            // July, while March 2000 gives 4000 and starts in January.
            const Uint32 key = year * 2 + (month - 1) / 6;
            return {key, cPXDate::DayNumberFromDate(key % 2 ? 7 : 1, 1, year)};
        }
        case 2:
            return {year, cPXDate::DayNumberFromDate(1, 1, year)};
        default:
            return {year / 5, cPXDate::DayNumberFromDate(1, 1, year)};
    }
}

// The first day of a year counted back from another, never before year 1.
Uint32 _HistoryYearStart(Sint64 year)
{
    // The signed year lets callers subtract past zero: year 300 less 500 is -200 and becomes 1,
    // where unsigned arithmetic would wrap to a huge year.
    return cPXDate::DayNumberFromDate(1, 1, static_cast<Uint32>(std::max<Sint64>(year, 1)));
}

} // namespace

// mPassPosition is initialised from mSeries, which must therefore stay declared before it.
cVYRHistoryWarehouse::cVYRHistoryWarehouse() : mPassPosition(mSeries.end())
{
    mbAnswersMessageTarget = false;
}

cIKWUnknown* cVYRHistoryWarehouse::Create()
{
    return static_cast<cIVYRHistoryWarehouse*>(new cVYRHistoryWarehouse());
}

void cVYRHistoryWarehouse::_OnInit()
{
    mRegistrations.AddMessages(kHistoryWarehouseMessages);
    mRegistrations.AddZurEvents(kHistoryWarehouseEvents, "cVYRHistoryWarehouse",
                                kVYRZurModeNotEstablished | kVYRZurModeEstablished);
    mPassState = 0;
}

const cVYRHistorySeries* cVYRHistoryWarehouse::_Find(Uint32 key) const
{
    // find is used because operator[] would add an empty series for an unknown key.
    const auto found = mSeries.find(key);
    return found == mSeries.end() ? nullptr : &found->second;
}

cVYRHistorySeries& cVYRHistoryWarehouse::_FindOrCreate(Uint32 key)
{
    // A new key gets a default series whose key is 0, so the key is set here. Adding to the map
    // leaves mPassPosition valid, so values may be recorded while a pass is running.
    cVYRHistorySeries& series = mSeries[key];
    series.key = key;
    return series;
}

// ---- Queries

bool cVYRHistoryWarehouse::GetSampleCount(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                                          Float32& count)
{
    const cVYRHistorySeries* series = _Find(key);
    if (!series)
        return false;
    // Counts the samples GetTrend would fit, so an empty range between two samples gives 2.
    count = static_cast<Float32>(
        _HistorySelection(series->samples, from.GetDayNumber(), to.GetDayNumber()).size());
    return true;
}

bool cVYRHistoryWarehouse::GetTrend(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                                    Float32& slope, Float32& intercept)
{
    const cVYRHistorySeries* series = _Find(key);
    if (!series)
        return false;
    return _HistoryTrend(_HistorySelection(series->samples, from.GetDayNumber(), to.GetDayNumber()),
                         from.GetDayNumber(), slope, intercept);
}

bool cVYRHistoryWarehouse::GetValueAt(Uint32 key, const cIPXDate& date, Float32& value)
{
    // With x counted from the day asked for, the intercept is the line's value on that day; the
    // slope is dropped.
    Float32 slope = 0.0f;
    return GetTrend(key, date, date, slope, value);
}

bool cVYRHistoryWarehouse::GetStatistics(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                                         Float32& minimum, Float32& maximum, Float32& average)
{
    const cVYRHistorySeries* series = _Find(key);
    // Past this test n cannot be zero at the division: GetValueAt succeeds for a series with
    // samples, so an end without its own sample still adds a value.
    if (!series || series->samples.empty())
        return false;
    minimum = FLT_MAX;
    maximum = -FLT_MAX;
    Float32 sum = 0.0f;
    Float32 n = 0.0f;
    const auto add = [&](Float32 value)
    {
        sum += value;
        n += 1.0f;
        if (value < minimum)
            minimum = value;
        if (value > maximum)
            maximum = value;
    };
    const Uint32 first = from.GetDayNumber();
    const Uint32 last = to.GetDayNumber();
    bool onFrom = false;
    bool onTo = false;
    const sHistoryRange range = _HistoryRange(series->samples, first, last);
    for (size_t i = range.first; i < range.last; ++i)
    {
        const cVYRHistorySample& sample = series->samples[i];
        add(static_cast<Float32>(sample.value));
        onFrom = onFrom || sample.date == first;
        onTo = onTo || sample.date == last;
    }
    Float32 end = 0.0f;
    // An end with its own sample was added in the loop and must not count twice. With 100 on day
    // 10 and 200 on day 20, the range 12 to 18 gets 120 and 180 and averages 150.
    if (!onFrom && GetValueAt(key, from, end))
        add(end);
    if (!onTo && GetValueAt(key, to, end))
        add(end);
    average = sum / n;
    return true;
}

// ---- Changes

bool cVYRHistoryWarehouse::CompactSeries(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                                         Uint32 level)
{
    const auto found = mSeries.find(key);
    if (found == mSeries.end())
        return false;
    tHistorySamples& samples = found->second.samples;
    const Uint32 first = from.GetDayNumber();
    const sHistoryRange range = _HistoryRange(samples, first, to.GetDayNumber());
    if (range.first == range.last)
        return false;
    // Each closed run leaves its first sample, re-dated; the open last run stays whole. A
    // period starting before the range starts at the range, so the order holds.
    tHistorySamples kept(samples.begin(), samples.begin() + range.first);
    // At level 0 from 1 January, samples of 10 on 5 January, 12 on 20 January and 14 on 3 February
    // become 10 on 1 January and 14 on 3 February, the open run.
    size_t runStart = range.first;
    sHistoryPeriod period = _HistoryPeriod(samples[runStart].date, level);
    for (size_t i = range.first + 1; i < range.last; ++i)
    {
        const sHistoryPeriod next = _HistoryPeriod(samples[i].date, level);
        if (next.key == period.key)
            continue;
        // A period that holds one sample on its start day comes out unchanged, so yearly passes
        // can cross the same years again.
        kept.push_back({samples[runStart].value, std::max(period.start, first)});
        runStart = i;
        period = next;
    }
    kept.insert(kept.end(), samples.begin() + runStart, samples.end());
    samples.swap(kept);
    return true;
}

bool cVYRHistoryWarehouse::ClearSeries(Uint32 key)
{
    const auto found = mSeries.find(key);
    if (found == mSeries.end())
        return false;
    found->second.samples.clear();
    return true;
}

bool cVYRHistoryWarehouse::RemoveSamples(Uint32 key, const cIPXDate& from, const cIPXDate& to)
{
    const auto found = mSeries.find(key);
    if (found == mSeries.end())
        return false;
    tHistorySamples& samples = found->second.samples;
    const sHistoryRange range = _HistoryRange(samples, from.GetDayNumber(), to.GetDayNumber());
    if (range.first == range.last)
        return false;
    // The end stops one short to spare the newest sample, which remains as the value for days
    // around it. A range of one sample erases nothing and still answers true.
    samples.erase(samples.begin() + range.first, samples.begin() + range.last - 1);
    return true;
}

void cVYRHistoryWarehouse::RecordValue(Uint32 key, Sint32 value)
{
    SendGameMessageNow(kVYRMessageHistoryRecord, key, static_cast<Uint32>(value));
}

bool cVYRHistoryWarehouse::SetSeriesLimit(Uint32 key, Uint32 limit)
{
    // An unknown key gets an empty series, so a limit can be set before the first value is
    // recorded.
    cVYRHistorySeries& series = _FindOrCreate(key);
    series.limit = limit;
    // A limit of 0 must not reach the erase, which would then drop every sample. Five samples
    // under a limit of 3 lose the oldest two.
    if (static_cast<Sint32>(limit) > 0 && series.samples.size() > limit)
        series.samples.erase(series.samples.begin(),
                             series.samples.end() - static_cast<std::ptrdiff_t>(limit));
    return true;
}

void cVYRHistoryWarehouse::_Record(Uint32 key, Sint32 value)
{
    // Without the driver's calendar there is no day to date the sample by.
    const cIVYRSimulator* driver = mRegistrations.GetDriver();
    if (!driver)
        return;
    cVYRHistorySeries& series = _FindOrCreate(key);
    const Uint32 today = driver->GetDayNumber();
    // A second value for the same day, or a calendar that is not past the last sample, replaces
    // the newest value and keeps its date, so the days stay strictly ascending.
    if (!series.samples.empty() && today <= series.samples.back().date)
    {
        series.samples.back().value = value;
        return;
    }
    // One drop offsets the one append, so a full series keeps its length.
    if (series.limit != 0 && series.samples.size() >= series.limit)
        series.samples.erase(series.samples.begin());
    series.samples.push_back({value, today});
}

// ---- The yearly pass

bool cVYRHistoryWarehouse::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageHistoryRecord:
            _Record(message->GetData1(), static_cast<Sint32>(message->GetData2()));
            return true;
        case kVYRMessageHistoryLimit:
            SetSeriesLimit(message->GetData1(), message->GetData2());
            return true;
        case kVYRMessageZurNewDay:
            return _ThinningStep();
        case kVYRMessageZurNewYear:
            // A pass that is waiting or running is left alone; arming it again would send it back
            // to the first key.
            if (mPassState == 0)
                mPassState = 1;
            return true;
        default:
            return true;
    }
}

bool cVYRHistoryWarehouse::_ThinningStep()
{
    if (mPassState == 0)
        return true;
    if (mPassState == 1)
    {
        // Taking the position on the first step, not at new year, includes series added in
        // between. The count is cleared because a pass that ended short of its quota leaves it
        // behind.
        mPassPosition = mSeries.begin();
        mPassDoneToday = 0;
        mPassState = 2;
    }
    cPXTimer stopwatch(cPXTimer::kMilliseconds);
    stopwatch.Start();
    if (mSeries.empty())
    {
        mPassState = 0;
        return true;
    }
    // The added 1 keeps the quota above zero and the pass within a year: 800 unlimited series give
    // 3 a day and take 267 days.
    const Sint32 quota = static_cast<Sint32>(mSeries.size() / kHistoryWarehouseDaysPerPass + 1);
    while (mPassDoneToday < quota)
    {
        if (mPassPosition == mSeries.end())
        {
            mPassState = 0;
            break;
        }
        // Limited series are stepped over without using up the quota.
        if (mPassPosition->second.limit == 0)
        {
            _ThinSeries(mPassPosition->first);
            ++mPassDoneToday;
        }
        // Advancing before the time test gets the pass beyond this series even when it used up the
        // time, so none is thinned twice.
        ++mPassPosition;
        if (stopwatch.GetElapsed() >= kHistoryWarehouseStepMilliseconds)
            break;
    }
    // When time runs out first, the count is kept and the next call does only the rest of the
    // quota.
    if (mPassDoneToday >= quota)
    {
        mPassDoneToday = 0;
        return true;
    }
    return false;
}

void cVYRHistoryWarehouse::_ThinSeries(Uint32 key)
{
    // The bands below are measured from the current year, so without the driver's calendar nothing
    // is thinned.
    const cIVYRSimulator* driver = mRegistrations.GetDriver();
    if (!driver)
        return;
    Uint32 year = 0;
    Uint32 month = 0;
    Uint32 day = 0;
    cPXDate(driver->GetDayNumber()).GetDateParts(year, month, day);
    const Sint64 y = year;
    // In January the previous month is December of the year before. The monthly band ends on the
    // first of that month, so later days keep their daily samples.
    const cPXDate previousMonth(month == 1 ? cPXDate(12, 1, year - 1)
                                           : cPXDate(month - 1, 1, year));
    // In the year 2000, samples up to 1 January 1500 go except the newest of them; five-year
    // periods then run to 1900, years to 1950, half years to 1990 and months from there.
    RemoveSamples(key, cPXDate(0), cPXDate(_HistoryYearStart(y - 500)));
    CompactSeries(key, cPXDate(_HistoryYearStart(y - 500)), cPXDate(_HistoryYearStart(y - 100)), 3);
    CompactSeries(key, cPXDate(_HistoryYearStart(y - 100)), cPXDate(_HistoryYearStart(y - 50)), 2);
    CompactSeries(key, cPXDate(_HistoryYearStart(y - 50)), cPXDate(_HistoryYearStart(y - 10)), 1);
    CompactSeries(key, cPXDate(_HistoryYearStart(y - 10)), previousMonth, 0);
}

// ---- Records

bool cVYRHistoryWarehouse::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVYRHistoryWarehouseVersion);
    stream.WriteUint32(static_cast<Uint32>(mSeries.size()));
    for (const auto& [key, series] : mSeries)
    {
        // Key, limit and sample count make up kHistoryWarehouseSeriesBytes, a date and a value
        // kHistoryWarehouseSampleBytes. _ReadSeries relies on this order, in which the date comes
        // first, unlike in cVYRHistorySample.
        stream.WriteUint32(key);
        stream.WriteUint32(series.limit);
        stream.WriteUint32(static_cast<Uint32>(series.samples.size()));
        Uint32 previous = 0;
        for (const cVYRHistorySample& sample : series.samples)
        {
            previous = sample.date == kHistoryWarehouseUnsetDay ? previous + 1 : sample.date;
            stream.WriteUint32(previous);
            stream.WriteSint32(sample.value);
        }
    }
    return stream.IsOK();
}

bool cVYRHistoryWarehouse::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Lower versions share the layout and use the same reader; only a version-1 limit needs
    // translating.
    if (version > kVYRHistoryWarehouseVersion)
    {
        KWLogError("Error: cVYRHistoryWarehouse::Read : Unknown record version (%08x)\n",
                   static_cast<Uint32>(version));
        return false;
    }
    return _ReadSeries(stream, version) && stream.IsOK();
}

bool cVYRHistoryWarehouse::_ReadSeries(cIKWReadStream& stream, Uint16 version)
{
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kHistoryWarehouseSeriesBytes, kHistoryWarehouseReader))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cVYRHistorySeries series;
        Uint32 samples = 0;
        if (!stream.ReadUint32(&series.key) || !stream.ReadUint32(&series.limit) ||
            !VYRReadRecordCount(stream, samples, kHistoryWarehouseSampleBytes,
                                kHistoryWarehouseReader))
            return false;
        // In a version-2 record 100 is a true limit, so the version must be tested too.
        if (version == 1 && series.limit == kHistoryWarehouseOldUnlimited)
            series.limit = 0;
        Uint32 previous = 0;
        for (Uint32 j = 0; j < samples; ++j)
        {
            cVYRHistorySample sample;
            if (!stream.ReadUint32(&sample.date) || !stream.ReadSint32(&sample.value))
                return false;
            if (sample.date == kHistoryWarehouseUnsetDay)
                sample.date = previous + 1;
            // A day out of order takes the place of the latest sample's value, so that the
            // series stays strictly ascending.
            if (sample.date <= previous)
            {
                // With days 5, 9 and 7, the value of day 7 goes to day 9. A leading day 0 has no
                // sample to go to and is dropped.
                if (!series.samples.empty())
                    series.samples.back().value = sample.value;
                continue;
            }
            series.samples.push_back(sample);
            previous = sample.date;
        }
        // emplace does not overwrite, so of two series with the same key the first one read stays.
        mSeries.emplace(series.key, std::move(series));
    }
    return true;
}
