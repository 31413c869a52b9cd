#include "audio/cISndEventService.h"
#include "audio/engine/cSndEventMessage.h"
#include "framework/cKWMessageServer.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "util/cPXString.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// The answer steers dispatch: false lets the next handler be asked, true ends the walk.
cKWRefPtr<cSndHandlerStandIn> MakeHandler(tSndJournal& journal, const char* name, bool answer)
{
    return cKWRefPtr<cSndHandlerStandIn>(new cSndHandlerStandIn(journal, name, answer));
}
} // namespace

// Goes through three states in turn: made, started and shut down. Update is accepted in the middle
// one alone.
TEST_F(SndEventTest, StartsWithThePartsValuesAndEnablesSoundOnlyWhenItsTimerStarts)
{
    EXPECT_TRUE(mpService->Is3DEnabled());
    EXPECT_FALSE(mpService->IsSoundEnabled());
    EXPECT_EQ(mpService->GetMasterVolume(), 1024u);
    EXPECT_EQ(mpService->GetUpdateTimerSetting(), 0u);
    EXPECT_FALSE(mpService->Update(20)) << "no update before Init";
    float front[3];
    float top[3];
    mpService->GetOrientation(front[0], front[1], front[2], top[0], top[1], top[2]);
    EXPECT_EQ(front[1], 1.0f);
    // With front[1] checked on its own, the sum covers the five components expected to start at 0.
    EXPECT_EQ(front[0] + front[2] + top[0] + top[1] + top[2], 0.0f);
    float rolloff = 0;
    mpService->GetRolloffFactor(rolloff);
    EXPECT_EQ(rolloff, 1.0f);

    StartService();
    EXPECT_TRUE(mpService->IsSoundEnabled());
    EXPECT_TRUE(mpTimer->IsArmed());
    EXPECT_EQ(mpTimer->period, 20u);
    // The setting is a value of its own, apart from the armed period of 20, and it reads 0 until
    // the service starts.
    EXPECT_EQ(mpService->GetUpdateTimerSetting(), 4u);
    EXPECT_TRUE(mpService->Update(20));

    mpService->Shutdown();
    EXPECT_FALSE(mpService->IsSoundEnabled());
    EXPECT_FALSE(mpTimer->IsArmed());
    EXPECT_FALSE(mpService->Update(20)) << "no update after Shutdown";
}

// A real server's Unregister waits for a call under way, and that call may be waiting for the
// service lock in Update: the service must not hold it while it stops its timer.
TEST_F(SndEventTest, ShutdownStopsItsTimerWithoutHoldingTheServiceLock)
{
    StartService();
    // Differs from the expected 0, so the test also fails if the timer is never unregistered and
    // the callback never runs.
    Sint32 heldWhileStopping = -1;
    mpTimer->onUnregister = [&] { heldWhileStopping = mpService->GetLock()->GetLockCount(); };
    mpService->Shutdown();
    // The callback refers to a local of this test while the timer belongs to the fixture, so it is
    // cleared before that local goes away.
    mpTimer->onUnregister = nullptr;
    EXPECT_EQ(heldWhileStopping, 0);
}

TEST_F(SndEventTest, WithoutACallbackServerSoundStaysOff)
{
    cKWRefPtr<cSndEventService> lone(new cSndEventService());
    // Taken out before Init, so the service finds no callback server there. Init still succeeds
    // and posting still answers true, but sound stays disabled and Update refuses.
    mFrameWork.RemoveSystemService(mpTimer);
    mpTimer = nullptr;
    EXPECT_TRUE(lone->Init());
    EXPECT_FALSE(lone->IsSoundEnabled());
    EXPECT_TRUE(lone->PostEventData(1, 2, 0, 0, 0));
    EXPECT_FALSE(lone->Update(20));
    lone->Shutdown();
}

TEST_F(SndEventTest, AnswersExactlyItsInterfaces)
{
    struct sCase
    {
        Uint32 iid;
        bool answered;
    };
    // Several ids differ in their first digit alone: 0x106077d2 and 0x406077d2 are answered while
    // 0x206077d2 is not, so the whole id has to be compared.
    const sCase cases[] = {{1, true},          {0x106077d2, true},  {0x287fb697, true},
                           {0x452294aa, true}, {0x406077d2, true},  {0x5b30e7b3, true},
                           {0xab79e31c, true}, {0x206077d2, false}, {0xc9d25f29, false},
                           {0x5b523ba4, false}};
    for (const sCase& c : cases)
    {
        void* out = nullptr;
        EXPECT_EQ(mpService->QueryInterface(c.iid, &out), c.answered) << std::hex << c.iid;
        // An answered query hands out a counted reference that must be given back; after a refused
        // one the pointer is still null.
        if (out)
            static_cast<cIKWUnknown*>(out)->Release();
    }
}

