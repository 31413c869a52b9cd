/*
 * Checks the flora simulator from outside: how exemplars become flora types, how families and
 * chains are looked up, and how messages, cheats, tuning and saved records change its state. A
 * test first writes its exemplars through Type or Exemplar, because Start reads them, and then
 * questions the simulator that Start returns. Update messages wait in a queue, so a test runs
 * ProcessQueue before it counts them in posts. The loaded types are shared by the simulators,
 * which is why one test follows them through the application's shutdown.
 */
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "tests/city/FakeApp.h"
#include "tests/simulation/FloraFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

namespace
{

TEST_F(FloraSimulator, TheFirstExemplarOfAnIdIsTheTypeAndTheDefaultTypeComesLast)
{
    // Both exemplars claim id 7 and the first one wins: matureAge stays 100, and the 200 adds no
    // second entry to the id list.
    SetPropertyFloat32Array(Type(7, 1), kFloraTestValues, {100.0f});
    SetPropertyFloat32Array(Type(7, 2), kFloraTestValues, {200.0f});
    // No id: it takes id 0 before the built-in type can.
    SetPropertyFloat32Array(Type(std::nullopt, 3), kFloraTestValues, {300.0f});
    cVYRFloraSimulator& simulator = Start();
    ASSERT_NE(simulator.GetFloraType(7), nullptr);
    EXPECT_EQ(simulator.GetFloraType(7)->matureAge, 100.0f);
    ASSERT_NE(simulator.GetFloraType(0), nullptr);
    EXPECT_EQ(simulator.GetFloraType(0)->matureAge, 300.0f);
    std::vector<Uint32> ids;
    simulator.GetFloraTypeIDs(ids);
    EXPECT_EQ(ids, (std::vector<Uint32>{7, 0}));
    messages->ProcessQueue(1000000);
    ASSERT_EQ(posts.Count(kVYRMessageFloraTypesUpdated), 1u);
    // The message carries the number of listed types, here the two ids 7 and 0.
    EXPECT_EQ(posts.posted[0].words[1], 2u);
    EXPECT_EQ(posts.posted[0].object2, static_cast<cIVYRFloraSimulator*>(&simulator));
}

TEST_F(FloraSimulator, WithoutExemplarsOnlyTheBuiltInTypeStandsOutsideTheList)
{
    cVYRFloraSimulator& simulator = Start();
    ASSERT_NE(simulator.GetFloraType(0), nullptr);
    EXPECT_EQ(simulator.GetFloraType(0)->suitability[5][12], 0x99);
    EXPECT_EQ(simulator.GetFloraType(0)->suitability[4][12], 0);
    // The count goes in as the room in the array and comes out as the number of ids. The built-in
    // type answers GetFloraType(0) but is not listed, so 5 becomes 0.
    Uint32 count = 5;
    EXPECT_EQ(simulator.GetFloraTypeIDArray(nullptr, count), 0u);
    EXPECT_EQ(count, 0u);
}

TEST_F(FloraSimulator, TheApplicationsShutdownUnloadsTheTypesLoadedOnce)
{
    cFakeApp app;
    // The application has to be in place before Start, so that loading the types can register its
    // shutdown callback with it.
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    SetPropertyFloat32Array(Type(7, 1), kFloraTestValues, {100.0f});
    Start();
    ASSERT_TRUE(cVYRFloraSimulator::AreFloraTypesLoaded());
    // The second simulator finds the types already loaded. Loading them again would leave two
    // callbacks instead of one.
    cKWRefPtr<cVYRFloraSimulator> second(new cVYRFloraSimulator());
    second->Init();
    second->Shutdown();
    EXPECT_EQ(app.callbacks.size(), 1u) << "the types are the program's, loaded once";
    app.RunShutdownCallbacks();
    EXPECT_FALSE(cVYRFloraSimulator::AreFloraTypesLoaded());
    EXPECT_EQ(flora->GetFloraType(7), nullptr);
    // The fake application is a local, so the cache and the global pointer must let go of it
    // before the test returns.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

TEST_F(FloraSimulator, FlagsFollowTheKeepAndChoiceProperties)
{
    struct sCase
    {
        std::optional<bool> keep;
        std::optional<bool> noChoice;
        Uint8 flags;
    };
    // With neither property set the flags are 6, that is 4 + 2. Keep leaves just one of the two, 4
    // for false and 2 for true. A true no-choice adds 1; a false one changes nothing.
    const sCase cases[] = {{std::nullopt, std::nullopt, 6}, {false, std::nullopt, 4},
                           {true, std::nullopt, 2},         {std::nullopt, true, 7},
                           {std::nullopt, false, 6}};
    // Ids start at 1 because 0 belongs to the built-in type, so case i is type i + 1 below.
    Uint32 id = 1;
    for (const sCase& c : cases)
    {
        cIKWPropertyHolder* set = Type(id, id);
        if (c.keep)
            SetPropertyBool(set, kFloraTestKeep, *c.keep);
        if (c.noChoice)
            SetPropertyBool(set, kFloraTestNoChoice, *c.noChoice);
        ++id;
    }
    cVYRFloraSimulator& simulator = Start();
    for (Uint32 i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(simulator.GetFloraType(i + 1)->flags, cases[i].flags) << "case " << i;
}

TEST_F(FloraSimulator, ShortOrForeignArraysKeepTheDefaultsTheyDoNotReach)
{
    cIKWPropertyHolder* shortArrays = Type(1, 1);
    // Values are limited to 0..1 and scaled to a byte with the fraction cut off: 0.5 gives 127.5
    // and so 127, 2 gives 255, -1 gives 0. Four values reach only the start of row 0, so row 5
    // keeps its 0x99.
    SetPropertyFloat32Array(shortArrays, kFloraTestSuitability, {1.0f, 0.5f, 2.0f, -1.0f});
    // Two values set matureAge and seedingAge; the interval and the height keep 365 and 3.
    SetPropertyFloat32Array(shortArrays, kFloraTestValues, {10.0f, 20.0f});
    cIKWPropertyHolder* foreign = Type(2, 2);
    // An array of another element type is ignored whole and not converted: matureAge stays 730
    // instead of becoming 1.
    SetPropertyUint32Array(foreign, kFloraTestValues, {1, 2, 3});
    SetPropertyUint32Array(foreign, kFloraTestSuitability, {1, 2, 3});
    cVYRFloraSimulator& simulator = Start();
    const cVYRFloraType* one = simulator.GetFloraType(1);
    EXPECT_EQ(one->suitability[0][0], 255);
    EXPECT_EQ(one->suitability[0][1], 127);
    EXPECT_EQ(one->suitability[0][2], 255);
    EXPECT_EQ(one->suitability[0][3], 0);
    EXPECT_EQ(one->suitability[5][5], 0x99);
    EXPECT_EQ(one->matureAge, 10.0f);
    EXPECT_EQ(one->seedingAge, 20.0f);
    EXPECT_EQ(one->seedingInterval, 365.0f);
    EXPECT_EQ(one->height, 3.0f);
    const cVYRFloraType* two = simulator.GetFloraType(2);
    EXPECT_EQ(two->matureAge, 730.0f);
    EXPECT_EQ(two->suitability[0][0], 0);
}

TEST_F(FloraSimulator, FamiliesAreSetsOfTheirListsAndArrayCopiesAreBounded)
{
    // The list names its family twice. The returned count is 2, one for each entry, yet the set
    // and the vector hold 0x51 once.
    SetPropertyUint32Array(Type(0x51, 1), kFloraTestFamilies, {0xf1, 0xf1});
    SetPropertyUint32Array(Type(0x52, 2), kFloraTestFamilies, {0xf2});
    cVYRFloraSimulator& simulator = Start();
    std::unordered_set<Uint32> members;
    EXPECT_EQ(simulator.GetFloraFamilyMembers(0xf1, members), 2u);
    EXPECT_EQ(members, (std::unordered_set<Uint32>{0x51}));
    EXPECT_EQ(simulator.GetFloraFamilyMembers(0x99, members), 0u);
    std::vector<Uint32> listed;
    simulator.GetFloraForId(0xf1, listed);
    EXPECT_EQ(listed, (std::vector<Uint32>{0x51}));
    EXPECT_TRUE(simulator.IsFloraOrFamily(0xf2));
    EXPECT_TRUE(simulator.IsFloraOrFamily(0x52));
    EXPECT_FALSE(simulator.IsFlora(0xf2));
    // The nines reveal which elements are written: with room for 0 the array stays as it is.
    Uint32 array[2] = {9, 9};
    Uint32 count = 0;
    EXPECT_EQ(simulator.GetFloraTypeIDArray(array, count), 0u);
    EXPECT_EQ(array[0], 9u);
    count = 5;
    EXPECT_EQ(simulator.GetFloraTypeIDArray(array, count), 2u);
    EXPECT_EQ(array[1], 0x52u);
    std::unordered_set<Uint32> odd;
    // 0x51 is 81 and passes the odd test; 0x52 is 82 and does not.
    EXPECT_EQ(simulator.CollectFloraTypes(odd, [](Uint32 id) { return id % 2 == 1; }), 1u);
    EXPECT_EQ(odd, (std::unordered_set<Uint32>{0x51}));
}

TEST_F(FloraSimulator, RootsDependOnTheOrderTheChainIsAdded)
{
    // Resources list their keys in packed order: C, B, A.
    SetPropertyUint32(Type(0xc, 1), kFloraTestNext, 0);
    // B names C as its next and A names B, so A is the head of the chain. It arrives last, and its
    // root must still reach C through B, or C would keep an older one.
    SetPropertyUint32(Type(0xb, 2), kFloraTestNext, 0xc);
    SetPropertyUint32(Type(0xa, 3), kFloraTestNext, 0xb);
    cVYRFloraSimulator& simulator = Start();
    for (Uint32 id : {0xau, 0xbu, 0xcu})
        EXPECT_EQ(simulator.GetFloraType(id)->rootTypeId, 0xau) << id;
}

TEST_F(FloraSimulator, AChangedFloraExemplarReloadsAndAnotherChangesNothing)
{
    Type(4, 1);
    cVYRFloraSimulator& simulator = Start();
    // Start posts an update of its own. It is drained and forgotten here, or the counts below
    // would include it.
    messages->ProcessQueue(1000000);
    posts.posted.clear();
    // No flora type has the id 0x1234, so this change posts nothing, while id 4 below is a loaded
    // type and brings one update.
    SendWords(Target(), kKWMessageExemplarChanged, 0, 0x1234);
    messages->ProcessQueue(1000000);
    EXPECT_EQ(posts.Count(kVYRMessageFloraTypesUpdated), 0u);
    SendWords(Target(), kKWMessageExemplarChanged, 0, 4);
    messages->ProcessQueue(1000000);
    EXPECT_EQ(posts.Count(kVYRMessageFloraTypesUpdated), 1u);
    EXPECT_TRUE(simulator.IsFlora(4));
    // The built-in type waits for the next start.
    EXPECT_FALSE(simulator.IsFlora(0));
}

TEST_F(FloraSimulator, ASecondInitChangesNothingAndShutdownWithoutInitDoesNothing)
{
    cKWRefPtr<cVYRFloraSimulator> idle(new cVYRFloraSimulator());
    EXPECT_TRUE(idle->Shutdown());
    EXPECT_FALSE(idle->IsInitialised());
    cVYRFloraSimulator& simulator = Start();
    // 4096 cells over 6 months are 682 in whole numbers, and the shift by 2 makes that 170 blocks.
    const Uint32 blocks = simulator.GetBlocksPerMonth();
    // If the second Init ran in full it could reseed the generator. The next number must still be
    // the first one that seed 3 gives.
    simulator.GetRandom().Seed(3);
    EXPECT_TRUE(simulator.Init());
    EXPECT_EQ(simulator.GetBlocksPerMonth(), blocks);
    EXPECT_EQ(simulator.GetRandom().NextRaw(), cPXRandom(3).NextRaw());
    // 64 x 64 cells over a period of 6 months, in blocks of four.
    EXPECT_EQ(blocks, (64u * 64u / 6u) >> 2);
    // Scaled by the city's area only with a tuning exemplar.
    EXPECT_EQ(simulator.GetRandomPlantingsPerMonth(), 5u);
}

TEST_F(FloraSimulator, PropagationFollowsTheCity)
{
    // An established city starts without propagation. Obliteration switches it on and
    // establishment off again, unless the cheat forces it.
    city->SetEstablished(true);
    cVYRFloraSimulator& simulator = Start();
    EXPECT_FALSE(simulator.IsPropagationActive());
    SendWords(Target(), kVYRMessageCityObliterated, 0, 0);
    EXPECT_TRUE(simulator.IsPropagationActive());
    SendWords(Target(), kVYRMessageCityEstablished, 0, 0);
    EXPECT_FALSE(simulator.IsPropagationActive());
    Cheat("Ferny propogation");
    EXPECT_TRUE(simulator.IsPropagationActive());
    // A forced propagation survives a save and the establishment.
    cScratchSaveFile file;
    file.SaveRecord(simulator);
    simulator.Shutdown();
    flora = new cVYRFloraSimulator();
    // The record is loaded before Init, so Init must keep the loaded flag. The city is still
    // established, so only that flag can make propagation active here.
    ASSERT_TRUE(file.LoadRecord(*flora));
    flora->Init();
    EXPECT_TRUE(flora->IsPropagationForced());
    EXPECT_TRUE(flora->IsPropagationActive());
}

TEST_F(FloraSimulator, TheCheatWordsActCaseBlindAndOthersDoNothing)
{
    cVYRFloraSimulator& simulator = Start();
    struct sCase
    {
        const char* text;
        bool on;
        bool preserve;
        bool forced;
    };
    // One simulator runs through all rows, so each row starts from the state left by the row
    // above, and reordering them would change the expected values. "Ferny preserve OFF" shows an
    // effect only because the row before it switched preserve on.
    const sCase cases[] = {
        {"Ferny", true, false, false},           {"Ferny sideways", true, false, false},
        {"Ferny OFF", false, false, false},      {"Ferny on", true, false, false},
        {"Ferny Preserve", true, true, false},   {"Ferny preserve OFF", true, false, false},
        {"Ferny PROPOGATION", true, false, true}, {"Ferny propogation off", true, false, false},
    };
    for (const sCase& c : cases)
    {
        Cheat(c.text);
        EXPECT_EQ(simulator.IsSimulationOn(), c.on) << c.text;
        EXPECT_EQ(simulator.IsPreserve(), c.preserve) << c.text;
        EXPECT_EQ(simulator.IsPropagationForced(), c.forced) << c.text;
    }
    // With 0x1234 as the second argument the same words are ignored.
    Cheat("Ferny off", 0x1234);
    EXPECT_TRUE(simulator.IsSimulationOn());
}

TEST_F(FloraSimulator, ANewMonthSetsTheDayEvenWithTheSimulationOff)
{
    cVYRFloraSimulator& simulator = Start();
    Cheat("Ferny off");
    // The first word is the day number and is taken over as it is.
    SendWords(Target(), kVYRMessageZurNewMonth, 400, 0);
    EXPECT_EQ(simulator.GetCurrentDay(), 400u);
}

TEST_F(FloraSimulator, TuningSetsItsFieldsAndAPeriodOfZeroKeepsTheDefault)
{
    cIKWPropertyHolder* tuning = Exemplar(kFloraTestTuningKey, 0);
    // The period divides the city's 64 x 64 cells, so 0 cannot be used and the default of 6 stays.
    SetPropertySint32(tuning, kFloraTestPassPeriod, 0);
    // The city is 1024 m on each side, which makes the area factor 1 and leaves 16 as 16.
    SetPropertySint32(tuning, kFloraTestPlantings, 16);
    SetPropertyFloat32(tuning, 0xc9dbdd00, 2.0f);
    SetPropertyFloat32(tuning, 0xc9dbdd01, 0.5f);
    SetPropertyFloat32(tuning, 0xc9dbdd02, 400.0f);
    cVYRFloraSimulator& simulator = Start();
    EXPECT_EQ(simulator.GetPassPeriod(), 6u);
    EXPECT_EQ(simulator.GetBlocksPerMonth(), (64u * 64u / 6u) >> 2);
    // 16 for each 1024 m x 1024 m, the test city's area.
    EXPECT_EQ(simulator.GetRandomPlantingsPerMonth(), 16u);
    EXPECT_EQ(simulator.GetRemovalClockStep(), 0.5f);
    EXPECT_EQ(simulator.GetRemovalsPerStep(), 0.5f);
    EXPECT_EQ(simulator.GetBandScale(), 0.04f);
}

TEST_F(FloraSimulator, TheRecordRoundTripsAndOtherVersionsAreRefused)
{
    cVYRFloraSimulator& simulator = Start();
    Cheat("Ferny preserve");
    Cheat("Ferny off");
    SendWords(Target(), kVYRMessageZurNewMonth, 777, 0);
    simulator.GetRandom().Seed(11);
    // One draw moves the generator off its seed. Equal Gaussians after loading then show that its
    // state was saved, not only the seed.
    simulator.GetRandom().Gaussian();
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(simulator);
    cKWRefPtr<cVYRFloraSimulator> loaded(new cVYRFloraSimulator());
    ASSERT_TRUE(file.LoadRecord(*loaded));
    EXPECT_FALSE(loaded->IsSimulationOn());
    EXPECT_TRUE(loaded->IsPreserve());
    EXPECT_EQ(loaded->GetCurrentDay(), 777u);
    EXPECT_EQ(loaded->GetBlocksPerMonth(), simulator.GetBlocksPerMonth());
    EXPECT_EQ(loaded->GetBlockIterator().cells, simulator.GetBlockIterator().cells);
    EXPECT_EQ(loaded->GetRandom().Gaussian(), simulator.GetRandom().Gaussian());
    // A block list longer than the city's blocks: 2 x 64 cells hold 32 blocks, not 1024.
    std::vector<Uint8> narrow = bytes;
    ASSERT_EQ(simulator.GetBlockIterator().cells.size(), 1024u);
    const Sint32 cellsX = 2;
    // The width in cells sits at byte 14 of the record. memcpy is used because that offset is not
    // aligned for a Sint32.
    std::memcpy(&narrow[14], &cellsX, sizeof cellsX);
    cKWRefPtr<cVYRFloraSimulator> tooLong(new cVYRFloraSimulator());
    EXPECT_FALSE(file.LoadRecord(*tooLong, &narrow));
    EXPECT_TRUE(tooLong->IsSimulationOn());
    bytes[0] = 1;
    cKWRefPtr<cVYRFloraSimulator> refused(new cVYRFloraSimulator());
    EXPECT_FALSE(file.LoadRecord(*refused, &bytes));
    // The record says off and day 777, so a load that stopped halfway would show against these
    // defaults.
    EXPECT_TRUE(refused->IsSimulationOn());
    EXPECT_EQ(refused->GetCurrentDay(), 0u);
}

} // namespace
