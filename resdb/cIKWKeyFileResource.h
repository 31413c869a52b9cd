#pragma once

#include "util/cIKWUnknown.h"

class cIKWKeyFile;

constexpr Uint32 kKWKeyFileResourceIID = 0xa2ace668;

// A resource that keeps its values in a key file.
class cIKWKeyFileResource : public cIKWUnknown
{
public:
    virtual bool LoadFromKeyFile(cIKWKeyFile* keyFile) = 0;
    virtual bool SaveToKeyFile(cIKWKeyFile* keyFile) = 0;
    // Which form to write.
    virtual bool IsTextKeyFile() = 0;
};
