/*
 * Reads the selected lot's id from a chooser's grid and sets up a chooser's window flags before
 * its initialisation.
 */
#include "editors/lots/VYRLotChooserSupport.h"

#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/window/KWWinGen.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"

Uint32 VYRSelectedLotID(cIKWWinGrid* grid)
{
    Sint32 column = 0, row = -1;
    cPXString text;
    if (!grid || !grid->GetFirstSelected(column, row) || row < 0 ||
        !grid->GetCellText(0, row, text))
        return 0;
    return PXHexToUint32(text.c_str());
}

void VYRInitChooserWindow(KWWinGen& window)
{
    window.SetFlag(kKWWinFlagPixelBuffer, true);
    cIKWWinGen* gen = window.GetGenInterface();
    gen->SetGenFlag(kKWWinGenFlagMoveable | kKWWinGenFlagCloseVisible, true);
    gen->SetGenFlag(kKWWinGenFlagCloseDisabled | kKWWinGenFlagDefaultKeys, false);
    // The qualified call runs KWWinGen's own Init even where the window's class overrides it.
    window.KWWinGen::Init();
}