TEST_F(SndEventTest, EventsCarryTheirIdWordsAndOnlyTheFirstObject)
{
    cISndEventMessage* raw = nullptr;
    ASSERT_TRUE(
        mpService->CreateEvent(7, kSndEventMessageIID, reinterpret_cast<void**>(&raw), 1, 2, 3, 4));
    cKWRefPtr<cISndEventMessage> event;
    // Attach takes over the reference CreateEvent handed out without adding another, so the smart
    // pointer gives it back at the end of the test.
    event.Attach(raw);
    EXPECT_TRUE(event->HasEventID());
    EXPECT_EQ(event->GetEventID(), 7u);
    cIKWMessage* message = event->GetMessage();
    EXPECT_EQ(message->GetType(), kSndEventMsgTypeStd);
    // The words were passed as 1, 2, 3, 4, so the word at index 4 reads 4.
    EXPECT_EQ(message->GetData(4), 4u);

    cKWRefPtr<cSndHandlerStandIn> object = MakeHandler(mJournal, "object", false);
    // The same object goes into three slots with three outcomes: slot 1 is kept and reported, slot
    // 2 is kept although HasObject denies it, and slot 3 is not kept at all.
    message->SetObject(1, object.get());
    message->SetObject(2, object.get());
    message->SetObject(3, object.get());
    EXPECT_TRUE(message->HasObject(1));
    EXPECT_FALSE(message->HasObject(2)) << "kept but not reported";
    EXPECT_EQ(message->GetObject(2), static_cast<cIKWUnknown*>(object.get()));
    EXPECT_FALSE(message->HasObject(3));
    EXPECT_EQ(message->GetObject(3), nullptr);
    EXPECT_EQ(message->GetDataPointer(1), nullptr) << "the second form of a word is not kept";

    void* back = nullptr;
    ASSERT_TRUE(message->QueryInterface(kSndEventMessageIID, &back));
    EXPECT_EQ(back, event.get());
    // Gives back the reference added by the query on the inner message, which led to the same
    // event; the smart pointer still holds its own.
    event->Release();

    cISndEventMessage* empty = nullptr;
    ASSERT_TRUE(mpService->CreateEmptyEvent(kSndEventMessageIID, reinterpret_cast<void**>(&empty)));
    EXPECT_FALSE(empty->HasEventID());
    empty->Release();
}

TEST_F(SndEventTest, DispatchAsksFromTheFrontAndDefersListChangesToItsEnd)
{
    cKWRefPtr<cSndHandlerStandIn> first = MakeHandler(mJournal, "first", false);
    cKWRefPtr<cSndHandlerStandIn> second = MakeHandler(mJournal, "second", true);
    cKWRefPtr<cSndHandlerStandIn> late = MakeHandler(mJournal, "late", true);
    cKWRefPtr<cSndHandlerStandIn> kept = MakeHandler(mJournal, "kept", false);
    mpService->AddEventHandler(second.get());
    mpService->AddEventHandler(first.get()); // newest first
    cKWRefPtr<cSndHandlerStandIn> deferred = MakeHandler(mJournal, "deferred", false);
    // Runs while first is being asked, so all three calls reach the service in the middle of a
    // dispatch. As first answers false, the walk then goes on to second.
    first->action = [&]
    {
        mpService->AddEventHandler(late.get());
        mpService->RemoveEventHandler(second.get());
        mpService->DeferRelease(deferred.get());
    };
    // DeferRelease has to be neutral for the caller: once the dispatch is over the count is back
    // at this value and the test's own reference is intact.
    const Uint32 heldBefore = deferred->GetRefCount();

    EXPECT_TRUE(mpService->SendEventData(5, 50, 0, 0, 0));
    EXPECT_THAT(mJournal, ElementsAre("first:5/50", "second:5/50"))
        << "the removed handler is still asked in that dispatch, the added one is not";
    EXPECT_EQ(deferred->GetRefCount(), heldBefore) << "deferred releases end with the dispatch";

    // Has to be cleared before the later sends: first is asked again for event 8, and its action
    // would add late to the list once more.
    first->action = nullptr;
    mJournal.clear();
    EXPECT_TRUE(mpService->SendEventData(6, 60, 0, 0, 0));
    // The deferred changes are in force now. late was added last and so stands in front, and its
    // true ends the dispatch before first is asked.
    EXPECT_THAT(mJournal, ElementsAre("late:6/60"));

    mJournal.clear();
    mpService->RemoveEventHandler(late.get());
    EXPECT_FALSE(mpService->SendEventWithObject(8, kept.get()));
    // With late removed, first is the one handler left, and its false becomes the result of the
    // send. An event sent with an object carries no data words, so the first word shows as 0.
    EXPECT_THAT(mJournal, ElementsAre("first:8/0"));
}

