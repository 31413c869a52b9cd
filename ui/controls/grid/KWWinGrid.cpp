/*
 * Implements a grid control's lifetime, flags, titles and drawing settings on top of a window
 * part. Create only constructs; Init then fills whatever style values are still unset, and
 * Shutdown gives back cells, fonts and grid data, either from the last Release or from the
 * destructor. Setters store their value, and those that affect layout also mark it dirty and ask
 * for a repaint through one shared pending mark. Flag changes that need side effects, such as
 * scrollbar removal or mouse capture, go through SetFlagsWord.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cIKWLanguage.h"

namespace
{

// A second window id the grid answers with its window part.
constexpr Uint32 kGridWindowAltIID = 0xe98b2f57;

Uint32 _GridBlack(KWWin& window)
{
    return window.MapColor(0, 0, 0);
}

// Fills what the style leaves unset with the defaults, keeping what was set before Init.
void _FillStyleDefaults(KWWin& window, KWWinGridStyle& style, const Uint8 (*rgb)[3])
{
    if (!style.font)
    {
        // The builder lends its default font, so the style takes its own reference, which Shutdown
        // releases. Without a builder the font stays null.
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        {
            style.font = builder->GetFontStyle(kKWFontStyleDefault);
            if (style.font)
                style.font->AddRef();
        }
    }
    for (Uint32 slot = 0; slot < KWWinGridStyle::kColorSlots; ++slot)
        if (style.colors[slot] == KWWinGridStyle::kInheritColor)
            style.colors[slot] = window.MapColor(rgb[slot][0], rgb[slot][1], rgb[slot][2]);
    // Values above 254 count as unset: 255 becomes 1, while 254 is kept.
    if (style.styleFlags > 254)
        style.styleFlags = 1;
    if (style.hAlign == 0)
        style.hAlign = 2;
    if (style.auxColor == KWWinGridStyle::kInheritColor)
        style.auxColor = _GridBlack(window);
}

// One RGB triple per colour slot, in slot order; it is used only for slots that still hold
// kInheritColor.
const Uint8 kCellDefaults[KWWinGridStyle::kColorSlots][3] = {
    {0, 0, 0}, {255, 255, 255}, {192, 192, 192}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}};
const Uint8 kHeaderDefaults[KWWinGridStyle::kColorSlots][3] = {
    {0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {220, 220, 220}, {0, 0, 0}, {220, 220, 255}};

} // namespace

cIKWUnknown* KWWinGrid::Create()
{
    return static_cast<cIKWWinGrid*>(new KWWinGrid(kKWWinGridFlagsDefault));
}

KWWinGrid::KWWinGrid(Uint32 flags) : mGridFlags(flags) {}

KWWinGrid::KWWinGrid(cIKWWinMgr* manager, cKWKeyboardState* context, Uint32 flags)
    : KWWinGridWindowPart(manager, context), mGridFlags(flags)
{
}

KWWinGrid::~KWWinGrid()
{
    Shutdown();
}

bool KWWinGrid::QueryInterface(Uint32 iid, void** out)
{
    // Each interface is a different base of the grid, so the pointer must be cast to the one asked
    // for before it is stored. The caller receives a reference, and on an unknown id the output is
    // left unwritten.
    if (iid == kKWWinGridIID)
    {
        *out = static_cast<cIKWWinGrid*>(this);
        AddRef();
        return true;
    }
    if (iid == 1 || iid == kKWWinIID || iid == kGridWindowAltIID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return false;
}

Uint32 KWWinGrid::Release()
{
    // The shutdown runs while the grid is whole, before the window part goes.
    const Uint32 count = KWWin::AddRef() - 1;
    // The AddRef and Release pair only reads the count. With one holder AddRef gives 2, count
    // becomes 1 and Shutdown runs while that last reference still stands; the final Release then
    // drops it.
    KWWin::Release();
    if (count < 2)
        Shutdown();
    return KWWin::Release();
}

bool KWWinGrid::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // Stays 1 when there is no language manager or it has no language settings.
    mLanguageValue = 1;
    if (cIKWLanguageManager* languages = KWGetCachedLanguageManager())
        if (cIKWLanguage* language = languages->GetLanguageSettings(0))
            mLanguageValue = language->GetLanguageID();
    _FillStyleDefaults(*this, mCellStyle, kCellDefaults);
    // Zero means unset here too, but the fallback differs: 5 for cells, 6 for headers.
    if (mCellStyle.vAlign == 0)
        mCellStyle.vAlign = 5;
    _FillStyleDefaults(*this, mHeaderStyle, kHeaderDefaults);
    if (mHeaderStyle.vAlign == 0)
        mHeaderStyle.vAlign = 6;
    // Unlike the styles, these colours are overwritten unconditionally, so outline or grid colours
    // given before Init do not survive it.
    mOutlineColor = _GridBlack(*this);
    mColGridColor = 0xff000000;
    mRowGridColor = 0xff000000;
    mLayoutDirty = 1;
    RecalcLayout();
    return true;
}

bool KWWinGrid::Shutdown()
{
    // Records are deleted one by one before the container is cleared, since afterwards they could
    // no longer be reached.
    for (auto& [row, columns] : mCells.GetRows())
        for (auto& [col, cell] : columns)
            _DeleteRecord(cell, true);
    mCells.Clear();
    mCellWindows.clear();
    mBackgroundImage = nullptr;
    mDrawHandler = nullptr;
    if (mCellStyle.font)
        mCellStyle.font->Release();
    // Nulling the pointer keeps a second Shutdown, as from the destructor after Release, from
    // releasing the font twice.
    mCellStyle.font = nullptr;
    if (mHeaderStyle.font)
        mHeaderStyle.font->Release();
    mHeaderStyle.font = nullptr;
    // The data word is an object pointer only when mGridDataObject is set; otherwise it is a plain
    // value and must not be released.
    if (mGridData && mGridDataObject)
        reinterpret_cast<cIKWUnknown*>(mGridData)->Release();
    mGridData = 0;
    mGridDataObject = false;
    mVScroll = nullptr;
    mHScroll = nullptr;
    mVScrollImage = nullptr;
    mHScrollImage = nullptr;
    return KWWin::Shutdown();
}

// Flags

Uint32 KWWinGrid::SetFlags(Uint32 mask)
{
    if (mGridFlags & mask)
        return mGridFlags;
    return SetFlagsWord(mGridFlags | mask);
}

Uint32 KWWinGrid::ClearFlags(Uint32 mask)
{
    if (!(mGridFlags & mask))
        return mask;
    return SetFlagsWord(mGridFlags & ~mask);
}

Uint32 KWWinGrid::SetFlagsWord(Uint32 flags)
{
    if (flags == mGridFlags)
        return mGridFlags;
    // XOR leaves just the bits that differ: 0x6 against 0x3 gives 0x5, so the steps below run only
    // for real changes.
    const Uint32 changed = flags ^ mGridFlags;
    mGridFlags = flags;
    if (changed & (kKWWinGridFlagVScroll | kKWWinGridFlagHScroll))
    {
        // Each argument is true for a scrollbar whose flag is now off.
        _RemoveScrollbars(!(flags & kKWWinGridFlagVScroll), !(flags & kKWWinGridFlagHScroll));
        mLayoutDirty = 1;
        _Invalidate();
    }
    if (changed & kKWWinGridFlagDropDown)
    {
        // Mouse capture follows the drop-down flag; the checks avoid capturing twice or releasing
        // a capture the grid does not hold.
        if (flags & kKWWinGridFlagDropDown)
        {
            if (!HasMouseCapture())
                CaptureMouse();
        }
        else if (HasMouseCapture())
            ReleaseMouseCapture();
    }
    return mGridFlags;
}

bool KWWinGrid::SetTextWrapping(bool on)
{
    if (TestFlags(kKWWinGridFlagCellWrap) != on)
    {
        // Writes the flag directly because SetFlagsWord does not mark the layout dirty for the
        // wrap bit.
        mGridFlags =
            on ? mGridFlags | kKWWinGridFlagCellWrap : mGridFlags & ~kKWWinGridFlagCellWrap;
        mLayoutDirty = 1;
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::SetTextAlign(Uint32 value)
{
    mTextAlign = value;
    return true;
}

bool KWWinGrid::EnableDropDown()
{
    SetFlags(kKWWinGridFlagDropDown);
    return true;
}

void KWWinGrid::_Invalidate()
{
    if (mInvalidatePending)
        return;
    // Collapses repeated requests into one Invalidate while the mark is set.
    mInvalidatePending = 1;
    Invalidate();
}

// Drawing settings

Uint32 KWWinGrid::SetOutline(bool on, Uint32 color)
{
    // The colour is stored even when the outline is turned off, and no repaint is requested.
    mGridFlags = on ? mGridFlags | kKWWinGridFlagOutline : mGridFlags & ~kKWWinGridFlagOutline;
    mOutlineColor = color;
    return color;
}

bool KWWinGrid::SetGridColors(Uint32 colPixel, Uint32 rowPixel)
{
    // Kept in unmapped form, so GetGridColors returns the unmapped colours and not the pixels
    // passed in.
    mColGridColor = UnmapColor(colPixel);
    mRowGridColor = UnmapColor(rowPixel);
    return true;
}

bool KWWinGrid::GetGridColors(Uint32& col, Uint32& row)
{
    col = mColGridColor;
    row = mRowGridColor;
    return true;
}

bool KWWinGrid::SetBackColor(Uint32 pixel)
{
    SetFillColorNative(pixel);
    return true;
}

void KWWinGrid::SetFillColorNative(Uint32 pixel)
{
    KWWin::SetFillColorNative(pixel);
    // The fill colour matters to the picture only with the opaque flag, so otherwise no repaint is
    // requested.
    if (TestFlags(kKWWinGridFlagOpaque))
        _Invalidate();
}

bool KWWinGrid::SetBackgroundImage(cIKWBitmap* image)
{
    mBackgroundImage = image;
    return true;
}

bool KWWinGrid::SetHeaderStyle(const KWWinGridStyle& style)
{
    // The new font is referenced before the old one is released, so passing the font already in
    // use cannot drop its last reference in between.
    if (style.font)
        style.font->AddRef();
    if (mHeaderStyle.font)
        mHeaderStyle.font->Release();
    mHeaderStyle = style;
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

namespace
{

bool _GetTitle(std::map<Sint32, cPXString>& titles, Sint32 index, cIKWString& out)
{
    // Indexing the map inserts an empty title for an unknown index, so asking for one succeeds
    // with empty text.
    out.Copy(titles[index]);
    return true;
}

} // namespace

bool KWWinGrid::GetColTitle(Sint32 col, cIKWString& out)
{
    return _GetTitle(mColTitles, col, out);
}

bool KWWinGrid::SetColTitle(Sint32 col, const cIKWString& title)
{
    mColTitles[col].Copy(title);
    return true;
}

bool KWWinGrid::GetRowTitle(Sint32 row, cIKWString& out)
{
    return _GetTitle(mRowTitles, row, out);
}

bool KWWinGrid::SetRowTitle(Sint32 row, const cIKWString& title)
{
    mRowTitles[row].Copy(title);
    return true;
}

bool KWWinGrid::ClearRowTitles()
{
    mRowTitles.clear();
    return true;
}

bool KWWinGrid::ClearColTitles()
{
    mColTitles.clear();
    return true;
}

bool KWWinGrid::SetDrawHandler(cIKWWin* handler)
{
    mDrawHandler = handler;
    return true;
}

bool KWWinGrid::GetDrawTarget(cIKWBitmap*& surface, KWRect& rect)
{
    surface = GetDrawSurface();
    rect = *GetSurfaceRectRef();
    return true;
}
