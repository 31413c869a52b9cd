/*
 * Checks power poles and the wires hung between them, from the shape of a single wire up to the
 * saved record of a pole. The tests place poles by cell with MakePole and connect two of them with
 * Join, both from the cPowerLineTest fixture, then read back what the poles hold. Joining makes
 * one pole the owner of the span, and much of what follows hangs on that: the owner keeps the
 * curves, widens its bounds, draws the quads and brings the wire occupants into the city. Tuning,
 * materials and wire widths belong to the pole class and not to a pole, so tests that touch them
 * reset them or compare against a starting value. City messages are queued, so a test has to run
 * ProcessQueue before it looks at their effect.
 */
#include "framework/cKWSystemService.h"
#include "networks/power/VYRCellWalker.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRRayHitQuery.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/networks/PowerLineFixture.h"
#include "tests/render/ModelOwnerChecks.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TextureManagerDefaults.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

using sPoint = cVYRPowerPoleOccupant::sPoint;

// Hands out one texture for every key it is asked for and notes the instances.
class cPoleTextures : public cKWSystemService, public cTextureManagerDefaults
{
public:
    // The texture is a plain member and not a heap object, so its count starts far above what the
    // poles give back and does not reach zero.
    cPoleTextures() : cKWSystemService(kVYRTextureManagerServiceID, 0) { texture.refCount = 1000; }
    // Answers the texture manager's interface itself and leaves all other ids to the service base
    // class. The cast matters because the class has two bases and the caller needs the pointer to
    // the manager part.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        // The pointer handed out carries a reference that the caller has to release.
        AddRef();
        return true;
    }
    // AddRef and Release both go to the service's counter, so a reference taken through either
    // interface counts on the same object.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        // Type and group are checked on the spot, which is why the requests need to keep nothing
        // but the instance.
        EXPECT_EQ(key->type, kVYRTextureResourceType);
        EXPECT_EQ(key->group, kVYRDefaultTextureGroup);
        requests.push_back(key->instance);
        // Each texture handed out costs one reference. The zoom test reads this count to see how
        // many the pole class still holds.
        ++texture.refCount;
        *out = &texture;
        return true;
    }

    // Instances in the order they were asked for, repeats included, so the size shows a second
    // load that a set of the instances would hide.
    std::vector<Uint32> requests;
    cVYRTexture texture;
};

// Adds two ways to bring a pole back from its record: RoundTrip works on bytes in memory with
// Write and Read alone, while LoadHandMade goes through a save file with a record the test writes
// field by field.
class PowerPole : public cPowerLineTest
{
protected:
    // The record of the pole written to a byte stream and read into a fresh pole.
    cKWRefPtr<cVYRPowerPoleOccupant> RoundTrip(cVYRPowerPoleOccupant& pole)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(pole.Write(out));
        cBytesReadStream in(out.bytes);
        // The fresh pole has no cell, instance or connections of its own, so what a test finds in
        // it afterwards came from the record.
        cKWRefPtr<cVYRPowerPoleOccupant> back(new cVYRPowerPoleOccupant());
        EXPECT_TRUE(back->Read(in));
        // Read has to use up exactly the bytes Write produced. A field added to one of the two and
        // not to the other shows up here.
        EXPECT_EQ(in.position, out.bytes.size());
        return back;
    }
    // A hand-made pole record loaded from a save file; null when it was refused.
    static cKWRefPtr<cIVYRPowerPoleOccupant> LoadHandMade(cHandMadeRecord::cWriter write)
    {
        const cKWPersistResourceKey root(0x7e5d0200, 0, 1);
        cKWRefPtr<cHandMadeRecord> record(
            new cHandMadeRecord(kVYRPowerPoleOccupantCID, std::move(write)));
        cScratchSaveFile file;
        file.SaveRoot(root, {record.get()});
        cKWRefPtr<cIVYRPowerPoleOccupant> loaded;
        loaded.Attach(static_cast<cIVYRPowerPoleOccupant*>(
            file.LoadRoot(root, kVYRPowerPoleOccupantIID, 1)[0]));
        return loaded;
    }
};

// Asking twice for zapping must leave one effect running, and ending it must stop that effect. The
// second SetZapping(true) is the point of the test: without a check for a running effect there
// would be two parts.
TEST_F(PowerPole, ZapsWithOneEffectAtThePoleUntilZappingEnds)
{
    cStandInEffectKind kind;
    const cKWRefPtr<cVYREffectsManager> effects = VYRStandInEffects("powerpolezap", kind);
    testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
    // The city's subsystem pointers are cached, so the cache has to be refreshed after the slot is
    // filled and again after it is emptied.
    CacheCitySubsystems();
    cKWRefPtr<cVYRPowerPoleOccupant> pole(new cVYRPowerPoleOccupant());
    pole->SetZapping(true);
    pole->SetZapping(true);
    ASSERT_EQ(kind.parts.size(), 1u);
    EXPECT_TRUE(kind.parts[0]->active);
    Float32 at[3];
    pole->GetPosition(at);
    EXPECT_EQ(kind.parts[0]->parent.translation[0], at[0]);
    pole->SetZapping(false);
    EXPECT_FALSE(kind.parts[0]->active);
    EXPECT_FALSE(pole->IsZapping());
    // The slot is emptied and the cache refreshed before the manager shuts down, so that nothing
    // reaches it through the city afterwards.
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
    effects->Shutdown();
}

