/*
 * Pins down the byte layout of the development simulator's save record and checks that a load
 * restores what a save wrote. The tests write a simulator to a plain byte stream or through a
 * scratch save file, sometimes alter the bytes, and read them into a fresh simulator. The tried
 * sites live in the shared building catalogue and not in the simulator, so a test clears them
 * between writing and reading; otherwise the old entries would pass for loaded ones.
 */
#include "tests/simulation/DevelopmentFixture.h"

#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/demand/cVYRDemand.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"

#include <gtest/gtest.h>

namespace
{

using cCells = std::set<std::pair<Sint32, Sint32>>;

// Hands out the catalogue's own map by reference, so a test's edits go straight into what the next
// Write saves. The map outlives every simulator made here.
cVYRTriedSites& _TriedSites()
{
    return cVYRBuildingCatalogue::Get().GetTriedSites();
}

// A plain stream leaves out the two object references that a save file adds, so offsets into these
// bytes are 8 lower than offsets into SaveRecord's bytes.
std::vector<Uint8> _Record(cVYRBuildingDevelopmentSimulator& simulator)
{
    cBytesWriteStream stream;
    EXPECT_TRUE(simulator.Write(stream));
    return stream.bytes;
}

class BuildingDevelopmentRecord : public cDevelopmentTest
{
protected:
    // Property 0x21 holds the id under which the developer is registered. The exemplar has to be
    // in place before Simulator() starts the simulator that reads it.
    void PutDeveloper(Uint32 instance, Uint32 key)
    {
        PutExemplar({kKWExemplarType, 0x3333, instance},
                    {ExemplarLine(0x10, "Uint32", 0, "4"),
                     ExemplarLine(0x21, "Uint32", 0, std::to_string(key)),
                     ExemplarLine(0x87cd6332, "Uint8", 0, "1")});
    }
};

TEST_F(BuildingDevelopmentRecord, AnEmptySimulatorWritesFiveZeroCountsAndThreeFlags)
{
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> empty(new cVYRBuildingDevelopmentSimulator());
    // A plain stream carries no object references: the version, five counts, three flags, then
    // that no cycle runs and an empty decline schedule.
    cBytesWriteStream expected;
    // The whole record comes to 2 + 5 * 4 + 3 + 1 + 4 = 30 bytes.
    expected.WriteUint16(5);
    // In order these count the developers, tracked occupants, highest levels, tried sets and
    // failed sites.
    for (int i = 0; i < 5; ++i)
        expected.WriteUint32(0);
    for (int i = 0; i < 3; ++i)
        expected.WriteUint8(0);
    expected.WriteUint8(1);
    expected.WriteUint32(0);
    EXPECT_EQ(_Record(*empty), expected.bytes);

    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*empty);
    // The save file gives each of the two absent objects a 4-byte reference: 30 + 8 = 38 bytes.
    EXPECT_EQ(saved.size(), expected.bytes.size() + 2 * 4) << "two null references";
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> back(new cVYRBuildingDevelopmentSimulator());
    ASSERT_TRUE(file.LoadRecord(*back, nullptr, true));
    EXPECT_TRUE(back->IsLoaded());
    EXPECT_TRUE(back->GetDeveloperRegistry()->empty());
}

TEST_F(BuildingDevelopmentRecord, OnlyVersionsFourAndFiveAreRead)
{
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> empty(new cVYRBuildingDevelopmentSimulator());
    std::vector<Uint8> bytes = _Record(*empty);
    // Version 4 ends before the cycle's state.
    std::vector<Uint8> four(bytes.begin(), bytes.end() - 5);
    // The version is stored high byte first, so index 1 holds its low byte. The cut record is 30 -
    // 5 = 25 bytes long, and the reader must stop exactly there.
    four[1] = 4;
    cBytesReadStream older(four);
    EXPECT_TRUE(cKWRefPtr<cVYRBuildingDevelopmentSimulator>(new cVYRBuildingDevelopmentSimulator())
                    ->Read(older));
    EXPECT_EQ(older.position, four.size());
    // These are the neighbours of the accepted range 4 to 5, one on each side.
    for (Uint8 version : {3, 6})
    {
        bytes[1] = version;
        cBytesReadStream in(bytes);
        cKWRefPtr<cVYRBuildingDevelopmentSimulator> s(new cVYRBuildingDevelopmentSimulator());
        EXPECT_FALSE(s->Read(in)) << int(version);
        EXPECT_FALSE(s->IsLoaded());
        EXPECT_EQ(in.position, 2u) << "nothing read past the version";
    }
}