TEST_F(SndEventTest, PostedEventsWaitForUpdateAndNeedAnOutput)
{
    cKWRefPtr<cSndHandlerStandIn> handler = MakeHandler(mJournal, "handler", true);
    mpService->AddEventHandler(handler.get());
    // The true result says nothing about delivery: event 1 does not reach the journal even after
    // the service has started.
    EXPECT_TRUE(mpService->PostEventData(1, 11, 0, 0, 0)) << "dropped before Init";
    StartService();
    EXPECT_TRUE(mpService->PostEventData(2, 22, 0, 0, 0));
    EXPECT_TRUE(mJournal.empty()) << "posting does not dispatch";
    ASSERT_TRUE(mpService->Update(20));
    EXPECT_TRUE(mJournal.empty()) << "with no output the event is drained and dropped";

    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());
    mpService->AddOutput(output.get());
    // Adding the same output a second time leaves a single entry.
    EXPECT_EQ(mpService->GetOutputCount(), 1u);
    EXPECT_TRUE(mpService->PostEventData(3, 33, 0, 0, 0));
    EXPECT_TRUE(mpService->PostEventWithObject(4, handler.get()));
    ASSERT_TRUE(mpService->Update(20));
    // One Update drains both events, in the order they were posted.
    EXPECT_THAT(mJournal, ElementsAre("handler:3/33", "handler:4/0"));

    // DoMessage takes only sound events.
    cISndEventMessage* event = nullptr;
    ASSERT_TRUE(mpService->CreateEvent(9, kSndEventMessageIID, reinterpret_cast<void**>(&event), 0,
                                       0, 0, 0));
    cIKWMessage* message = event->GetMessage();
    // Nothing but the type changes between the two calls, so the type alone decides whether the
    // message is refused or dispatched.
    message->SetType(0x1234);
    EXPECT_FALSE(mpService->DoMessage(message));
    message->SetType(kSndEventMsgTypeStd);
    EXPECT_TRUE(mpService->DoMessage(message));
    event->Release();
}

TEST_F(SndEventTest, UpdateStepsFastClientsEveryCallAndSlowOnesPast250Ms)
{
    StartService();
    cKWRefPtr<cSndClientStandIn> fast(new cSndClientStandIn(mJournal, "fast"));
    cKWRefPtr<cSndClientStandIn> slow(new cSndClientStandIn(mJournal, "slow"));
    cKWRefPtr<cSndClientStandIn> added(new cSndClientStandIn(mJournal, "added"));
    mpService->AddUpdateClient(fast.get(), 20);
    mpService->AddUpdateClient(slow.get(), 100); // only 20 is fast
    // Changes the fast list while it is being walked. The client may remove itself here because
    // the test's own pointer keeps it alive.
    fast->action = [&]
    {
        mpService->AddUpdateClient(added.get(), 20);
        mpService->RemoveUpdateClient(fast.get());
    };

    mClock.AdvanceMilliseconds(100);
    ASSERT_TRUE(mpService->Update(20));
    EXPECT_THAT(mJournal, ElementsAre("fast@20")) << "the slow list waits for 250 ms";

    mJournal.clear();
    // The clock is now 100 + 200 = 300 ms past the start, more than 250, so the slow list is
    // stepped too. Clients receive the argument of Update, here 30, and not the time measured by
    // the clock.
    mClock.AdvanceMilliseconds(200);
    ASSERT_TRUE(mpService->Update(30));
    EXPECT_THAT(mJournal, ElementsAre("added@30", "slow@30"))
        << "changes made during a walk are applied after it";

    mJournal.clear();
    mClock.AdvanceMilliseconds(100);
    ASSERT_TRUE(mpService->Update(40));
    // Just 100 ms have passed since the last slow step. Measured from the start it would be 400
    // ms, and slow would be stepped again.
    EXPECT_THAT(mJournal, ElementsAre("added@40")) << "the slow timer restarted";

    mJournal.clear();
    mpService->ClearActive();
    // While inactive, Update still succeeds but steps no client. The 300 ms that pass meanwhile
    // still count, so the first Update after SetActive steps the slow list without a further clock
    // advance.
    mClock.AdvanceMilliseconds(300);
    ASSERT_TRUE(mpService->Update(20));
    EXPECT_TRUE(mJournal.empty());
    mpService->SetActive();
    ASSERT_TRUE(mpService->Update(20));
    EXPECT_THAT(mJournal, ElementsAre("added@20", "slow@20"));
}

