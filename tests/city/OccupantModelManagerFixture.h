#pragma once

#include "city/cVYROccupantManager.h"
#include "city/cVYROccupantModelManager.h"
#include "render/VYRCurrentView.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/render/RenderTestSupport.h"

// A city with an occupant manager of 64 by 64 cells, a test scene that shows them all and an
// initialised occupant model manager.
class cOccupantModelManagerCityTest : public cLotConfigurationCityTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationCityTest::SetUp();
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(64 * 16.0f, 64 * 16.0f);
        occupants->Init();
        city->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        scene.ShowCells(0, 0, 63, 63);
        VYRSetCurrent3DRender(&scene);
        cVYROccupantModelManager::SetModelDetailLevel(0);
        models = Make();
    }
    void TearDown() override
    {
        // A started loader holds the manager until it is shut down.
        models->Shutdown();
        models.Reset();
        VYRSetCurrent3DRender(nullptr);
        cVYROccupantModelManager::SetModelDetailLevel(0);
        occupants->Shutdown();
        occupants.Reset();
        cLotConfigurationCityTest::TearDown();
    }

    static cKWRefPtr<cVYROccupantModelManager> Make(bool init = true)
    {
        cKWRefPtr<cVYROccupantModelManager> made(static_cast<cVYROccupantModelManager*>(
            static_cast<cIKWMessageTarget*>(cVYROccupantModelManager::Create())));
        if (init)
            made->Init();
        return made;
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cTestRenderScene scene;
    cKWRefPtr<cVYROccupantModelManager> models;
};
