// How the element kinds lay themselves out into lines and draw themselves: block breaks and
// margins, text runs and images as the line filler's inline items, rules, breaks and blinking.

#include "gfx/2d/cIKWBitmap.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/html/cKWHTMLElements.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <algorithm>
#include <random>

namespace
{

constexpr Uint32 kHTMLDrawFills = 0x8001;
constexpr Uint32 kHTMLDrawLines = 0x8004;
constexpr Uint32 kHTMLDrawPictures = 0x8010;

std::minstd_rand& HTMLBlinkRandom()
{
    // One generator serves all blinking elements, and its fixed seed repeats the same sequence
    // until HTMLSeedBlink changes it.
    static std::minstd_rand random(1);
    return random;
}

void HTMLUnite(cKWHTMLElement& element, const KWRect& rect)
{
    // After SetBoundsValid(false) the old coordinates are stale, so the first rectangle replaces
    // them and later ones extend it.
    if (!element.IsBoundsValid())
    {
        element.SetBounds(rect);
        return;
    }
    const KWRect& own = element.GetBounds();
    element.SetBounds(KWRect{std::min(own.left, rect.left), std::min(own.top, rect.top),
                             std::max(own.right, rect.right), std::max(own.bottom, rect.bottom)});
}

// A drawing bracket of the surface: the kind of drawing is taken before use and given back.
class cHTMLDrawBracket
{
public:
    // A null surface or a refused Lock leaves the bracket closed, so callers test IsOpen before
    // drawing.
    cHTMLDrawBracket(cIKWBitmap* surface, Uint32 mode)
        : mSurface(surface), mMode(mode), mbOpen(surface && surface->Lock(mode))
    {
    }
    ~cHTMLDrawBracket()
    {
        if (mbOpen)
            mSurface->Unlock(mMode);
    }
    // A copy would call Unlock a second time for a single Lock.
    cHTMLDrawBracket(const cHTMLDrawBracket&) = delete;
    cHTMLDrawBracket& operator=(const cHTMLDrawBracket&) = delete;
    bool IsOpen() const { return mbOpen; }

private:
    cIKWBitmap* mSurface;
    Uint32 mMode;
    bool mbOpen;
};

} // namespace

void HTMLSeedBlink(Uint32 seed)
{
    HTMLBlinkRandom().seed(seed);
}

// Block elements.

void cKWHTMLBodyElement::Layout(cKWHTMLLayoutContext& context)
{
    context.Reset();
    LayoutChildren(context);
    // No following block ends the last line, so the body does it.
    context.FlushLine(true);
}

void cKWHTMLBodyElement::Draw(cKWHTMLLayoutContext& context)
{
    DrawChildren(context);
}

void cKWHTMLBlockElement::Layout(cKWHTMLLayoutContext& context)
{
    // Each case flushes before and after its children, so a block shares no line with its
    // neighbours.
    switch (GetKind())
    {
        case kHTMLKind_Paragraph:
            context.FlushLine(true);
            context.Advance(6);
            LayoutChildren(context);
            context.FlushLine(true);
            context.Advance(6);
            break;
        case kHTMLKind_UnorderedList:
        case kHTMLKind_OrderedList:
        case kHTMLKind_Definition:
            context.FlushLine(true);
            // The margin is relative to the current one, so nested lists step inwards: from a left
            // of 0, the first sits at 20 and the second at 40.
            context.PushMargin(context.left + 20);
            context.penX = context.left;
            LayoutChildren(context);
            // The last line must be flushed while the indented margin still applies, hence before
            // PopMargin.
            context.FlushLine(true);
            context.PopMargin();
            break;
        case kHTMLKind_Quote:
            context.FlushLine(true);
            context.Advance(12);
            context.PushMargin(context.left + 20);
            context.penX = context.left;
            LayoutChildren(context);
            context.FlushLine(true);
            context.PopMargin();
            context.Advance(12);
            break;
        case kHTMLKind_ListItem:
            context.FlushLine(true);
            // The pushed edge equals the current one, so nothing moves here; the item gets a
            // margin entry of its own, popped at the end.
            context.PushMargin(context.left);
            LayoutChildren(context);
            context.FlushLine(true);
            context.PopMargin();
            break;
        default:
            // Divisions, headings and terms.
            context.FlushLine(true);
            LayoutChildren(context);
            context.FlushLine(true);
            break;
    }
}

void cKWHTMLBlockElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
    DrawChildren(context);
}

void cKWHTMLListIndentElement::Layout(cKWHTMLLayoutContext& context)
{
    context.SetIndentToPen();
}

void cKWHTMLBreakElement::Layout(cKWHTMLLayoutContext& context)
{
    context.FlushLine(true);
    // A zero-size rectangle at the pen records where the break fell; the container's FinishLayout
    // skips it as empty.
    SetBounds(
        context.RectToDocument(KWRect{context.penX, context.penY, context.penX, context.penY}));
    SetPlaced(true);
}

void cKWHTMLBreakElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
}

void cKWHTMLBlinkElement::Draw(cKWHTMLLayoutContext& context)
{
    // The remainder runs from 0 to 999 and 501 to 999 draw, so the children appear in about half
    // of the draws. Each call takes a new number, so the state can change with every repaint.
    if (HTMLBlinkRandom()() % 1000 > 500)
        DrawChildren(context);
}

// Text runs.

void cKWHTMLTextElement::Layout(cKWHTMLLayoutContext& context)
{
    // A new layout starts again from the first character. Fit then picks mPiece characters from
    // mOffset, and Place records them as a fragment and moves mOffset on, so one run can spread
    // over several lines.
    mFragments.clear();
    mOffset = 0;
    mPiece = 0;
    SetPlaced(false);
    SetBoundsValid(false);
    context.AddInlineItem(this);
}

void cKWHTMLTextElement::GetExtent(Sint32& ascent, Sint32& height)
{
    ascent = 0;
    height = 0;
    if (!mFont)
        return;
    KWRect empty;
    mFont->GetTextExtent("", 0, empty);
    height = std::max(empty.bottom - empty.top, mFont->GetLineHeight());
    // The cap keeps the baseline within the item's own height.
    ascent = std::min(mFont->GetBaseline(), height);
}

bool cKWHTMLTextElement::IsComplete()
{
    if (mbPreformatted)
        return false;
    // This query also changes state: spaces at the start of a piece are skipped, so " abc" moves
    // mOffset from 0 to 1. If only spaces remain, the run is finished without another fragment.
    // Preformatted text keeps its spaces and returns above.
    while (mOffset < mText.size() && mText[mOffset] == ' ')
        ++mOffset;
    if (mOffset >= mText.size())
    {
        SetPlaced(true);
        return true;
    }
    return false;
}

