#pragma once

#include "util/cIKWUnknown.h"

class cIKWReadStream;
class cIKWWriteStream;
class cISndRegisterSet;

constexpr Uint32 kSndRegisterSetCodecIID = 0xebe701f3;

// One stored form of register sets. The reserved argument is 0.
class cISndRegisterSetCodec : public cIKWUnknown
{
public:
    virtual bool Read(cIKWReadStream* stream, cISndRegisterSet* set, Uint32 reserved) = 0;
    virtual bool Write(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32 reserved) = 0;
    virtual ~cISndRegisterSetCodec() = default;
};
