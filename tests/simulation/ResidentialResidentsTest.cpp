/*
 * Gives the residential simulator a starting month, runs its pass and checks the residents,
 * quotients, ages, age histogram, posted history and buzzards that come out. Last month's state
 * goes into the simulator's own grids, this month's head counts into the developers' grids of the
 * fixture, and the pass works on the difference between the two. Tuning is written before
 * Residential() creates the simulator, cells only after it, because the grids belong to the
 * simulator. Inputs such as 51 and 81 allow for the point of EQ and HQ that a pass takes off, so
 * that the expected figures come out round.
 */
#include "tests/simulation/ResidentialFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// The helpers here take grid cells and count wealth from 0, while the simulator's queries take
// city cells. A grid cell spans 4 x 4 city cells: grid cell (2, 3) covers city cells (8, 12) to
// (11, 15).
class ResidentialResidents : public cResidentialTest
{
protected:
    // The cell's residents, quotients and age as last month's pass left them.
    void Cell(Uint32 w, Sint32 x, Sint32 z, Uint16 residents, Float32 eq, Float32 hq, Uint8 age)
    {
        // This is the count before the pass. SetResidents() gives the count now, and a test needs
        // both: equal counts mean no newcomers, and leaving the second at 0 empties the cell.
        residential->GetResidentGrid(w)->SetCellValue(x, z, residents);
        residential->GetQuotientGrid(true, w)->SetCellValue(x, z, eq);
        residential->GetQuotientGrid(false, w)->SetCellValue(x, z, hq);
        // The three wealths share one age grid, so a second call for the same cell with another
        // wealth overwrites the age set by the first.
        residential->GetAgeGrid()->SetCellValue(x, z, age);
    }
    Float32 EQ(Uint32 w, Sint32 x, Sint32 z) const
    {
        return residential->GetQuotientGrid(true, w)->GetCellValue(x, z);
    }
    Float32 HQ(Uint32 w, Sint32 x, Sint32 z) const
    {
        return residential->GetQuotientGrid(false, w)->GetCellValue(x, z);
    }
    Uint8 Age(Sint32 x, Sint32 z) const { return residential->GetAgeGrid()->GetCellValue(x, z); }
    // Two wealths below the buzzards' limit in one cell, one above it elsewhere, and a cell
    // whose residents only arrive, passed once.
    void BuzzardCity(Float32 chance)
    {
        // The 30 comes back as the height of the effect, and the HQ of 10 in cell (3, 2) lies
        // below the limit of 20 while the 80 in cell (5, 5) lies above it.
        cIKWPropertyHolder* tuning = ResidentialTuning();
        SetPropertyFloat32(tuning, 0x6ab70da7, 20.0f);
        SetPropertyFloat32(tuning, 0x6ab71654, 30.0f);
        SetPropertyFloat32(tuning, 0x4ab70dac, chance);
        Residential();
        Cell(0, 3, 2, 10, 0.0f, 10.0f, 40);
        Cell(1, 3, 2, 10, 0.0f, 10.0f, 40);
        SetResidents(0, 3, 2, 10);
        SetResidents(1, 3, 2, 10);
        Cell(0, 5, 5, 10, 0.0f, 80.0f, 40);
        SetResidents(0, 5, 5, 10);
        // No residents before and ten now: their HQ is low as well, but it has not fallen for
        // anyone who lived here, so this cell must not add an effect.
        Cell(0, 6, 6, 0, 0.0f, 10.0f, 0);
        SetResidents(0, 6, 6, 10);
        PassHistory();
    }
    // A pass from its start, the posts of earlier days dropped.
    std::map<Uint32, Sint32> PassHistory()
    {
        // A finished pass stays at stage 10, where Pass() would return without delivering a day.
        // Going back to 0 lets a test run several passes on one simulator.
        residential->SetStage(0);
        posts.posted.clear();
        Pass();
        return History();
    }
};

