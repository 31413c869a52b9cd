// The ambience filters, made through the audio module's class table and asked about a small
// city: real lots on a lot map, the real zone manager, occupants with their own groups.

#include "audio/ambience/cIVYRAudioFilter.h"
#include "audio/ambience/cVYRAudioFilters.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cVYRLotConfiguration.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/audio/AmbienceFixture.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr Uint32 kOccupantGroup4002 = 0xca5a6a5f;
constexpr Uint32 kOccupantGroup4002Not4005 = 0x6a401bba;

// Counts the group questions, which are what an occupant filter's evaluation costs.
class cCountingOccupant : public cTestOccupant
{
public:
    using cTestOccupant::cTestOccupant;
    bool IsInGroup(Uint32 group) const override
    {
        ++asks;
        return cTestOccupant::IsInGroup(group);
    }
    mutable int asks = 0;
};

// Counts the cells the lot map is asked about.
class cCountingLotMap : public cFakeLotMap
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const override
    {
        ++asks;
        return cFakeLotMap::GetLot(x, z, anchorOnly);
    }
    mutable int asks = 0;
};

Uint32 ClassIdNamed(const char* name)
{
    std::size_t count = 0;
    const sVYRAudioFilterClass* classes = VYRAudioFilterClasses(count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(classes[i].name, name) == 0)
            return classes[i].classId;
    ADD_FAILURE() << "no filter class " << name;
    return 0;
}

class AmbienceFilterTest : public cZoneTest
{
protected:
    void TearDown() override
    {
        VYRSetCurrentViewTransform(nullptr);
        cZoneTest::TearDown();
    }
    // A new filter of the class, in the interface of its kind.
    template <typename tKind>
    cKWRefPtr<tKind> Make(Uint32 classId, Uint32 kindIID)
    {
        cKWRefPtr<cIVYRAudioFilter> filter;
        EXPECT_TRUE(GetAudioModuleDirector()->GetClassObject(classId, kVYRAudioFilterIID,
                                                             filter.AsPPVoid()))
            << std::hex << classId;
        cKWRefPtr<tKind> kind;
        if (filter)
            EXPECT_TRUE(filter->QueryInterface(kindIID, kind.AsPPVoid())) << std::hex << classId;
        return kind;
    }
    cKWRefPtr<cIVYRAudioCellFilter> Cell(const char* name)
    {
        return Make<cIVYRAudioCellFilter>(ClassIdNamed(name), kVYRAudioCellFilterIID);
    }
    cKWRefPtr<cIVYRAudioOccupantFilter> Occupant(const char* name)
    {
        return Make<cIVYRAudioOccupantFilter>(ClassIdNamed(name), kVYRAudioOccupantFilterIID);
    }
    cKWRefPtr<cIVYRAudioConditionFilter> Condition(const char* name)
    {
        return Make<cIVYRAudioConditionFilter>(ClassIdNamed(name), kVYRAudioConditionFilterIID);
    }
    // A one-cell lot at (x, z) of the map.
    cIVYRLot* Lot(Sint32 x, Sint32 z, Uint8 state, Uint8 wealth, Uint8 condition)
    {
        cIVYRLot* lot = nullptr;
        lotMap.PlaceLot(x, z, 1, 1, 0, &lot, true, true);
        lot->SetState(state, wealth, 0);
        lot->SetCondition(condition);
        lot->Release();
        return lot;
    }
};

