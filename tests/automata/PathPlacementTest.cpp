/*
 * Builds small path sets by hand and checks what placing, one-way rules, joining, copying and
 * clipping do to their keys, points, lengths and flags. A key packs kind, type, entry side, exit
 * side and number, so most checks look up the key a path should have afterwards. Sides 0, 1, 2 and
 * 3 are the x min, z min, x max and z max edges, and 255 stands for an end that lies on no edge.
 * Placing and clipping return a new set, while the one-way, joining and copying calls change the
 * set in place, so the order of calls in those tests matters.
 */
#include "PathStandIns.h"

#include "framework/cKWFrameWork.h"
#include "framework/cPXLanguageManager.h"
#include "util/PXLanguages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// CreatePlaced hands over a reference the caller owns. Attach takes it without adding another,
// which is why the rotation test can expect a count of exactly 1; plain assignment would leave one
// reference too many and leak the set.
cKWRefPtr<cVYRPathInfo> Placed(const cVYRPathInfo& info, cIVYRPathOwner& owner)
{
    cKWRefPtr<cVYRPathInfo> placed;
    placed.Attach(static_cast<cVYRPathInfo*>(info.CreatePlaced(owner)));
    return placed;
}

// Left-hand traffic while it lives.
class cLeftHandTraffic
{
public:
    cLeftHandTraffic() : mLanguages(new cPXLanguageManager)
    {
        // The framework has to be current and the manager registered before the language is
        // chosen. UK English is what makes VYRIsRightHandTraffic return false, which the test
        // using this class confirms before it places anything.
        KWSetFrameWork(&mFrameWork);
        EXPECT_TRUE(mFrameWork.AddSystemService(mLanguages));
        EXPECT_TRUE(mLanguages->SetCurrentLanguage(kPXLanguageUKEnglish));
    }
    ~cLeftHandTraffic()
    {
        // Undone in the opposite order: the service leaves while the framework is still the
        // current one, and the global pointer is cleared before mFrameWork is destroyed, so later
        // tests do not see a dead object.
        mFrameWork.RemoveSystemService(mLanguages);
        KWSetFrameWork(nullptr);
    }

private:
    // Declared before mLanguages so that it is destroyed after it; members go in reverse order of
    // declaration.
    cKWFrameWork mFrameWork;
    cKWRefPtr<cPXLanguageManager> mLanguages;
};

} // namespace

TEST(PathPlacement, RotationMovesPointsAndSides)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    // One quarter turn takes local (4, 0) in x and z to (0, 4), and the centre then makes it (100,
    // 204). Sides go up by one, so the path from 0 to 2 is found from 1 to 3. The length stays 12,
    // as turning and moving do not stretch it.
    AddTestPath(*info, PathKey(1, 0, 2), {{-8, 0, 0}, {4, 0, 0}});
    ASSERT_TRUE(info->AddStopPointByParts({4, 1, 0}, 1, 255, 0, 0, false));
    cPathTestOwner owner;
    owner.rotation = 1;
    owner.centre[0] = 100;
    owner.centre[1] = 10;
    owner.centre[2] = 200;
    const cKWRefPtr<cVYRPathInfo> placed = Placed(*info, owner);
    EXPECT_EQ(placed->GetRefCount(), 1u);
    EXPECT_TRUE(placed->Is3D());
    const cVYRPathRecord* path = placed->FindPath(PathKey(1, 1, 3), nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->points[1].x, 100, 1e-4);
    EXPECT_NEAR(path->points[1].y, 10, 1e-4);
    EXPECT_NEAR(path->points[1].z, 204, 1e-4);
    EXPECT_NEAR(path->length, 12, 1e-4);
    cVYRPathPoint stop;
    // The stop point's entry 255 is no side and does not turn, while its exit 0 becomes 1.
    ASSERT_TRUE(placed->GetStopPoint(stop, VYRMakePathKey(kVYRPathKindStop, 1, 255, 1, 0)));
    EXPECT_NEAR(stop.z, 204, 1e-4);
    // The placed set is new; the source is unchanged.
    EXPECT_NE(info->FindPath(PathKey(1, 0, 2), nullptr), nullptr);
}