TEST_F(ResidentialResidents, NewcomersMixInTheirQuotientsOnlyOnRisingCounts)
{
    SetPropertyFloat32(ResidentialTuning(), 0x0929cc65, 500.0f);
    SetPropertyFloat32(ResidentialTuning(), 0xc929cc8d, 10.0f);
    // Everyone lives to 200: no generation passes.
    SetPropertyFloat32Array(ResidentialTuning(), 0x6941a67f, {0, 200, 200, 200});
    Residential();
    const struct
    {
        const char* what;
        Uint32 w;
        Uint16 before;
        Float32 eq;
        Float32 hq;
        Uint16 now;
        Float32 eqAfter;
        Float32 hqAfter;
        Uint8 ageAfter;
    } cases[] = {
        // 4 x n / r from EQ 0: 4 x 15 / 20.
        // Age (5 x 40 + 15 x 25) / 20.
        {"grown from EQ 0", 0, 5, 0.0f, 0.0f, 20, 3.0f, 7.5f, 28},
        // (10 x 9 + 10 x (9 + 4) / 2) / 20, the HQ likewise with 10 brought.
        {"grown from EQ 10", 0, 10, 10.0f, 20.0f, 20, 7.75f, 16.75f, 32},
        {"a fallen count only decays", 0, 20, 50.0f, 30.0f, 10, 49.0f, 29.0f, 40},
        {"everyone left", 0, 20, 50.0f, 30.0f, 0, 0.0f, 0.0f, 0},
        {"newcomers of 500 stop at 200", 1, 0, 0.0f, 0.0f, 10, 200.0f, 0.0f, 30},
        {"high wealth brings 8", 2, 0, 0.0f, 0.0f, 4, 8.0f, 0.0f, 35},
    };
    EXPECT_EQ(*residential->GetResidentialRatio(), 0.5f) << "no residents: a new record's ratio";
    // Each case gets a grid cell of its own along x, which keeps the shared ages apart and lets
    // one pass cover them all. The check below walks the same x again.
    Sint32 x = 0;
    for (const auto& c : cases)
    {
        Cell(c.w, x, 0, c.before, c.eq, c.hq, 40);
        SetResidents(c.w, x, 0, c.now);
        ++x;
    }
    PassHistory();
    x = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(residential->GetResidentGrid(c.w)->GetCellValue(x, 0), c.now);
        EXPECT_FLOAT_EQ(EQ(c.w, x, 0), c.eqAfter);
        EXPECT_FLOAT_EQ(HQ(c.w, x, 0), c.hqAfter);
        EXPECT_EQ(Age(x, 0), c.ageAfter);
        ++x;
    }
    // The simulator's own count over all wealths, 64 here, follows the new counts and not those
    // set by Cell().
    EXPECT_EQ(residential->GetPopulation(), 20 + 20 + 10 + 0 + 10 + 4);
    // The region reads the share of these residents that work: all of them.
    Float32 share = 0.0f;
    EXPECT_EQ(*residential->GetResidentialRatio(), *residential->GetWorkforceShare(share, 3, 0));
    EXPECT_EQ(share, 1.0f);
}

TEST_F(ResidentialResidents, ResidentsAgeInDecemberAndAGenerationPassesBeyondTheLifeExpectancy)
{
    Residential();
    // The year is added before the age is compared with the life expectancy: 255 in December
    // becomes 0 in a Uint8, which is below 149, so the EQ stays 99 and the age is not set to 40.
    // The comparison is strict, so 149 survives a life expectancy of 149 and 150 does not.
    const struct
    {
        Uint32 month;
        Uint8 age;
        Float32 hq;
        Uint8 ageAfter;
        Float32 eqAfter;
    } cases[] = {
        {12, 30, 150.0f, 31, 99.0f},
        {11, 30, 150.0f, 30, 99.0f},
        {12, 255, 150.0f, 0, 99.0f},
        // Life expectancy 149 (the HQ after decay, truncated): the next generation keeps 70 %.
        {5, 150, 150.0f, 40, 99.0f * 0.7f},
        {5, 149, 150.0f, 149, 99.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.month << " " << int(c.age));
        dated.month = c.month;
        // Every case rewrites the same cell completely, since the pass before it changed the
        // quotients and perhaps the age.
        Cell(0, 2, 2, 10, 100.0f, c.hq, c.age);
        SetResidents(0, 2, 2, 10);
        PassHistory();
        EXPECT_EQ(Age(2, 2), c.ageAfter);
        EXPECT_FLOAT_EQ(EQ(0, 2, 2), c.eqAfter);
    }
}

