#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;

constexpr Uint32 kKWWinFolderRowIID = 0xa13351a3;

// One row of folder tabs inside a folder tab control, in its slot order.
class cIKWWinFolderRow : public cIKWUnknown
{
public:
    virtual bool CanAddTab(const cIKWString& text) = 0;
    // False without a font or when the tab would pass the row's right edge.
    virtual bool AddTab(const cIKWString& text, Uint32 data) = 0;
    // Widens the tabs one pixel at a time, in turn, until they fill the row.
    virtual bool Justify() = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    virtual void Deselect() = 0;
    // -1 when none.
    virtual Sint32 GetSelectedIndex() = 0;
    virtual bool GetSelectedText(cIKWString& out) = 0;
    virtual bool GetSelectedData(Uint32* out) = 0;
    virtual bool SelectByData(Uint32 data) = 0;
    virtual bool SelectByText(const cIKWString& text) = 0;
};
