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

constexpr Uint32 kAudioScapeManagerSystemServiceID = 0x49e50ba1;
constexpr Uint32 kVYRAudioScapeManagerIID = 0x29e39db4;

// The sound scapes: families of looping sounds standing for many sources of one kind. Callers
// add keyed, positioned members to a scape; the manager clusters them into groups within the
// scape's radius and plays, at each group's centre, the scape's sounds whose member-count range
// holds the group's count. Positions are (x, height, z); rectangles (min x, min z, max x, max z).
class cIVYRAudioScapeManager : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool AddScape(const char* name, Uint32 scapeId, Uint32 flags, Float32 radius) = 0;
    virtual bool RemoveScape(Uint32 scapeId) = 0;
    virtual bool ClearScape(Uint32 scapeId) = 0;
    virtual bool ClearScapes(Uint32 flagMask, bool keepGroups) = 0;
    virtual bool GetNearGroupPositions(Uint32 scapeA, Uint32 scapeB, const Float32 (&rect)[4],
                                       Float32* out, Uint32& count, Uint32& total,
                                       bool useRect) = 0;
    virtual bool GetGroupPositions(Uint32 scapeId, const Float32 (&rect)[4], Float32* out,
                                   Uint32& count, Uint32& total, bool useRect) = 0;
    virtual bool GetGroupCentres(Uint32 scapeId, Float32* out, Uint32& count, Uint32& total) = 0;
    virtual bool AddInstanceWithSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag, Uint32 key,
                                      const Float32 (&position)[3], Float32 radius) = 0;
    virtual bool AddInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                             Float32 radius) = 0;
    virtual bool RemoveInstance(Uint32 scapeId, Uint32 key) = 0;
    virtual bool MoveInstance(Uint32 scapeId, Uint32 key, const Float32 (&position)[3],
                              Float32 slack) = 0;
    virtual bool AddScapeSound(Uint32 scapeId, Uint32 soundId, Uint8 soundFlag, Uint32 word,
                               Uint32 minCount, Uint32 maxCount) = 0;
    virtual bool RemoveScapeSound(Uint32 scapeId, Uint32 soundId) = 0;
};
