/*
 * Supplies the default behaviour of a leaf element and the container that hands layout, finishing,
 * drawing, hit tests and link colours down the tree. A container's layout pass invalidates its
 * bounds before its children lay out, and FinishLayout then rebuilds them from the bottom up as
 * the union of the placed children. Hit testing starts from those bounds, so it belongs after
 * FinishLayout. The parsers at the end turn alignment words into numeric codes.
 */
#include "web/html/cKWHTMLElement.h"

#include "web/html/cKWHTMLLayoutContext.h"

#include <algorithm>
#include <string>

void cKWHTMLElement::AddChild(cKWHTMLElement* child)
{
    // Ownership passes to the callee even here, so the caller must not use the pointer afterwards.
    delete child;
}

void cKWHTMLElement::Layout(cKWHTMLLayoutContext&) {}

void cKWHTMLElement::Draw(cKWHTMLLayoutContext&) {}

Sint32 cKWHTMLElement::HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y)
{
    if (!Contains(x, y))
        return kHTMLHit_Miss;
    found = this;
    return IsLink() ? kHTMLHit_Link : kHTMLHit_Content;
}

void cKWHTMLElement::Highlight(cKWHTMLLayoutContext&) {}

void cKWHTMLElement::Unhighlight(cKWHTMLLayoutContext&) {}

void cKWHTMLElement::SetLinkColour(Uint32) {}

cKWHTMLContainer::~cKWHTMLContainer()
{
    for (cKWHTMLElement* child : mChildren)
        delete child;
}

void cKWHTMLContainer::AddChild(cKWHTMLElement* child)
{
    // Null is dropped here, which lets the loops below call through mChildren without a check.
    if (child)
        mChildren.push_back(child);
}

void cKWHTMLContainer::Layout(cKWHTMLLayoutContext& context)
{
    LayoutChildren(context);
}

void cKWHTMLContainer::LayoutChildren(cKWHTMLLayoutContext& context)
{
    SetBoundsValid(false);
    for (cKWHTMLElement* child : mChildren)
        child->Layout(context);
}

void cKWHTMLContainer::FinishLayout()
{
    for (cKWHTMLElement* child : mChildren)
    {
        // Children finish first, so a nested container's bounds are complete when they are merged
        // below.
        child->FinishLayout();
        if (!child->IsPlaced())
            continue;
        const KWRect& rect = child->GetBounds();
        // Empty rectangles, such as that of a line break, must not stretch the union.
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            continue;
        if (!IsBoundsValid())
        {
            SetBounds(rect);
            continue;
        }
        const KWRect& own = GetBounds();
        SetBounds(KWRect{std::min(own.left, rect.left), std::min(own.top, rect.top),
                         std::max(own.right, rect.right), std::max(own.bottom, rect.bottom)});
    }
    SetPlaced(true);
}

void cKWHTMLContainer::Draw(cKWHTMLLayoutContext& context)
{
    DrawChildren(context);
}

void cKWHTMLContainer::DrawChildren(cKWHTMLLayoutContext& context)
{
    for (cKWHTMLElement* child : mChildren)
        if (context.IsVisible(child->GetBounds()))
            child->Draw(context);
}

Sint32 cKWHTMLContainer::HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y)
{
    if (!Contains(x, y))
        return kHTMLHit_Miss;
    for (cKWHTMLElement* child : mChildren)
    {
        const Sint32 hit = child->HitTest(found, x, y);
        if (hit == kHTMLHit_Link)
            return kHTMLHit_Link;
        // A content hit is reported as this container, so found ends as the outermost one, while a
        // link hit keeps the element the child stored.
        if (hit == kHTMLHit_Content)
        {
            found = this;
            return IsLink() ? kHTMLHit_Link : kHTMLHit_Content;
        }
    }
    return kHTMLHit_Miss;
}

void cKWHTMLContainer::SetLinkColour(Uint32 colour)
{
    for (cKWHTMLElement* child : mChildren)
        child->SetLinkColour(colour);
}

namespace
{
std::string HTMLAlignWord(std::string_view value)
{
    std::string upper(value);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}
} // namespace

Uint32 ParseHorizontalAlign(std::string_view value)
{
    const std::string upper = HTMLAlignWord(value);
    if (upper == "RIGHT")
        return 2;
    if (upper == "CENTER")
        return 1;
    // Unknown or empty words count as left.
    return 0;
}

Uint32 ParseVerticalAlign(std::string_view value)
{
    const std::string upper = HTMLAlignWord(value);
    if (upper == "LEFT")
        return 0;
    if (upper == "RIGHT")
        return 1;
    if (upper == "TOP")
        return 2;
    if (upper == "MIDDLE")
        return 3;
    return 4;
}
