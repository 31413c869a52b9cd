#include "tests/web/HTMLTestSupport.h"

#include <string>

namespace
{

class HTMLParser : public cHTMLWorld
{
};

TEST_F(HTMLParser, BuildsTheTreeOfEachPage)
{
    struct sCase
    {
        // In the outline an element's children stand in parentheses and texts in quotes; A[x] is a
        // link to x and A#top a named anchor. End tags may be left out where the next tag implies
        // them, so P, LI, TD and TR close their predecessor. An anchor or a table without its end
        // tag is dropped together with its content.
        const char* source;
        // Empty lists, quotes and headings are left out, while an empty paragraph or map area
        // stays. The image height 70000 is held at 32767, the largest signed 16-bit number.
        const char* tree;
    } const cases[] = {
        {"<HTML><BODY>Hello <B>world</B></BODY></HTML>", "BODY('Hello ' 'world')"},
        {"<HTML><BODY><P>one<P>two", "BODY(P('one') P('two'))"},
        {"<HTML><BODY><P></P>x", "BODY(P() 'x')"},
        {"<HTML><BODY><UL><LI>a<LI>b</UL>",
         "BODY(UL(LI(IMG11x9 INDENT 'a') LI(IMG11x9 INDENT 'b')))"},
        {"<HTML><BODY><OL><LI>a<LI>b</OL>",
         "BODY(OL(LI(' 1. ' INDENT 'a') LI(' 2. ' INDENT 'b')))"},
        {"<HTML><BODY><UL></UL>after", "BODY()"},
        {"<HTML><BODY><TABLE><TR><TD>x</TD></TR></TABLE>", "BODY(TABLE(TR(TD('x'))))"},
        {"<HTML><BODY><TABLE><TR><TD>a<TD>b<TR><TH>c</TABLE>",
         "BODY(TABLE(TR(TD('a') TD('b')) TR(TH('c'))))"},
        {"<HTML><BODY>a<TABLE><TR><TD>x</TD></TR>b", "BODY('a')"},
        {"<HTML><BODY><TABLE><COLGROUP><COL></COLGROUP><TR><TD>x</TD></TR></TABLE>after",
         "BODY(TABLE() 'after')"},
        {"<HTML><BODY><TABLE><CAPTION>c</CAPTION><COL><THEAD><TR><TD>h</TD></TR></THEAD>"
         "<TFOOT><TR><TD>f</TD></TR></TFOOT><TBODY><TR><TD>b</TD></TR></TBODY></TABLE>",
         "BODY(TABLE(TR(TD('h')) TR(TD('f')) TR(TD('b'))))"},
        {"<HTML><BODY>a<IMG WIDTH=5>b", "BODY('a')"},
        {"<HTML><BODY><IMG SRC=x.png WIDTH=5 HEIGHT=70000>", "BODY(IMG5x32767)"},
        {"<HTML><BODY><Q>x</Q><SUB>y</SUB>z", "BODY('z')"},
        {"<HTML><BODY><ADDRESS>x</ADDRESS><NOSCRIPT>n</NOSCRIPT>y", "BODY('y')"},
        {"<HTML><BODY><A HREF=x>go</A>", "BODY(A[x](*'go'))"},
        {"<HTML><BODY><A NAME=top>t</A>", "BODY(A#top(*'t'))"},
        {"<HTML><BODY><A HREF=a>one<A HREF=b>two</A></A>", "BODY(A[a](*'one' A[b](*'two')))"},
        {"<HTML><BODY><A HREF=x>never closed", "BODY()"},
        {"<HTML><BODY><DIV ALIGN=right>r</DIV><CENTER>c</CENTER>", "BODY(DIV('r') DIV('c'))"},
        {"<HTML><BODY><BLOCKQUOTE></BLOCKQUOTE><BLOCKQUOTE>q<P>p</BLOCKQUOTE>",
         "BODY(BQ('q' P('p')))"},
        {"<HTML><BODY><FORM><FORM>inner</FORM>x<INPUT></FORM>", "BODY(FORM('x' INPUT))"},
        {"<HTML><BODY><DL><DT>t<DD>d</DL>", "BODY(DL(DT('t') DD('d')))"},
        {"<HTML><BODY><DL><DT></DL>", "BODY()"},
        {"<HTML><BODY><H1>big</H1><H2></H2>", "BODY(H('big'))"},
        {"<HTML><BODY><HR><BR>", "BODY(HR BR)"},
        {"<HTML><BODY><PRE>a\n b</PRE>", "BODY('a\n b')"},
        {"<HTML><BODY><SPAN STYLE=\"color: red\">s</SPAN>", "BODY(SPAN('s'))"},
        {"<HTML><BODY><BLINK>b</BLINK>", "BODY(BLINK('b'))"},
        {"<HTML><BODY><MAP NAME=m><AREA SHAPE=rect><AREA></MAP>x", "BODY(MAP(AREA() AREA()) 'x')"},
        {"<HTML><BODY><SELECT><OPTION>a</OPTION><OPTION>b<OPTGROUP><OPTION>c</OPTGROUP></SELECT>x",
         "BODY(SELECT(OPTION('a') OPTION('b')) 'x')"},
        {"<HTML><BODY><TEXTAREA>t</TEXTAREA><BUTTON>b</BUTTON>x", "BODY('x')"},
        {"<HTML><BODY><EM>e</EM><CODE>c</CODE>", "BODY('e' 'c')"},
        {"<HTML><BODY>a<LI>b</LI><DIR>c</DIR><UNKNOWN>d", "BODY('a' 'b' 'c' 'd')"},
        {"<HTML><BODY>a<SCRIPT>no</SCRIPT>b", "BODY('a' 'b')"},
        {"<HTML>\n<HEAD><TITLE>t</TITLE></HEAD>\n<BODY>x</BODY>\n</HTML>", "BODY('x' ' ')"},
        {"<HTML>no body tag", "BODY('no body tag')"},
        {"plain <b>text</b>", "BODY('plain <b>text</b>')"},
        {"<P>first tag is not HTML", "BODY('<P>first tag is not HTML')"},
        {"", "BODY('')"},
    };
    for (const sCase& c : cases)
    {
        // One document parses all the pages in turn, so each case also shows that nothing of the
        // page before is left. Parse succeeds even for the empty string, which gives a body with
        // one empty run.
        EXPECT_TRUE(document->Parse(c.source)) << c.source;
        EXPECT_EQ(Outline(document->GetRoot()), c.tree) << c.source;
    }
}

TEST_F(HTMLParser, TextRunsTakeTheStyleOfTheirTags)
{
    ASSERT_TRUE(document->Parse("<HTML><BODY>plain <B>bold <I>both</I></B><U>u</U>"
                                "<STRIKE>s</STRIKE><H3>head</H3><TT>tt</TT><BIG>big</BIG>"
                                "<SMALL>small</SMALL><STRONG>strong</STRONG><EM>em</EM>"));
    struct sRun
    {
        const char* text;
        const char* face;
        Uint32 pitch;
        Uint32 size;
        Uint32 style;
    } const expected[] = {
        {"plain ", "arial", 0, 14, 0},   {"bold ", "arial", 0, 14, 1}, {"both", "arial", 0, 14, 3},
        {"u", "arial", 0, 14, 4},        {"s", "arial", 0, 14, 8},     {"head", "arial", 0, 28, 1},
        {"tt", "courier new", 0, 14, 0}, {"big", "arial", 0, 18, 0},   {"small", "arial", 0, 12, 0},
        {"strong", "arial", 0, 14, 1},   {"em", "arial", 0, 14, 2},
    };
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        const cHTMLFontStandIn* font = FontOf(runs[i]);
        ASSERT_NE(font, nullptr) << i;
        EXPECT_EQ(runs[i]->GetText(), expected[i].text);
        EXPECT_EQ(font->face, expected[i].face) << expected[i].text;
        EXPECT_EQ(font->pitch, expected[i].pitch) << expected[i].text;
        EXPECT_EQ(font->size, expected[i].size) << expected[i].text;
        EXPECT_EQ(font->style, expected[i].style) << expected[i].text;
        EXPECT_EQ(runs[i]->GetColour(), 0xFF000000u) << expected[i].text;
    }
}

