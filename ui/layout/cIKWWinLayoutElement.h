#pragma once

#include "ui/layout/KWWinAttrList.h"

#include <vector>

class cIKWMarkupSymbolTable;
class cIKWWinLayoutDocument;

constexpr Uint32 kKWWinLayoutElementIID = 0x1a356083;

// One element of a layout document, made by class id from a tag word.
class cIKWWinLayoutElement : public cIKWUnknown
{
public:
    virtual void CreateFromAttributes(const KWWinAttrList& attributes) = 0;
    // The words that the element's tag is read with, without a reference.
    virtual cIKWMarkupSymbolTable* GetSymbolTable() = 0;
    virtual Uint32 GetWindowID() = 0;
    virtual void SetWindowID(Uint32 id) = 0;
    // An element that owns its window takes it down when it goes.
    virtual void SetOwnsWindow(bool owns) = 0;
    virtual bool Visit(cIKWWinLayoutDocument* document, Uint32 index, Uint32 iid,
                       void* context) = 0;
    // The parent window of the element's window: the window of the node, or none.
    virtual void SetParentNode(cIKWUnknown* node) = 0;
};

using KWWinLayoutElementList = std::vector<cKWRefPtr<cIKWWinLayoutElement>>;
