#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRAudioEventHandlerIID = 0x89e51472;

// The sound events of game audio, with their data words. Callers send them through the sound
// event service; the sound manager is the listener that carries them out.
// Words: 1 sound id, 2 handle (0 takes a new one), 3 flags (bit 0 follows the simulation pause).
constexpr Uint32 kSndEventStartSound = 0xea451903;
constexpr Uint32 kSndEventPlayInterfaceSound = 1;
// Words: 1 handle, 2 non-zero stops at once.
constexpr Uint32 kSndEventStopSound = 0x6a451908;
constexpr Uint32 kSndEventStopInterfaceSound = 2;
// Words: 1 handle, 2 level (1024 is unity).
constexpr Uint32 kSndEventSetLevel = 0x4a451915;
// Words: 1 handle, 2, 3 and 4 the position's x, y and z as integers.
constexpr Uint32 kSndEventSetPosition = 0xca45190f;
// Word 1: the master level.
constexpr Uint32 kSndEventSetMasterVolume = 0x2a5b69c0;
constexpr Uint32 kSndEventUpdateSounds = 0x4a8c52c8;
// Word 1: non-zero stops at once.
constexpr Uint32 kSndEventStopAllSounds = 0xcaa44ca7;
// Word 1: non-zero when the application gained the focus.
constexpr Uint32 kSndEventAppFocus = 0x6a95cba2;
// Word 1: handle.
constexpr Uint32 kSndEventRestartSound = 0x4a4d35e0;
// Object 1: a visitor of the playing sounds.
constexpr Uint32 kSndEventEnumSounds = 0x4a4fe6f6;
constexpr Uint32 kSndEventRefreshSounds = 0xaa36d9b6;

// Sent when the listener has moved far enough for every sound to be evaluated again.
constexpr Uint32 kMessageListenerPosChanged = 0x8a4a69c7;

// The small life cycle that several audio objects share: the event handlers and the sound
// modules are started and stopped through it.
class cIVYRAudioEventHandler : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
};
