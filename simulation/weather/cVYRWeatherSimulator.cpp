/*
 * Runs the city's weather: wind, temperature, humidity and moisture. _OnInit reads the tuning,
 * makes the grids unless Read was called first, and registers for events; the post-init message
 * then has Start fill the maps. Later a new month sets the month's temperature, humidity and end
 * wind, a new day blends the wind between two month winds when its month is windMonth, and a new
 * week updates a share of the temperature cells and the whole moisture map. The steps share mState
 * and one random generator, and Write and Read carry both in a fixed order.
 */
#include "simulation/weather/cVYRWeatherSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXDate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

namespace
{

constexpr Uint32 kWeatherEvents[] = {kVYRZurNewMonth, kVYRZurNewWeek, kVYRZurNewDay};
constexpr Uint32 kWeatherMessages[] = {kVYRMessagePostCityInit};
constexpr Uint32 kWeatherZurModes = 2;
const cKWPersistResourceKey kWeatherTuningKey(kKWExemplarType, 0x7a4a8458, 0x1a2fdb6b);

// Strength goes before the direction, and WeatherReadWind relies on that order.
void WeatherWriteWind(cIKWWriteStream& stream, const cVYRWeatherSimulator::sWind& wind)
{
    stream.WriteFloat32(wind.strength);
    stream.WriteFloat32(wind.x);
    stream.WriteFloat32(wind.z);
}

void WeatherReadWind(cIKWReadStream& stream, cVYRWeatherSimulator::sWind& wind)
{
    stream.ReadFloat32(&wind.strength);
    stream.ReadFloat32(&wind.x);
    stream.ReadFloat32(&wind.z);
}

// Tests the length of each row too, because the cell loops index the grids by width and depth
// without a check. A width of 0 fits only a grid without rows.
template <typename tCell>
bool WeatherGridFits(const std::vector<std::vector<tCell>>& grid, Sint32 width, Sint32 depth)
{
    if (grid.size() != static_cast<size_t>(width))
        return false;
    return std::all_of(grid.begin(), grid.end(),
                       [depth](const auto& row)
                       { return row.size() == static_cast<size_t>(depth); });
}

} // namespace

cVYRWeatherSimulator::cVYRWeatherSimulator() = default;

cVYRWeatherSimulator::~cVYRWeatherSimulator() = default;

cIKWUnknown* cVYRWeatherSimulator::Create()
{
    return static_cast<cIVYRWeatherSimulator*>(new cVYRWeatherSimulator());
}

// The tuning is read after a load too, so a property in the exemplar replaces the saved value. The
// grids have to come before the walker and cellsPerStep, which take their size from width and
// depth.
void cVYRWeatherSimulator::_OnInit()
{
    _ReadTuning();
    mRegistrations.AddMessages(kWeatherMessages);
    if (!mbLoaded)
        _MakeGrids();
    VYRTakeSubsystem(mpTerrain, kVYRSubsystemTerrain);
    mRegistrations.AddZurEvents(kWeatherEvents, "cVYRWeatherSimulator", kWeatherZurModes);
    mState.walker.SetRect(0, 0, mState.width - 1, mState.depth - 1);
    mState.walker.Reset(true);
    // The plain means hold until DoMonthStep works out the month's own values.
    mState.monthHumidity = mState.meanHumidity;
    mState.monthTemperature = mState.meanTemperature;
    // The share of the grid one weekly step covers: 64 x 64 cells with a divisor of 10 give 409.
    // Fewer cells than the divisor give 0, a case Start treats apart.
    mState.cellsPerStep = mState.width * mState.depth / mState.cycleDivisor;
}

void cVYRWeatherSimulator::_OnShutdown()
{
    mpTerrain.Reset();
}

