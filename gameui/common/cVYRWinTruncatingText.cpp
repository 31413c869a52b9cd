/*
 * Draws a caption that is cut with a suffix when it does not fit. OnDraw paints the background,
 * then the text, then the outline. Wrapped text goes through _DrawLines, which gets its line
 * ranges from BreakLines and its starting height from VerticalOffset; unwrapped text is shortened
 * by the font in one step. Context fills use coordinates relative to the window, while the font
 * draws straight on the surface and needs the draw rectangle's offset added.
 */
#include "gameui/common/cVYRWinTruncatingText.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

// The font's line breaking at word boundaries.
constexpr Uint32 kTruncBreakAtWords = 2;

// Sums are formed in 64 bits and pinned to the 32-bit range here, so an extreme coordinate stops
// at the limit instead of wrapping round.
Sint32 _TruncClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* cVYRWinTruncatingText::Create()
{
    auto* text = new cVYRWinTruncatingText();
    return text->GetTextInterface();
}

// Returns ranges into the text without copying it. If 30 bytes break into 12, 10 and 8 and two
// lines are available, the result is {0, 12} and {12, 10}, with truncated set because the second
// line takes 10 of the remaining 18.
std::vector<cVYRWinTruncatingText::sLine>
cVYRWinTruncatingText::BreakLines(cIKWFont& font, const char* text, Uint32 length, Uint32 width,
                                  Uint32 linesAvailable, bool& truncated)
{
    std::vector<sLine> lines;
    truncated = false;
    Uint32 at = 0;
    while (at < length && linesAvailable > 0)
    {
        const Uint32 rest = length - at;
        // Limited to the rest, since a larger count would carry the position past the end of the
        // text.
        const Uint32 count =
            std::min(font.FitLine(text + at, rest, width, nullptr, kTruncBreakAtWords), rest);
        // Not even one character fits. Going on would loop forever, because neither the position
        // nor the line count would move.
        if (count == 0)
        {
            truncated = true;
            break;
        }
        lines.push_back({at, count});
        if (count < rest && linesAvailable == 1)
        {
            truncated = true;
            break;
        }
        at += count;
        --linesAvailable;
    }
    return lines;
}

// The remainder by 3 picks top, middle or bottom. For a free height of -3 the middle gives -2,
// where plain division would give -1.
Sint32 cVYRWinTruncatingText::VerticalOffset(Uint32 alignment, Sint32 freeHeight)
{
    switch (alignment % 3)
    {
        case 1:
            // Rounded toward minus infinity, also for a block taller than the box.
            return freeHeight >= 0 ? freeHeight / 2 : -((1 - freeHeight) / 2);
        case 2:
            return freeHeight;
        default:
            return 0;
    }
}

bool cVYRWinTruncatingText::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    if (!surface)
        return true;
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    const KWRect local{0, 0, _TruncClamp(Sint64(r.right) - r.left),
                       _TruncClamp(Sint64(r.bottom) - r.top)};
    if ((mTextFlags & kKWWinTextFlagOpaque) && context)
    {
        context->SetColor(GetFillColorWord());
        context->FillRect(local);
    }
    cIKWString& caption = GetCaption();
    if (mpFont && caption.Strlen() != 0)
    {
        // The dots remain when there is no window builder or it has no text for the suffix.
        cPXString suffix("...");
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            if (cIKWString* text = builder->GetText(kVYRTruncationSuffixText))
                suffix.Copy(*text);
        const bool own = (mTextFlags & kKWWinTextFlagFontColors) != 0;
        const Uint32 color = own ? 0x8000000 : MapColorValue(mTextColor);
        const Uint32 back = own ? 0x8000000 : MapColorValue(mBackColor);
        if (context)
        {
            // Pending context drawing must reach the surface before the font writes to it
            // directly, or the background could land on top of the text.
            context->Flush();
            context->BeginExternal();
        }
        mpFont->BeginDraw(surface);
        // _DrawLines may return early, so EndDraw and EndExternal stay out here, where they run in
        // either case.
        if (mTextFlags & kKWWinTextFlagWrapped)
            _DrawLines(surface, r, caption, suffix, color, back);
        else
        {
            const KWRect box{_TruncClamp(Sint64(mTextRect.left) + r.left),
                             _TruncClamp(Sint64(mTextRect.top) + r.top),
                             _TruncClamp(Sint64(mTextRect.right) + r.left),
                             _TruncClamp(Sint64(mTextRect.bottom) + r.top)};
            // The font shortens a copy, which keeps the full caption for a later draw at another
            // size.
            cPXString line;
            line.Copy(caption);
            mpFont->EllipsizeText(line, suffix, box, false);
            if (line.Strlen() != 0 && box.right > box.left && box.bottom > box.top)
                mpFont->DrawTextInRect(surface, &box, line.ToChar(), line.Strlen(),
                                       mHorizontalAlign, color, back, nullptr, nullptr);
        }
        mpFont->EndDraw(surface);
        if (context)
            context->EndExternal();
    }
    if ((mTextFlags & kKWWinTextFlagOutline) && context && local.right > 0 && local.bottom > 0)
    {
        // Drawn after the text, so the one-pixel edges stay visible where the two meet.
        context->SetColor(mOutlineColor);
        context->FillRect({0, 0, local.right, 1});
        context->FillRect({0, local.bottom - 1, local.right, local.bottom});
        context->FillRect({0, 0, 1, local.bottom});
        context->FillRect({local.right - 1, 0, local.right, local.bottom});
    }
    return true;
}

