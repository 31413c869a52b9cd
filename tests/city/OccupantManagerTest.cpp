/*
 * Checks with GoogleTest how an occupant manager files occupants in a grid of 192 by 192 sectors
 * and how its queries, walks and removals read that grid back. A test usually takes a manager from
 * MakeManager, files occupants with chosen boxes and judges the outcome by sectors, result lists,
 * reference counts and posted messages. Deliver returns the messages posted since its last call
 * and so also clears them, which is why it is called before a step whose messages or counts are
 * then examined. The two checking helpers lean on the plain bucket and cell rectangle queries as
 * their yardstick, so a change to those queries can make tests of filing, moving and batching fail
 * as well.
 */
#include "city/cVYROccupantFilter.h"
#include "city/cVYROccupantTypeFilter.h"
#include "tests/city/OccupantFixture.h"

#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>

namespace
{

using cOccupantRef = cKWRefPtr<cTestOccupant>;

// Drops the references so that a result list can be compared with a plain vector, by address and
// in order. The returned pointers own nothing, so the occupants must be held elsewhere while they
// are in use.
std::vector<cIVYROccupant*> _Pointers(const cVYROccupantRefList& list)
{
    std::vector<cIVYROccupant*> out;
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
        out.push_back(occupant);
    return out;
}

// The sectors that hold the occupant, found by scanning the whole grid.
std::vector<std::pair<Sint32, Sint32>> _Sectors(cVYROccupantManager& manager,
                                                cIVYROccupant* occupant)
{
    // The scan runs x outside and z inside, so the pairs come out sorted by x and then z. Expected
    // lists have to be written in that order, for example 64, 64 before 65, 64.
    std::vector<std::pair<Sint32, Sint32>> out;
    for (Sint32 x = 0; x < 192; ++x)
        for (Sint32 z = 0; z < 192; ++z)
        {
            cVYROccupantRefList list;
            const Sint32 at[2] = {x, z};
            // The grid has 36864 sectors and a test fills a handful of them, so empty ones are
            // passed over before a list query is spent on them.
            if (manager.IsSectorEmpty(x, z))
                continue;
            // Both corners name the same sector and the range includes its ends, so exactly one
            // sector is listed. The limit of 1000 must stay above the number of occupants in a
            // sector, or the one searched for could be cut off.
            manager.GetOccupantsInBuckets(list, at, at, nullptr, 1000);
            for (const auto& found : list)
                if (found == occupant)
                    out.emplace_back(x, z);
        }
    return out;
}

// Lists the rectangles in one batch and checks each rectangle's group against its own query.
void _ExpectBatchListsAsEachRectangle(cVYROccupantManager& manager,
                                      const std::vector<KWRect>& rects,
                                      std::vector<cKWRefPtr<cIVYROccupant>>& found)
{
    std::vector<Uint32> starts;
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(manager.GetOccupantsInCellRects(found, starts, rects));
    // Group i runs from starts[i] up to, but not including, starts[i + 1], and one closing entry
    // ends the last group. Groups of 2, 0 and 1 finds give the starts 0, 2, 2, 3. The size is
    // asserted because the loop below reads starts[i + 1] for the last rectangle too.
    ASSERT_EQ(starts.size(), rects.size() + 1);
    EXPECT_EQ(starts.front(), 0u);
    EXPECT_EQ(starts.back(), found.size());
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
        // Left and top serve as the minimum cell in x and z, right and bottom as the maximum, and
        // both ends belong to the rectangle. An inverted rectangle is passed on as it is, so both
        // queries have to treat it alike.
        const Sint32 minimum[2] = {rects[i].left, rects[i].top};
        const Sint32 maximum[2] = {rects[i].right, rects[i].bottom};
        cVYROccupantRefList list;
        manager.GetOccupantsInCellRect(list, minimum, maximum, nullptr, 1000);
        const std::vector<cIVYROccupant*> batch(found.begin() + starts[i],
                                                found.begin() + starts[i + 1]);
        // The vectors are compared element by element, so the batch must match the single query in
        // order as well as in content. Equal neighbouring starts give an empty vector, which
        // matches an empty list.
        EXPECT_EQ(batch, _Pointers(list)) << "rectangle " << i;
    }
}

} // namespace

using OccupantManager = cOccupantTest;

TEST_F(OccupantManager, ConvertsBetweenWorldSectorsAndCells)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager(1024);
    struct sCase
    {
        Float32 world;
        Sint32 sector;
    };
    // World 0 lies in sector 64 and a sector is 64 units wide, so 8191 gives 127 + 64 = 191, the
    // last sector. The border below sector 64 sits slightly under 0: -0.07 is still in 63, -0.06
    // already in 64. The value 9000 gives 140 + 64 = 204, which shows that this conversion does
    // not clamp to the grid.
    const sCase cases[] = {{-0.07f, 63}, {-0.06f, 64}, {0, 64},    {63.9f, 64},
                           {-4096, 0},   {8191, 191},  {9000, 204}};
    for (const sCase& test : cases)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        manager->WorldToSector(test.world, test.world, x, z);
        EXPECT_EQ(x, test.sector) << test.world;
        EXPECT_EQ(z, test.sector) << test.world;
    }
    Sint32 x0, z0, x1, z1;
    // A city 1024 units wide spans 1024 / 64 = 16 sectors, so the range runs from 64 to 79 with
    // both ends included.
    manager->GetCitySectorRange(x0, z0, x1, z1);
    EXPECT_EQ(std::vector<Sint32>({x0, z0, x1, z1}), std::vector<Sint32>({64, 64, 79, 79}));
    // Four cells make a sector: -5 / 4 truncates to -1 and gives 63, where rounding down would
    // give 62. Cell 7 gives 1 + 64 = 65.
    manager->CellToSector(-5, 7, x0, z0);
    EXPECT_EQ(std::make_pair(x0, z0), std::make_pair(63, 65)) << "truncated towards zero";
    manager->SectorToCell(65, 63, x0, z0);
    EXPECT_EQ(std::make_pair(x0, z0), std::make_pair(4, -4));
    // Unlike the cell conversion above, this one rounds down: -0.5 falls in cell -1, not 0, and 32
    // / 16 gives cell 2.
    manager->WorldToCell(-0.5f, 32, x0, z0);
    EXPECT_EQ(std::make_pair(x0, z0), std::make_pair(-1, 2));
    Float32 wx, wz;
    manager->SectorToWorld(63, 66, wx, wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(-64.0f, 128.0f));
    EXPECT_FALSE(manager->SetSize(64, 64)) << "refused once initialised";
    // Sixteen numbers hold eight x, z pairs, the most neighbours a sector can have. Sector 0, 5
    // lies on the edge of the grid and lacks the three at x = -1, so five remain.
    Sint32 pairs[16];
    Uint32 count = 0;
    EXPECT_EQ(manager->GetNeighbourSectors(0, 5, pairs, count), 5u);
    EXPECT_EQ(std::vector<Sint32>(pairs, pairs + 4), std::vector<Sint32>({0, 4, 0, 6}));
}

