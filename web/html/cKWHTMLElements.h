#pragma once

// The element kinds of the HTML tree, each with the fields its tag fills in. How they lay
// themselves out and draw beyond the container base belongs to the layout code.

#include "util/cKWRefPtr.h"
#include "web/html/HTMLValues.h"
#include "web/html/cIKWHTMLImageConsumer.h"
#include "web/html/cIKWHTMLInlineItem.h"
#include "web/html/cKWHTMLElement.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class cIKWBitmap;
class cIKWFont;
class cKWHTMLCellElement;
class cKWHTMLRowElement;

class cKWHTMLBodyElement : public cKWHTMLContainer, public cIKWHTMLImageConsumer
{
public:
    cKWHTMLBodyElement(Uint32 linkColour, Uint32 visitedColour, Uint32 activeColour);
    ~cKWHTMLBodyElement() override;

    // The body keeps the picture as its background; its size never changes with it.
    bool SetImage(cIKWBitmap* bitmap) override;
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;

    std::optional<Uint32> backgroundColour;
    Uint32 linkColour;
    Uint32 visitedColour;
    Uint32 activeColour;
    cKWRefPtr<cIKWBitmap> backgroundImage;
    bool fixedBackground = false;
};

class cKWHTMLTextElement : public cKWHTMLElement, public cIKWHTMLInlineItem
{
public:
    struct Fragment
    {
        KWRect rect;
        Uint32 start;
        Uint32 length;
    };

    cKWHTMLTextElement(std::string text, cIKWFont* font, Uint32 colour, bool preformatted,
                       bool linkText, Uint32 alignment);
    ~cKWHTMLTextElement() override;

    Sint32 HitTest(cKWHTMLElement*& found, Sint32 x, Sint32 y) override;
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;
    Sint32 GetAlignment() override { return Sint32(mAlignment); }
    void GetExtent(Sint32& ascent, Sint32& height) override;
    bool Fit(Sint32 available, Sint32& used, bool force) override;
    bool Place(cKWHTMLLayoutContext& context) override;
    bool IsComplete() override;
    // Only link text takes the colour.
    void SetLinkColour(Uint32 colour) override;

    const std::string& GetText() const { return mText; }
    cIKWFont* GetFont() const { return mFont.get(); }
    Uint32 GetColour() const { return mColour; }
    bool IsPreformatted() const { return mbPreformatted; }
    bool IsLinkText() const { return mbLinkText; }
    Uint32 GetAlignment() const { return mAlignment; }
    std::vector<Fragment>& GetFragments() { return mFragments; }

private:
    std::string mText;
    cKWRefPtr<cIKWFont> mFont;
    Uint32 mColour;
    bool mbPreformatted;
    bool mbLinkText;
    Uint32 mAlignment;
    std::vector<Fragment> mFragments;
    // The first byte not yet placed and the length of the piece the last Fit chose.
    Uint32 mOffset = 0;
    Uint32 mPiece = 0;
};

// The block elements break the line before and after their content; Layout gives each its
// spacing and indent, Draw lays it out first when it has not been placed.
class cKWHTMLBlockElement : public cKWHTMLContainer
{
public:
    explicit cKWHTMLBlockElement(Uint32 kind) : cKWHTMLContainer(kind) {}
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;
};

class cKWHTMLHeadingElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLHeadingElement() : cKWHTMLBlockElement(kHTMLKind_Heading) {}
};

class cKWHTMLImageElement : public cKWHTMLElement,
                            public cIKWHTMLImageConsumer,
                            public cIKWHTMLInlineItem
{
public:
    explicit cKWHTMLImageElement(Uint32 alignment);
    ~cKWHTMLImageElement() override;

    // A width or height of 0 takes the bitmap's.
    bool SetImage(cIKWBitmap* bitmap) override;
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;
    Sint32 GetAlignment() override { return Sint32(alignment); }
    void GetExtent(Sint32& ascent, Sint32& height) override;
    bool Fit(Sint32 available, Sint32& used, bool force) override;
    bool Place(cKWHTMLLayoutContext& context) override;
    bool IsComplete() override { return false; }

    cKWRefPtr<cIKWBitmap> image;
    std::optional<std::string> alt;
    Sint32 width = 0;
    Sint32 height = 0;
    Uint32 verticalAlign = 4;
    Uint32 alignment;
};