TEST_F(HTMLParser, FontSizesIndexTheTableWithinItsSevenEntries)
{
    // A signed size counts from the normal one of 14 points, so -1 gives the same 12 as a plain 2.
    // Results outside the table take its first or last entry, 8 or 36.
    struct sCase
    {
        const char* size;
        // The long numbers guard the arithmetic. In 32 bits +4294967295 would wrap to -1 and give
        // 12 points instead of 36, and -4294967295 would wrap to +1 and give 18 instead of 8. A
        // word without digits ends at the first entry.
        Uint32 points;
    } const cases[] = {
        {"+1", 18},         {"-5", 8},          {"9", 36},          {"2", 12},
        {"+3", 36},         {"-1", 12},         {"0", 8},           {"+4294967295", 36},
        {"-4294967295", 8}, {"-4294967296", 8}, {"4294967295", 36}, {"x", 8},
    };
    for (const sCase& c : cases)
    {
        ASSERT_TRUE(document->Parse(std::string("<HTML><BODY><FONT SIZE=") + c.size + ">x"));
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 1u) << c.size;
        EXPECT_EQ(FontOf(runs[0])->size, c.points) << c.size;
    }
}

TEST_F(HTMLParser, FontFacesAreTriedAsWrittenThenByFamily)
{
    fonts->unknown = {"courier new", "nothing"};
    ASSERT_TRUE(document->Parse("<HTML><BODY><FONT FACE=\"courier new, arial\">x</FONT>"
                                "<FONT FACE=nothing>y</FONT>"));
    // Each entry is face, pitch, size and style, in the order asked. The list is split at the
    // comma and not trimmed, so the second name keeps its leading space. When no name is left, an
    // empty face is asked for. The comparison is exact, so an extra request fails as well.
    EXPECT_EQ(fonts->asked, (std::vector<std::string>{"courier new/0/14/0", " arial/0/14/0",
                                                      "nothing/0/14/0", "/0/14/0"}));
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(FontOf(runs[0])->face, " arial");
    EXPECT_EQ(FontOf(runs[1])->face, "");
}

