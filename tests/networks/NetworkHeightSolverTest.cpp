/*
 * Checks the height solver by giving it small problems and comparing the heights it settles on,
 * the order it reports them in, and its answer when a problem can't be solved. A run goes in a
 * fixed order: Begin with bounds, then points, joins and limits, then Solve or one of the
 * fixed-run calls, then look-ups, and Reset before the next Begin. The early tests pin single
 * rules with numbers worked out by hand. The later ones solve one problem along two paths, such as
 * listed and marked ids, and expect the same outcome from both.
 */
#include "networks/placement/cVYRNetworkHeightSolver.h"
#include "tests/networks/HeightSolverReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{

// Bounds of -kWide and kWide leave a run open on both sides, so that heights come from the limits
// and preferred heights of the test alone.
constexpr Float32 kWide = cVYRNetworkHeightSolver::kUnbounded;

// The shared solver already has an open run when a test body starts. A test that wants other
// bounds on it must call Reset first, because Begin is refused while a run is open; many tests
// make a solver of their own instead.
class NetworkHeightSolver : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(solver.Begin(-kWide, kWide)); }
    // The point with an interval it starts with.
    void Open(Uint32 id, Float32 low, Float32 high, Float32 preferred)
    {
        // The point has to exist before its range is set: SetRange answers false for an id that
        // has no point.
        solver.EnsurePoint(id, preferred);
        ASSERT_TRUE(solver.SetRange(id, low, high));
    }
    Float32 Height(Uint32 id)
    {
        // The look-up is checked with EXPECT because gtest's fatal ASSERT can't be used in a
        // function that returns a value. A missing point therefore marks the test as failed but
        // lets it run on.
        Float32 height = -1.0f;
        EXPECT_TRUE(solver.GetHeight(id, height)) << id;
        return height;
    }
    std::vector<std::pair<Uint32, Float32>> Reported() { return Reported(solver); }
    static std::vector<std::pair<Uint32, Float32>> Reported(cVYRNetworkHeightSolver& from)
    {
        return HeightSolverReported(from);
    }
    cVYRNetworkHeightSolver solver;
};

} // namespace

TEST_F(NetworkHeightSolver, JoinedPointsTakeTheFixedHeightOfTheirMergedGroup)
{
    for (Uint32 id : {1u, 2u, 3u, 4u})
        solver.EnsurePoint(id, 0.0f);
    // Two pairs are made first and then merged through 2 and 3, which lie one in each pair. The
    // height fixed at 4 has to cross all three joins to reach 1, against a preferred height of 0.
    solver.Join(1, 2);
    solver.Join(3, 4);
    solver.Join(2, 3);
    ASSERT_TRUE(solver.AddFixedPoint(4, 10.0f));
    ASSERT_TRUE(solver.Solve());
    for (Uint32 id : {1u, 2u, 3u, 4u})
        EXPECT_EQ(10.0f, Height(id)) << id;
}

TEST_F(NetworkHeightSolver, SlopeBetweenFixedPointsBeyondItsLimitFails)
{
    // Both points can be fixed, since neither breaks a rule by itself. The limit is tested in
    // Solve: the heights are 3 apart where 2 is allowed, and the second end of the limit, point 2,
    // is named as the failing one.
    ASSERT_TRUE(solver.AddFixedPoint(1, 0.0f));
    ASSERT_TRUE(solver.AddFixedPoint(2, 3.0f));
    solver.AddSlopeLimit(1, 2, 2.0f);
    EXPECT_FALSE(solver.Solve());
    EXPECT_FALSE(solver.IsOk());
    EXPECT_EQ(2u, solver.GetFailingPoint());
}

TEST_F(NetworkHeightSolver, CrossingIntervalsSnapWithinTheTolerance)
{
    // The first interval ends at 10. A second one starting at 10.005 leaves a gap of 0.005, which
    // is accepted; one starting at 10.02 leaves 0.02, which is refused. The tolerance thus lies
    // between these two gaps.
    struct Case
    {
        Float32 low;
        bool ok;
    } cases[] = {{10.005f, true}, {10.02f, false}};
    for (const Case& c : cases)
    {
        cVYRNetworkHeightSolver fresh;
        ASSERT_TRUE(fresh.Begin(-kWide, kWide));
        fresh.EnsurePoint(1, 0.0f);
        ASSERT_TRUE(fresh.SetRange(1, 0.0f, 10.0f));
        EXPECT_EQ(c.ok, fresh.SetRange(1, c.low, 20.0f)) << c.low;
        if (!c.ok)
            continue;
        ASSERT_TRUE(fresh.Solve());
        Float32 height = 0.0f;
        ASSERT_TRUE(fresh.GetHeight(1, height));
        // The crossed intervals collapse to the low of the newer one, 10.005, and not to the old
        // high of 10. The preferred height of 0 has no say any more.
        EXPECT_EQ(c.low, height);
    }
}

TEST_F(NetworkHeightSolver, BendTripleKeepsTheMiddleBetweenFixedEnds)
{
    struct Case
    {
        Float32 preferred, expected;
    } cases[] = {{0.0f, 1.5f}, {2.2f, 2.2f}, {9.0f, 2.5f}};
    for (const Case& c : cases)
    {
        cVYRNetworkHeightSolver fresh;
        ASSERT_TRUE(fresh.Begin(-kWide, kWide));
        fresh.AddFixedPoint(1, 0.0f);
        fresh.EnsurePoint(2, c.preferred);
        fresh.AddFixedPoint(3, 4.0f);
        fresh.AddBendLimit(1, 2, 3, 3.0f);
        fresh.AddBendLimit(3, 2, 1, 1.0f);
        ASSERT_TRUE(fresh.Solve());
        Float32 height = 0.0f;
        ASSERT_TRUE(fresh.GetHeight(2, height));
        EXPECT_FLOAT_EQ(c.expected, height) << c.preferred;
    }
}