class cKWHTMLAnchorElement : public cKWHTMLContainer
{
public:
    cKWHTMLAnchorElement() : cKWHTMLContainer(kHTMLKind_Anchor) {}

    bool IsLink() const override { return href.has_value() || resolvedHref.has_value(); }
    void Highlight(cKWHTMLLayoutContext& context) override;
    void Unhighlight(cKWHTMLLayoutContext& context) override;

    std::optional<std::string> href;
    std::optional<std::string> resolvedHref;
    std::optional<std::string> name;
};

class cKWHTMLRuleElement : public cKWHTMLElement
{
public:
    cKWHTMLRuleElement() : cKWHTMLElement(kHTMLKind_Rule) {}
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;

    Uint32 align = 3;
    Sint32 size = 1;
    Sint32 width = 100;
    bool widthIsPercent = true;
};

class cKWHTMLListElement : public cKWHTMLBlockElement
{
public:
    explicit cKWHTMLListElement(bool ordered)
        : cKWHTMLBlockElement(ordered ? kHTMLKind_OrderedList : kHTMLKind_UnorderedList)
    {
    }
};

class cKWHTMLTermElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLTermElement() : cKWHTMLBlockElement(kHTMLKind_Term) {}
};

class cKWHTMLDefinitionElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLDefinitionElement() : cKWHTMLBlockElement(kHTMLKind_Definition) {}
};

class cKWHTMLLinkElement : public cKWHTMLElement
{
public:
    cKWHTMLLinkElement() : cKWHTMLElement(kHTMLKind_Link) {}

    std::optional<std::string> title;
    bool forward = true;
    std::string href;
    std::optional<std::string> resolvedHref;
};

class cKWHTMLListItemElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLListItemElement() : cKWHTMLBlockElement(kHTMLKind_ListItem) {}
};

// Ends a list item's bullet or number: the item's following lines wrap at the pen after it.
class cKWHTMLListIndentElement : public cKWHTMLContainer
{
public:
    cKWHTMLListIndentElement() : cKWHTMLContainer(kHTMLKind_ListItem) {}
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext&) override {}
};

class cKWHTMLTableElement : public cKWHTMLContainer
{
public:
    struct Column
    {
        Sint32 min;
        Sint32 max;
        Sint32 passMin;
        Sint32 x;
        Sint32 slack;
    };

    cKWHTMLTableElement() : cKWHTMLContainer(kHTMLKind_Table) {}
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;

    const std::vector<Column>& GetColumns() const { return mColumns; }
    const std::vector<Sint32>& GetRowTops() const { return mRowTops; }

    Sint32 border = 0;
    HTMLLength width;
    HTMLLength cellPadding;
    HTMLLength cellSpacing;
    Uint32 backgroundColour = 0;
    bool hasBackground = false;
    // Not owned: the rows are the table's children.
    std::vector<cKWHTMLRowElement*> rows;

private:
    void RowPass(Uint32 r, cKWHTMLLayoutContext& context, bool placeMode, bool final);

    std::vector<Column> mColumns;
    std::vector<Sint32> mRowHeights;
    std::vector<Sint32> mRowTops;
};

class cKWHTMLRowElement : public cKWHTMLContainer
{
public:
    cKWHTMLRowElement() : cKWHTMLContainer(kHTMLKind_Row) {}
    // The table places the cells.
    void Layout(cKWHTMLLayoutContext&) override {}

    // Not owned: the cells are the row's children.
    std::vector<cKWHTMLCellElement*> cells;
    Uint32 backgroundColour = 0;
    bool hasBackground = false;
};

