/*
 * Shows the list of input candidates in a small popup and keeps it current. Init remembers the
 * focused window, styles the popup, builds a two-column grid and subscribes to the two candidate
 * messages. DoWinMsg hands their list to the inner cPart, whose UpdateCandidates refills the grid,
 * sizes the window round it and pushes it back from the parent's edges. Shutdown gives the focus
 * back, unsubscribes and drops the grid. Colours and font are stored in the window, from where
 * Init passes them to the grid.
 */
#include "ui/ime/KWWinIMECandidates.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/KWServiceLookups.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{

constexpr Uint32 kCandidateNotifications[] = {kKWIMEMsgCandidatesUpdated,
                                              kKWIMEMsgCandidatesOther};
constexpr Uint32 kCandidateGridFlags = 0x19bff;
// The grid is sized for at most this many rows and scrolls the rest.
constexpr Uint32 kCandidateVisibleRows = 9;
// A window without any font measures with this line height.
constexpr Sint32 kCandidateFallbackLineHeight = 16;

} // namespace

cIKWUnknown* KWWinIMECandidates::Create()
{
    return static_cast<cIKWWin*>(new KWWinIMECandidates());
}

KWWinIMECandidates::~KWWinIMECandidates()
{
    // Inside a destructor this virtual call resolves to this class's own Shutdown. If the window
    // was already stopped, mbStarted reduces it to the base class's shutdown.
    Shutdown();
}

bool KWWinIMECandidates::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinIMECandidatesIID)
    {
        *out = static_cast<IKWWinIMECandidates*>(&mPart);
        // mPart is a member of the window, so the reference that keeps the returned pointer valid
        // is taken on the window itself.
        AddRef();
        return true;
    }
    return KWWinGen::QueryInterface(iid, out);
}

void KWWinIMECandidates::_Register(bool add)
{
    // One table serves both directions, so Shutdown drops exactly what Init subscribed to.
    KWIMEFollowMessages(*this, kCandidateNotifications, add);
}

bool KWWinIMECandidates::Init()
{
    if (IsInitialized())
        return true;
    SetArea(10, 10, 100, 100);
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetID(kKWWinIDIMECandidates);
    // Held until Shutdown, which returns the focus to it; until then DoWinMsg also sends it the
    // typed characters.
    mpFocus = GetFocusWindow();
    Sint32 x = 32;
    Sint32 y = 32;
    if (mpFocus && GetParent())
    {
        x = 0;
        // In the focus window's own coordinates this is a point two pixels below its bottom left
        // corner: a control 20 high gives (0, 22), which is then mapped into the parent. Without a
        // focus window or a parent the popup starts at (32, 32).
        y = mpFocus->GetHeight() + 2;
        mpFocus->MapPointToWindow(GetParent(), x, y);
    }
    MoveTo(x, y);
    cIKWWinGen* gen = GetGenInterface();
    gen->SetGenFlag(kKWWinGenFlagMoveable, true);
    for (Uint32 flag : {kKWWinGenFlagSizeable, kKWWinGenFlagDefaultKeys, kKWWinGenFlagCloseVisible,
                        kKWWinGenFlagGoBackVisible, kKWWinGenFlagMinMaxVisible, kKWWinGenFlagNoFill,
                        kKWWinGenFlagNoPaint})
        gen->SetGenFlag(flag, false);
    for (Uint32 flag : {kKWWinGenFlagCloseDisabled, kKWWinGenFlagGoBackDisabled,
                        kKWWinGenFlagMinMaxDisabled, kKWWinGenFlagNoTitleBar,
                        kKWWinGenFlagNoOutline})
        gen->SetGenFlag(flag, true);
    SetFillColor(0x80, 0x80, 0x80);
    gen->SetGutters(16, 16);
    KWWinGen::Init();
    // A font set through SetFontStyle before Init is kept; the builder's default only fills the
    // gap.
    if (!mpFont)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            mpFont = builder->GetFontStyle(kKWFontStyleDefault);
    const Uint32 black = MapColor(0, 0, 0);
    const Uint32 white = MapColor(0xff, 0xff, 0xff);
    const Uint32 defaults[6] = {black, white, black, white, white, black};
    // Likewise, a colour chosen through SetColor before Init survives, because only entries not
    // marked as set take a default.
    for (Uint32 i = 0; i < 6; ++i)
        if (!mbColorsSet[i])
            mColors[i] = defaults[i];
    auto* grid = new (std::nothrow) KWWinGrid(kCandidateGridFlags);
    mpGrid = grid;
    // A failed allocation does not fail Init: mpGrid stays null and UpdateCandidates then returns
    // without doing anything.
    if (mpGrid)
    {
        mpGrid->SetFont(mpFont.get());
        mpGrid->SetGutters(0, 0, 0, 0);
        mpGrid->ConfigureAsList(2, 1, true);
        for (Uint32 flag : {kKWWinGridFlagHScroll, kKWWinGridFlagVScroll, kKWWinGridFlagRowGrid,
                            kKWWinGridFlagEdit})
            mpGrid->ClearFlags(flag);
        for (Uint32 flag :
             {kKWWinGridFlagOutline, kKWWinGridFlagColGrid, kKWWinGridFlagAllowNoSel})
            mpGrid->SetFlags(flag);
        cIKWWin* gridWindow = mpGrid->GetWin();
        gridWindow->SetFlag(kKWWinFlagEnabled, false);
        gridWindow->SetFillColorNative(mColors[1]);
        for (Uint32 i = 0; i < 6; ++i)
            mpGrid->SetColor(mColors[i], i);
        AddChild(gridWindow);
    }
    // Subscribing comes last, when the grid that the messages fill is in place.
    _Register(true);
    mbStarted = true;
    return true;
}

