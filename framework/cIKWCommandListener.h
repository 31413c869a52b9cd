#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWString;

// Told of every command the command server holds: each one when the listener is added, then
// each one registered or withdrawn later. The format is the command's help text.
class cIKWCommandListener : public cIKWUnknown
{
public:
    virtual bool RegisterFunction(Uint32 commandId, const cIKWString& name,
                                  const cIKWString& format) = 0;
    virtual bool UnregisterFunction(Uint32 commandId, const cIKWString& name,
                                    const cIKWString& format) = 0;
};
