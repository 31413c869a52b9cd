/*
 * Builds a small world in memory for lighting tests and wires it into process-wide state. SetUp
 * resets the global tunables, installs the framework and message server, joins terrain and weather
 * to the city, and publishes the application last; TearDown undoes this, starting with the
 * lighting manager. Tests change heights or settings, then use Deliver to hand the manager a
 * message. The effects are read back from recorders: rectangles on the terrain and its view,
 * message types and levels in the log.
 */
#pragma once

// A lighting manager over a small terrain of its own, with the application, the render settings,
// a weather simulator and the message server in place. Messages the lighting sends or posts are
// logged.

#include "app/VYRAppMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "render/cIVYRLightingManager.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/settings/cVYRRenderSettings.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/TerrainViewStandIn.h"
#include "tests/simulation/WeatherSimulatorDefaults.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

// Cells x cells of 16 units; heights per vertex, (cells + 1) to a row of z.
class cLightTerrain : public cStartTerrain
{
public:
    // Eight cells a side make 9 x 9 = 81 vertices, as a row has one vertex more than it has cells.
    explicit cLightTerrain(Uint32 cellCount = 8)
        : cells(cellCount), heights((cellCount + 1) * (cellCount + 1), 0.0f)
    {
    }
    bool IsInitialized() const override { return true; }
    Float32 GetCellSize() const override { return 16.0f; }
    Uint32 GetCellCountX() const override { return cells; }
    Uint32 GetCellCountZ() const override { return cells; }
    // Both ends of the rectangle are included, because it counts vertices: left 0 and right 8 copy
    // nine heights a row. The strides count floats, not bytes, and vertices off the grid are
    // written as 0.
    void CopyAltitudes(const KWRect& rect, Float32* out, Uint32 rowStride,
                       Uint32 elementStride) const override
    {
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            for (Sint32 x = rect.left; x <= rect.right; ++x)
                out[(z - rect.top) * rowStride + (x - rect.left) * elementStride] = At(x, z);
    }
    // Reads one vertex without blending: the cast cuts the fraction off, so x = 31 gives 1.94 and
    // vertex 1.
    Float32 GetAltitude(Float32 x, Float32 z) const override
    {
        return At(static_cast<Sint32>(x / 16.0f), static_cast<Sint32>(z / 16.0f));
    }
    // Straight up whatever the heights are, so raising a vertex does not tilt the normals reported
    // here.
    void GetSmoothNormal(Float32, Float32, Float32 (&out)[3]) const override
    {
        out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f;
    }
    Float32 At(Sint32 x, Sint32 z) const
    {
        const Sint32 n = static_cast<Sint32>(cells);
        if (x < 0 || z < 0 || x > n || z > n)
            return 0.0f;
        return heights[static_cast<size_t>(z * (n + 1) + x)];
    }
    // x and z must lie within 0 to cells. Nothing is announced here, so a test delivers
    // kVYRMessageTerrainHeightsChanged or starts the lighting afterwards.
    void Set(Sint32 x, Sint32 z, Float32 h) { heights[z * (cells + 1) + x] = h; }
    // What the lighting asks of the terrain after a sweep: redraws (only the rectangles that
    // carry no height or water change), and second updates.
    void NotifyChanged(bool heightsChanged, bool waterChanged, const KWRect* rect, Uint32) override
    {
        if (rect && !heightsChanged && !waterChanged)
            redrawn.push_back(LightRect(*rect));
    }
    void UpdateVertexLighting(const KWRect& rect) override { updated.push_back(LightRect(rect)); }
    static std::array<Sint32, 4> LightRect(const KWRect& r)
    {
        return {r.left, r.top, r.right, r.bottom};
    }

    Uint32 cells;
    std::vector<Float32> heights;
    std::vector<std::array<Sint32, 4>> redrawn;
    std::vector<std::array<Sint32, 4>> updated;
};

// The terrain's view, keeping the rectangles whose light colours it was asked to make again.
class cLightTerrainView : public cPlaneTerrainView
{
public:
    void InvalidateLighting(const KWRect* rect) override
    {
        // Null is logged as four times -1, which no rectangle on the grid equals, so such a
        // request stays visible.
        relit.push_back(rect ? cLightTerrain::LightRect(*rect)
                             : std::array<Sint32, 4>{-1, -1, -1, -1});
    }
    std::vector<std::array<Sint32, 4>> relit;
};

