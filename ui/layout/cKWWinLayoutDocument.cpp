/*
 * Stores the elements of a parsed layout and finds, visits or notifies them. Lookups by id or
 * index go through the one list, and windows are reached by asking an element for its node
 * interface. Broadcasts and hit tests ask each element they reach for the area interface and pass
 * over those without it.
 */
#include "ui/layout/cKWWinLayoutDocument.h"

#include "ui/layout/cIKWWinLayoutArea.h"
#include "ui/layout/cIKWWinLayoutNode.h"

namespace
{

// Accepts null, so a failed lookup can be passed straight in. No reference is added here to the
// window returned.
cIKWWin* _WindowOfElement(cIKWWinLayoutElement* element)
{
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (!element || !element->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
        return nullptr;
    return node->GetNodeWindow();
}

} // namespace

cKWWinLayoutDocument::cKWWinLayoutDocument()
{
    mElements.reserve(8);
}

cIKWUnknown* cKWWinLayoutDocument::Create()
{
    return static_cast<cIKWWinLayoutDocument*>(new cKWWinLayoutDocument());
}

bool cKWWinLayoutDocument::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinLayoutDocumentIID)
        *out = static_cast<cIKWWinLayoutDocument*>(this);
    else if (iid == kKWWinLayoutDocumentAreasIID)
        *out = static_cast<cIKWWinLayoutDocumentAreas*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWWinLayoutDocument::Release()
{
    // The count starts at 0, so a document that was never referenced is also deleted by one
    // Release.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWWinLayoutDocument::AddElement(cIKWWinLayoutElement* element)
{
    if (!element)
        return false;
    mElements.emplace_back(element);
    return true;
}

cIKWWinLayoutElement* cKWWinLayoutDocument::FindElementByWindowId(Uint32 id)
{
    // With duplicate ids the element added first is returned.
    for (const auto& element : mElements)
    {
        // A record without a window answers id 0 and is found by it like any other.
        if (element->GetWindowID() == id)
            return element.get();
    }
    return nullptr;
}

cIKWWinLayoutElement* cKWWinLayoutDocument::GetElement(Uint32 index)
{
    return index < mElements.size() ? mElements[index].get() : nullptr;
}

cIKWWin* cKWWinLayoutDocument::GetWindowByWindowId(Uint32 id)
{
    return _WindowOfElement(FindElementByWindowId(id));
}

cIKWWin* cKWWinLayoutDocument::GetWindowByIndex(Uint32 index)
{
    return _WindowOfElement(GetElement(index));
}

void cKWWinLayoutDocument::SetOwnsWindows(bool owns)
{
    for (const auto& element : mElements)
        element->SetOwnsWindow(owns);
}

bool cKWWinLayoutDocument::ForEachElement(Uint32 iid, void* context)
{
    // The size is read again on each turn, so elements appended during a Visit are reached too.
    // Elements that do not answer iid are skipped, and a Visit returning false ends the walk.
    for (Uint32 index = 0; index < mElements.size(); ++index)
    {
        cKWRefPtr<cIKWUnknown> asked;
        if (!mElements[index]->QueryInterface(iid, asked.AsPPVoid()))
            continue;
        if (!mElements[index]->Visit(this, index, iid, context))
            return false;
    }
    return true;
}

void cKWWinLayoutDocument::BroadcastToAreas(std::uintptr_t value)
{
    for (const auto& element : mElements)
    {
        cKWRefPtr<cIKWWinLayoutArea> area;
        if (element->QueryInterface(kKWWinLayoutAreaIID, area.AsPPVoid()))
            area->ReceiveBroadcast(value);
    }
}

bool cKWWinLayoutDocument::HitTestAreas(const KWPoint& point, std::uintptr_t value)
{
    // Goes from the last element added to the first, so where areas overlap the later one is
    // offered the point first. Points on the edge count as inside, and an area that declines lets
    // the search go on.
    for (auto element = mElements.rbegin(); element != mElements.rend(); ++element)
    {
        cKWRefPtr<cIKWWinLayoutArea> area;
        KWRect rect;
        if ((*element)->QueryInterface(kKWWinLayoutAreaIID, area.AsPPVoid()) &&
            area->GetElementArea(rect) && KWRectContainsPointInclusive(rect, point) &&
            area->HandleHit(point, value))
            break;
    }
    return false;
}
