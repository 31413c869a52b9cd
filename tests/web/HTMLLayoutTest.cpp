/*
 * Lays out short HTML pages over a real font, compares the rectangles of elements and text
 * fragments, then draws some pages and reads pixels back. Each test passes its page to Lay, which
 * parses, lays out and finishes it, and looks up the results with Run and Find in document order.
 * Draw repaints the same layout on white, so Pixel and Inked answer for the last Draw. Lay drops
 * the previous document, so element pointers and references taken before it must be fetched again.
 */
#include "tests/web/HTMLPageSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/fonts/cIKWFont.h"

namespace
{

// The HTML tag has to come first: a page that opens with a tag such as P is taken as plain text,
// and its tags would be laid out as words.
std::string HTMLPage(const std::string& body)
{
    return "<HTML><BODY>" + body + "</BODY></HTML>";
}

} // namespace

using HTMLLayout = cHTMLPageWorld;

TEST_F(HTMLLayout, BreaksAndParagraphsMoveTheFollowingLine)
{
    Lay(HTMLPage("A<BR>B"), 300);
    // The line height is measured rather than written down, so the expectations do not depend on
    // the font's metrics. If it is 17, A covers 0 to 17 and B 17 to 34, which is the 2 * 17
    // expected below.
    const Sint32 lineHeight = Run(0)->GetBounds().bottom - Run(0)->GetBounds().top;
    ASSERT_GT(lineHeight, 0);
    const Sint32 afterOneBreak = Run(1)->GetBounds().bottom;
    EXPECT_EQ(afterOneBreak, 2 * lineHeight);

    // A second break finds no pending line and so adds nothing.
    Lay(HTMLPage("A<BR><BR>B"), 300);
    EXPECT_EQ(Run(1)->GetBounds().bottom, afterOneBreak);

    // A paragraph breaks its line and keeps 6 pixels above and below itself.
    Lay(HTMLPage("A<P>B</P>C"), 300);
    // With a line height of 17, B ends at 17 + 6 + 17 = 40 and C at 40 + 6 + 17 = 63, which is 3 *
    // 17 + 12.
    EXPECT_EQ(Run(1)->GetBounds().bottom, 2 * lineHeight + 6);
    EXPECT_EQ(Run(2)->GetBounds().bottom, 3 * lineHeight + 12);
}

TEST_F(HTMLLayout, TextRunsBreakAtWordsAndForceLongWordsApart)
{
    Lay(HTMLPage("alpha beta gamma delta epsilon"), 120);
    cKWHTMLTextElement* run = Run(0);
    const std::vector<std::string> pieces = Pieces(run);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    // Starts above the page, so that a first piece at top 0 passes the strict comparison.
    Sint32 top = -1;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        SCOPED_TRACE(pieces[i]);
        // Whole words only, and a line that starts with the rest of the run drops its spaces.
        EXPECT_NE(pieces[i].front(), ' ');
        const KWRect& rect = run->GetFragments()[i].rect;
        EXPECT_LE(rect.right, 120);
        EXPECT_GT(rect.top, top) << "each piece on a line of its own";
        top = rect.top;
        joined += pieces[i];
        // A wrap may leave its space out of both pieces. It is put back here, so the joined text
        // can be compared with the source either way.
        if (joined.back() != ' ' && i + 1 < pieces.size())
            joined += ' ';
    }
    EXPECT_EQ(joined, "alpha beta gamma delta epsilon");
    // Trailing spaces count in the advance but not in the drawn width.
    const std::string first = pieces[0];
    ASSERT_EQ(first.back(), ' ');
    const KWRect& rect = run->GetFragments()[0].rect;
    const std::string word = first.substr(0, first.size() - 1);
    EXPECT_EQ(rect.right - rect.left,
              Sint32(run->GetFont()->GetTextWidth(word.data(), Uint32(word.size()))));

    // A word wider than the line, first on its line, is broken inside; one that follows other
    // text goes to the next line first.
    Lay(HTMLPage("xx Supercalifragilistic"), 60);
    run = Run(0);
    const std::vector<std::string> parts = Pieces(run);
    ASSERT_GE(parts.size(), 3u);
    EXPECT_EQ(parts[0], "xx ");
    std::string rest;
    for (std::size_t i = 1; i < parts.size(); ++i)
    {
        EXPECT_LE(run->GetFragments()[i].rect.right - run->GetFragments()[i].rect.left, 60);
        rest += parts[i];
    }
    EXPECT_EQ(rest, "Supercalifragilistic");
}