bool KWWinIMECandidates::Shutdown()
{
    // Covers a window that never finished Init as well as a second call, so focus and subscription
    // are undone once per Init.
    if (!mbStarted)
        return KWWinGen::Shutdown();
    mbStarted = false;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    if (mpFocus)
    {
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mpFocus.get());
        mpFocus.Reset();
    }
    _Register(false);
    const bool result = KWWinGen::Shutdown();
    // Released after the base shutdown, so mpGrid still holds its reference while the base takes
    // the window down.
    mpGrid.Reset();
    return result;
}

bool KWWinIMECandidates::DoWinMsg(const KWWinMsg& msg)
{
    // Read only in the two candidate cases; for any other message type the pointer is not
    // followed.
    const auto* list = reinterpret_cast<const KWIMECandidateList*>(msg.word1);
    switch (msg.type)
    {
        case kKWWinMsgChar:
            // The focus window's answer is returned directly, so the base class does not see a
            // forwarded character.
            if (mpFocus)
                return mpFocus->DoWinMsg(msg);
            break;
        case kKWIMEMsgCandidatesUpdated:
            mPart.OnCandidatesUpdated(list);
            break;
        case kKWIMEMsgCandidatesOther:
            mPart.OnCandidatesOther(list);
            break;
        default:
            break;
    }
    // The generic window's own handling is bypassed.
    return KWWin::DoWinMsg(msg);
}

bool KWWinIMECandidates::cPart::GetColor(Uint32 index, Uint32& native)
{
    if (index >= 6)
        return false;
    native = mWindow.mColors[index];
    return true;
}

bool KWWinIMECandidates::cPart::SetColor(Uint32 index, Uint32 native)
{
    if (index >= 6)
        return false;
    mWindow.mColors[index] = native;
    // Tells Init to leave this entry alone when it fills in the defaults.
    mWindow.mbColorsSet[index] = true;
    return true;
}