// All four grids get the same size, since the other methods index them with the same cell. Without
// a city nothing is made.
void cVYRWeatherSimulator::_MakeGrids()
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    sState& s = mState;
    s.citySizeX = city->GetCityWidth();
    s.citySizeZ = city->GetCityDepth();
    // The cast drops a part cell at the far edge, so the grid can end short of the city's border.
    s.width = std::max(0, static_cast<Sint32>(s.citySizeX / kCellSize));
    s.depth = std::max(0, static_cast<Sint32>(s.citySizeZ / kCellSize));
    const Float32 cellX = city->GetCellSizeX();
    const Float32 cellZ = city->GetCellSizeZ();
    // A city cell wider than a weather cell still maps one to one.
    s.cityCellsPerCellX = cellX > 0 ? std::max(1, static_cast<Sint32>(kCellSize / cellX)) : 1;
    s.cityCellsPerCellZ = cellZ > 0 ? std::max(1, static_cast<Sint32>(kCellSize / cellZ)) : 1;
    const size_t w = static_cast<size_t>(s.width);
    const size_t h = static_cast<size_t>(s.depth);
    s.temperature.assign(w, std::vector<Uint8>(h, 0));
    s.moisture.assign(w, std::vector<Uint8>(h, 0));
    s.maritime.assign(w, std::vector<bool>(h, false));
    s.baseHumidity.assign(w, std::vector<Uint8>(h, 0));
    // The application gives no humidity bounds of the region: 60 and 100 stand.
    FillBaseHumidity(60, 100);
}

// A property the exemplar lacks leaves its field as it was. Without the exemplar no field changes.
void cVYRWeatherSimulator::_ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kWeatherTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* t = exemplar->GetPropertySet();
    sState& s = mState;
    GetPropertySint32(t, 0xa7607d70, s.cycleDivisor);
    GetPropertySint32(t, 0xa7607d71, s.storedDivisor);
    // Both are held at 1 or more whether or not the exemplar gave them, because _OnInit divides by
    // cycleDivisor.
    s.cycleDivisor = std::max(1, s.cycleDivisor);
    s.storedDivisor = std::max(1, s.storedDivisor);
    GetPropertySint32(t, 0xa7607d72, s.blendRadius);
    GetPropertyFloat32(t, 0xa7607d73, s.meanTemperature);
    if (GetPropertyFloat32(t, 0xa7607d74, s.temperatureSwingA))
        s.temperatureSwingA = std::clamp(s.temperatureSwingA, 0.0f, 1.0f);
    GetPropertyFloat32(t, 0xa7607d75, s.temperatureSwingB);
    GetPropertySint32(t, 0xa7607d76, s.maritimeDistance);
    if (GetPropertyFloat32(t, 0xa7607d77, s.maritimePull))
        s.maritimePull = std::max(0.0f, s.maritimePull);
    GetPropertyFloat32(t, 0xa7607d78, s.coolingPerAltitude);
    GetPropertyFloat32(t, 0xa7607d79, s.coolingPerWind);
    GetPropertyFloat32(t, 0xa7607d86, s.seasonWind.strength);
    GetPropertyFloat32(t, 0xa7607d87, s.seasonWind.x);
    GetPropertyFloat32(t, 0xa7607d88, s.seasonWind.z);
    GetPropertyFloat32(t, 0xa7607d7a, s.meanHumidity);
    if (GetPropertyFloat32(t, 0xa7607d7b, s.humiditySwingA))
        s.humiditySwingA = std::clamp(s.humiditySwingA, 0.0f, 1.0f);
    GetPropertyFloat32(t, 0xa7607d7c, s.humiditySwingB);
    // ComputeMoisture works in bytes, hence the 255. Only a value just read is scaled, so a loaded
    // one, saved after scaling, is not multiplied twice.
    if (GetPropertyFloat32(t, 0xa7607d7d, s.slopeMoistureFactor))
        s.slopeMoistureFactor *= 255.0f;
    GetPropertyFloat32(t, 0xa7607d7e, s.basinMoistureBonus);
    GetPropertyFloat32(t, 0xa7607d7f, s.basinCurvatureThreshold);
    GetPropertyUint32(t, 0xa7607d80, s.storedCount);
    Float32 angle = 0;
    // angle * pi / 360 is half the angle in radians: 90 degrees gives tan(45 degrees) * 0.5 = 0.5.
    // DoMonthStep multiplies its Gaussian draw by this.
    if (GetPropertyFloat32(t, 0xa7607d89, angle))
        mWindSpread = static_cast<Float32>(std::tan(angle * std::numbers::pi / 360.0) * 0.5);
}

