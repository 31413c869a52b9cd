// The growth-lock lines of the cell report's desirability equation, with the real building
// development simulator: its table is empty in a new city and holds what a saved city brought.

#include "gameui/query/VYRQueryTexts.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/DevelopmentFixture.h"
#include "util/cPXDate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

class GrowthLockReport : public cDevelopmentTest
{
protected:
    void TearDown() override
    {
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] =
            static_cast<cIVYRBuildingDevelopmentSimulator*>(simulator.get());
        CacheCitySubsystems();
        loaded.Reset();
        cDevelopmentTest::TearDown();
    }
    // An R$ developer exemplar with tracts of four cells a side.
    void PutResidentialDeveloper()
    {
        PutExemplar({kKWExemplarType, 0x3333, 1},
                    {ExemplarLine(0x10, "Uint32", 0, "4"),
                     ExemplarLine(0x21, "Uint32", 0, std::to_string(0x1010)),
                     ExemplarLine(0x87cd6332, "Uint8", 0, "1"),
                     ExemplarLine(0x87cd6310, "Uint8", 0, "4")});
    }
    // The equation of R$ at the cell, by default (37, 5) of tract (9, 1), from its sum on.
    static std::string LockText(Sint32 x = 37, Sint32 z = 5)
    {
        cBytesWriteStream stream;
        {
            const cVYRQueryTextSink sink(stream);
            WriteDesirabilityBreakdown(x, z, 0x1010);
        }
        const std::string text(stream.bytes.begin(), stream.bytes.end());
        const size_t sum = text.find("|   = ");
        return sum == std::string::npos ? text : text.substr(text.find('\n', sum) + 1);
    }
    static constexpr const char* kTract = "|   \n"
                                          "| As calculated last cycle for tract (9, 1)\n";
    // A simulator read from a save, the city's while a test runs.
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> loaded;
};

} // namespace

TEST_F(GrowthLockReport, ANewCitysSimulatorLocksNoTract)
{
    PutResidentialDeveloper();
    ASSERT_NE(Simulator().GetDeveloper(0x1010), nullptr);
    driver.date = cPXDateValue(3, 9, 2001);
    const std::string text = LockText();
    EXPECT_EQ(text.rfind(kTract, 0), 0u) << text;
    EXPECT_EQ(text.find("locked"), std::string::npos) << text;
}

TEST_F(GrowthLockReport, ASavedLockOfTheTractShowsOnItsDay)
{
    PutResidentialDeveloper();
    cScratchSaveFile file;
    std::vector<Uint8> bytes = file.SaveRecord(Simulator());
    // The version, two references of eight bytes, the developers (each its key and
    // reference), ..., and at the end the failed-site count, three flags, whether it was saved
    // between cycles and its empty decline schedule's count: a lock of the tract goes in as a
    // failed site of the R$ developer.
    constexpr size_t kReference = 8;
    constexpr size_t kDevelopers = 2 + 2 * kReference;
    constexpr size_t kTrailer = 3 + 1 + 4;
    ASSERT_GE(bytes.size(), kDevelopers + 4 + 4 + kTrailer);
    const auto word = [&bytes](size_t at)
    { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | Uint32(bytes[at + 3]) << 24; };
    size_t reference = 0;
    for (size_t i = 0, at = kDevelopers + 4; i < word(kDevelopers) && at + 12 <= bytes.size();
         ++i, at += 4 + kReference)
        if (word(at) == 0x1010)
            reference = at + 4;
    ASSERT_NE(reference, 0u) << "the R$ developer is saved";
    const size_t count = bytes.size() - kTrailer - 4;
    ASSERT_EQ(std::vector<Uint8>(bytes.begin() + count, bytes.begin() + count + 4),
              std::vector<Uint8>(4, 0))
        << "no failed sites yet";
    const Uint32 day = cPXDate(3, 9, 2001).GetDayNumber();
    // The save file's words are little-endian.
    std::vector<Uint8> site;
    const auto put = [&site](Uint32 value, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            site.push_back(static_cast<Uint8>(value >> (8 * i)));
    };
    put(1, 4);
    site.insert(site.end(), bytes.begin() + reference, bytes.begin() + reference + kReference);
    put(9, 4);
    put(1, 4);
    put(3, 1);
    put(day, 4);
    bytes.erase(bytes.begin() + count, bytes.begin() + count + 4);
    bytes.insert(bytes.begin() + count, site.begin(), site.end());

    loaded = new cVYRBuildingDevelopmentSimulator();
    ASSERT_TRUE(file.LoadRecord(*loaded, &bytes, true));
    ASSERT_EQ(loaded->GetFailedSites().size(), 1u);
    testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] =
        static_cast<cIVYRBuildingDevelopmentSimulator*>(loaded.get());
    CacheCitySubsystems();
    struct sCase
    {
        Uint32 today;
        std::string expected;
    };
    const sCase cases[] = {
        {day, "|   \n|   Growth was locked down on 3/9/2001 for 1 days\n" + std::string(kTract)},
        {day + 1, kTract},
        {day - 1, kTract},
    };
    for (const sCase& c : cases)
    {
        driver.date = cPXDateValue(c.today);
        const std::string text = LockText();
        EXPECT_EQ(text.substr(0, c.expected.size()), c.expected)
            << static_cast<Sint32>(c.today - day);
    }
    driver.date = cPXDateValue(day);
    for (const auto& [x, z] : {std::pair{41, 5}, std::pair{37, 9}})
        EXPECT_EQ(LockText(x, z).find("locked"), std::string::npos) << "another tract " << x << z;
}
