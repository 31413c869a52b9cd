/*
 * Brings game audio up and down and gives out sound handles. The constructor registers the
 * classes, OnStart hooks the director into the framework and starts the engine's directors, and
 * the framework hooks then fill and empty a fixed set of slots. Objects are created first and
 * initialised afterwards in a separate order, which shutdown runs backwards. The free functions at
 * the end reach the sound manager through its slot and post sounds to the event service under
 * handles from one atomic counter.
 */
#include "audio/game/cVYRAudioCOMDirector.h"

#include "audio/ambience/cVYRAudioAmbienceManager.h"
#include "audio/ambience/cVYRAudioFilters.h"
#include "audio/cISndEventService.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineConfig.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "audio/engine/grid/cSndGridCOMDirector.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioEventHandlerDisasterFire.h"
#include "audio/game/cVYRAudioListener.h"
#include "audio/game/cVYRAudioScapeManager.h"
#include "audio/game/cVYRAudioSemManager.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "audio/radio/cPXRadio.h"
#include "audio/radio/cPXRadioStation.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWResourceText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cIPXFile.h"

#include <atomic>

namespace
{
constexpr Uint32 kAudioConfigGroup = 0x8a5971c5;
constexpr Uint32 kAudioConfigInstance = 0xea8a1115;

// What each slot is created from: class id and interface, in slot order.
struct sAudioSlot
{
    Uint32 classId;
    Uint32 iid;
};
// Indexed by eSlot, so the rows must keep the order of that enum. The interface id also fixes
// which pointer a slot holds, and the casts below and in the start-up hook depend on it.
constexpr sAudioSlot kAudioSlots[cVYRAudioCOMDirector::kSlotCount] = {
    {kVYRAudioEventHandlerClassID, kSndEventHandlerIID},
    {kVYRAudioEventHandlerDisasterFireClassID, 0xbb523bb2},
    {0x6a12f51c, 0x6a12f51c}, // ambience manager
    {kVYRAudioSemManagerClassID, kVYRAudioSemManagerIID},
    {kVYRAudioSoundManagerClassID, kVYRAudioSoundManagerIID},
    {kVYRAudioListenerClassID, kVYRAudioListenerIID},
    {kVYRAudioScapeManagerClassID, kVYRAudioScapeManagerIID},
};
// The order the start-up hook creates them in.
constexpr cVYRAudioCOMDirector::eSlot kAudioCreationOrder[] = {
    cVYRAudioCOMDirector::kSemManagerSlot,      cVYRAudioCOMDirector::kScapeManagerSlot,
    cVYRAudioCOMDirector::kEventHandlerSlot,    cVYRAudioCOMDirector::kDisasterFireSlot,
    cVYRAudioCOMDirector::kAmbienceManagerSlot, cVYRAudioCOMDirector::kSoundManagerSlot,
    cVYRAudioCOMDirector::kListenerSlot,
};

// Holds the next handle to give out; 0 stands for 1.
std::atomic<Uint32> gAudioHandleCounter{0};

// The slot's object as the sound manager, which the slot holds in its own interface.
cVYRAudioSoundManager* AudioSoundManagerOf(cIKWUnknown* held)
{
    // The way down must pass through the same base the pointer came from, so that static_cast
    // finds the start of the whole object.
    return static_cast<cVYRAudioSoundManager*>(static_cast<cISndEventHandler*>(held));
}

cVYRAudioListener* AudioListenerOf(cIKWUnknown* held)
{
    return static_cast<cVYRAudioListener*>(static_cast<cIKWMessageTarget*>(held));
}

// Starts or stops an event handler through its life-cycle interface. A refused query is no
// failure.
bool AudioHandlerCall(cIKWUnknown* held, bool start)
{
    cKWRefPtr<cIVYRAudioEventHandler> handler;
    // An empty slot is no failure here either, as the creation loop has already reported it.
    if (!held || !held->QueryInterface(kVYRAudioEventHandlerIID, handler.AsPPVoid()))
        return true;
    return start ? handler->Init() : handler->Shutdown();
}
} // namespace