// Fills the maps once; a later post-init message finds mbStarted set and changes nothing.
bool cVYRWeatherSimulator::Start()
{
    if (mbStarted)
        return true;
    // The 1 makes DoMonthStep look for the sea whatever the date. The month it computes with comes
    // from GetSeasonMonth.
    DoMonthStep(1);
    // Without a cell per step no weekly step can end a pass: one step then does. The moisture
    // reads no temperature and no day passes between the steps, so the last step's moisture map,
    // made once, is every step's.
    if (mState.cellsPerStep < 1)
        _StepTemperatures();
    else
        while (!_StepTemperatures())
        {
        }
    ComputeMoisture(0, 0, mState.width, mState.depth);
    mbStarted = true;
    return true;
}

// The result is not held to the grid, so a caller that indexes with it has to clamp first. The
// cast cuts toward zero, and a position just below 0 also gives cell 0.
void cVYRWeatherSimulator::WorldToWeatherCell(Float32 x, Float32 z, Sint32& cellX,
                                              Sint32& cellZ) const
{
    cellX = static_cast<Sint32>(x / mState.cellSizeX);
    cellZ = static_cast<Sint32>(z / mState.cellSizeZ);
}

void cVYRWeatherSimulator::WeatherCellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x,
                                              Float32& z) const
{
    x = static_cast<Float32>(cellX) * mState.cellSizeX;
    z = static_cast<Float32>(cellZ) * mState.cellSizeZ;
}

void cVYRWeatherSimulator::WeatherCellToCityCell(Sint32 cellX, Sint32 cellZ, Sint32& cityX,
                                                 Sint32& cityZ) const
{
    cityX = cellX * mState.cityCellsPerCellX;
    cityZ = cellZ * mState.cityCellsPerCellZ;
}

// Gives the weather cell that holds the city cell: at 2 to a weather cell, city cell 5 lies in 2.
// WeatherCellToCityCell turns that 2 into 4, the first city cell inside it.
void cVYRWeatherSimulator::CityCellToWeatherCell(Sint32 cityX, Sint32 cityZ, Sint32& cellX,
                                                 Sint32& cellZ) const
{
    cellX = cityX / std::max(1, mState.cityCellsPerCellX);
    cellZ = cityZ / std::max(1, mState.cityCellsPerCellZ);
}

// Months 1 to 3 give 0 and months 10 to 12 give 3. The hemisphere is already accounted for in the
// month.
Sint32 cVYRWeatherSimulator::GetSeason() const
{
    return (GetSeasonMonth() - 1) / 3;
}