TEST_F(OccupantManager, FilesAnOccupantInEverySectorOfItsNarrowedBox)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    struct sCase
    {
        Float32 box[4];
        std::vector<std::pair<Sint32, Sint32>> sectors;
        bool single;
    };
    // The box is pulled in by 0.1 at each end before its sectors are chosen. In the second case
    // 64.2 becomes 64.1 and still reaches sector 65, while the z maximum 64 becomes 63.9 and stays
    // in 64. The box from 63.9 to 64.5 is only 0.6 wide and keeps both sectors, whereas the one
    // from 63.9 to 65.4 loses the first. The last field tells whether one sector is expected.
    const std::vector<sCase> cases = {
        {{0, 0, 64, 64}, {{64, 64}}, true},
        {{0, 0, 64.2f, 64}, {{64, 64}, {65, 64}}, false},
        // Narrowed to 64.0 .. 65.3: sector 65 only, although its minimum lies in 64.
        {{63.9f, 0, 65.4f, 1}, {{65, 64}}, true},
        {{63.9f, 0, 64.5f, 1}, {{64, 64}, {65, 64}}, false},
        // Beyond the grid: the border sectors, not wrapped around.
        {{12000, 12000, 12100, 12100}, {{191, 191}}, true},
        {{-9000, 0, -8000, 10}, {{0, 64}}, true},
    };
    for (const sCase& test : cases)
    {
        cOccupantRef occupant(
            new cTestOccupant(test.box[0], test.box[1], test.box[2], test.box[3]));
        // The same manager serves all cases, so each occupant has to be unfiled again before the
        // next one goes in.
        ASSERT_TRUE(manager->InsertOccupant(occupant, 0));
        EXPECT_EQ(_Sectors(*manager, occupant), test.sectors) << test.box[0];
        EXPECT_TRUE(occupant->TestFlags(kVYROccupantFlagFiled));
        Uint8 rect[4];
        ASSERT_TRUE(occupant->GetBucketRect(rect));
        // The rectangle holds minimum x, minimum z, maximum x and maximum z in sectors. For the
        // second case it is 64, 64, 65, 64, and 65 <= 64 fails, so the occupant does not count as
        // single.
        EXPECT_EQ(rect[2] <= rect[0] && rect[3] <= rect[1], test.single);
        // Messages are delivered before the count is read, so that one still waiting cannot blur
        // it. The two references left are the test's own and the grid's, however many sectors list
        // the occupant.
        Deliver();
        EXPECT_EQ(occupant->Count(), 2u) << "one reference for the grid";
        EXPECT_TRUE(manager->RemoveOccupant(occupant, false, 0));
        Deliver();
        EXPECT_EQ(occupant->Count(), 1u);
    }
}

TEST_F(OccupantManager, ACornerThatIsNoNumberGetsADefinedSector)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // NaN compares false with everything, so a clamp written with comparisons can let it through.
    // The x corners must still end in a definite sector, here 0, while z from 10 to 20 gives 64 as
    // usual. The removal below then has to find the occupant in that same sector.
    cOccupantRef occupant(new cTestOccupant(nan, 10, nan, 20));
    ASSERT_TRUE(manager->InsertOccupant(occupant, 0));
    EXPECT_EQ(_Sectors(*manager, occupant), (std::vector<std::pair<Sint32, Sint32>>{{0, 64}}));
    EXPECT_TRUE(manager->RemoveOccupant(occupant, false, 0));
}

TEST_F(OccupantManager, InsertAndRemoveAnnounceInOrder)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    cOccupantRef occupant(new cTestOccupant());
    // The second argument travels with the message as word4, which is how the 42 here and the 7
    // further down are recognised.
    ASSERT_TRUE(manager->InsertOccupant(occupant, 42));
    EXPECT_FALSE(manager->InsertOccupant(occupant, 43)) << "already filed";
    EXPECT_FALSE(manager->InsertOccupant(nullptr, 0));
    std::vector<sOccupantMessage> sent = Deliver();
    // Exactly two messages are expected, so this also proves that the two refused insertions
    // posted nothing. The creation message must come before the insertion message.
    EXPECT_EQ(Types(sent),
              (std::vector<Uint32>{kVYRMessageCreateOccupant, kVYRMessageInsertOccupant}));
    EXPECT_EQ(sent[1].word4, 42u);
    // With the second argument true the occupant is shut down as well, which adds the destroy
    // message after the removal message.
    EXPECT_TRUE(manager->RemoveOccupant(occupant, true, 7));
    sent = Deliver();
    EXPECT_EQ(Types(sent),
              (std::vector<Uint32>{kVYRMessageRemoveOccupant, kVYRMessageDestroyOccupant}));
    EXPECT_EQ(sent[0].word4, 7u);
    EXPECT_FALSE(occupant->TestFlags(kVYROccupantFlagFiled));

    // This occupant is initialised but never filed. The removal reports false because there was
    // nothing to unfile, yet the requested shutdown is still carried out, so a false result does
    // not mean that nothing happened.
    cOccupantRef never(new cTestOccupant());
    never->Init();
    Deliver();
    EXPECT_FALSE(manager->RemoveOccupant(never, true, 0));
    EXPECT_FALSE(never->IsInitialized()) << "shut down all the same";
}