bool cKWHTMLTextElement::Fit(Sint32 available, Sint32& used, bool force)
{
    const Uint32 size = static_cast<Uint32>(mText.size());
    // Capping mOffset keeps the unsigned subtraction from wrapping round.
    const Uint32 rest = size - std::min(mOffset, size);
    const char* text = mText.data() + std::min(mOffset, size);
    used = 0;
    mPiece = 0;
    if (rest == 0)
        return false;
    if (mbPreformatted)
    {
        // The piece includes its line feed: "ab\ncd" from offset 0 gives a piece of 3 out of 5,
        // and true because text remains.
        const std::size_t lf = mText.find('\n', mOffset);
        mPiece = lf == std::string::npos ? rest : static_cast<Uint32>(lf + 1 - mOffset);
        // Claiming the whole width leaves no room on this line for a following item.
        used = available;
        return mPiece < rest;
    }
    if (!mFont)
    {
        // Without a font the run cannot be measured: it takes no room.
        mPiece = rest;
        return false;
    }
    // Negative room becomes 0 before the cast, which would otherwise turn it into a huge width.
    const Uint32 width = static_cast<Uint32>(std::max(available, 0));
    Uint32 measured = 0;
    // If nothing fits and force is not set, mPiece and used stay 0 and the result is true: the run
    // took no text and still has some to place.
    Uint32 n = mFont->FitLine(text, rest, width, &measured, 0);
    if (n > 0)
    {
        mPiece = n;
        used = static_cast<Sint32>(std::min<Uint32>(measured, width));
    }
    else if (force)
    {
        n = mFont->FitChars(text, rest, width, &measured);
        if (n > 0)
        {
            mPiece = n;
            used = static_cast<Sint32>(std::min<Uint32>(measured, width));
        }
        else
        {
            // Not even one character fits: the room grows until the first word does. The width
            // of that word is where the growing would end, so it is asked for at once.
            Uint32 word = 0;
            while (word < rest && text[word] != ' ')
                ++word;
            Uint32 grown = std::max<Uint32>(width + 1, mFont->GetTextWidth(text, word));
            n = mFont->FitLine(text, rest, grown, &measured, 0);
            // Each step roughly doubles the room, for example 100, 201, 403. The limit is tested
            // before doubling, so the value stays below 0x7fffffff.
            while (n == 0 && grown < 0x3fffffff)
            {
                grown = grown * 2 + 1;
                n = mFont->FitLine(text, rest, grown, &measured, 0);
            }
            // Taking the whole rest as a last resort guarantees progress; an empty piece would
            // leave mOffset where it was on every forced attempt.
            mPiece = n > 0 ? n : rest;
            used = available;
        }
    }
    return mPiece < rest;
}

bool cKWHTMLTextElement::Place(cKWHTMLLayoutContext& context)
{
    const Uint32 size = static_cast<Uint32>(mText.size());
    const Uint32 start = std::min(mOffset, size);
    const Uint32 piece = std::min(mPiece, size - start);
    if (piece > 0)
    {
        Uint32 kept = piece;
        // Trailing spaces widen the advance but not the rectangle: for "ab " the bounds cover
        // "ab", while the pen moves past all three characters.
        while (kept > 0 && mText[start + kept - 1] == ' ')
            --kept;
        Sint32 drawn = 0;
        Sint32 advance = 0;
        Sint32 ascent = 0;
        if (mFont)
        {
            drawn = static_cast<Sint32>(mFont->GetTextWidth(mText.data() + start, kept));
            advance = static_cast<Sint32>(mFont->GetTextWidth(mText.data() + start, piece));
            ascent = mFont->GetBaseline();
        }
        // Subtracting the font's own baseline puts runs of different sizes on one baseline. With a
        // lineAscent of 20 and a baseline of 12, the text starts 8 below penY.
        const KWRect rect =
            context.RectToDocument(KWRect{context.penX, context.penY + context.lineAscent - ascent,
                                          context.penX + drawn, context.penY + context.lineHeight});
        mFragments.push_back(Fragment{rect, start, piece});
        HTMLUnite(*this, rect);
        context.penX += advance;
        mOffset = start + piece;
    }
    // A piece is used once, so a second Place without a new Fit adds no fragment.
    mPiece = 0;
    if (mOffset >= size)
    {
        SetPlaced(true);
        return true;
    }
    return false;
}

void cKWHTMLTextElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
    if (!mFont || !context.surface)
        return;
    for (const Fragment& fragment : mFragments)
    {
        Uint32 length = fragment.length;
        // A preformatted piece ends with its line feed, which has no picture.
        while (length > 0 && (mText[fragment.start + length - 1] == '\n' ||
                              mText[fragment.start + length - 1] == '\r'))
            --length;
        if (length == 0)
            continue;
        Sint32 x = 0;
        Sint32 y = 0;
        // Fragments are kept in document coordinates and converted at each draw, so moving the
        // view does not make them stale.
        context.ToCanvas(fragment.rect.left, fragment.rect.top, x, y);
        mFont->DrawText(context.surface, x, y, mText.data() + fragment.start, length, mColour,
                        kKWFontColorUnset, &context.area, nullptr);
    }
}