TEST_F(AmbienceFilterTest, EveryClassAnswersTheCommonIdAndItsKindOnly)
{
    const Uint32 kinds[] = {kVYRAudioConditionFilterIID, kVYRAudioOccupantFilterIID,
                            kVYRAudioCellFilterIID};
    std::size_t count = 0;
    const sVYRAudioFilterClass* classes = VYRAudioFilterClasses(count);
    std::set<Uint32> seen;
    Uint32 lastKind = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(classes[i].name);
        EXPECT_TRUE(seen.insert(classes[i].classId).second);
        cKWRefPtr<cIVYRAudioFilter> filter;
        ASSERT_TRUE(GetAudioModuleDirector()->GetClassObject(classes[i].classId, kVYRAudioFilterIID,
                                                             filter.AsPPVoid()));
        EXPECT_TRUE(filter->Init());
        Uint32 answered = 0;
        Uint32 kindIndex = 0;
        for (Uint32 k = 0; k < 3; ++k)
        {
            cKWRefPtr<cIKWUnknown> face;
            if (filter->QueryInterface(kinds[k], face.AsPPVoid()))
            {
                ++answered;
                kindIndex = k;
            }
        }
        EXPECT_EQ(answered, 1u);
        // Conditions first, then occupant filters, then cell filters.
        EXPECT_GE(kindIndex, lastKind);
        lastKind = kindIndex;
        void* out = &out;
        EXPECT_FALSE(filter->QueryInterface(1, &out));
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(filter->Shutdown());
    }
    EXPECT_EQ(lastKind, 2u);
    // The manager's own filter and the thirty of one shape are occupant filters.
    EXPECT_TRUE(Occupant("cVYRAudioFilterOccupantIndustry"));
    EXPECT_EQ(ClassIdNamed("cVYRAudioFilterOccupantIndustry"),
              kVYRAudioFilterOccupantIndustryClassID);
    EXPECT_TRUE(Occupant("cVYRAudioFilterOccupantPowered"));
}

TEST_F(AmbienceFilterTest, ConditionsReadTheViewAndAreFalseWithoutTheirSource)
{
    ClearCitySubsystemCache();
    EXPECT_TRUE(Condition("cVYRAudioFilterAlways")->Evaluate());
    for (const char* name :
         {"cVYRAudioFilterFullLight", "cVYRAudioFilterLowLight", "cVYRAudioFilterZoom0",
          "cVYRAudioFilterViewLevel1", "cVYRAudioFilterGamePaused", "cVYRAudioFilterGameSpeed0",
          "cVYRAudioFilterPlayerDriving"})
        EXPECT_FALSE(Condition(name)->Evaluate()) << name;

    cVYRViewTransform view;
    view.zoomIndex = 3;
    VYRSetCurrentViewTransform(&view);
    EXPECT_TRUE(Condition("cVYRAudioFilterZoom3")->Evaluate());
    EXPECT_FALSE(Condition("cVYRAudioFilterZoom4")->Evaluate());
    CacheCitySubsystems();
    simulator.paused = true;
    EXPECT_TRUE(Condition("cVYRAudioFilterGamePaused")->Evaluate());
    EXPECT_TRUE(Condition("cVYRAudioFilterGameSpeed0")->Evaluate());
    EXPECT_FALSE(Condition("cVYRAudioFilterGameSpeed1")->Evaluate());
}

