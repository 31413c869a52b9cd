#include "ui/controls/KWWinFolderRow.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/KWWinFolders.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/KWWinDrawing.h"

#include <algorithm>
#include <limits>

namespace
{

// Room for the text beside the two caps.
constexpr Sint64 kFolderTextPadding = 10;

Sint32 RowClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

Sint32 KWFolderCapWidth(Sint32 halfWidth)
{
    return std::max(halfWidth / 8, 4);
}

KWWinFolderRow::KWWinFolderRow() = default;

KWWinFolderRow::KWWinFolderRow(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

KWWinFolderRow::~KWWinFolderRow()
{
    Shutdown();
}

bool KWWinFolderRow::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinFolderRowIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinFolderRow*>(&mPart);
    AddRef();
    return true;
}

bool KWWinFolderRow::Init()
{
    if (!KWWin::Init())
        return false;
    if (!mFont)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
            mFont.Attach(fonts->CreateFontOfKind(9, 15, 0, 0, true));
    }
    if (!mImage)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            SetTabImage(builder->GetImage(kKWSchemeImageFolderTab));
    return true;
}

bool KWWinFolderRow::Shutdown()
{
    SetTabImage(nullptr);
    mFont = nullptr;
    return KWWin::Shutdown();
}

void KWWinFolderRow::SetTabImage(cIKWBitmap* image)
{
    mImage = image;
    mHalfWidth = image ? RowClamp(image->GetWidth() / 2) : 0;
    mImageHeight = image ? RowClamp(image->GetHeight()) : 0;
}

bool KWWinFolderRow::GetTabRect(Uint32 index, KWRect& out) const
{
    if (index >= mTabs.size())
        return false;
    out = mTabs[index].rect;
    return true;
}

bool KWWinFolderRow::GetTabData(Uint32 index, Uint32& out) const
{
    if (index >= mTabs.size())
        return false;
    out = mTabs[index].data;
    return true;
}

Sint64 KWWinFolderRow::_TabsWidth() const
{
    Sint64 total = 0;
    for (const sTab& tab : mTabs)
        total += Sint64(tab.rect.right) - tab.rect.left;
    return total;
}

Sint64 KWWinFolderRow::_TextWidth(const cIKWString& text)
{
    return mFont ? Sint64(mFont->GetTextWidth(text.ToChar(), text.Strlen())) : 0;
}

// Drawing

bool KWWinFolderRow::OnDraw()
{
    if (!mImage)
        return true;
    const Sint32 count = Sint32(mTabs.size());
    for (Sint32 i = 0; i < count; ++i)
        if (i != mSelected)
            _DrawTab(mTabs[std::size_t(i)], false, i == 0, i == count - 1);
    // The selected tab lies over its neighbours.
    if (mSelected >= 0 && mSelected < count)
        _DrawTab(mTabs[std::size_t(mSelected)], true, mSelected == 0, mSelected == count - 1);
    return true;
}

void KWWinFolderRow::_DrawTab(const sTab& tab, bool selected, bool first, bool last)
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return;
    const Sint32 cap = KWFolderCapWidth(mHalfWidth);
    const Sint32 dl = selected && !first ? -2 : 0;
    const Sint32 dr = selected && !last ? 2 : 0;
    const Sint32 s = selected ? mHalfWidth : 0;
    const Sint32 h = mImageHeight;
    const Sint32 left = tab.rect.left;
    const Sint32 right = tab.rect.right;
    // The context's origin is the row's corner.
    context->DrawBitmap(mImage.get(), {s, 0, s + cap, h},
                        {left + dl, 0, RowClamp(Sint64(left) + cap + dl), h});
    context->DrawBitmap(
        mImage.get(), {s + cap, 0, s + 2 * cap, h},
        {RowClamp(Sint64(left) + cap + dl), 0, RowClamp(Sint64(right) - cap + dr), h});
    context->DrawBitmap(mImage.get(), {s + mHalfWidth - cap, 0, s + mHalfWidth, h},
                        {RowClamp(Sint64(right) - cap + dr), 0, RowClamp(Sint64(right) + dr), h});
    cIKWBitmap* surface = GetDrawSurface();
    if (!mFont || !surface)
        return;
    // The font draws on the surface itself, in its coordinates.
    const KWRect& place = GetDrawRect();
    const Sint64 lowered =
        (Sint64(tab.rect.bottom) - tab.rect.top - mFont->GetCellHeight(0, 0)) / 2;
    const KWRect box{RowClamp(Sint64(place.left) + tab.rect.left),
                     RowClamp(Sint64(place.top) + tab.rect.top + lowered),
                     RowClamp(Sint64(place.left) + tab.rect.right),
                     RowClamp(Sint64(place.top) + tab.rect.bottom)};
    cKWFontDrawScope scope(context);
    mFont->BeginDraw(surface);
    mFont->DrawTextInRect(surface, &box, tab.text.ToChar(), tab.text.Strlen(), 1, 0x8000000,
                          0x8000000, &place, nullptr);
    mFont->EndDraw(surface);
}

