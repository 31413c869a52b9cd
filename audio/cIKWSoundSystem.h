#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWSoundSystemServiceID = 0x23cecba0;
constexpr Uint32 kKWSoundSystemIID = 0x106077d2;
// The interface the controls ask their sound objects in.
constexpr Uint32 kKWSoundIID = 0x5b523ba4;

// The sound system as the controls reach it: they make a sound object for a sound id and hand it
// on to be played.
class cIKWSoundSystem : public cIKWUnknown
{
public:
    // The sound object in the interface iid, with a reference for the caller; false when the
    // object does not answer iid.
    virtual bool CreateSound(Uint32 kind, Uint32 iid, void** out, Uint32 soundId, Uint32 unused1,
                             Uint32 unused2, Uint32 unused3) = 0;
    // Offers the sound to the players in turn; true when one took it. The caller keeps its
    // reference.
    virtual bool PlaySound(cIKWUnknown* sound) = 0;
    // A command with four arguments, as effects play, move and stop their sounds.
    virtual bool DoCommand(Uint32, Uint32, Uint32, Uint32, Uint32) { return false; }
};