TEST_F(PowerPole, IsItsOwnDrawableOnOneCount)
{
    cKWRefPtr<cVYRPowerPoleOccupant> pole(new cVYRPowerPoleOccupant());
    VYRExpectModelOwnerSharesTheCount(pole.get(), cVYRModelOwner::kDefaultPassFlags,
                                      {kVYRPowerPoleOccupantIID, kVYRPowerPoleOccupantCID,
                                       kKWMessageTargetIID, kKWUnknownIID, kVYROccupantIID});
    cIVYRModelDrawable& drawable = *pole.get();
    // The drawable names itself as its associated object, since pole and drawable are one object.
    // Both sides are compared as cIKWUnknown pointers because the address of an interface part can
    // differ from that of the whole.
    EXPECT_EQ(drawable.GetAssociatedObject(), static_cast<cIKWUnknown*>(&drawable));
    Float32 world[6], local[6], minimum[3], maximum[3];
    drawable.GetWorldBounds(world);
    drawable.GetLocalBounds(local);
    pole->GetBoundingBox(minimum, maximum);
    // Both bounds calls give six floats, the three minimums before the three maximums, while
    // GetBoundingBox gives them as two arrays.
    const std::vector<Float32> box = {minimum[0], minimum[1], minimum[2],
                                      maximum[0], maximum[1], maximum[2]};
    EXPECT_EQ(std::vector<Float32>(world, world + 6), box);
    // Without a model the pole's own box stands in.
    EXPECT_EQ(std::vector<Float32>(local, local + 6), box);
    Uint32 key = 0;
    drawable.GetFirstTextureID(key);
    EXPECT_EQ(key, cVYRPowerPoleOccupant::kMaterialKey);
    VYRExpectDrawableReleaseDestroys(cKWRefPtr<cVYRPowerPoleOccupant>(new cVYRPowerPoleOccupant()));
}

// The rows fit a spread of a tenth of the length and a drop of 0.0015 times the length squared,
// held at 10. A length of 40 gives 0.0015 * 1600 = 2.4; a length of 100 would give 15 and is held
// at 10. The points are the length divided by 8 and rounded down, but at least 5: 100 gives 12,
// and 10 gives 5 instead of 1.
TEST_F(PowerPole, WiresSagByTheirLength)
{
    struct sCase
    {
        Float32 length, spread, drop;
        Uint32 points;
    } cases[] = {
        {40, 4, 2.4f, 5},  {100, 10, 10, 12}, {80, 8, 9.6f, 10},
        {160, 16, 10, 20}, {10, 1, 0.15f, 5},
    };
    for (const sCase& c : cases)
    {
        // Both ends are at height 30 and the wire runs along x, so the drop can be read straight
        // from y and the spread from x.
        const sPoint p{10, 30, 20};
        const sPoint q{10 + c.length, 30, 20};
        sPoint c1, c2;
        Uint32 count = 0;
        ASSERT_TRUE(cVYRPowerPoleOccupant::ComputeWireCurve(p, q, c1, c2, count)) << c.length;
        // The start is at x 10, so a wire of length 40 has its middle at 30 and its two control
        // points at 26 and 34, both at height 27.6.
        const Float32 middle = 10 + c.length * 0.5f;
        EXPECT_NEAR(c1.x, middle - c.spread, 1e-3f) << c.length;
        EXPECT_NEAR(c2.x, middle + c.spread, 1e-3f) << c.length;
        EXPECT_NEAR(c1.y, 30 - c.drop, 1e-3f) << c.length;
        EXPECT_NEAR(c2.y, 30 - c.drop, 1e-3f) << c.length;
        EXPECT_EQ(c1.z, 20.0f);
        EXPECT_EQ(count, c.points) << c.length;

        std::vector<sPoint> points(count);
        cVYRPowerPoleOccupant::EvaluateWire(p, c1, c2, q, points.data(), count);
        // The ends are compared without a tolerance: the wire has to meet its attachment points
        // exactly.
        EXPECT_EQ(points.front().x, p.x);
        EXPECT_EQ(points.back().x, q.x);
        EXPECT_EQ(points.back().y, q.y);
        // The points between the ends must move steadily from p to q and hang below both.
        for (size_t k = 1; k + 1 < points.size(); ++k)
        {
            EXPECT_GT(points[k].x, points[k - 1].x);
            EXPECT_LT(points[k].y, 30.0f);
        }
    }
}

// These are the two edges of the curve code. With one point there is no interval to divide, so the
// end q is given; with no distance between the ends there is no direction to spread the control
// points along.
TEST_F(PowerPole, AOnePointWireIsItsEndAndCoincidingPointsMakeNoWire)
{
    const sPoint p{0, 0, 0}, c1{1, -1, 0}, c2{2, -1, 0}, q{3, 0, 0};
    // The nines are markers: the second entry must still hold them, which shows that nothing is
    // written past the count.
    sPoint out[2] = {{9, 9, 9}, {9, 9, 9}};
    cVYRPowerPoleOccupant::EvaluateWire(p, c1, c2, q, out, 1);
    EXPECT_EQ(out[0].x, 3.0f);
    EXPECT_EQ(out[1].x, 9.0f);

    sPoint a, b;
    // On failure the count keeps the caller's value, here 77, so callers have to look at the
    // result before they use it.
    Uint32 count = 77;
    EXPECT_FALSE(cVYRPowerPoleOccupant::ComputeWireCurve(p, p, a, b, count));
    EXPECT_EQ(count, 77u);
}

// A value that cannot be used is replaced by its default, 8 for the segment length and 5 for the
// minimum. A length of zero or less could not divide a wire, and a minimum of 0, 1 or 5000000 is
// refused as well. The first row shows that usable values are taken.
TEST_F(PowerPole, TuningThatCannotShapeAWireKeepsTheDefault)
{
    struct sCase
    {
        Float32 segmentLength;
        Uint32 minimum;
        Float32 wantLength;
        Uint32 wantMinimum;
    } cases[] = {
        {4.0f, 7, 4.0f, 7},
        {0.0f, 1, 8.0f, 5},
        {-3.0f, 0, 8.0f, 5},
        {8.0f, 5000000, 8.0f, 5},
    };
    for (const sCase& c : cases)
    {
        // The tuning is shared by the whole class. Without this reset the second row would start
        // from the 4 and 7 of the first instead of the defaults. The last row ends on the defaults
        // again.
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        cKWRefPtr<cKWExemplar> tuning(new cKWExemplar());
        SetPropertyFloat32(tuning->GetPropertySet(), 0x49a195c0, c.segmentLength);
        SetPropertyUint32(tuning->GetPropertySet(), 0x89a1e8fb, c.minimum);
        cVYRPowerPoleOccupant::ApplyPoleTuning(tuning->GetPropertySet());
        EXPECT_EQ(cVYRPowerPoleOccupant::GetWireTuning().segmentLength, c.wantLength);
        EXPECT_EQ(cVYRPowerPoleOccupant::GetWireTuning().minSegments, c.wantMinimum);
    }
}

