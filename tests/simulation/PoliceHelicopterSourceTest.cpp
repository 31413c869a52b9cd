/*
 * Checks how the helicopter source numbers the units of its stations, lends them out and takes
 * them back, and keeps them through a save. Stations enter by an insert message, as the helper
 * sends it, and the source writes its bookkeeping into their properties, where the tests read it.
 * A station owns a block of consecutive numbers from its first, with a mask of those at home.
 * Dispatches go through the manager of the base fixture, so both must be present in the city.
 */
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/DispatchFixture.h"

#include <iterator>

namespace
{

constexpr Uint32 kTestHeliCount = 0xcc0b0705;
constexpr Uint32 kTestHeliMask = 0xec0b0709;
// First and mask belong together: bit i of the mask stands for unit first + i, and a set bit means
// that unit is free. First 5 with mask 0b10 leaves unit 6 free and unit 5 out.
constexpr Uint32 kTestHeliFirst = 0xac0b070e;

class cHelicopterSource : public cDispatchTest
{
protected:
    void SetUp() override
    {
        cDispatchTest::SetUp();
        helicopters = new cVYRPoliceHelicopterDispatchSource();
        // Init comes after the base fixture has set up the manager, which the tests then find the
        // source registered with.
        helicopters->Init();
    }
    void TearDown() override
    {
        helicopters->Shutdown();
        helicopters.Reset();
        heliports.clear();
        cDispatchTest::TearDown();
    }
    // The count is set before the message goes out, because the numbers are dealt while the
    // insertion is handled.
    cTestOccupant& Heliport(Sint32 count, Sint32 x = 2, Sint32 z = 2)
    {
        auto* station = new cTestOccupant(x * 16.0f, z * 16.0f, (x + 2) * 16.0f, (z + 2) * 16.0f);
        heliports.emplace_back(station);
        station->SetType(kVYROccupantTypeBuilding);
        station->SetPosition((x + 1) * 16.0f, 10.0f, (z + 1) * 16.0f);
        SetPropertySint32(station->GetPropertyHolder(), kTestHeliCount, count);
        cKWRefPtr<cKWMessage> inserted = KWCreateMessage(kVYRMessageInsertOccupant);
        // The cast picks the interface's own address before the type is lost in the message's
        // pointer.
        inserted->SetDataPointer(1, static_cast<cIVYROccupant*>(station));
        EXPECT_TRUE(helicopters->DoMessage(inserted));
        return *station;
    }
    void DispatchMessage(Uint32 type, Uint32 sourceType, Uint32 id)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(sourceType);
        message->SetData2(id);
        // Handled is expected even for another service's dispatch; whether it had an effect shows
        // in the mask alone.
        EXPECT_TRUE(helicopters->DoMessage(message));
    }

    cKWRefPtr<cVYRPoliceHelicopterDispatchSource> helicopters;
    std::vector<cKWRefPtr<cTestOccupant>> heliports;
};

TEST_F(cHelicopterSource, AStationOfTwoInAnEmptySourceGetsTheFirstTwoNumbers)
{
    cTestOccupant& station = Heliport(2);
    // Numbers start at 1: two helicopters take 1 and 2, the mask is 0b11 and the next free number
    // is 3.
    EXPECT_EQ(Property(station, kTestHeliFirst), 1u);
    EXPECT_EQ(Property(station, kTestHeliMask), 3u);
    EXPECT_EQ(helicopters->GetNextUnitNumber(), 3u);
    EXPECT_EQ(helicopters->GetUnitCount(), 2);
    Heliport(0, 10, 10);
    EXPECT_EQ(helicopters->Stations().size(), 1u) << "no helicopters, no station";
    EXPECT_EQ(manager->GetDispatchSource(kVYRDispatchTypePoliceHelicopter),
              static_cast<cIVYRDispatchSource*>(helicopters.get()));
    EXPECT_TRUE(helicopters->HandlesType(6));
    EXPECT_FALSE(helicopters->HandlesType(5));
    EXPECT_EQ(helicopters->GetClassID(), 0x0c0b06e8u);
    Uint32 group = 0;
    Uint32 flags = 0;
    Uint32 extra[3] = {};
    Float32 target[3] = {};
    EXPECT_TRUE(helicopters->GetDispatchParameters(&station, &group, extra, &flags, target));
    EXPECT_EQ(group, 0x4301u);
    EXPECT_EQ(flags, 0x11882u);
    void* out = nullptr;
    EXPECT_FALSE(helicopters->QueryInterface(kKWUnknownIID, &out));
    ASSERT_TRUE(helicopters->QueryInterface(kVYRDispatchSourceIID, &out));
    // A successful query hands out a reference of its own, which has to be given back.
    static_cast<cIKWUnknown*>(out)->Release();
}

TEST_F(cHelicopterSource, LargeCountsFillTheMaskWithoutAShiftPastItsWidth)
{
    const struct
    {
        Sint32 count;
        Uint32 mask;
        // A mask has 32 bits, so 40 helicopters count as 32: numbers 1 to 32, next 33. Shifting a
        // 32-bit 1 by 32 or more is undefined, hence the cases on both sides of that width.
        Uint32 next;
    } cases[] = {{31, 0x7fffffffu, 32}, {32, 0xffffffffu, 33}, {40, 0xffffffffu, 33}};
    for (const auto& c : cases)
    {
        cTestOccupant& station = Heliport(c.count);
        EXPECT_EQ(Property(station, kTestHeliMask), c.mask) << c.count;
        EXPECT_EQ(helicopters->GetNextUnitNumber(), c.next) << c.count;
        // Removing the station frees its block, so the next case starts from number 1 again;
        // otherwise the expected next numbers would add up over the cases.
        helicopters->OnRemoveOccupant(&station);
    }
}