TEST(PathPlacement, MirroringRenumbersFromTheHighestAndMovesTheFileFlag)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    // With 2 as the highest number in the set, number n becomes 2 - n. Mirroring swaps sides 0 and
    // 2 and leaves 1 and 3, then reversing swaps entry and exit. Here 0 to 1 turns into 2 to 1 and
    // then 1 to 2, and the points (-8, 2), (-2, -8) become (2, -8), (8, 2).
    AddTestPath(*info, PathKey(1, 0, 1, 0), {{-8, 0, 2}, {-2, 0, -8}}, kVYRPathFlagFile);
    AddTestPath(*info, PathKey(1, 3, 3, 2), {{1, 0, 8}, {1, 0, 7}});
    AddTestPath(*info, PathKey(1, 2, 1, 1), {{8, 0, 0}, {0, 0, -8}});
    ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 1, false));
    ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 1, true));
    cPathTestOwner owner;
    owner.flipped = true;
    const cKWRefPtr<cVYRPathInfo> placed = Placed(*info, owner);
    // Number 0 from 0 to 1 becomes number 2 from 1 to 2, reversed and mirrored in x.
    const cVYRPathRecord* path = placed->FindPath(PathKey(1, 1, 2, 2), nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->points[0].x, 2, 1e-5);
    EXPECT_NEAR(path->points[0].z, -8, 1e-5);
    EXPECT_NEAR(path->points[1].x, 8, 1e-5);
    // The file flag moves to the paths running the other way: from 2 to 1 (number 0 from 0 to
    // 1 after mirroring), flag taken off the path it came from.
    EXPECT_EQ(path->flags & kVYRPathFlagFile, 0);
    // This was number 1 from 2 to 1: mirrored it runs from 0 to 1, reversed from 1 to 0, and 2 - 1
    // keeps it at number 1.
    const cVYRPathRecord* opposite = placed->FindPath(PathKey(1, 1, 0, 1), nullptr);
    ASSERT_NE(opposite, nullptr);
    EXPECT_EQ(opposite->flags & kVYRPathFlagFile, 0);
    // Kind 1 stop points are renumbered but keep their sides; kind 2 ones are dropped.
    EXPECT_NE(placed->FindPath(VYRMakePathKey(kVYRPathKindStop, 1, 0, 2, 1), nullptr), nullptr);
    // Three paths and the kind 1 stop point; a kept kind 2 stop point would make it five.
    EXPECT_EQ(placed->GetPathMap().size(), 4u);
    // Number 255 stays 255.
    const cKWRefPtr<cVYRPathInfo> any = MakePathSet(true);
    AddTestPath(*any, PathKey(1, 0, 1, 0), {{-8, 0, 2}, {-2, 0, -8}});
    ASSERT_TRUE(any->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 255, false));
    // If 255 were renumbered like the others, the subtraction from the highest number would give a
    // different key and this lookup would find nothing.
    EXPECT_NE(Placed(*any, owner)->FindPath(VYRMakePathKey(kVYRPathKindStop, 1, 0, 2, 255),
                                            nullptr),
              nullptr);
}

TEST(PathPlacement, LeftHandTrafficReversesTypesOneAndFive)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    AddTestPath(*info, PathKey(1, 0, 2), {{-8, 0, 0}, {8, 0, 1}});
    AddTestPath(*info, PathKey(4, 0, 2), {{-8, 0, 0}, {8, 0, 1}});
    AddTestPath(*info, PathKey(5, 0, 1), {{-8, 0, 3}, {3, 0, -8}});
    // Has to outlive both placements below, since placing asks for the traffic side each time
    // rather than storing it in the set.
    const cLeftHandTraffic left;
    ASSERT_FALSE(VYRIsRightHandTraffic());
    cPathTestOwner owner;
    const cKWRefPtr<cVYRPathInfo> placed = Placed(*info, owner);
    // Type 1 is turned round, so its key goes from 0 to 2 to 2 to 0 and its first point is the old
    // last one at x = 8. Type 4 below keeps both its key and its point order.
    const cVYRPathRecord* one = placed->FindPath(PathKey(1, 2, 0), nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->points[0].x, 8);
    const cVYRPathRecord* four = placed->FindPath(PathKey(4, 0, 2), nullptr);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->points[0].x, -8);
    // Flipped: mirrored (1 to 2) and exchanged (2 to 1), so the points keep the file's order.
    owner.flipped = true;
    const cKWRefPtr<cVYRPathInfo> mirrored = Placed(*info, owner);
    // The points (-8, 3), (3, -8) mirror to (8, 3), (-3, -8). Flipping reverses the path once and
    // left-hand traffic reverses it again, so the two cancel and (8, 3) stays first.
    const cVYRPathRecord* five = mirrored->FindPath(PathKey(5, 2, 1), nullptr);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->points[0].x, 8);
    EXPECT_EQ(five->points[0].z, 3);
}