TEST_F(HTMLParser, ColoursComeFromAttributesAndSpanStyles)
{
    ASSERT_TRUE(document->Parse(
        "<HTML><BODY TEXT=navy LINK=#00ff00 VLINK=red ALINK=white BGCOLOR=#102030 BGPROPERTIES>"
        "t<FONT COLOR=#AA0000>f</FONT>"
        "<SPAN STYLE=\"color: rgb(255,0,0); font-size: 20px\">s</SPAN>"
        "<SPAN STYLE='COLOR:#00ff00;text-decoration:underline;font-family:x;font-size:300px'>h"
        "</SPAN><SPAN STYLE=\"font-size: 12pt; text-decoration: line-through\">p</SPAN>"
        "<A HREF=go>link<FONT COLOR=blue>plain</FONT></A>"));
    const cKWHTMLBodyElement* body = document->GetRoot();
    ASSERT_TRUE(body->backgroundColour.has_value());
    EXPECT_EQ(*body->backgroundColour, 0xFF102030u);
    EXPECT_EQ(body->linkColour, 0xFF00FF00u);
    EXPECT_EQ(body->visitedColour, 0xFFFF0000u);
    EXPECT_EQ(body->activeColour, 0xFFFFFFFFu);
    // BGPROPERTIES has no value here; being present is enough.
    EXPECT_TRUE(body->fixedBackground);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 7u);
    // A size of 300px is not taken and the run keeps 14, while 20px and 12pt become 20 and 12. The
    // third span names no colour and is navy again, so the second one's green ended with it.
    struct sRun
    {
        Uint32 colour;
        const char* face;
        Uint32 size;
        Uint32 style;
        // A colour of its own inside an anchor takes the text out of the link: "plain" keeps the
        // underline, 4, but is not link text, so a later SetLinkColour leaves it alone.
        bool link;
    } const expected[] = {
        {0xFF000080, "arial", 14, 0, false}, {0xFFAA0000, "arial", 14, 0, false},
        {0xFFFF0000, "arial", 20, 0, false}, {0xFF00FF00, "x", 14, 4, false},
        {0xFF000080, "arial", 12, 8, false}, {0xFF00FF00, "arial", 14, 4, true},
        {0xFF0000FF, "arial", 14, 4, false},
    };
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i]->GetColour(), expected[i].colour) << runs[i]->GetText();
        EXPECT_EQ(FontOf(runs[i])->face, expected[i].face) << runs[i]->GetText();
        EXPECT_EQ(FontOf(runs[i])->size, expected[i].size) << runs[i]->GetText();
        EXPECT_EQ(FontOf(runs[i])->style, expected[i].style) << runs[i]->GetText();
        EXPECT_EQ(runs[i]->IsLinkText(), expected[i].link) << runs[i]->GetText();
    }
}

