#include "CitySituationStandIns.h"

#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "gameui/cVYRViewInputControl.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/WatercraftFixture.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/OccupantFixture.h"
#include "tests/networks/TestCityView.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <gtest/gtest.h>

#include <cmath>

#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Adds to the shared fixture the few steps that the offer tests repeat: offering a situation,
// looking up its automaton and sending an automaton's event.
class CitySituationOffers : public cSituationFixture
{
protected:
    // The message is expected to be taken whether or not an automaton is found; the outcome shows
    // only in the manager's offers. The cast fixes which interface's address travels in the
    // message, as the type is lost on the way.
    void Offer(cTestSituation& situation)
    {
        EXPECT_TRUE(Send(0x8a09fa64, static_cast<cIVYRCitySituationAdvice*>(&situation)));
    }
    // Null has two meanings here: the situation is not in the list at all, or it is listed and
    // waits without an automaton. Tests that must tell the two apart also check the size of
    // GetOffers.
    cIVYRAutomaton* OfferedOn(cTestSituation& situation) const
    {
        for (const auto& [offered, automaton] : manager->GetOffers())
            if (offered == &situation)
                return automaton;
        return nullptr;
    }
    // Goes straight to the manager's DoMessage, so its effect can be checked on the next line
    // without a Deliver. Slot 1 carries the automaton, the second datum the event's kind and the
    // third its value.
    void Event(cSituationAutomaton& automaton, Uint32 kind, Uint32 value = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAutomataEvent));
        message->SetDataPointer(1, static_cast<cIVYRAutomaton*>(&automaton));
        message->SetData2(kind);
        message->SetData3(value);
        manager->DoMessage(message);
    }
};

// Makes the automata module's classes, the drive mode among them.
class cSituationCOM final : public cVYRDirectorCOM
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetAutomataModuleDirector()->GetClassObject(classId, iid, out);
    }
};

// The tool it is given becomes its current control and the one before is deactivated, as the
// city view's tools are.
class cSituationDriveView final : public cTestCityView
{
public:
    // The old tool is deactivated before the new one takes its place. The view neither initialises
    // the control nor takes a reference to it, so its life is governed elsewhere.
    bool PushInputControl(cVYRViewInputControl* control, Uint32) override
    {
        if (current)
            current->Deactivate();
        current = control;
        ++toolChanges;
        return true;
    }
    // The result is the base class's answer, but the tool is dropped and the change counted
    // whatever that answer is.
    bool PopInputControl(bool quiet) override
    {
        const bool any = cTestCityView::PopInputControl(quiet);
        if (current)
            current->Deactivate();
        current = nullptr;
        ++toolChanges;
        return any;
    }
    // The ID is compared before the cast, so another tool gives null just as no tool does, and the
    // caller never sees a wrongly typed pointer.
    cVYRPlayerDriveControl* Drive() const
    {
        return current && current->GetId() == kVYRPlayerDriveControlCID
                   ? static_cast<cVYRPlayerDriveControl*>(current)
                   : nullptr;
    }
    // Pushes and pops both add one, so a test compares two readings around a step and does not
    // rely on the total.
    int toolChanges = 0;
};

// Keeps its tools as the city view does: a pushed tool is initialised and a popped one shut
// down, which ends a drive mode for good.
class cSituationToolView final : public cTestCityView
{
public:
    bool PushInputControl(cVYRViewInputControl* control, Uint32) override
    {
        // A null control, or one whose Init fails, is not kept, yet the push still reports
        // success. A test therefore looks at tools or the current control to learn whether it went
        // in.
        if (control && control->Init())
        {
            tools.emplace_back(control);
            current = control;
        }
        return true;
    }
    bool PopInputControl(bool) override
    {
        if (tools.empty())
            return false;
        // The local reference keeps the control alive until its Shutdown has returned, since
        // pop_back gives up the one in the list. The current tool is changed before Shutdown, so
        // whatever runs in there already sees the view without the popped tool.
        const cKWRefPtr<cVYRViewInputControl> popped = tools.back();
        tools.pop_back();
        current = tools.empty() ? nullptr : tools.back().get();
        popped->Shutdown();
        return true;
    }
    std::vector<cKWRefPtr<cVYRViewInputControl>> tools;
};

} // namespace

