/*
 * Lays small table pages at a given width and checks the column edges, row tops, cell boxes and
 * pixels that come out. A test builds its page as a string, hands it to Lay, then reads positions
 * back from the element tree. Pictures of stated size fill the cells where exact numbers are
 * wanted, since their size does not hang on a font. Pixel checks need a Draw after the Lay.
 */
#include "tests/web/HTMLPageSupport.h"

namespace
{

std::string HTMLTablePage(const std::string& table)
{
    return "<HTML><BODY>" + table + "</BODY></HTML>";
}

std::string HTMLPicture(Sint32 width, Sint32 height)
{
    return "<IMG SRC=\"p.png\" WIDTH=" + std::to_string(width) +
           " HEIGHT=" + std::to_string(height) + ">";
}

} // namespace

class HTMLTable : public cHTMLPageWorld
{
protected:
    // The cast holds because Find is asked for the table kind alone. A null result stays null
    // through it, so a test can compare it with nullptr.
    cKWHTMLTableElement* Table(Uint32 index = 0)
    {
        return static_cast<cKWHTMLTableElement*>(Find(document->GetRoot(), kHTMLKind_Table, index));
    }
    // The last entry is the table's right edge, so a single column 600 wide reads {0, 600}. The
    // table must exist, as its pointer is used unchecked.
    std::vector<Sint32> ColumnEdges(Uint32 index = 0)
    {
        std::vector<Sint32> out;
        for (const cKWHTMLTableElement::Column& column : Table(index)->GetColumns())
            out.push_back(column.x);
        return out;
    }
    cKWHTMLElement* Cell(Uint32 index) { return Find(document->GetRoot(), kHTMLKind_Cell, index); }
};

TEST_F(HTMLTable, ColumnsShareTheLineByHowMuchTheyCanGrow)
{
    // edges has one number more than the table has columns. In the third case the maxima 100 and
    // 300 leave 400 of the 800, which splits 1 to 3 into 100 and 300, so the columns are 200 and
    // 600 wide.
    const struct
    {
        const char* name;
        std::string table;
        Sint32 width;
        std::vector<Sint32> edges;
    } cases[] = {
        {"one short word takes the whole line",
         "<TABLE><TR><TD>word</TD></TR></TABLE>",
         600,
         {0, 600}},
        {"maxima 100 and 300 get 100 and 300",
         "<TABLE><TR><TD>" + HTMLPicture(100, 10) + "</TD><TD>" + HTMLPicture(300, 10) +
             "</TD></TR></TABLE>",
         400,
         {0, 100, 400}},
        {"the same in a wider line share the rest by the same measure",
         "<TABLE><TR><TD>" + HTMLPicture(100, 10) + "</TD><TD>" + HTMLPicture(300, 10) +
             "</TD></TR></TABLE>",
         800,
         {0, 200, 800}},
        {"a pixel width alone is exact",
         "<TABLE><TR><TD WIDTH=120>x</TD></TR></TABLE>",
         600,
         {0, 120}},
        {"also when the cell is empty",
         "<TABLE><TR><TD WIDTH=120></TD></TR></TABLE>",
         600,
         {0, 120}},
        {"padding, spacing and border change nothing",
         "<TABLE BORDER=4 CELLPADDING=9 CELLSPACING=7><TR><TD>" + HTMLPicture(100, 10) +
             "</TD><TD>" + HTMLPicture(300, 10) + "</TD></TR></TABLE>",
         400,
         {0, 100, 400}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lay(HTMLTablePage(c.table), c.width);
        // Ends the test when there is no table, because the checks below go through that pointer.
        ASSERT_NE(Table(), nullptr);
        EXPECT_EQ(ColumnEdges(), c.edges);
        const KWRect& bounds = Table()->GetBounds();
        EXPECT_EQ(bounds.left, c.edges.front());
        EXPECT_EQ(bounds.right, c.edges.back());
    }
    Lay(HTMLTablePage("<TABLE><TR><TD WIDTH=120></TD></TR></TABLE>"), 600);
    EXPECT_EQ(Cell(0)->GetBounds().right - Cell(0)->GetBounds().left, 120);
}

TEST_F(HTMLTable, RowsStackAndShortRowsLeaveTheirColumnsEmpty)
{
    Lay(HTMLTablePage("<TABLE><TR><TD>" + HTMLPicture(50, 30) + "</TD><TD>b</TD></TR>" +
                      "<TR><TD>" + HTMLPicture(50, 20) + "</TD></TR></TABLE>"),
        300);
    // One entry per row and then the bottom of the last: 0, 0 + 30 = 30, 30 + 20 = 50. This refers
    // into the table, so it is read before the next Lay.
    const std::vector<Sint32>& tops = Table()->GetRowTops();
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0], 0);
    EXPECT_EQ(tops[1], 30);
    EXPECT_EQ(tops[2], 50);
    EXPECT_EQ(Table()->GetBounds().bottom, 50);
    const std::vector<Sint32> edges = ColumnEdges();
    ASSERT_EQ(edges.size(), 3u);
    cKWHTMLRowElement* second = Table()->rows[1];
    // The second row has one cell, so its box ends at edges[1] and not at the table's right edge.
    EXPECT_EQ(HTMLBox(second->GetBounds()), HTMLBox(KWRect{0, 30, edges[1], 50}));
    // Both cells of the first row fill the row's height.
    EXPECT_EQ(HTMLBox(Cell(1)->GetBounds()), HTMLBox(KWRect{edges[1], 0, edges[2], 30}));
    // The text after the table starts below it.
    Lay(HTMLTablePage("<TABLE><TR><TD>" + HTMLPicture(50, 30) + "</TD></TR></TABLE>after"), 300);
    EXPECT_EQ(Run(0)->GetBounds().top, 30);
}

