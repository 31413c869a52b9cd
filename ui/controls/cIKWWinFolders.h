#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinFoldersCID = 0x078e8055;
constexpr Uint32 kKWWinFoldersIID = 0xa13351b8;

// The folder tab control's own interface. Declared with the operations called so far, in its
// slot order; the control itself comes with the controls.
class cIKWWinFolders : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool AddTab(const cIKWString& text, Uint32 data) = 0;
    virtual void ClearTabs() = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // Two frames side by side: the normal tab and the selected one.
    virtual void SetTabImage(cIKWBitmap* image) = 0;
    // False past the last tab.
    virtual bool GetTabText(Uint32 index, cIKWString& out) = 0;
};
