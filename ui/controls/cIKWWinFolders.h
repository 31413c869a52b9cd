#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinFoldersCID = 0x078e8055;
constexpr Uint32 kKWWinFoldersIID = 0xa13351b8;
// Sent to the notify target when a tab is clicked; the target asks which tab is selected.
constexpr Uint32 kKWWinNotifyFolderSelected = 0xe87111be;

// The folder tab control's own interface, in its slot order.
class cIKWWinFolders : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Always true: the tab joins the rows at the next layout.
    virtual bool AddTab(const cIKWString& text, Uint32 data) = 0;
    virtual bool SelectByData(Uint32 data) = 0;
    virtual bool SelectByText(const cIKWString& text) = 0;
    virtual void ClearTabs() = 0;
    // The front row's selection; false without rows or without a selection there.
    virtual bool GetSelectedText(cIKWString& out) = 0;
    virtual bool GetSelectedData(Uint32* out) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // Two frames side by side: the normal tab and the selected one.
    virtual void SetTabImage(cIKWBitmap* image) = 0;
    virtual bool Layout() = 0;
    virtual void GetTabCount(Uint32* out) = 0;
    // False past the last tab.
    virtual bool GetTabText(Uint32 index, cIKWString& out) = 0;
};
