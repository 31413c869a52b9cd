/*
 * Drives a sound manager from the main thread while the event service's timer works on the same
 * sounds. Events sent through the service lead the manager to request voices, which the creator
 * registered with the data source manager supplies. Each voice counts its own remaining life down
 * as it is asked whether it plays, so sounds end without audio hardware. The test then polls the
 * record count under the service's lock until no sound is left.
 */
#include "audio/cISndCreator.h"
#include "audio/cISndOutput.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndSound.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEventService.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWExemplar.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace
{
// A voice that plays for a few of the questions the manager asks on the timer thread.
class cThreadVoice : public cKWRefCountOf<cISndRegisters>, public cISndSound
{
public:
    cThreadVoice() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The class has two interface bases, so each cast picks the part that belongs to the
        // requested interface; storing plain this could give the caller the wrong one. An unknown
        // id returns false and leaves out unwritten.
        if (iid == kSndRegistersIID || iid == kKWUnknownIID)
            *out = static_cast<cISndRegisters*>(this);
        else if (iid == kSndSoundIID)
            *out = static_cast<cISndSound*>(this);
        else
            return false;
        // The reference taken here belongs to the caller, who must release it.
        AddRef();
        return true;
    }
    // Both interfaces share the one count of cKWRefCountOf, so a reference taken through either
    // keeps the whole voice alive.
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }

    bool SetRegister(Uint32 id, Uint32 value, bool) override
    {
        // Registers may be written on one thread and read on another, and inserting into a
        // std::map during a lookup is a data race, so both accessors take the lock.
        std::lock_guard guard(mLock);
        mRegisters[id] = Sint32(value);
        return true;
    }
    Sint32 GetRegister(Uint32 id) override
    {
        std::lock_guard guard(mLock);
        // The count test keeps a read from inserting: an id that was never set gives 0 and adds no
        // entry.
        return mRegisters.count(id) ? mRegisters[id] : 0;
    }
    void ClearRegister(Uint32, bool) override {}
    bool HasRegister(Uint32) override { return false; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return false; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }

    bool Init() override { return true; }
    bool Close() override { return true; }
    bool PlayWithParameters(Uint32, Uint32, Uint32, Uint32) override
    {
        // Gives the voice its life of three questions. Play does not set this, so a voice started
        // that way reports itself as ended.
        mLeft = 3;
        return true;
    }
    bool Play(Uint32, bool, Uint32) override { return true; }
    // Each question uses up one unit: from 3, the answers are true (2 left), true (1 left) and
    // false (0 left). After that the first test fails and the counter is not lowered further.
    // Asking therefore changes the state, and an additional caller shortens the sound.
    bool IsPlaying() override { return mLeft > 0 && --mLeft > 0; }
    bool Stop() override
    {
        mLeft = 0;
        return true;
    }
    bool StopNow() override { return Stop(); }
    bool StopAllVoices() override { return Stop(); }
    Uint32 CountVoiceSlots() override { return 0; }
    Uint32 GetSoundId() override { return 0; }
    void SetSoundId(Uint32) override {}
    bool Prepare() override { return true; }
    bool Unload() override { return true; }
    bool IsLoaded() override { return true; }
    bool Pause(bool) override { return true; }
    bool Resume() override { return true; }
    bool IsPaused() override { return false; }
    Uint32 GetVolume() override { return 1024; }
    bool SetVolume(Uint32) override { return true; }
    bool Fade(Uint32, Uint32, Uint32, bool) override { return true; }
    bool IsFading() override { return false; }
    Sint32 GetPan() override { return 512; }
    bool SetPan(Sint32) override { return true; }
    Uint32 GetFrequency() override { return 22050; }
    bool SetFrequency(Uint32) override { return true; }
    Uint32 GetBaseFrequency() override { return 22050; }
    bool SetTwoArguments(Uint32, Uint32) override { return true; }
    bool SetReverbMix(Uint32) override { return true; }
    Sint32 GetPriority() override { return 0; }
    void SetPriority(Sint32) override {}
    void SetName(const cIKWString&) override {}
    bool GetName(cIKWString&) override { return false; }
    bool SetFileRange(const char*, Uint32, Uint32) override { return false; }
    bool SetFile(const cIKWString&, Uint32) override { return false; }