TEST_F(OccupantManager, AFiledFlagWithoutEntriesGivesUpNoReference)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    cOccupantRef occupant(new cTestOccupant());
    // The flag and the bucket rectangle are set by hand, so the occupant claims sector 64, 64
    // although no sector lists it. Removal must go by the entries it finds: giving up a reference
    // on the strength of the flag would take the test's own one, and the count would not stay at
    // 1.
    occupant->SetFlags(kVYROccupantFlagFiled);
    const Uint8 rect[4] = {64, 64, 64, 64};
    occupant->SetBucketRect(rect);
    EXPECT_FALSE(manager->RemoveOccupant(occupant, false, 0));
    EXPECT_EQ(occupant->Count(), 1u);
    EXPECT_TRUE(Deliver().empty());
}

TEST_F(OccupantManager, MovingRefilesAndReflagsSharedSectors)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    cOccupantRef occupant(new cTestOccupant(0, 0, 60, 60));
    manager->InsertOccupant(occupant, 0);
    Deliver();
    // The second argument asks for the message. It is posted even when the occupant stays in the
    // same sectors, so receivers cannot take it as a sign of a sector change.
    EXPECT_TRUE(manager->MoveOccupant(occupant, true));
    EXPECT_EQ(Types(Deliver()), std::vector<Uint32>{kVYRMessageMoveOccupant})
        << "announced although nothing changed";

    // Growing from 60 to 100 in x adds sector 65 while sector 64 stays. The entry already in 64
    // must be updated too, not just a new one added in 65.
    occupant->SetBox(0, 0, 100, 60);
    EXPECT_TRUE(manager->MoveOccupant(occupant, false));
    EXPECT_TRUE(Deliver().empty());
    EXPECT_EQ(_Sectors(*manager, occupant),
              (std::vector<std::pair<Sint32, Sint32>>{{64, 64}, {65, 64}}));
    // The shared sector lost its single-sector mark: a query over both reports it once.
    cVYROccupantRefList list;
    EXPECT_TRUE(manager->GetOccupants(list, nullptr, nullptr, nullptr, 100));
    EXPECT_EQ(list.size(), 1u);
    list.clear();

    // 200 / 64 gives 3, so the box now lies wholly in sector 67, 67. Both old sectors have to let
    // go of the occupant, or later queries there would still find it.
    occupant->SetBox(200, 200, 210, 210);
    manager->MoveOccupant(occupant, false);
    EXPECT_EQ(_Sectors(*manager, occupant), (std::vector<std::pair<Sint32, Sint32>>{{67, 67}}));
    EXPECT_TRUE(manager->IsSectorEmpty(64, 64));
    // A sector outside the grid counts as empty, so callers may ask without checking the range
    // first.
    EXPECT_TRUE(manager->IsSectorEmpty(-1, 64));
    // The outputs start at -1 to show whether they are written. They stay untouched when the
    // occupant is found where its own bucket rectangle says, so a caller must not read them as its
    // position in that case.
    Sint32 x = -1;
    Sint32 z = -1;
    EXPECT_TRUE(manager->ContainsOccupant(occupant, false, &x, &z));
    EXPECT_EQ(x, -1) << "found at home, nothing written";

    cOccupantRef unfiled(new cTestOccupant());
    EXPECT_FALSE(manager->MoveOccupant(unfiled, true));
    EXPECT_FALSE(manager->ContainsOccupant(unfiled, true, &x, &z));
}

