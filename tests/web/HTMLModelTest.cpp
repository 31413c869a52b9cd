/*
 * Checks the element tree mostly without a parser or a real layout: trees are built by hand,
 * rectangles are set directly, and HitTest, FinishLayout, Draw and the colour calls run on them.
 * Placed gives an element its bounds and marks it placed, and TextRun makes a run without a font,
 * which is enough where no text is measured. The anchor colour test is the one that parses a page.
 * The last tests fix the numbers of the alignment words and element kinds. Nothing here deletes an
 * element once it has been passed to AddChild.
 */
#include "tests/web/HTMLTestSupport.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <memory>

namespace
{

// A leaf placed at the rectangle.
cKWHTMLElement* Placed(cKWHTMLElement* element, const KWRect& rect)
{
    // Both calls matter: FinishLayout passes over a child that is not placed, whatever its bounds.
    // The same pointer is returned so that the call can stand inside AddChild.
    element->SetBounds(rect);
    element->SetPlaced(true);
    return element;
}

cKWHTMLTextElement* TextRun(const char* text, bool link, Uint32 colour = 0x11)
{
    return new cKWHTMLTextElement(text, nullptr, colour, false, link, 0);
}

// body (0,0)-(200,100) holding: a break at (0,0)-(50,10); an anchor over (60,0)-(120,20) with a
// text run of two fragments and a nested anchor holding an image at (100,0)-(120,20); a
// paragraph at (0,50)-(200,100) whose only child covers (0,50)-(100,60).
struct sHitTree
{
    // Only the body is owned by the struct. The plain pointers below lead into its tree and are
    // good only while it lives.
    std::unique_ptr<cKWHTMLBodyElement> body{new cKWHTMLBodyElement(1, 2, 3)};
    cKWHTMLElement* breakLeaf;
    cKWHTMLAnchorElement* outer;
    cKWHTMLTextElement* run;
    cKWHTMLAnchorElement* inner;
    cKWHTMLElement* image;
    cKWHTMLParagraphElement* paragraph;

