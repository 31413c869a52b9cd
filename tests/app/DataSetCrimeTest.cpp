// The crime of a city of the game with the repository's data set: the residents of low wealth
// breed their criminals as the crime tuning's curves give them, the job demands of every wealth
// keeping their balance a number.

#include "AppFixture.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "tests/resdb/ImageSamples.h"

#include <cmath>
#include <fstream>

namespace
{

class DataSetCrime : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        sVYRDataBuild build{VH_SOURCE_DIR "/data", PathOf("inst"), ""};
        std::string failure;
        ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;
        cVYRNation::ForgetProgramFolders();
        ASSERT_TRUE(Start());
    }

    // A new, empty city on the one small tile of the current region.
    cIVYRCity* NewCity()
    {
        cIVYRRegion* region = app->GetCurrentRegion();
        if (!region)
            return nullptr;
        cPXString folder;
        app->GetNation()->GetRegionsFolder(folder);
        folder.Append(region->GetFolderName());
        folder.Append("/");
        ImageSamples::sBMP bmp;
        bmp.width = 1;
        bmp.height = 1;
        bmp.data = ImageSamples::Rows24({{0xff0000}});
        const ImageSamples::cBytes bytes = ImageSamples::MakeBMP(bmp);
        std::ofstream(folder.str() + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        region->Close();
        region->Open();
        cKWRefPtr<cIVYRRegionalCity> tile;
        if (!KWGetCOM()->GetClassObject(kVYRRegionalCityCID, kVYRRegionalCityIID, tile.AsPPVoid()))
            return nullptr;
        tile->SetLocation(0, 0, false);
        tile->SetCityName(cPXString("Lowtown"));
        tile->SetMayorName(cPXString("Ada"));
        tile->Init();
        if (!app->NewCity(tile))
            return nullptr;
        app->GetCity()->SetEstablished(true);
        return app->GetCity();
    }
};

void Deliver(cIKWMessageTarget& target, Uint32 type)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    target.DoMessage(message);
}

} // namespace

// A hundred residents of low wealth in the data set's city, all in the lowest bucket of their
// value, give ten criminals (0.1 each, the job balance adding none below a balance of 1), and
// the data set's curve of criminals at large makes two crimes of them: not none, as when the
// five job demands of low wealth summed their default caps to infinity.
TEST_F(DataSetCrime, AHundredResidentsOfLowWealthBreedTheirCriminals)
{
    ASSERT_NE(NewCity(), nullptr);
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    auto* crime = dynamic_cast<cVYRCrimeSimulator*>(
        VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator));
    ASSERT_NE(residential, nullptr);
    ASSERT_NE(crime, nullptr);
    cKWRefPtr<cIVYRZurGridUint16> counts[3];
    residential->GetResidentGrids(counts[0].AsOutParam(), counts[1].AsOutParam(),
                                  counts[2].AsOutParam());
    ASSERT_TRUE(counts[0]);
    for (auto& row : counts[0]->GetRows())
        std::fill(row.begin(), row.end(), Uint16{0});
    counts[0]->SetCellValue(0, 0, 100);
    auto& target = *static_cast<cIKWMessageTarget*>(crime);
    Deliver(target, kVYRMessageZurNewMonth);
    for (int day = 0; day < 4; ++day)
        Deliver(target, kVYRMessageZurNewDay);
    for (Uint32 level = 0; level < 3; ++level)
        EXPECT_TRUE(std::isfinite(crime->GetJobBalance(level))) << "wealth " << level;
    EXPECT_EQ(crime->GetResidentBuckets(0)[0], 100u);
    EXPECT_EQ(crime->GetCriminalTotal(), 10u);
    EXPECT_EQ(crime->GetCrimesToCommit(), 2u);
}