TEST_F(NetworkHeightSolver, HeightComesFromHintThenBandThenPreferred)
{
    // In all cases the point has the interval 0 to 10 and prefers 8. A hint of 20 is ignored and
    // not clamped to 10, which is why 8 comes out. A band of 2 to 4 pulls 8 down to 4.
    struct Case
    {
        bool hint;
        Float32 hintHeight;
        bool band;
        Float32 bandLow, bandHigh;
        Float32 expected;
    } cases[] = {
        {true, 3.0f, true, 6.0f, 7.0f, 3.0f},      // a hint inside the interval wins
        {true, 20.0f, false, 0, 0, 8.0f},          // outside it, the preferred height counts
        {false, 0, true, 2.0f, 4.0f, 4.0f},        // the band narrows the preferred height
        {false, 0, true, 10.004f, 12.0f, 10.004f}, // a band just above snaps to its low
        {false, 0, true, 11.0f, 12.0f, 8.0f},      // a band beside the interval is dropped
    };
    for (const Case& c : cases)
    {
        cVYRNetworkHeightSolver fresh;
        ASSERT_TRUE(fresh.Begin(-kWide, kWide));
        fresh.EnsurePoint(1, 8.0f);
        ASSERT_TRUE(fresh.SetRange(1, 0.0f, 10.0f));
        if (c.hint)
            fresh.SetHint(1, c.hintHeight);
        if (c.band)
            fresh.SetBand(1, c.bandLow, c.bandHigh);
        ASSERT_TRUE(fresh.Solve());
        Float32 height = 0.0f;
        ASSERT_TRUE(fresh.GetHeight(1, height));
        // The margin is far smaller than the tolerance for crossing intervals, so a result of 10
        // would not pass for the expected 10.004.
        EXPECT_NEAR(c.expected, height, 0.0001f) << c.expected;
    }
}

TEST_F(NetworkHeightSolver, PointsFixedByPropagationAreReportedLastInFirstOut)
{
    for (Uint32 id : {1u, 2u, 3u})
        solver.EnsurePoint(id, 0.0f);
    // Point 4 is made before anything is fixed but is still open while the height of point 1
    // spreads through its joins. It gets its preferred 0.5 after that, and so comes last in the
    // report.
    Open(4, 0.0f, 1.0f, 0.5f);
    solver.Join(1, 2);
    solver.Join(1, 3);
    ASSERT_TRUE(solver.AddFixedPoint(1, 5.0f));
    ASSERT_TRUE(solver.Solve());
    const std::vector<std::pair<Uint32, Float32>> expected = {
        {3, 5.0f}, {2, 5.0f}, {1, 5.0f}, {4, 0.5f}};
    EXPECT_EQ(expected, Reported());
}

// Point 2 has 2 units of room and point 1 has 10, so point 2 is settled first, at its preferred 0.
// The tighter of the two slope limits then leaves point 1 at most 1. Had point 1 taken its
// preferred 10 first, point 2 would have needed at least 9, above its high of 2.
TEST_F(NetworkHeightSolver, NarrowestOpenPointIsFixedFirst)
{
    Open(1, 0.0f, 10.0f, 10.0f);
    Open(2, 0.0f, 2.0f, 0.0f);
    solver.AddSlopeLimit(1, 2, 5.0f);
    solver.AddSlopeLimit(2, 1, 1.0f);
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(0.0f, Height(2));
    EXPECT_EQ(1.0f, Height(1));
}

TEST_F(NetworkHeightSolver, SlopeNeverNarrowsAnEndWithANegativeId)
{
    // With its top bit set, this id is negative when read as a signed number. The limit of 1 from
    // a point at 0 would cut any other end down to 1, but this one keeps its preferred 100 and the
    // solve still succeeds.
    constexpr Uint32 kNegative = 0x80000001u;
    Open(kNegative, 0.0f, 100.0f, 100.0f);
    ASSERT_TRUE(solver.AddFixedPoint(1, 0.0f));
    solver.AddSlopeLimit(1, kNegative, 1.0f);
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(100.0f, Height(kNegative));
    EXPECT_EQ(0.0f, Height(1));
}

// With no bounded point to pick, the solver starts from point 7, made first, at its preferred 3.5.
// The slope limit then gives point 8 the interval 2.5 to 4.5, and its preferred -2 is raised to
// 2.5.
TEST_F(NetworkHeightSolver, OnlyUnboundedPointsLeftTakesTheFirstMade)
{
    solver.EnsurePoint(7, 3.5f);
    solver.EnsurePoint(8, -2.0f);
    solver.AddSlopeLimit(7, 8, 1.0f);
    ASSERT_TRUE(solver.Solve());
    const std::vector<std::pair<Uint32, Float32>> expected = {{7, 3.5f}, {8, 2.5f}};
    EXPECT_EQ(expected, Reported());
}

TEST_F(NetworkHeightSolver, RunOpensOnceAndResetForgetsEverything)
{
    // SetUp has opened the run, so this second Begin is refused and must leave the bounds as they
    // were: height 2, fixed below, would lie outside 0 to 1.
    EXPECT_FALSE(solver.Begin(0.0f, 1.0f));
    EXPECT_FALSE(solver.SetRange(5, 0.0f, 1.0f));
    // Neither point has been made when the limit is named. Like the refused SetRange above, this
    // must not keep the run from solving.
    solver.AddSlopeLimit(5, 6, 1.0f);
    ASSERT_TRUE(solver.AddFixedPoint(5, 2.0f));
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(2.0f, Height(5));
    EXPECT_TRUE(solver.Reset());
    Float32 height = 0.0f;
    EXPECT_FALSE(solver.GetHeight(5, height));
    // A Reset without an open run succeeds too, so callers need not track whether one is open.
    EXPECT_TRUE(solver.Reset());
    ASSERT_TRUE(solver.Begin(0.0f, 1.0f));
    // The new bounds now count: the preferred 4 is cut to the high of 1. Anything left of the old
    // run would show as a height of 2.
    solver.EnsurePoint(5, 4.0f);
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(1.0f, Height(5));
}