TEST_F(cHelicopterSource, OnlyItsOwnDispatchEndsReleaseAHelicopter)
{
    cTestOccupant& station = Heliport(2);
    // The aircraft fake must know the group the source names in its dispatch parameters for this
    // dispatch to go through.
    aircraft.groups.insert(0x4301);
    const Uint32 id = manager->Dispatch(kVYRDispatchTypePoliceHelicopter, 500, 500);
    ASSERT_NE(id, 0u);
    // The lowest free unit leaves first: 0b11 becomes 0b10, and its bit returns only when both the
    // service type and the dispatch id match.
    EXPECT_EQ(Property(station, kTestHeliMask), 0b10u);
    DispatchMessage(kMessageTypeDispatchEnd, kVYRDispatchTypePoliceCar, id);
    EXPECT_EQ(Property(station, kTestHeliMask), 0b10u) << "a police car's end";
    DispatchMessage(kMessageTypeDispatchEnd, kVYRDispatchTypePoliceHelicopter, id);
    EXPECT_EQ(Property(station, kTestHeliMask), 0b11u);
}

TEST_F(cHelicopterSource, HelicoptersFlyOverWaterWhileOneIsFree)
{
    EXPECT_FALSE(helicopters->CanDispatchAt(500, 500, nullptr)) << "no helicopters";
    Heliport(1);
    // The ground stands at 10.
    terrain.seaLevel = 50.0f;
    bool allBusy = true;
    EXPECT_TRUE(helicopters->CanDispatchAt(500, 500, &allBusy));
    EXPECT_FALSE(allBusy);
    testCity->subsystems[kVYRSubsystemDispatchManager] = nullptr;
    CacheCitySubsystems();
    EXPECT_FALSE(helicopters->CanDispatchAt(500, 500, &allBusy)) << "no dispatch manager";
    // Put back before the test ends, since TearDown still shuts the source down in this city.
    testCity->subsystems[kVYRSubsystemDispatchManager] = manager.get();
    CacheCitySubsystems();
}

TEST_F(cHelicopterSource, RecordKeepsTheStationsAndRefusesANewerVersion)
{
    // The saved stations are test occupants, and reading them back needs their class registered.
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    Heliport(2);
    Heliport(3, 10, 10);
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRPoliceHelicopterDispatchSource> loaded = file.RoundTrip(*helicopters, &out);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Stations().size(), 2u);
    // Blocks of 2 and 3 take the numbers 1 to 5, so the loaded source must go on at 6.
    EXPECT_EQ(loaded->GetNextUnitNumber(), 6u);
    EXPECT_EQ(out[0], 1u);
    std::vector<Uint8> newer = out;
    // The record's first byte is its version, 1 here; raising that byte alone must be enough to
    // have the load refused.
    newer[0] = 2;
    cKWRefPtr<cVYRPoliceHelicopterDispatchSource> refused(new cVYRPoliceHelicopterDispatchSource());
    EXPECT_FALSE(file.LoadRecord(*refused, &newer));
}

TEST_F(cHelicopterSource, ClashingNumbersOfALoadedCityAreDealtAgain)
{
    // What a damaged save may bring: a block inside another, number 0, a block past the last
    // number handed out, one that runs past the last number there is, and sound ones.
    const struct
    {
        Sint32 count;
        Uint32 first;
        // Block 1 to 4 stays, so 3 to 4 clashes and moves to 5 to 6. Number 0 is no valid start
        // and moves to 7 to 8. Block 20 to 22 is sound and stays. The last start plus its count of
        // 1 wraps to 0, so it moves to 9.
        Uint32 firstAfter;
    } saved[] = {{4, 1, 1}, {2, 3, 5}, {2, 0, 7}, {3, 20, 20}, {1, 0xffffffffu, 9}};
    for (const auto& s : saved)
    {
        cTestOccupant& station = Heliport(s.count);
        SetPropertyUint32(station.GetPropertyHolder(), kTestHeliFirst, s.first);
        // A mask of 0 marks the stations left alone: a dealt one comes out with all its bits set,
        // 3 for two helicopters, while a kept one still reads 0.
        SetPropertyUint32(station.GetPropertyHolder(), kTestHeliMask, 0);
    }
    Uint32 next = 16;
    VYRRenumberClashingStations(*helicopters, helicopters->Stations(), next,
                                [](cIVYROccupant* station, Uint32 first, Uint32 mask)
                                {
                                    VYRSetStationProperty(station, kTestHeliFirst, first);
                                    VYRSetStationProperty(station, kTestHeliMask, mask);
                                });
    auto listed = helicopters->Stations().begin();
    // Pairs the list with the table by position, which relies on the stations being listed in the
    // order of insertion.
    for (size_t i = 0; i < std::size(saved); ++i, ++listed)
    {
        cIVYROccupant& station = **listed;
        EXPECT_EQ(Property(station, kTestHeliFirst), saved[i].firstAfter) << i;
        const bool dealt = saved[i].firstAfter != saved[i].first;
        EXPECT_EQ(Property(station, kTestHeliMask), dealt ? (1u << saved[i].count) - 1 : 0u) << i;
    }
    // The kept block ends at 22, beyond the 16 passed in, so the next number is raised to 20 + 3 =
    // 23 to avoid dealing those again.
    EXPECT_EQ(next, 23u) << "past the sound block beyond it";
}

} // namespace
