#include "city/cVYRFloraType.h"
#include "gameui/tools/cVYRFloraBrushTool.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/ui/SoundSystemStandIn.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{

using Brush = cVYRFloraBrushTool;
constexpr Uint32 kTree = 0x7a4a0101;
constexpr Sint64 kPrice = 11;

class cHeardFloraBrushTool final : public cVYRFloraBrushTool
{
public:
    cHeardFloraBrushTool() : cVYRFloraBrushTool(kTree) {}
    // Keeps the tool's own sounds, in these tests the error sound. The sounds of planting go to
    // the sound service and land in cFloraSoundLog.
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

// Flora that knows one priced type and refuses to grow beyond the limit.
class cPricedFlora final : public cFakeFlora
{
public:
    cPricedFlora()
    {
        type = new cVYRFloraType();
        type->typeId = kTree;
        type->extraValue = kPrice;
    }
    ~cPricedFlora() override { type->Release(); }
    cVYRFloraType* GetFloraType(Uint32 id) const override { return id == kTree ? type : nullptr; }
    // Refuses with null any place whose x is beyond the limit: 300 is refused at the usual 200,
    // and a limit of -1 refuses every place from x = 0 on.
    cIVYROccupant* PlaceFlora(Uint32 id, Float32 (&at)[3], bool force) override
    {
        asked.push_back({at[0], at[2]});
        return at[0] > limit ? nullptr : cFakeFlora::PlaceFlora(id, at, force);
    }
    cVYRFloraType* type = nullptr;
    Float32 limit = 200.0f;
    std::vector<std::pair<Float32, Float32>> asked;
};

// Water stands at the listed vertices.
class cFloraWetTerrain final : public cFakeTerrain
{
public:
    Float32 GetVertexWaterDepth(Uint32 x, Uint32 z) const override
    {
        return wetVertices.count({x, z}) ? 2.0f : 0.0f;
    }
    std::set<std::pair<Uint32, Uint32>> wetVertices;
};

class cFloraAuraLog final : public cStandIn<cIVYRAuraSimulator>
{
public:
    void AddTransientEffectOfKind(Float32 x, Float32 z, Uint32 kind) override
    {
        events.push_back({x, z, Float32(kind)});
    }
    Sint8 GetAuraAtCell(Sint32, Sint32) override { return 0; }
    void AddTransientEffect(Float32, Float32, Float32, Float32) override {}
    Sint8 GetCityAura() override { return 0; }
    Sint8 GetHighestAura(Sint32*, Sint32*) override { return 0; }
    Sint8 GetLowestAura(Sint32*, Sint32*) override { return 0; }
    void EndStrike(Uint32) override {}
    cIVYRZurGridSint8* GetAuraGrid() override { return nullptr; }
    cIVYRZurGridSint8* GetTransientGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return nullptr; }
    std::vector<std::vector<Float32>> events;
};

class cFloraSoundLog final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 id, Uint32 a, Uint32 b, Uint32 c, Uint32 d) override
    {
        // Events with id 1 are answered like the others but not kept, so positions and counts in
        // posted go by the remaining ids. Each entry is the id followed by its four data words.
        if (id != 1)
            posted.push_back({id, a, b, c, d});
        return true;
    }
    std::vector<std::vector<Uint32>> posted;
};

class FloraBrushTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        testCity->subsystems[kVYRSubsystemFloraSimulator] = &priced;
        testCity->subsystems[kVYRSubsystemTerrain] = &wet;
        testCity->subsystems[kVYRSubsystemAuraSimulator] = &auras;
        CacheCitySubsystems();
        frameWork.AddSystemService(sounds);
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        frameWork.RemoveSystemService(sounds);
        priced.planted.clear();
        testCity->subsystems[kVYRSubsystemFloraSimulator] = &flora;
        testCity->subsystems[kVYRSubsystemTerrain] = &terrain;
        testCity->subsystems[kVYRSubsystemAuraSimulator] = nullptr;
        CacheCitySubsystems();
        cToolCityTest::TearDown();
    }
    cHeardFloraBrushTool& Start()
    {
        tool = new cHeardFloraBrushTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    std::vector<Uint32> LabelAmounts() const
    {
        std::vector<Uint32> out;
        for (const auto& label : view.labels)
            out.push_back(label.amount);
        return out;
    }

    cPricedFlora priced;
    cFloraWetTerrain wet;
    cFloraAuraLog auras;
    cKWRefPtr<cFloraSoundLog> sounds{new cFloraSoundLog()};
    cKWRefPtr<cHeardFloraBrushTool> tool;
};