// Images.

void cKWHTMLImageElement::Layout(cKWHTMLLayoutContext& context)
{
    // With no area there is nothing to put on a line, so the image counts as placed without
    // joining one.
    if (width == 0 || height == 0)
    {
        SetPlaced(true);
        return;
    }
    // The codes are those of ParseVerticalAlign: 0 and 1 float at the left and right edge, and the
    // others sit inline.
    switch (verticalAlign)
    {
        case 0:
        {
            context.FlushLine(true);
            const KWRect rect{context.left, context.penY, context.left + width,
                              context.penY + height};
            SetBounds(context.RectToDocument(rect));
            SetPlaced(true);
            context.penX = rect.right;
            // The float is given the image's right and bottom edges: at left 0 and penY 50, a 100
            // by 80 image passes 100 and 130.
            context.PushLeftFloat(rect.right, rect.bottom);
            break;
        }
        case 1:
        {
            context.FlushLine(true);
            // An image wider than the column starts at the left edge and sticks out on the right.
            const Sint32 x = std::max(context.right - width, context.left);
            const KWRect rect{x, context.penY, x + width, context.penY + height};
            SetBounds(context.RectToDocument(rect));
            SetPlaced(true);
            context.PushRightFloat(x, rect.bottom);
            break;
        }
        default:
            SetPlaced(false);
            context.AddInlineItem(this);
            break;
    }
}

void cKWHTMLImageElement::GetExtent(Sint32& ascent, Sint32& extentHeight)
{
    extentHeight = height;
    // The ascent is the part above the baseline: none for top, half for middle, the full height
    // otherwise. Place relies on the same split, so change both together.
    if (verticalAlign == 2)
        ascent = 0;
    else if (verticalAlign == 3)
        ascent = height / 2;
    else
        ascent = height;
}

bool cKWHTMLImageElement::Fit(Sint32 available, Sint32& used, bool force)
{
    // With force the image is accepted even when it is too wide, since it cannot be split.
    if (width > available && !force)
    {
        used = 0;
        return true;
    }
    used = width;
    // An exact fit returns true just as a refusal does; used tells them apart, being 0 only for
    // the refusal.
    return width == available;
}

bool cKWHTMLImageElement::Place(cKWHTMLLayoutContext& context)
{
    // With a lineAscent of 30 and a height of 20, the image starts 10 below penY by default, 20
    // below for middle and at penY for top.
    Sint32 y = context.penY + context.lineAscent - height;
    if (verticalAlign == 2)
        y = context.penY;
    else if (verticalAlign == 3)
        y = context.penY + context.lineAscent - height / 2;
    SetBounds(context.RectToDocument(KWRect{context.penX, y, context.penX + width, y + height}));
    SetPlaced(true);
    context.penX += width;
    return true;
}

void cKWHTMLImageElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
    if (!IsBoundsValid() || !context.IsVisible(GetBounds()) || !context.surface)
        return;
    const KWRect rect = context.RectToCanvas(GetBounds());
    cHTMLDrawBracket bracket(context.surface, kHTMLDrawPictures);
    if (!bracket.IsOpen())
        return;
    // Without a picture the image's area is still shown, filled with the context's fill colour.
    if (!image)
    {
        context.surface->FillRect(context.fillColour, &rect, &context.area);
        return;
    }
    KWRect source;
    image->GetBounds(source);
    // Only a picture of exactly the laid-out size is copied directly; any other goes through
    // KWBlitBitmap with both rectangles.
    if (static_cast<Sint32>(image->GetWidth()) == width &&
        static_cast<Sint32>(image->GetHeight()) == height)
        context.surface->Blit(image.get(), &source, &rect, &context.area);
    else
        KWBlitBitmap(context.surface, image.get(), &source, &rect, &context.area);
}