TEST_F(CitySituationOffers, TheMissionAutomatonIsDrivenAndTheEndOfTheDriveAbandonsTheMission)
{
    // The COM, the view and the effects are locals whose addresses are handed to globals and to
    // the city. They must be taken out again before the test's scope ends, or later code would
    // follow dangling pointers.
    cSituationCOM com;
    cIKWCOM* before = KWGetCOM();
    KWSetCOM(&com);
    cSituationDriveView view;
    VYRSetCachedView3DWin(&view);
    cWaterEffects effects;
    city->effects = &effects;

    cTestSituation& situation = Situation(0x8a);
    cSituationAutomaton& car = Car(120.0f, 80.0f);
    Target(300.0f, 300.0f);
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    EXPECT_EQ(view.Drive(), nullptr) << "only the start hands the car over";
    manager->StartMission();
    ASSERT_NE(view.Drive(), nullptr);
    EXPECT_EQ(view.Drive()->GetDrivenAutomaton(), &car);
    // The countdown effect is looked for after a tick, not right after the start.
    Tick(16.0f);
    const cWaterEffect* countdown = effects.Find("count_down");
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->running);
    // Index 0 is x and index 2 is z, so the effect has to stand at the car's place (120, 80) and
    // not at the target's (300, 300).
    EXPECT_EQ(countdown->last.translation[0], 120.0f);
    EXPECT_EQ(countdown->last.translation[2], 80.0f);

    // The player leaving the drive tells the manager, which gives the mission up.
    view.Drive()->EndDrive();
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
    EXPECT_FALSE(countdown->running);

    // Driving without a situation, then dismissing: the view's drive tool is dropped.
    cSituationAutomaton& other = Car(50.0f, 50.0f);
    manager->DriveAutomaton(&other, false, nullptr);
    ASSERT_NE(view.Drive(), nullptr);
    EXPECT_EQ(view.Drive()->GetDrivenAutomaton(), &other) << "the running mode takes the car";
    // Read after the second car has been taken, so that the difference below measures the
    // dismissal alone.
    const int changes = view.toolChanges;
    Send(kVYRMessageCitySituationDismissed);
    // Exactly one change: the tool is popped once and nothing is pushed in its place.
    EXPECT_EQ(view.toolChanges, changes + 1);
    EXPECT_EQ(VYRCurrentInputControlId(&view), 0u);

    // The drive mode is stopped while the view and the COM are still installed; only then are they
    // taken away.
    cVYRAutomataManager::StopDriveMode();
    city->effects = nullptr;
    VYRSetCachedView3DWin(nullptr);
    KWSetCOM(before);
}

// A drive that Escape ended leaves no mode behind: the next mission takes its own car into a
// drive of its own, whose Escape gives that mission up too, and so on each time.
TEST_F(CitySituationOffers, EachMissionTakesItsCarAgainAfterTheLastDriveEnded)
{
    cSituationCOM com;
    cIKWCOM* before = KWGetCOM();
    KWSetCOM(&com);
    cSituationToolView view;
    VYRSetCachedView3DWin(&view);
    Target(300.0f, 300.0f);
    // Several rounds are needed because a mode left over from one drive would show only in the
    // next. The rounds use the situations 0x90, 0x91 and 0x92 with cars at x 100, 110 and 120, so
    // a car kept from an earlier round cannot pass for the new one.
    for (Uint32 round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        cTestSituation& situation = Situation(0x90 + round);
        cSituationAutomaton& car = Car(100.0f + 10.0f * static_cast<Float32>(round), 80.0f);
        ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
        manager->StartMission();
        // Fetched anew in each round, because the control of the round before was shut down when
        // its drive ended.
        cVYRPlayerDriveControl* drive = cVYRAutomataManager::DriveControl();
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(view.GetCurrentInputControl(), drive);
        EXPECT_EQ(drive->GetDrivenAutomaton(), &car);
        // 27 is the key code of Escape. The pointer is not used after this call: the view drops
        // its reference when the tool is popped, so the control may be gone.
        EXPECT_TRUE(drive->OnKeyDown(27, 0));
        EXPECT_EQ(manager->GetCurrentSituation(), nullptr) << "Escape gives the mission up";
        EXPECT_FALSE(cVYRAutomataManager::IsDriveModeOn());
        EXPECT_TRUE(view.tools.empty());
    }
    VYRSetCachedView3DWin(nullptr);
    KWSetCOM(before);
}

TEST_F(CitySituationOffers, TheModuleMakesTheManagerByItsClassId)
{
    void* out = nullptr;
    // The director fills an untyped pointer. The cast below is right only because the interface
    // asked for by ID is the one cast to.
    ASSERT_TRUE(GetAutomataModuleDirector()->GetClassObject(
        kVYRCitySituationManagerCID, kVYRCitySituationManagerIID, &out));
    auto* made = static_cast<cIVYRCitySituationManager*>(out);
    // The caller already holds one reference from GetClassObject, so AddRef answers 2. The two
    // releases then bring the count to 0, which proves that the module keeps no reference of its
    // own.
    EXPECT_EQ(made->AddRef(), 2u);
    made->Release();
    EXPECT_EQ(made->Release(), 0u);
}

TEST_F(CitySituationOffers, AThirdSituationOfAHigherValueTakesTheAutomatonOfTheLowest)
{
    manager->SetMaxOffers(2);
    // Three cars for two places: the limit on offers, not a lack of cars, is what makes one
    // situation lose out.
    for (int i = 0; i < 3; ++i)
        Car(100.0f * static_cast<Float32>(i + 1), 100.0f);
    cTestSituation& low = Situation(0x61, 1);
    cTestSituation& middle = Situation(0x62, 5);
    cTestSituation& high = Situation(0x63, 9);
    Offer(low);
    Offer(middle);
    cIVYRAutomaton* first = OfferedOn(low);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(OfferedOn(middle), nullptr);
    // The values are 1, 5 and 9 and both places are taken. The newcomer's 9 beats the lowest, 1,
    // so that situation gives up its automaton and the one with 5 is left alone.
    Offer(high);
    EXPECT_EQ(OfferedOn(high), first);
    EXPECT_EQ(OfferedOn(low), nullptr);
    EXPECT_EQ(manager->GetOfferCount(), 2u);
    const auto offers = manager->GetOffers();
    // The list still has three entries while the count is 2: a situation that lost its automaton
    // stays listed and waits, and GetOfferCount counts just those that have one.
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0].first, &low);
    EXPECT_EQ(offers[2].first, &high);
    // Markers follow the offers with an automaton, so there are 2 live ones and not 3.
    EXPECT_EQ(city->dispatch.markers->GetLiveCount(4), 2u);

    // The withdrawn offer frees its place for the one without an automaton.
    EXPECT_TRUE(Send(0x8a09fa65, static_cast<cIVYRCitySituationAdvice*>(&middle)));
    EXPECT_NE(OfferedOn(low), nullptr);
    EXPECT_EQ(manager->GetOfferCount(), 2u);
    EXPECT_EQ(manager->GetOffers().size(), 2u);
}