TEST_F(PowerPole, TheCellWalkerStepsOneCellAlongTheLongerAxis)
{
    // A walk without length still visits its one cell. The step is set to one along z, so no
    // division by a zero length takes place.
    VYRCellWalker still;
    still.Init(0, 0, 0, 0);
    EXPECT_EQ(still.count, 1u);
    EXPECT_EQ(still.stepX, 0.0f);
    EXPECT_EQ(still.stepZ, 1.0f);

    // Positions are in cells, and the starts lie at cell centres. From 10.5, 10.5 to 13, 11 the
    // longer axis is x with 2.5, so z moves 0.5 / 2.5 = 0.2 a step: the walk passes 10.5, 11.5 and
    // 12.5 in x and 10.5, 10.7 and 10.9 in z, which are the cells 10, 11 and 12 of row 10. The
    // second row walks backwards along z, the third along the diagonal.
    struct sCase
    {
        Float32 x0, z0, x1, z1;
        std::vector<std::pair<Sint32, Sint32>> cells;
    } cases[] = {
        {10.5f, 10.5f, 13, 11, {{10, 10}, {11, 10}, {12, 10}}},
        {2.5f, 6.5f, 2, 3, {{2, 6}, {2, 5}, {2, 4}, {2, 3}}},
        {0.5f, 0.5f, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const sCase& c : cases)
    {
        VYRCellWalker walker;
        walker.Init(c.x0, c.z0, c.x1, c.z1);
        std::vector<std::pair<Sint32, Sint32>> cells;
        Sint32 x = 0, z = 0;
        while (walker.Next(x, z))
            cells.push_back({x, z});
        EXPECT_EQ(cells, c.cells) << c.x0 << "," << c.z0;
    }
}

// Rows are compared before columns: the pole with the smaller z owns the span, and x decides when
// z is equal. So 9,6 owns against 3,7 although its x is larger. The result does not depend on
// which pole is passed to Join first.
TEST_F(PowerPole, TheLowerCellOwnsTheSpan)
{
    struct sCase
    {
        Sint32 ax, az, bx, bz;
        bool aOwns;
    } cases[] = {{3, 7, 9, 7, true}, {9, 7, 3, 7, false}, {9, 6, 3, 7, true}, {3, 7, 9, 6, false}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(c.ax, c.az);
        cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(c.bx, c.bz);
        Join(*a, *b);
        ASSERT_EQ(a->GetConnectionCount(), 1u);
        ASSERT_EQ(b->GetConnectionCount(), 1u);
        const cVYRPowerPoleOccupant& owner = c.aOwns ? *a : *b;
        const cVYRPowerPoleOccupant& other = c.aOwns ? *b : *a;
        EXPECT_TRUE(owner.GetConnections()[0].owner);
        // The four curves are kept by the owner alone, so a span is not stored or drawn twice.
        EXPECT_EQ(owner.GetConnections()[0].wireCurves.size(), 4u);
        EXPECT_FALSE(other.GetConnections()[0].owner);
        EXPECT_TRUE(other.GetConnections()[0].wireCurves.empty());
        // Either side answers the span's cells by the owner's walk.
        std::vector<VYRNetworkCell> fromOwner, fromOther;
        // The casts are needed because GetSpanCells is not a const method, while both poles are
        // held here as const references.
        EXPECT_TRUE(const_cast<cVYRPowerPoleOccupant&>(owner).GetSpanCells(0, fromOwner));
        EXPECT_TRUE(const_cast<cVYRPowerPoleOccupant&>(other).GetSpanCells(0, fromOther));
        ASSERT_FALSE(fromOwner.empty());
        ASSERT_EQ(fromOwner.size(), fromOther.size());
        Sint32 x = 0, z = 0;
        owner.GetCell(x, z);
        // Asked from the far end, the list still begins at the owner's cell. Callers may not
        // assume that it begins at the pole they asked.
        EXPECT_EQ(fromOther[0].x, x);
        EXPECT_EQ(fromOther[0].z, z);
    }
}

TEST_F(PowerPole, ConnectingTwiceOrToItsOwnCellChangesNothing)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(4, 4);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(6, 4);
    // A different object on the same cell as a, so what is refused is the cell and not just the
    // same pointer.
    cKWRefPtr<cVYRPowerPoleOccupant> same = MakePole(4, 4);
    Join(*a, *b);
    a->Connect(b.get(), nullptr);
    a->Connect(same.get(), nullptr);
    a->Connect(nullptr, nullptr);
    EXPECT_EQ(a->GetConnectionCount(), 1u);
    EXPECT_EQ(a->GetConnectedPole(0), b.get());
    EXPECT_EQ(a->GetConnectedPole(1), nullptr);
    // An index past the end gives null, and the largest value checks that the comparison does not
    // wrap.
    EXPECT_EQ(a->GetConnectedPole(0xffffffff), nullptr);
    std::vector<VYRNetworkCell> cells;
    // With one connection, index 1 is already out of range: the call reports failure and adds no
    // cells.
    EXPECT_FALSE(a->GetSpanCells(1, cells));
    EXPECT_TRUE(cells.empty());
}

TEST_F(PowerPole, ASpanThatNeitherPoleOwnsStillAnswersItsCells)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(5, 2);
    Join(*a, *b);
    // The pole at 2,2 owned the span by the lower cell rule. Taking that away leaves both records
    // without an owner, and the cells must then come from somewhere other than an owner's walk.
    a->UpdateOwnership(b.get(), false);
    EXPECT_FALSE(a->GetConnections()[0].owner);
    std::vector<VYRNetworkCell> cells;
    EXPECT_TRUE(a->GetSpanCells(0, cells));
    // Columns 2, 3, 4 and 5: both end cells are part of the span.
    EXPECT_EQ(cells.size(), 4u);
    a->UpdateOwnership(b.get(), true);
    EXPECT_TRUE(a->GetConnections()[0].owner);
}

