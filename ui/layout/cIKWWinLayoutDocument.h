#pragma once

#include "ui/layout/cIKWWinLayoutElement.h"
#include "util/KWRect.h"

#include <cstdint>

class cIKWWin;

constexpr Uint32 kKWWinLayoutDocumentCID = 0x5a354595;
constexpr Uint32 kKWWinLayoutDocumentIID = 0x1a35608a;
constexpr Uint32 kKWWinLayoutDocumentAreasIID = 0xfa35615f;

// The result of one parse: every element of the script, nested or not, in script order.
// Lookups answer without a reference.
class cIKWWinLayoutDocument : public cIKWUnknown
{
public:
    virtual const KWWinLayoutElementList* GetElementList() = 0;
    virtual bool AddElement(cIKWWinLayoutElement* element) = 0;
    // The first element, in script order, whose window has the id.
    virtual cIKWWinLayoutElement* FindElementByWindowId(Uint32 id) = 0;
    virtual cIKWWinLayoutElement* GetElement(Uint32 index) = 0;
    virtual cIKWWin* GetWindowByWindowId(Uint32 id) = 0;
    virtual cIKWWin* GetWindowByIndex(Uint32 index) = 0;
    virtual void SetOwnsWindows(bool owns) = 0;
    virtual Uint32 GetElementCount() = 0;
    // Visits the elements that answer the interface until a visit answers false; true when
    // every visit answered true.
    virtual bool ForEachElement(Uint32 iid, void* context) = 0;
};

// The document's face for the areas of its elements.
class cIKWWinLayoutDocumentAreas : public cIKWUnknown
{
public:
    virtual void BroadcastToAreas(std::uintptr_t value) = 0;
    // Last element first; the point may lie on any edge. Stops after the first element that
    // takes the hit; always false.
    virtual bool HitTestAreas(const KWPoint& point, std::uintptr_t value) = 0;
};