TEST_F(OccupantManager, PointCellAndRectangleQueriesFindTheFirstMatch)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // The two boxes share the edge x = 16, which is where the point, cell and rectangle queries
    // have to decide between them.
    cOccupantRef low(new cTestOccupant(0, 0, 16, 16));
    cOccupantRef prop(new cTestOccupant(16, 0, 32, 16));
    prop->SetType(kVYROccupantTypeProp);
    manager->InsertOccupant(low, 0);
    manager->InsertOccupant(prop, 0);

    cKWRefPtr<cIVYROccupant> found;
    EXPECT_TRUE(manager->GetOccupantAtPoint(found.AsOutParam(), 0, 0, nullptr));
    EXPECT_EQ(found, low.get());
    EXPECT_TRUE(manager->GetOccupantAtPoint(found.AsOutParam(), 16, 5, nullptr));
    EXPECT_EQ(found, prop.get()) << "the minimum edge belongs to the box, the maximum does not";
    // A point far beyond the grid finds nothing and is not moved to a border sector, unlike a box
    // that is being filed.
    EXPECT_FALSE(manager->GetOccupantAtPoint(found.AsOutParam(), 50000, 0, nullptr));
    EXPECT_TRUE(manager->GetOccupantAtPointOfType(found.AsOutParam(), 20, 5, kVYROccupantTypeProp));
    EXPECT_FALSE(manager->GetOccupantAtPointOfType(found.AsOutParam(), 5, 5, kVYROccupantTypeProp));

    // Cell 1, 0 covers x from 16 to 32. The first box ends at 16 and only touches it, so the prop
    // is the match, and cell 2, 0 beyond it has none.
    EXPECT_TRUE(manager->GetOccupantInCell(found.AsOutParam(), 1, 0, nullptr));
    EXPECT_EQ(found, prop.get());
    EXPECT_FALSE(manager->GetOccupantInCell(found.AsOutParam(), 2, 0, nullptr));
    // Both occupants lie in this sector, and the one filed first is returned.
    EXPECT_TRUE(manager->GetOccupantInSector(found.AsOutParam(), 64, 64, nullptr));
    EXPECT_EQ(found, low.get());
    EXPECT_FALSE(manager->GetOccupantInSector(found.AsOutParam(), 192, 64, nullptr));

    const Sint32 from[2] = {1, 0};
    const Sint32 to[2] = {3, 3};
    EXPECT_TRUE(manager->GetOccupantInCellRect(found.AsOutParam(), from, to, nullptr));
    EXPECT_EQ(found, prop.get());
    // Null corners stand for the whole area, so here the type alone decides.
    EXPECT_TRUE(manager->GetOccupantInCellRectOfType(found.AsOutParam(), nullptr, nullptr,
                                                     kVYROccupantTypeDefault));
    EXPECT_EQ(found, low.get());
    found.Reset();
    manager->RemoveOccupants(nullptr, false, 0);
}

TEST_F(OccupantManager, BoxQueriesReportEachOccupantOnceUpToTheMaximum)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // The box from 20 to 120 crosses the sector border at 64 in x and z and is therefore listed in
    // four sectors. A query that gathers sector by sector has to recognise the repeats.
    cOccupantRef wide(new cTestOccupant(20, 20, 120, 120));
    cOccupantRef touching(new cTestOccupant(0, 0, 16, 16));
    manager->InsertOccupant(wide, 0);
    manager->InsertOccupant(touching, 0);
    std::vector<cOccupantRef> small;
    for (int i = 0; i < 10; ++i)
    {
        small.emplace_back(new cTestOccupant(130 + i, 130, 131 + i, 131));
        manager->InsertOccupant(small.back(), 0);
    }

    // World corners are x, height and z, so the ground position sits at index 0 and 2. The minimum
    // 16 equals the far edge of the other box, which must therefore be left out.
    const Float32 from[3] = {16, 0, 0};
    const Float32 to[3] = {128, 10, 128};
    cVYROccupantRefList list;
    EXPECT_TRUE(manager->GetOccupants(list, from, to, nullptr, 100));
    EXPECT_EQ(_Pointers(list), std::vector<cIVYROccupant*>{wide.get()})
        << "four sectors, one report; a box that only touches is left out";
    Deliver();
    // The three references belong to the test, the grid and the result list. Releasing the list
    // gives exactly one of them back.
    EXPECT_EQ(wide->Count(), 3u) << "the result holds a reference";
    manager->ReleaseOccupantList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(wide->Count(), 2u);

    const Float32 corner[3] = {129, 0, 129};
    const Float32 far[3] = {150, 10, 150};
    // All ten small boxes lie in this range, so the list of two shows that the maximum cuts the
    // result short and that this still counts as success. A maximum of 0 is refused with false.
    EXPECT_TRUE(manager->GetOccupants(list, corner, far, nullptr, 2));
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    EXPECT_FALSE(manager->GetOccupants(list, corner, far, nullptr, 0));

    // Null corners cover all sectors: the wide box, the touching one and ten small ones make 12,
    // with the wide one counted once.
    EXPECT_TRUE(manager->GetOccupantsInBuckets(list, nullptr, nullptr, nullptr, 1000));
    EXPECT_EQ(list.size(), 12u);
    list.clear();
    const Sint32 margin[2] = {0, 0};
    const Sint32 beforeCity[2] = {63, 63};
    // Sectors 0 to 63 lie before the city and hold nothing here. The query still returns true, so
    // the result says that the query ran, and the list has to be examined to learn whether
    // anything was found.
    EXPECT_TRUE(manager->GetOccupantsInBuckets(list, margin, beforeCity, nullptr, 1000));
    EXPECT_TRUE(list.empty());

    const Sint32 cells[2] = {0, 0};
    EXPECT_TRUE(manager->GetOccupantsInCellRect(list, cells, cells, nullptr, 100));
    EXPECT_EQ(_Pointers(list), std::vector<cIVYROccupant*>{touching.get()});
    list.clear();
    EXPECT_TRUE(manager->GetOccupantsInBoxOfType(list, nullptr, nullptr, 0, 100));
    EXPECT_EQ(list.size(), 12u) << "type 0 filters nothing";
    list.clear();
    EXPECT_TRUE(
        manager->GetOccupantsInBoxOfType(list, nullptr, nullptr, kVYROccupantTypeProp, 100));
    EXPECT_TRUE(list.empty());
}

