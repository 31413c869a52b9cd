#pragma once

#include "ui/controls/cIKWWinFolders.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class KWWinFolderRow;

// The tab image the application registers with the window builder.
constexpr Uint32 kKWSchemeImageFolderTab = 0xe8963edf;

// A folder tab control: named tabs with a data word each, dealt over as many rows as its width
// needs. The row of the last clicked tab comes to the front, next to the page the tabs select,
// and the notify target hears of the click.
class KWWinFolders : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinFolders();
    KWWinFolders(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    cIKWWinFolders* GetFoldersInterface() { return &mPart; }
    // The rows, front row first.
    const std::vector<KWWinFolderRow*>& GetRows() const { return mRows; }

protected:
    ~KWWinFolders() override;

private:
    struct sTab
    {
        cPXString text;
        Uint32 data = 0;
    };

    class cFoldersPart final : public cIKWWinFolders
    {
    public:
        explicit cFoldersPart(KWWinFolders& folders) : mFolders(folders) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mFolders.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mFolders.AddRef(); }
        Uint32 Release() override { return mFolders.Release(); }

        cIKWWin* GetWindow() override { return &mFolders; }
        bool AddTab(const cIKWString& text, Uint32 data) override;
        bool SelectByData(Uint32 data) override;
        bool SelectByText(const cIKWString& text) override;
        void ClearTabs() override;
        bool GetSelectedText(cIKWString& out) override;
        bool GetSelectedData(Uint32* out) override;
        void SetFont(cIKWFont* font) override;
        void SetTabImage(cIKWBitmap* image) override;
        bool Layout() override { return mFolders._Layout(); }
        void GetTabCount(Uint32* out) override;
        bool GetTabText(Uint32 index, cIKWString& out) override;

    private:
        KWWinFolders& mFolders;
    };

    bool _Layout();
    void _DestroyRows();
    KWWinFolderRow* _AddRow();
    // Places the rows from the back (top) to the front (bottom) and stacks them in that order.
    void _ArrangeRows();
    void _BringRowToFront(std::size_t index);
    Sint32 _RowStep() const;
    template <class tSelect>
    bool _SelectInRows(tSelect select);

    std::vector<sTab> mTabs;
    std::vector<KWWinFolderRow*> mRows;
    cKWRefPtr<cIKWFont> mFont;
    cKWRefPtr<cIKWBitmap> mImage;
    Sint32 mHalfWidth = 0;
    Sint32 mImageHeight = 0;
    bool mLayoutNeeded = true;
    cFoldersPart mPart{*this};
};
