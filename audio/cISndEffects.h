#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndEffectAIID = 0x6b0446eb;
constexpr Uint32 kSndEffectBIID = 0x4b79c1a9;

// Two effect interfaces that a player may answer, through which samples pass their effect
// registers. No player of the engine answers either yet; only the operations samples call are
// given, and what the values mean is the answering player's.
class cISndEffectA : public cIKWUnknown
{
public:
    virtual bool SetEffectFloat(Float32 value) = 0;
    virtual bool SetEffectUint(Uint32 value) = 0;
};

class cISndEffectB : public cIKWUnknown
{
public:
    virtual bool SetEffectFloat1(Float32 value) = 0;
    virtual bool SetEffectFloat2(Float32 value) = 0;
    virtual bool SetEffectUint1(Uint32 value) = 0;
    virtual bool SetEffectUint2(Uint32 value) = 0;
    virtual bool SetEffectFloat3(Float32 value) = 0;
};