TEST_F(SndEventTest, TheCallbackStepsByTheFrameTimerAndNeverBackwards)
{
    StartService();
    cKWRefPtr<cSndClientStandIn> fast(new cSndClientStandIn(mJournal, "fast"));
    mpService->AddUpdateClient(fast.get(), 20);
    mClock.AdvanceMilliseconds(25);
    // The step passed to clients is the time measured since the previous one, 25 and then 15 ms,
    // and not the armed period of 20.
    mpTimer->Fire();
    mClock.AdvanceMilliseconds(15);
    mpTimer->Fire();
    EXPECT_THAT(mJournal, ElementsAre("fast@25", "fast@15"));

    // The function remembers the time of its last call. 400 after 1000 gives 0, where a plain
    // unsigned difference would wrap to 4294966696, yet 400 still becomes the new base: 420 then
    // gives 20, while a base left at 1000 would give 0 again.
    SndEventUpdateElapsed(1000);
    EXPECT_EQ(SndEventUpdateElapsed(400), 0u) << "a clock that went back gives 0";
    EXPECT_EQ(SndEventUpdateElapsed(420), 20u);
}

TEST_F(SndEventTest, ExtensionsAreNormalisedBeforeUse)
{
    struct sCase
    {
        const char* stored;
        const char* asked;
        bool found;
    };
    // Stored and asked texts are normalised alike: blanks and tabs around them go, then one
    // leading dot, and case is ignored. So "..xa" becomes ".xa", which does not match "xa".
    const sCase cases[] = {
        {".MP3", "mp3", true},
        {"  wav\t", ".WAV", true},
        {"..xa", "xa", false}, // only one dot is dropped
        {"ogg", "og", false},
    };
    for (const sCase& c : cases)
    {
        // A new service for each case keeps an extension stored by one row from answering for
        // another.
        cKWRefPtr<cSndEventService> service(new cSndEventService());
        EXPECT_TRUE(service->SetDataSourceClassForExtension(cPXString(c.stored), 0xbb7051f5));
        Uint32 classId = 0;
        EXPECT_EQ(service->GetDataSourceClassForExtension(cPXString(c.asked), classId), c.found)
            << c.stored << " / " << c.asked;
        EXPECT_EQ(classId, c.found ? 0xbb7051f5u : 0u);
    }
    // Trimming leaves "." and dropping the dot leaves nothing; an empty extension is refused.
    EXPECT_FALSE(mpService->SetDataSourceClassForExtension(cPXString(" . "), 1));
    EXPECT_FALSE(mpService->SetDataSourceClassForExtension(cPXString("."), 1));

    mpService->SetDataSourceClassForExtension(cPXString("wav"), 3);
    mpService->SetDataSourceClassForExtension(cPXString("mp3"), 2);
    // Normalises to the same key as "mp3", so class 2 is replaced by 1 and the count stays at 2.
    mpService->SetDataSourceClassForExtension(cPXString("MP3"), 1);
    EXPECT_EQ(mpService->GetExtensionCount(), 2u);
    Uint32 classId = 0;
    EXPECT_TRUE(mpService->GetExtensionClassAt(0, classId));
    EXPECT_EQ(classId, 1u) << "ascending text order, replaced";
    // Two entries have the indices 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(mpService->GetExtensionClassAt(2, classId));
    cPXString extension("mp3");
    // The string is both the place to continue from and the result: "mp3" is overwritten with
    // "wav", and the next call starts from "wav", finds nothing after it and answers false.
    EXPECT_TRUE(mpService->GetExtensionAfter(1, extension));
    EXPECT_STREQ(extension.c_str(), "wav");
    EXPECT_FALSE(mpService->GetExtensionAfter(1, extension));
}

