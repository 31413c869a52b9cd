#pragma once

#include "framework/KWFrameWorkIDs.h"

struct KWTickMessage;

// A receiver of the tick message server's plain records. Receivers may write into the record;
// the sender reads the answer once the delivery is over.
class cIKWWinMsgTarget : public cIKWUnknown
{
public:
    // True when the target took the record.
    virtual bool DoMessage(KWTickMessage* record) = 0;
};
