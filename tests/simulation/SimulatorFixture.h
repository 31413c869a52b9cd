#pragma once

// A framework with running message and command servers, a hand-set clock that moves a
// millisecond on every read (so that every per-frame loop ends), and a driver under test.

#include "app/VYRAppMessages.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/driver/cVYRSimulator.h"
#include "tests/util/FakeClock.h"
#include "util/cPXDateValue.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A message as a target saw it.
struct sSeenMessage
{
    Uint32 type;
    Uint32 data1;
    Uint32 data2;
    Uint32 data3;
    bool operator==(const sSeenMessage&) const = default;
};

// Records every message; the answer comes from the answers queue (true once it is empty), and
// an optional action runs inside the delivery.
class cRecordingTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool DoMessage(cIKWMessage* message) override
    {
        seen.push_back(
            {message->GetType(), message->GetData1(), message->GetData2(), message->GetData3()});
        if (action)
            action();
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Uint32> Types() const
    {
        std::vector<Uint32> types;
        for (const sSeenMessage& message : seen)
            types.push_back(message.type);
        return types;
    }
    std::vector<sSeenMessage> seen;
    std::vector<bool> answers;
    std::function<void()> action;
    Uint32 refs = 0;
};

class cSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.SetStep(1000000);
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        for (Uint32 type :
             {kVYRMessageZurPauseChange, kVYRMessageZurHiddenPauseChange,
              kVYRMessageZurEmergencyPauseChange, kVYRMessageZurSpeedChange, kVYRMessageZurNewDay,
              kVYRMessageZurNewWeek, kVYRMessageZurNewMonth, kVYRMessageZurNewYear})
            messages->AddTarget(&posted, type);
        driver = new cVYRSimulator();
    }
    void TearDown() override
    {
        driver->Shutdown();
        driver.Reset();
        for (cRecordingTarget* target : {&posted, &first, &second})
            target->action = nullptr;
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // Init, then the city's post-init message: the clock runs from here.
    void Start()
    {
        driver->Init();
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostCityInit);
        driver->DoMessage(message.get());
        Posted();
    }
    // What the driver posted since the last call.
    std::vector<sSeenMessage> Posted()
    {
        posted.seen.clear();
        messages->ProcessQueue(1000);
        return posted.seen;
    }
    // One frame after the day interval has passed.
    void Frame(Uint32 realMilliseconds = 0)
    {
        clock.AdvanceMilliseconds(realMilliseconds);
        driver->OnIdle(0);
    }
    void Subscribe(cRecordingTarget& target, Uint32 kind, Uint32 flags = kVYRZurModeEstablished)
    {
        driver->AddZurEventNotification(&target, kind, cPXString("cRecordingTarget"), flags);
    }

    cFakeClock clock;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cRecordingTarget posted;
    cRecordingTarget first;
    cRecordingTarget second;
    cKWRefPtr<cVYRSimulator> driver;
};
