#pragma once

#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"

#include <map>
#include <vector>

constexpr Uint16 kVYRHistoryWarehouseVersion = 2;

struct cVYRHistorySample
{
    Sint32 value = 0;
    Uint32 date = 0;
};

// Samples oldest first, one a day at most. A limit of 0 lets the yearly pass thin the series;
// any other limit keeps that many newest samples.
struct cVYRHistorySeries
{
    Uint32 key = 0;
    std::vector<cVYRHistorySample> samples;
    Uint32 limit = 0;
};

// The city subsystem that keeps the city's history. Writers record through the record message
// (or RecordValue, which sends it), one sample a day from the driver's calendar; once a year a
// pass spread over the days thins the unlimited series, monthly for the last ten years and
// coarser further back. The message target is registered directly and not handed out.
class cVYRHistoryWarehouse final
    : public cVYRSimulatorFrame<cIVYRHistoryWarehouse, kVYRHistoryWarehouseIID>
{
public:
    cVYRHistoryWarehouse();
    static cIKWUnknown* Create();

    bool GetSampleCount(Uint32 key, const cIPXDate& from, const cIPXDate& to,
                        Float32& count) override;
    bool GetTrend(Uint32 key, const cIPXDate& from, const cIPXDate& to, Float32& slope,
                  Float32& intercept) override;
    bool GetStatistics(Uint32 key, const cIPXDate& from, const cIPXDate& to, Float32& minimum,
                       Float32& maximum, Float32& average) override;
    bool GetValueAt(Uint32 key, const cIPXDate& date, Float32& value) override;
    bool CompactSeries(Uint32 key, const cIPXDate& from, const cIPXDate& to, Uint32 level) override;
    bool ClearSeries(Uint32 key) override;
    bool RemoveSamples(Uint32 key, const cIPXDate& from, const cIPXDate& to) override;
    void RecordValue(Uint32 key, Sint32 value) override;
    bool SetSeriesLimit(Uint32 key, Uint32 limit) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 0 to 2.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRHistoryWarehouseCID; }

    const std::map<Uint32, cVYRHistorySeries>& GetSeries() const { return mSeries; }
    // 0 idle, 1 a pass is to start, 2 a pass is running.
    Uint32 GetPassState() const { return mPassState; }

private:
    void _OnInit() override;
    void _OnShutdown() override {}

    const cVYRHistorySeries* _Find(Uint32 key) const;
    cVYRHistorySeries& _FindOrCreate(Uint32 key);
    void _Record(Uint32 key, Sint32 value);
    // One day's share of the thinning pass; false while the day's quota is not done.
    bool _ThinningStep();
    void _ThinSeries(Uint32 key);
    // The series read from the record, appended in key order.
    bool _ReadSeries(cIKWReadStream& stream, Uint16 version);

    std::map<Uint32, cVYRHistorySeries> mSeries;
    Uint32 mPassState = 0;
    std::map<Uint32, cVYRHistorySeries>::iterator mPassPosition;
    Sint32 mPassDoneToday = 0;
};