TEST(PathPlacement, FlatSetsTakeTheSurfaceAndGainAMiddlePoint)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(false);
    // The height 5 must not survive: a set that is not 3D takes y from the owner's surface, which
    // is 0 at both ends.
    AddTestPath(*info, PathKey(1, 0, 2), {{-8, 5, 0}, {8, 5, 0}});
    AddTestPath(*info, PathKey(1, 1, 3), {{0, 0, -8}, {0, 0, 0}, {0, 0, 8}});
    // The two bumps lie on either side of the height difference at which a middle point is worth
    // adding, so one run gains a point and the other does not.
    for (const Float32 bump : {0.3f, 0.2f})
    {
        cPathTestOwner owner;
        // Level at the edges, raised by the bump at the centre.
        owner.height = [bump](Float32 x, Float32) { return x == 0 ? bump : 0.0f; };
        const cKWRefPtr<cVYRPathInfo> placed = Placed(*info, owner);
        EXPECT_FALSE(placed->Is3D());
        const cVYRPathRecord* path = placed->FindPath(PathKey(1, 0, 2), nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->points.front().y, 0);
        if (bump > 0.25f)
        {
            ASSERT_EQ(path->points.size(), 3u) << bump;
            EXPECT_EQ(path->points[1].y, bump);
            // Each half climbs from 0 to the bump over 8 units, so for 0.3 the length is 2 *
            // sqrt(64.09), about 16.011. That it differs from 16 shows the length is summed again
            // after the point goes in.
            EXPECT_NEAR(path->length, 2 * std::sqrt(64 + bump * bump), 1e-4);
        }
        else
        {
            EXPECT_EQ(path->points.size(), 2u) << bump;
            EXPECT_NEAR(path->length, 16, 1e-5);
        }
        // Only two-point paths get a middle point.
        EXPECT_EQ(placed->FindPath(PathKey(1, 1, 3), nullptr)->points.size(), 3u);
    }
}