cVYRAudioCOMDirector::cVYRAudioCOMDirector()
{
    RegisterClass(kVYRAudioEventHandlerClassID, cVYRAudioEventHandler::Create);
    RegisterClass(kPXRadioClassID, cPXRadio::Create);
    RegisterClass(kPXRadioStationClassID, cPXRadioStation::Create);
    RegisterClass(kVYRAudioSemManagerClassID, cVYRAudioSemManager::Create);
    RegisterClass(kVYRAudioScapeManagerClassID, cVYRAudioScapeManager::Create);
    RegisterClass(kVYRAudioEventHandlerDisasterFireClassID,
                  cVYRAudioEventHandlerDisasterFire::Create);
    RegisterClass(kVYRAudioAmbienceManagerClassID, cVYRAudioAmbienceManager::Create);
    RegisterClass(kVYRAudioSoundManagerClassID, cVYRAudioSoundManager::Create);
    RegisterClass(kVYRAudioListenerClassID, cVYRAudioListener::Create);
    // The filter classes come from a table of their own, so a new filter needs no line here.
    std::size_t filterCount = 0;
    const sVYRAudioFilterClass* filters = VYRAudioFilterClasses(filterCount);
    for (std::size_t i = 0; i < filterCount; ++i)
        RegisterClass(filters[i].classId, filters[i].create);
}

cVYRAudioCOMDirector::~cVYRAudioCOMDirector()
{
    // The test comes before the decrement, so the loop runs from the last slot to 0 and ends
    // without the unsigned index having to go below zero. After a regular shutdown the slots are
    // already empty.
    for (Uint32 slot = kSlotCount; slot-- > 0;)
        mSlots[slot].Reset();
}

// Hooking in here is what gets PostFrameWorkInit and PreFrameWorkShutdown called later. The engine
// directors are started even when there is no root director to adopt them.
bool cVYRAudioCOMDirector::OnStart(cIKWCOM* com)
{
    cKWCOMDirector* root = KWGetCOMDirector();
    cKWFrameWork* frameWork = KWFrameWork();
    if (frameWork)
        frameWork->AddFrameWorkHook(this);
    // The sound-source, audio layer, MP3 and audio core modules, in the order the engine needs.
    cKWCOMDirector* const engines[] = {GetSndEventCOMDirector(), GetSndOutputCOMDirector(),
                                       GetSndMP3COMDirector(), GetSndEngineCOMDirector(),
                                       GetSndGridCOMDirector()};
    for (cKWCOMDirector* engine : engines)
    {
        if (root)
            root->AddDirector(engine);
        engine->OnStart(com);
    }
    return true;
}

// Without a readable configuration that applies, nothing is created. After that point a failure
// only turns the result false, and the remaining objects are still made and started.
bool cVYRAudioCOMDirector::PostFrameWorkInit()
{
    cKWRefPtr<cIPXFile> text;
    if (!ReadResourceAsText(cKWPersistResourceKey(0, kAudioConfigGroup, kAudioConfigInstance),
                            text.AsOutParam()) ||
        !text)
        return false;
    {
        // The inner scope lets go of the configuration object, which was given the text, before
        // the text is closed.
        cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig(text.get()));
        if (!config->Apply())
            return false;
    }
    text->Close();

    cIKWCOM* com = GetCOM() ? GetCOM() : KWGetCOM();
    // Only a radio that is created, initialised and added as a service makes this true; each later
    // step can merely lower it.
    bool result = false;
    cKWRefPtr<cIKWSystemService> radio;
    cKWFrameWork* frameWork = KWFrameWork();
    if (com && com->GetClassObject(kPXRadioClassID, kKWSystemServiceIID, radio.AsPPVoid()) &&
        radio && radio->Init() && frameWork && frameWork->AddSystemService(radio.get()))
        result = true;

    for (eSlot slot : kAudioCreationOrder)
    {
        // Empties the slot first, so that a failed creation leaves null and not an object from an
        // earlier start.
        mSlots[slot].Reset();
        void* made = nullptr;
        if (com && com->GetClassObject(kAudioSlots[slot].classId, kAudioSlots[slot].iid, &made) &&
            made)
            mSlots[slot].Attach(static_cast<cIKWUnknown*>(made));
        else
            result = false;
    }

    // Init stands on the left of the && here and below so that it runs even when an earlier step
    // has failed. All objects exist by now, so one may look up another while it starts.
    if (cIKWUnknown* held = mSlots[kScapeManagerSlot].get())
        result = static_cast<cIVYRAudioScapeManager*>(held)->Init() && result;
    if (cIKWUnknown* held = mSlots[kAmbienceManagerSlot].get())
        result = static_cast<cIKWSystemService*>(held)->Init() && result;
    if (cIKWUnknown* held = mSlots[kSoundManagerSlot].get())
        result = AudioSoundManagerOf(held)->Init() && result;
    if (cIKWUnknown* held = mSlots[kListenerSlot].get())
        result = AudioListenerOf(held)->Init() && result;
    if (cIKWUnknown* held = mSlots[kSemManagerSlot].get())
        result = static_cast<cVYRAudioSemManager*>(held)->Init() && result;
    for (eSlot slot : {kEventHandlerSlot, kDisasterFireSlot})
        if (!AudioHandlerCall(mSlots[slot].get(), true))
            result = false;
    return result;
}