TEST_F(CitySituationOffers, AMaximumOfZeroOffersNothing)
{
    manager->SetMaxOffers(0);
    cSituationAutomaton& car = Car();
    cTestSituation& situation = Situation(0x64);
    Offer(situation);
    // An inserted automaton is the other way for a waiting situation to get an offer, so the limit
    // of zero is tried on that path too.
    cKWRefPtr<cKWMessage> inserted(new cKWMessage(kVYRMessageInsertOccupant));
    inserted->SetDataPointer(1, car.GetOccupant());
    manager->DoMessage(inserted);
    EXPECT_EQ(manager->GetOfferCount(), 0u);
    EXPECT_EQ(OfferedOn(situation), nullptr);
    EXPECT_EQ(city->dispatch.markers->GetLiveCount(4), 0u);
}

// Until the automata tuning loads no situation is on offer; loading it puts as many on offer as
// its situation quota, and the city's running manager limits its offer markers to that too.
TEST_F(CitySituationOffers, LoadingTheAutomataTuningPutsItsQuotaOfSituationsOnOffer)
{
    manager->SetMaxOffers(0);
    // LoadTuning is static and is given no manager, so the new quota reaches this one through the
    // city's pointer. The pointer is cleared at the end of the test.
    city->situations = manager.get();
    const Uint8 quota = cVYRAutomataManager::GetTuning().situationQuota;
    // With a quota of zero the checks before and after the load would be the same and prove
    // nothing.
    ASSERT_GT(quota, 0u);
    std::vector<cTestSituation*> situations;
    // The bound is inclusive, which makes one car and one situation more than the quota. With a
    // quota of 3, for example, there would be 4 of each, and the fourth situation has to wait
    // although there are cars enough.
    for (Uint32 i = 0; i <= quota; ++i)
    {
        Car(100.0f * static_cast<Float32>(i + 1), 100.0f);
        situations.push_back(&Situation(0x70 + i));
    }
    for (cTestSituation* situation : situations)
        Offer(*situation);
    EXPECT_EQ(manager->GetOfferCount(), 0u) << "before the tuning";
    cVYRAutomataManager::LoadTuning();
    EXPECT_EQ(manager->GetMaxOffers(), quota);
    // The same situations are offered a second time, now under the new limit. Offering one that
    // was already offered is allowed and is taken again.
    for (cTestSituation* situation : situations)
        Offer(*situation);
    EXPECT_EQ(manager->GetOfferCount(), quota);
    EXPECT_EQ(OfferedOn(*situations.back()), nullptr) << "one more than the quota waits";
    EXPECT_EQ(city->dispatch.markers->GetLiveCount(4), quota);
    city->situations = nullptr;
}

TEST_F(CitySituationOffers, AnOfferMovesOnWhenItsAutomatonIsRemovedOrCrashes)
{
    manager->SetMaxOffers(1);
    cSituationAutomaton& a = Car(100.0f, 100.0f);
    cSituationAutomaton& b = Car(200.0f, 100.0f);
    cTestSituation& situation = Situation(0x65);
    Offer(situation);
    cIVYRAutomaton* first = OfferedOn(situation);
    // Either car may be picked, so the test accepts both and names the rest of its cast by the
    // outcome.
    ASSERT_TRUE(first == &a || first == &b);
    cSituationAutomaton& gone = first == &a ? a : b;
    cSituationAutomaton& other = first == &a ? b : a;
    // The flag is set before the message is handled, so the manager already sees this car as going
    // while it looks for another to carry the offer.
    gone.SetRemoving(true);
    cKWRefPtr<cKWMessage> removed(new cKWMessage(kVYRMessageRemoveOccupant));
    removed->SetDataPointer(1, gone.GetOccupant());
    manager->DoMessage(removed);
    EXPECT_EQ(OfferedOn(situation), &other);
    EXPECT_EQ(manager->GetOfferCount(), 1u);

    // The event leaves flag 0x10000000 on the car. One car is now removing and the other flagged,
    // so no automaton is left to take the offer and the count falls from 1 to 0.
    Event(other, 11);
    EXPECT_TRUE(other.TestFlag(0x10000000));
    EXPECT_EQ(OfferedOn(situation), nullptr);
    EXPECT_EQ(manager->GetOfferCount(), 0u);

    // A new automaton of the kind takes the waiting offer.
    cSituationAutomaton& fresh = Car(300.0f, 100.0f);
    cKWRefPtr<cKWMessage> inserted(new cKWMessage(kVYRMessageInsertOccupant));
    inserted->SetDataPointer(1, fresh.GetOccupant());
    manager->DoMessage(inserted);
    EXPECT_EQ(OfferedOn(situation), &fresh);
}