TEST(PathPlacement, OneWayRulesRemoveAndReplaceTypeOnePaths)
{
    struct sCase
    {
        const char* name;
        Uint8 flags, oneWaySides, roadSides;
        // Whether a reversed copy of the removed path is expected to be left in its place.
        bool reversedStays;
    };
    // The side masks have one bit for each side, so 0x05 names sides 0 and 2, the two ends of the
    // path under test. Bit 0x02 is set in all three cases and takes out the type 1 path from 0 to
    // 2; the remaining values decide whether the reversed copy stays.
    const sCase cases[] = {
        {"both ends one-way edges", 0x02 | 0x20, 0x05, 0x0f, true},
        {"not one-way edges", 0x02, 0x00, 0x0f, false},
        {"the other way blocked too", 0x02 | 0x10, 0x05, 0x0f, false},
    };
    for (const sCase& c : cases)
    {
        const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
        AddTestPath(*info, PathKey(1, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
        AddTestPath(*info, PathKey(1, 2, 0, 0), {{8, 0, 2}, {-8, 0, 2}});
        AddTestPath(*info, PathKey(4, 0, 2, 0), {{-8, 0, 4}, {8, 0, 4}});
        // Shares type, sides and number with the first path, differing just in kind, so it shows
        // that a stop point goes together with the path it belongs to.
        ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 0, false));
        cPathTestOwner owner;
        owner.oneWayFlags = c.flags;
        owner.oneWaySides = c.oneWaySides;
        info->ApplyOneWayRules(owner);
        EXPECT_EQ(info->FindPath(PathKey(1, 0, 2, 0), nullptr), nullptr) << c.name;
        EXPECT_EQ(info->FindPath(VYRMakePathKey(kVYRPathKindStop, 1, 0, 2, 0), nullptr), nullptr)
            << c.name;
        EXPECT_NE(info->FindPath(PathKey(4, 0, 2, 0), nullptr), nullptr) << c.name;
        // The reversed copy takes the first free number after the path already there.
        const cVYRPathRecord* reversed = info->FindPath(PathKey(1, 2, 0, 1), nullptr);
        EXPECT_EQ(reversed != nullptr, c.reversedStays) << c.name;
        if (reversed)
            EXPECT_EQ(reversed->points[0].x, 8);
    }
    // A side without road leaves the path alone.
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
    cPathTestOwner owner;
    owner.oneWayFlags = 0x02;
    // Mask 0x04 has road on side 2 but not on side 0, so the path from 0 to 2 is kept although its
    // direction is blocked by the same flag as above.
    owner.roadSides = 0x04;
    info->ApplyOneWayRules(owner);
    EXPECT_NE(info->FindPath(PathKey(1, 0, 2, 0), nullptr), nullptr);
}

TEST(PathPlacement, EndpointsNeighboursConnectionsAndCopies)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    // The edges are 8 from the centre. A start at -7.1 is 0.9 off and passes, one at -9 is a full
    // unit off and gets flagged, and the end at -8.5 is 0.5 off and passes. The start of the third
    // path, in the middle of the cell, is not held to an edge because its entry is 255.
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-7.1f, 0, 0}, {8, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{-9, 0, 2}, {8, 0, 2}});
    AddTestPath(*info, PathKey(1, 255, 1, 0), {{0, 0, 0}, {0, 0, -8.5f}});
    ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 0, false));
    cPathTestOwner owner;
    EXPECT_FALSE(info->ValidateEndpoints(owner));
    EXPECT_EQ(info->FindPath(PathKey(1, 0, 2, 0), nullptr)->flags, 0);
    EXPECT_EQ(info->FindPath(PathKey(1, 0, 2, 1), nullptr)->flags, kVYRPathFlagEndpointOff);
    EXPECT_EQ(info->FindPath(PathKey(1, 255, 1, 0), nullptr)->flags, 0);

    info->ReportConnections(owner);
    // One connection for each of the three paths, even though two share type and sides; the stop
    // point adds none.
    EXPECT_EQ(owner.connections.size(), 3u);

    // The neighbour lies at +x: paths leaving by side 2 reach on to its first point.
    const cKWRefPtr<cVYRPathInfo> next = MakePathSet(true);
    AddTestPath(*next, PathKey(1, 0, 2, 0), {{8.5f, 0, 0}, {24, 0, 0}});
    AddTestPath(*next, PathKey(1, 0, 2, 1), {{10, 0, 2}, {24, 0, 2}});
    cPathTestOwner neighbour;
    neighbour.cells[0] = neighbour.cells[2] = 1;
    // The neighbour has no path set yet, so this call must leave the paths as they are.
    info->ConnectToNeighbour(owner, neighbour);
    EXPECT_EQ(info->FindPath(PathKey(1, 0, 2, 1), nullptr)->points.size(), 2u);
    neighbour.world = next.get();
    info->ConnectToNeighbour(owner, neighbour);
    // The gap from 8 to 8.5 is small enough to be left alone; the gap from 8 to 10 on the other
    // lane gets the neighbour's first point added.
    EXPECT_EQ(info->FindPath(PathKey(1, 0, 2, 0), nullptr)->points.size(), 2u);
    const cVYRPathRecord* joined = info->FindPath(PathKey(1, 0, 2, 1), nullptr);
    ASSERT_EQ(joined->points.size(), 3u);
    EXPECT_EQ(joined->points[2].x, 10);
    // The stored length still covers -9 to 8, which is 17; the added stretch of 2 is not counted
    // in it.
    EXPECT_FLOAT_EQ(joined->length, 17);

    EXPECT_EQ(info->CopyPathsToType(1, 1, 3, true), 1u);
    const cVYRPathRecord* copy = info->FindPath(PathKey(3, 2, 0, 1), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->points[0].x, 10);
    // The copy already holds its key of type 3, so a second run finds it taken and adds nothing.
    EXPECT_EQ(info->CopyPathsToType(1, 1, 3, true), 0u);
    // Type 255 matches any type. The set now holds four paths and a stop point, numbers 0 and 1
    // alike, and all five are copied.
    EXPECT_EQ(info->CopyPathsToType(255, 0, 6, false), 5u);
    EXPECT_EQ(info->GetHighestPathNumber(), 1);
}