class cLightWeather : public cWeatherSimulatorDefaults
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRWeatherSimulatorIID)
            return false;
        *out = static_cast<cIVYRWeatherSimulator*>(this);
        return true;
    }
    // The weather is a plain member of the fixture, so the counts are constant and Release never
    // deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Sint32 GetSeason() const override { return 0; }
    Sint32 GetSeasonMonth() const override { return month; }
    Sint32 GetMoistureLevelAt(Float32, Float32) const override { return 0; }
    Sint32 month = 1;
};

class cLightCity : public cStartCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemWeatherSimulator ? weather : cStartCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* weather = nullptr;
};

class cLightMessageLog : public cKWRefCountOf<cIKWMessageTarget>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool DoMessage(cIKWMessage* message) override
    {
        types.push_back(message->GetType());
        if (message->GetType() == kVYRMessageLightLevelChanged)
        {
            // The two levels travel as the bit patterns of floats in data words 1 and 2. Copying
            // the bytes restores them; converting the integers would give huge numbers instead.
            const Uint32 words[2] = {message->GetData(1), message->GetData(2)};
            std::memcpy(&dayLevel, &words[0], 4);
            std::memcpy(&nightLevel, &words[1], 4);
        }
        return true;
    }
    std::vector<Uint32> types;
    Float32 dayLevel = -1.0f;
    Float32 nightLevel = -1.0f;
};

// SetUp and TearDown both walk this list, so a type added here is registered and removed in step.
constexpr Uint32 kLightLoggedTypes[] = {kVYRMessageDayBegins, kVYRMessageNightBegins,
                                        kVYRMessageLightLevelChanged};

class LightingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tunables are global, so without the reset values set by another test would reach
        // this one.
        VYRLightingTunables() = {};
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(server);
        server->Init();
        for (Uint32 type : kLightLoggedTypes)
            server->AddTarget(&log, type);
        city.terrain = &terrain;
        city.weather = &weather;
        app.city = &city;
        app.settings = &settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
    }
    void TearDown() override
    {
        // A test may have shut the manager down already or never started it. This comes first,
        // while server, terrain and application are still in place.
        if (lighting->IsInitialised())
            lighting->Shutdown();
        lighting.Reset();
        KWSetApplication(nullptr);
        for (Uint32 type : kLightLoggedTypes)
            server->RemoveTarget(&log, type);
        server->Shutdown();
        frameWork.RemoveSystemService(server);
        KWSetFrameWork(nullptr);
        VYRLightingTunables() = {};
    }
    // Calls DoMessage directly, past the server, so the manager has handled the message when this
    // returns.
    void Deliver(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0)
    {
        cKWRefPtr<cKWMessage> message{new cKWMessage()};
        message->SetType(type);
        message->SetData(1, word1);
        message->SetData(2, word2);
        EXPECT_TRUE(lighting->DoMessage(message));
    }
    // Init, then the terrain taken as the application's services start.
    void Start()
    {
        // ASSERT_TRUE leaves Start only: if Init fails, the message is not delivered, but the
        // calling test runs on.
        ASSERT_TRUE(lighting->Init());
        Deliver(kVYRMessagePostAppServicesInit);
    }
    // The vertex's element in the lighting's grids.
    size_t Element(Sint32 ix, Sint32 iz) const
    {
        Sint32 sx, sz, base;
        lighting->GetGridStrides(sx, sz, base);
        return static_cast<size_t>(sx * ix + sz * iz + base);
    }
    Float32 ShadowAt(Sint32 ix, Sint32 iz) const
    {
        return lighting->GetShadowHeights()[Element(ix, iz)];
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> server{new cKWMessageServer()};
    cLightMessageLog log;
    cLightTerrain terrain;
    cLightWeather weather;
    cLightCity city;
    cVYRRenderSettings settings;
    cStartApp app;
    cKWRefPtr<cVYRLightingManager> lighting{new cVYRLightingManager()};
};