TEST_F(AmbienceFilterTest, GroupFiltersTestTheirGroups)
{
    const struct
    {
        const char* filter;
        std::vector<Uint32> groups;
        bool passes;
    } cases[] = {
        {"cVYRAudioFilterOccupantGroup4002", {0x4002, 0x4005}, true},
        {"cVYRAudioFilterOccupantGroup4002Not4005", {0x4002, 0x4005}, false},
        {"cVYRAudioFilterOccupantGroup4002Not4005", {0x4002}, true},
        {"cVYRAudioFilterOccupantGroup4005", {0x4005}, true},
        {"cVYRAudioFilterOccupantGroup4202", {0x4211}, true},
        {"cVYRAudioFilterOccupantGroup4202", {0x4228}, true},
        {"cVYRAudioFilterOccupantGroup4200", {0x420f}, true},
        {"cVYRAudioFilterOccupantGroup4224", {0x4225}, true},
        {"cVYRAudioFilterOccupantGroup420A", {0x420b}, false},
        {"cVYRAudioFilterOccupantBuilding", {0x4002}, false},
        {"cVYRAudioFilterOccupantGreenery", {}, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        for (Uint32 group : c.groups)
            occupant->AddToGroup(group);
        EXPECT_EQ(Occupant(c.filter)->Evaluate(occupant), c.passes) << c.filter;
    }
    cKWRefPtr<cTestOccupant> flora(new cTestOccupant());
    flora->answers.insert(kVYRFloraOccupantIID);
    EXPECT_TRUE(Occupant("cVYRAudioFilterOccupantGreenery")->Evaluate(flora));
}

TEST_F(AmbienceFilterTest, OneFilterObjectAsksOnceForTheSameOccupantInARow)
{
    cKWRefPtr<cCountingOccupant> first(new cCountingOccupant());
    cKWRefPtr<cCountingOccupant> second(new cCountingOccupant());
    first->AddToGroup(0x4002);
    cKWRefPtr<cIVYRAudioOccupantFilter> filter =
        Make<cIVYRAudioOccupantFilter>(kOccupantGroup4002, kVYRAudioOccupantFilterIID);
    // Two layers sharing the object ask about the same occupant.
    EXPECT_TRUE(filter->Evaluate(first));
    EXPECT_TRUE(filter->Evaluate(first));
    EXPECT_EQ(first->asks, 1);
    EXPECT_FALSE(filter->Evaluate(second));
    EXPECT_TRUE(filter->Evaluate(first));
    EXPECT_EQ(first->asks, 2);
    // The kept answer stands until another occupant comes, even when the occupant changed.
    cKWRefPtr<cIVYRAudioOccupantFilter> both =
        Make<cIVYRAudioOccupantFilter>(kOccupantGroup4002Not4005, kVYRAudioOccupantFilterIID);
    EXPECT_TRUE(both->Evaluate(first));
    first->AddToGroup(0x4005);
    EXPECT_TRUE(both->Evaluate(first));
    EXPECT_FALSE(both->Evaluate(second));
    EXPECT_FALSE(both->Evaluate(first));
}

TEST_F(AmbienceFilterTest, CellFiltersKeepTheLastCellAndStartAtMinusOne)
{
    cCountingLotMap counting;
    testCity->subsystems[kVYRSubsystemLotManager] = &counting;
    CacheCitySubsystems();
    cIVYRLot* lot = nullptr;
    counting.PlaceLot(2, 3, 1, 1, 0, &lot, true, true);
    lot->SetCondition(4);
    lot->Release();
    cKWRefPtr<cIVYRAudioCellFilter> abandoned = Cell("cVYRAudioFilterCellLotAbandoned");
    EXPECT_FALSE(abandoned->Evaluate(-1, -1));
    EXPECT_EQ(counting.asks, 0);
    EXPECT_TRUE(abandoned->Evaluate(2, 3));
    EXPECT_TRUE(abandoned->Evaluate(2, 3));
    EXPECT_EQ(counting.asks, 1);
    EXPECT_FALSE(abandoned->Evaluate(3, 2));
    EXPECT_EQ(counting.asks, 2);
    testCity->subsystems[kVYRSubsystemLotManager] = &lotMap;
    CacheCitySubsystems();
}

TEST_F(AmbienceFilterTest, ParcelFiltersReadTheLotOnTheCell)
{
    Lot(1, 1, 2, 1, 0); // constructing, low wealth
    Lot(2, 1, 3, 2, 2); // occupied, medium, distressed
    Lot(3, 1, 3, 3, 6); // occupied, high, scorched
    Lot(4, 1, 4, 1, 4); // vacant, abandoned
    const struct
    {
        const char* filter;
        Sint32 x;
        bool passes;
    } cases[] = {
        {"cVYRAudioFilterCellLotConstructing", 1, true},
        {"cVYRAudioFilterCellLotConstructing", 2, false},
        {"cVYRAudioFilterCellLowWealth", 1, true},
        {"cVYRAudioFilterCellMediumWealth", 2, true},
        {"cVYRAudioFilterCellHighWealth", 3, true},
        {"cVYRAudioFilterCellHighWealth", 2, false},
        {"cVYRAudioFilterCellLotDistressed", 2, true},
        {"cVYRAudioFilterCellLotDistressed", 3, true},
        {"cVYRAudioFilterCellLotDistressed", 4, false},
        {"cVYRAudioFilterCellLotAbandoned", 4, true},
        {"cVYRAudioFilterCellLotAbandoned", 9, false}, // no lot
        {"cVYRAudioFilterCellLotBuilding", 2, false},
        {"cVYRAudioFilterCellLotStageLow", 2, false}, // no configuration
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cell(c.filter)->Evaluate(c.x, 1), c.passes) << c.filter << " at " << c.x;
}

TEST_F(AmbienceFilterTest, OccupantParcelTestsUseTheFirstCellInsideTheCity)
{
    Lot(5, 5, 3, 1, 3);
    cIVYRLot* outside = Lot(60, 5, 3, 1, 3);
    lotMap.answers[{-1, 5}] = outside;
    lotMap.answers[{70, 5}] = outside;
    const struct
    {
        Float32 x;
        bool distressed;
    } cases[] = {{5 * 16.0f, true}, {-16.0f, false}, {70 * 16.0f, false}};
    for (const auto& c : cases)
    {
        // A box reaching over two cells: its first corner decides.
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(c.x, 80.0f, c.x + 32.0f, 96.0f));
        EXPECT_EQ(Occupant("cVYRAudioFilterOccupantLotDistressed")->Evaluate(occupant),
                  c.distressed)
            << c.x;
    }
}