namespace
{

// A 4 x 4 grid with every kind of limit; the order is the one a narrowest-first pick gives.
void NetworkHeightSolverLoadGrid(cVYRNetworkHeightSolver& solver)
{
    // Finite bounds give every point a width from the start, which the narrowest-first pick needs
    // to compare them. A failed ASSERT in this helper leaves the helper alone; the calling test
    // continues.
    ASSERT_TRUE(solver.Begin(-50.0f, 50.0f));
    const Float32 preferred[16] = {3, 8, 1, 6, 2, 9, 4, 7, 5, 0, 8, 2, 6, 3, 9, 1};
    for (Uint32 id = 0; id < 16; ++id)
        solver.EnsurePoint(id, preferred[id]);
    ASSERT_TRUE(solver.AddFixedPoint(0, 0.0f));
    ASSERT_TRUE(solver.AddFixedPoint(15, 6.0f));
    ASSERT_TRUE(solver.SetRange(5, 1.0f, 4.0f));
    solver.SetHint(6, 2.5f);
    solver.SetBand(9, 3.0f, 3.5f);
    // The joined points prefer 8 and 3 and have different neighbours, so their one common height
    // must satisfy the limits around both.
    solver.Join(10, 13);
    for (Uint32 z = 0; z < 4; ++z)
        for (Uint32 x = 0; x < 4; ++x)
        {
            const Uint32 id = z * 4 + x;
            // Limits along x are 1, 1.5 or 2 depending on the id, so neighbouring intervals differ
            // in width. Along z they are all 1.5.
            if (x + 1 < 4)
                solver.AddSlopeLimit(id, id + 1, 1.0f + 0.5f * static_cast<Float32>(id % 3));
            if (z + 1 < 4)
                solver.AddSlopeLimit(id, id + 4, 1.5f);
        }
    // Names the pair 1 and 2 again with its ends swapped. The loop gave it 1.5, as 1 % 3 is 1, and
    // from here on the tighter 0.75 counts.
    solver.AddSlopeLimit(2, 1, 0.75f);
    solver.AddBendLimit(4, 5, 6, 0.5f);
    solver.AddBendLimit(3, 7, 11, 1.0f);
}

} // namespace

TEST_F(NetworkHeightSolver, GridOfMixedLimitsIsReportedInPickOrderByAFreshOrReusedSolver)
{
    // The two fixed points come first, the later one leading. Point 3 is held to 2 to 3 by the
    // slopes from 2 and 7, so its preferred 6 becomes 3. Point 5 could reach 2.5 by its slopes,
    // but point 4 can be at most 1.5 and point 6 is at 2.5, so the bend limit stops it at (1.5 +
    // 2.5 + 0.5) / 2 = 2.25. Bends therefore count with the interval of an end that is still open.
    const std::vector<std::pair<Uint32, Float32>> expected = {
        {15, 6.0f}, {0, 0.0f}, {1, 1.0f},  {2, 1.0f},  {6, 2.5f},  {7, 3.5f},
        {11, 4.5f}, {3, 3.0f}, {10, 4.0f}, {13, 4.0f}, {5, 2.25f}, {4, 1.5f},
        {9, 3.0f},  {8, 3.0f}, {12, 4.5f}, {14, 5.5f}};
    // Closes the run SetUp opened; without it the Begin in the grid helper would be refused.
    ASSERT_TRUE(solver.Reset());
    NetworkHeightSolverLoadGrid(solver);
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(expected, Reported());
    // A solver that ran before, with more points and a failed solve, answers the same.
    ASSERT_TRUE(solver.Reset());
    // This run differs from the grid in its bounds, its number of points and its ids, and it ends
    // in failure: points 0 and 3 are 1 apart where 0.1 is allowed. None of that may show in the
    // next run after Reset.
    ASSERT_TRUE(solver.Begin(0.0f, 1.0f));
    for (Uint32 id = 0; id < 40; ++id)
        solver.EnsurePoint(id * 3, 0.5f);
    solver.AddSlopeLimit(0, 3, 0.1f);
    ASSERT_TRUE(solver.AddFixedPoint(0, 0.0f));
    ASSERT_TRUE(solver.AddFixedPoint(3, 1.0f));
    EXPECT_FALSE(solver.Solve());
    ASSERT_TRUE(solver.Reset());
    NetworkHeightSolverLoadGrid(solver);
    ASSERT_TRUE(solver.Solve());
    EXPECT_EQ(expected, Reported());
}

TEST_F(NetworkHeightSolver, FailingPointIsTheFirstSlopePartnerInTheOrderTheLimitsCame)
{
    struct Case
    {
        Uint32 first, second;
    };
    for (const Case c : {Case{3, 2}, Case{2, 3}})
    {
        cVYRNetworkHeightSolver fresh;
        ASSERT_TRUE(fresh.Begin(-kWide, kWide));
        // Points 2 and 3 both break their limit to point 1 by the same amount and are fixed in the
        // same order in both cases. The order of the two limits below is the one thing that
        // changes, so it alone decides which point is named.
        for (Uint32 id : {1u, 2u, 3u})
            ASSERT_TRUE(fresh.AddFixedPoint(id, id == 1 ? 0.0f : 5.0f));
        fresh.AddSlopeLimit(1, c.first, 1.0f);
        fresh.AddSlopeLimit(1, c.second, 1.0f);
        EXPECT_FALSE(fresh.Solve());
        EXPECT_EQ(c.first, fresh.GetFailingPoint());
    }
}

