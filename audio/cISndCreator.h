#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kSndCreatorIID = 0x3af9866f;
constexpr Uint32 kSndCreatorConfigIID = 0x1b6c8b18;
constexpr Uint32 kSndTrackSoundCreatorClassID = 0xdc45dcb1;
constexpr Uint32 kSndSampleSoundCreatorClassID = 0x2b2eb869;

// Makes playable sounds for sound ids; the data-source manager asks the newest first.
class cISndCreator : public cIKWUnknown
{
public:
    virtual bool CreateSound(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) = 0;
};

// The settings a configuration hands a creator, one key and value at a time.
class cISndCreatorConfig : public cIKWUnknown
{
public:
    virtual bool AddSetting(Uint32 key, const cIKWString& value, Uint32 a, Uint32 b) = 0;
};
