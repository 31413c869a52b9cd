#include "app/cVYRPopupListWin.h"

#include "app/VYRGameHelpers.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kKeyEscape = 0x1b;
constexpr Sint32 kListMargin = 3;
// The outline and the gutters around the cells, both sides together.
constexpr Sint32 kListFrame = 8;
constexpr Sint32 kListMinWidth = 100;
// A row of this text is a separator.
constexpr const char* kListSeparator = "---";
// A plain list: opaque with an outline, its one column fixed, its rows ending at the last entry.
constexpr Uint32 kListFlags = kKWWinGridFlagOpaque | kKWWinGridFlagOutline |
                              kKWWinGridFlagCellWrap | kKWWinGridFlagFixColCount;

Sint32 _Clamp32(Sint64 value)
{
    return Sint32(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                     std::numeric_limits<Sint32>::max()));
}

} // namespace

cVYRPopupListWin::cVYRPopupListWin() : KWWinGrid(kListFlags) {}

cVYRPopupListWin::~cVYRPopupListWin()
{
    if (HasMouseCapture())
        ReleaseMouseCapture();
}

bool cVYRPopupListWin::Init()
{
    if (IsInitialized())
        return true;
    KWWinGrid::Init();
    CaptureMouse();
    return true;
}

void cVYRPopupListWin::SetEntry(Sint32 row, const cPXString& text)
{
    SetCellText(0, row, text.ToChar(), Sint32(text.Strlen()), 1, false);
    if (text != cPXString(kListSeparator))
        return;
    // The row keeps its text, unseen: the line across it is what shows.
    mSeparators.push_back(row);
    Uint32 paper = 0;
    GetColor(paper, 1);
    for (Uint32 slot = 0; slot < KWWinGridStyle::kColorSlots; ++slot)
        SetCellColor(0, row, slot, paper);
}

bool cVYRPopupListWin::OnDraw()
{
    KWWinGrid::OnDraw();
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    context->SetColor(mSeparatorColor);
    for (const Sint32 row : mSeparators)
    {
        KWRect cell;
        if (!GetCellRect(0, row, cell))
            continue;
        const Sint32 middle = cell.top + (cell.bottom - cell.top) / 2;
        context->DrawLine(cell.left + kListMargin, middle, cell.right - kListMargin, middle);
    }
    return true;
}

bool cVYRPopupListWin::GetCurrentCell(Sint32& col, Sint32& row)
{
    col = mCurrent.x;
    row = mCurrent.y;
    return true;
}

void cVYRPopupListWin::_End(Sint32 result)
{
    if (mEnded)
        return;
    mEnded = true;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, result);
}

bool cVYRPopupListWin::OnKeyDown(Uint32 key, Uint32 modifiers)
{
    if (key == kKeyEscape)
    {
        _End(-1);
        return true;
    }
    return KWWinGrid::OnKeyDown(key, modifiers);
}

bool cVYRPopupListWin::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    if (!ContainsPoint(x, y))
    {
        _End(-1);
        return true;
    }
    Uint32 part = 0;
    KWPoint cell;
    HitTest(x, y, part, cell);
    if (part != kKWWinGridPartCell)
        return true;
    mCurrent = cell;
    SelectOnly(cell.x, cell.y);
    _End(cell.y);
    return true;
}

Sint32 VYRDoModalListChoice(cIKWWin* parent, Sint32 x, Sint32 y,
                            const std::vector<cPXString>& entries, cPXString& out)
{
    out.FromChar("");
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return -1;
    if (!parent)
        parent = main;
    parent->WindowToScreen(x, y);
    cKWRefPtr<cVYRPopupListWin> list(new cVYRPopupListWin());
    cKWRefPtr<cIKWFont> font;
    cKWRefPtr<cIKWFontManager> fonts;
    if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        font.Attach(fonts->CreateFont(cPXString("Arial MT"), 0, 14, 0, true));
    if (font)
        list->SetFont(font.get());
    list->SetGutters(4, 4, 4, 4);
    list->SetCellInset(kListMargin, kListMargin, kListMargin, kListMargin);
    list->SetHeaderSizes(0, 0);
    list->SetColRowCount(1, -1);
    list->SetSelectionRule(1, 1);
    const Uint32 back = list->MapColor(214, 219, 255);
    // Dark on the pale blue: every row reads as one that can be chosen.
    const Uint32 text = list->MapColor(16, 20, 72);
    const Uint32 edge = list->MapColor(94, 107, 172);
    const Uint32 colors[KWWinGridStyle::kColorSlots] = {text, back, text, back, back, text};
    for (Uint32 slot = 0; slot < KWWinGridStyle::kColorSlots; ++slot)
        list->SetColor(colors[slot], slot);
    list->SetFillColor(214, 219, 255);
    list->SetOutline(true, edge);
    list->SetSeparatorColor(0xff5e6bacu);
    Sint64 widest = kListMinWidth;
    for (std::size_t row = 0; row < entries.size(); ++row)
    {
        const cPXString& entry = entries[row];
        if (font)
            widest = std::max<Sint64>(widest,
                                      Sint64(font->GetTextWidth(entry.ToChar(), entry.Strlen())) +
                                          2 * kListMargin);
        list->SetEntry(Sint32(row), entry);
    }
    const Sint32 lineHeight = font ? font->GetLineHeight() : 0;
    const Sint32 rowHeight = lineHeight + 2 * kListMargin;
    // Every row as high as one line and its margins, as the list's height counts them.
    list->SetDefaultRowHeight(rowHeight);
    list->SetRowHeight(0, _Clamp32(Sint64(entries.size())), rowHeight);
    list->SetColWidth(0, 1, _Clamp32(widest));
    const Sint64 width = widest + kListFrame;
    const Sint64 height = Sint64(entries.size()) * rowHeight + kListFrame;
    // The list stays on the screen: moved up and left where it would leave it, and cut to the
    // screen where it is larger.
    KWRect screen;
    main->GetScreenArea(screen);
    const Sint64 w = std::min<Sint64>(width, Sint64(screen.right) - screen.left);
    const Sint64 h = std::min<Sint64>(height, Sint64(screen.bottom) - screen.top);
    const Sint64 left = std::max<Sint64>(std::min<Sint64>(x, screen.right - w), screen.left);
    const Sint64 top = std::max<Sint64>(std::min<Sint64>(y, screen.bottom - h), screen.top);
    Sint32 localX = _Clamp32(left);
    Sint32 localY = _Clamp32(top);
    main->ScreenToWindow(localX, localY);
    list->GetWin()->SetArea(localX, localY, _Clamp32(Sint64(localX) + w),
                            _Clamp32(Sint64(localY) + h));
    // In a buffer of its own the list's rows are written where its cells are; drawn in the main
    // window's surface, the grid's text would land a second time the list's place away.
    list->GetWin()->SetFlag(kKWWinFlagPixelBuffer, true);
    if (h < height)
        list->SetFlags(kKWWinGridFlagVScroll);
    Sint32 result = manager->DoModal(list->GetWin());
    if (result < 0 || result >= Sint32(entries.size()))
        result = -1;
    list->Shutdown();
    if (result >= 0)
        out = entries[std::size_t(result)];
    return result;
}
