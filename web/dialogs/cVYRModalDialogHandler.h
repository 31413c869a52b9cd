#pragma once

#include "ui/window/cKWWinGenHandlerBase.h"

// The message handler of a modally run dialog: a press of any of the dialog's buttons ends the
// run with the button's window id.
class cVYRModalDialogHandler final : public cKWWinGenHandlerBase
{
public:
    // At the last reference the handler goes.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                         std::uintptr_t word2, std::uintptr_t word3) override;

private:
    ~cVYRModalDialogHandler() = default;
};