TEST_F(HTMLTable, HeaderCellsAreNeitherMeasuredNorPlaced)
{
    Lay(HTMLTablePage("<TABLE><TR><TH>a very wide header cell</TH><TD>" + HTMLPicture(40, 10) +
                      "</TD></TR></TABLE>"),
        300);
    EXPECT_EQ(Table()->GetColumns().size(), 2u) << "one column and the table's right edge";
    cKWHTMLElement* header = Find(document->GetRoot(), kHTMLKind_HeaderCell);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->IsBoundsValid());
    Draw();
    // The picture makes the row 10 high, so ink from y = 10 down would mean that the header's text
    // was drawn.
    EXPECT_FALSE(Inked(KWRect{0, 10, 300, 100}));
}

TEST_F(HTMLTable, CellBackgroundsCoverTheWholeColumnByRowRectangle)
{
    Lay(HTMLTablePage("<TABLE><TR><TD>" + HTMLPicture(100, 60) +
                      "</TD><TD BGCOLOR=#0000FF>short</TD></TR></TABLE>"),
        300, 100);
    Draw();
    const std::vector<Sint32> edges = ColumnEdges();
    ASSERT_EQ(edges.size(), 3u);
    // The picture in the other cell sets the height of 60. Right and bottom are exclusive: y = 59
    // is the last blue line and y = 60 is white again.
    const KWRect& cell = Cell(1)->GetBounds();
    EXPECT_EQ(HTMLBox(cell), HTMLBox(KWRect{edges[1], 0, 300, 60}));
    EXPECT_EQ(Pixel(cell.left, cell.bottom - 1), 0x0000ffu) << "below the short text";
    EXPECT_EQ(Pixel(cell.right - 1, cell.bottom - 1), 0x0000ffu);
    EXPECT_EQ(Pixel(cell.left, cell.bottom), kHTMLPageWhite);
    EXPECT_EQ(Pixel(cell.left - 1, cell.bottom - 1), kHTMLPageWhite) << "the next cell has none";
    EXPECT_EQ(Pixel(50, 30), 0xc0c0c0u) << "the picture without its bitmap";
}

TEST_F(HTMLTable, WideCellsShareWithoutOverflow)
{
    // Slack times extra is beyond 32 bits here.
    Lay(HTMLTablePage("<TABLE><TR><TD>" + HTMLPicture(30000, 5) + "</TD><TD>" +
                      HTMLPicture(30000, 5) + "</TD></TR></TABLE>"),
        200000, 0);
    // The maxima take 60000 and leave 140000; half of that on top of 30000 gives 100000. The
    // product 140000 * 30000 = 4200000000 is past the signed 32-bit limit of 2147483647.
    EXPECT_EQ(ColumnEdges(), (std::vector<Sint32>{0, 100000, 200000}));
}

TEST_F(HTMLTable, DeeplyNestedTablesStayWithinASmallDepth)
{
    // Each table lays its cells out several times over: thirty levels of them, a few hundred
    // bytes of page, would take longer than any player waits. The deeper ones are dropped and
    // their contents stay on the page.
    std::string page = "innermost";
    // Wraps from the inside out, so the last table added is the outermost.
    for (int i = 0; i < 30; ++i)
        page = "<TABLE><TR><TD>" + page + "</TD><TD>x</TD></TR></TABLE>";
    Lay(HTMLTablePage(page), 600);
    std::vector<cKWHTMLElement*> tables;
    Collect(document->GetRoot(), kHTMLKind_Table, tables);
    EXPECT_EQ(tables.size(), std::size_t(kHTMLMaxTableNesting));
    cKWHTMLTextElement* inner = Run(0);
    ASSERT_NE(inner, nullptr);
    // Dropping the deeper tables must not lose their text: it is still the first run, has a place
    // and leaves ink.
    EXPECT_EQ(inner->GetText(), "innermost");
    EXPECT_TRUE(inner->IsPlaced());
    EXPECT_EQ(Table(0)->GetBounds().right, 600);
    Draw();
    EXPECT_TRUE(Inked(inner->GetBounds()));
}
