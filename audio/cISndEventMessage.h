#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessage;

constexpr Uint32 kSndEventMsgTypeStd = 0xdb53383b;
constexpr Uint32 kSndEventMessageIID = 0x5b523ba4;

// A sound event: a message of type kSndEventMsgTypeStd with an event id beside its data words.
// Its counts are the message's.
class cISndEventMessage : public cIKWUnknown
{
public:
    virtual bool HasEventID() = 0;
    virtual Uint32 GetEventID() = 0;
    virtual void SetEventID(Uint32 eventId) = 0;
    // No reference added.
    virtual cIKWMessage* GetMessage() = 0;
};
