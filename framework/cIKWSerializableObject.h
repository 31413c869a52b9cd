#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWReadStream;
class cIKWWriteStream;

// An object that writes itself into a stream and reads itself back; the class id is the one
// under which the object factory re-creates it.
class cIKWSerializableObject : public cIKWUnknown
{
public:
    virtual bool Write(cIKWWriteStream& stream) = 0;
    virtual bool Read(cIKWReadStream& stream) = 0;
    virtual Uint32 GetClassID() const = 0;
};