TEST_F(OccupantManager, EnumerationsCallOutsideTheLockAndStopOnFalse)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    std::vector<cOccupantRef> occupants;
    for (int i = 0; i < 4; ++i)
    {
        // A step of 70 puts the four boxes into sectors 64, 65, 66 and 67, one each, so the order
        // of the walk is clear.
        occupants.emplace_back(new cTestOccupant(i * 70.0f, 0, i * 70.0f + 10, 10));
        manager->InsertOccupant(occupants.back(), 0);
    }
    struct sContext
    {
        cVYROccupantManager* manager;
        std::vector<cIVYROccupant*> seen;
        size_t stopAfter;
    } context{manager.get(), {}, 100};
    // The lambda captures nothing so that it can be handed over as a plain function with a raw
    // pointer. All state goes through the context, which has to outlive the walk.
    const auto visit = [](cIVYROccupant* occupant, void* raw)
    {
        sContext& context = *static_cast<sContext*>(raw);
        context.seen.push_back(occupant);
        // The callback may change the grid.
        context.manager->RemoveOccupant(occupant, false, 0);
        // Returning false ends the walk. With stopAfter 2 the first call gives 1 < 2 and goes on,
        // and the second gives 2 < 2 and stops after its occupant has been seen and removed.
        return context.seen.size() < context.stopAfter;
    };
    const Float32 from[3] = {0, 0, 0};
    const Float32 to[3] = {1000, 10, 1000};
    EXPECT_FALSE(manager->EnumerateOccupants(visit, &context, nullptr, to, nullptr))
        << "both corners are required";
    context.stopAfter = 2;
    // A walk that its callback stopped still returns true. False is kept for a walk that could not
    // start, as with the missing corner above.
    EXPECT_TRUE(manager->EnumerateOccupants(visit, &context, from, to, nullptr));
    EXPECT_EQ(context.seen, (std::vector<cIVYROccupant*>{occupants[0].get(), occupants[1].get()}));
    context.seen.clear();
    context.stopAfter = 100;
    EXPECT_TRUE(manager->EnumerateOccupantsInBuckets(visit, &context, nullptr, nullptr, nullptr));
    // The first walk removed two of the four occupants while it ran, so the second finds just the
    // other two.
    EXPECT_EQ(context.seen.size(), 2u);
    Deliver();
    for (const cOccupantRef& occupant : occupants)
        EXPECT_EQ(occupant->Count(), 1u);
}

TEST_F(OccupantManager, TheBucketWalkGoesColumnByColumnOverTheGridAsItStands)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // Cells; sectors are 4 x 4 cells and the city's first sector is 64.
    const Sint32 cells[][2] = {{8, 0}, {0, 4}, {0, 0}, {4, 8}, {0, 8}, {4, 0}};
    std::vector<cOccupantRef> occupants;
    for (const auto& cell : cells)
        occupants.emplace_back(new cTestOccupant(cell[0] * 16.0f, cell[1] * 16.0f,
                                                 cell[0] * 16.0f + 16, cell[1] * 16.0f + 16));
    // The last occupant is left unfiled on purpose, because the callback of the mutating case
    // inserts it during the walk.
    for (size_t i = 0; i + 1 < occupants.size(); ++i)
        manager->InsertOccupant(occupants[i], 0);
    struct sContext
    {
        cVYROccupantManager* manager;
        std::vector<cIVYROccupant*> seen;
        cIVYROccupant* trigger;
        cIVYROccupant* removed;
        cIVYROccupant* inserted;
    };
    const auto visit = [](cIVYROccupant* occupant, void* raw)
    {
        sContext& context = *static_cast<sContext*>(raw);
        context.seen.push_back(occupant);
        // What the callback unfiles or files further on is seen as it then stands.
        if (occupant == context.trigger)
        {
            context.manager->RemoveOccupant(context.removed, false, 0);
            context.manager->InsertOccupant(context.inserted, 0);
        }
        return true;
    };
    // Sector corners for the walks have three numbers with z at index 2, while the list queries
    // above take two. This range covers x 64 to 65 and z 65 to 66.
    const Sint32 from[3] = {64, 0, 65};
    const Sint32 to[3] = {65, 0, 66};
    // The walk finishes all z of one x before the next x, which gives 2, 1, 4, 3, 0. In the last
    // case index 2 is visited first and its callback takes out 4 and files 5, both still ahead, so
    // 4 drops out and 5 appears between 1 and 3. That case has to come last because it leaves the
    // grid changed.
    const struct
    {
        const Sint32* minimum;
        const Sint32* maximum;
        bool mutate;
        std::vector<size_t> order;
    } cases[] = {
        {nullptr, nullptr, false, {2, 1, 4, 3, 0}},
        {from, to, false, {1, 4, 3}},
        {nullptr, nullptr, true, {2, 1, 5, 3, 0}},
    };
    for (const auto& test : cases)
    {
        // A null trigger matches no occupant, so the callback only records in the cases without
        // changes.
        sContext context{manager.get(), {}, nullptr, nullptr, nullptr};
        if (test.mutate)
            context = {manager.get(), {}, occupants[2], occupants[4], occupants[5]};
        EXPECT_TRUE(manager->EnumerateOccupantsInBuckets(visit, &context, test.minimum,
                                                         test.maximum, nullptr));
        std::vector<cIVYROccupant*> expected;
        for (size_t i : test.order)
            expected.push_back(occupants[i].get());
        EXPECT_EQ(context.seen, expected);
    }
    for (const cOccupantRef& occupant : occupants)
        manager->RemoveOccupant(occupant, false, 0);
    Deliver();
}