// Input

bool KWWinFolderRow::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    // A pixel two tabs share belongs to the left one.
    for (std::size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].rect.left <= x && x <= mTabs[i].rect.right)
        {
            mSelected = Sint32(i);
            break;
        }
    cIKWWin* parent = GetParent();
    if (!parent)
        return false;
    MapPointToWindow(parent, x, y);
    return SendWinMsgFields(parent, kKWWinMsgLButtonDown, Uint32(x), Uint32(y), flags);
}

// The row interface

bool KWWinFolderRow::cRowPart::CanAddTab(const cIKWString& text)
{
    const Sint64 width = mRow._TextWidth(text);
    const Sint64 rowWidth = mRow.GetWidth();
    if (width >= rowWidth && mRow.mTabs.empty())
        return true;
    return mRow._TabsWidth() + width + kFolderTextPadding + 2 * KWFolderCapWidth(mRow.mHalfWidth) <=
           rowWidth;
}

bool KWWinFolderRow::cRowPart::AddTab(const cIKWString& text, Uint32 data)
{
    if (!mRow.mFont)
        return false;
    const Sint64 left = mRow._TabsWidth();
    const Sint64 right =
        left + mRow._TextWidth(text) + kFolderTextPadding + 2 * KWFolderCapWidth(mRow.mHalfWidth);
    if (right > mRow.GetWidth())
        return false;
    sTab tab;
    tab.text.Copy(text);
    tab.rect = {RowClamp(left), 0, RowClamp(right), mRow.mImageHeight};
    tab.data = data;
    mRow.mTabs.push_back(tab);
    return true;
}

bool KWWinFolderRow::cRowPart::Justify()
{
    std::vector<sTab>& tabs = mRow.mTabs;
    if (tabs.empty())
        return true;
    Sint64 total = mRow._TabsWidth();
    const Sint64 width = mRow.GetWidth();
    // One pixel to each tab in turn, the later tabs moving along.
    for (std::size_t current = 0; total < width; current = (current + 1) % tabs.size(), ++total)
    {
        tabs[current].rect.right += 1;
        for (std::size_t later = current + 1; later < tabs.size(); ++later)
        {
            tabs[later].rect.left += 1;
            tabs[later].rect.right += 1;
        }
    }
    return true;
}

bool KWWinFolderRow::cRowPart::GetSelectedText(cIKWString& out)
{
    if (mRow.mSelected < 0 || std::size_t(mRow.mSelected) >= mRow.mTabs.size())
        return false;
    out.Copy(mRow.mTabs[std::size_t(mRow.mSelected)].text);
    return true;
}

bool KWWinFolderRow::cRowPart::GetSelectedData(Uint32* out)
{
    if (!out || mRow.mSelected < 0 || std::size_t(mRow.mSelected) >= mRow.mTabs.size())
        return false;
    *out = mRow.mTabs[std::size_t(mRow.mSelected)].data;
    return true;
}

bool KWWinFolderRow::cRowPart::SelectByData(Uint32 data)
{
    for (std::size_t i = 0; i < mRow.mTabs.size(); ++i)
        if (mRow.mTabs[i].data == data)
        {
            mRow.mSelected = Sint32(i);
            return true;
        }
    return false;
}

bool KWWinFolderRow::cRowPart::SelectByText(const cIKWString& text)
{
    for (std::size_t i = 0; i < mRow.mTabs.size(); ++i)
        if (mRow.mTabs[i].text.IsEqual(text, true))
        {
            mRow.mSelected = Sint32(i);
            return true;
        }
    return false;
}