Sint32 cVYRWeatherSimulator::GetSeasonMonth() const
{
    // Month 1 stands when there is no simulator to ask.
    Uint32 month = 1;
    if (auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        driver->GetDateParts(nullptr, &month, nullptr, nullptr, nullptr);
    month = std::clamp<Uint32>(month, 1, 12);
    const cIVYRCity* city = VYRGetCity();
    // Any hemisphere but 1 is shifted by half a year: month 1 becomes 7, 7 becomes 1 and 12
    // becomes 6.
    if (city && city->GetHemisphere() != 1)
        month = (month + 5) % 12 + 1;
    return static_cast<Sint32>(month);
}

Uint8 cVYRWeatherSimulator::GetMoistureAt(Float32 x, Float32 z) const
{
    if (!IsInitialised() || mState.width <= 0 || mState.depth <= 0)
        return 0;
    // A position off the city reads the nearest edge cell. 0.0625 is 1/16, and the min below keeps
    // a position in a leftover strip past the last whole cell on the grid.
    x = std::clamp(x, 0.0f, std::max(0.0f, mState.citySizeX - 1.0f));
    z = std::clamp(z, 0.0f, std::max(0.0f, mState.citySizeZ - 1.0f));
    const Sint32 cellX = std::min(static_cast<Sint32>(std::floor(x * 0.0625f)), mState.width - 1);
    const Sint32 cellZ = std::min(static_cast<Sint32>(std::floor(z * 0.0625f)), mState.depth - 1);
    const auto& row = mState.moisture[static_cast<size_t>(cellX)];
    return static_cast<size_t>(cellZ) < row.size() ? row[static_cast<size_t>(cellZ)] : 0;
}

// Sixteen levels from 0 to 15: a moisture of 200 gives 12.
Sint32 cVYRWeatherSimulator::GetMoistureLevelAt(Float32 x, Float32 z) const
{
    return GetMoistureAt(x, z) / 16;
}

void cVYRWeatherSimulator::FillHumidityRect(Float32 x0, Float32 z0, Float32 x1, Float32 z1,
                                            Float32 value)
{
    // Values above 200 would make more than a byte: the byte stops at 255.
    const Uint8 byte =
        static_cast<Uint8>(std::min(255.0f, std::round(std::clamp(value, 0.0f, 255.0f) * 1.275f)));
    const auto bound = [](Float32 metres, Sint32 last)
    {
        // The clamp comes before the cast, which is undefined for a float too large for the
        // integer. The limit of -1 keeps clamp's limits in order when the grid is empty and last
        // is -1.
        const Float32 cell = std::clamp(metres * 0.0625f, -1.0f, static_cast<Float32>(last));
        return std::clamp(static_cast<Sint32>(cell), 0, std::max(0, last));
    };
    const Sint32 xLow = bound(x0, mState.width - 1);
    const Sint32 xHigh = bound(x1, mState.width - 1);
    const Sint32 zLow = bound(z0, mState.depth - 1);
    const Sint32 zHigh = bound(z1, mState.depth - 1);
    // The high bounds are exclusive: 32 to 80 metres fills cells 2, 3 and 4. The moisture map
    // takes the new values up at its next recompute.
    for (Sint32 x = xLow; x < xHigh; ++x)
        for (Sint32 z = zLow; z < zHigh; ++z)
            mState.baseHumidity[static_cast<size_t>(x)][static_cast<size_t>(z)] = byte;
}

// The position plays no part. The result lies halfway between the yearly mean and 1, so a mean of
// 0.5 gives 0.75.
Float32 cVYRWeatherSimulator::GetHumidityAt(Float32, Float32) const
{
    return mState.meanHumidity + (1.0f - mState.meanHumidity) * 0.5f;
}

// The direction is scaled to length 1, or is (0, 0) when the wind has none, which avoids a
// division by zero. ComputeMoisture then finds no slope facing the wind.
Float32 cVYRWeatherSimulator::GetWind(Float32* directionXZ) const
{
    if (directionXZ)
    {
        const Float32 length = std::hypot(mState.wind.x, mState.wind.z);
        directionXZ[0] = length > 0 ? mState.wind.x / length : 0.0f;
        directionXZ[1] = length > 0 ? mState.wind.z / length : 0.0f;
    }
    return mState.wind.strength;
}

// Returns true for a null message and for types it does not handle as well. The day number is read
// from word 1 and the month from word 3.
bool cVYRWeatherSimulator::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
            DoDailyWind(message->GetData(1));
            break;
        case kVYRMessageZurNewWeek:
            DoWeeklyStep();
            break;
        case kVYRMessageZurNewMonth:
            DoMonthStep(static_cast<Sint32>(message->GetData(3)));
            break;
        case kVYRMessagePostCityInit:
            Start();
            break;
        default:
            break;
    }
    return true;
}

// Without a message server the message is dropped. Word 2 is set only when withWord2 asks for it,
// so a 0 passed without it is not sent.
void cVYRWeatherSimulator::_Post(Uint32 type, Uint32 word2, bool withWord2)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    auto* self = static_cast<cIVYRWeatherSimulator*>(this);
    message->SetDataPointer(1, self);
    message->SetObject(1, self);
    if (withWord2)
        message->SetData(2, word2);
    server->Post(message, false);
}