// The offsets lie across the span: for a span along x they are in z, for one along z they are in
// x, and for a diagonal they are in both. In the last row the span runs from 6,0 towards 3,3, and
// the offset of -3.3, -3.3 is at right angles to it. The third wire hangs 7 above the first on the
// same side.
TEST_F(PowerPole, AttachmentPointsFollowTheSpanDirection)
{
    struct sCase
    {
        Uint32 instance;
        Sint32 bx, bz;
        sPoint first, third;
    } cases[] = {
        {kTestStraightPole, 8, 3, {0, 31.7f, 4.8f}, {0, 38.7f, 4.8f}},
        {kTestStraightPole, 3, 8, {-4.8f, 31.7f, 0}, {-4.8f, 38.7f, 0}},
        {kTestDiagonalPole, 6, 6, {-4.5f, 31.7f, 4.5f}, {-4.5f, 38.7f, 4.5f}},
        {kTestDiagonalPole + 0x100, 6, 0, {-3.3f, 31.7f, -3.3f}, {-3.3f, 38.7f, -3.3f}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3, c.instance);
        cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(c.bx, c.bz, c.instance);
        Join(*a, *b);
        // Curves start at the owner, so offsets have to be measured from the owner's position. In
        // the last row that is b, because its z of 0 is lower than 3.
        const cVYRPowerPoleOccupant& owner = a->GetConnections()[0].owner ? *a : *b;
        const auto& curves = owner.GetConnections()[0].wireCurves;
        ASSERT_EQ(curves.size(), 4u) << c.bx << "," << c.bz;
        Float32 position[3];
        owner.GetPosition(position);
        EXPECT_NEAR(curves[0][0].x - position[0], c.first.x, 1e-4f);
        EXPECT_NEAR(curves[0][0].y - position[1], c.first.y, 1e-4f);
        EXPECT_NEAR(curves[0][0].z - position[2], c.first.z, 1e-4f);
        EXPECT_NEAR(curves[2][0].y - position[1], c.third.y, 1e-4f);
        EXPECT_NEAR(curves[2][0].z - position[2], c.third.z, 1e-4f);
    }
}

// The tableless pole has the lower cell and owns the span, so the empty curves come from the
// missing table and not from being the far end. The connection itself is still made.
TEST_F(PowerPole, APoleWithoutATableHangsNoWires)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3, kTestTablelessPole);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(6, 3);
    EXPECT_FALSE(a->HasAttachTable());
    Join(*a, *b);
    EXPECT_TRUE(a->GetConnections()[0].wireCurves.empty());
    // Its record holds four zero points where the table's first row would be.
    cKWRefPtr<cVYRPowerPoleOccupant> back = RoundTrip(*a);
    EXPECT_FALSE(back->HasAttachTable());
}

TEST_F(PowerPole, SpansOverWaterGetMarkerCurves)
{
    // The water is under pole b, so the span along x is wet and the one along z stays dry. Pole a
    // has the lower cell in both and keeps the curves of both.
    terrain.water.insert({7, 3});
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(7, 3);
    cKWRefPtr<cVYRPowerPoleOccupant> c = MakePole(3, 8);
    Join(*a, *b);
    Join(*a, *c);
    const auto& wet = a->GetConnections()[0];
    ASSERT_EQ(wet.markerCurves.size(), 4u);
    for (Uint32 k = 0; k < 4; ++k)
    {
        // Three points make two squares when drawn. The last point lies at the end of the wire,
        // and the first lies some way along it, past the wire's start.
        ASSERT_EQ(wet.markerCurves[k].size(), 3u);
        EXPECT_EQ(wet.markerCurves[k][2].x, wet.wireCurves[k].back().x);
        EXPECT_GT(wet.markerCurves[k][0].x, wet.wireCurves[k].front().x);
    }
    EXPECT_TRUE(a->GetConnections()[1].markerCurves.empty());
    // Hanging the wires again keeps four of each.
    a->RecomputeWires(b.get());
    a->RecomputeWires(b.get());
    EXPECT_EQ(a->GetConnections()[0].wireCurves.size(), 4u);
    EXPECT_EQ(a->GetConnections()[0].markerCurves.size(), 4u);
}

// A cell is 16 units wide, so cell 5 reaches from 80 to 96 on both axes. The bottom follows the
// terrain down to -4, below the pole's own height.
TEST_F(PowerPole, BoundsReachTheCellsOfOwnedSpans)
{
    terrain.heights[{5, 5}] = -4.0f;
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(5, 5, kTestStraightPole, 2.0f);
    Float32 minimum[3], maximum[3];
    a->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[0], 80.0f);
    EXPECT_EQ(minimum[1], -4.0f);
    EXPECT_EQ(minimum[2], 80.0f);
    EXPECT_EQ(maximum[0], 96.0f);
    EXPECT_EQ(maximum[1], 62.0f);
    EXPECT_EQ(maximum[2], 96.0f);

    cKWRefPtr<cVYRPowerPoleOccupant> east = MakePole(9, 5);
    cKWRefPtr<cVYRPowerPoleOccupant> north = MakePole(5, 1);
    Join(*a, *east);
    Join(*a, *north);
    a->GetBoundingBox(minimum, maximum);
    // It owns the span east, not the one to the lower cell in the north.
    EXPECT_EQ(minimum[0], 80.0f);
    EXPECT_EQ(minimum[2], 80.0f);
    // The owned span ends in cell 9, whose far edge is at 10 * 16 = 160. The pole at 5,1 has the
    // lower z and owns the other span, so the minimum z stays at 80 and does not go down to 16.
    EXPECT_EQ(maximum[0], 160.0f);
    EXPECT_EQ(maximum[2], 96.0f);
}

