/*
 * Checks the traffic simulator's small per-cell, per-lot and border queries, mostly through their
 * edge cases: absent nodes, cells outside the city, travel types out of range and missing holders.
 * Each test takes the simulator from Traffic(); tunables, catalogue, civic lots and neighbour
 * connections that a test needs are put in place before that call. Cell nodes and border records
 * are then changed directly on the simulator and read back through its queries. Many tests run a
 * table of inputs and expected answers, with the failing input printed.
 */
#include "resdb/cIKWProperty.h"
#include "tests/simulation/TrafficFixture.h"
#include "util/cKWVariant.h"

#include <cfloat>
#include <cmath>

namespace
{

using TrafficCells = cTrafficTest;

// The element type of the holder's capacity array; 0 without one.
Uint16 CellsCapacityType(cIKWPropertyHolder& holder)
{
    // Looks at the stored variant itself, because the simulator's getters give the same number
    // whichever element width holds it.
    const cIKWProperty* property = holder.GetProperty(kVYRLotCapacityProperty);
    return property ? property->GetPropertyValue()->GetType() : 0;
}

// A building development simulator with one developed-amount grid per type code.
class cCellsCatalogue : public cFakeCatalogue
{
public:
    // A type without a grid answers null. The lookup uses find, so asking for an unknown type adds
    // no entry.
    cIVYRZurGridSint16* GetDevelopedAmountGrid(Uint32 type) const override
    {
        const auto it = grids.find(type);
        return it == grids.end() ? nullptr : it->second.get();
    }
    // The map keeps the references; the getter hands out raw pointers that rely on these entries.
    std::map<Uint32, cKWRefPtr<cIVYRZurGridSint16>> grids;
};

} // namespace

// The twelve elements are three runs of four kinds: capacity at 0 to 3, used at 4 to 7 and last
// used at 8 to 11.
TEST_F(TrafficCells, CapacityArraysWidenOnceAValueNoLongerFits)
{
    cVYRTrafficSimulator& t = Traffic();
    struct sCase
    {
        Uint32 index;
        Uint32 value;
        Uint16 type;
    };
    // The limit lies one below the 16-bit maximum: 0xFFFE stays in the narrow type, while 0xFFFF
    // already widens the array.
    const sCase cases[] = {
        {2, 70000, 0x8006},
        {0, 0xFFFE, 0x8004},
        {0, 0xFFFF, 0x8006},
        {11, 5, 0x8004},
    };
    for (const sCase& c : cases)
    {
        // Each case needs a fresh holder, as a widened array would carry its type into the next
        // case.
        cTestHolder holder;
        t.SetLotCapacityValue(&holder, c.index, c.value);
        EXPECT_EQ(CellsCapacityType(holder), c.type) << c.value;
        for (Uint32 i = 0; i < 12; ++i)
        {
            const Uint32 expected = i == c.index ? c.value : 0;
            // Index 11, for example, is read as the last-used count of kind 3, since 11 - 8 = 3.
            const Uint32 read = i < 4   ? t.GetLotCapacity(&holder, i)
                                : i < 8 ? t.GetLotCapacityUsed(&holder, i - 4)
                                        : t.GetLotCapacityLastUsed(&holder, i - 8);
            EXPECT_EQ(read, expected) << c.value << " at " << i;
        }
        // Once widened it stays wide.
        t.SetLotCapacityValue(&holder, 1, 3);
        EXPECT_EQ(CellsCapacityType(holder), c.type);
    }
}

TEST_F(TrafficCells, CapacityReadsNeverPassTheStoredData)
{
    cVYRTrafficSimulator& t = Traffic();
    cTestHolder shortArray;
    SetPropertyUint32Array(&shortArray, kVYRLotCapacityProperty, {7, 8});
    EXPECT_EQ(t.GetLotCapacity(&shortArray, 1), 8u);
    // Only elements 0 and 1 are stored. Kind 3 needs element 3 for its capacity and 11 for its
    // last-used count, so both read 0.
    EXPECT_EQ(t.GetLotCapacity(&shortArray, 3), 0u);
    EXPECT_EQ(t.GetLotCapacityLastUsed(&shortArray, 3), 0u);
    // An array of another element type is no capacity array, and is replaced when written.
    cTestHolder bytes;
    SetPropertyUint8Array(&bytes, kVYRLotCapacityProperty, {1, 2, 3, 4});
    EXPECT_EQ(t.GetLotCapacity(&bytes, 0), 0u);
    // The write starts a new array and does not convert the bytes: element 0 reads 0 afterwards,
    // not the old 1.
    t.SetLotCapacityValue(&bytes, 2, 9);
    EXPECT_EQ(CellsCapacityType(bytes), 0x8004);
    EXPECT_EQ(t.GetLotCapacity(&bytes, 0), 0u);
    EXPECT_EQ(t.GetLotCapacity(&bytes, 2), 9u);
    // Outside the twelve elements nothing is written and kinds above 3 read 0.
    t.SetLotCapacityValue(&shortArray, 12, 1);
    EXPECT_EQ(t.GetLotCapacity(&shortArray, 4), 0u);
    EXPECT_EQ(t.GetLotCapacity(nullptr, 0), 0u);
}