TEST_F(BuildingDevelopmentRecord, TriedSitesComeBackAndAnEmptySetStays)
{
    // An id with an empty set is still an entry: it must be saved with a count of 0 and not
    // dropped.
    _TriedSites()[0x1020] = {};
    // The cells are given out of order on purpose. The set sorts its pairs, so they are written as
    // (-3, 1), (-3, 7), (5, -2).
    _TriedSites()[0x1010] = {{5, -2}, {-3, 7}, {-3, 1}};
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> s(new cVYRBuildingDevelopmentSimulator());
    const std::vector<Uint8> bytes = _Record(*s);
    cBytesWriteStream tail;
    tail.WriteUint32(2);
    tail.WriteUint32(0x1010);
    tail.WriteUint32(3);
    for (Sint32 value : {-3, 1, -3, 7, 5, -2})
        tail.WriteSint32(value);
    tail.WriteUint32(0x1020);
    tail.WriteUint32(0);
    // Skips the version and the three zero counts before the tried sets, so the comparison starts
    // at byte 14 and covers 44 bytes.
    const size_t at = 2 + 3 * 4;
    // Without this check a short record would send the iterators below past its end.
    ASSERT_GE(bytes.size(), at + tail.bytes.size());
    EXPECT_EQ(std::vector<Uint8>(bytes.begin() + at, bytes.begin() + at + tail.bytes.size()),
              tail.bytes)
        << "ascending ids, cells by x then z";

    // Read fills this same map, so it has to be empty for the final comparison to prove anything.
    _TriedSites().clear();
    cBytesReadStream in(bytes);
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> back(new cVYRBuildingDevelopmentSimulator());
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(in.position, bytes.size());
    EXPECT_EQ(_TriedSites(), (cVYRTriedSites{{0x1010, {{5, -2}, {-3, 7}, {-3, 1}}}, {0x1020, {}}}));
}

TEST_F(BuildingDevelopmentRecord, CountsBeyondTheRecordAreRefused)
{
    _TriedSites()[0x1010] = {{1, 1}};
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> s(new cVYRBuildingDevelopmentSimulator());
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*s);
    _TriedSites().clear();
    // Two null references, then the developer, occupant and level counts, the tried-set count,
    // its id and its n, the cell, then the failed-site count.
    const size_t counts[] = {10, 14, 18, 22, 30, 42};
    for (size_t at : counts)
    {
        std::vector<Uint8> bytes = saved;
        ASSERT_LT(at + 3, bytes.size());
        // Two bytes of 0x7f make the count at least 0x7f7f = 32639 in either byte order, far more
        // than a record of 54 bytes can hold.
        bytes[at + 2] = bytes[at + 3] = 0x7f;
        cKWRefPtr<cVYRBuildingDevelopmentSimulator> back(new cVYRBuildingDevelopmentSimulator());
        cKeptLog kept;
        KWSetLogService(&kept);
        EXPECT_FALSE(file.LoadRecord(*back, &bytes)) << at;
        // The log must let go of kept before it leaves scope at the end of this round.
        KWClearLogService(&kept);
        // The empty record's file has no object table, which its load reports first.
        ASSERT_FALSE(kept.texts.empty()) << at;
        EXPECT_NE(kept.texts.back().find("Count beyond the record"), std::string::npos);
        // Indexing adds an empty set when the load left none. A refused load may keep the one real
        // cell it had read, as with the count at 42, but no invented ones.
        EXPECT_LT(_TriedSites()[0x1010].size(), 2u) << at;
        _TriedSites().clear();
    }
    // The unaltered bytes still load, so the refusals above came from the changed counts alone.
    ASSERT_TRUE(file.LoadRecord(*s, &saved, true));
    EXPECT_EQ(_TriedSites(), (cVYRTriedSites{{0x1010, {{1, 1}}}}));
}

TEST_F(BuildingDevelopmentRecord, ASavedCityKeepsItsDevelopersGridPoolLevelsAndFlags)
{
    PutDeveloper(1, 0x1010);
    PutDeveloper(2, 0x1020);
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    s.GetBuildingGrid()->SetCellValue(3, 4, 9);
    ASSERT_TRUE(s.ReserveConstructionResources(30));
    // These two codes raise flags B and A. Flag C stays down, so a load that mixed up the flags
    // would show.
    for (Uint32 code : {0x08dad89au, 0x491865e1u})
    {
        cKWRefPtr<cKWMessage> cheat(new cKWMessage(kVYRMessageCheatCode));
        cheat->SetData(1, code);
        s.DoMessage(cheat);
    }
    auto* developer = dynamic_cast<cVYRGrowthDeveloper*>(s.GetDeveloper(0x1020));
    ASSERT_NE(developer, nullptr);
    // A value in the developer's own grid, to check that the grid comes back joined to the right
    // developer.
    developer->GetPopulationGrid()->SetCellValue(0, 0, 321);
    cScratchSaveFile file;
    cKeptLog kept;
    KWSetLogService(&kept);
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> back = file.RoundTrip(s);
    KWClearLogService(&kept);
    // The message operand is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(kept.texts.empty()) << kept.texts.front();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsLoaded());
    ASSERT_NE(back->GetBuildingGrid(), nullptr);
    EXPECT_EQ(back->GetBuildingGrid()->GetCellValue(3, 4), 9);
    ASSERT_NE(back->GetConstructionPool(), nullptr);
    EXPECT_EQ(back->GetConstructionPool()->GetNeed(), 30.0f);
    const cVYRGrowthDeveloperRegistry& developers = *back->GetDeveloperRegistry();
    ASSERT_EQ(developers.size(), 2u);
    EXPECT_EQ(developers.begin()->first, 0x1010u);
    EXPECT_NE(developers.begin()->second, nullptr);
    // The developers are read before their grids, which they keep all the same.
    auto* loaded = dynamic_cast<cVYRGrowthDeveloper*>(back->GetDeveloper(0x1020));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetPopulationGrid(), nullptr);
    EXPECT_EQ(loaded->GetPopulationGrid()->GetCellValue(0, 0), 321);
    EXPECT_EQ(back->GetHighestLevels(), s.GetHighestLevels());
    EXPECT_TRUE(back->GetFlagA() && back->GetFlagB());
    EXPECT_FALSE(back->GetFlagC());
}

} // namespace