    sHitTree()
    {
        breakLeaf = Placed(new cKWHTMLBreakElement, {0, 0, 50, 10});
        body->AddChild(breakLeaf);
        outer = new cKWHTMLAnchorElement;
        outer->href = "out";
        Placed(outer, {60, 0, 120, 20});
        run = TextRun("ab cd", true);
        Placed(run, {60, 0, 100, 20});
        // A fragment is a rectangle, a start in the text and a length: 0, 3 is "ab " and 3, 2 is
        // "cd". The second is only 10 wide, which leaves a hole in the lower half of the run's
        // bounds from 70 to 100.
        run->GetFragments().push_back({{60, 0, 80, 10}, 0, 3});
        run->GetFragments().push_back({{60, 10, 70, 20}, 3, 2});
        outer->AddChild(run);
        inner = new cKWHTMLAnchorElement;
        inner->href = "in";
        Placed(inner, {100, 0, 120, 20});
        image = Placed(new cKWHTMLImageElement(0), {100, 0, 120, 20});
        inner->AddChild(image);
        outer->AddChild(inner);
        body->AddChild(outer);
        paragraph = new cKWHTMLParagraphElement;
        Placed(paragraph, {0, 50, 200, 100});
        paragraph->AddChild(Placed(new cKWHTMLBreakElement, {0, 50, 100, 60}));
        body->AddChild(paragraph);
        Placed(body.get(), {0, 0, 200, 100});
    }
};

TEST(HTMLModel, HitTestReportsTheInnermostAnchorOrTheRoot)
{
    sHitTree tree;
    // Right and bottom edges are outside: (49, 9) hits the break and (50, 5) misses it. Text is
    // hit by fragment, so (75, 15) misses although it lies in the bounds of the run and of the
    // outer anchor. (150, 75) is in the paragraph but on no child, and misses too.
    struct sCase
    {
        Sint32 x, y;
        Sint32 hit;
        // Content outside an anchor reports the body and not the leaf that was hit; a miss reports
        // null.
        const cKWHTMLElement* found;
    } const cases[] = {
        {0, 0, kHTMLHit_Content, tree.body.get()}, {49, 9, kHTMLHit_Content, tree.body.get()},
        {50, 5, kHTMLHit_Miss, nullptr},           {5, 10, kHTMLHit_Miss, nullptr},
        {65, 5, kHTMLHit_Link, tree.outer},        {75, 15, kHTMLHit_Miss, nullptr},
        {69, 19, kHTMLHit_Link, tree.outer},       {110, 10, kHTMLHit_Link, tree.inner},
        {119, 19, kHTMLHit_Link, tree.inner},      {120, 10, kHTMLHit_Miss, nullptr},
        {150, 75, kHTMLHit_Miss, nullptr},         {10, 55, kHTMLHit_Content, tree.body.get()},
        {200, 50, kHTMLHit_Miss, nullptr},         {-1, 0, kHTMLHit_Miss, nullptr},
    };
    for (const sCase& c : cases)
    {
        cKWHTMLElement* found = nullptr;
        EXPECT_EQ(tree.body->HitTest(found, c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(found, c.found) << c.x << "," << c.y;
    }
}

TEST(HTMLModel, FinishLayoutUnitesThePlacedNonEmptyChildren)
{
    cKWHTMLContainer container(kHTMLKind_Division);
    // Twenty high but without width, so it is empty. If it counted, the left edge would be 10 and
    // the bottom 30.
    container.AddChild(Placed(new cKWHTMLBreakElement, {10, 10, 10, 30}));
    cKWHTMLElement* unplaced = new cKWHTMLBreakElement;
    unplaced->SetBounds({0, 0, 500, 500});
    container.AddChild(unplaced);
    container.AddChild(Placed(new cKWHTMLBreakElement, {20, 5, 40, 15}));
    container.AddChild(Placed(new cKWHTMLBreakElement, {30, 10, 60, 25}));
    container.FinishLayout();
    EXPECT_TRUE(container.IsPlaced());
    EXPECT_TRUE(container.IsBoundsValid());
    // Left and top come from the child at (20, 5), right and bottom from the one ending at (60,
    // 25); the unplaced child's 500 must not appear.
    EXPECT_TRUE(KWRectEquals(container.GetBounds(), KWRect{20, 5, 60, 25}));

    // Nothing to unite: the container is placed, its bounds untouched and still invalid.
    cKWHTMLContainer empty(kHTMLKind_Division);
    empty.SetBounds({1, 2, 3, 4});
    empty.SetBoundsValid(false);
    empty.AddChild(Placed(new cKWHTMLBreakElement, {5, 5, 5, 5}));
    empty.AddChild(new cKWHTMLBreakElement);
    empty.FinishLayout();
    EXPECT_TRUE(empty.IsPlaced());
    EXPECT_FALSE(empty.IsBoundsValid());
    EXPECT_TRUE(KWRectEquals(empty.GetBounds(), KWRect{1, 2, 3, 4}));
}

TEST(HTMLModel, NestedContainersFinishInnermostFirst)
{
    cKWHTMLContainer outer(kHTMLKind_Division);
    cKWHTMLContainer* inner = new cKWHTMLContainer(kHTMLKind_Paragraph);
    inner->AddChild(Placed(new cKWHTMLBreakElement, {5, 5, 15, 15}));
    // The inner container is added unplaced and without bounds of its own. If the outer one united
    // its children before finishing it, the result would be {0, 20, 8, 30}.
    outer.AddChild(inner);
    outer.AddChild(Placed(new cKWHTMLBreakElement, {0, 20, 8, 30}));
    outer.FinishLayout();
    EXPECT_TRUE(KWRectEquals(inner->GetBounds(), KWRect{5, 5, 15, 15}));
    EXPECT_TRUE(KWRectEquals(outer.GetBounds(), KWRect{0, 5, 15, 30}));
}

// An element that writes down its draws.
class cDrawnLeaf : public cKWHTMLElement
{
public:
    // The count lives in the test and is held by reference, so the variable has to outlive the
    // leaf; the test declares it before the container.
    explicit cDrawnLeaf(int& draws) : cKWHTMLElement(kHTMLKind_Break), mDraws(draws) {}
    void Draw(cKWHTMLLayoutContext&) override { ++mDraws; }

private:
    int& mDraws;
};

TEST(HTMLModel, ContainersDrawOnlyChildrenThatStrictlyOverlapTheView)
{
    cKWHTMLLayoutContext context;
    context.view = {0, 100, 300, 200};
    // Touching is not overlap: a child ending at 100, where the view begins, is skipped, and one
    // ending at 101 is drawn. The same holds at the bottom edge, 200, and at the sides, 0 and 300.
    struct sCase
    {
        KWRect bounds;
        bool drawn;
    } const cases[] = {
        {{0, 50, 10, 100}, false},  {{0, 50, 10, 101}, true},      {{0, 199, 10, 300}, true},
        {{0, 200, 10, 300}, false}, {{300, 150, 310, 160}, false}, {{-10, 150, 0, 160}, false},
        {{-10, 150, 1, 160}, true},
    };
    for (const sCase& c : cases)
    {
        int draws = 0;
        cKWHTMLContainer container(kHTMLKind_Division);
        container.AddChild(Placed(new cDrawnLeaf(draws), c.bounds));
        container.Draw(context);
        EXPECT_EQ(draws, c.drawn ? 1 : 0) << c.bounds.top << "," << c.bounds.left;
    }
}

TEST(HTMLModel, LinkColourReachesOnlyLinkText)
{
    cKWHTMLContainer container(kHTMLKind_Division);
    cKWHTMLTextElement* link = TextRun("l", true);
    cKWHTMLTextElement* plain = TextRun("p", false);
    container.AddChild(link);
    container.AddChild(plain);
    // The run's link flag decides, not its colour: both runs start as 0x11.
    container.SetLinkColour(0x77);
    EXPECT_EQ(link->GetColour(), 0x77u);
    EXPECT_EQ(plain->GetColour(), 0x11u);
}

class HTMLAnchors : public cHTMLWorld
{
};

TEST_F(HTMLAnchors, HighlightInTheBodysColoursOrTheDefaults)
{
    ASSERT_TRUE(document->Parse("<HTML><BODY ALINK=#010203 VLINK=#040506><A HREF=x>go</A>"));
    cKWHTMLLayoutContext context;
    context.document = document.get();
    auto* anchor = static_cast<cKWHTMLAnchorElement*>(document->GetRoot()->GetChildren().at(0));
    const auto runs = Runs();
    anchor->Highlight(context);
    EXPECT_EQ(runs[0]->GetColour(), 0xFF010203u);
    anchor->Unhighlight(context);
    EXPECT_EQ(runs[0]->GetColour(), 0xFF040506u);

    // Without a tree the document's defaults answer.
    cKWRefPtr<cKWHTMLDocument> bare(new cKWHTMLDocument);
    // Only the source of the colours changes. The anchor and its runs still belong to the parsed
    // document, which the fixture keeps alive.
    context.document = bare.get();
    anchor->Highlight(context);
    EXPECT_EQ(runs[0]->GetColour(), 0xFFC000FFu);
    anchor->Unhighlight(context);
    EXPECT_EQ(runs[0]->GetColour(), 0xFF6420A4u);
}

TEST(HTMLModel, AlignmentWordsParseWithoutRegardToCase)
{
    // Each word goes to both parsers, and a word that belongs to the other axis gives the default,
    // 0 horizontally and 4 vertically. So "center" is 1 horizontally but 4 vertically, where the
    // word for the middle is "middle".
    struct sCase
    {
        const char* word;
        Uint32 horizontal;
        Uint32 vertical;
    } const cases[] = {
        {"center", 1, 4}, {"Center", 1, 4}, {"CENTER", 1, 4}, {"left", 0, 0},     {"Right", 2, 1},
        {"top", 0, 2},    {"MIDDLE", 0, 3}, {"bottom", 0, 4}, {"baseline", 0, 4}, {"", 0, 4},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(ParseHorizontalAlign(c.word), c.horizontal) << c.word;
        EXPECT_EQ(ParseVerticalAlign(c.word), c.vertical) << c.word;
    }
}

TEST(HTMLModel, KindsAreTheTablesNumbers)
{
    struct sCase
    {
        std::unique_ptr<cKWHTMLElement> element;
        // Written as plain numbers and not as the kHTMLKind constants, so that renumbering those
        // is noticed. List item and list indent share 12, while one list class gives 6 or 7 by its
        // constructor flag.
        Uint32 kind;
        bool container;
    };
    sCase cases[] = {
        {std::make_unique<cKWHTMLBodyElement>(0, 0, 0), 0, true},
        {std::unique_ptr<cKWHTMLElement>(TextRun("t", false)), 1, false},
        {std::make_unique<cKWHTMLHeadingElement>(), 2, true},
        {std::make_unique<cKWHTMLImageElement>(0), 3, false},
        {std::make_unique<cKWHTMLAnchorElement>(), 4, true},
        {std::make_unique<cKWHTMLRuleElement>(), 5, false},
        {std::make_unique<cKWHTMLListElement>(false), 6, true},
        {std::make_unique<cKWHTMLListElement>(true), 7, true},
        {std::make_unique<cKWHTMLTermElement>(), 9, true},
        {std::make_unique<cKWHTMLDefinitionElement>(), 10, true},
        {std::make_unique<cKWHTMLLinkElement>(), 11, false},
        {std::make_unique<cKWHTMLListItemElement>(), 12, true},
        {std::make_unique<cKWHTMLListIndentElement>(), 12, true},
        {std::make_unique<cKWHTMLTableElement>(), 14, true},
        {std::make_unique<cKWHTMLRowElement>(), 15, true},
        {std::make_unique<cKWHTMLCellElement>(), 16, true},
        {std::make_unique<cKWHTMLHeaderCellElement>(), 17, true},
        {std::make_unique<cKWHTMLDivisionElement>(), 19, true},
        {std::make_unique<cKWHTMLQuoteElement>(), 20, true},
        {std::make_unique<cKWHTMLParagraphElement>(), 21, true},
        {std::make_unique<cKWHTMLBreakElement>(), 22, false},
        {std::make_unique<cKWHTMLMapElement>(), 23, true},
        {std::make_unique<cKWHTMLAreaElement>(), 24, true},
        {std::make_unique<cKWHTMLFormElement>(), 28, true},
        {std::make_unique<cKWHTMLInputElement>(), 29, false},
        {std::make_unique<cKWHTMLSelectElement>(), 30, true},
        {std::make_unique<cKWHTMLOptionElement>(), 31, true},
        {std::make_unique<cKWHTMLMetaElement>(), 33, false},
        {std::make_unique<cKWHTMLBlinkElement>(), 34, true},
        {std::make_unique<cKWHTMLSpanElement>(), 35, true},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(c.element->GetKind(), c.kind);
        EXPECT_EQ(c.element->IsContainer(), c.container) << c.kind;
        EXPECT_FALSE(c.element->IsPlaced()) << c.kind;
        EXPECT_FALSE(c.element->IsBoundsValid()) << c.kind;
    }
    cKWHTMLAnchorElement anchor;
    EXPECT_FALSE(anchor.IsLink());
    // A resolved address alone makes a link, without href being set.
    anchor.resolvedHref = "r";
    EXPECT_TRUE(anchor.IsLink());
}

} // namespace
