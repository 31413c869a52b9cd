/*
 * Connects a dispatch to a city, a traffic simulator and an owner before each test, and takes them
 * down afterwards. A test queues route answers on traffic.finder, calls Tick, then reads the
 * dispatch or the owner's notes.
 */
#pragma once

// An avatar's dispatch in a small city with a route-finder stand-in: home at (4, 4) and a work
// place at (20, 20), ticked by hand.

#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellTestSupport.h"

class cPellTripFixture : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        // Registered before the dispatch is built, so the city can already answer for traffic when
        // Init runs.
        city.subsystems.push_back({kVYRSubsystemTrafficSimulator, &traffic});
        SetVYRCity(&city);
        dispatch = new cVYRMyPellDispatch(&owner);
        dispatch->Init();
        home.SetCell(4, 4);
        home.stay = 10;
        ASSERT_TRUE(dispatch->SetHome(home));
        work.SetCell(20, 20);
        work.stay = 30;
    }
    void TearDown() override
    {
        // The dispatch goes first, while the owner, the city and the traffic simulator are still
        // in place.
        dispatch->Shutdown();
        dispatch = nullptr;
        ClearVYRCity(&city);
        cAdvisorFixture::TearDown();
    }
    void Tick()
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        dispatch->DoMessage(message.get());
    }
    size_t Count(Uint32 id) const
    {
        size_t count = 0;
        for (const sPellNote& note : owner.notes)
            count += note.id == id;
        return count;
    }

    cPellTestCity city;
    cPellTraffic traffic;
    cPellTestOwner owner;
    cKWRefPtr<cVYRMyPellDispatch> dispatch;
    cVYRMyPellPlace home;
    cVYRMyPellPlace work;
};
