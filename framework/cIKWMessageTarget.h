#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWMessage;

// Anything that receives messages from the message servers. The servers call it on the thread
// that sends or drains, which is the main thread for posted messages; a sender on another
// thread reaches it on that thread.
class cIKWMessageTarget : public cIKWUnknown
{
public:
    // True when the target took the message.
    virtual bool DoMessage(cIKWMessage* message) = 0;
};