void cVYRWeatherSimulator::DoMonthStep(Sint32 month)
{
    sState& s = mState;
    // The sea is looked for in month 1 only, and the other months keep that map. The rectangles
    // come first because ComputeMaritimeMap widens them.
    if (month == 1 && mpTerrain)
    {
        FindSeaRectangles();
        ComputeMaritimeMap();
    }
    const Sint32 seasonMonth = GetSeasonMonth();
    // The cosine is 1 in season month 8 and -1 in month 2. A mean of 12 with swings of 0.5 and 1
    // gives 18 and 6 there.
    const Float64 angle = (seasonMonth - 8) * std::numbers::pi / 6.0;
    s.monthTemperature = static_cast<Float32>(
        s.meanTemperature * (1.0 + s.temperatureSwingA * s.temperatureSwingB * std::cos(angle)));
    // Humidity runs on another phase: its cosine is 1 in season month 1 and -1 in month 7.
    const Float64 humidityAngle = (seasonMonth - 1) * std::numbers::pi / 6.0;
    s.monthHumidity = static_cast<Float32>(
        s.meanHumidity * (1.0 + s.humiditySwingA * s.humiditySwingB * std::cos(humidityAngle)));

    // Last month's end wind becomes this month's start, so the daily blend goes on from where the
    // last one was heading.
    s.monthStartWind = s.monthEndWind;
    s.monthEndWind.strength = static_cast<Float32>(mRandom.RangeDouble(2.0, 4.0));
    // The wind blows from the edge with the most water.
    std::array<std::tuple<Uint32, Float32, Float32>, 4> edges = {
        std::tuple<Uint32, Float32, Float32>{0, 1.0f, 0.0f},
        {0, 0.0f, 1.0f},
        {0, -1.0f, 0.0f},
        {0, 0.0f, -1.0f}};
    if (mpTerrain)
    {
        const Uint32 cellsX = mpTerrain->GetCellCountX();
        const Uint32 cellsZ = mpTerrain->GetCellCountZ();
        for (Uint32 z = 0; z < cellsZ; ++z)
        {
            std::get<0>(edges[0]) += mpTerrain->IsVertexWet(0, z) ? 1 : 0;
            // The test on cellsX comes before the subtraction, which would wrap an unsigned 0 to a
            // huge index.
            std::get<0>(edges[2]) += cellsX > 0 && mpTerrain->IsVertexWet(cellsX - 1, z) ? 1 : 0;
        }
        for (Uint32 x = 0; x < cellsX; ++x)
        {
            std::get<0>(edges[1]) += mpTerrain->IsVertexWet(x, 0) ? 1 : 0;
            std::get<0>(edges[3]) += cellsZ > 0 && mpTerrain->IsVertexWet(x, cellsZ - 1) ? 1 : 0;
        }
    }
    // Tuples compare by count first and direction second, so the wettest edge ends up last. Equal
    // counts go to the larger x: with no water on any edge the wind blows along +x.
    std::sort(edges.begin(), edges.end());
    const auto [count, edgeX, edgeZ] = edges.back();
    Float64 r = 0;
    // r is the sine of the turn away from the edge's direction. Draws beyond 1 are thrown away,
    // since the square root below would get a negative number. An r of 0.6 has the cosine 0.8 and
    // turns (1, 0) into (0.8, 0.6), still of length 1.
    do
        r = mRandom.Gaussian() * mWindSpread;
    while (std::abs(r) > 1.0);
    const Float64 cosine = std::sqrt(1.0 - r * r);
    s.monthEndWind.x = static_cast<Float32>(edgeX * cosine - edgeZ * r);
    s.monthEndWind.z = static_cast<Float32>(edgeX * r + edgeZ * cosine);
    s.windMonth = seasonMonth;

    const Sint32 season = GetSeason();
    // The wind jumps to the season's own only when the season changes; the message carries the new
    // season in word 2.
    if (season != s.season)
    {
        s.season = season;
        s.wind = s.seasonWind;
        _Post(kVYRMessageSeasonChange, static_cast<Uint32>(season), true);
    }
}