TEST_F(CitySituationOffers, AnInsertedPreviewAutomatonIsOfferedNothing)
{
    manager->SetMaxOffers(1);
    cTestSituation& situation = Situation(0x66);
    Offer(situation);
    ASSERT_EQ(OfferedOn(situation), nullptr);
    // Announces the automaton as the city would: the message carries its occupant, not the
    // automaton itself, and the manager has to find the one from the other.
    const auto insert = [&](cSituationAutomaton& automaton)
    {
        cKWRefPtr<cKWMessage> inserted(new cKWMessage(kVYRMessageInsertOccupant));
        inserted->SetDataPointer(1, automaton.GetOccupant());
        manager->DoMessage(inserted);
    };
    cSituationAutomaton& preview = Car(100.0f, 100.0f);
    SetPropertyBool(preview.GetOccupant()->GetPropertyHolder(), 0x029244db, false);
    insert(preview);
    EXPECT_EQ(OfferedOn(situation), nullptr) << "the property's presence counts";
    // An ordinary car taken by the same steps shows that the offer was still open, so the preview
    // was passed over for its property and not for want of an offer.
    cSituationAutomaton& car = Car(200.0f, 100.0f);
    insert(car);
    EXPECT_EQ(OfferedOn(situation), &car);
}

TEST_F(CitySituationOffers, ActivationStartsAtOnceWithoutAskAndOnlyBriefsWithAsk)
{
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    cSituationAutomaton& boat = city->boats->Add(kSituationBoatKind, 150.0f, 100.0f);
    Target(300.0f, 300.0f);
    // A kind of 0 leaves the choice open and the car is taken; naming the boat's kind gives the
    // boat. Each is tried with and without ask, and ask must change only the state, not the
    // automaton chosen.
    const struct
    {
        bool ask;
        Uint32 kind;
        Uint32 state;
        cIVYRAutomaton* automaton;
    } cases[] = {
        {false, 0, kVYRMissionRunning, &car},
        {true, 0, kVYRMissionNone, &car},
        {true, kSituationBoatKind, kVYRMissionNone, &boat},
        {false, kSituationBoatKind, kVYRMissionRunning, &boat},
    };
    Uint32 id = 0x70;
    for (const auto& c : cases)
    {
        Situation(++id);
        seen.clear();
        EXPECT_TRUE(manager->ActivateSituation(id, c.ask, c.kind));
        EXPECT_EQ(manager->GetMissionState(), c.state);
        EXPECT_EQ(manager->GetMissionAutomaton(), c.automaton);
        // Posted messages arrive only now, so both counts must be read after this call.
        Deliver();
        // Without ask the posted pop-up shows the mission already running.
        EXPECT_EQ(Count(kVYRMessageShowSituationPopup), 1u);
        // With ask the mission has not begun, so no change of activation is announced; without it
        // exactly one is.
        EXPECT_EQ(Count(kVYRMessageCitySituationActivationChange), c.ask ? 0u : 1u);
        EXPECT_TRUE(manager->IsPopupOpen());
        EXPECT_EQ(manager->GetMissionState(), c.state);
        // The pop-up and the mission are both ended here so that the next row does not start from
        // this one's state.
        manager->ClosePopup();
        manager->AbandonMission();
    }
    EXPECT_FALSE(manager->ActivateSituation(0x99, false, 0)) << "no such advice";
}

TEST_F(CitySituationOffers, ASituationWithoutAutomatonOrTargetCannotBeSetUp)
{
    // Two separate reasons for failure: the first situation wants a boat where there is only a
    // car, and the second has its car but names a target kind that nothing in the city has.
    cTestSituation& noCar = Situation(0x81);
    noCar.sources = {kSituationBoatKind};
    cTestSituation& noTarget = Situation(0x82);
    noTarget.targets = {0x4999};
    Car();
    for (Uint32 id : {0x81u, 0x82u})
    {
        seen.clear();
        EXPECT_FALSE(manager->ActivateSituation(id, false, 0));
        // A refused set-up leaves a state of its own, not the one for no mission, and still opens
        // a pop-up. Both failures lead to the same page.
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionNotSetUp);
        Deliver();
        ASSERT_EQ(Count(kVYRMessageShowSituationPopup), 1u);
        EXPECT_TRUE(manager->IsPopupOpen());
        EXPECT_EQ(manager->GetPopupPage().layoutInstance, 0x0bbc06b6u);
        manager->ClosePopup();
    }

    // A target the situation creates for itself: with flag 0x100 it is made even when one exists.
    cTestSituation& created = Situation(0x83);
    created.flags = kVYRMissionAlwaysCreateTarget;
    city->vehicles->creates = true;
    Target(300.0f, 300.0f);
    const size_t before = city->vehicles->automata.size();
    ASSERT_TRUE(manager->ActivateSituation(0x83, true, 0));
    // The car and the ready target make 2 before the call, so the created target is the third. It
    // is also the last in the list, which is how the next line finds it.
    EXPECT_EQ(city->vehicles->automata.size(), before + 1);
    EXPECT_EQ(manager->GetCurrentTarget(), city->vehicles->automata.back()->GetOccupant());
}

