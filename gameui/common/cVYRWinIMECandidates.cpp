/*
 * Skins the toolkit's candidate list and lays it out again for each list it is given. Init loads
 * the panel picture and sets up the base class's grid and the colours. Lists then arrive by two
 * routes, the window messages in DoWinMsg and the interface part that QueryInterface hands out,
 * and both end in DisplayCandidates. That method refills the grid, measures its texts, sizes grid
 * and window to them and then corrects the window's position in its parent.
 */
#include "gameui/common/cVYRWinIMECandidates.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr Uint32 kCandidatesImageGroup = 0x46a006b0;
// The panel picture framing the window, its edges kept and its middle stretched.
constexpr Uint32 kCandidatesImageBlt = kKWWinGenBltEdge;
// Without a font the rows still take a line.
constexpr Sint32 kCandidatesFallbackLineHeight = 16;
constexpr Sint32 kCandidatesGridLeft = 12;
constexpr Sint32 kCandidatesGridTop = 12;
constexpr Uint32 kCandidatesShade = 0x40000000;

} // namespace

cIKWUnknown* cVYRWinIMECandidates::Create()
{
    return static_cast<cIKWWin*>(new cVYRWinIMECandidates());
}

bool cVYRWinIMECandidates::QueryInterface(Uint32 iid, void** out)
{
    // The part forwards AddRef and Release to this window, so the reference taken here is the
    // window's own and can be given back through either pointer.
    if (iid == kKWWinIMECandidatesIID)
    {
        *out = static_cast<IKWWinIMECandidates*>(&mPart);
        AddRef();
        return true;
    }
    return KWWinIMECandidates::QueryInterface(iid, out);
}

bool cVYRWinIMECandidates::Init()
{
    if (IsInitialized())
        return true;
    KWWinIMECandidates::Init();
    SetFlag(kKWWinFlagAlphaBlend, true);
    mPanelColor = MapColor(48, 62, 89);
    mTextColor = MapColor(255, 255, 255);
    const cKWRefPtr<cIKWBitmap> panel(
        [] {
            cKWRefPtr<cIKWBitmap> image;
            image.Attach(LoadLayoutImage(kCandidatesImageGroup, kPanelImageInstance));
            return image;
        }());
    if (panel)
        GetGenInterface()->SetImageAndBltType(kCandidatesImageBlt, panel.get());
    if (cIKWWinGrid* grid = GetGrid())
    {
        grid->ConfigureAsList(4, 1, true);
        for (Uint32 flag : {kKWWinGridFlagHScroll, kKWWinGridFlagVScroll, kKWWinGridFlagOutline,
                            kKWWinGridFlagColGrid, kKWWinGridFlagRowGrid, kKWWinGridFlagOpaque})
            grid->ClearFlags(flag);
        grid->SetFlags(kKWWinGridFlagAllowNoSel);
        grid->ClearFlags(kKWWinGridFlagEdit);
        grid->SetFlags(kKWWinGridFlagHighlightData);
        grid->SetGutters(4, 4, 4, 8);
        for (Uint32 slot : {0u, 2u, 4u})
            grid->SetColor(mPanelColor, slot);
        for (Uint32 slot : {1u, 3u, 5u})
            grid->SetColor(kCandidatesShade, slot);
    }
    return true;
}

bool cVYRWinIMECandidates::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWIMEMsgCandidatesUpdated || msg.type == kKWIMEMsgCandidatesOther)
    {
        DisplayCandidates(reinterpret_cast<const KWIMECandidateList*>(msg.word1));
        // Calls KWWin directly and so passes over KWWinIMECandidates, whose own handler does not
        // see these two messages after the list has been shown here.
        return KWWin::DoWinMsg(msg);
    }
    return KWWinIMECandidates::DoWinMsg(msg);
}

