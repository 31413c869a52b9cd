/*
 * Deals a flat list of tabs over stacked row windows and keeps the row with the selection in
 * front. mTabs is the lasting list; the rows are throwaway windows that _Layout rebuilds from it
 * whenever mLayoutNeeded is set. Changes to tabs, font or image only set that flag, and Init, a
 * draw, a selection or an explicit Layout call does the work. mRows runs from the front row to the
 * back one, and _ArrangeRows turns that order into positions and stacking. Clicks and selections
 * reorder mRows through _BringRowToFront, which is why the selection getters ask the first row
 * alone.
 */
#include "ui/controls/KWWinFolders.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/KWWinFolderRow.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Added to the text and both caps when _Layout reckons the width a tab needs.
constexpr Sint64 kFoldersTextPadding = 10;
// Rows overlap by this many pixels.
constexpr Sint32 kFolderRowOverlap = 4;

Sint32 FoldersClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* KWWinFolders::Create()
{
    return static_cast<cIKWWin*>(new KWWinFolders());
}

KWWinFolders::KWWinFolders()
{
    SetArea(16, 16, 32, 32);
}

KWWinFolders::KWWinFolders(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    SetArea(16, 16, 32, 32);
}

KWWinFolders::~KWWinFolders()
{
    Shutdown();
}

// The interface is a member object, so its pointer differs from the window's, yet both share the
// window's reference count.
bool KWWinFolders::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinFoldersIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinFolders*>(&mPart);
    AddRef();
    return true;
}

bool KWWinFolders::Init()
{
    if (!KWWin::Init())
        return false;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Font and image are filled in only where none was set before Init, so a caller's own choice
    // stands.
    if (!mFont && builder)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
            mPart.SetFont(builder->GetFontStyle(kKWFontStyleDefault));
    }
    if (!mImage && builder)
        mPart.SetTabImage(builder->GetImage(kKWSchemeImageFolderTab));
    // This has to follow KWWin::Init, because _Layout refuses to work on a window that is not
    // initialized.
    if (mLayoutNeeded)
        _Layout();
    return true;
}

bool KWWinFolders::Shutdown()
{
    mImage = nullptr;
    mHalfWidth = mImageHeight = 0;
    mFont = nullptr;
    // The window's own shutdown destroys the rows with the other children.
    mRows.clear();
    // mTabs is kept through a shutdown, so the flag makes a later Init build the rows again from
    // the same tabs.
    mLayoutNeeded = true;
    return KWWin::Shutdown();
}

Sint32 KWWinFolders::_RowStep() const
{
    // A tab image from a script may be too low to overlap; the rows then step by one pixel.
    return std::max(mImageHeight - kFolderRowOverlap, 1);
}

void KWWinFolders::_DestroyRows()
{
    for (KWWinFolderRow* row : mRows)
    {
        // mRows holds bare pointers; this reference keeps the row alive through the fallback calls
        // below.
        cKWRefPtr<cIKWWin> held(row);
        if (!DestroyChild(row))
        {
            row->Shutdown();
            RemoveChild(row);
        }
    }
    mRows.clear();
}

KWWinFolderRow* KWWinFolders::_AddRow()
{
    cKWRefPtr<KWWinFolderRow> row(new KWWinFolderRow(GetWinMgr(), GetWinMgrContext()));
    row->GetRowInterface()->SetFont(mFont.get());
    row->SetTabImage(mImage.get());
    row->SetArea(0, 0, GetWidth(), mImageHeight);
    if (!AddChild(row.get()))
        return nullptr;
    row->SetFlag(kKWWinFlagSortable, true);
    mRows.push_back(row.get());
    return row.get();
}

// On failure mLayoutNeeded stays set, so the next draw or selection tries again.
bool KWWinFolders::_Layout()
{
    if (!mLayoutNeeded)
        return true;
    if (!IsInitialized())
        return false;
    _DestroyRows();
    const Sint64 width = GetWidth();
    // Without a font no row takes a tab, and a control without width holds no row.
    if (!mFont || width <= 0)
        return false;
    const Sint64 cap = KWFolderCapWidth(mHalfWidth);
    Sint64 total = 0;
    Sint64 widest = 0;
    for (const sTab& tab : mTabs)
    {
        // A text 50 pixels wide with caps of 8 needs 50 + 16 + 10 = 76.
        const Sint64 need = Sint64(mFont->GetTextWidth(tab.text.ToChar(), tab.text.Strlen())) +
                            2 * cap + kFoldersTextPadding;
        total += need;
        widest = std::max(widest, need);
    }
    // A tab wider than the control fits on no row, however many are added, so no rows are made.
    if (widest > width)
        return false;
    // A first guess from the summed widths: 450 pixels of tabs in a width of 200 give 3 rows. An
    // empty list still gets one row.
    const Sint64 count = std::max<Sint64>(1, Sint64(std::ceil(double(total) / double(width))));
    for (Sint64 i = 0; i < count; ++i)
        if (!_AddRow())
            return false;
    // Each tab is offered first to the row after the one that took the tab before it.
    std::size_t next = 0;
    for (const sTab& tab : mTabs)
    {
        bool placed = false;
        // With three rows, a tab taken by the last one sets next to 3, and 3 % 3 sends the
        // following tab back to row 0.
        for (std::size_t i = next % mRows.size(); i < mRows.size() && !placed; ++i)
            if (mRows[i]->GetRowInterface()->AddTab(tab.text, tab.data))
            {
                placed = true;
                next = i + 1;
            }
        if (!placed && !_AddRow())
            return false;
        for (std::size_t i = 0; i < mRows.size() && !placed; ++i)
            if (mRows[i]->GetRowInterface()->AddTab(tab.text, tab.data))
            {
                placed = true;
                next = i + 1;
            }
        if (!placed)
            return false;
    }
    for (KWWinFolderRow* row : mRows)
        row->GetRowInterface()->Justify();
    // The last row shows in full while the others show only their step: an image 24 high steps by
    // 20, so three rows take 3 * 20 + 4 = 64.
    SetHeight(FoldersClamp(Sint64(_RowStep()) * Sint64(mRows.size()) + kFolderRowOverlap));
    _ArrangeRows();
    Invalidate();
    mLayoutNeeded = false;
    return true;
}