// Rules.

void cKWHTMLRuleElement::Layout(cKWHTMLLayoutContext& context)
{
    context.FlushLine(true);
    // The limits are written back to the members, so Draw sees the same size that was laid out.
    size = std::max(size, 1);
    width = std::max(width, 0);
    if (widthIsPercent)
        width = std::min(width, 100);
    const Sint32 x = context.penX + 5;
    const Sint32 y = context.penY + 5;
    // The 10 is the 5 pixel inset on both sides: between 0 and 610, a width of 50 percent gives
    // 600 * 50 / 100 = 300. The product is taken in 64 bits so that it cannot overflow.
    const Sint64 w =
        widthIsPercent ? (Sint64(context.right) - context.left - 10) * width / 100 : Sint64(width);
    // A column narrower than the insets gives a negative width, which becomes 0; Draw then skips
    // the rule.
    const Sint32 clamped = static_cast<Sint32>(std::clamp<Sint64>(w, 0, 0x3fffffff));
    SetBounds(context.RectToDocument(KWRect{x, y, x + clamped, y + size}));
    SetPlaced(true);
    // This covers 5 pixels above the rule, the rule itself and 5 below.
    context.Advance(size + 10);
}

void cKWHTMLRuleElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
    cIKWBitmap* surface = context.surface;
    if (!surface)
        return;
    cHTMLDrawBracket bracket(surface, kHTMLDrawLines);
    if (!bracket.IsOpen())
        return;
    // In the surface's own format, so a window on any display gets the same greys.
    const Uint32 light = surface->MakeColor(160, 160, 160);
    const Uint32 dark = surface->MakeColor(64, 64, 64);
    const KWRect bounds = context.RectToCanvas(GetBounds());
    if (bounds.right <= bounds.left)
        return;
    // The edges lie inside the bounds, whose right and bottom are outside. Each is a one-pixel
    // wide rectangle, so the corners come out alike on surfaces whose lines leave out their end.
    const Sint32 x0 = bounds.left, y0 = bounds.top;
    const Sint32 x1 = bounds.right - 1, y1 = bounds.bottom - 1;
    const KWRect* clip = &context.area;
    surface->FillRect(dark, x0, y0, x1 + 1, y0 + 1, clip);
    // A rule one pixel high is just the dark top edge; the other edges would paint over it.
    if (size > 1)
    {
        surface->FillRect(dark, x0, y0, x0 + 1, y1 + 1, clip);
        // The light edges come after the dark ones, so they own the bottom left and top right
        // corners. Changing the order changes those pixels.
        surface->FillRect(light, x0, y1, x1 + 1, y1 + 1, clip);
        surface->FillRect(light, x1, y0, x1 + 1, y1 + 1, clip);
    }
}

// Cells draw their background over their whole rectangle.

void cKWHTMLCellElement::Draw(cKWHTMLLayoutContext& context)
{
    const KWRect rect = context.RectToCanvas(GetBounds());
    if (hasBackground && context.surface)
    {
        // The bracket ends with this block, before the children open brackets of their own on the
        // same surface.
        cHTMLDrawBracket bracket(context.surface, kHTMLDrawFills);
        if (bracket.IsOpen())
            // Held to the document area: a cell scrolled half out of view paints no further.
            context.surface->FillRect(backgroundColour, &rect, &context.area);
    }
    // The floats are pushed on a copy that goes to the children, so the caller's context is not
    // the one pushed to. Their end is kHTMLMarginForever rather than a bottom edge, unlike the
    // floats of an image.
    cKWHTMLLayoutContext copy = context;
    copy.PushLeftFloat(rect.left, kHTMLMarginForever);
    copy.PushRightFloat(rect.right, kHTMLMarginForever);
    DrawChildren(copy);
    copy.FlushLine(true);
}