void cVYRWinIMECandidates::DisplayCandidates(const KWIMECandidateList* list)
{
    cIKWWinGrid* grid = GetGrid();
    // Without a list or a grid, the previous rows and the window's size stay as they were.
    if (!list || !grid)
        return;
    cIKWFont* font = GetCandidates()->GetFontStyle();
    const Sint32 h = font ? font->GetLineHeight() : kCandidatesFallbackLineHeight;
    KWRect used{};
    // The old rows go first, since a shorter list would otherwise leave the tail of a longer one
    // below it.
    if (grid->GetUsedExtent(used))
        grid->DeleteRows(0, used.bottom + 1, 3);
    grid->SetDefaultRowHeight(h);
    // Column 0 holds the number and column 2 the candidate; columns 1 and 3 are only spacers, 0
    // and 2 wide.
    grid->SetColWidth(1, 1, 0);
    grid->SetColWidth(3, 1, 2);
    // Without a font every text measures 0, and the starting widths below stand as the minimum.
    const auto width = [font](const cPXString& text)
    { return font ? Sint32(font->GetTextWidth(text.data(), text.Strlen())) : 0; };
    Sint32 numberWidth = 17;
    Sint32 textWidth = 18;
    for (Uint32 i = 0; i < list->count; ++i)
    {
        char number[16];
        // The number starts again after nine rows: index 8 shows 9 and index 9 shows 1.
        std::snprintf(number, sizeof(number), "%d", Sint32(i % kVisibleRows) + 1);
        const cPXString numberText(number);
        grid->SetCellText(0, Sint32(i), numberText.data(), Sint32(numberText.Strlen()), 1, false);
        numberWidth = std::max(numberWidth, width(numberText) + 2);
        cPXString candidate;
        // A missing string leaves the candidate empty but still gets its row, so that row indexes
        // keep matching the list's selection.
        if (list->strings && list->strings[i])
        {
            const Uint16* string = list->strings[i];
            Uint32 units = 0;
            while (string[units])
                ++units;
            PXTextToUTF8(string, units, kPXEncodingUTF16, candidate);
        }
        grid->SetCellText(2, Sint32(i), candidate.data(), Sint32(candidate.Strlen()), 1, false);
        textWidth = std::max(textWidth, width(candidate));
        grid->SetCellColor(0, Sint32(i), 0, mTextColor);
        grid->SetCellColor(2, Sint32(i), 0, mTextColor);
    }
    numberWidth += 4;
    // With no font and three candidates, h is 16 and m is 2. The number width is 17 + 4 = 21 and
    // the text width 18, so the list is 18 + 4 + 4 + 21 + 2 = 49 wide and (16 + 4) * 3 = 60 high.
    const Sint32 m = h / 8;
    const Sint32 rows = Sint32(std::min(list->count, kVisibleRows));
    const Sint32 listWidth = textWidth + 4 + 2 * m + numberWidth + 2;
    const Sint32 listHeight = (h + 2 * m) * rows;
    grid->SetCellInset(m, m, m, m);
    grid->SetColWidth(0, 1, numberWidth + 2 * m);
    grid->SetColWidth(2, 1, textWidth + 4 + 2 * m);
    grid->GetWin()->SetSize(listWidth, listHeight);
    grid->GetWin()->MoveTo(kCandidatesGridLeft, kCandidatesGridTop);
    grid->SelectOnly(0, Sint32(list->selection));
    grid->EnsureCellVisible(0, Sint32(list->selection));
    // The grid starts at 12, 12, which leaves 14 pixels to its right and 12 below it.
    SetSize(listWidth + 26, listHeight + 24);
    // Kept one pixel inside the parent; the left and top edges win.
    KWRect area;
    GetArea(area);
    KWRect kept = area;
    if (kept.left < 1)
        kept.left = 1;
    if (kept.top < 1)
        kept.top = 1;
    if (cIKWWin* parent = GetParent())
    {
        // Taken in 64 bits so that the differences cannot overflow. In a parent 800 wide, an area
        // from 700 to 835 moves left by 36, to 664 and 799.
        const Sint64 parentWidth = parent->GetWidth(), parentHeight = parent->GetHeight();
        if (kept.right >= parentWidth)
        {
            kept.left = Sint32(kept.left - (Sint64(kept.right) - parentWidth + 1));
            kept.right = Sint32(parentWidth - 1);
        }
        if (kept.bottom >= parentHeight)
        {
            kept.top = Sint32(kept.top - (Sint64(kept.bottom) - parentHeight + 1));
            kept.bottom = Sint32(parentHeight - 1);
        }
    }
    if (kept.left != area.left || kept.top != area.top || kept.right != area.right ||
        kept.bottom != area.bottom)
        SetArea(kept.left, kept.top, kept.right, kept.bottom);
    Invalidate();
}