TEST_F(PowerPole, WiresGoIntoTheCityOnceWithTheirPole)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(5, 2);
    // Join makes a wire occupant for both listed cells and returns them. They hang on the owner's
    // connection but are not in the city yet.
    std::vector<cKWRefPtr<cVYRPowerLineOccupant>> wires = Join(*a, *b, {{3, 2}, {4, 2}});
    ASSERT_EQ(a->GetConnections()[0].wires.size(), 2u);
    EXPECT_TRUE(b->GetConnections()[0].wires.empty());
    EXPECT_FALSE(InCity(wires[0].get()));

    ASSERT_TRUE(occupants->InsertOccupant(b.get(), 0));
    // The pole learns of insertions through queued messages, so the queue has to run before the
    // wires can be expected to follow. Here b went in, which does not own the span, and the wires
    // stay out.
    messages->ProcessQueue(1000);
    EXPECT_FALSE(InCity(wires[0].get()));
    ASSERT_TRUE(occupants->InsertOccupant(a.get(), 0));
    messages->ProcessQueue(1000);
    EXPECT_TRUE(InCity(wires[0].get()));
    EXPECT_TRUE(InCity(wires[1].get()));
    EXPECT_TRUE(a->GetConnections()[0].inserted);

    // The pole stopped listening: a wire taken out by hand is not put back.
    occupants->RemoveOccupant(wires[1].get(), false, 0);
    // Moving the pole sends it through the city's messages again, which would bring the wire back
    // if the pole still listened.
    occupants->MoveOccupant(a.get(), true);
    messages->ProcessQueue(1000);
    EXPECT_FALSE(InCity(wires[1].get()));

    // Taking a pole out disconnects both sides and lets the wires go.
    ASSERT_TRUE(occupants->RemoveOccupant(a.get(), true, 0));
    messages->ProcessQueue(1000);
    // The two sides end differently: the removed pole keeps its record with no pole in it, while
    // the pole that stays drops its record. Code that goes through the connections must therefore
    // expect a null pole.
    EXPECT_EQ(a->GetConnectionCount(), 1u);
    EXPECT_EQ(a->GetConnectedPole(0), nullptr);
    EXPECT_EQ(b->GetConnectionCount(), 0u);
    EXPECT_FALSE(InCity(wires[0].get()));
    cIVYRPowerPoleOccupant* poleA = nullptr;
    cIVYRPowerPoleOccupant* poleB = nullptr;
    // The wires must let go of both poles too, otherwise they would keep pointing at a pole that
    // has left the city.
    wires[0]->GetPoles(&poleA, &poleB, nullptr);
    EXPECT_EQ(poleA, nullptr);
    EXPECT_EQ(poleB, nullptr);
}

// With the second argument true no change is reported, but the connection goes all the same.
TEST_F(PowerPole, DisconnectingTellsTheOwnerUnlessQuiet)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(2, 6);
    Join(*a, *b);
    ASSERT_TRUE(occupants->InsertOccupant(a.get(), 0));
    messages->ProcessQueue(1000);
    changed.clear();
    a->Disconnect(b.get(), true);
    messages->ProcessQueue(1000);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(a->GetConnectionCount(), 0u);
    Join(*a, *b);
    messages->ProcessQueue(1000);
    // Joining and inserting report changes of their own. The queue is run and the list cleared
    // first, so that what is found afterwards comes from Disconnect.
    changed.clear();
    a->Disconnect(b.get(), false);
    b->Disconnect(a.get(), false);
    messages->ProcessQueue(1000);
    // Only the owner's record tells.
    EXPECT_EQ(changed, (std::vector<cIVYROccupant*>{a.get()}));
}

// No effects manager is put into the city here, so the zapping state has to be kept by the pole
// itself and not read from a running effect.
TEST_F(PowerPole, ZappingIsKeptWithoutAnEffect)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    EXPECT_FALSE(a->IsZapping());
    a->SetZapping(true);
    a->SetZapping(true);
    EXPECT_TRUE(a->IsZapping());
    a->SetZapping(false);
    EXPECT_FALSE(a->IsZapping());
}

TEST_F(PowerPole, ThePickTestTakesTheNearerHitOfTheModelBoxAndSkirts)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    Float32 best = 1000.0f;
    // Without a model Pick reports no hit, and the distance stays at 1000 for the next call.
    EXPECT_FALSE(a->Pick({40, 20, -100}, {0, 0, 1}, best));
    // The box is relative to the pole, which stands at 40, 40. The ray starts at z -100, so the
    // box begins at a distance of 138 and the skirts at 135, and the smaller one is kept.
    const Float32 box[6] = {-2, 0, -2, 2, 40, 2};
    EXPECT_TRUE(a->PickBox(box, {40, 20, -100}, {0, 0, 1}, best));
    // The model box starts 2 before the pole at z 40, the skirts 5.
    EXPECT_NEAR(best, 140.0f - 5.0f, 1e-3f);
    // The distance is both the limit and the result. A hit at 135 is farther than 50, so the call
    // fails and leaves the value alone.
    Float32 nearer = 50.0f;
    EXPECT_FALSE(a->PickBox(box, {40, 20, -100}, {0, 0, 1}, nearer));
    EXPECT_EQ(nearer, 50.0f);
    // Running along x at z -100, this ray passes the pole without touching it.
    EXPECT_FALSE(a->PickBox(box, {40, 20, -100}, {1, 0, 0}, best));
}

TEST_F(PowerPole, TheRendererReadsAndWritesThePolesPlacementAndItsRay)
{
    cKWRefPtr<cVYRPowerPoleOccupant> pole = MakePole(2, 2);
    cIVYRModelDrawable& drawable = *pole.get();
    cVYRModelTransform record;
    record.translation[0] = 40;
    // Cell 2 would put the pole at z 40. The 24 differs from that, so the value read back later is
    // the one set through the drawable.
    record.translation[2] = 24;
    record.kind = cVYRModelTransform::kTranslationSet;
    const Uint8 counter = pole->GetModelTransform().changeCounter;
    drawable.SetTransform(record);
    // The counter has eight bits. The cast makes the expected value wrap from 255 to 0 as the
    // counter does.
    EXPECT_EQ(pole->GetModelTransform().changeCounter, static_cast<Uint8>(counter + 1));
    EXPECT_EQ(pole->GetModelTransform().flags, cVYROccupantTransform::kTranslated);
    cVYRModelTransform copy;
    // GetTransform raises the serial of the record it fills, so the caller's value goes in and
    // comes back one higher. Starting at 255 shows the wrap to 0.
    copy.serial = 255;
    drawable.GetTransform(copy);
    EXPECT_EQ(copy.serial, 0) << "the serial wraps";
    EXPECT_EQ(copy.translation[2], 24.0f);
    EXPECT_EQ(copy.kind, cVYRModelTransform::kTranslationSet);
    // Without a model the pole is not hit and the query keeps its distance.
    cVYRRayHitQuery query;
    query.origin[0] = 40;
    query.origin[1] = 20;
    query.origin[2] = -100;
    query.direction[2] = 1;
    query.maxDistance = 1000;
    EXPECT_FALSE(drawable.HitTest(query));
    EXPECT_EQ(query.maxDistance, 1000.0f);
}

