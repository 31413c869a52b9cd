/*
 * Gives the frame tests a city whose simulator subsystem is a recording driver. SetUp enters the
 * driver in the city's subsystem table before CacheCitySubsystems, so that simulators under test
 * subscribe with it, and TearDown closes the Lua registry before the base's own teardown.
 */
#pragma once

// A test city with a driver that records its subscriptions, a message server and a Lua
// extension registry: what a simulator registers with while it runs.

#include "framework/KWMessages.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "tests/city/ZoneFixture.h"

#include <map>

class cFrameSimulator : public cFakeSimulator
{
public:
    struct sSubscription
    {
        Uint32 kind;
        std::string name;
        Uint32 modeMask;
    };

    bool AddZurEventNotification(cIKWMessageTarget* target, Uint32 kind, const cIKWString& name,
                                 Uint32 modeMask) override
    {
        // Appends without looking for a repeat, so a double subscription shows up as extra
        // entries; the target is kept as a bare pointer and gains no reference.
        subscriptions[target].push_back({kind, name.ToChar(), modeMask});
        return true;
    }
    bool RemoveAllZurEventNotifications(cIKWMessageTarget* target) override
    {
        return subscriptions.erase(target) > 0;
    }

    std::map<cIKWMessageTarget*, std::vector<sSubscription>> subscriptions;
};

class cSimulatorFrameTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        frameWork.AddSystemService(extensions);
        extensions->Init();
        testCity->subsystems[kVYRSubsystemSimulator] = &driver;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        extensions->Shutdown();
        frameWork.RemoveSystemService(extensions);
        cZoneTest::TearDown();
    }

    cFrameSimulator driver;
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
};
