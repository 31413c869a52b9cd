#pragma once

#include "ui/controls/cIKWWinFolderRow.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWBitmap;
class cIKWFont;

// The caps of a tab drawn from a tab image whose half (one frame) is halfWidth wide.
Sint32 KWFolderCapWidth(Sint32 halfWidth);

// One row of folder tabs, laid side by side from the left and drawn from a tab image of two
// frames, the selected tab raised and drawn last. It lives only inside a folder tab control,
// to which it passes its clicks.
class KWWinFolderRow : public KWWin
{
public:
    KWWinFolderRow();
    KWWinFolderRow(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    cIKWWinFolderRow* GetRowInterface() { return &mPart; }
    void SetTabImage(cIKWBitmap* image);
    // The tab's rectangle in row coordinates; false past the last tab.
    bool GetTabRect(Uint32 index, KWRect& out) const;
    bool GetTabData(Uint32 index, Uint32& out) const;
    Uint32 GetTabCount() const { return Uint32(mTabs.size()); }

protected:
    ~KWWinFolderRow() override;

private:
    struct sTab
    {
        cPXString text;
        KWRect rect{};
        Uint32 data = 0;
    };

    class cRowPart final : public cIKWWinFolderRow
    {
    public:
        explicit cRowPart(KWWinFolderRow& row) : mRow(row) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mRow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mRow.AddRef(); }
        Uint32 Release() override { return mRow.Release(); }

        bool CanAddTab(const cIKWString& text) override;
        bool AddTab(const cIKWString& text, Uint32 data) override;
        bool Justify() override;
        void SetFont(cIKWFont* font) override { mRow.mFont = font; }
        void Deselect() override { mRow.mSelected = -1; }
        Sint32 GetSelectedIndex() override { return mRow.mSelected; }
        bool GetSelectedText(cIKWString& out) override;
        bool GetSelectedData(Uint32* out) override;
        bool SelectByData(Uint32 data) override;
        bool SelectByText(const cIKWString& text) override;

    private:
        KWWinFolderRow& mRow;
    };

    Sint64 _TabsWidth() const;
    Sint64 _TextWidth(const cIKWString& text);
    void _DrawTab(const sTab& tab, bool selected, bool first, bool last);

    cKWRefPtr<cIKWBitmap> mImage;
    Sint32 mHalfWidth = 0;
    Sint32 mImageHeight = 0;
    std::vector<sTab> mTabs;
    cKWRefPtr<cIKWFont> mFont;
    Sint32 mSelected = -1;
    cRowPart mPart{*this};
};