TEST_F(CitySituationOffers, AbandoningDuringTheCountdownLetsTheAutomataMoveAgain)
{
    cTestSituation& situation = Situation(0x84);
    cSituationAutomaton& car = Car();
    Target(300.0f, 300.0f);
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    manager->StartMission();
    // The first tick begins the countdown, and that holds the automata still. Without it there
    // would be nothing to undo below.
    Tick(16.0f);
    ASSERT_EQ(city->vehicles->suspended, 1);
    Send(kVYRMessagePlayerDriveControlCallback);
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
    EXPECT_FALSE(manager->IsCountingDown());
    // All four managers are checked, as one left suspended would keep its automata standing after
    // the mission is gone.
    for (const auto& m : {city->vehicles, city->aircraft, city->pedestrians, city->boats})
        EXPECT_EQ(m->suspended, 0);
}

TEST_F(CitySituationOffers, StartingForKindsActivatesAnOfferOfTheKindOrDrivesWithoutOne)
{
    manager->SetMaxOffers(2);
    Car();
    Target(300.0f, 300.0f);
    cTestSituation& situation = Situation(0x85);
    Offer(situation);
    // An offer of the kind exists, so it is activated together with its situation.
    EXPECT_TRUE(manager->StartForKinds({kSituationCarKind}, false, false));
    EXPECT_EQ(manager->GetCurrentSituation(), &situation);
    manager->AbandonMission();

    // A boat is in the city but no situation is offered for its kind, so the drive starts with no
    // situation at all and the call still succeeds.
    city->boats->Add(kSituationBoatKind, 50.0f, 50.0f);
    seen.clear();
    EXPECT_TRUE(manager->StartForKinds({kSituationBoatKind}, false, false));
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
    ASSERT_EQ(Count(kVYRMessageCitySituationActivationChange), 1u);
    // The announcement of such a drive says that it is active with data1 at 1 and carries no
    // situation. As just one was counted, the last message seen is the one to look at.
    EXPECT_EQ(seen.back().data1, 1u);
    EXPECT_EQ(seen.back().object, nullptr);
    Tick(16.0f);
    // The countdown is not tied to a situation: a plain drive has one too.
    EXPECT_TRUE(manager->IsCountingDown());
    // Neither an offer nor an automaton of this kind exists, so there is nothing to start.
    EXPECT_FALSE(manager->StartForKinds({0x4999}, false, false));
}

TEST_F(CitySituationOffers, SourceKindsAndAutomataAreThoseOfTheAdvisorsSituations)
{
    Situation(0x86).sources = {kSituationBoatKind, kSituationCarKind};
    cSituationAutomaton& car = Car();
    cSituationAutomaton& police = city->vehicles->Add(kSituationPoliceKind, 0.0f, 0.0f);
    // No boat is in the city, yet the answer is yes: the kinds come from the situations' sources
    // and not from the automata present. The police car below shows the reverse, being present but
    // named by no situation.
    EXPECT_TRUE(manager->IsSourceKind(kSituationBoatKind));
    EXPECT_FALSE(manager->IsSourceKind(kSituationPoliceKind));
    EXPECT_TRUE(manager->IsSourceAutomaton(static_cast<cIVYRAutomaton*>(&car)));
    EXPECT_FALSE(manager->IsSourceAutomaton(static_cast<cIVYRAutomaton*>(&police)));
    // Null is a permitted question and is answered with no.
    EXPECT_FALSE(manager->IsSourceAutomaton(nullptr));
}

TEST_F(CitySituationOffers, AfterALoadTheCityInitOffersTheAdvisorsSituations)
{
    manager->SetMaxOffers(3);
    Car();
    cTestSituation& situation = Situation(0x87);
    // The same message is sent twice in this test. The first time the offers stay empty; after a
    // successful Read it lists the advisor's situation.
    EXPECT_TRUE(Send(0x26d31ec1));
    EXPECT_TRUE(manager->GetOffers().empty()) << "a new city offers them as they are added";
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream({0, 2, 0, 0, 0, 0, 1}, false));
    ASSERT_TRUE(manager->Read(*in));
    EXPECT_TRUE(Send(0x26d31ec1));
    ASSERT_EQ(manager->GetOffers().size(), 1u);
    EXPECT_NE(OfferedOn(situation), nullptr);
    // The return value tells only whether a message was taken. This one is taken and leaves the
    // list at 1, while an unknown one is refused.
    EXPECT_TRUE(Send(0x8a09fa67)) << "all advice removed is taken and ignored";
    EXPECT_EQ(manager->GetOffers().size(), 1u);
    EXPECT_FALSE(Send(0x12345678));
}

