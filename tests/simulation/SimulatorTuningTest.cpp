/*
 * Runs the simulation driver against tuning exemplars of different lengths and checks the day
 * interval and time scale it reports in each state. Two helpers walk the driver through its states
 * by its public calls and collect what it answers, so the tables are seen from outside. Each case
 * puts its exemplar into fresh services before the driver's Init, since that is when the tables
 * are filled, and shuts the driver down before the next case.
 */
#include "simulation/driver/cVYRSimulator.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The driver's five time-scale entries: paused, the three speeds, and an emergency.
std::vector<Float32> TimeScales(cVYRSimulator& driver)
{
    std::vector<Float32> scales;
    driver.Pause();
    scales.push_back(driver.GetTimeScale());
    driver.Unpause();
    // The pause is lifted first, so these three readings belong to the speeds and not to the
    // pause.
    for (Sint32 speed = 0; speed < 3; ++speed)
    {
        driver.SetZurSpeed(speed);
        scales.push_back(driver.GetTimeScale());
    }
    driver.EmergencyPause();
    scales.push_back(driver.GetTimeScale());
    driver.EmergencyUnpause();
    return scales;
}

std::vector<Uint32> DayIntervals(cVYRSimulator& driver)
{
    std::vector<Uint32> intervals;
    for (Sint32 speed = 0; speed < 3; ++speed)
    {
        driver.SetZurSpeed(speed);
        intervals.push_back(driver.GetDayInterval());
    }
    return intervals;
}

} // namespace

TEST(SimulatorTuning, TablesTakeWhatTheExemplarGivesAndKeepDefaultsElsewhere)
{
    struct sCase
    {
        const char* name;
        std::string properties;
        std::vector<Uint32> intervals;
        std::vector<Float32> scales;
    };
    const std::vector<Uint32> defaultIntervals = {5000, 1000, 100};
    const std::vector<Float32> defaultScales = {0.0f, 1.0f, 1.5f, 2.0f, 1.0f};
    // Intervals are taken whole or not at all: 0x1f4, 0xc8, 0x14 give 500, 200, 20, but two values
    // leave all three defaults. Scales are taken one by one from the front: two values replace the
    // first two entries, and of six the last, 16, is dropped.
    const sCase cases[] = {
        {"no exemplar", "", defaultIntervals, defaultScales},
        {"three intervals and a short scale",
         "PropCount=2\r\n0x89590e6d:{\"d\"}=Uint32:3:{0x1f4,0xc8,0x14}\r\n"
         "0x89590e6e:{\"s\"}=Float32:2:{0.25,3}\r\n",
         {500, 200, 20},
         {0.25f, 3.0f, 1.5f, 2.0f, 1.0f}},
        {"two intervals and a long scale",
         "PropCount=2\r\n0x89590e6d:{\"d\"}=Uint32:2:{0x1f4,0xc8}\r\n"
         "0x89590e6e:{\"s\"}=Float32:6:{0.5,1,2,4,8,16}\r\n",
         defaultIntervals,
         {0.5f, 1.0f, 2.0f, 4.0f, 8.0f}},
    };
    for (const sCase& c : cases)
    {
        cExemplarServices services;
        // An empty text puts no exemplar at all, which is a different case from an exemplar
        // without properties.
        if (!c.properties.empty())
            services.segment->Put(
                {kKWExemplarType, 0xe7e2c2db, cVYRSimulator::kTuningInstance},
                TextBytes("EQZT1###\r\nParentCohort=Key:{0,0,0}\r\n" + c.properties));
        cKWRefPtr<cVYRSimulator> driver(new cVYRSimulator());
        driver->Init();
        EXPECT_EQ(DayIntervals(*driver), c.intervals) << c.name;
        EXPECT_EQ(TimeScales(*driver), c.scales) << c.name;
        driver->Shutdown();
    }
}