TEST(PathClipping, PiecesInsideTheRectangle)
{
    const Float32 rect[4] = {-8, -8, 8, 8};
    struct sCase
    {
        const char* name;
        std::vector<cVYRPathPoint> points;
        std::vector<std::tuple<Uint8, Uint8, Uint8, Float32, Float32>> paths; // entry, exit,
                                                                              // number, x0, x1
    };
    // Sides come from where the points cross the rectangle, not from the source key, which is the
    // same in all cases. In the case that leaves and comes back, one path splits in two: it goes
    // out through z = 8, side 3, and returns the same way, with 255 for the ends inside.
    const sCase cases[] = {
        {"straight through", {{-20, 0, 0}, {20, 0, 0}}, {{0, 2, 0, -8, 8}}},
        {"wholly outside", {{-20, 0, 20}, {20, 0, 20}}, {}},
        {"starts inside", {{0, 0, 0}, {20, 0, 0}}, {{255, 2, 0, 0, 8}}},
        {"in from outside", {{-20, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {{0, 255, 0, -8, 4}}},
        {"leaves and comes back",
         {{-4, 0, 0}, {-4, 0, 12}, {4, 0, 12}, {4, 0, 0}},
         {{255, 3, 0, -4, -4}, {3, 255, 0, 4, 4}}},
        // Out and back twice: the second crossing from 0 to 2 takes the next number.
        {"zigzag",
         {{-20, 0, -4}, {20, 0, -4}, {20, 0, 0}, {-20, 0, 0}, {-20, 0, 4}, {20, 0, 4}},
         {{0, 2, 0, -8, 8}, {2, 0, 0, 8, -8}, {0, 2, 1, -8, 8}}},
        {"stop point inside", {{-7.95f, 0, 3}}, {{0, 0, 0, -7.95f, -7.95f}}},
    };
    for (const sCase& c : cases)
    {
        const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
        cVYRPathRecord& record = AddTestPath(*info, PathKey(2, 0, 2, 0), {}, kVYRPathFlagFile);
        // Set afterwards because AddTestPath takes an initializer list, which a vector from the
        // table cannot become.
        record.points = c.points;
        cKWRefPtr<cVYRPathInfo> clipped;
        clipped.Attach(static_cast<cVYRPathInfo*>(info->CreateClipped(0, 0, 0, rect)));
        EXPECT_TRUE(clipped->Is3D());
        // The count together with the lookups below shows that there are no extra pieces as well
        // as no missing ones.
        EXPECT_EQ(clipped->GetPathMap().size(), c.paths.size()) << c.name;
        for (const auto& [entry, exit, number, x0, x1] : c.paths)
        {
            const cVYRPathRecord* path =
                clipped->FindPath(PathKey(2, entry, exit, number), nullptr);
            ASSERT_NE(path, nullptr) << c.name << " " << int(entry) << "-" << int(exit);
            EXPECT_NEAR(path->points.front().x, x0, 1e-4) << c.name;
            EXPECT_NEAR(path->points.back().x, x1, 1e-4) << c.name;
            EXPECT_EQ(path->flags, kVYRPathFlagFile);
        }
    }

    // The offset shifts the set first; a stop point becomes a one-point path.
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(false);
    // Shifted to (7.95, -7.95), the point is 0.05 from both the x max and the z min edge. The
    // expected key has side 1 for entry and exit, so z min wins there, and the original sides 1
    // and 3 are not kept.
    ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 4, 1, 3, 0, false));
    cKWRefPtr<cVYRPathInfo> clipped;
    clipped.Attach(static_cast<cVYRPathInfo*>(info->CreateClipped(7.95f, 0, -7.95f, rect)));
    const cVYRPathRecord* stop = clipped->FindPath(PathKey(4, 1, 1, 0), nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->points.size(), 1u);
}

