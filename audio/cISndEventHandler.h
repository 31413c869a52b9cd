#pragma once

#include "util/cIKWUnknown.h"

class cISndEventMessage;

constexpr Uint32 kSndEventHandlerIID = 0xbb523bb2;

// A receiver of sound events; the first that answers true has handled the event.
class cISndEventHandler : public cIKWUnknown
{
public:
    virtual bool HandleEvent(cISndEventMessage* event) = 0;
};