TEST_F(HTMLLayout, PreformattedTextKeepsItsLinesAndSpaces)
{
    Lay(HTMLPage("<PRE>  one\n  two</PRE>"), 300);
    cKWHTMLTextElement* run = nullptr;
    // Run returns null past the last run, which ends the search; if no run is preformatted, the
    // pointer stays null and the assertion catches it.
    for (Uint32 i = 0; (run = Run(i)) != nullptr; ++i)
        if (run->IsPreformatted())
            break;
    ASSERT_NE(run, nullptr);
    const std::vector<std::string> pieces = Pieces(run);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "  one\n");
    EXPECT_EQ(pieces[1], "  two");
    EXPECT_EQ(run->GetFragments()[0].rect.left, run->GetFragments()[1].rect.left);
    EXPECT_GT(run->GetFragments()[1].rect.top, run->GetFragments()[0].rect.top);
}

TEST_F(HTMLLayout, ImagesTakeTheirSizeFloatOrSitOnTheLine)
{
    // No size: no space until the picture arrives, then the picture's.
    Lay(HTMLPage("<IMG SRC=\"a.png\">word"), 300);
    auto* image = static_cast<cKWHTMLImageElement*>(Find(document->GetRoot(), kHTMLKind_Image));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsPlaced());
    EXPECT_EQ(Run(0)->GetBounds().left, 0);
    cKWRefPtr<cIKWBitmap> picture;
    graphics->CreateBitmap(picture.AsOutParam());
    picture->Create(24, 16, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    EXPECT_TRUE(image->SetImage(picture.get()));
    // The layout is repeated by hand, since Lay would parse a new document and lose the picture.
    // The context was used by the first pass and is reset before the second.
    context.Reset();
    document->GetRoot()->Layout(context);
    document->GetRoot()->FinishLayout();
    EXPECT_EQ(image->GetBounds().right - image->GetBounds().left, 24);
    EXPECT_EQ(Run(0)->GetBounds().left, 24);

    // A left float pushes the lines beside it until the pen has passed its bottom.
    std::string words;
    // Sixty words are meant to fill more lines than the float is high. If they did not, no
    // fragment would reach the branch for lines below it, and the check of that flag would fail.
    for (int i = 0; i < 60; ++i)
        words += "word ";
    Lay(HTMLPage("<IMG SRC=\"p.png\" WIDTH=30 HEIGHT=50 ALIGN=LEFT>" + words), 200);
    image = static_cast<cKWHTMLImageElement*>(Find(document->GetRoot(), kHTMLKind_Image));
    EXPECT_EQ(HTMLBox(image->GetBounds()), HTMLBox(KWRect{0, 0, 30, 50}));
    bool below = false;
    for (const cKWHTMLTextElement::Fragment& fragment : Run(0)->GetFragments())
    {
        // The fragment's own top decides: a line starting at 49 still stands beside the float, one
        // starting at 50 is clear of it, as bottom edges are exclusive.
        if (fragment.rect.top < 50)
            EXPECT_GE(fragment.rect.left, 30) << fragment.rect.top;
        else
        {
            EXPECT_EQ(fragment.rect.left, 0) << fragment.rect.top;
            below = true;
        }
    }
    EXPECT_TRUE(below);

    // A right float stands at the right edge; inline images sit on the baseline by alignment.
    Lay(HTMLPage("<IMG SRC=\"p.png\" WIDTH=40 HEIGHT=20 ALIGN=RIGHT>x"), 200);
    EXPECT_EQ(HTMLBox(Find(document->GetRoot(), kHTMLKind_Image)->GetBounds()),
              HTMLBox(KWRect{160, 0, 200, 20}));
    Lay(HTMLPage("x<IMG SRC=\"p.png\" WIDTH=10 HEIGHT=40>"), 200);
    image = static_cast<cKWHTMLImageElement*>(Find(document->GetRoot(), kHTMLKind_Image));
    EXPECT_EQ(image->GetBounds().top, 0) << "bottom alignment: the image rises from the baseline";
    EXPECT_EQ(image->GetBounds().left, Run(0)->GetBounds().right);
}