TEST(PathClipping, NearDuplicateLanesMergeAndFullNumbersDrop)
{
    const Float32 rect[4] = {-8, -8, 8, 8};
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    // Lanes 0.5 apart between the same sides merge into one, while the lane at z = 3 remains on
    // its own, which leaves two.
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-20, 0, 0}, {20, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{-20, 0, 0.5f}, {20, 0, 0.5f}});
    AddTestPath(*info, PathKey(1, 0, 2, 2), {{-20, 0, 3}, {20, 0, 3}});
    cKWRefPtr<cVYRPathInfo> clipped;
    clipped.Attach(static_cast<cVYRPathInfo*>(info->CreateClipped(0, 0, 0, rect)));
    EXPECT_EQ(clipped->GetPathMap().size(), 2u);

    // Numbers 0 to 26 all taken by lanes from 0 to 2: one more such piece is dropped, not
    // written over the lane numbered 26.
    const Float32 tall[4] = {-8, -100, 8, 100};
    const cKWRefPtr<cVYRPathInfo> crowded = MakePathSet(true);
    // Lanes lie 2 apart so that they are not merged as near duplicates, and all of them fit into
    // the tall rectangle.
    for (int n = 0; n <= 26; ++n)
        AddTestPath(*crowded, PathKey(1, 0, 2, Uint8(n)),
                    {{-20, 0, Float32(n) * 2}, {20, 0, Float32(n) * 2}});
    AddTestPath(*crowded, PathKey(1, 255, 255, 0), {{-20, 0, -10}, {20, 0, -10}});
    // With nothing free from 3 to 26 the search gives back 26, a key in use. A caller therefore
    // has to check whether the returned key is taken before writing to it.
    EXPECT_EQ(crowded->FindFreeKey(1, 0, 2, 3), PathKey(1, 0, 2, 26));
    EXPECT_EQ(crowded->FindFreeKey(1, 0, 2, 30), PathKey(1, 0, 2, 30));
    cKWRefPtr<cVYRPathInfo> all;
    all.Attach(static_cast<cVYRPathInfo*>(crowded->CreateClipped(0, 0, 0, tall)));
    // There are 28 pieces from side 0 to side 2, counting the one at z = -10, for 27 numbers.
    EXPECT_EQ(all->GetPathMap().size(), 27u);
    // The lanes are met in key order, so the one left without a number is the last, at z = 52.
    for (const auto& [key, record] : all->GetPathMap())
        EXPECT_NE(record.points[0].z, 52) << std::hex << key;
}

TEST(PathClipping, SegmentCrossingPicksTheLastEdge)
{
    const Float32 rect[4] = {-8, -8, 8, 8};
    // A value that is no side, so that the second call can show the side is left untouched when
    // there is nothing to clip.
    Uint8 side = 77;
    // From beyond the x min and z min corner: the later of the two crossings.
    const cVYRPathPoint p = VYRClipSegmentToRect(rect, 1 | 2, {-12, 0, -10}, {0, 0, 2}, side);
    EXPECT_EQ(side, 0);
    EXPECT_NEAR(p.x, -8, 1e-5);
    EXPECT_NEAR(p.z, -6, 1e-5);
    side = 77;
    const cVYRPathPoint same = VYRClipSegmentToRect(rect, 0, {1, 2, 3}, {0, 0, 0}, side);
    EXPECT_EQ(side, 77);
    EXPECT_EQ(same.x, 1);
}
