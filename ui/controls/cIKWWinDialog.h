#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWWinDialogIID = 0xc12e57e2;

// A window that can end its own modal run.
class cIKWWinDialog : public cIKWUnknown
{
public:
    // The running DoModal for this window answers the result.
    virtual bool Close(Sint32 result) = 0;
};