TEST_F(TrafficCells, TheLotsOwnNamesReadTheCapacityProperty)
{
    cVYRTrafficSimulator& t = Traffic();
    cKWRefPtr<cVYRLot> lot(new cVYRLot(3, 3, 1, 1, 0));
    t.SetLotTrafficFigure(lot.get(), 2, 40);
    // Index 9 is 8 + 1, the last-used count of kind 1, which is what GetLotValue answers below.
    t.SetLotCapacityValue(lot->GetPropertyHolder(), 9, 6);
    EXPECT_EQ(t.GetLotTrafficFigure(lot.get(), 2), 40);
    EXPECT_EQ(t.GetLotValue(lot.get(), 1), 6u);
    EXPECT_EQ(t.GetConnectionTraffic(lot->GetPropertyHolder(), 2), 40u);
}

TEST_F(TrafficCells, CellQueriesAnswerTheirNeutralValues)
{
    cVYRTrafficSimulator& t = Traffic();
    sVYRTrafficCellNode* road = t.GetOrAddCellClassEntry(1, 5, 5);
    ASSERT_NE(road, nullptr);
    road->costFactor = 0.5f;
    road->linkCount = 7;
    // The capacity is the reciprocal of the cost factor: 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(t.GetCellClassCapacity(1, 5, 5), 2.0f);
    EXPECT_EQ(t.GetCellClassByte(1, 5, 5), 7);
    struct sCase
    {
        const char* what;
        Float32 got;
        Float32 expected;
    };
    // Amounts fall back to 0, but congestion falls back to 1, the factor that leaves a product
    // unchanged. The city is 64 cells wide here, so x = 64 is the first cell outside.
    const sCase cases[] = {
        {"absent class", t.GetCellClassCapacity(0, 5, 5), 0.0f},
        {"class above 5", t.GetCellClassCapacity(6, 5, 5), 0.0f},
        {"outside the city", t.GetCellClassCapacity(1, -1, 5), 0.0f},
        {"byte outside", static_cast<Float32>(t.GetCellClassByte(1, 64, 5)), 0.0f},
        {"travel type above 8", t.GetCongestionFactor(5, 5, 9), 1.0f},
        {"congestion outside", t.GetCongestionFactor(300, 5, 1), 1.0f},
        {"no node of the class", t.GetCongestionFactor(5, 5, 0), 1.0f},
        {"activity outside", t.GetCellActivity(-4, 0), 0.0f},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // Even for travel type 9 or a cell off the map a record comes back, with a total of 0.
    EXPECT_EQ(t.GetCellModeRecord(5, 5, 9, false).publishedTotal, 0);
    EXPECT_EQ(t.GetCellModeRecord(-1, 5, 1, true).publishedTotal, 0);
    // A second node of the class is the first one; removing it empties the cell.
    EXPECT_EQ(t.GetOrAddCellClassEntry(1, 5, 5), road);
    t.RemoveCellClassEntry(1, 5, 5);
    EXPECT_EQ(t.FindCellClassEntry(1, 5, 5), nullptr);
}

TEST_F(TrafficCells, ADisabledTravelTypeIsNeverCongested)
{
    // The flags are indexed by travel type, so type 1 is off while types 0 and 2 stay on.
    SetTrafficFlags(Tunables(), 0xa92356bf, {true, false, true});
    // The curve is a list of pairs: 0 gives 1.0 and 10 gives 0.1.
    SetPropertyFloat32Array(Tunables(), 0xa92356b9, {0.0f, 1.0f, 10.0f, 0.1f});
    cVYRTrafficSimulator& t = Traffic();
    t.GetOrAddCellClassEntry(1, 5, 5)->costFactor = 1.0f;
    EXPECT_FLOAT_EQ(t.GetCongestionFactor(5, 5, 1), 1.0f);
    // With no volume the enabled type of the same class runs at the curve's start.
    EXPECT_FLOAT_EQ(t.GetCongestionFactor(5, 5, 2), 1.0f);
}

TEST_F(TrafficCells, CellActivityWeighsTheDevelopedAmounts)
{
    cCellsCatalogue catalogue;
    for (Uint32 type : {0x1010u, 0x3120u, 0x4400u})
    {
        cKWRefPtr<cIVYRZurGridSint16> grid(new cVYRZurGrid<Sint16>());
        grid->Init();
        // With one tile per cell, the value at (2, 3) does not spread to (3, 3), which must read
        // 0.
        grid->SetCellSize(1);
        // The high byte gives each grid its own amount: 0x10 is 16, 0x31 is 49 and 0x44 is 68.
        grid->SetCellValue(2, 3, static_cast<Sint16>(type >> 8));
        catalogue.grids[type] = grid;
    }
    city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &catalogue;
    CacheCitySubsystems();
    SetPropertyFloat32Array(Tunables(), 0xa92356be, {1.0f, 0.5f, 2.0f});
    cVYRTrafficSimulator& t = Traffic();
    // Each amount takes its own weight: 16 + 24.5 + 136 = 176.5.
    EXPECT_FLOAT_EQ(t.GetCellActivity(2, 3), 16.0f + 0.5f * 49.0f + 2.0f * 68.0f);
    EXPECT_FLOAT_EQ(t.GetCellActivity(3, 3), 0.0f);
}

TEST_F(TrafficCells, DirectionCodesAndBorderClamps)
{
    cVYRTrafficSimulator& t = Traffic();
    // The differences are taken as 16-bit values.
    struct sStep
    {
        Sint32 x1, z1, x2, z2, code;
    };
    // Codes 0 to 3 stand for a step to x - 1, z - 1, x + 1 and z + 1; a diagonal or no step gives
    // -1. In the last case 65535 wraps to -1 in 16 bits, hence code 0.
    for (const sStep& s :
         {sStep{5, 5, 4, 5, 0}, sStep{5, 5, 5, 4, 1}, sStep{5, 5, 6, 5, 2}, sStep{5, 5, 5, 6, 3},
          sStep{5, 5, 6, 6, -1}, sStep{5, 5, 5, 5, -1}, sStep{0, 0, 65535, 0, 0}})
        EXPECT_EQ(cVYRTrafficSimulator::GetCellDirectionCode(s.x1, s.z1, s.x2, s.z2), s.code)
            << s.x2 << "," << s.z2;
    struct sClamp
    {
        Sint32 x, z, side, outX, outZ;
    };
    // Sides are numbered like the direction codes. A corner belongs to no side, so it gives -1
    // just as an inner cell does.
    for (const sClamp& c :
         {sClamp{-1, 7, 0, 0, 7}, sClamp{64, 7, 2, 63, 7}, sClamp{7, -1, 1, 7, 0},
          sClamp{7, 64, 3, 7, 63}, sClamp{-1, -1, -1, 99, 99}, sClamp{7, 7, -1, 99, 99}})
    {
        // The 99s show that the outputs are left untouched when the answer is -1.
        Sint32 outX = 99;
        Sint32 outZ = 99;
        EXPECT_EQ(t.ClampToBorder(c.x, c.z, outX, outZ), c.side) << c.x << "," << c.z;
        EXPECT_EQ(outX, c.outX);
        EXPECT_EQ(outZ, c.outZ);
    }
}

TEST_F(TrafficCells, BorderHoldersFallBackWhenTheirHolderWent)
{
    cVYRTrafficSimulator& t = Traffic();
    sVYRBorderRecord& west = t.GetBorderRecord(-1, 10);
    // The record exists but its type mask is still empty, so there is no holder to answer.
    EXPECT_EQ(t.GetBorderHolder(1, -1, 10), nullptr);
    west.borderTypeMask = 0x4;
    west.holderKey = 0x0a0b;
    cKWRefPtr<cIKWPropertyHolder> own(new cKWPropertyHolder());
    t.NeighborHolders()[0x0a0b] = own;
    EXPECT_EQ(t.GetBorderHolder(1, -1, 10), own.get());
    // Rail's class has no bit 2 in its mask; every type asks with all bits.
    EXPECT_EQ(t.GetBorderHolder(3, -1, 10), nullptr);
    EXPECT_EQ(t.GetBorderHolder(-1, -1, 10), own.get());
    // The record still carries key 0x0a0b, which now leads nowhere. The next lookup answers the
    // default holder and resets the key to 0, so the key is checked after it.
    t.NeighborHolders().clear();
    EXPECT_EQ(t.GetBorderHolder(1, -1, 10), t.GetDefaultBorderHolder());
    EXPECT_EQ(west.holderKey, 0);
    // A record serving every type answers rail too.
    t.GetBorderRecord(20, -1).borderTypeMask = kVYRBorderServesAll;
    EXPECT_EQ(t.GetBorderHolder(3, 20, -1), t.GetDefaultBorderHolder());
    EXPECT_EQ(t.GetBorderHolder(1, 5, 5), nullptr);
}

TEST_F(TrafficCells, BorderConnectionsByTypeAndConnectedBorderCells)
{
    auto& connection = trafficNeighbors.connections.emplace_back(new cTrafficConnection());
    connection->x = 64;
    connection->z = 9;
    // Kind 2 corresponds to mask bit 0x4, which is why the search limited to 0x1 finds nothing.
    trafficNeighbors.kinds[connection.get()] = 2;
    cVYRTrafficSimulator& t = Traffic();
    t.GetBorderRecord(64, 9).borderTypeMask = 0x4;
    EXPECT_EQ(t.FindBorderConnection(1, 64, 9, 0xFFFF), connection.get());
    EXPECT_EQ(t.FindBorderConnection(1, 64, 9, 0x1), nullptr);
    EXPECT_EQ(t.FindBorderConnection(3, 64, 9, 0xFFFF), nullptr);
    EXPECT_EQ(t.FindBorderConnection(1, 63, 9, 0xFFFF), nullptr);
    // A turn of any type leaving across the east edge connects the border cell.
    EXPECT_FALSE(t.IsBorderCellConnected(64, 9));
    // A turn's bit is 4 * entry side + exit side: 4 * 3 + 2 = 14, in by side 3 and out by side 2,
    // which from x = 63 leads to x = 64.
    t.GetCellConnection(63, 9).turnMask[4] = static_cast<Uint16>(1u << (4 * 3 + 2));
    EXPECT_TRUE(t.IsBorderCellConnected(64, 9));
    EXPECT_FALSE(t.IsBorderCellConnected(-1, 9));
    EXPECT_FALSE(t.IsBorderCellConnected(-1, -1));
}

TEST_F(TrafficCells, TripSourcesRunLotsThenConnectionsWithoutAStop)
{
    for (Sint32 x : {2, 6})
        civicLots.lots.emplace_back(new cVYRLot(static_cast<Uint8>(x), 4, 1, 1, 0));
    auto& connection = trafficNeighbors.connections.emplace_back(new cTrafficConnection());
    connection->x = -1;
    connection->z = 30;
    cVYRTrafficSimulator& t = Traffic();
    std::vector<std::pair<Sint32, Sint32>> cells;
    Sint32 x = 0;
    Sint32 z = 0;
    cIVYRLotTripSource* source = nullptr;
    cKWRefPtr<cIKWUnknown> owner;
    while (t.NextTripSource(x, z, source, owner))
    {
        ASSERT_NE(owner, nullptr);
        cells.emplace_back(x, z);
    }
    // The connection at x = -1 follows the last lot in the same run; the call answers false only
    // after both lists are done.
    EXPECT_EQ(cells, (std::vector<std::pair<Sint32, Sint32>>{{2, 4}, {6, 4}, {-1, 30}}));
}

TEST_F(TrafficCells, BorderStepsFollowTheDrivingSide)
{
    cVYRTrafficSimulator& t = Traffic();
    // Without a language manager traffic keeps to the right.
    struct sStep
    {
        Sint32 x, z;
        bool reverse;
        Sint32 toX, toZ;
    };
    // Forward steps circle the city: z rises on the west side, x rises on the south, z falls on
    // the east and x falls on the north. Reverse turns this round, and a cell inside the city
    // stays where it is.
    for (const sStep& s :
         {sStep{-1, 5, false, -1, 6}, sStep{64, 5, false, 64, 4}, sStep{5, -1, false, 4, -1},
          sStep{5, 64, false, 6, 64}, sStep{-1, 5, true, -1, 4}, sStep{5, 5, false, 5, 5}})
    {
        // The step moves its arguments in place, so it works on copies and the table's start cell
        // remains for the failure message.
        Sint32 x = s.x;
        Sint32 z = s.z;
        t.StepAlongBorder(x, z, s.reverse);
        EXPECT_EQ(x, s.toX) << s.x << "," << s.z;
        EXPECT_EQ(z, s.toZ) << s.x << "," << s.z;
    }
}