namespace
{

// Gives every kind the source building group 0x5001.
class cSituationSourceScripts final : public cStandIn<cIVYRAutomataScriptSystem>
{
public:
    // The group is created by its member initialiser, which runs before this body even though the
    // member is declared further down.
    cSituationSourceScripts() { group->mSourceBuilding = 0x5001; }
    const cVYROccupantGroupMap& GetAutomataGroupMap() const override { return mGroups; }
    // The ID is not looked at, so even a kind that no manager drives has a source building. That
    // lets a test separate a missing building from a missing manager.
    cVYROccupantGroup* GetOccupantGroup(Uint32) const override { return group.get(); }
    cVYROccupantGroup* FindAutomataGroup(const char*) const override { return nullptr; }
    const cVYROccupantGroupMap& GetOccupantGroupMap() const override { return mGroups; }
    const cVYROccupantGroupIdMap& GetOccupantGroupIdMap() const override { return mIds; }
    const cVYROccupantGroupList& GetUnnumberedGroupList() const override { return mList; }
    cVYROccupantGroup* FindOccupantGroupById(Uint32) const override { return group.get(); }
    cVYROccupantGroup* FindOccupantGroup(const char*) const override { return nullptr; }
    cVYROccupantGroup* CreateOccupantGroup(const cPXString&, Uint32, bool) override
    {
        return nullptr;
    }
    Uint32 GetDriveCommandForKey(Uint32) const override { return kVYRNoDriveCommand; }
    const cVYRControllerTemplateMap& GetControllerTemplateMap() const override
    {
        return mTemplates;
    }
    cVYRAutomataControllerTemplate* CreateControllerTemplate(const cPXString&, Uint32) override
    {
        return nullptr;
    }
    cVYRAutomataControllerTemplate* FindControllerTemplate(const char*) const override
    {
        return nullptr;
    }
    const std::list<Uint32>& GetTrackedBuildingList() const override { return mTracked; }
    cKWRefPtr<cVYROccupantGroup> group{new cVYROccupantGroup()};

private:
    // Stay empty; they exist because the getters return references and so need an object to refer
    // to.
    cVYROccupantGroupMap mGroups;
    cVYROccupantGroupIdMap mIds;
    cVYROccupantGroupList mList;
    cVYRControllerTemplateMap mTemplates;
    std::list<Uint32> mTracked;
};

} // namespace

// A kind can be driven while one of its automata drives the city and may be taken, or where
// one can set out on a manager's network beside a building of its source kind; not while its
// only automaton is removing, nor from a source building of a kind that no manager drives.
TEST_F(CitySituationOffers, AKindCanBeDrivenWhileOneDrivesOrOneCanSetOutBesideItsSourceBuilding)
{
    EXPECT_FALSE(manager->CanDriveKinds({kSituationCarKind})) << "an empty city";
    cSituationAutomaton& car = Car(120.0f, 80.0f);
    EXPECT_TRUE(manager->CanDriveKinds({kSituationCarKind})) << "a car that drives";
    car.SetRemoving(true);
    EXPECT_FALSE(manager->CanDriveKinds({kSituationCarKind})) << "a car that is removing";

    cSituationSourceScripts scripts;
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    occupants->SetSize(1024.0f, 1024.0f);
    occupants->Init();
    city->scripts = &scripts;
    city->occupants = occupants.get();
    EXPECT_FALSE(manager->CanDriveKinds({kSituationCarKind})) << "no source building";
    // The building covers 200 to 216 on both axes and is placed at its middle, 208. Its group
    // 0x5001 is the source building that the scripts name for each kind.
    cKWRefPtr<cTestOccupant> building(new cTestOccupant(200.0f, 200.0f, 216.0f, 216.0f));
    building->SetPosition(208.0f, 0.0f, 208.0f);
    building->AddToGroup(0x5001);
    ASSERT_TRUE(occupants->InsertOccupant(building, 0));
    // The only car is still removing, so the answer now rests on the building alone.
    EXPECT_TRUE(manager->CanDriveKinds({kSituationCarKind})) << "a car can set out";
    // The scripts give this kind the same source building, so the refusal comes from the lack of a
    // manager for it.
    EXPECT_FALSE(manager->CanDriveKinds({0x4999})) << "a kind no manager drives";
    EXPECT_TRUE(manager->CanDriveKinds({0x4999, kSituationCarKind})) << "either kind";
    // Asking makes nothing.
    EXPECT_EQ(city->vehicles->automata.size(), 1u);
}

