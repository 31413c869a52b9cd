#pragma once

// A framework for the sound event service: a callback server that records the client's timer
// and never calls on its own (tests step the service by hand), a clock the test sets, and
// stand-ins for outputs, handlers and update clients that write down what reaches them.

#include "audio/cISndEventHandler.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndListener.h"
#include "audio/cISndOutput.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndEventService.h"
#include "framework/cIKWCallbackServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "tests/audio/SndSoundDefaults.h"
#include "tests/util/FakeClock.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class cSndTimerStandIn : public cKWSystemService, public cIKWCallbackServer
{
public:
    cSndTimerStandIn() : cKWSystemService(kKWCallbackSysServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWCallbackServerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWCallbackServer*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool, bool) override
    {
        mpTarget = target;
        period = periodMs;
        return true;
    }
    bool Unregister(cIKWCallbackTarget* target) override
    {
        if (onUnregister)
            onUnregister();
        if (mpTarget == target)
            mpTarget = nullptr;
        return true;
    }
    void RunMainThreadCalls() override {}
    bool SetTimerResolution(Uint32 value) override
    {
        resolution = value;
        return true;
    }
    Uint32 GetTimerResolution() const override { return resolution; }
    void Fire()
    {
        if (mpTarget)
            mpTarget->OnCallbackDue();
    }
    bool IsArmed() const { return mpTarget != nullptr; }

    Uint32 period = 0;
    Uint32 resolution = 1;
    // Called as a real server's Unregister would wait for a call under way.
    std::function<void()> onUnregister;

private:
    cIKWCallbackTarget* mpTarget = nullptr;
};

// Every stand-in writes its notes to one shared journal, so that order across objects shows.
using tSndJournal = std::vector<std::string>;

class cSndHandlerStandIn : public cKWRefCountOf<cISndEventHandler>
{
public:
    cSndHandlerStandIn(tSndJournal& journal, std::string name, bool answer)
        : mJournal(journal), mName(std::move(name)), mbAnswer(answer)
    {
        mbHeap = true;
    }
    Uint32 GetRefCount() const { return mRefCount; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndEventHandlerIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndEventHandler*>(this);
        AddRef();
        return true;
    }
    bool HandleEvent(cISndEventMessage* event) override
    {
        mJournal.push_back(mName + ":" + std::to_string(event->GetEventID()) + "/" +
                           std::to_string(event->GetMessage()->GetData(1)));
        if (action)
            action();
        return mbAnswer;
    }
    std::function<void()> action;

private:
    tSndJournal& mJournal;
    std::string mName;
    bool mbAnswer;
};

// An update client that is also a sound, with a tag, and notes updates and stops.
class cSndClientStandIn : public cKWRefCountOf<cISndUpdatable>, public cSndSoundDefaults
{
public:
    cSndClientStandIn(tSndJournal& journal, std::string name, Uint32 tag = 0, bool sound = true)
        : mJournal(journal), mName(std::move(name)), mTag(tag), mbSound(sound)
    {
        mbHeap = true;
    }
    Uint32 GetRefCount() const { return mRefCount; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndUpdatableIID || iid == kKWUnknownIID)
            *out = static_cast<cISndUpdatable*>(this);
        else if (iid == kSndSoundIID && mbSound)
            *out = static_cast<cISndSound*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }
    bool Update(Uint32 elapsedMs) override
    {
        mJournal.push_back(mName + "@" + std::to_string(elapsedMs));
        if (action)
            action();
        return true;
    }
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        mJournal.push_back(mName + " stop");
        return true;
    }
    Uint32 GetSoundId() override { return mTag; }

    std::function<void()> action;
    bool playing = true;

private:
    tSndJournal& mJournal;
    std::string mName;
    Uint32 mTag;
    bool mbSound;
};

// An output that also listens, as the 3D system does.
class cSndOutputStandIn : public cKWRefCountOf<cISndOutput>, public cISndListener
{
public:
    explicit cSndOutputStandIn(tSndJournal& journal) : mJournal(journal) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndOutputIID || iid == kKWUnknownIID)
            *out = static_cast<cISndOutput*>(this);
        else if (iid == kSndListenerIID)
            *out = static_cast<cISndListener*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }
    bool ApplyMasterVolume(Uint32 volume) override
    {
        mJournal.push_back("volume " + std::to_string(volume));
        return true;
    }
    Uint32 GetMasterVolume() override { return 0; }
    bool SetOutputFlag(Uint32) override { return true; }
    bool MarkOutput() override { return true; }
    bool GetOutputFlag() override { return false; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void CommitDeferred() override { mJournal.push_back("commit"); }
    void GetPosition(float&, float&, float&) override {}
    bool SetPosition(float x, float y, float z) override
    {
        mJournal.push_back("position " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                           "," + std::to_string(int(z)));
        return true;
    }
    void GetOrientation(float&, float&, float&, float&, float&, float&) override {}
    bool SetOrientation(float, float, float, float, float, float) override { return true; }
    cISndListenerProps* GetProps() override { return nullptr; }

private:
    tSndJournal& mJournal;
};

// A framework with the timer stand-in and a clock the test moves; the service made by the test
// is started by StartService.
class SndEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        mpTimer = new cSndTimerStandIn();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpTimer));
        mpService = cKWRefPtr<cSndEventService>(new cSndEventService());
    }
    void TearDown() override
    {
        mpService->Shutdown();
        mpService.Reset();
        KWSetFrameWork(nullptr);
    }
    void StartService() { ASSERT_TRUE(mpService->Init()); }

    cFakeClock mClock;
    cKWFrameWork mFrameWork;
    cSndTimerStandIn* mpTimer = nullptr;
    cKWRefPtr<cSndEventService> mpService;
    tSndJournal mJournal;
};