class cKWHTMLCellElement : public cKWHTMLContainer
{
public:
    cKWHTMLCellElement() : cKWHTMLContainer(kHTMLKind_Cell) {}
    // The natural layout, at the width the context leaves.
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;
    // The final layout in the cell's column-by-row rectangle (context coordinates).
    void Place(cKWHTMLLayoutContext& context, const KWRect& rect);
    // The natural size in the context, taken from the cell's earlier measures within the same
    // outermost table layout when it was measured at the same width before.
    void Measure(cKWHTMLLayoutContext& context, Sint32& width, Sint32& height);

    // 0 unset, 1 top, 2 middle, 3 bottom, 4 baseline.
    Uint32 verticalAlign = 0;
    HTMLLength width;
    Uint32 backgroundColour = 0;
    bool hasBackground = false;
    bool noWrap = false;

private:
    struct Measured
    {
        Uint32 generation;
        Sint32 room;
        Sint32 penOffset;
        Sint32 width;
        Sint32 height;
    };
    void ApplyPixelWidth(const cKWHTMLLayoutContext& context);

    std::vector<Measured> mMeasured;
};

// Kept in the row but never measured nor placed.
class cKWHTMLHeaderCellElement : public cKWHTMLContainer
{
public:
    cKWHTMLHeaderCellElement() : cKWHTMLContainer(kHTMLKind_HeaderCell) {}
    void Layout(cKWHTMLLayoutContext&) override {}
};

class cKWHTMLDivisionElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLDivisionElement() : cKWHTMLBlockElement(kHTMLKind_Division) {}
};

class cKWHTMLQuoteElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLQuoteElement() : cKWHTMLBlockElement(kHTMLKind_Quote) {}
};

class cKWHTMLParagraphElement : public cKWHTMLBlockElement
{
public:
    cKWHTMLParagraphElement() : cKWHTMLBlockElement(kHTMLKind_Paragraph) {}
};

class cKWHTMLBreakElement : public cKWHTMLElement
{
public:
    cKWHTMLBreakElement() : cKWHTMLElement(kHTMLKind_Break) {}
    void Layout(cKWHTMLLayoutContext& context) override;
    void Draw(cKWHTMLLayoutContext& context) override;
};

class cKWHTMLMapElement : public cKWHTMLContainer
{
public:
    cKWHTMLMapElement() : cKWHTMLContainer(kHTMLKind_Map) {}

    std::optional<std::string> name;
};

class cKWHTMLAreaElement : public cKWHTMLContainer
{
public:
    cKWHTMLAreaElement() : cKWHTMLContainer(kHTMLKind_Area) {}

    // 0 none, 1 default, 2 rect, 3 circle, 4 poly.
    Uint32 shape = 0;
};

class cKWHTMLFormElement : public cKWHTMLContainer
{
public:
    cKWHTMLFormElement() : cKWHTMLContainer(kHTMLKind_Form) {}
};

// A placeholder: it takes no space and draws nothing.
class cKWHTMLInputElement : public cKWHTMLElement
{
public:
    cKWHTMLInputElement() : cKWHTMLElement(kHTMLKind_Input) {}
};

class cKWHTMLSelectElement : public cKWHTMLContainer
{
public:
    cKWHTMLSelectElement() : cKWHTMLContainer(kHTMLKind_Select) {}
};

class cKWHTMLOptionElement : public cKWHTMLContainer
{
public:
    cKWHTMLOptionElement() : cKWHTMLContainer(kHTMLKind_Option) {}
};

class cKWHTMLMetaElement : public cKWHTMLElement
{
public:
    cKWHTMLMetaElement() : cKWHTMLElement(kHTMLKind_Meta) {}

    std::optional<std::string> name;
    std::optional<std::string> content;
    std::optional<std::string> httpEquiv;
};

class cKWHTMLBlinkElement : public cKWHTMLContainer
{
public:
    cKWHTMLBlinkElement() : cKWHTMLContainer(kHTMLKind_Blink) {}
    void Draw(cKWHTMLLayoutContext& context) override;
};

class cKWHTMLSpanElement : public cKWHTMLContainer
{
public:
    cKWHTMLSpanElement() : cKWHTMLContainer(kHTMLKind_Span) {}
};

// Seeds the draw by which a blinking element shows or hides on a repaint.
void HTMLSeedBlink(Uint32 seed);
