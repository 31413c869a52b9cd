#pragma once

#include "resdb/cIKWPersistResource.h"

class cIKWReadStream;
class cIKWWriteStream;

constexpr Uint32 kSndResourceIID = 0x3b93c5e7;

// What every resource of the sound engine offers beyond the resource database's own face: its
// stored form and a copy of itself.
class cISndResource : public cIKWPersistResource
{
public:
    virtual bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) = 0;
    virtual bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) = 0;
    // A new object of the same class, with the same key and state, asked for iid; the reference
    // handed out is its only one.
    virtual bool Clone(Uint32 iid, void** out) = 0;
};