// The walk without references visits what the counted walk visits, in its order, and adds no
// reference to an occupant while its callback runs.
TEST_F(OccupantManager, TheUncountedBucketWalkSeesWhatTheCountedOneSees)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    const Sint32 cells[][2] = {{8, 0}, {0, 4}, {0, 0}, {4, 8}, {0, 8}};
    std::vector<cOccupantRef> occupants;
    for (const auto& cell : cells)
    {
        // One cell is 16 units wide, so each of these boxes fills exactly one cell and lies in one
        // sector.
        occupants.emplace_back(new cTestOccupant(cell[0] * 16.0f, cell[1] * 16.0f,
                                                 cell[0] * 16.0f + 16, cell[1] * 16.0f + 16));
        manager->InsertOccupant(occupants.back(), 0);
    }
    // A piece over two sectors is seen once.
    occupants.emplace_back(new cTestOccupant(48, 48, 80, 80));
    manager->InsertOccupant(occupants.back(), 0);
    Deliver();
    struct sContext
    {
        std::map<cIVYROccupant*, Uint32> before;
        std::vector<cIVYROccupant*> seen;
        // The references the walk holds on each occupant it hands over.
        std::vector<Uint32> added;
    };
    const auto visit = [](cIVYROccupant* occupant, void* raw)
    {
        auto& context = *static_cast<sContext*>(raw);
        context.seen.push_back(occupant);
        // The count during the callback minus the count before the walk is what the walk itself
        // holds. The cast relies on the test filing nothing but cTestOccupant objects.
        context.added.push_back(static_cast<cTestOccupant*>(occupant)->Count() -
                                context.before[occupant]);
        return true;
    };
    // The counts are taken after the messages have been delivered, and nothing is filed or removed
    // until both walks are done. Otherwise the differences would include references that do not
    // come from a walk.
    std::map<cIVYROccupant*, Uint32> before;
    for (const cOccupantRef& occupant : occupants)
        before[occupant.get()] = occupant->Count();
    const Sint32 from[3] = {64, 0, 65};
    const Sint32 to[3] = {65, 0, 66};
    const struct
    {
        const Sint32* minimum;
        const Sint32* maximum;
    } ranges[] = {{nullptr, nullptr}, {from, to}};
    for (const auto& range : ranges)
    {
        sContext counted{before, {}, {}}, uncounted{before, {}, {}};
        EXPECT_TRUE(manager->EnumerateOccupantsInBuckets(visit, &counted, range.minimum,
                                                         range.maximum, nullptr));
        EXPECT_TRUE(manager->EnumerateOccupantsInBucketsUncounted(visit, &uncounted, range.minimum,
                                                                  range.maximum, nullptr));
        // Two empty walks would agree as well, so the comparison has value only if something was
        // visited.
        EXPECT_FALSE(counted.seen.empty());
        EXPECT_EQ(uncounted.seen, counted.seen);
        EXPECT_EQ(counted.added, std::vector<Uint32>(counted.seen.size(), 1));
        // The uncounted walk keeps nothing alive for its callback; an occupant handed over there
        // lives on the references of the grid and of other holders.
        EXPECT_EQ(uncounted.added, std::vector<Uint32>(uncounted.seen.size(), 0));
    }
    for (const cOccupantRef& occupant : occupants)
        manager->RemoveOccupant(occupant, false, 0);
    Deliver();
}

TEST_F(OccupantManager, BulkRemovalAnnouncesAfterUnfiling)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    cOccupantRef plain(new cTestOccupant());
    // A box of 200 by 200 reaches sectors 64 to 67 in x and z, 16 entries in all, yet its removal
    // must be announced once.
    cOccupantRef prop(new cTestOccupant(0, 0, 200, 200));
    prop->SetType(kVYROccupantTypeProp);
    manager->InsertOccupant(plain, 0);
    manager->InsertOccupant(prop, 0);
    Deliver();
    // A bulk removal that matches nothing still returns true and posts no message, so its result
    // does not tell whether anything was removed.
    EXPECT_TRUE(manager->RemoveOccupantsOfType(kVYROccupantTypeFire, true, 3));
    EXPECT_TRUE(Deliver().empty()) << "nothing accepted";
    EXPECT_TRUE(manager->RemoveOccupantsOfType(kVYROccupantTypeProp, true, 3));
    const std::vector<sOccupantMessage> sent = Deliver();
    EXPECT_EQ(Types(sent),
              (std::vector<Uint32>{kVYRMessageRemoveOccupant, kVYRMessageDestroyOccupant}));
    EXPECT_EQ(sent[0].word4, 3u);
    Deliver();
    EXPECT_EQ(prop->Count(), 1u);
    EXPECT_FALSE(prop->TestFlags(kVYROccupantFlagFiled));
    // Shutdown also shuts the remaining occupants down and gives back the grid's references. From
    // then on queries and removals return false.
    manager->Shutdown();
    Deliver();
    EXPECT_EQ(plain->Count(), 1u) << "shutdown unfiles every occupant";
    EXPECT_FALSE(plain->IsInitialized());
    cVYROccupantRefList list;
    EXPECT_FALSE(manager->GetOccupants(list, nullptr, nullptr, nullptr, 10));
    EXPECT_FALSE(manager->RemoveOccupantsOfType(kVYROccupantTypeProp, false, 0));
}

// Answers its removal message by asking the manager from another thread, as a target that hands
// its work to a worker does.
class cAskingOccupant : public cTestOccupant
{
public:
    void PostOccupantMessage(Uint32 type, Uint32 data) override
    {
        // Without a manager set, the occupant only passes its messages on, which keeps it quiet
        // while it is being inserted and after its removal has been checked.
        if (type == kVYRMessageRemoveOccupant && manager)
        {
            // The question runs on another thread because a lock that its owner may take again
            // would not show up from this one. The future is stored because the destructor of a
            // future from std::async waits for its task, so a temporary would block right here.
            asked.push_back(
                std::async(std::launch::async, [this]
                           { return manager->ContainsOccupant(this, true, nullptr, nullptr); }));
            // The wait only keeps a removal that still holds the lock from hanging the run.
            answeredAtOnce.push_back(asked.back().wait_for(std::chrono::seconds(30)) ==
                                     std::future_status::ready);
        }
        cTestOccupant::PostOccupantMessage(type, data);
    }

    cVYROccupantManager* manager = nullptr;
    std::vector<std::future<bool>> asked;
    std::vector<bool> answeredAtOnce;
};