TEST_F(AmbienceFilterTest, ZoneFiltersReadTheZoneManager)
{
    ASSERT_TRUE(Zone({2, 2, 3, 3}, 8));
    const struct
    {
        const char* filter;
        Sint32 x;
        bool passes;
    } cases[] = {
        {"cVYRAudioFilterCellIndustrialZone", 2, true},
        {"cVYRAudioFilterCellResidentialZone", 2, false},
        {"cVYRAudioFilterCellUnzoned", 2, false},
        {"cVYRAudioFilterCellUnzoned", 10, true},
        {"cVYRAudioFilterCellIndustrialZone", 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cell(c.filter)->Evaluate(c.x, 2), c.passes) << c.filter << " at " << c.x;
}

// Parcels whose configurations carry their stage byte in an exemplar: the filters compare the
// number, so an industrial stage 2 is both Low and High.
TEST_F(AmbienceFilterTest, StageFiltersCompareTheConfigurationsStageNumber)
{
    cExemplarServices resources(frameWork);
    ASSERT_TRUE(Zone({20, 8, 29, 8}, 8));
    const struct
    {
        Sint32 x;
        Uint8 stage;
        bool low, mid, high;
    } cases[] = {
        {10, 0, true, false, false}, {11, 5, false, true, false}, {12, 9, false, false, true},
        {20, 1, true, true, false},  {21, 2, true, false, true},  {22, 4, false, true, true},
    };
    std::vector<cKWRefPtr<cVYRLotConfiguration>> configurations;
    for (const auto& c : cases)
    {
        const cKWPersistResourceKey key{kKWExemplarType, 0x1000, 0x500u + c.stage};
        resources.segment->Put(key,
                               TextBytes(LayerExemplar("0x88edc789:{\"Version\"}=Uint8:0:{2}\r\n"
                                                       "0x88edc790:{\"Size\"}=Uint8:2:{1,1}\r\n"
                                                       "0x89136440:{\"Stage\"}=Uint8:0:{" +
                                                           std::to_string(c.stage) + "}\r\n",
                                                       3)));
        cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
        ASSERT_TRUE(configuration->Load(key, 3)) << c.x;
        cIVYRLot* lot = Lot(c.x, 8, 3, 1, 0);
        lot->SetLotConfiguration(configuration);
        lot->RefreshZoneType();
        configurations.push_back(configuration);
    }
    for (const auto& c : cases)
    {
        EXPECT_EQ(Cell("cVYRAudioFilterCellLotStageLow")->Evaluate(c.x, 8), c.low) << c.x;
        EXPECT_EQ(Cell("cVYRAudioFilterCellLotStageMid")->Evaluate(c.x, 8), c.mid) << c.x;
        EXPECT_EQ(Cell("cVYRAudioFilterCellLotStageHigh")->Evaluate(c.x, 8), c.high) << c.x;
    }
}

TEST(AmbienceLotStage, IndustrialParcelsMaySatisfyTwoBands)
{
    const struct
    {
        Sint32 stage;
        bool industrial;
        bool low, mid, high;
    } cases[] = {
        {0, false, true, false, false}, {2, false, true, false, false},
        {3, false, false, true, false}, {6, false, false, true, false},
        {7, false, false, false, true}, {0, true, true, false, false},
        {1, true, true, true, false},   {2, true, true, false, true},
        {4, true, false, true, true},   {8, true, false, false, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VYRAudioLotStageMatches(kVYRAudioLotStageLow, c.stage, c.industrial), c.low)
            << c.stage << " " << c.industrial;
        EXPECT_EQ(VYRAudioLotStageMatches(kVYRAudioLotStageMid, c.stage, c.industrial), c.mid)
            << c.stage << " " << c.industrial;
        EXPECT_EQ(VYRAudioLotStageMatches(kVYRAudioLotStageHigh, c.stage, c.industrial), c.high)
            << c.stage << " " << c.industrial;
    }
}
} // namespace