// Each segment of a wire becomes a quad as wide as twice the width across its run, its texture
// repeating every eight units along it; each marker curve over water shows a square at each of
// its points but the last. Only the pole that owns a span draws it, and a width that is not
// positive draws nothing.
TEST_F(PowerPole, WireQuadsWidenEverySegmentOfTheOwnedSpansAcrossItsRun)
{
    terrain.water.insert({7, 3});
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(7, 3);
    cKWRefPtr<cVYRPowerPoleOccupant> c = MakePole(3, 8);
    Join(*a, *b);
    Join(*a, *c);
    size_t segments = 0;
    // A curve of n points has n - 1 segments. Both spans of pole a are summed, because a owns
    // both; that makes eight wires.
    for (const auto& connection : a->GetConnections())
        for (const auto& curve : connection.wireCurves)
            segments += curve.size() - 1;
    ASSERT_GT(segments, 8u);
    const Float32 colour[3] = {1.0f, 0.5f, 0.25f};
    // The 8 squares come from the wet span: four marker curves of three points, with no square at
    // the last point, give 4 * 2. The dry span adds none.
    struct sCase
    {
        cVYRPowerPoleOccupant* pole;
        Float32 width;
        size_t quads, squares;
    } cases[] = {
        {a.get(), 0.5f, segments, 8},
        {a.get(), 0.0f, 0, 0},
        {a.get(), -1.0f, 0, 0},
        {b.get(), 0.5f, 0, 0},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.width << (test.pole == b.get() ? " b" : " a"));
        VYRUndergroundVertexList wires, markers;
        test.pole->BuildWireQuads(test.width, colour, wires, markers);
        // Four vertices to a quad, not shared between neighbours.
        ASSERT_EQ(wires.size(), 4 * test.quads);
        ASSERT_EQ(markers.size(), 4 * test.squares);
        for (size_t k = 0; k < wires.size(); k += 4)
        {
            // Corners 0 and 1 lie across the wire at the start of the segment, 2 and 3 at its end,
            // with 3 on the same side as 0. The checks below rely on this order.
            const VYRNetworkVertex* quad = &wires[k];
            const Float32 acrossX = quad[1].x - quad[0].x, acrossZ = quad[1].z - quad[0].z;
            const Float32 alongX = quad[3].x - quad[0].x, alongZ = quad[3].z - quad[0].z;
            EXPECT_NEAR(std::hypot(acrossX, acrossZ), 2 * test.width, 1e-4f);
            EXPECT_NEAR(acrossX * alongX + acrossZ * alongZ, 0.0f, 1e-3f) << "across the run";
            // The texture starts again at 0 on each segment and reaches length / 8 at its end, so
            // a segment of 8 units shows it once.
            EXPECT_NEAR(quad[2].u, std::hypot(alongX, alongZ) * 0.125f, 1e-4f);
            EXPECT_EQ(quad[0].u, 0.0f);
            EXPECT_EQ(quad[1].v, 1.0f);
            EXPECT_EQ(quad[0].y, quad[1].y);
            EXPECT_EQ(quad[2].y, quad[3].y);
            // The colour parts are scaled to 255 and rounded: 0.5 gives 127.5 and becomes 128,
            // 0.25 gives 63.75 and becomes 64.
            EXPECT_EQ(quad[0].red, 255);
            EXPECT_EQ(quad[0].green, 128);
            EXPECT_EQ(quad[0].blue, 64);
        }
        for (size_t k = 0; k < markers.size(); k += 4)
        {
            // A marker square is eight widths to a side, so 4 units at the width of 0.5, and lies
            // flat.
            EXPECT_NEAR(markers[k + 2].x - markers[k].x, 8 * test.width, 1e-4f);
            EXPECT_NEAR(markers[k + 2].z - markers[k].z, 8 * test.width, 1e-4f);
            EXPECT_EQ(markers[k].y, markers[k + 2].y) << "level";
        }
    }
}

// Collected for the renderer, the pole puts itself into the list with a reference and its
// placement takes the position first; without a list it only takes the position.
TEST_F(PowerPole, ItsRenderObjectGoesIntoTheListWithItsPlacement)
{
    cKWRefPtr<cVYRPowerPoleOccupant> pole = MakePole(2, 3);
    const Uint8 counter = pole->GetModelTransform().changeCounter;
    Uint32 count = 0;
    // The null list must not be written to or counted, yet the placement still takes the position:
    // cell 2,3 gives 2 * 16 + 8 = 40 and 3 * 16 + 8 = 56.
    pole->AddRenderObject(nullptr, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pole->GetModelTransform().changeCounter, static_cast<Uint8>(counter + 1));
    EXPECT_EQ(pole->GetModelTransform().flags & cVYROccupantTransform::kTranslated,
              cVYROccupantTransform::kTranslated);
    EXPECT_EQ(pole->GetModelTransform().translation[0], 40.0f);
    EXPECT_EQ(pole->GetModelTransform().translation[2], 56.0f);

    cIVYRModelDrawable* list[2] = {nullptr, nullptr};
    // The count says where the next free slot is. Starting at 1, the pole has to go into the
    // second slot and leave the first alone.
    count = 1;
    // AddRef returns the count after adding, so with one holder this gives 2, and the Release
    // takes it back to 1. With the list's reference the later AddRef gives 3, which is one more.
    const Uint32 before = static_cast<cIVYROccupant*>(pole.get())->AddRef();
    static_cast<cIVYROccupant*>(pole.get())->Release();
    pole->AddRenderObject(list, count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0], nullptr);
    ASSERT_EQ(list[1], static_cast<cIVYRModelDrawable*>(pole.get()));
    EXPECT_EQ(list[1]->AddRef(), before + 1) << "the list holds a reference";
    // The first Release undoes the AddRef of the check, the second gives back the reference the
    // list held.
    list[1]->Release();
    list[1]->Release();
}

