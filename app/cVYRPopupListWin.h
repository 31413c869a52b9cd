#pragma once

#include "ui/controls/grid/KWWinGrid.h"

class cPXString;

#include <vector>

// The pop-up list of a modal choice: a one-column grid that holds the mouse capture while it
// runs. A click on a row ends the run with the row, Escape or a click outside it with -1. A row
// "---" is a separator, drawn as a line across its middle.
class cVYRPopupListWin : public KWWinGrid
{
public:
    cVYRPopupListWin();

    bool Init() override;
    bool OnDraw() override;
    // The row's text; a separator's is written in the paper's colour (slot 1), set beforehand.
    void SetEntry(Sint32 row, const cPXString& text);
    void SetSeparatorColor(Uint32 argb) { mSeparatorColor = argb; }
    bool OnKeyDown(Uint32 key, Uint32 modifiers) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    // The cell last pressed.
    virtual bool GetCurrentCell(Sint32& col, Sint32& row);

protected:
    ~cVYRPopupListWin() override;

private:
    void _End(Sint32 result);

    KWPoint mCurrent{-1, -1};
    bool mEnded = false;
    std::vector<Sint32> mSeparators;
    Uint32 mSeparatorColor = 0xff000000;
};
