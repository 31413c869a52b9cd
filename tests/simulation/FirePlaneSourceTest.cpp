/*
 * These tests drive the fire plane dispatch source through stations built by the dispatch fixture
 * and read the results back from each station's properties. A station owns a block of consecutive
 * aircraft numbers: one property holds the first number, one the count, and one a mask in which a
 * set bit means that aircraft is at home. Insertion assigns the block, while finding, reserving
 * and releasing change the mask. The last tests cover the interfaces, the saved record and the
 * free function that chooses a block.
 */
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/DispatchFixture.h"

#include <limits>

namespace
{

using cFirePlaneSource = cDispatchTest;

// The first station takes 1 to 3 and the second 4 to 5, so the next number is 6. Removing the
// first frees 1 to 3, and the third station takes 1 to 2 from there without moving the next
// number. Only 3 is then left in the gap, too little for two aircraft, so the fourth gets 6 to 7
// and the next number becomes 8. Three stations of two aircraft remain, which makes six units.
TEST_F(cFirePlaneSource, StationsGetTheLowestFreeBlockOfNumbers)
{
    cTestOccupant& first = Station(3);
    cTestOccupant& second = Station(2);
    EXPECT_EQ(Property(first, kTestPlaneFirst), 1u);
    EXPECT_EQ(Property(first, kTestPlaneMask), 0b111u);
    EXPECT_EQ(Property(second, kTestPlaneFirst), 4u);
    EXPECT_EQ(source->GetNextUnitNumber(), 6u);
    source->OnRemoveOccupant(&first);
    cTestOccupant& third = Station(2);
    EXPECT_EQ(Property(third, kTestPlaneFirst), 1u);
    EXPECT_EQ(source->GetNextUnitNumber(), 6u);
    cTestOccupant& fourth = Station(2);
    EXPECT_EQ(Property(fourth, kTestPlaneFirst), 6u);
    EXPECT_EQ(source->GetNextUnitNumber(), 8u);
    EXPECT_EQ(source->GetUnitCount(), 6);
}

TEST_F(cFirePlaneSource, OnlyBuildingsWithAircraftAreStations)
{
    const struct
    {
        Uint32 type;
        bool hasCount;
        Sint32 count;
        bool ignored;
        bool station;
    } cases[] = {
        {kVYROccupantTypeBuilding, true, 2, false, true},
        {kVYROccupantTypeBuilding, true, 0, false, false},
        {kVYROccupantTypeBuilding, true, -3, false, false},
        {kVYROccupantTypeBuilding, false, 0, false, false},
        {kVYROccupantTypeDefault, true, 2, false, false},
        {kVYROccupantTypeBuilding, true, 2, true, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetType(c.type);
        // A missing count and a count of zero are separate cases, so the property is left off
        // entirely when hasCount is false.
        if (c.hasCount)
            SetPropertySint32(occupant->GetPropertyHolder(), kTestPlaneCount, c.count);
        if (c.ignored)
            SetPropertyUint32(occupant->GetPropertyHolder(), kVYRDispatchIgnoredOccupantProperty,
                              1);
        cKWRefPtr<cKWMessage> inserted = KWCreateMessage(kVYRMessageInsertOccupant);
        inserted->SetDataPointer(1, static_cast<cIVYROccupant*>(occupant.get()));
        // The message counts as handled whether or not the occupant becomes a station; the size of
        // the station list tells the two apart.
        EXPECT_TRUE(source->DoMessage(inserted));
        EXPECT_EQ(source->Stations().size(), c.station ? 1u : 0u) << c.count;
        cKWRefPtr<cKWMessage> removed = KWCreateMessage(kVYRMessageRemoveOccupant);
        removed->SetDataPointer(1, static_cast<cIVYROccupant*>(occupant.get()));
        // Removal has to be accepted for occupants that were never listed too, as five of the six
        // cases are.
        EXPECT_TRUE(source->DoMessage(removed));
        EXPECT_TRUE(source->Stations().empty());
    }
    EXPECT_FALSE(source->DoMessage(KWCreateMessage(kVYRMessageZurNewDay)));
}

TEST_F(cFirePlaneSource, FindStationTakesTheNearestWithAnAircraftAtHome)
{
    cTestOccupant& near = Station(1, 10, 10);
    cTestOccupant& tied = Station(1, 10, 10);
    cTestOccupant& nearest = Station(1, 0, 0);
    // An empty mask means no aircraft at home, so this station is passed over although it stands
    // exactly at the point asked for.
    SetPropertyUint32(nearest.GetPropertyHolder(), kTestPlaneMask, 0);
    Uint32 number = 99;
    // Finding also reserves: the chosen station's single bit is cleared. Between two stations at
    // equal distance the one inserted first wins, and the second call gets the other because the
    // first is now empty.
    EXPECT_EQ(source->FindStation(0, 0, &number), &near);
    EXPECT_EQ(number, Property(near, kTestPlaneFirst));
    EXPECT_EQ(Property(near, kTestPlaneMask), 0u);
    EXPECT_EQ(source->FindStation(0, 0, &number), &tied);
    EXPECT_EQ(source->FindStation(0, 0, &number), nullptr);
    // A failed search writes 0 to the number, so the value from the previous success does not
    // linger.
    EXPECT_EQ(number, 0u);
}

TEST_F(cFirePlaneSource, UnitsAreReservedAndReleasedWithinTheirBlock)
{
    cTestOccupant& station = Station(3);
    // Moving the block to 10 to 12 gives numbers below it to test. Bit n of the mask then stands
    // for aircraft 10 + n.
    SetPropertyUint32(station.GetPropertyHolder(), kTestPlaneFirst, 10);
    const struct
    {
        bool reserve;
        Uint32 number;
        bool result;
        Uint32 mask;
    } steps[] = {
        {true, 0, true, 0b110},                               // the lowest at home is 10
        {true, 12, true, 0b010},   {true, 13, false, 0b010},  // beyond the block
        {true, 9, false, 0b010},                              // below it
        {false, 10, true, 0b011},  {false, 10, false, 0b011}, // already home
        {false, 9, false, 0b011},                             // below the block
        {false, 42, false, 0b011}, {false, 12, true, 0b111},
        {false, 11, false, 0b111}, // everyone is home
    };
    for (const auto& s : steps)
    {
        Uint32 number = s.number;
        const bool result = s.reserve ? source->ReserveUnit(&station, &number)
                                      : source->ReleaseUnit(&station, number);
        EXPECT_EQ(result, s.result) << s.number;
        EXPECT_EQ(Property(station, kTestPlaneMask), s.mask) << s.number;
    }
    Uint32 none = 0;
    SetPropertyUint32(station.GetPropertyHolder(), kTestPlaneMask, 0);
    EXPECT_FALSE(source->ReserveUnit(&station, &none));
    EXPECT_EQ(none, 0u);
}

TEST_F(cFirePlaneSource, StationUnitsMaskBitsAboveTheCount)
{
    cTestOccupant& station = Station(3);
    // Bits 3 to 7 stand for no aircraft in a block of three, so 0xff has to be read as 0b111.
    SetPropertyUint32(station.GetPropertyHolder(), kTestPlaneMask, 0xffu);
    Uint32 mask = 0;
    Uint32 first = 0;
    Uint32 count = 0;
    EXPECT_TRUE(source->GetStationUnits(&station, &mask, &first, &count));
    EXPECT_EQ(mask, 0b111u);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(source->GetStationUnits(&station, nullptr, nullptr, nullptr));
    // Without a first number the call still answers a caller that does not ask for it, and fails
    // for one that does.
    station.GetPropertyHolder()->RemoveProperty(kTestPlaneFirst, false);
    EXPECT_TRUE(source->GetStationUnits(&station, &mask, nullptr, &count));
    EXPECT_FALSE(source->GetStationUnits(&station, &mask, &first, &count));
}

TEST_F(cFirePlaneSource, CanDispatchAtReportsEveryAircraftOut)
{
    // The flag starts as true so that the later check for false proves that the call wrote it.
    bool busy = true;
    EXPECT_FALSE(source->CanDispatchAt(0, 0, &busy));
    Station(2);
    Station(1);
    EXPECT_TRUE(source->CanDispatchAt(0, 0, &busy));
    EXPECT_FALSE(busy);
    // Two stations hold 2 + 1 aircraft, so three dispatches empty both. The source then still
    // answers true and sets busy, which lets a caller tell "all out" from the earlier "no
    // station".
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(manager->Dispatch(kVYRDispatchTypeFirePlane, 5, 5), 0u);
    EXPECT_TRUE(source->CanDispatchAt(1000, 1000, &busy));
    EXPECT_TRUE(busy);
    EXPECT_EQ(manager->CountAvailableUnits(kVYRDispatchTypeFirePlane), 0u);
}

TEST_F(cFirePlaneSource, AStationOfMoreThanThirtyTwoAircraftCountsThirtyTwo)
{
    // The mask has 32 bits, so a count of 300 is cut to 32: all bits set, numbers 1 to 32 and 33
    // as the next one.
    cTestOccupant& station = Station(300);
    EXPECT_EQ(Property(station, kTestPlaneMask), 0xffffffffu);
    EXPECT_EQ(source->GetNextUnitNumber(), 33u);
    ASSERT_TRUE(manager->ShowPylons(kVYRDispatchTypeFirePlane));
    EXPECT_EQ(manager->GetShownPylons().size(), 32u);
    for (Uint32 i = 0; i < 32; ++i)
    {
        Uint32 number = 0;
        EXPECT_TRUE(source->ReserveUnit(&station, &number));
        EXPECT_EQ(number, i + 1);
    }
    Uint32 number = 0;
    EXPECT_FALSE(source->ReserveUnit(&station, &number));
    // Number 32 is bit 31, the top of the mask, and must be within reach of a release as well.
    EXPECT_TRUE(source->ReleaseUnit(&station, 32));
}

TEST_F(cFirePlaneSource, AnsweringAndParameters)
{
    void* out = nullptr;
    EXPECT_FALSE(source->QueryInterface(kKWUnknownIID, &out));
    for (Uint32 iid : {kVYRDispatchSourceIID, kKWMessageTargetIID, kKWSerializableObjectIID})
    {
        ASSERT_TRUE(source->QueryInterface(iid, &out)) << iid;
        // A successful query hands out a reference, which is given back here so that the source's
        // count stays balanced.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    EXPECT_TRUE(source->HandlesType(kVYRDispatchTypeFirePlane));
    EXPECT_FALSE(source->HandlesType(kVYRDispatchTypeFireTruck));
    EXPECT_EQ(source->GetClassID(), kVYRFirePlaneDispatchSourceCID);
    EXPECT_EQ(manager->GetDispatchSource(kVYRDispatchTypeFirePlane), source.get());
    Uint32 group = 0;
    Uint32 extra[3] = {7, 7, 7};
    Uint32 flags = 0;
    Float32 target[3] = {1, 2, 3};
    // A null station is accepted. The extras are overwritten with zeros, while the target passed
    // in keeps its value.
    EXPECT_TRUE(source->GetDispatchParameters(nullptr, &group, extra, &flags, target));
    EXPECT_EQ(group, 0x4303u);
    EXPECT_EQ(flags, 0x11882u);
    EXPECT_EQ(extra[0] + extra[1] + extra[2], 0u);
    EXPECT_EQ(target[2], 3.0f);
    source->Shutdown();
    // Shutdown must withdraw the source from the manager, or the manager would go on offering it
    // for this dispatch type.
    EXPECT_EQ(manager->GetDispatchSource(kVYRDispatchTypeFirePlane), nullptr);
}

TEST_F(cFirePlaneSource, RecordKeepsTheNextNumberAndRefusesOtherVersions)
{
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    Station(3);
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRFirePlaneDispatchSource> loaded = file.RoundTrip(*source, &out);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetNextUnitNumber(), 4u);
    // A plain byte stream carries no references: the station list cannot be read.
    cBytesWriteStream plain;
    ASSERT_TRUE(source->Write(plain));
    cBytesReadStream noReferences(plain.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRFirePlaneDispatchSource>(new cVYRFirePlaneDispatchSource())
                     ->Read(noReferences));
    // The version, least significant byte first, then the high byte of the station count.
    const struct
    {
        size_t offset;
        // The first two entries put the version on either side of the accepted one. The third
        // makes the station count far larger than the record can hold, so reading has to fail
        // instead of following the count.
        Uint8 value;
    } damage[] = {{0, 0}, {0, 2}, {5, 0x7f}};
    for (const auto& d : damage)
    {
        // Each damage goes into a new copy of the good record, so a refusal can come from that one
        // byte alone.
        std::vector<Uint8> bytes = out;
        bytes[d.offset] = d.value;
        cKWRefPtr<cVYRFirePlaneDispatchSource> fresh(new cVYRFirePlaneDispatchSource());
        EXPECT_FALSE(file.LoadRecord(*fresh, &bytes)) << d.offset;
    }
}

TEST(VYRChooseFirstUnit, FindsTheLowestFreeBlock)
{
    const struct
    {
        // Each pair is a first number and a length: {1, 4} and {7, 3} use 1 to 4 and 7 to 9. A
        // request for 2 fits the gap at 5, one for 3 does not and goes to next, 10. The order of
        // the blocks does not matter, and blocks may overlap: {1, 3} and {2, 5} together fill 1 to
        // 6. In the last case 1 plus the largest Uint32 wraps to 0 in 32 bits, yet the block must
        // still count as covering everything up to next.
        std::vector<std::pair<Uint32, Uint32>> blocks;
        Uint32 count;
        Uint32 next;
        Uint32 first;
    } cases[] = {
        {{}, 3, 1, 1},
        {{{1, 4}, {7, 3}}, 2, 10, 5},
        {{{1, 4}, {7, 3}}, 3, 10, 10},
        {{{1, 4}, {7, 3}}, 0, 10, 1},
        {{{7, 3}, {1, 4}}, 2, 10, 5},
        {{{2, 2}}, 1, 4, 1},
        {{{1, 3}, {2, 5}}, 1, 7, 7},
        // A damaged block far beyond the numbers in use needs no memory of its size.
        {{{1, 2}, {0xfffffff0u, 8}}, 2, 0xfffffff8u, 3},
        {{{1, std::numeric_limits<Uint32>::max()}}, 1, 40, 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRChooseFirstUnit(c.blocks, c.count, c.next), c.first) << c.count;
}

} // namespace