TEST_F(HTMLLayout, AnItemThatDoesNotFitWaitsForTheNextLine)
{
    // The second picture has 50 pixels left beside the first: it starts the next line rather
    // than run past the right edge.
    Lay(HTMLPage("<IMG SRC=\"a.png\" WIDTH=150 HEIGHT=10><IMG SRC=\"b.png\" WIDTH=100 "
                 "HEIGHT=10><IMG SRC=\"c.png\" WIDTH=40 HEIGHT=10>"),
        200);
    const auto bounds = [&](Uint32 i)
    { return HTMLBox(Find(document->GetRoot(), kHTMLKind_Image, i)->GetBounds()); };
    EXPECT_EQ(bounds(0), HTMLBox(KWRect{0, 0, 150, 10}));
    EXPECT_EQ(bounds(1), HTMLBox(KWRect{0, 10, 100, 20}));
    // The third picture follows the second, 100 + 40 = 140, and is not put back into the 50 free
    // pixels of the first line, although it would fit there.
    EXPECT_EQ(bounds(2), HTMLBox(KWRect{100, 10, 140, 20}));
}

TEST_F(HTMLLayout, ImagesDrawTheirPictureOrTheFillColour)
{
    Lay(HTMLPage("<IMG SRC=\"p.png\" WIDTH=20 HEIGHT=10 ALIGN=TOP>"), 100, 40);
    Draw();
    EXPECT_EQ(Pixel(5, 5), 0xc0c0c0u) << "no picture yet: the fill colour";
    EXPECT_EQ(Pixel(25, 5), kHTMLPageWhite);

    // A picture of another size is stretched into the element.
    auto* image = static_cast<cKWHTMLImageElement*>(Find(document->GetRoot(), kHTMLKind_Image));
    cKWRefPtr<cIKWBitmap> picture;
    graphics->CreateBitmap(picture.AsOutParam());
    picture->Create(2, 2, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    picture->Clear(picture->MakeColor(200, 0, 0), nullptr);
    // No new layout is run, because WIDTH and HEIGHT already fix the bounds. The 2 by 2 picture
    // has to reach from (0, 0) to (19, 9), the last pixel inside, since right and bottom are
    // exclusive.
    image->SetImage(picture.get());
    Draw();
    EXPECT_EQ(Pixel(0, 0), 0xc80000u);
    EXPECT_EQ(Pixel(19, 9), 0xc80000u);
    EXPECT_EQ(Pixel(20, 9), kHTMLPageWhite);
}

TEST_F(HTMLLayout, RulesAreEngravedAndSizedByTheLine)
{
    // 410 pixels less the 10 of the rule's inset, half of it.
    Lay(HTMLPage("<HR SIZE=3 WIDTH=50%>"), 410, 40);
    cKWHTMLElement* rule = Find(document->GetRoot(), kHTMLKind_Rule);
    const KWRect& r = rule->GetBounds();
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 3);
    EXPECT_EQ(r.left, 5);
    Draw();
    const Uint32 dark = 0x404040, light = 0xa0a0a0;
    // Dark runs along the top and left, light along the bottom and right. At a height of 3 the
    // middle row is the only open one.
    EXPECT_EQ(Pixel(r.left + 50, r.top), dark);
    EXPECT_EQ(Pixel(r.left, r.top + 1), dark);
    EXPECT_EQ(Pixel(r.left + 50, r.bottom - 1), light);
    EXPECT_EQ(Pixel(r.right - 1, r.top + 1), light);
    EXPECT_EQ(Pixel(r.left + 50, r.top + 1), kHTMLPageWhite) << "the inside stays open";
    EXPECT_EQ(Pixel(r.right, r.top + 1), kHTMLPageWhite);

    // From here on r refers into a document that Lay has dropped and must not be read.
    Lay(HTMLPage("<HR SIZE=1 WIDTH=30>"), 410, 40);
    const KWRect& thin = Find(document->GetRoot(), kHTMLKind_Rule)->GetBounds();
    EXPECT_EQ(HTMLBox(thin), HTMLBox(KWRect{5, 5, 35, 6}));
    Draw();
    EXPECT_EQ(Pixel(10, 5), dark);
    EXPECT_EQ(Pixel(10, 6), kHTMLPageWhite);
}