// The materials every pole draws with are loaded once for a zoom, whichever pole sees the
// change first, and again only for another zoom; the wires keep their default width at every
// zoom without a tuning of their own.
TEST_F(PowerPole, AZoomChangeLoadsTheMaterialsOnceForEveryPole)
{
    cKWRefPtr<cPoleTextures> textures(new cPoleTextures());
    // The texture service has to be registered before a view change, as that is when the materials
    // are asked for.
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(4, 2);
    // The load counter belongs to the class and may have been raised by other tests, so only the
    // difference is compared.
    const Uint32 loads = cVYRPowerPoleOccupant::GetMaterialTextureLoads();
    a->OnViewChanged(2, 1);
    // The second pole finds the materials of zoom 2 already loaded and asks for nothing.
    b->OnViewChanged(2, 1);
    EXPECT_EQ(cVYRPowerPoleOccupant::GetMaterialTextureLoads(), loads + 1);
    EXPECT_EQ(std::set<Uint32>(textures->requests.begin(), textures->requests.end()),
              (std::set<Uint32>{0xaa9da78e, 0xc9af0fcd, 0x0912220e, 0x08080004}));
    // Together with the set above, a size of four shows that the four instances were asked for
    // once each.
    EXPECT_EQ(textures->requests.size(), 4u);
    b->OnViewChanged(3, 1);
    EXPECT_EQ(cVYRPowerPoleOccupant::GetMaterialTextureLoads(), loads + 2);
    EXPECT_EQ(textures->requests.size(), 8u);
    // The first load's textures were given back.
    const Uint32 held = textures->texture.refCount;
    // The class gives back its four textures here. This has to come before the texture manager
    // goes, because the texture is part of that object and the class would keep pointers to it.
    cVYRPowerPoleOccupant::ReleasePoleDrawData();
    EXPECT_EQ(textures->texture.refCount, held - 4);
    for (Sint32 zoom = 0; zoom < 5; ++zoom)
        EXPECT_EQ(cVYRPowerPoleOccupant::GetWireWidth(zoom), 0.3f) << zoom;
    // Zooms run from 0 to 4. Outside of them the width is 0, and a width of 0 draws no wires.
    EXPECT_EQ(cVYRPowerPoleOccupant::GetWireWidth(5), 0.0f);
    EXPECT_EQ(cVYRPowerPoleOccupant::GetWireWidth(-1), 0.0f);
    frameWork.RemoveSystemService(textures);
}

// The renderer holds the pole while the view shows it; a span hung or taken down while it is
// held files it again under its new bounds, and a pole shut down leaves the renderer.
TEST_F(PowerPole, TheRendererHoldsAShownPoleAndFilesItAgainWhenItsWiresChange)
{
    cTestRenderScene scene;
    // The scene lives on this test's stack and is reached through a global pointer, so the pointer
    // is cleared again at the end of the test.
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(6, 2);
    cIVYRModelDrawable* drawable = a.get();
    EXPECT_TRUE(scene.held.empty());
    a->SetFlags(kVYROccupantFlagShown);
    EXPECT_EQ(scene.held, (std::set<cIVYRModelDrawable*>{drawable}));
    // Nothing else stands for it: no attachment is made to hang a second model on.
    EXPECT_EQ(static_cast<cIVYROccupant*>(a.get())->GetOrCreateAttachment(), nullptr);
    EXPECT_EQ(a->GetModelTransform().translation[0], 40.0f) << "placed as it went in";
    Join(*a, *b);
    // One filing for the whole span, not one for each of its four wires.
    EXPECT_EQ(std::count(scene.updates.begin(), scene.updates.end(), drawable), 1);
    a->RemoveWireTo(b.get(), false);
    EXPECT_EQ(std::count(scene.updates.begin(), scene.updates.end(), drawable), 2);
    EXPECT_EQ(std::count(scene.updates.begin(), scene.updates.end(),
                         static_cast<cIVYRModelDrawable*>(b.get())),
              0)
        << "a pole the view does not show is not filed";
    a->ClearFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(scene.held.empty());
    // Shown again first, so that Shutdown has a held pole to take out of the renderer.
    a->SetFlags(kVYROccupantFlagShown);
    static_cast<cIVYROccupant*>(a.get())->Shutdown();
    EXPECT_TRUE(scene.held.empty());
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(PowerPole, HighlightSetsTheFlagBit)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(2, 2);
    // The index is kept as given, and the flag bit tells whether it is other than 0: index 3 sets
    // the bit, index 0 clears it.
    a->SetHighlight(3, false);
    EXPECT_EQ(a->GetHighlightFlags(), 1);
    EXPECT_EQ(a->GetHighlightIndex(), 3);
    a->SetHighlight(0, false);
    EXPECT_EQ(a->GetHighlightFlags(), 0);
}

TEST_F(PowerPole, TheRecordKeepsConnectionsCurvesAndState)
{
    // Water under the pole's own cell makes the span wet, so that the record has marker curves to
    // keep as well as wires.
    terrain.water.insert({3, 3});
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3);
    cKWRefPtr<cVYRPowerPoleOccupant> b = MakePole(7, 3);
    Join(*a, *b);
    a->SetZapping(true);
    a->SetHighlight(2, false);
    a->SetKindMask(5);
    cKWRefPtr<cVYRPowerPoleOccupant> back = RoundTrip(*a);
    ASSERT_EQ(back->GetConnectionCount(), 1u);
    const auto& kept = back->GetConnections()[0];
    const auto& was = a->GetConnections()[0];
    EXPECT_TRUE(kept.owner);
    // The record names the far pole's cell. That pole is not part of these bytes, so the cell is
    // what remains to tell where the span leads.
    EXPECT_EQ(kept.cellX, 7);
    EXPECT_EQ(kept.cellZ, 3);
    ASSERT_EQ(kept.wireCurves.size(), 4u);
    // The size and one inner point of the last wire stand for the samples: the points come back
    // bit for bit and are compared without a tolerance.
    EXPECT_EQ(kept.wireCurves[3].size(), was.wireCurves[3].size());
    EXPECT_EQ(kept.wireCurves[3][2].y, was.wireCurves[3][2].y);
    EXPECT_EQ(kept.markerCurves.size(), 4u);
    EXPECT_TRUE(back->IsZapping());
    EXPECT_EQ(back->GetHighlightIndex(), 2);
    EXPECT_EQ(back->GetKindMask(), 5u);
    Sint32 x = 0, z = 0;
    back->GetCell(x, z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(back->GetBaseQuad().size(), 4u);
    EXPECT_EQ(back->GetSkirt(1).size(), 4u);
}