void cVYRWeatherSimulator::DoDailyWind(Uint32 dayNumber)
{
    Uint32 year = 0;
    Uint32 month = 0;
    Uint32 day = 0;
    cPXDate(dayNumber).GetDateParts(year, month, day);
    sState& s = mState;
    if (static_cast<Sint32>(month) != s.windMonth)
        return;
    // t is 0 on day 1 and reaches 1 on day 31, so a month of 30 days stops at 29/30.
    const Float32 t = (static_cast<Float32>(day) - 1.0f) / 30.0f;
    // The direction is blended from vectors scaled by strength, so the stronger wind weighs more,
    // while the strength is blended by itself below. Halfway from 2 along x to 4 along z the
    // direction is about (0.45, 0.89) and the strength 3.
    const Float32 ax = s.monthStartWind.strength * s.monthStartWind.x;
    const Float32 az = s.monthStartWind.strength * s.monthStartWind.z;
    const Float32 bx = s.monthEndWind.strength * s.monthEndWind.x;
    const Float32 bz = s.monthEndWind.strength * s.monthEndWind.z;
    Float32 x = ax + (bx - ax) * t;
    Float32 z = az + (bz - az) * t;
    const Float32 length = std::hypot(x, z);
    // Opposed winds can cancel out, and the direction then stays (0, 0) instead of being divided
    // by zero.
    if (length > 0)
    {
        x /= length;
        z /= length;
    }
    s.wind.x = x;
    s.wind.z = z;
    s.wind.strength =
        s.monthStartWind.strength + (s.monthEndWind.strength - s.monthStartWind.strength) * t;
}

// Temperatures move on by one share of the grid, but the moisture is redone whole, because the
// wind and the month's humidity act on all dry cells at once. Returns true when a walk over the
// grid ended in this step.
bool cVYRWeatherSimulator::DoWeeklyStep()
{
    const bool ended = _StepTemperatures();
    ComputeMoisture(0, 0, mState.width, mState.depth);
    return ended;
}

// A walk that ends in mid step restarts within the same step. With a walk of 100 cells and 30 to a
// step, the fourth step does the last 10 and then the first 20 of the next walk, and returns true.
bool cVYRWeatherSimulator::_StepTemperatures()
{
    sState& s = mState;
    bool ended = false;
    for (Sint32 left = s.cellsPerStep; left > 0;)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        if (!s.walker.Next(x, z))
        {
            s.walker.Reset(true);
            _Post(kVYRMessageWeatherCycleCompleted, 0, true);
            // A walk that gives no cell even when new would never use the counter up.
            if (ended)
                break;
            ended = true;
            continue;
        }
        // A cell off the grid is skipped but still uses up one of the step's count, so the loop
        // always moves on.
        if (x >= 0 && z >= 0 && x < s.width && z < s.depth)
            ComputeCellTemperature(x, z);
        --left;
    }
    return ended;
}

// Maps -15 to 45 degrees onto 0 to 255 at 4.25 a degree, so 15 gives 128. The clamp keeps the
// result inside a byte.
Uint8 cVYRWeatherSimulator::TemperatureByte(Float32 celsius)
{
    return static_cast<Uint8>(std::round((std::clamp(celsius, -15.0f, 45.0f) + 15.0f) * 4.25f));
}

void cVYRWeatherSimulator::ComputeCellTemperature(Sint32 x, Sint32 z)
{
    sState& s = mState;
    Float32 t = s.monthTemperature;
    // Near the sea the month's temperature is drawn toward the yearly mean: a mean of 12, a month
    // of 20 and a pull of 0.5 give 16.
    if (s.maritime[static_cast<size_t>(x)][static_cast<size_t>(z)])
        t += s.maritimePull * (s.meanTemperature - s.monthTemperature);
    if (mpTerrain)
        t -= s.coolingPerAltitude *
             mpTerrain->GetVertexAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z));
    t -= s.coolingPerWind * s.wind.strength;
    const Uint8 byte = TemperatureByte(t);
    const Sint32 r = s.blendRadius;
    // With a radius of 0 the loops below would cover no cell, so the byte is stored directly.
    if (r <= 0)
    {
        s.temperature[static_cast<size_t>(x)][static_cast<size_t>(z)] = byte;
        return;
    }
    // Each cell of the square moves halfway to the new byte: 100 and 140 give 120. The far side is
    // exclusive, so x = 10 with a radius of 2 covers 8 to 11. Squares of nearby cells overlap,
    // which makes the map depend on the order of the walk.
    for (Sint32 i = std::max(0, x - r); i < std::min(s.width, x + r); ++i)
        for (Sint32 j = std::max(0, z - r); j < std::min(s.depth, z + r); ++j)
        {
            Uint8& cell = s.temperature[static_cast<size_t>(i)][static_cast<size_t>(j)];
            cell = static_cast<Uint8>((cell + byte) / 2);
        }
}