TEST_F(CitySituationOffers, AnAutomatonIsSpawnedAtASourceBuildingAndRemovedWhenItCannotStart)
{
    cSituationSourceScripts scripts;
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    occupants->SetSize(1024.0f, 1024.0f);
    occupants->Init();
    cKWRefPtr<cTestOccupant> building(new cTestOccupant(200.0f, 200.0f, 216.0f, 216.0f));
    building->SetPosition(208.0f, 0.0f, 208.0f);
    building->AddToGroup(0x5001);
    ASSERT_TRUE(occupants->InsertOccupant(building, 0));
    city->scripts = &scripts;
    city->occupants = occupants.get();
    city->vehicles->creates = true;

    cTestSituation& noTarget = Situation(0x88);
    noTarget.targets = {0x4999};
    // There is no car yet, so one is made at the building first; only then does the search for a
    // target fail, and the new car has to be dismissed again.
    EXPECT_FALSE(manager->ActivateSituation(0x88, false, 0));
    ASSERT_EQ(city->vehicles->automata.size(), 1u);
    EXPECT_TRUE(city->vehicles->automata[0]->dismissed);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionNotSetUp);

    Target(400.0f, 208.0f);
    Situation(0x89);
    EXPECT_TRUE(manager->ActivateSituation(0x89, false, 0));
    // The three are the dismissed car, the target and the newly spawned car, hence index 2.
    ASSERT_EQ(city->vehicles->automata.size(), 3u);
    cSituationAutomaton& spawned = *city->vehicles->automata[2];
    EXPECT_EQ(manager->GetMissionAutomaton(), &spawned);
    Float32 at[3];
    spawned.GetPosition(at);
    // Measured on the ground from the building's middle, leaving out the height. 64 is four cells
    // of 16.
    EXPECT_LE(std::hypot(at[0] - 208.0f, at[2] - 208.0f), 64.0f) << "near the source building";
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    manager->AbandonMission();

    // The managers are asked in the order vehicle, aircraft, pedestrian, watercraft.
    constexpr Uint32 kSharedKind = 0x4777;
    for (const auto& m : {city->vehicles, city->aircraft, city->pedestrians, city->boats})
    {
        m->groups.push_back(kSharedKind);
        // Each manager serves the shared kind, but the vehicle manager may not create. It is
        // passed over and the aircraft manager, next in turn, supplies the automaton, so the later
        // two must stay empty.
        m->creates = m != city->vehicles;
    }
    Situation(0x8b).sources = {kSharedKind};
    Target(420.0f, 208.0f);
    EXPECT_TRUE(manager->ActivateSituation(0x8b, false, 0));
    ASSERT_EQ(city->aircraft->automata.size(), 1u);
    EXPECT_EQ(manager->GetMissionAutomaton(), city->aircraft->automata[0].get());
    EXPECT_TRUE(city->pedestrians->automata.empty());
    EXPECT_TRUE(city->boats->automata.empty());
    manager->AbandonMission();
    // The building leaves and the occupant manager shuts down before the city's pointers are
    // cleared, all while the local objects still exist.
    occupants->RemoveOccupant(building, false, 0);
    occupants->Shutdown();
    city->scripts = nullptr;
    city->occupants = nullptr;
}

namespace
{

// The traffic simulator's road map: the listed cells reach a road.
class cSituationRoads final : public cStandIn<cTestTrafficSimulator>
{
public:
    // Takes cell indices, not world positions, and knows no degrees of access: a cell is either
    // listed or not.
    Uint8 GetRoadAccessAt(Sint32 x, Sint32 z) const override
    {
        return reached.count({x, z}) != 0 ? 1 : 0;
    }
    // This and the overrides after it give neutral answers, as these tests ask the simulator about
    // road access only.
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }
    std::set<std::pair<Sint32, Sint32>> reached;
};

// Targets that are buildings of one kind in the city's occupants, a road reaching cell
// (12, 12) and not cell (30, 12).
class CitySituationRoads : public CitySituationOffers
{
protected:
    static constexpr Uint32 kBuildingKind = 0x5020;
    // The base fixture is set up first and torn down last, so the city is there while the
    // occupants and roads are put into it and taken out again.
    void SetUp() override
    {
        CitySituationOffers::SetUp();
        occupants->SetSize(1024.0f, 1024.0f);
        occupants->Init();
        city->occupants = occupants.get();
        roads.reached = {{12, 12}};
        city->traffic = &roads;
    }
    // Takes out whatever Building added, then shuts the manager down and clears the city's
    // pointers, so the base teardown does not meet objects of this class.
    void TearDown() override
    {
        for (const auto& building : buildings)
            occupants->RemoveOccupant(building, false, 0);
        occupants->Shutdown();
        city->occupants = nullptr;
        city->traffic = nullptr;
        CitySituationOffers::TearDown();
    }
    // A building of the kind on cell (x, 12).
    cTestOccupant& Building(Sint32 x)
    {
        // Cells are 16 wide. Cell 12 gives 192 to 208 with the middle at 200, and since z is also
        // 192 to 208 the building lies in cell (12, 12). Cell 30 gives 480 to 496, away from the
        // road.
        const Float32 x0 = x * 16.0f;
        buildings.emplace_back(new cTestOccupant(x0, 192.0f, x0 + 16.0f, 208.0f));
        buildings.back()->SetPosition(x0 + 8.0f, 0.0f, 200.0f);
        buildings.back()->AddToGroup(kBuildingKind);
        EXPECT_TRUE(occupants->InsertOccupant(buildings.back(), 0));
        return *buildings.back();
    }
    cTestSituation& BuildingSituation(Uint32 id)
    {
        cTestSituation& situation = Situation(id);
        // Replaces whatever targets the situation had, so that only buildings of this kind count.
        situation.targets = {kBuildingKind};
        return situation;
    }
    void Insert(cSituationAutomaton& automaton)
    {
        cKWRefPtr<cKWMessage> inserted(new cKWMessage(kVYRMessageInsertOccupant));
        inserted->SetDataPointer(1, automaton.GetOccupant());
        manager->DoMessage(inserted);
    }
    // Combines the two signs of a car that goes: the flag on the automaton, set first, and then
    // the message with its occupant.
    void Remove(cSituationAutomaton& automaton)
    {
        automaton.SetRemoving(true);
        cKWRefPtr<cKWMessage> removed(new cKWMessage(kVYRMessageRemoveOccupant));
        removed->SetDataPointer(1, automaton.GetOccupant());
        manager->DoMessage(removed);
    }

    cKWRefPtr<cVYROccupantManager> occupants{new cVYROccupantManager()};
    cSituationRoads roads;
    std::vector<cKWRefPtr<cTestOccupant>> buildings;
};

} // namespace