TEST_F(HTMLLayout, ListItemsAreIndentedBehindTheirBullet)
{
    Lay(HTMLPage("<UL><LI>first item that is long enough to wrap onto a second line</UL>"), 200);
    auto* bullet = static_cast<cKWHTMLImageElement*>(Find(document->GetRoot(), kHTMLKind_Image));
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetBounds().left, 20) << "the list's indent";
    cKWHTMLTextElement* run = Run(0);
    ASSERT_GE(run->GetFragments().size(), 2u);
    const Sint32 textLeft = run->GetFragments()[0].rect.left;
    EXPECT_GT(textLeft, bullet->GetBounds().right - 1);
    EXPECT_EQ(run->GetFragments()[1].rect.left, textLeft) << "continuation lines hang behind it";
    Draw();
    // The bullet is a dark disc on the page's background.
    const KWRect& b = bullet->GetBounds();
    bool disc = false;
    for (Sint32 y = b.top; y < b.bottom; ++y)
        for (Sint32 x = b.left; x < b.right; ++x)
            disc = disc || Pixel(x, y) == 0;
    EXPECT_TRUE(disc);
}

TEST_F(HTMLLayout, TextDrawsInsideItsFragmentsOnly)
{
    Lay(HTMLPage("<B>Heading</B> and plain"), 300, 60);
    Draw();
    const KWRect& rect = Run(0)->GetFragments()[0].rect;
    EXPECT_TRUE(Inked(rect));
    // Everything from row 30 to the page's bottom must stay white, which relies on one line of
    // this text being less than 30 pixels high.
    EXPECT_FALSE(Inked(KWRect{0, 30, 300, 60}));
}

TEST_F(HTMLLayout, BlinkingTextShowsOnAboutHalfOfTheRepaints)
{
    // A fixed seed makes the sequence of shown and hidden repaints repeatable.
    HTMLSeedBlink(7);
    Lay(HTMLPage("<BLINK>on and off</BLINK>"), 200, 30);
    EXPECT_TRUE(document->HasBlink());
    const KWRect rect = Run(0)->GetFragments()[0].rect;
    int shown = 0;
    for (int i = 0; i < 200; ++i)
    {
        // Draw clears to white first, so ink from a shown repaint is not counted again in a hidden
        // one.
        Draw();
        shown += Inked(rect) ? 1 : 0;
    }
    // About 100 of 200 are expected; 61 to 139 pass, and text that always or never shows fails.
    EXPECT_GT(shown, 60);
    EXPECT_LT(shown, 140);
}

TEST_F(HTMLLayout, LinksTakeTheActiveColourWhileHeld)
{
    Lay("<HTML><BODY ALINK=#FF0000 VLINK=#00FF00><A HREF=\"next.html\">go</A></BODY></HTML>", 200);
    auto* anchor = static_cast<cKWHTMLAnchorElement*>(Find(document->GetRoot(), kHTMLKind_Anchor));
    ASSERT_NE(anchor, nullptr);
    anchor->Highlight(context);
    EXPECT_EQ(Run(0)->GetColour() & 0xffffff, 0xff0000u);
    // Once released, the text takes the body's visited colour and not the link colour it was
    // parsed with. The mask drops the alpha byte.
    anchor->Unhighlight(context);
    EXPECT_EQ(Run(0)->GetColour() & 0xffffff, 0x00ff00u);
}
