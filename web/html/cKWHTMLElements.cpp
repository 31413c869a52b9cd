/*
 * Creates the body, text, image and anchor elements and handles what reaches them later: a bitmap,
 * a point to test or a highlight. SetImage reports whether the element took a new size from the
 * bitmap, which a body never does. Highlight and Unhighlight look up a link colour, hand it to
 * SetLinkColour, where text built as link text takes it, and then ask the document for a redraw.
 */
#include "web/html/cKWHTMLElements.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/fonts/cIKWFont.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/html/cKWHTMLLayoutContext.h"

cKWHTMLBodyElement::cKWHTMLBodyElement(Uint32 link, Uint32 visited, Uint32 active)
    : cKWHTMLContainer(kHTMLKind_Body), linkColour(link), visitedColour(visited),
      activeColour(active)
{
}

cKWHTMLBodyElement::~cKWHTMLBodyElement() = default;

bool cKWHTMLBodyElement::SetImage(cIKWBitmap* bitmap)
{
    backgroundImage = bitmap;
    return false;
}

cKWHTMLTextElement::cKWHTMLTextElement(std::string text, cIKWFont* font, Uint32 colour,
                                       bool preformatted, bool linkText, Uint32 alignment)
    : cKWHTMLElement(kHTMLKind_Text), mText(std::move(text)), mFont(font), mColour(colour),
      mbPreformatted(preformatted), mbLinkText(linkText), mAlignment(alignment)
{
}

cKWHTMLTextElement::~cKWHTMLTextElement() = default;

Sint32 cKWHTMLTextElement::HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y)
{
    if (!Contains(x, y))
        return kHTMLHit_Miss;
    // The bounds of wrapped text can also cover gaps beside its shorter lines, so a point inside
    // them must still fall within one fragment.
    for (const Fragment& fragment : mFragments)
    {
        const KWRect& r = fragment.rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        if (!IsLink())
            return kHTMLHit_Content;
        // Written for a link only; plain content leaves the caller's value untouched.
        found = this;
        return kHTMLHit_Link;
    }
    return kHTMLHit_Miss;
}

void cKWHTMLTextElement::SetLinkColour(Uint32 colour)
{
    if (mbLinkText)
        mColour = colour;
}

cKWHTMLImageElement::cKWHTMLImageElement(Uint32 align)
    : cKWHTMLElement(kHTMLKind_Image), alignment(align)
{
}

cKWHTMLImageElement::~cKWHTMLImageElement() = default;

bool cKWHTMLImageElement::SetImage(cIKWBitmap* bitmap)
{
    image = bitmap;
    // A null bitmap drops the picture but leaves the width and height as they were.
    if (!bitmap)
        return false;
    bool changed = false;
    // Each size is filled on its own, without keeping proportions: width 50 and height 0 with a
    // 200 by 80 bitmap give 50 by 80, if the cap allows 80.
    if (width == 0)
    {
        width = static_cast<Sint32>(std::min<Uint32>(bitmap->GetWidth(), kHTMLMaxAttributeNumber));
        changed = width != 0;
    }
    if (height == 0)
    {
        height =
            static_cast<Sint32>(std::min<Uint32>(bitmap->GetHeight(), kHTMLMaxAttributeNumber));
        changed = changed || height != 0;
    }
    return changed;
}

namespace
{
// The document's body colours, or its defaults when it has no body.
Uint32 HTMLAnchorColour(const cKWHTMLLayoutContext& context, bool active)
{
    cKWHTMLDocument* document = context.document;
    if (!document)
        return 0;
    if (const cKWHTMLBodyElement* body = document->GetRoot())
        return active ? body->activeColour : body->visitedColour;
    return active ? document->GetDefaultActiveLinkColour()
                  : document->GetDefaultVisitedLinkColour();
}
} // namespace

void cKWHTMLAnchorElement::Highlight(cKWHTMLLayoutContext& context)
{
    SetLinkColour(HTMLAnchorColour(context, true));
    if (context.document)
        context.document->RequestRedraw();
}

void cKWHTMLAnchorElement::Unhighlight(cKWHTMLLayoutContext& context)
{
    // The colour from before the highlight is not kept; the visited colour takes its place.
    SetLinkColour(HTMLAnchorColour(context, false));
    if (context.document)
        context.document->RequestRedraw();
}