TEST_F(NetworkHeightSolver, TwoBendsOverTheSameEndsKeepTheTighterBoundOnTheFreeEnd)
{
    // Sums: the two middles are fixed first, over the ends 3 and 4 named in either order.
    // Offsets: an end and the shared middle are bounded from both triples' far ends.
    struct Case
    {
        bool sums;
        Float32 first, second;
    } cases[] = {{true, 2.0f, 0.5f}, {true, 0.5f, 2.0f}, {false, 2.0f, 0.5f}, {false, 0.5f, 2.0f}};
    for (const Case& c : cases)
    {
        cVYRNetworkHeightSolver fresh;
        ASSERT_TRUE(fresh.Begin(-kWide, kWide));
        for (Uint32 id : {1u, 2u, 3u, 4u, 5u})
            fresh.EnsurePoint(id, 9.0f);
        // The point left open prefers 9, far above both limits, so it comes to rest on its upper
        // bound. With the others at 0, a bend limit d lets this end rise to d, and the lower of 2
        // and 0.5 must hold whichever is named first.
        const Uint32 free = c.sums ? 4 : 3;
        if (c.sums)
        {
            fresh.AddBendLimit(3, 1, 4, c.first);
            fresh.AddBendLimit(4, 2, 3, c.second);
        }
        else
        {
            fresh.AddBendLimit(1, 5, 3, c.first);
            fresh.AddBendLimit(3, 5, 4, c.second);
        }
        for (Uint32 id : {1u, 2u, 3u, 4u, 5u})
            if (id != free)
                ASSERT_TRUE(fresh.AddFixedPoint(id, 0.0f));
        ASSERT_TRUE(fresh.Solve());
        Float32 height = 0.0f;
        ASSERT_TRUE(fresh.GetHeight(free, height));
        EXPECT_FLOAT_EQ(std::min(c.first, c.second), height) << c.sums << " " << c.first;
    }
}

TEST_F(NetworkHeightSolver, ManyJoinedPairsOfSpreadIdsTakeTheirHeightsRunAfterRun)
{
    // Vertex ids, their joinable copies, and ids near the top of the range that wrap.
    struct Case
    {
        // Ids are computed in 32 bits and may wrap: 0xffff0000 + 0x10001 gives 1. They still stay
        // distinct within a case. The counts are even, so no point is left without a partner at
        // its preferred 0.5.
        Uint32 base, stride, count;
    } cases[] = {{0, 1, 700}, {100000, 257, 1200}, {0xffff0000u, 0x10001u, 300}, {5, 2, 40}};
    ASSERT_TRUE(solver.Reset());
    for (const Case& c : cases)
    {
        ASSERT_TRUE(solver.Begin(-kWide, kWide));
        auto id = [&](Uint32 i) { return c.base + i * c.stride; };
        for (Uint32 i = 0; i < c.count; ++i)
            solver.EnsurePoint(id(i), 0.5f);
        // One point of each pair is fixed, at half its index, and the other must follow through
        // the join. Indexes 6 and 7, for example, both end at 3.
        for (Uint32 i = 0; i + 1 < c.count; i += 2)
        {
            solver.Join(id(i), id(i + 1));
            ASSERT_TRUE(solver.AddFixedPoint(id(i), static_cast<Float32>(i / 2)));
        }
        ASSERT_TRUE(solver.Solve());
        EXPECT_EQ(c.count, Reported().size()) << c.base;
        for (Uint32 i = 0; i < c.count; ++i)
            EXPECT_EQ(static_cast<Float32>(i / 2), Height(id(i))) << c.base << " " << i;
        // The id one stride past the last was not made in this run, so the look-up has to fail
        // even though the same solver held more points in an earlier case.
        Float32 height = 0.0f;
        EXPECT_FALSE(solver.GetHeight(id(c.count), height)) << c.base;
        ASSERT_TRUE(solver.Reset());
    }
}

TEST_F(NetworkHeightSolver, ALimitNamedAgainWithItsEndsSwappedChangesNothing)
{
    // Random problems solved with each join and limit named once, and with each one named again
    // later, ends swapped, and each fixed point made and fixed again at its height among them:
    // heights, their order, the answer and the failing point all agree.
    std::mt19937 random(29);
    const auto draw = [&](Uint32 n) { return static_cast<Uint32>(random() % n); };
    for (int problem = 0; problem < 300; ++problem)
    {
        struct sLimit
        {
            // Kind 0 is a join, 1 a slope limit and 2 a bend limit. In a bend b is the middle and
            // a and c are the ends; the other kinds leave c unused, and a join leaves d unused as
            // well.
            int kind;
            Uint32 a, b, c;
            Float32 d;
        };
        std::vector<sLimit> limits;
        // Joins are few, so that about half the problems can be solved.
        for (int i = 0; i < 30; ++i)
            limits.push_back({draw(8) == 0 ? 0 : 1 + static_cast<int>(draw(2)), draw(24), draw(24),
                              draw(24), 1.0f + 0.5f * static_cast<Float32>(draw(8))});
        std::vector<std::pair<Uint32, Float32>> fixed;
        // Multiplying by 3 and adding i puts the three ids in different remainders of 3, so they
        // can't coincide. The largest is 7 * 3 + 2 = 23, still one of the 24 points.
        for (Uint32 i = 0; i < 3; ++i)
            fixed.emplace_back(draw(8) * 3 + i, static_cast<Float32>(draw(4)));
        // For a bend, swapping exchanges the outer points and keeps the middle, since moving the
        // middle would state a different limit.
        const auto apply = [](cVYRNetworkHeightSolver& s, const sLimit& l, bool swapped)
        {
            if (l.kind == 0)
                s.Join(swapped ? l.b : l.a, swapped ? l.a : l.b);
            else if (l.kind == 1)
                s.AddSlopeLimit(swapped ? l.b : l.a, swapped ? l.a : l.b, l.d);
            else
                s.AddBendLimit(swapped ? l.c : l.a, l.b, swapped ? l.a : l.c, l.d);
        };
        std::vector<std::pair<Uint32, Float32>> reported[2];
        bool answers[2];
        Uint32 failing[2];
        for (int again = 0; again < 2; ++again)
        {
            cVYRNetworkHeightSolver fresh;
            ASSERT_TRUE(fresh.Begin(-20.0f, 20.0f));
            for (Uint32 id = 0; id < 24; ++id)
                fresh.EnsurePoint(id, static_cast<Float32>(id % 7));
            for (const auto& [id, height] : fixed)
                fresh.AddFixedPoint(id, height);
            for (size_t i = 0; i < limits.size(); ++i)
            {
                apply(fresh, limits[i], false);
                // The repeat comes five limits late: limit 0 returns right after limit 5. A
                // repeated limit is thus met when others have been added in between, not straight
                // after itself.
                if (again && i >= 5)
                    apply(fresh, limits[i - 5], true);
                if (again && i % 4 == 0)
                {
                    // The index moves on by 4 each time, which is 1 in remainders of 3, so the
                    // repeats go round all three fixed points. The same preferred height and the
                    // same fixed height are given as at first.
                    const auto& [id, height] = fixed[i % fixed.size()];
                    fresh.EnsurePoint(id, static_cast<Float32>(id % 7));
                    fresh.AddFixedPoint(id, height);
                }
            }
            answers[again] = fresh.Solve();
            // The failing point is compared for failed solves; 0 stands in for solved ones. As 0
            // is also a real id, the answers are compared separately.
            failing[again] = answers[again] ? 0 : fresh.GetFailingPoint();
            reported[again] = Reported(fresh);
        }
        EXPECT_EQ(answers[0], answers[1]) << problem;
        EXPECT_EQ(failing[0], failing[1]) << problem;
        EXPECT_EQ(reported[0], reported[1]) << problem;
    }
}