// The exact reverse of the start order: the event handlers go first and the scape manager last.
// Each slot is emptied right after its object stops, so GetSlot gives null from then on. The
// results of the Shutdown calls are ignored so that one failure does not keep the rest running.
bool cVYRAudioCOMDirector::PreFrameWorkShutdown()
{
    for (eSlot slot : {kDisasterFireSlot, kEventHandlerSlot})
        if (mSlots[slot])
        {
            AudioHandlerCall(mSlots[slot].get(), false);
            mSlots[slot].Reset();
        }
    if (cIKWUnknown* held = mSlots[kSemManagerSlot].get())
    {
        static_cast<cVYRAudioSemManager*>(held)->Shutdown();
        mSlots[kSemManagerSlot].Reset();
    }
    if (cIKWUnknown* held = mSlots[kListenerSlot].get())
    {
        AudioListenerOf(held)->Shutdown();
        mSlots[kListenerSlot].Reset();
    }
    if (cIKWUnknown* held = mSlots[kSoundManagerSlot].get())
    {
        AudioSoundManagerOf(held)->Shutdown();
        mSlots[kSoundManagerSlot].Reset();
    }
    if (cIKWUnknown* held = mSlots[kAmbienceManagerSlot].get())
    {
        static_cast<cIKWSystemService*>(held)->Shutdown();
        mSlots[kAmbienceManagerSlot].Reset();
    }
    if (cIKWUnknown* held = mSlots[kScapeManagerSlot].get())
    {
        static_cast<cIVYRAudioScapeManager*>(held)->Shutdown();
        mSlots[kScapeManagerSlot].Reset();
    }
    return true;
}

cVYRAudioCOMDirector* GetAudioModuleDirector()
{
    static cVYRAudioCOMDirector director;
    return &director;
}

cVYRAudioSoundManager* GetAudioDirectorMember()
{
    cIKWUnknown* held = GetAudioModuleDirector()->GetSlot(cVYRAudioCOMDirector::kSoundManagerSlot);
    return held ? AudioSoundManagerOf(held) : nullptr;
}

// A counter of 0 gives handle 1 and becomes 2. At 0xffffffff that handle is given out and the
// counter wraps to 0, so the next is 1 again; 0 is skipped because the start command reads it as a
// request for a new handle.
Uint32 VYRNextAudioHandle(Uint32& counter)
{
    const Uint32 handle = counter != 0 ? counter : 1;
    counter = handle + 1;
    return handle;
}

Uint32 NewAudioHandle()
{
    // Automata take handles on the main thread and the sound manager on the service's.
    Uint32 current = gAudioHandleCounter.load();
    Uint32 next = 0;
    Uint32 handle = 0;
    do
    {
        // Works on a copy, because a failed exchange reloads current with the value another thread
        // stored, and the handle must then be worked out again from that.
        next = current;
        handle = VYRNextAudioHandle(next);
    } while (!gAudioHandleCounter.compare_exchange_weak(current, next));
    return handle;
}

namespace
{

// A coordinate truncated toward zero as the sound system takes it; one out of range is 0.
Uint32 _SoundCoordinate(Float32 value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also ends as 0.
    // Converting such values to Sint32 would be undefined. In range, -12.7 becomes -12 and travels
    // as 0xfffffff4.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<Uint32>(static_cast<Sint32>(value));
}

} // namespace

bool VYRPlaySoundAt(Uint32 soundId, const Float32 (&point)[3])
{
    cKWRefPtr<cISndEventService> sounds;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, sounds) || !sounds)
        return false;
    // Builds the audio class director on first use.
    GetAudioDirectorMember();
    // The handle is chosen here and not left to the listener, since the second command needs it to
    // name the sound.
    const Uint32 handle = NewAudioHandle();
    // The start goes before the placing, which refers to a sound already known by its handle.
    // Flags of 0 mean the sound does not follow the simulation pause. True tells the caller that
    // both commands were posted, not that the sound was heard.
    sounds->PostEventData(kVYRSoundEventStart, soundId, handle, 0, 0);
    sounds->PostEventData(kVYRSoundEventPlace, handle, _SoundCoordinate(point[0]),
                          _SoundCoordinate(point[1]), _SoundCoordinate(point[2]));
    return true;
}
