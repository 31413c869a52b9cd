#pragma once

// The application started on an install of the repository's data set, with a clock of the
// test's own, and the steps that found a city on the region, give it the game's commands as a
// script gives them and run its days.

#include "AppFixture.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cKWCommandParameters.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/util/FakeClock.h"

#include <fstream>
#include <memory>
#include <string>

class cGameCityFixture : public cAppFixture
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
        // The start-up times the processor on the clock; the game's time runs on this one.
        const Uint64 now = PXGetClockSource().GetMonotonicNanoseconds();
        clock = std::make_unique<cFakeClock>();
        clock->SetNanoseconds(now);
        clock->SetStep(1000);
        // The game's loader and sound threads read the clock as the machine's load lets them:
        // only the game's own thread moves it, so that every run gets the same work done a frame.
        clock->StepOnThisThreadOnly();
    }
    void TearDown() override
    {
        Stop();
        clock.reset();
        cAppFixture::TearDown();
    }

    // A new city of the name on a small tile of the current region, founded.
    cIVYRCity* NewCity(const char* name = "Reopened")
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
        tile->SetCityName(cPXString(name));
        tile->SetMayorName(cPXString("Ada"));
        tile->Init();
        // The switch scripts turn on; only with it does the terrain check its edges.
        SetPopupModalDialogsFlag(true);
        if (!app->NewCity(tile))
            return nullptr;
        app->GetCity()->SetEstablished(true);
        Reconcile();
        return app->GetCity();
    }
    // The check of the edges against the region that the city view makes when a city opens:
    // the edge connections it lays start the utility simulators, in a new city as in a loaded
    // one.
    void Reconcile()
    {
        if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
        {
            // Nobody answers the city view's modal notice that the edges match here.
            TRNEdgeDialogs() = {};
            terrain->Reconcile(true, false, false);
        }
    }
    // A city read from the file at the path as the game opens it.
    bool Open(const cPXString& path)
    {
        // The clock seeds the generators of the city's parts as they are made.
        clock->SetNanoseconds(2000000000000ull);
        if (!app->LoadCity(path, nullptr))
            return false;
        Reconcile();
        return true;
    }

    // A command of the game's own, as a script gives it; false when it reports a failure.
    bool Command(const std::string& line)
    {
        cIKWCommandServer* commands = KWGetCachedCommandServer();
        cKWRefPtr<cKWCommandParameters> output;
        if (!commands || !commands->CreateParameters(output.AsOutParam()))
            return false;
        commands->ExecuteCommandLine(line.c_str(), -1, output.get());
        Sint32 result = 0;
        return !output->GetResult(result) || result == 0;
    }

    cIVYRSimulator* Driver()
    {
        return VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    }
    // One frame of the game: time passes and the framework runs its services once.
    void Frame()
    {
        clock->AdvanceMilliseconds(200);
        frameWork->Tick();
    }
    bool RunDays(Uint32 days)
    {
        cIVYRSimulator* driver = Driver();
        if (!driver)
            return false;
        const Uint32 end = driver->GetDayNumber() + days;
        for (Uint32 frame = 0; frame < 20 * days && driver->GetDayNumber() < end; ++frame)
            Frame();
        return driver->GetDayNumber() == end;
    }

    std::unique_ptr<cFakeClock> clock;
};
