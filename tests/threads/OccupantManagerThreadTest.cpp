/*
 * Queries the occupant manager from a second thread while the main thread files 2000 occupants,
 * one per cell. The reader repeats three kinds of query over the whole area and notes whether a
 * result ever shrank, which insertions alone cannot cause. The main thread raises a flag after its
 * last insertion, and the reader's final round must then see all of them.
 */
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// An occupant of one cell, set before it is filed.
class cCellOccupant : public cVYROccupant
{
public:
    cCellOccupant(Float32 x, Float32 z) : mX(x), mZ(z) {}
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        minimum[0] = mX;
        minimum[1] = 0;
        minimum[2] = mZ;
        maximum[0] = mX + 16;
        maximum[1] = 10;
        maximum[2] = mZ + 16;
    }

private:
    Float32 mX;
    Float32 mZ;
};

bool _Count(cIVYROccupant*, void* context)
{
    ++*static_cast<Uint32*>(context);
    // True keeps the enumeration going, so the count covers every occupant it meets.
    return true;
}

} // namespace

TEST(OccupantManagerThreads, ASecondThreadQueriesWhileTheMainThreadInserts)
{
    constexpr Uint32 kOccupants = 2000;
    cKWRefPtr<cVYROccupantManager> manager(new cVYROccupantManager());
    manager->SetSize(1024, 1024);
    manager->Init();
    std::vector<cKWRefPtr<cCellOccupant>> occupants;
    // Fills rows of 64 cells, which span the 1024 units of the area: occupant 100 stands at x = 36
    // * 16 = 576, z = 16. All are made before the reader starts, so only filing overlaps the
    // queries.
    for (Uint32 i = 0; i < kOccupants; ++i)
        occupants.emplace_back(new cCellOccupant((i % 64) * 16.0f, (i / 64) * 16.0f));

    std::atomic<bool> done{false};
    std::atomic<Uint32> queries{0};
    bool shrank = false;
    std::thread reader(
        [&]
        {
            const Float32 from[3] = {0, 0, 0};
            const Float32 to[3] = {1024, 10, 1024};
            size_t last = 0;
            // At least one query runs after the last insertion.
            for (bool finished = false; !finished;)
            {
                // Read before the queries, so the round that sees true runs wholly after the last
                // insertion and must find everything.
                finished = done.load();
                cVYROccupantRefList list;
                manager->GetOccupants(list, from, to, nullptr, 0xFFFFFFFF);
                cKWRefPtr<cIVYROccupant> first;
                manager->GetOccupantAtPoint(first.AsOutParam(), 8, 8, nullptr);
                Uint32 met = 0;
                manager->EnumerateOccupants(_Count, &met, from, to, nullptr);
                // The enumeration runs after the list was taken, so it may meet more occupants
                // than the list holds but never fewer.
                shrank = shrank || list.size() < last || met < list.size();
                last = list.size();
                queries.fetch_add(1);
            }
            EXPECT_EQ(last, kOccupants);
        });
    for (const cKWRefPtr<cCellOccupant>& occupant : occupants)
        ASSERT_TRUE(manager->InsertOccupant(occupant, 0));
    done.store(true);
    reader.join();
    EXPECT_FALSE(shrank) << "insertions only ever add";
    EXPECT_GT(queries.load(), 0u);
    manager->Shutdown();
    // Shutdown must also take the filed mark off the occupants, which the test still holds.
    for (const cKWRefPtr<cCellOccupant>& occupant : occupants)
        EXPECT_FALSE(occupant->TestFlags(kVYROccupantFlagFiled));
}