TEST_F(ResidentialResidents, TheHistogramBucketsAgesByThreeYearsFromTwenty)
{
    Residential();
    const struct
    {
        Uint8 age;
        // The bucket is (age - 20) / 3 with 19 as the last: 76 gives 56 / 3 = 18, 77 gives 19, and
        // 120 would give 33 but stays in 19. Age 10, below the first bucket, is counted in the
        // last one too.
        Uint32 bucket;
    } cases[] = {{20, 0}, {22, 0}, {23, 1}, {76, 18}, {77, 19}, {120, 19}, {10, 19}};
    Sint32 x = 0;
    for (const auto& c : cases)
    {
        // Healthy enough that no generation passes.
        Cell(0, x, 1, 10, 20.5f, 200.0f, c.age);
        SetResidents(0, x, 1, 10);
        ++x;
    }
    PassHistory();
    // Cases that share a bucket add up: 77, 120 and 10 put 30 residents into bucket 19, and so an
    // EQ sum of 570.
    Uint32 expected[20] = {};
    for (const auto& c : cases)
        expected[c.bucket] += 10;
    for (Uint32 b = 0; b < 20; ++b)
    {
        EXPECT_EQ(residential->GetAgeCounts()[b], expected[b]) << b;
        // EQ 19.5 after decay, truncated, times the residents.
        EXPECT_EQ(residential->GetAgeEQSums()[b], expected[b] * 19) << b;
    }
}

TEST_F(ResidentialResidents, TheCityStatisticsArePostedAsHistory)
{
    Residential();
    // The pass over an empty city must still post these series, as at() throws for one that is
    // absent, and its averages must come out as 0 without a division by the population.
    std::map<Uint32, Sint32> empty = PassHistory();
    EXPECT_EQ(empty.at(0x2a5e7009), 0) << "no population";
    EXPECT_EQ(empty.at(0xaa1a2cca), 0);
    EXPECT_EQ(empty.at(0x4a8a3fe2), 0);
    EXPECT_EQ(empty.at(0x4a8a3fe5), 0);
    EXPECT_EQ(empty.at(0xca545cab), 0);

    // 30 residents aged 41 at HQ 81 (life 80), 10 aged 20 at HQ 41 (life 40).
    Cell(0, 1, 1, 30, 51.0f, 81.0f, 41);
    SetResidents(0, 1, 1, 30);
    Cell(1, 2, 1, 10, 11.0f, 41.0f, 20);
    SetResidents(1, 2, 1, 10);
    std::map<Uint32, Sint32> figures = PassHistory();
    EXPECT_EQ(figures.at(0xaa1a2cca), 40);
    EXPECT_EQ(figures.at(0x2a5e7009), (80 * 30 + 40 * 10) / 40);
    EXPECT_EQ(figures.at(0xaa1a2864), static_cast<Sint32>((50.0f * 30 + 10.0f * 10) / 40));
    EXPECT_EQ(figures.at(0xaa1a2866), static_cast<Sint32>((80.0f * 30 + 40.0f * 10) / 40));
    // The default category curve is the identity below 100: age 41 (bucket 7, a = 42) counts
    // 42 % of its 30, age 20 (bucket 0, a = 21) 21 % of its 10.
    const Sint32 older = static_cast<Sint32>(42.0f * 30 * 0.01f);
    // The age that stands for a bucket is its middle year, 20 + 3 x bucket + 1. Each share is
    // truncated before it is added: 12.6 and 2.1 become 12 and 2, so 14 are posted, with an
    // average EQ of 620 / 14 = 44.
    const Sint32 younger = static_cast<Sint32>(21.0f * 10 * 0.01f);
    EXPECT_EQ(figures.at(0xca545cab), older + younger);
    EXPECT_EQ(figures.at(0xca545cca), (older * 50 + younger * 10) / (older + younger));
    EXPECT_EQ(figures.at(0x4a8a3fe5), 0) << "no schools";
}

TEST_F(ResidentialResidents, EmissionsAroundTheCellWearHealthDown)
{
    Residential();
    // Kind 0 over the 4 x 4 city cells of grid cell (1, 1): fifteen of 3200 and one negative.
    emissions.fill[0] = 3200;
    // A negative emission counts as 0 and does not offset the others: 15 x 3200 / 16 is 3000,
    // whereas subtracting it would give 2800.
    emissions.values[{0, 4, 4}] = -3200;
    emissions.fill[1] = 6400;
    Cell(0, 1, 1, 10, 0.0f, 100.0f, 40);
    SetResidents(0, 1, 1, 10);
    PassHistory();
    // Average 3000 of air, 6400 of water: 1 + 3000 / 320 + 6400 / 320.
    EXPECT_FLOAT_EQ(HQ(0, 1, 1), 100.0f - 1.0f - 9.375f - 20.0f);
    Float32 life = 0.0f;
    residential->GetLifeFactor(&life, 4, 4);
    EXPECT_GT(life, 0.0f);
}