TEST_F(NetworkHeightSolver, FixedPointsUnderLimitsSolveAsWithAnOpenPointBeside)
{
    // Runs of fixed points only, with joins and limits met exactly, nearly (inside the tolerance,
    // where propagation moves a point) or not at all, against the same run with an open point of
    // its own beside, which takes the full solve: the answer, the failing point and the heights
    // reported before the open point's agree.
    std::mt19937 random(41);
    const auto draw = [&](Uint32 n) { return static_cast<Uint32>(random() % n); };
    // Half the draws leave a height as it is, which lets some limits be met exactly. A nudge of
    // 0.004 stays inside the tolerance, while 0.5 goes well past it.
    const Float32 nudges[] = {0.0f, 0.0f, 0.0f, 0.004f, -0.004f, 0.5f};
    const Float32 limits[] = {0.0f, 0.004f, 0.5f, 1.0f, 2.0f};
    // This id can't meet one of the run's: those starting from 0 reach at most 15 * 100003 =
    // 1500045, and the others start at 0x7ffffff8.
    constexpr Uint32 kAside = 5000000;
    int solved = 0, failed = 0;
    for (int problem = 0; problem < 600; ++problem)
    {
        // Some runs reach past the top of the id range or wrap, some heights past the float's
        // fine steps.
        const Uint32 base = problem % 3 == 0 ? 0x7ffffff8u : 0;
        // Near 20000 neighbouring floats are about 0.002 apart, so a nudge of 0.004 is rounded to
        // some 0.0039 and differences no longer come out exactly.
        const Float32 level = problem % 10 == 0 ? 20000.0f : 0.0f;
        const Uint32 count = 3 + draw(14);
        std::vector<Float32> heights(count);
        for (Float32& height : heights)
            height = level + static_cast<Float32>(draw(3)) + nudges[draw(std::size(nudges))];
        struct sLimit
        {
            Uint32 kind, a, b, c;
            Float32 d;
        };
        std::vector<sLimit> links;
        for (Uint32 i = draw(12); i > 0; --i)
            links.push_back(
                {draw(3), draw(count), draw(count), draw(count), limits[draw(std::size(limits))]});
        std::vector<std::pair<Uint32, Float32>> reported[2];
        bool answers[2];
        Uint32 failing[2];
        for (int aside = 0; aside < 2; ++aside)
        {
            cVYRNetworkHeightSolver fresh;
            ASSERT_TRUE(fresh.Begin(-kWide, kWide));
            // Ids close together or spread far apart.
            const Uint32 stride = problem % 4 == 1 ? 100003 : 2;
            // Mixes the order of the ids: with 5 points and a stride of 2 they come as 0, 4, 8, 2,
            // 6 above the base. With 7 or 14 points several indexes share an id, so a point is
            // fixed more than once, possibly at different heights.
            const auto id = [&](Uint32 i) { return base + (i * 7) % count * stride; };
            for (Uint32 i = 0; i < count; ++i)
                fresh.AddFixedPoint(id(i), heights[i]);
            // The open point has no join or limit, so it can't affect the others.
            if (aside)
                fresh.EnsurePoint(kAside, 0.0f);
            for (const sLimit& l : links)
                if (l.kind == 0)
                    fresh.Join(id(l.a), id(l.b));
                else if (l.kind == 1)
                    fresh.AddSlopeLimit(id(l.a), id(l.b), l.d);
                else
                    fresh.AddBendLimit(id(l.a), id(l.b), id(l.c), l.d);
            answers[aside] = fresh.Solve();
            failing[aside] = answers[aside] ? 0 : fresh.GetFailingPoint();
            reported[aside] = Reported(fresh);
        }
        EXPECT_EQ(answers[0], answers[1]) << problem;
        EXPECT_EQ(failing[0], failing[1]) << problem;
        // After a solved run the open point must close the report and is taken off before
        // comparing. After a failed one the two reports have to match as they are.
        if (answers[1])
        {
            ASSERT_FALSE(reported[1].empty()) << problem;
            EXPECT_EQ(kAside, reported[1].back().first) << problem;
            reported[1].pop_back();
        }
        EXPECT_EQ(reported[0], reported[1]) << problem;
        ++(answers[0] ? solved : failed);
    }
    // The runs drawn come out both ways.
    EXPECT_GT(solved, 100);
    EXPECT_GT(failed, 100);
}