TEST_F(FloraBrushTool, StrokesPlantWhatTheFundsPayForAndShowTheirTotal)
{
    struct sPoint
    {
        Sint32 x, y;
    };
    const Uint32 err = Brush::kErrorSound;
    const struct
    {
        const char* name;
        Sint64 funds;
        std::vector<sPoint> moves;
        size_t planted;
        // What the label showed after the price shown at Init.
        std::vector<Uint32> amounts;
        // True where the stroke planted something: the label stays frozen on the total. Otherwise
        // no freeze is recorded and the label goes back to the price of 11.
        bool frozenAfter;
        // With funds of 11 the press takes all, and each of the two moves sounds the error. When
        // the press itself cannot be paid, the move after it stays silent, so one error is heard.
        std::vector<Uint32> heard;
    } cases[] = {
        {"three plants, three prices", 1000, {{24, 8}, {40, 8}}, 3, {11, 22, 33}, true, {}},
        {"funds equal to the price plant once",
         kPrice,
         {{24, 8}, {40, 8}},
         1,
         {11},
         true,
         {err, err}},
        {"too poor at the press", kPrice - 1, {{24, 8}}, 0, {}, false, {err}},
        {"moves off the terrain plant nothing", 1000, {{-3, -3}, {-9, 4}}, 1, {11}, true, {}},
        {"a refused plant on dry land costs and sounds nothing",
         1000,
         {{300, 8}},
         1,
         {11},
         true,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        money.funds = c.funds;
        view.labels.clear();
        view.freezes.clear();
        priced.planted.clear();
        cHeardFloraBrushTool& brush = Start();
        // Init shows the price by itself. Clearing the labels afterwards makes the amounts below
        // start with the press.
        ASSERT_EQ(LabelAmounts(), std::vector<Uint32>{Uint32(kPrice)});
        view.labels.clear();
        EXPECT_TRUE(brush.OnMouseDown(8, 8, 0));
        EXPECT_TRUE(brush.IsPainting());
        for (const sPoint& p : c.moves)
            EXPECT_TRUE(brush.OnMouseMove(p.x, p.y, Brush::kFlagLeftButton));
        // The release plants nothing: in the case of moves off the terrain it comes at x = 40, and
        // the count stays at the one plant of the press.
        EXPECT_TRUE(brush.OnMouseUp(40, 8, 0));
        EXPECT_FALSE(brush.IsPainting());
        EXPECT_EQ(priced.planted.size(), c.planted);
        EXPECT_EQ(money.funds, c.funds - Sint64(c.planted) * kPrice);
        std::vector<Uint32> expected = c.amounts;
        if (!c.frozenAfter)
            expected.push_back(Uint32(kPrice));
        EXPECT_EQ(LabelAmounts(), expected);
        EXPECT_EQ(view.freezes, c.frozenAfter ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(brush.heard, c.heard);
        EXPECT_EQ(auras.events.size(), c.planted);
        // The release ends the stroke's sum and its shortage of funds, also where the moves could
        // not be paid.
        EXPECT_EQ(brush.GetStrokeTotal(), 0);
        EXPECT_FALSE(brush.IsOutOfMoney());
        tool->Shutdown();
        tool.Reset();
        auras.events.clear();
        sounds->posted.clear();
    }
}

TEST_F(FloraBrushTool, ARefusalOnWaterSoundsByTheCellsLowerCorner)
{
    // Pixel x is world x: 31 lies in cell 1 (31 x 0.0625 = 1.94), whose lower corner is vertex 1.
    priced.limit = -1.0f;
    // Only vertex (1, 0) is wet. Pixel 32 is in cell 2 (32 x 0.0625 = 2) with the dry corner 2,
    // and 15 in cell 0 (0.94), whose lower corner is dry although its upper one is the wet vertex.
    wet.wetVertices = {{1, 0}};
    const struct
    {
        const char* name;
        Sint32 x;
        bool heard;
    } cases[] = {
        {"the corner under water", 31, true},
        {"the next cell's corner is dry", 32, false},
        {"the cell before is dry", 15, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cHeardFloraBrushTool& brush = Start();
        brush.OnMouseDown(c.x, 5, 0);
        brush.OnMouseUp(c.x, 5, 0);
        EXPECT_TRUE(priced.planted.empty());
        EXPECT_EQ(brush.heard,
                  c.heard ? std::vector<Uint32>{Brush::kErrorSound} : std::vector<Uint32>{});
        tool->Shutdown();
        tool.Reset();
    }
}

TEST_F(FloraBrushTool, EachPlantSoundsAtItsPlaceWithANewHandleAndStirsTheAura)
{
    money.funds = 1000;
    cHeardFloraBrushTool& brush = Start();
    brush.OnMouseDown(31, 8, 0);
    brush.OnMouseMove(47, 100, Brush::kFlagLeftButton);
    brush.OnMouseUp(47, 100, 0);
    // Each plant posts two events, a start and a place, so the second plant begins at index 2. The
    // start carries its handle at index 2 of the entry, the place at index 1, before x, 0 and z.
    ASSERT_EQ(sounds->posted.size(), 4u);
    const Uint32 first = sounds->posted[0][2];
    const Uint32 second = sounds->posted[2][2];
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(sounds->posted[0],
              (std::vector<Uint32>{Brush::kSoundStart, Brush::kPlantSound, first, 0, 0}));
    EXPECT_EQ(sounds->posted[1], (std::vector<Uint32>{Brush::kSoundPlace, first, 31, 0, 8}));
    EXPECT_EQ(sounds->posted[3], (std::vector<Uint32>{Brush::kSoundPlace, second, 47, 0, 100}));
    ASSERT_EQ(auras.events.size(), 2u);
    EXPECT_EQ(auras.events[1], (std::vector<Float32>{47, 100, Float32(Brush::kNewPlantAura)}));
    // Shutting down leaves the stroke's cost on show as spent.
    view.freezes.clear();
    // The list was emptied after the release, so the freeze found here is the one made by
    // Shutdown. TearDown shuts the tool down a second time.
    tool->Shutdown();
    EXPECT_EQ(view.freezes, std::vector<bool>{true});
}

} // namespace