// The order of these writes is the format. Read takes the same fields in the same order, so a
// change here needs its match there and a new version. Failure is tested once, at the end, for the
// writes together.
bool cVYRWeatherSimulator::Write(cIKWWriteStream& stream)
{
    const sState& s = mState;
    stream.WriteUint16(kVersion);
    stream.WriteSint32(s.width);
    stream.WriteSint32(s.depth);
    for (Float32 v :
         {s.cellSizeX, s.cellSizeZ, s.inverseCellX, s.inverseCellZ, s.citySizeX, s.citySizeZ})
        stream.WriteFloat32(v);
    for (Sint32 v : {s.cityCellsPerCellX, s.cityCellsPerCellZ, s.cycleDivisor, s.storedDivisor,
                     s.blendRadius, s.season})
        stream.WriteSint32(v);
    for (Float32 v :
         {s.meanTemperature, s.temperatureSwingA, s.temperatureSwingB, s.monthTemperature})
        stream.WriteFloat32(v);
    VYRWriteByteGrid(stream, s.temperature);
    VYRWriteBitGrid(stream, s.maritime);
    stream.WriteUint32(static_cast<Uint32>(s.seaRects.size()));
    for (const sSeaRect& rect : s.seaRects)
        for (Sint32 v : {rect.x0, rect.z0, rect.x1, rect.z1})
            stream.WriteSint32(v);
    VYRWriteRandomCellIterator(stream, s.walker);
    stream.WriteSint32(s.cellsPerStep);
    stream.WriteSint32(s.maritimeDistance);
    for (Float32 v : {s.maritimePull, s.coolingPerAltitude, s.coolingPerWind})
        stream.WriteFloat32(v);
    VYRWriteByteGrid(stream, s.moisture);
    VYRWriteByteGrid(stream, s.baseHumidity);
    for (Float32 v : {s.monthHumidity, s.meanHumidity, s.humiditySwingA, s.humiditySwingB,
                      s.slopeMoistureFactor, s.basinMoistureBonus, s.basinCurvatureThreshold})
        stream.WriteFloat32(v);
    stream.WriteUint32(s.storedCount);
    for (const sWind* wind : {&s.seasonWind, &s.wind, &s.monthStartWind, &s.monthEndWind})
        WeatherWriteWind(stream, *wind);
    // The generator's state is saved so that a loaded city goes on with the same sequence of
    // draws.
    const cPXRandom::sState random = mRandom.GetState();
    stream.WriteUint32(random.integerState);
    stream.WriteUint32(random.floatState);
    stream.WriteSint32(random.hasSpare);
    stream.WriteFloat64(random.spare);
    stream.WriteSint32(s.windMonth);
    return !stream.IsFailed();
}