TEST_F(NetworkHeightSolver, AFixedPointIsAPointMadeAtItsHeightAndNarrowedToIt)
{
    // Fixing a new point against making it and narrowing it to the height, at heights inside
    // the run's bounds, on them, beyond them within the tolerance and past it, and fixed again:
    // the answers, the failing point and the heights reported agree.
    const Float32 heights[] = {5.0f, 0.0f, 10.0f, 10.005f, -0.005f, 10.5f, -1.0f};
    for (const Float32 first : heights)
        for (const Float32 again : {first, 5.0f, 5.004f, 7.0f})
        {
            std::vector<std::pair<Uint32, Float32>> reported[2];
            bool added[2][2], answers[2];
            Uint32 failing[2];
            for (int plain = 0; plain < 2; ++plain)
            {
                cVYRNetworkHeightSolver fresh;
                ASSERT_TRUE(fresh.Begin(0.0f, 10.0f));
                const auto fix = [&](Uint32 id, Float32 height)
                {
                    // The first round fixes the point in one call; the second makes it with the
                    // height as its preferred one and narrows its range to that single value.
                    if (!plain)
                        return fresh.AddFixedPoint(id, height);
                    fresh.EnsurePoint(id, height);
                    return fresh.SetRange(id, height, height);
                };
                fresh.EnsurePoint(3, 2.0f);
                added[plain][0] = fix(8, first);
                // The join stands between the two fixes, so the second fix meets a point that
                // already belongs to a group. Fixing at 5 and then 5.004 stays within the
                // tolerance, while 5 and then 7 does not.
                fresh.Join(3, 8);
                added[plain][1] = fix(8, again);
                fresh.EnsurePoint(1, 4.0f);
                answers[plain] = fresh.Solve();
                // Read whether or not the solve succeeded, so both ways must leave the same value
                // behind in either case.
                failing[plain] = fresh.GetFailingPoint();
                reported[plain] = Reported(fresh);
            }
            EXPECT_EQ(added[0][0], added[1][0]) << first << " " << again;
            EXPECT_EQ(added[0][1], added[1][1]) << first << " " << again;
            EXPECT_EQ(answers[0], answers[1]) << first << " " << again;
            EXPECT_EQ(failing[0], failing[1]) << first << " " << again;
            EXPECT_EQ(reported[0], reported[1]) << first << " " << again;
        }
}

