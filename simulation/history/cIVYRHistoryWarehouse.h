#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cIPXDate;

constexpr Uint32 kVYRHistoryWarehouseCID = 0x89efa536;
constexpr Uint32 kVYRHistoryWarehouseIID = 0x69f4a803;

// The city's history: series of dated integer values, one sample a day, each series under a
// key its writer chooses. Only the day numbers of the dates are used; ranges are inclusive.
// Queries on a key without a series answer false.
class cIVYRHistoryWarehouse : public cIVYRCitySubsystem
{
public:
    // The samples of the range with its neighbours (see GetTrend).
    virtual bool GetSampleCount(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                                Float32& count) = 0;
    // The least-squares line through the samples of the range, x in days from "from"; a range
    // without samples takes the samples around it. False when that selects nothing.
    virtual bool GetTrend(Uint32 key, const cIPXDate& from, const cIPXDate& to, Float32& slope,
                          Float32& intercept) = 0;
    // Over the samples of the range and the values interpolated at both ends.
    virtual bool GetStatistics(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                               Float32& minimum, Float32& maximum, Float32& average) = 0;
    // Interpolated between samples, the end value beyond them.
    virtual bool GetValueAt(Uint32 key, const cIPXDate& date, Float32& value) = 0;
    // Keeps one sample per period of the level (0 months, 1 half years, 2 years, 3 five years),
    // dated at the period's start; the last period of the range stays as it is.
    virtual bool CompactSeries(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                               Uint32 level) = 0;
    // The series and its limit stay.
    virtual bool ClearSeries(Uint32 key) = 0;
    // All samples of the range but the newest.
    virtual bool RemoveSamples(Uint32 key, const cIPXDate& from, const cIPXDate& to) = 0;
    // Sends the record message at once, so every listener has seen the value on return.
    virtual void RecordValue(Uint32 key, Sint32 value) = 0;
    // A limited series keeps its newest samples and is never thinned; 0 lifts the limit.
    virtual bool SetSeriesLimit(Uint32 key, Uint32 limit) = 0;

    // The names other callers know these operations by.
    void AddHistoryValue(Uint32 key, Sint32 value) { RecordValue(key, value); }
    bool SetHistoryLength(Uint32 key, Uint32 length) { return SetSeriesLimit(key, length); }
    bool GetValue(Uint32 key, const cIPXDate& date, Float32& value)
    {
        return GetValueAt(key, date, value);
    }
};