// Fills a copy and moves it into mState after the last check, so a failed read leaves the present
// state and the random generator as they were. A version above kVersion is refused before anything
// else is read.
bool cVYRWeatherSimulator::Read(cIKWReadStream& stream)
{
    // Keeps _OnInit from making new grids over the loaded ones.
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    sState s = mState;
    stream.ReadSint32(&s.width);
    stream.ReadSint32(&s.depth);
    for (Float32* v :
         {&s.cellSizeX, &s.cellSizeZ, &s.inverseCellX, &s.inverseCellZ, &s.citySizeX, &s.citySizeZ})
        stream.ReadFloat32(v);
    for (Sint32* v : {&s.cityCellsPerCellX, &s.cityCellsPerCellZ, &s.cycleDivisor, &s.storedDivisor,
                      &s.blendRadius, &s.season})
        stream.ReadSint32(v);
    for (Float32* v :
         {&s.meanTemperature, &s.temperatureSwingA, &s.temperatureSwingB, &s.monthTemperature})
        stream.ReadFloat32(v);
    // The tuning holds the divisors at least 1; a saved one below would divide by zero.
    s.cycleDivisor = std::max(1, s.cycleDivisor);
    s.storedDivisor = std::max(1, s.storedDivisor);
    s.cityCellsPerCellX = std::max(1, s.cityCellsPerCellX);
    s.cityCellsPerCellZ = std::max(1, s.cityCellsPerCellZ);
    // A negative size is refused here, before WeatherGridFits turns it into an unsigned number.
    if (stream.IsFailed() || s.width < 0 || s.depth < 0)
        return false;
    // The copy brought the present grids along; they are emptied before the stream fills them.
    s.temperature.clear();
    s.maritime.clear();
    s.moisture.clear();
    s.baseHumidity.clear();
    VYRReadByteGrid(stream, s.temperature);
    VYRReadBitGrid(stream, s.maritime);
    Uint32 rects = 0;
    if (!VYRReadRecordCount(stream, rects, 16, "cVYRWeatherSimulator::Read"))
        return false;
    s.seaRects.clear();
    // The failure test ends the loop when the stream runs out, whatever count was read.
    for (Uint32 i = 0; i < rects && !stream.IsFailed(); ++i)
    {
        sSeaRect& rect = s.seaRects.emplace_back();
        for (Sint32* v : {&rect.x0, &rect.z0, &rect.x1, &rect.z1})
            stream.ReadSint32(v);
    }
    if (stream.IsFailed() || !VYRReadRandomCellIterator(stream, s.walker))
        return false;
    stream.ReadSint32(&s.cellsPerStep);
    stream.ReadSint32(&s.maritimeDistance);
    for (Float32* v : {&s.maritimePull, &s.coolingPerAltitude, &s.coolingPerWind})
        stream.ReadFloat32(v);
    VYRReadByteGrid(stream, s.moisture);
    VYRReadByteGrid(stream, s.baseHumidity);
    for (Float32* v : {&s.monthHumidity, &s.meanHumidity, &s.humiditySwingA, &s.humiditySwingB,
                       &s.slopeMoistureFactor, &s.basinMoistureBonus, &s.basinCurvatureThreshold})
        stream.ReadFloat32(v);
    stream.ReadUint32(&s.storedCount);
    for (sWind* wind : {&s.seasonWind, &s.wind, &s.monthStartWind, &s.monthEndWind})
        WeatherReadWind(stream, *wind);
    if (version < 2)
    {
        // Version 1's wind pairs and two grids are no longer used.
        Uint32 pairs = 0;
        if (!VYRReadRecordCount(stream, pairs, 16, "cVYRWeatherSimulator::Read"))
            return false;
        Float32 unused = 0;
        // The values are read and dropped to bring the stream to the random state that follows in
        // both versions.
        for (Uint32 i = 0; i < pairs * 4 && !stream.IsFailed(); ++i)
            stream.ReadFloat32(&unused);
        std::vector<std::vector<Uint8>> dropped;
        VYRReadByteGrid(stream, dropped);
        VYRReadByteGrid(stream, dropped);
    }
    cPXRandom::sState random;
    stream.ReadUint32(&random.integerState);
    stream.ReadUint32(&random.floatState);
    stream.ReadSint32(&random.hasSpare);
    stream.ReadFloat64(&random.spare);
    stream.ReadSint32(&s.windMonth);
    if (stream.IsFailed())
        return false;
    // The saved size bounds every grid index.
    if (!WeatherGridFits(s.temperature, s.width, s.depth) ||
        !WeatherGridFits(s.maritime, s.width, s.depth) ||
        !WeatherGridFits(s.moisture, s.width, s.depth) ||
        !WeatherGridFits(s.baseHumidity, s.width, s.depth))
    {
        KWLogError("Error: cVYRWeatherSimulator::Read : Grid of another size (%08x)\n",
                   static_cast<Uint32>(s.width));
        return false;
    }
    mState = std::move(s);
    mRandom.SetState(random);
    return true;
}