TEST_F(SndEventTest, SoundsAreFoundByTagAndStoppedAmongTheUpdateClients)
{
    cKWRefPtr<cSndClientStandIn> fastMatch(new cSndClientStandIn(mJournal, "fast", 9));
    cKWRefPtr<cSndClientStandIn> slowMatch(new cSndClientStandIn(mJournal, "slow", 9));
    cKWRefPtr<cSndClientStandIn> other(new cSndClientStandIn(mJournal, "other", 3));
    // Has the matching tag and joins the update list, but is made with false as its last argument
    // and leaves no stop line below.
    cKWRefPtr<cSndClientStandIn> silent(new cSndClientStandIn(mJournal, "silent", 9, false));
    EXPECT_FALSE(mpService->HasSoundWithTag(9)) << "only current clients are found";
    mpService->AddUpdateClient(silent.get(), 20);
    mpService->AddUpdateClient(fastMatch.get(), 20);
    // Any period other than 20 puts a client on the slow list, so other and slowMatch are slow
    // clients.
    mpService->AddUpdateClient(other.get(), 250);
    mpService->AddUpdateClient(slowMatch.get(), 250);

    void* found = nullptr;
    ASSERT_TRUE(mpService->FindSoundByTag(9, kSndUpdatableIID, &found));
    EXPECT_EQ(found, static_cast<cISndUpdatable*>(slowMatch.get())) << "the slow list wins";
    // The lookup hands out a reference of its own, which the caller has to release.
    static_cast<cISndUpdatable*>(found)->Release();
    EXPECT_TRUE(mpService->HasSoundWithTag(3));
    EXPECT_FALSE(mpService->HasSoundWithTag(4));

    mpService->StopAllSounds();
    // Stopping walks the fast list before the slow one, each in the order of adding, while the
    // lookup above prefers the slow list.
    EXPECT_THAT(mJournal, ElementsAre("fast stop", "other stop", "slow stop"));
}

TEST_F(SndEventTest, ListenerValuesAreStoredAndForwardedToOutputs)
{
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());
    EXPECT_TRUE(mpService->GetListener()->SetPosition(1, 2, 3));
    mpService->GetListener()->CommitDeferred();
    // The argument is not a volume: the output receives the stored 1024 although 0 is passed.
    EXPECT_TRUE(mpService->RefreshMasterVolume(0));
    EXPECT_THAT(mJournal, ElementsAre("position 1,2,3", "commit", "volume 1024"));

    float x = 0, y = 0, z = 0;
    mpService->GetListener()->GetPosition(x, y, z);
    EXPECT_EQ(y, 2.0f);
    cISndListenerProps* props = mpService->GetListener()->GetProps();
    EXPECT_TRUE(props->SetVelocity(4, 5, 6)) << "no output answers the properties";
    float all[12];
    props->GetAll(all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7], all[8], all[9],
                  all[10], all[11]);
    // Position fills indices 0 to 2, velocity 3 to 5, and the front vector starts at 6. So all[2]
    // is the 3 set as position z, all[5] the 6 set as velocity z, and all[7] the starting front
    // value of 1.
    EXPECT_EQ(all[2], 3.0f);
    EXPECT_EQ(all[5], 6.0f);
    EXPECT_EQ(all[7], 1.0f);

    void* raw = nullptr;
    ASSERT_TRUE(mpService->QueryInterface(kSndOutputControlIID, &raw));
    auto* control = static_cast<cISndOutputControl*>(raw);
    EXPECT_TRUE(control->Control(1, 0.5f, 2, 3, 4)) << "true when no output answers";
    EXPECT_TRUE(control->ControlAll(1, 2, 3, 4));
    control->Release();

    EXPECT_TRUE(mpService->RemoveOutput(output.get()));
    EXPECT_FALSE(mpService->RemoveOutput(output.get()));
}