TEST_F(HTMLParser, AnAnchorIsInTheLinkColourUnderlinedWithoutABase)
{
    ASSERT_TRUE(document->Parse("<HTML><BODY><A HREF=x>go</A>"));
    const auto* anchor =
        static_cast<const cKWHTMLAnchorElement*>(document->GetRoot()->GetChildren().at(0));
    // An href that was not resolved still makes a link; only resolvedHref needs a base, and there
    // is none here.
    EXPECT_TRUE(anchor->IsLink());
    EXPECT_EQ(anchor->href, std::optional<std::string>("x"));
    EXPECT_FALSE(anchor->resolvedHref.has_value());
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->GetColour(), 0xFF0000FFu);
    EXPECT_EQ(FontOf(runs[0])->style, 4u);
}

TEST_F(HTMLParser, TheHeadFillsTitleBaseMetasAndLinks)
{
    ASSERT_TRUE(document->Parse(
        "<HTML><HEAD><TITLE>The page</TITLE><BASE HREF=\"http://host.example/dir/page.html\">"
        "<META NAME=author CONTENT=someone><META NAME=empty>"
        "<META HTTP-EQUIV=refresh CONTENT=5><LINK HREF=next.html REV=prev TITLE=Next>"
        "<LINK TITLE=nohref><STYLE>p {}</STYLE><ISINDEX></HEAD>"
        "<BODY><A HREF=other.html>o</A><IMG SRC=\"pics/a.png\"></BODY></HTML>"));
    EXPECT_EQ(document->GetTitle(), "The page");
    std::string base;
    EXPECT_TRUE(document->GetBaseURL(base));
    EXPECT_EQ(base, "http://host.example/dir/page.html");
    // Three META tags are given, but the one without CONTENT is not kept. In the same way the LINK
    // without HREF is missing from the links below.
    ASSERT_EQ(document->GetMetas().size(), 2u);
    EXPECT_EQ(document->GetMetas()[0]->name, std::optional<std::string>("author"));
    EXPECT_EQ(document->GetMetas()[0]->content, std::optional<std::string>("someone"));
    EXPECT_EQ(document->GetMetas()[1]->httpEquiv, std::optional<std::string>("refresh"));
    ASSERT_EQ(document->GetLinks().size(), 1u);
    const cKWHTMLLinkElement& link = *document->GetLinks()[0];
    EXPECT_EQ(link.href, "next.html");
    // The last part of the base is replaced: dir/page.html and next.html make dir/next.html. The
    // anchor in the body is resolved against the same base.
    EXPECT_EQ(link.resolvedHref, std::optional<std::string>("http://host.example/dir/next.html"));
    EXPECT_FALSE(link.forward);
    EXPECT_EQ(link.title, std::optional<std::string>("Next"));
    const auto* anchor =
        static_cast<const cKWHTMLAnchorElement*>(document->GetRoot()->GetChildren().at(0));
    EXPECT_EQ(anchor->resolvedHref,
              std::optional<std::string>("http://host.example/dir/other.html"));
}