TEST_F(PowerPole, ReadsVersionsFourAndFive)
{
    cKWRefPtr<cVYRPowerPoleOccupant> a = MakePole(3, 3);
    cBytesWriteStream base;
    // The qualified call writes the base class part alone. Its length is needed to find where the
    // transform begins in the whole record.
    static_cast<cVYROccupant&>(*a).cVYROccupant::Write(base);
    cBytesWriteStream whole;
    ASSERT_TRUE(a->Write(whole));
    // Version 4 holds the transform with every part and its counter.
    cBytesWriteStream older;
    older.WriteUint16(4);
    older.WriteBytes(base.bytes.data(), static_cast<Uint32>(base.bytes.size()));
    VYRWriteOccupantTransformFull(older, cVYROccupantTransform());
    // The current record begins with two bytes of version, the base part and one byte for a
    // transform without set parts. With a base part of 100 bytes the rest starts at 103. Both
    // versions share everything from there on, so the older record is built from the new one's
    // tail.
    const size_t rest = 2 + base.bytes.size() + 1;
    older.WriteBytes(whole.bytes.data() + rest, static_cast<Uint32>(whole.bytes.size() - rest));
    for (const std::vector<Uint8>* bytes : {&whole.bytes, &older.bytes})
    {
        cBytesReadStream in(*bytes);
        cKWRefPtr<cVYRPowerPoleOccupant> back(new cVYRPowerPoleOccupant());
        EXPECT_TRUE(back->Read(in));
        EXPECT_EQ(in.position, bytes->size());
        Sint32 x = 0, z = 0;
        back->GetCell(x, z);
        EXPECT_EQ(x, 3);
    }
    // The numbers just below and just above the versions that can be read. Both must be refused
    // with a message and not read as a neighbouring version.
    for (Uint16 version : {3, 6})
    {
        std::vector<Uint8> bytes = whole.bytes;
        cBytesWriteStream stamp;
        stamp.WriteUint16(version);
        // The version is the first field, so overwriting the first two bytes changes it and leaves
        // the remainder valid.
        std::copy(stamp.bytes.begin(), stamp.bytes.end(), bytes.begin());
        cBytesReadStream in(bytes);
        cKWRefPtr<cVYRPowerPoleOccupant> back(new cVYRPowerPoleOccupant());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(back->Read(in));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "Error: cVYRPowerPoleOccupant::Read : Unknown record version"),
                  std::string::npos);
    }
}

TEST_F(PowerPole, StoredAttachmentPointsChangeOnlyTheirPole)
{
    cKWRefPtr<cVYRPowerPoleOccupant> tableless = MakePole(3, 3, kTestTablelessPole);
    cBytesWriteStream out;
    ASSERT_TRUE(tableless->Write(out));
    cBytesReadStream in(out.bytes);
    // This pole has a table through its instance, so the zero points of the record have something
    // to replace.
    cKWRefPtr<cVYRPowerPoleOccupant> read = MakePole(3, 3);
    ASSERT_TRUE(read->Read(in));
    sPoint points[4];
    ASSERT_TRUE(read->GetAttachPoints(0, points));
    EXPECT_EQ(points[0].y, 0.0f);
    // Cell 3 has its centre at 56. With the stored points at zero the attachment falls on the
    // centre itself, at height 0.
    EXPECT_EQ(points[0].z, 16.0f * 3 + 8);
    // A pole made afterwards still gets 31.7 and 4.8, so the stored points went to the pole that
    // was read and not into the table its instance shares with others.
    cKWRefPtr<cVYRPowerPoleOccupant> fresh = MakePole(5, 5);
    ASSERT_TRUE(fresh->GetAttachPoints(0, points));
    EXPECT_NEAR(points[0].y, 31.7f, 1e-4f);
    EXPECT_NEAR(points[0].z - (16.0f * 5 + 8), 4.8f, 1e-4f);
}

// A count read from a file must be checked against what is left of the record before anything is
// reserved or read for it. Each row puts 40000 into one of the four counts and keeps the ones
// before it small, so that reading gets that far.
TEST_F(PowerPole, StoredCountsBeyondTheRecordAreRefused)
{
    struct sCase
    {
        const char* name;
        Uint32 connections, wires, curves, points;
        const char* logged;
    } cases[] = {
        {"connections", 40000, 0, 0, 0, "connections"},
        {"wires", 1, 40000, 0, 0, "wire occupants"},
        {"curves", 1, 0, 40000, 0, "curves"},
        {"points", 1, 0, 1, 40000, "points"},
    };
    cKWRefPtr<cVYRPowerPoleOccupant> model = MakePole(3, 3);
    for (const sCase& c : cases)
    {
        testing::internal::CaptureStderr();
        cKWRefPtr<cIVYRPowerPoleOccupant> loaded = LoadHandMade(
            [&](cIKWWriteStream& out)
            {
                // The fields follow the order in which the pole reads them: version, base part,
                // transform, position and counts. The base part comes from a real pole, so it is
                // the count under test that stops the reading.
                out.WriteUint16(5);
                static_cast<cVYROccupant&>(*model).cVYROccupant::Write(out);
                VYRWriteOccupantTransform(out, cVYROccupantTransform());
                for (Float32 value : {1.0f, 2.0f, 3.0f})
                    out.WriteFloat32(value);
                out.WriteUint32(c.connections);
                VYRWriteObjectRef(out, nullptr);
                out.WriteUint32(c.wires);
                out.WriteUint8(0);
                out.WriteUint8(1);
                out.WriteSint32(1);
                out.WriteSint32(1);
                out.WriteUint32(c.curves);
                out.WriteUint32(c.points);
                // Eighty bytes of zeros follow, enough for the fields after a small count but far
                // too few for 40000 entries.
                for (Uint32 k = 0; k < 20; ++k)
                    out.WriteUint32(0);
            });
        const std::string log = testing::internal::GetCapturedStderr();
        // Nothing of what the count promises is read.
        if (cVYRPowerPoleOccupant* pole = cVYRPowerPoleOccupant::FromInterface(loaded.get()))
        {
            EXPECT_LE(pole->GetConnectionCount(), 1u) << c.name;
            for (const auto& connection : pole->GetConnections())
            {
                EXPECT_TRUE(connection.wires.empty()) << c.name;
                for (const auto& curve : connection.wireCurves)
                    EXPECT_TRUE(curve.empty()) << c.name;
            }
        }
        EXPECT_NE(log.find(std::string("Error: cVYRPowerPoleOccupant::Read : More ") + c.logged),
                  std::string::npos)
            << c.name << log;
    }
}

} // namespace