private:
    std::mutex mLock;
    std::map<Uint32, Sint32> mRegisters;
    // Atomic because it is read and changed outside mLock, possibly by both threads.
    std::atomic<int> mLeft{0};
};

class cThreadCreator : public cKWRefCountOf<cISndCreator>
{
public:
    cThreadCreator() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool CreateSound(Uint32, Uint32, Uint32, Uint32 iid, void** out) override
    {
        // The local pointer holds the voice during the query. On success the caller's own
        // reference keeps it alive after this returns; for an unsupported iid the local one is the
        // last and the call reports false.
        cKWRefPtr<cThreadVoice> voice(new cThreadVoice());
        return voice->QueryInterface(iid, out);
    }
};

class cThreadOutput : public cKWRefCountOf<cISndOutput>
{
public:
    cThreadOutput() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    bool ApplyMasterVolume(Uint32) override { return true; }
    Uint32 GetMasterVolume() override { return 1024; }
    bool SetOutputFlag(Uint32) override { return true; }
    bool MarkOutput() override { return true; }
    bool GetOutputFlag() override { return false; }
};
} // namespace

// Clicks sent and posted from the main thread, focus changes and tuning re-reads meet the
// service's timer thread, which steps the manager's clock and forgets the sounds that ended:
// every one of them is gone once the timer has run on.
TEST(AudioSoundManagerThreads, MainThreadEventsAndTimerUpdatesTakeTheServicesLock)
{
    cKWFrameWork frameWork;
    // Installed before any service is created, and cleared at the end because frameWork is a local
    // whose address must not outlive the test.
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(new cKWCallbackServer()));
    cKWRefPtr<cSndEventService> service(new cSndEventService());
    ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(service.get())));
    cKWRefPtr<cSndDataSourceManager> support(new cSndDataSourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(support.get()));
    // All three services are added before Init; the output and the creator are attached to them
    // afterwards.
    ASSERT_TRUE(frameWork.Init(nullptr));
    cKWRefPtr<cThreadOutput> output(new cThreadOutput());
    service->AddOutput(output.get());
    cKWRefPtr<cThreadCreator> creator(new cThreadCreator());
    support->AddSoundCreator(creator.get());

    cKWRefPtr<cVYRAudioSoundManager> sounds(new cVYRAudioSoundManager());
    ASSERT_TRUE(sounds->Init());
    cKWRefPtr<cKWMessage> retune = KWCreateMessage(kKWMessageExemplarChanged);
    // With at least 200 microseconds of sleep per round, the 200 rounds spread over 40
    // milliseconds or more, leaving room for timer steps between events.
    for (Uint32 i = 0; i < 200; ++i)
    {
        // Interface sounds cycle through ids 0x100 to 0x106 and the posted ones through 0x200 to
        // 0x204, so the same pair returns after 35 rounds and ids repeat while earlier sounds may
        // still be known.
        service->SendEventData(kSndEventPlayInterfaceSound, 0x100 + i % 7, 0, 0, 0);
        service->PostEventData(kSndEventStartSound, 0x200 + i % 5, 0, 0, 0);
        // Happens in rounds 0, 50, 100 and 150. Focus is lost and regained at once, so later
        // rounds run with focus, and the same message object is delivered each time.
        if (i % 50 == 0)
        {
            sounds->SetAppFocus(false);
            sounds->SetAppFocus(true);
            sounds->DoMessage(retune.get());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // An upper limit, not a fixed wait: the loop ends at the first empty count. The steady clock
    // keeps it unaffected by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool quiet = false;
    while (!quiet && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Taken only after the sleep and released at the end of each pass, so the timer thread can
        // get the lock while this thread waits. The count is read under it because the timer
        // removes records.
        cPXCriticalSectionLock hold(*service->GetLock());
        quiet = sounds->GetRecordCount() == 0;
    }
    EXPECT_TRUE(quiet) << "the ended sounds were forgotten";

    // The manager is shut down and released while the service and the framework still exist; the
    // output is detached next, and the framework goes last.
    sounds->Shutdown();
    sounds.Reset();
    service->RemoveOutput(output.get());
    frameWork.Shutdown();
    KWSetFrameWork(nullptr);
}