TEST_F(HTMLParser, RulesCellsAndAlignmentsTakeTheirAttributes)
{
    ASSERT_TRUE(document->Parse(
        "<HTML><BODY><HR WIDTH=50% SIZE=3 ALIGN=left><HR WIDTH=200><HR SIZE=99999>"
        "<TABLE BORDER=2 WIDTH=80% BGCOLOR=#112233 CELLPADDING=4 CELLSPACING=1f>"
        "<TR BGCOLOR=#445566><TD VALIGN=middle WIDTH=30 NOWRAP ALIGN=right>c</TD>"
        "<TD VALIGN=wrong>d</TD></TR></TABLE><DIV ALIGN=center>x<TABLE><TR><TD>y</TD></TR>"
        "</TABLE></DIV>"));
    const auto& children = document->GetRoot()->GetChildren();
    ASSERT_EQ(children.size(), 5u);
    const auto* half = static_cast<const cKWHTMLRuleElement*>(children[0]);
    EXPECT_EQ(half->width, 50);
    EXPECT_TRUE(half->widthIsPercent);
    EXPECT_EQ(half->size, 3);
    EXPECT_EQ(half->align, 0u);
    const auto* pixels = static_cast<const cKWHTMLRuleElement*>(children[1]);
    EXPECT_EQ(pixels->width, 200);
    EXPECT_FALSE(pixels->widthIsPercent);
    EXPECT_EQ(static_cast<const cKWHTMLRuleElement*>(children[2])->size, 32767);

    const auto* table = static_cast<const cKWHTMLTableElement*>(children[3]);
    EXPECT_EQ(table->border, 2);
    EXPECT_EQ(table->width.kind, Uint32(kHTMLLength_Percent));
    EXPECT_EQ(table->width.value, 80);
    EXPECT_EQ(table->cellPadding.value, 4);
    // 1f is read as hexadecimal, 16 + 15 = 31.
    EXPECT_EQ(table->cellSpacing.value, 31);
    EXPECT_TRUE(table->hasBackground);
    ASSERT_EQ(table->rows.size(), 1u);
    const cKWHTMLRowElement* row = table->rows[0];
    EXPECT_EQ(row->backgroundColour, 0xFF445566u);
    ASSERT_EQ(row->cells.size(), 2u);
    // A cell numbers its vertical alignment in its own way: middle is 2 here but 3 from
    // ParseVerticalAlign, and an unknown word gives 0.
    EXPECT_EQ(row->cells[0]->verticalAlign, 2u);
    EXPECT_EQ(row->cells[0]->width.value, 30);
    EXPECT_TRUE(row->cells[0]->noWrap);
    // The cell has no BGCOLOR and takes that of its row, not the table's #112233.
    EXPECT_EQ(row->cells[0]->backgroundColour, 0xFF445566u);
    EXPECT_EQ(row->cells[1]->verticalAlign, 0u);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    // A cell starts left whatever surrounds it; the division's alignment returns after it.
    EXPECT_EQ(runs[0]->GetAlignment(), 2u);
    EXPECT_EQ(runs[1]->GetAlignment(), 0u);
    // x stands directly in the centred division and has 1; y is in a cell of the table inside it
    // and has 0.
    EXPECT_EQ(runs[2]->GetAlignment(), 1u);
    EXPECT_EQ(runs[3]->GetAlignment(), 0u);
}