// Covers the four ways an occupant can leave the grid. In each the occupant must already be
// unfiled and the lock free when the removal message is posted.
TEST_F(OccupantManager, RemovalMessagesArriveWithTheLockReleased)
{
    const std::function<void(cVYROccupantManager&, cIVYROccupant*)> removals[] = {
        [](cVYROccupantManager& m, cIVYROccupant* o) { m.RemoveOccupant(o, true, 0); },
        [](cVYROccupantManager& m, cIVYROccupant*) { m.RemoveOccupants(nullptr, true, 0); },
        [](cVYROccupantManager& m, cIVYROccupant*)
        { m.RemoveOccupantsOfType(kVYROccupantTypeProp, true, 0); },
        [](cVYROccupantManager& m, cIVYROccupant*) { m.Shutdown(); },
    };
    for (size_t i = 0; i < std::size(removals); ++i)
    {
        cKWRefPtr<cVYROccupantManager> manager = MakeManager();
        // Declared after the manager and therefore destroyed before it, so its stored futures are
        // finished while the manager they ask still exists.
        cKWRefPtr<cAskingOccupant> occupant(new cAskingOccupant());
        occupant->SetType(kVYROccupantTypeProp);
        manager->InsertOccupant(occupant, 0);
        occupant->manager = manager.get();
        removals[i](*manager, occupant);
        // One removal must post one removal message. The assertion also guards the two reads of
        // element 0 that follow.
        ASSERT_EQ(occupant->asked.size(), 1u) << "removal " << i;
        EXPECT_TRUE(occupant->answeredAtOnce[0]) << "removal " << i << " posted under the lock";
        // get waits for the worker's answer. It has to be false: true would mean that the message
        // went out while the grid still listed the occupant.
        EXPECT_FALSE(occupant->asked[0].get()) << "removal " << i << " posted before unfiling";
        // The occupant holds a bare pointer that does not keep the manager alive, so it is cleared
        // before the manager goes away at the end of the round.
        occupant->manager = nullptr;
        Deliver();
    }
}

TEST_F(OccupantManager, RemovingAllAnnouncesWhatAFilterAcceptingAllWould)
{
    // Boxes given as x0, z0, x1, z1; the third of each case is moved afterwards, the fourth
    // taken out again before the removal.
    const std::vector<std::vector<std::array<Float32, 4>>> cases = {
        {{0, 0, 16, 16}, {16, 0, 32, 16}, {32, 32, 48, 48}, {48, 0, 64, 16}},
        {{0, 0, 200, 200}, {10, 10, 20, 20}, {60, 60, 70, 70}, {100, 0, 300, 16}},
        {{-500, -500, -490, -490}, {2000, 2000, 2100, 2100}, {40, 40, 20, 20}, {0, 0, 1024, 1024}},
        {{50, 50, 130, 130}, {60, 60, 70, 70}, {100, 100, 400, 400}, {60, 60, 70, 70}},
    };
    // Plays the same scenario on a fresh manager and fresh occupants each time, so that a null
    // filter and a filter that accepts everything can be compared. The result uses indices because
    // the addresses differ from run to run.
    const auto remove =
        [&](const std::vector<std::array<Float32, 4>>& boxes, cIVYROccupantFilter* filter)
    {
        cKWRefPtr<cVYROccupantManager> manager = MakeManager();
        std::vector<cOccupantRef> occupants;
        for (const auto& [x0, z0, x1, z1] : boxes)
        {
            occupants.emplace_back(new cTestOccupant(x0, z0, x1, z1));
            manager->InsertOccupant(occupants.back(), 0);
        }
        // Moving the third occupant to 300 to 380 files it anew over sectors 68 and 69 in both
        // directions. The fourth is taken out, so three remain to be removed, and the sectors have
        // seen both additions and removals by then.
        occupants[2]->SetBox(300, 300, 380, 380);
        manager->MoveOccupant(occupants[2], false);
        manager->RemoveOccupant(occupants[3], false, 0);
        // Clears the messages from filing and from the single removal, so that only those of the
        // bulk removal are counted below.
        Deliver();
        EXPECT_TRUE(manager->RemoveOccupants(filter, true, 7));
        // Each message as its type and the index of its occupant.
        std::vector<std::pair<Uint32, size_t>> sent;
        for (const sOccupantMessage& message : Deliver())
            for (size_t i = 0; i < occupants.size(); ++i)
                if (message.occupant == static_cast<cIVYROccupant*>(occupants[i].get()))
                    sent.emplace_back(message.type, i);
        for (const cOccupantRef& occupant : occupants)
        {
            EXPECT_FALSE(occupant->TestFlags(kVYROccupantFlagFiled));
            EXPECT_FALSE(manager->ContainsOccupant(occupant, true, nullptr, nullptr));
            EXPECT_EQ(occupant->Count(), 1u) << "the grid gave its reference back once";
        }
        return sent;
    };
    for (const auto& boxes : cases)
    {
        cKWRefPtr<cVYROccupantFilter> all(new cVYROccupantFilter());
        const std::vector<std::pair<Uint32, size_t>> filtered = remove(boxes, all);
        // Three filed occupants with a removal and a destroy message each give six. Fixing the
        // number first keeps two empty results from passing as equal.
        EXPECT_EQ(filtered.size(), 6u) << "three removals and shutdowns";
        EXPECT_EQ(remove(boxes, nullptr), filtered);
    }
}

