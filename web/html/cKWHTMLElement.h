#pragma once

// The element tree of an HTML document: the base of every element and the container that owns
// its children. The parser builds the tree; the window lays it out, draws it and asks it which
// element lies under the mouse.

#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <string_view>
#include <vector>

class cKWHTMLLayoutContext;

enum eHTMLElementKind : Uint32
{
    kHTMLKind_Body = 0,
    kHTMLKind_Text = 1,
    kHTMLKind_Heading = 2,
    kHTMLKind_Image = 3,
    kHTMLKind_Anchor = 4,
    kHTMLKind_Rule = 5,
    kHTMLKind_UnorderedList = 6,
    kHTMLKind_OrderedList = 7,
    kHTMLKind_DefinitionList = 8,
    kHTMLKind_Term = 9,
    kHTMLKind_Definition = 10,
    kHTMLKind_Link = 11,
    // Shared by a list item and the marker that ends its bullet or number.
    kHTMLKind_ListItem = 12,
    kHTMLKind_Table = 14,
    kHTMLKind_Row = 15,
    kHTMLKind_Cell = 16,
    kHTMLKind_HeaderCell = 17,
    kHTMLKind_Division = 19,
    kHTMLKind_Quote = 20,
    kHTMLKind_Paragraph = 21,
    kHTMLKind_Break = 22,
    kHTMLKind_Map = 23,
    kHTMLKind_Area = 24,
    kHTMLKind_Form = 28,
    kHTMLKind_Input = 29,
    kHTMLKind_Select = 30,
    kHTMLKind_Option = 31,
    kHTMLKind_Meta = 33,
    kHTMLKind_Blink = 34,
    kHTMLKind_Span = 35,
};

// Results of HitTest.
enum eHTMLHit : Sint32
{
    kHTMLHit_Miss = 0,
    kHTMLHit_Content = 1,
    kHTMLHit_Link = 2,
};

class cKWHTMLElement
{
public:
    explicit cKWHTMLElement(Uint32 kind) : mKind(kind) {}
    virtual ~cKWHTMLElement() = default;
    cKWHTMLElement(const cKWHTMLElement&) = delete;
    cKWHTMLElement& operator=(const cKWHTMLElement&) = delete;

    // Only containers keep children; a leaf given one destroys it rather than lose it.
    virtual void AddChild(cKWHTMLElement* child);
    virtual bool IsContainer() const { return false; }
    virtual void Layout(cKWHTMLLayoutContext& context);
    virtual void FinishLayout() {}
    virtual void Draw(cKWHTMLLayoutContext& context);
    virtual bool IsLink() const { return false; }
    // x and y in document coordinates; found is set to the element hit.
    virtual Sint32 HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y);
    virtual void Highlight(cKWHTMLLayoutContext& context);
    virtual void Unhighlight(cKWHTMLLayoutContext& context);
    virtual void SetLinkColour(Uint32 colour);

    Uint32 GetKind() const { return mKind; }
    bool IsBoundsValid() const { return mbBoundsValid; }
    bool IsPlaced() const { return mbPlaced; }
    const KWRect& GetBounds() const { return mBounds; }
    void SetBounds(const KWRect& bounds)
    {
        mBounds = bounds;
        mbBoundsValid = true;
    }
    void SetPlaced(bool placed) { mbPlaced = placed; }
    void SetBoundsValid(bool valid) { mbBoundsValid = valid; }

protected:
    // Half-open: the left and top edges are inside, the right and bottom edges outside.
    bool Contains(Sint32 x, Sint32 y) const
    {
        return x >= mBounds.left && x < mBounds.right && y >= mBounds.top && y < mBounds.bottom;
    }

private:
    const Uint32 mKind;
    bool mbBoundsValid = false;
    bool mbPlaced = false;
    KWRect mBounds;
};

class cKWHTMLContainer : public cKWHTMLElement
{
public:
    explicit cKWHTMLContainer(Uint32 kind) : cKWHTMLElement(kind) {}
    ~cKWHTMLContainer() override;

    void AddChild(cKWHTMLElement* child) override;
    bool IsContainer() const override { return true; }
    void Layout(cKWHTMLLayoutContext& context) override;
    void FinishLayout() override;
    void Draw(cKWHTMLLayoutContext& context) override;
    Sint32 HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y) override;
    void SetLinkColour(Uint32 colour) override;

    const std::vector<cKWHTMLElement*>& GetChildren() const { return mChildren; }
    bool HasChildren() const { return !mChildren.empty(); }

protected:
    void LayoutChildren(cKWHTMLLayoutContext& context);
    void DrawChildren(cKWHTMLLayoutContext& context);

private:
    std::vector<cKWHTMLElement*> mChildren;
};

// 0 left, 1 centre, 2 right.
Uint32 ParseHorizontalAlign(std::string_view value);
// 0 left, 1 right, 2 top, 3 middle, 4 bottom.
Uint32 ParseVerticalAlign(std::string_view value);