TEST_F(SndEventTest, ShutdownStopsSoundsAndEmptiesEverything)
{
    StartService();
    cKWRefPtr<cSndClientStandIn> sound(new cSndClientStandIn(mJournal, "sound"));
    cKWRefPtr<cSndHandlerStandIn> handler = MakeHandler(mJournal, "handler", true);
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddUpdateClient(sound.get(), 250);
    mpService->AddEventHandler(handler.get());
    mpService->AddOutput(output.get());
    mpService->SetDataSourceClassForExtension(cPXString("wav"), 1);
    // Read after AddUpdateClient so that it includes the service's reference, the one that
    // Shutdown has to drop.
    const Uint32 soundRefs = sound->GetRefCount();

    EXPECT_TRUE(mpService->Shutdown());
    EXPECT_THAT(mJournal, ElementsAre("sound stop"));
    EXPECT_EQ(sound->GetRefCount(), soundRefs - 1);
    EXPECT_EQ(mpService->GetOutputCount(), 0u);
    EXPECT_EQ(mpService->GetExtensionCount(), 0u);
    EXPECT_FALSE(mpService->SendEventData(1, 0, 0, 0, 0)) << "no handler left";
    // The client list is already empty, yet the call answers true, so a client may still
    // unregister after Shutdown.
    EXPECT_TRUE(mpService->RemoveUpdateClient(sound.get())) << "ignored while shutting down";
}

TEST_F(SndEventTest, SoundEventsSentThroughTheMessageServerReachTheHandlers)
{
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    // The message server has to be in the framework before StartService, so that the service can
    // find it and register for sound events.
    ASSERT_TRUE(mFrameWork.AddSystemService(messages.get()));
    messages->Init();
    StartService();
    cKWRefPtr<cSndHandlerStandIn> handler = MakeHandler(mJournal, "handler", true);
    mpService->AddEventHandler(handler.get());
    cKWRefPtr<cSndOutputStandIn> output(new cSndOutputStandIn(mJournal));
    mpService->AddOutput(output.get());

    cISndEventMessage* event = nullptr;
    ASSERT_TRUE(mpService->CreateEvent(12, kSndEventMessageIID, reinterpret_cast<void**>(&event),
                                       120, 0, 0, 0));
    EXPECT_TRUE(messages->Send(event->GetMessage()));
    event->Release();
    // No Update came in between: an event sent through the server is dispatched at once, unlike a
    // posted one.
    EXPECT_THAT(mJournal, ElementsAre("handler:12/120"));

    mpService->Shutdown();
    mJournal.clear();
    cISndEventMessage* late = nullptr;
    // Events can still be created after Shutdown, so there is a real message to send to the
    // server.
    ASSERT_TRUE(mpService->CreateEvent(13, kSndEventMessageIID, reinterpret_cast<void**>(&late), 0,
                                       0, 0, 0));
    messages->Send(late->GetMessage());
    late->Release();
    EXPECT_TRUE(mJournal.empty()) << "the service left the message server";
    messages->Shutdown();
    // The framework belongs to the fixture and outlives this test body, so the local server is
    // taken out again.
    mFrameWork.RemoveSystemService(messages.get());
}

TEST_F(SndEventTest, TakesTheDataFolderOfTheFileSystemUnlessOneWasSet)
{
    // Construction order matters here: early and the fixture's service are made before the file
    // system service is registered, made comes after it.
    cKWRefPtr<cSndEventService> early(new cSndEventService());
    cKWRefPtr<cFakeFileSystemService> files(new cFakeFileSystemService());
    files->dataDirectory = "/games/data/";
    ASSERT_TRUE(mFrameWork.AddSystemService(files.get()));
    EXPECT_TRUE(early->Init());
    EXPECT_STREQ(early->GetDataDirectory()->ToChar(), "/games/data/") << "from Init";
    early->Shutdown();
    cKWRefPtr<cSndEventService> made(new cSndEventService());
    EXPECT_STREQ(made->GetDataDirectory()->ToChar(), "/games/data/") << "from construction";

    EXPECT_STREQ(mpService->GetDataDirectory()->ToChar(), "") << "made before the service came";
    mpService->SetDataDirectory(cPXString("/mine/"));
    StartService();
    // StartService runs with the file system service present, yet it keeps the folder that was set
    // by hand.
    EXPECT_STREQ(mpService->GetDataDirectory()->ToChar(), "/mine/");
    mFrameWork.RemoveSystemService(files.get());
}