TEST_F(OccupantManager, RectangleBatchesListWhatEachRectangleQueryLists)
{
    // A city of 64 x 64 cells; sectors are 4 x 4 cells.
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    constexpr Float32 kNaN = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 boxes[][4] = {
        {2, 2, 10, 10},           // inside cell 0, 0
        {8, 8, 24, 24},           // over four cells
        {60, 60, 70, 70},         // over four sectors
        {63.85f, 0, 80, 16},      // reaches 0.15 into the cell left of a sector edge
        {40, 40, 20, 20},         // inverted
        {kNaN, 0, 16, 16},        // no number
        {-40, -40, -20, -20},     // outside the city
        {1000, 1000, 1040, 1040}, // beyond the city
        {100, 100, 400, 400},     // over many rectangles
        {16, 16, 32, 32},         // cell 1, 1, touching its neighbours
        {30, 30, 90, 90},         // across inverted rectangles
        {0, 0, 32, 16},           // ending on the edges of cells 2 and 1
        {0, 0, 32.05f, 16.05f},   // past those edges by less than a query's inset
        {0, 0, 32.2f, 16.2f},     // past them by more
        {40, 20, 32, 16},         // inverted onto those edges
        {63.95f, 2, 63.99f, 10},  // in cell 3, 0 but filed in the sector beyond its edge
        {63, 2, 63.99f, 10},      // in cell 3, 0, filed in the sectors on both sides
        {20, 20, 32, 28},         // in cell 1, 1, ending on its far edge
    };
    std::vector<cOccupantRef> occupants;
    for (const auto& box : boxes)
    {
        occupants.emplace_back(new cTestOccupant(box[0], box[1], box[2], box[3]));
        manager->InsertOccupant(occupants.back(), 0);
    }
    // Besides plain rectangles there are some partly or wholly outside the 64 by 64 cells, some
    // with minimum and maximum swapped in one or both directions, and overlapping ones, so that
    // one occupant can belong to several groups.
    const std::vector<KWRect> rects = {
        {0, 0, 0, 0},     {1, 1, 1, 1},     {0, 0, 1, 1},   {3, 3, 4, 4},   {3, 0, 3, 0},
        {4, 0, 4, 0},     {1, 1, 2, 2},     {6, 6, 30, 30}, {-5, -5, 0, 0}, {63, 63, 70, 70},
        {80, 80, 90, 90}, {10, 10, 12, 12}, {2, 2, 1, 1},   {0, 0, 63, 63}, {20, 20, 24, 24},
        {3, 3, 1, 1},     {5, 5, 2, 2},     {2, 0, 2, 0},   {2, 1, 3, 1},   {0, 1, 1, 1},
        {3, 1, 2, 0},
    };
    std::vector<cKWRefPtr<cIVYROccupant>> found;
    _ExpectBatchListsAsEachRectangle(*manager, rects, found);
    Deliver();
    // Index 8 is the box from 100 to 400, which covers cells 6 to 24 and therefore appears in
    // several groups, among them those of 10, 10, 12, 12 and 20, 20, 24, 24. Clearing the result
    // has to bring its count down.
    const Uint32 before = occupants[8]->Count();
    found.clear();
    EXPECT_LT(occupants[8]->Count(), before) << "each listing held a reference";

    cKWRefPtr<cVYROccupantManager> idle(new cVYROccupantManager());
    std::vector<Uint32> starts;
    // A manager that was never initialised refuses the batch and leaves the result list empty.
    EXPECT_FALSE(idle->GetOccupantsInCellRects(found, starts, rects));
    EXPECT_TRUE(found.empty());
}

TEST_F(OccupantManager, RectangleBatchesOfManyLotsListWhatEachRectangleQueryLists)
{
    // Lots of one cell over several sectors, each with occupants inside it, on its edges and at
    // its far edge, which by a sector edge files them in both sectors; the lots are asked in an
    // order far from the walk's, with a few larger rectangles among them, so that the finds travel
    // far to their groups.
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // Twelve cells a side make 3 by 3 sectors and 144 lots. With three boxes each that is 432
    // occupants, which stays below the limit of 1000 in the comparison query.
    constexpr Sint32 kSide = 12;
    std::vector<cOccupantRef> occupants;
    for (Sint32 x = 0; x < kSide; ++x)
        for (Sint32 z = 0; z < kSide; ++z)
        {
            const Float32 wx = x * 16.0f;
            const Float32 wz = z * 16.0f;
            // The first box lies inside the lot, the second ends exactly on its far edges, and the
            // third stops 0.01 short of the far x edge. For x = 3 the third runs from 63 to 63.99,
            // right beside the sector border at 64.
            const Float32 boxes[][4] = {
                {wx + 2, wz + 2, wx + 10, wz + 10},
                {wx + 4, wz, wx + 16, wz + 16},
                {wx + 15, wz + 1, wx + 15.99f, wz + 3},
            };
            for (const auto& box : boxes)
            {
                occupants.emplace_back(new cTestOccupant(box[0], box[1], box[2], box[3]));
                ASSERT_TRUE(manager->InsertOccupant(occupants.back(), 0));
            }
        }
    // The first pair of loops takes the odd columns with z falling, the second the even columns
    // with z rising. Together they ask for each of the 144 cells once, 72 in each half.
    std::vector<KWRect> rects;
    for (Sint32 z = kSide - 1; z >= 0; --z)
        for (Sint32 x = kSide - 1; x >= 0; x -= 2)
            rects.push_back({x, z, x, z});
    for (Sint32 z = 0; z < kSide; ++z)
        for (Sint32 x = kSide - 2; x >= 0; x -= 2)
            rects.push_back({x, z, x, z});
    // Placed in the middle of the first half, these shift the groups that follow. The second
    // repeats a cell that is also asked for on its own, and the third has its x ends swapped, with
    // 7 before 4.
    rects.insert(rects.begin() + 40, {{2, 2, 5, 5}, {3, 3, 3, 3}, {7, 0, 4, 3}});
    std::vector<cKWRefPtr<cIVYROccupant>> found;
    _ExpectBatchListsAsEachRectangle(*manager, rects, found);
}
