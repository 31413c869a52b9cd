#pragma once

// A framework with a message server and an open city, and a recorder of the demand figures
// that drained messages carry.

#include "city/VYRCityGlobals.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/CityFixture.h"

#include <utility>
#include <vector>

// (demand id, per-mille figure) of every demand change delivered to it.
class cDemandFigureRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        figures.emplace_back(message->GetData1(), static_cast<Sint32>(message->GetData2()));
        return true;
    }
    std::vector<std::pair<Uint32, Sint32>> figures;
};

class cDemandTest : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        SetVYRCity(&MakeCity(4));
        messages->AddTarget(&recorder, kMsgTypeDemandChanged);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&recorder, kMsgTypeDemandChanged);
        ClearVYRCity(city);
        cCityTest::TearDown();
    }
    // The figures posted since the last call, in posting order.
    std::vector<std::pair<Uint32, Sint32>> Figures()
    {
        recorder.figures.clear();
        messages->ProcessQueue(100000);
        return recorder.figures;
    }

    cDemandFigureRecorder recorder;
};