void KWWinFolders::_ArrangeRows()
{
    // With a step of 20 and three rows, mRows[2] lands at 0, mRows[1] at 20 and mRows[0] at 40,
    // raised last so that it covers the overlap.
    const Sint64 step = _RowStep();
    Sint64 k = 0;
    for (auto it = mRows.rbegin(); it != mRows.rend(); ++it, ++k)
    {
        (*it)->MoveTo(0, FoldersClamp(step * k));
        BringChildToFront(*it);
    }
}

void KWWinFolders::_BringRowToFront(std::size_t index)
{
    // The other rows keep their order among themselves. The index must be below mRows.size().
    KWWinFolderRow* row = mRows[index];
    mRows.erase(mRows.begin() + std::ptrdiff_t(index));
    mRows.insert(mRows.begin(), row);
    _ArrangeRows();
}

bool KWWinFolders::OnDraw()
{
    if (mLayoutNeeded)
        _Layout();
    return true;
}

bool KWWinFolders::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    static_cast<void>(x);
    const Sint64 step = _RowStep();
    const Sint64 rows = Sint64(mRows.size());
    if (rows == 0 || Sint64(y) >= step * rows + kFolderRowOverlap)
        return false;
    const Sint64 fromTop = Sint64(Uint32(y) / Uint32(step));
    // Rows count from the top on screen but from the front in mRows. With three rows and a step of
    // 20, y = 45 gives 3 - 2 - 1 = 0, the front row; y = 62 lies in its last 4 pixels and is
    // clamped to 0 as well.
    const std::size_t clicked = std::size_t(std::clamp<Sint64>(rows - fromTop - 1, 0, rows - 1));
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (i != clicked)
            mRows[i]->GetRowInterface()->Deselect();
    _BringRowToFront(clicked);
    // The notice goes out after the reordering, so a target that asks for the selected text or
    // data is answered by the clicked row.
    SendWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWWinNotifyFolderSelected, GetID(), 0);
    Invalidate();
    return false;
}

// Rows passed over before the match lose their selection, among them the old front row. Without a
// match every row ends up deselected.
template <class tSelect>
bool KWWinFolders::_SelectInRows(tSelect select)
{
    if (mLayoutNeeded)
        _Layout();
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        if (select(mRows[i]->GetRowInterface()))
        {
            _BringRowToFront(i);
            return true;
        }
        mRows[i]->GetRowInterface()->Deselect();
    }
    return false;
}

// The folders interface

bool KWWinFolders::cFoldersPart::AddTab(const cIKWString& text, Uint32 data)
{
    sTab tab;
    tab.text.Copy(text);
    tab.data = data;
    mFolders.mTabs.push_back(tab);
    // Only marked here, so adding many tabs in a row costs a single layout.
    mFolders.mLayoutNeeded = true;
    return true;
}

bool KWWinFolders::cFoldersPart::SelectByData(Uint32 data)
{
    return mFolders._SelectInRows([data](cIKWWinFolderRow* row)
                                  { return row->SelectByData(data); });
}

bool KWWinFolders::cFoldersPart::SelectByText(const cIKWString& text)
{
    return mFolders._SelectInRows([&text](cIKWWinFolderRow* row)
                                  { return row->SelectByText(text); });
}

void KWWinFolders::cFoldersPart::ClearTabs()
{
    mFolders.mTabs.clear();
    mFolders.mLayoutNeeded = true;
}

bool KWWinFolders::cFoldersPart::GetSelectedText(cIKWString& out)
{
    return !mFolders.mRows.empty() &&
           mFolders.mRows.front()->GetRowInterface()->GetSelectedText(out);
}

bool KWWinFolders::cFoldersPart::GetSelectedData(Uint32* out)
{
    return !mFolders.mRows.empty() &&
           mFolders.mRows.front()->GetRowInterface()->GetSelectedData(out);
}

void KWWinFolders::cFoldersPart::SetFont(cIKWFont* font)
{
    if (font == mFolders.mFont.get())
        return;
    mFolders.mFont = font;
    mFolders.mLayoutNeeded = true;
    mFolders.Invalidate();
}

void KWWinFolders::cFoldersPart::SetTabImage(cIKWBitmap* image)
{
    if (image == mFolders.mImage.get())
        return;
    mFolders.mImage = image;
    // The image holds two frames side by side, so one that is 64 wide gives a half of 32.
    mFolders.mHalfWidth = image ? FoldersClamp(image->GetWidth() / 2) : 0;
    mFolders.mImageHeight = image ? FoldersClamp(image->GetHeight()) : 0;
    mFolders.mLayoutNeeded = true;
    mFolders.Invalidate();
}

void KWWinFolders::cFoldersPart::GetTabCount(Uint32* out)
{
    if (out)
        *out = Uint32(mFolders.mTabs.size());
}

bool KWWinFolders::cFoldersPart::GetTabText(Uint32 index, cIKWString& out)
{
    if (index >= mFolders.mTabs.size())
        return false;
    out.Copy(mFolders.mTabs[index].text);
    return true;
}