TEST_F(NetworkHeightSolver, MarkedIdsSolveAsTheirRisingRun)
{
    // Ids marked by bit in a few words, close or spread, at a height in or out of the bounds,
    // on a solver without results or with some: the marks must answer, report and find as the
    // run of their ids in rising order does.
    struct sCase
    {
        const char* what;
        Float32 low, height;
        std::vector<Uint32> ids;
        bool before;
    } cases[] = {
        {"close ids over three words",
         0.0f,
         2.5f,
         {60, 61, 62, 63, 64, 65, 100, 127, 128, 130},
         false},
        {"ids in one word", -kWide, -3.0f, {1, 2, 3}, false},
        {"spread ids", -kWide, 1.0f, {3, 190}, false},
        {"a negative zero above a bound of zero", 0.0f, -0.0f, {70, 71, 72}, false},
        {"a height below the bound", 0.0f, -1.0f, {70, 71}, false},
        {"a height too large for the fixed solve", -kWide, 20000.0f, {70, 71}, false},
        {"close ids after other results", 0.0f, 2.0f, {64, 65, 66, 67}, true},
        {"no id", 0.0f, 2.0f, {}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Uint64> marks(4, 0);
        std::vector<std::pair<Uint32, Float32>> run;
        for (const Uint32 id : c.ids)
        {
            // Word id / 64 holds the bit id % 64: id 130 is bit 2 of word 2. The four words cover
            // ids 0 to 255.
            marks[id / 64] |= Uint64(1) << (id % 64);
            run.emplace_back(id, c.height);
        }
        cVYRNetworkHeightSolver marked, listed;
        for (cVYRNetworkHeightSolver* solver : {&marked, &listed})
        {
            ASSERT_TRUE(solver->Begin(c.low, kWide));
            if (c.before)
            {
                // Results of an earlier solve that was not reset.
                solver->AddFixedPoint(200, 4.0f);
                ASSERT_TRUE(solver->Solve());
            }
        }
        // Some cases are meant to be refused, so the two answers are compared with each other and
        // not with true. The last word is included in the range: the next test marks id 250, which
        // lies in word 3.
        EXPECT_EQ(listed.SolveFixedRun(run), marked.SolveFixedMarks(marks.data(), 0, 3, c.height));
        EXPECT_EQ(listed.IsOk(), marked.IsOk());
        EXPECT_EQ(HeightSolverBits(Reported(listed)), HeightSolverBits(Reported(marked)));
        // Looks up every id the words can hold, so that a point found without being marked would
        // show as well.
        for (Uint32 id = 0; id < 256; ++id)
        {
            // Both outputs start at the same odd value and are compared even when the look-up
            // fails, so the two solvers must also agree on what a failed look-up leaves there.
            Float32 heights[2] = {-7.0f, -7.0f};
            EXPECT_EQ(listed.GetHeight(id, heights[0]), marked.GetHeight(id, heights[1])) << id;
            EXPECT_EQ(std::bit_cast<Uint32>(heights[0]), std::bit_cast<Uint32>(heights[1])) << id;
        }
    }
}

TEST_F(NetworkHeightSolver, AFixedRunSolvesAsItsPointsFixedOneByOneAndSolved)
{
    // Runs close in id and spread, level and not, with signed zeros, and with heights that the
    // fixed solve may not take as they stand: where the run is taken, its heights, its order
    // and the look-up of every id (and of ids beside them) must be those of fixing each point
    // and solving; where it is not, nothing may change. A second run after it must find the
    // results of both.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    const auto row = [](Uint32 first, Uint32 count, Float32 height)
    {
        std::vector<std::pair<Uint32, Float32>> run;
        for (Uint32 id = first; id < first + count; ++id)
            run.emplace_back(id, height);
        return run;
    };
    // The ids fall from 130 back to 20 between the rows, so the run as a whole is not in rising
    // order although each row is.
    std::vector<std::pair<Uint32, Float32>> twoRows = row(120, 11, 2.0f);
    for (const auto& entry : row(20, 11, 2.0f))
        twoRows.push_back(entry);
    struct sCase
    {
        const char* what;
        Float32 low;
        std::vector<std::pair<Uint32, Float32>> run;
        bool taken;
    } cases[] = {
        {"two rows of close ids", 0.0f, twoRows, true},
        {"a row of rising ids", 0.0f, row(20, 11, 2.0f), true},
        {"rising ids spread apart", -kWide, {{5, 3.0f}, {5000, 1.5f}, {90000, -2.0f}}, true},
        {"ids that rise and then fall", 0.0f, {{4, 1.0f}, {6, 2.0f}, {5, 3.0f}, {7, 4.0f}}, true},
        {"ids that rise past the last", 0.0f, {{4, 1.0f}, {90, 2.0f}, {5, 3.0f}}, true},
        {"rising ids with a height below the bound at the end",
         0.0f,
         {{4, 1.0f}, {5, 2.0f}, {6, -1.0f}},
         false},
        {"spread ids at their own heights",
         -kWide,
         {{90000, 3.0f}, {5, -2.0f}, {5000, 1.5f}},
         true},
        {"negative zeros above a bound of zero", 0.0f, row(7, 4, -0.0f), true},
        {"negative zeros within open bounds", -kWide, row(7, 4, -0.0f), true},
        {"a height below the bound", 0.0f, {{4, 1.0f}, {5, -1.0f}}, false},
        {"a height within the tolerance below the bound", 0.0f, {{4, -0.005f}}, false},
        {"a height without a value", -kWide, {{4, 1.0f}, {5, nan}}, false},
        {"a height without end", -kWide, {{4, inf}}, false},
        {"a height too large for the fixed solve", -kWide, {{4, 1.0f}, {5, 20000.0f}}, false},
        {"heights just inside the largest fixed height",
         -kWide,
         {{4, std::nextafter(16384.0f, 0.0f)}, {5, -std::nextafter(16384.0f, 0.0f)}},
         true},
        {"a height at the largest fixed height", -kWide, {{4, 1.0f}, {5, -16384.0f}}, false},
        {"a height on the bound", 2.0f, {{4, 2.0f}, {5, 3.0f}}, true},
        {"no point", -kWide, {}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        cVYRNetworkHeightSolver direct, plain;
        ASSERT_TRUE(direct.Begin(c.low, kWide));
        ASSERT_TRUE(plain.Begin(c.low, kWide));
        // The run goes in on an open solver without points and without a separate Solve; when it
        // is taken, its results can be read at once.
        ASSERT_EQ(c.taken, direct.SolveFixedRun(c.run));
        if (!c.taken)
        {
            // A refused run must leave no results. The points are then fixed one at a time on the
            // same solver, which has to work as if the run had not been tried.
            EXPECT_TRUE(Reported(direct).empty());
            for (const auto& [id, height] : c.run)
                direct.AddFixedPoint(id, height);
            EXPECT_EQ(plain.IsOk(), direct.IsOk());
        }
        for (const auto& [id, height] : c.run)
            plain.AddFixedPoint(id, height);
        if (!c.taken)
            EXPECT_EQ(plain.Solve(), direct.Solve());
        else
            ASSERT_TRUE(plain.Solve());
        for (const bool again : {false, true})
        {
            SCOPED_TRACE(again ? "after a second run" : "after the run");
            EXPECT_EQ(HeightSolverBits(Reported(plain)), HeightSolverBits(Reported(direct)));
            EXPECT_EQ(plain.GetFailingPoint(), direct.GetFailingPoint());
            // Besides the run's own ids this tries their neighbours, id 0 and id 99999, which no
            // run contains, so look-ups that should fail are covered too.
            for (const auto& entry : c.run)
                for (const Uint32 id : {entry.first - 1, entry.first, entry.first + 1, 0u, 99999u})
                {
                    Float32 heights[2] = {-7.0f, -7.0f};
                    EXPECT_EQ(plain.GetHeight(id, heights[0]), direct.GetHeight(id, heights[1]))
                        << id;
                    // Comparing bits tells 0 from -0, which are equal as floats, and lets a height
                    // that is not a number match itself, which == would deny.
                    EXPECT_EQ(std::bit_cast<Uint32>(heights[0]), std::bit_cast<Uint32>(heights[1]))
                        << id;
                }
            // Four ids at a time, with an offset, answer as each one looked up alone.
            for (const auto& entry : c.run)
                for (const Uint32 offset : {0u, 1u})
                    for (const Uint32 other : {entry.first + 1, 0u})
                    {
                        // Combines the first, current and last ids with one that is often missing,
                        // so the call for four meets both complete sets and sets with a gap.
                        const Uint32 ids[4] = {c.run.front().first, entry.first, c.run.back().first,
                                               other};
                        Float32 alone[4] = {};
                        bool all = true;
                        // The look-up stands before && so that it runs for all four ids even after
                        // one was missing. The call for four must succeed exactly when all of them
                        // are found.
                        for (Uint32 k = 0; k < 4; ++k)
                            all = direct.GetHeight(ids[k] + offset, alone[k]) && all;
                        Float32 together[4] = {};
                        ASSERT_EQ(all, direct.GetHeights(ids, offset, together)) << entry.first;
                        if (all)
                            for (Uint32 k = 0; k < 4; ++k)
                                EXPECT_EQ(std::bit_cast<Uint32>(alone[k]),
                                          std::bit_cast<Uint32>(together[k]))
                                    << entry.first;
                    }
            if (again)
                break;
            // One point named again at a new height and one new point.
            for (cVYRNetworkHeightSolver* solver : {&plain, &direct})
            {
                // Neither solver is reset, so the old results stay while a point that has one is
                // fixed again at 6 and id 60, absent from all the runs, is added.
                if (!c.run.empty())
                    solver->AddFixedPoint(c.run.front().first, 6.0f);
                solver->AddFixedPoint(60, 6.0f);
                solver->Solve();
            }
        }
    }
}

TEST_F(NetworkHeightSolver, MarkedResultsJoinLaterResultsAsTheirListedRunDoes)
{
    // A run of marked ids, close or spread (more ids apart than four times their count), at a
    // height of either sign, is followed by later work: a second marked run, a fixed run, or
    // points fixed and solved that name a marked id again and new ids. Part of the report may
    // be read before the later work and the rest after it without starting over. Every step
    // must report, find and find four at a time bit for bit as the same runs given as lists.
    enum eLater
    {
        kMarks,
        kFixedRun,
        kSolve,
    };
    struct sCase
    {
        const char* what;
        std::vector<Uint32> ids;
        Float32 height;
        eLater later;
        size_t readBefore;
    } cases[] = {
        {"close ids, then marks", {3, 4, 5, 64, 65, 66, 130}, 2.0f, kMarks, 0},
        {"close ids, then a fixed run", {3, 4, 5, 64, 65, 66, 130}, -1.5f, kFixedRun, 2},
        {"close ids, then a solve", {3, 4, 5, 64, 65, 66, 130}, 2.0f, kSolve, 3},
        {"spread ids, then a solve", {1, 250}, -0.0f, kSolve, 1},
        {"spread ids, then marks", {1, 250}, 4.0f, kMarks, 2},
        {"one id, then a fixed run", {77}, 0.5f, kFixedRun, 1},
        {"ids of one word read through, then a solve", {70, 71, 90}, 1.0f, kSolve, 3},
    };
    // Ids 5 and 66 also occur in the sets of close ids, so later work names them again at a new
    // height. The others lie beyond those sets or between spread ids.
    const std::vector<Uint32> laterIds = {5, 66, 131, 132, 200};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Uint64> marks(4, 0), laterMarks(4, 0);
        std::vector<std::pair<Uint32, Float32>> run, laterRun;
        for (const Uint32 id : c.ids)
        {
            marks[id / 64] |= Uint64(1) << (id % 64);
            run.emplace_back(id, c.height);
        }
        for (const Uint32 id : laterIds)
        {
            laterMarks[id / 64] |= Uint64(1) << (id % 64);
            laterRun.emplace_back(id, 3.0f);
        }
        cVYRNetworkHeightSolver marked, listed;
        for (cVYRNetworkHeightSolver* solver : {&marked, &listed})
            ASSERT_TRUE(solver->Begin(-kWide, kWide));
        ASSERT_TRUE(listed.SolveFixedRun(run));
        ASSERT_TRUE(marked.SolveFixedMarks(marks.data(), 0, 3, c.height));
        const auto compare = [&](const char* step)
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(listed.IsOk(), marked.IsOk());
            for (Uint32 id = 0; id < 260; ++id)
            {
                Float32 heights[2] = {-7.0f, -7.0f};
                EXPECT_EQ(listed.GetHeight(id, heights[0]), marked.GetHeight(id, heights[1])) << id;
                EXPECT_EQ(std::bit_cast<Uint32>(heights[0]), std::bit_cast<Uint32>(heights[1]))
                    << id;
                for (const Uint32 offset : {0u, 1u})
                {
                    // Takes one id from each end of the range along with the run's first and last.
                    // Past 255 the subtraction wraps to ids near the top of the 32-bit range, and
                    // an offset of 1 can wrap back to 0; both solvers have to agree there too.
                    const Uint32 ids[4] = {id, c.ids.front(), c.ids.back(), 255 - id};
                    Float32 together[2][4] = {};
                    ASSERT_EQ(listed.GetHeights(ids, offset, together[0]),
                              marked.GetHeights(ids, offset, together[1]))
                        << id;
                    if (listed.GetHeights(ids, offset, together[0]))
                        for (Uint32 k = 0; k < 4; ++k)
                            EXPECT_EQ(std::bit_cast<Uint32>(together[0][k]),
                                      std::bit_cast<Uint32>(together[1][k]))
                                << id;
                }
            }
        };
        compare("after the marks");
        // The first part of the report, the rest read on after the later work.
        std::vector<std::pair<Uint32, Float32>> read[2];
        // The order here, listed and then marked, matches the indexes used for the parts read
        // below.
        cVYRNetworkHeightSolver* solvers[2] = {&listed, &marked};
        for (Uint32 k = 0; k < 2; ++k)
        {
            solvers[k]->FirstHeight();
            Uint32 id = 0;
            Float32 height = 0.0f;
            // The count is tested before NextHeight is called. The other way round, the call that
            // ends the loop would take one more height and drop it, and the rest read later would
            // lack it.
            for (size_t n = 0; n < c.readBefore && solvers[k]->NextHeight(id, height); ++n)
                read[k].emplace_back(id, height);
        }
        for (cVYRNetworkHeightSolver* solver : solvers)
            switch (c.later)
            {
                case kMarks:
                    EXPECT_TRUE(solver == &marked
                                    ? solver->SolveFixedMarks(laterMarks.data(), 0, 3, 3.0f)
                                    : solver->SolveFixedRun(laterRun));
                    break;
                case kFixedRun:
                    EXPECT_TRUE(solver->SolveFixedRun(laterRun));
                    break;
                // Fixes a point that already has a result again at 6 and adds two new ones. Point
                // 201 prefers 1 but may differ from 200 by 0.5, so it rises to 5.5, which makes
                // this a solve with an open point.
                case kSolve:
                    solver->AddFixedPoint(c.ids.front(), 6.0f);
                    solver->AddFixedPoint(200, 6.0f);
                    solver->EnsurePoint(201, 1.0f);
                    solver->AddSlopeLimit(200, 201, 0.5f);
                    EXPECT_TRUE(solver->Solve());
                    break;
            }
        for (Uint32 k = 0; k < 2; ++k)
        {
            Uint32 id = 0;
            Float32 height = 0.0f;
            // FirstHeight is deliberately not called here: reading goes on from where it stopped,
            // across the later work.
            while (solvers[k]->NextHeight(id, height))
                read[k].emplace_back(id, height);
        }
        EXPECT_EQ(HeightSolverBits(read[0]), HeightSolverBits(read[1]));
        EXPECT_EQ(HeightSolverBits(Reported(listed)), HeightSolverBits(Reported(marked)));
        compare("after the later work");
        // Reset has to drop the results of both steps, whether they came from marks, a list or a
        // full solve.
        for (cVYRNetworkHeightSolver* solver : solvers)
        {
            solver->Reset();
            EXPECT_TRUE(Reported(*solver).empty());
            Float32 height = 0.0f;
            EXPECT_FALSE(solver->GetHeight(c.ids.front(), height));
        }
    }
}