TEST_F(HTMLParser, ParseDecidesByTheFirstTag)
{
    // A DOCTYPE has to name HTML and be followed by an HTML tag, or Parse fails and leaves no
    // tree. Without a DOCTYPE, a page with no tags is plain text, and text before the HTML tag is
    // dropped.
    struct sCase
    {
        const char* source;
        bool parses;
        const char* tree;
    } const cases[] = {
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
         "\"http://www.w3.org/TR/html4/strict.dtd\">\n<html><body>x</body></html>",
         true, "BODY('x')"},
        {"<!DOCTYPE svg>", false, "none"},
        {"<!DOCTYPE HTML><P>no html tag", false, "none"},
        {"  leading text <HTML><BODY>x", true, "BODY('x')"},
        {"no tags at all", true, "BODY('no tags at all')"},
    };
    for (const sCase& c : cases)
    {
        // A new document for each case, so that a failed Parse cannot show the tree of the page
        // before it.
        cKWRefPtr<cKWHTMLDocument> fresh(new cKWHTMLDocument);
        fresh->Init(nullptr, nullptr, "");
        EXPECT_EQ(fresh->Parse(c.source), c.parses) << c.source;
        EXPECT_EQ(Outline(fresh->GetRoot()), c.tree) << c.source;
        fresh->Shutdown();
    }
}

TEST_F(HTMLParser, PlainTextIsOnePreformattedRun)
{
    ASSERT_TRUE(document->Parse("line one\r\n  <b>line two</b>"));
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0]->IsPreformatted());
    // Tags stay as written, and the line break \r\n is stored as a single \n.
    EXPECT_EQ(runs[0]->GetText(), "line one\n  <b>line two</b>");
    // Only the run is preformatted. The document's own style has the flag off after the parse, so
    // it does not carry over.
    EXPECT_FALSE(document->GetStyle().preformatted);
}

TEST_F(HTMLParser, DeepNestingJoinsTheEnclosingElement)
{
    // Anchors and tables are kept only with their end tags, so those pages close theirs. Where
    // the limit falls between a table and its cells, the text beyond is table text and dropped.
    struct sNest
    {
        const char* open;
        const char* close;
        // False only for the table, whose deepest text may be dropped; there the test asks just
        // that some text is left.
        bool deepShown;
    } const nests[] = {
        {"<B>", "", true},
        {"<DIV>", "", true},
        {"<UL><LI>", "", true},
        {"<TABLE><TR><TD>x", "</TABLE>", false},
        {"<A HREF=x>", "</A>", true},
        {"<SPAN>", "</SPAN>", true},
    };
    for (const sNest& nest : nests)
    {
        // In a tree of unlimited depth, 100000 levels would cost a recursive walk as many nested
        // calls, so the depth that is kept has to be bounded.
        std::string page = "<HTML><BODY>";
        for (int i = 0; i < 100000; ++i)
            page += nest.open;
        page += "deep";
        for (int i = 0; i < 100000; ++i)
            page += nest.close;
        ASSERT_TRUE(document->Parse(page)) << nest.open;
        const auto runs = Runs();
        ASSERT_FALSE(runs.empty()) << nest.open;
        if (nest.deepShown)
            EXPECT_EQ(runs.back()->GetText(), "deep") << nest.open;
    }
    std::string closed = "<HTML><BODY>";
    for (int i = 0; i < 100000; ++i)
        closed += "<B>x";
    for (int i = 0; i < 100000; ++i)
        closed += "</B>";
    closed += "after";
    ASSERT_TRUE(document->Parse(closed));
    const auto runs = Runs();
    // One run for each of the 100000 letters, even past the depth limit, and one for "after",
    // which follows all the end tags.
    ASSERT_EQ(runs.size(), 100001u);
    EXPECT_EQ(runs.back()->GetText(), "after");
}

} // namespace