TEST_F(ResidentialResidents, WithoutAChanceNoBuzzardsCircle)
{
    BuzzardCity(0.0f);
    EXPECT_TRUE(effects.names.empty());
}

TEST_F(ResidentialResidents, BuzzardsCircleOnceAboveACellWhereHealthHasFallenLow)
{
    BuzzardCity(100.0f);
    // Two wealths in cell (3, 2) are below the limit, yet the cell gets one effect, not one for
    // each wealth.
    ASSERT_EQ(effects.names.size(), 1u);
    EXPECT_EQ(effects.names[0], "buzzards");
    const cBuzzardsEffect& buzzards = *effects.made[0];
    EXPECT_TRUE(buzzards.running);
    // The effect stands at the centre of the grid cell, which is 4 city cells of 16 units, or 64,
    // wide: x is 224 and z is 160.
    EXPECT_FLOAT_EQ(buzzards.transform.translation[0], 3.5f * 64.0f);
    EXPECT_FLOAT_EQ(buzzards.transform.translation[1], 30.0f) << "no terrain, no spread";
    EXPECT_FLOAT_EQ(buzzards.transform.translation[2], 2.5f * 64.0f);
    EXPECT_FLOAT_EQ(buzzards.transform.scale, 1.0f);
}

TEST_F(ResidentialResidents, SavedQuotientsOutsideTheirRangeAreClamped)
{
    Residential();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    Cell(0, 1, 1, 10, 500.0f, 250.0f, 30);
    Cell(1, 2, 1, 10, nan, nan, 30);
    SetResidents(0, 1, 1, 10);
    SetResidents(1, 2, 1, 10);
    // The queries clamp what they read, so the raw 500 and NaN already give usable values before a
    // pass has rewritten the grids.
    EXPECT_FLOAT_EQ(residential->GetAverageEQAt(4, 4), 200.0f) << "read as 200";
    EXPECT_FLOAT_EQ(residential->GetAverageHQAt(8, 4), 0.0f) << "NaN reads as 0";
    PassHistory();
    EXPECT_FLOAT_EQ(EQ(0, 1, 1), 199.0f);
    EXPECT_FLOAT_EQ(HQ(0, 1, 1), 199.0f);
    // Health 0 is a life expectancy of 0: the next generation, at 40, keeps 70 % of nothing.
    EXPECT_FLOAT_EQ(EQ(1, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(HQ(1, 2, 1), 0.0f);
    EXPECT_EQ(Age(2, 1), 40);
    // Age 30 falls into bucket 3 with 10 x 199. The other cell was set to age 40 by its new
    // generation and therefore counts in bucket 6, with an EQ of 0.
    EXPECT_EQ(residential->GetAgeEQSums()[3], 1990u);
    EXPECT_EQ(residential->GetAgeCounts()[6], 10u);
    EXPECT_EQ(residential->GetAgeEQSums()[6], 0u);
}

TEST_F(ResidentialResidents, QuotientQueriesAnswerByCellAndCity)
{
    Residential();
    // The outputs start at values the calls must overwrite, which shows that the zeros below were
    // written even though the search fails in a city without residents.
    Float32 low = -1.0f;
    Float32 high = -1.0f;
    Sint32 at[4] = {1, 1, 1, 1};
    EXPECT_FALSE(residential->FindEQExtremes(&at[0], &at[1], &at[2], &at[3], &low, &high));
    EXPECT_EQ(at[0] | at[1] | at[2] | at[3], 0);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 0.0f);
    cKWRefPtr<cIVYRZurGridFloat32> average;
    low = high = -1.0f;
    residential->CreateAverageEQGrid(average.AsOutParam(), &low, &high);
    ASSERT_TRUE(average);
    EXPECT_EQ(average->GetGridID(), 0x69d5c351u);
    EXPECT_EQ(low, 0.0f) << "every cell holds 0";
    EXPECT_EQ(high, 0.0f);
    EXPECT_EQ(residential->GetNewcomerAge(1), 25);
    EXPECT_EQ(residential->GetNewcomerAge(2), 30);
    EXPECT_EQ(residential->GetNewcomerAge(3), 25);
    EXPECT_EQ(residential->GetNewcomerAge(4), 0);
    EXPECT_EQ(residential->GetMaxEQ(), 200u);

    // One populated cell: 10 of low wealth at EQ 31, 30 of medium at EQ 11.
    Cell(0, 2, 3, 10, 31.0f, 61.0f, 30);
    // The cell's average HQ after the pass is 30, so its life expectancy is 30 and age 30 just
    // survives. At 31 a generation would pass and the expected EQs would shrink to 70 %.
    Cell(1, 2, 3, 30, 11.0f, 21.0f, 30);
    SetResidents(0, 2, 3, 10);
    SetResidents(1, 2, 3, 30);
    PassHistory();
    const Float32 eq = (10 * 30.0f + 30 * 10.0f) / 40;
    const Float32 hq = (10 * 60.0f + 30 * 20.0f) / 40;
    EXPECT_FLOAT_EQ(residential->GetAverageEQAt(8, 12), eq);
    EXPECT_FLOAT_EQ(residential->GetAverageEQAt(11, 15), eq) << "the same grid cell";
    EXPECT_FLOAT_EQ(residential->GetAverageEQAt(12, 12), 0.0f);
    // The census reads the level as the education of the cell's residents.
    const struct
    {
        Sint32 x, z;
        Float32 level;
    } levels[] = {{8, 12, eq}, {11, 15, eq}, {12, 12, 0.0f}, {-1, 12, 0.0f}, {8, 4000, 0.0f}};
    // City cells beyond either edge of the map answer 0, like a cell without residents.
    for (const auto& cell : levels)
        EXPECT_FLOAT_EQ(residential->GetLevelAt(cell.x, cell.z), cell.level)
            << cell.x << "," << cell.z;
    // These queries count wealth from 1: 2 is the medium wealth that Cell() calls 1.
    EXPECT_FLOAT_EQ(residential->GetEQAt(8, 12, 2), 10.0f);
    EXPECT_FLOAT_EQ(residential->GetHQAt(8, 12, 1), 60.0f);
    EXPECT_FLOAT_EQ(residential->GetCityAverageHQ(), hq);
    ASSERT_TRUE(residential->FindEQExtremes(&at[0], &at[1], &at[2], &at[3], &low, &high));
    // Positions are city cells in the middle of the grid cell, here (10, 14). With one populated
    // cell the lowest and the highest are the same place, and the empty cells with their EQ of 0
    // do not count as the lowest.
    EXPECT_EQ(at[0], 2 * 4 + 2);
    EXPECT_EQ(at[1], 3 * 4 + 2);
    EXPECT_EQ(at[2], at[0]);
    EXPECT_EQ(at[3], at[1]);
    EXPECT_FLOAT_EQ(low, eq);
    EXPECT_FLOAT_EQ(high, eq);
    // Either extreme may be left out by passing null. The grid holds whole numbers, the averages
    // truncated.
    residential->CreateAverageHQGrid(average.AsOutParam(), nullptr, &high);
    EXPECT_EQ(average->GetCellValue(2, 3), static_cast<Float32>(static_cast<Sint32>(hq)));
    EXPECT_FLOAT_EQ(high, static_cast<Float32>(static_cast<Sint32>(hq)));
    // The default curves: life expectancy is the HQ truncated, the factor half of it.
    EXPECT_EQ(residential->GetLifeExpectancy(8, 12), static_cast<Uint8>(hq));
    Float32 factor = 0.0f;
    residential->GetLifeFactor(&factor, 8, 12);
    EXPECT_FLOAT_EQ(factor, static_cast<Uint8>(hq) * 0.5f * 0.01f);
    // With a single populated cell the city's figures equal that cell's: a life expectancy of 30
    // and a factor of 0.15.
    EXPECT_EQ(residential->GetCityLifeExpectancy(), static_cast<Uint8>(hq));
    residential->GetCityLifeFactor(&factor);
    EXPECT_FLOAT_EQ(factor, static_cast<Uint8>(hq) * 0.5f * 0.01f);
}

} // namespace
