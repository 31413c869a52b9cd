#pragma once

#include "gameui/panels/cVYRLayoutDialog.h"

// The small modal dialog in which the player picks one of a few options, each standing for a
// choice index: it shows the caller's choice selected, ends the run when its OK button is
// pressed and answers the choice the player left selected.
class cVYRChoiceDialog final : public cVYRLayoutDialog
{
public:
    cVYRChoiceDialog() : cVYRLayoutDialog(kDialogWindowID, {kOKButtonID}) {}

    // True when ended by OK, the choice then the one selected (unchanged when the selection
    // stands for none); false without the main window or the layout.
    bool Run(Sint32& choice);

    static constexpr Uint32 kLayoutInstance = 0x69189a5f;
    static constexpr Uint32 kDialogWindowID = 0x10000001;
    static constexpr Uint32 kOptionGroupID = 0x10;
    static constexpr Uint32 kOKButtonID = 0xb;

private:
    ~cVYRChoiceDialog() override = default;
};
