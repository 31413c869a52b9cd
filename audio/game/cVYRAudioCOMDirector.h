#pragma once

#include "framework/cKWCOMDirector.h"
#include "util/cKWRefPtr.h"

class cIKWUnknown;
class cVYRAudioSoundManager;

constexpr Uint32 kVYRAudioDirectorID = 0xfdb5ca17;

// The class registry of game audio. Its start adopts and starts the sound engine's own
// directors; once every service and the application have started it applies the audio
// configuration of the data set and creates, in a fixed order, the objects that make the game's
// sound; the first step of shutdown stops them again. The application adopts it only while
// audio is switched on.
class cVYRAudioCOMDirector : public cKWCOMDirector
{
public:
    // The objects the start-up hook creates, in slot order.
    enum eSlot : Uint32
    {
        kEventHandlerSlot,
        kDisasterFireSlot,
        kAmbienceManagerSlot,
        kSemManagerSlot,
        kSoundManagerSlot,
        kListenerSlot,
        kScapeManagerSlot,
        kSlotCount
    };

    cVYRAudioCOMDirector();
    ~cVYRAudioCOMDirector() override;

    Uint32 GetDirectorID() const override { return kVYRAudioDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;

    // What a slot holds, no reference added; null for an empty slot.
    cIKWUnknown* GetSlot(eSlot slot) const { return mSlots[slot].get(); }

private:
    cKWRefPtr<cIKWUnknown> mSlots[kSlotCount];
};

// The one director, made on the first call; no reference is added.
cVYRAudioCOMDirector* GetAudioModuleDirector();

// The sound manager of the started module, no reference added; null before the start-up hook
// has made it and after shutdown.
cVYRAudioSoundManager* GetAudioDirectorMember();

// The next sound handle of the process: never 0.
Uint32 NewAudioHandle();

// The sound event service's commands that start a sound under a handle and place it.
constexpr Uint32 kVYRSoundEventStart = 0xea451903;
constexpr Uint32 kVYRSoundEventPlace = 0xca45190f;
// Plays the sound once under a new handle at the world point, a coordinate out of the sound
// system's range taken as 0; false without the sound event service.
bool VYRPlaySoundAt(Uint32 soundId, const Float32 (&point)[3]);
// The rule behind it, on a counter of the caller's.
Uint32 VYRNextAudioHandle(Uint32& counter);