// A mission driven on the roads is offered, and set up, only when a road reaches one of its
// targets; one that sends the player to no target, makes its own beside the car or is not
// driven on the roads does not ask.
TEST_F(CitySituationRoads, AMissionIsOfferedOnlyWhenARoadReachesItsTarget)
{
    manager->SetMaxOffers(1);
    cSituationAutomaton& car = Car();
    cSituationAutomaton& boat = city->boats->Add(kSituationBoatKind, 100.0f, 100.0f);
    struct sRow
    {
        const char* what;
        Sint32 condition;
        Uint32 flags;
        bool byBoat;
        bool byRoad;
        bool offered;
    };
    const sRow rows[] = {
        {"a building by the road", 1, 0, false, true, true},
        {"a building no road reaches", 1, 0, false, false, false},
        {"a building to destroy no road reaches", 3, 0, false, false, false},
        {"an escape, which has no target", 2, 0, false, false, true},
        {"a target the mission makes", 1, kVYRMissionCreateTarget, false, false, true},
        {"a boat's target", 1, 0, true, false, true},
    };
    Uint32 id = 0x90;
    for (const sRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Cell 12 is the one the road reaches and cell 30 is not, so byRoad decides the place and
        // nothing else.
        cTestOccupant& building = Building(row.byRoad ? 12 : 30);
        cTestSituation& situation = BuildingSituation(++id);
        situation.condition = row.condition;
        situation.flags = row.flags;
        if (row.byBoat)
            situation.sources = {kSituationBoatKind};
        Offer(situation);
        cSituationAutomaton& driven = row.byBoat ? boat : car;
        EXPECT_EQ(OfferedOn(situation), row.offered ? &driven : nullptr);
        // Left out for the escape and for the target the mission makes, where the building would
        // not be the current target. For the other rows selection has to agree with the offer:
        // both are granted or both refused.
        if (row.condition != 2 && row.flags == 0)
        {
            EXPECT_EQ(manager->SelectSituation(&situation, &driven, false), row.offered);
            EXPECT_EQ(manager->GetCurrentTarget(), row.offered ? &building : nullptr);
        }
        // The mission ends, the offer is withdrawn and the building is removed, in that order. The
        // limit is 1, so an offer left standing would block the next row. The building stays
        // referenced in buildings after its removal.
        manager->EndMission();
        EXPECT_TRUE(Send(0x8a09fa65, static_cast<cIVYRCitySituationAdvice*>(&situation)));
        occupants->RemoveOccupant(&building, false, 0);
    }
}

// Of the targets in reach the one chosen is one a road reaches: a car target off the roads,
// asked first, and a building no road reaches are passed over.
TEST_F(CitySituationRoads, TheTargetChosenIsOneARoadReaches)
{
    cSituationAutomaton& car = Car();
    cTestOccupant& byRoad = Building(12);
    Building(30);
    cTestSituation& situation = BuildingSituation(0x98);
    situation.targets = {kBuildingKind, kSituationTargetKind};
    // Position (488, 300) falls in cell (30, 18), which is not in the road map. The car target is
    // thus ruled out by its place and not by its kind.
    Target(488.0f, 300.0f);
    // Repeated because a single right choice could be chance if the pick varies from call to call.
    for (int pick = 0; pick < 8; ++pick)
    {
        ASSERT_TRUE(manager->SelectSituation(&situation, &car, false));
        EXPECT_EQ(manager->GetCurrentTarget(), &byRoad);
        manager->EndMission();
    }
}

// A mission whose targets lose their road keeps its offer until its car goes, and is then
// given no other car until a road reaches a target again.
TEST_F(CitySituationRoads, AnOfferWhoseTargetsLostTheirRoadIsNotPassedOn)
{
    manager->SetMaxOffers(1);
    cSituationAutomaton& first = Car(100.0f, 100.0f);
    cSituationAutomaton& second = Car(200.0f, 100.0f);
    Building(12);
    cTestSituation& situation = BuildingSituation(0x99);
    Offer(situation);
    cIVYRAutomaton* offered = OfferedOn(situation);
    ASSERT_TRUE(offered == &first || offered == &second);
    cSituationAutomaton& gone = offered == &first ? first : second;
    cSituationAutomaton& other = offered == &first ? second : first;

    // No message tells the manager of the lost road. It notices when the car's removal makes it
    // look for another.
    roads.reached.clear();
    Remove(gone);
    EXPECT_EQ(OfferedOn(situation), nullptr);
    EXPECT_EQ(manager->GetOfferCount(), 0u);
    // The other car is present and free, so only the unreached target can be the reason for the
    // refusal.
    EXPECT_FALSE(manager->SelectSituation(&situation, &other, false)) << "no target to send to";
    manager->EndMission();
    cSituationAutomaton& fresh = Car(300.0f, 100.0f);
    Insert(fresh);
    // Even a newly inserted car does not get the offer while no road reaches the target.
    EXPECT_EQ(OfferedOn(situation), nullptr);

    roads.reached = {{12, 12}};
    cSituationAutomaton& later = Car(400.0f, 100.0f);
    Insert(later);
    // The offer goes to the car whose insertion made the manager look again, although two others
    // were already standing free in the city.
    EXPECT_EQ(OfferedOn(situation), &later);
}