// Rebuilds the whole grid from the list on each call, then derives the window size from the widest
// texts and the row count. A null list or missing grid leaves the window as it was.
void KWWinIMECandidates::cPart::UpdateCandidates(const KWIMECandidateList* list)
{
    cIKWWinGrid* grid = mWindow.mpGrid.get();
    if (!list || !grid)
        return;
    cIKWFont* font = mWindow.mpFont.get();
    const Sint32 h = font ? font->GetLineHeight() : kCandidateFallbackLineHeight;
    KWRect used{};
    // The rows of the previous list go first: the loop below writes only as many rows as the new
    // list has, so a shorter list would leave old ones behind.
    if (grid->GetUsedExtent(used))
        grid->DeleteRows(0, used.bottom + 1, 3);
    grid->SetDefaultRowHeight(h);
    // Without a font each text measures 0, and the column widths stay at their minimum of 12.
    const auto width = [font](const cPXString& text)
    { return font ? static_cast<Sint32>(font->GetTextWidth(text.data(), text.Strlen())) : 0; };
    Sint32 numberWidth = 12;
    Sint32 textWidth = 12;
    for (Uint32 i = 0; i < list->count; ++i)
    {
        char number[16];
        // Numbering starts at 1 while rows start at 0. A 32-bit number has at most ten digits, so
        // 16 bytes are enough.
        std::snprintf(number, sizeof(number), "%u", i + 1);
        cPXString numberText(number);
        grid->SetCellText(0, static_cast<Sint32>(i), numberText.data(),
                          static_cast<Sint32>(numberText.Strlen()), 1, false);
        cPXString candidate;
        // A missing string still gets its row, with an empty text, so that row numbers keep
        // matching the list's indices and its selection.
        if (list->strings && list->strings[i])
        {
            const Uint16* string = list->strings[i];
            Uint32 units = 0;
            // The strings carry no length, so each must end with a zero unit.
            while (string[units])
                ++units;
            PXTextToUTF8(string, units, kPXEncodingUTF16, candidate);
        }
        grid->SetCellText(1, static_cast<Sint32>(i), candidate.data(),
                          static_cast<Sint32>(candidate.Strlen()), 1, false);
        numberWidth = std::max(numberWidth, width(numberText) + 2);
        textWidth = std::max(textWidth, width(candidate) + 2);
    }
    // With a line height of 16, m is 2 and a row is 2 * 2 + 16 = 20 high. Twelve candidates are
    // cut to 9 visible rows, which makes the grid 180 high and the window 192, leaving 6 pixels
    // above and below the grid placed at (6, 6).
    const Sint32 m = h / 8;
    const Sint32 numberColumn = 2 * m + numberWidth + 4;
    const Sint32 textColumn = 2 * m + textWidth + 4;
    const Sint32 w = textColumn + numberWidth + 4;
    const Sint32 rows = static_cast<Sint32>(std::min(list->count, kCandidateVisibleRows));
    const Sint32 gridHeight = (2 * m + h) * rows;
    grid->SetCellInset(m, m, m, m);
    grid->SetColWidth(0, 1, numberColumn);
    grid->SetColWidth(1, 1, textColumn);
    grid->GetWin()->SetSize(w, gridHeight);
    grid->GetWin()->MoveTo(6, 6);
    grid->SelectOnly(0, static_cast<Sint32>(list->selection));
    grid->EnsureCellVisible(0, static_cast<Sint32>(list->selection));
    mWindow.SetSize(w + 14, gridHeight + 12);
    // Kept one pixel inside the parent.
    KWRect area;
    mWindow.GetArea(area);
    bool moved = false;
    if (area.left < 1 || area.top < 1)
    {
        area.left = std::max(area.left, 1);
        area.top = std::max(area.top, 1);
        moved = true;
    }
    if (cIKWWin* parent = mWindow.GetParent())
    {
        const Sint32 parentWidth = parent->GetWidth();
        const Sint32 parentHeight = parent->GetHeight();
        if (area.right >= parentWidth)
        {
            // Left moves by the same amount as right, so the width is kept: with a parent 800
            // wide, an area from 700 to 810 becomes 689 to 799. Left has to be changed first
            // because it needs the old value of right.
            area.left += parentWidth - area.right - 1;
            area.right = parentWidth - 1;
            moved = true;
        }
        if (area.bottom >= parentHeight)
        {
            area.top += parentHeight - area.bottom - 1;
            area.bottom = parentHeight - 1;
            moved = true;
        }
    }
    if (moved)
        mWindow.SetArea(area.left, area.top, area.right, area.bottom);
    mWindow.Invalidate();
}