void cVYRWinTruncatingText::_DrawLines(cIKWBitmap* surface, const KWRect& area,
                                       const cIKWString& caption, const cIKWString& suffix,
                                       Uint32 color, Uint32 back)
{
    const Sint64 lineHeight = mpFont->GetLineHeight();
    const Sint64 height = Sint64(area.bottom) - area.top;
    const Sint64 width = Sint64(area.right) - area.left - 2 * Sint64(mGutterX);
    // A font without a line height fits no lines, rather than dividing by it.
    if (lineHeight <= 0 || height < lineHeight || width <= 0)
        return;
    bool truncated = false;
    const std::vector<sLine> lines =
        BreakLines(*mpFont, caption.ToChar(), caption.Strlen(), static_cast<Uint32>(width),
                   static_cast<Uint32>(height / lineHeight), truncated);
    // The line count uses the full height without the gutter, so this can be negative. With a
    // height of 50, lines of 16 and a gutter of 2, three lines leave 50 - 4 - 48 = -2; centred,
    // that is an offset of -1, and the text starts 1 below the top.
    const Sint64 freeHeight =
        height - 2 * Sint64(mGutterY) - static_cast<Sint64>(lines.size()) * lineHeight;
    KWRect box{_TruncClamp(Sint64(area.left) + mGutterX), 0,
               _TruncClamp(Sint64(area.right) - mGutterX), 0};
    Sint64 top = Sint64(area.top) + mGutterY + VerticalOffset(mAlignment, _TruncClamp(freeHeight));
    for (size_t i = 0; i < lines.size(); ++i, top += lineHeight)
    {
        box.top = _TruncClamp(top);
        box.bottom = _TruncClamp(top + lineHeight);
        const char* text = caption.ToChar() + lines[i].start;
        // Only the last line of a cut text needs the suffix; the others are drawn straight from
        // the caption.
        if (!truncated || i + 1 != lines.size())
        {
            mpFont->DrawTextInRect(surface, &box, text, lines[i].count, mHorizontalAlign, color,
                                   back, nullptr, nullptr);
            continue;
        }
        // The last line of a cut text makes room for the suffix, or shows nothing at all.
        const Uint32 suffixWidth = mpFont->GetTextWidth(suffix.ToChar(), suffix.Strlen());
        const Sint64 boxWidth = Sint64(box.right) - box.left;
        if (Sint64(suffixWidth) > boxWidth)
            continue;
        // The suffix's width is taken off first: in a box 100 wide with a suffix of 12, the text
        // keeps what fits into 88. The check above ensures that this unsigned width cannot go
        // below zero.
        const Uint32 kept =
            std::min(mpFont->FitChars(text, lines[i].count,
                                      static_cast<Uint32>(boxWidth - suffixWidth), nullptr),
                     lines[i].count);
        cPXString cut;
        cut.FromChar(text, kept);
        cut.Append(suffix);
        mpFont->DrawTextInRect(surface, &box, cut.ToChar(), cut.Strlen(), mHorizontalAlign, color,
                               back, nullptr, nullptr);
    }
}
