#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/RealLayoutControls.h"
#include "ui/builder/KWWinBuilderIDs.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class LayoutGridClass : public cLayoutClassFixture
{
protected:
    LayoutGridClass()
    {
        world.builder->fonts.emplace(kKWFontStyleDefault, new cTestFont("default"));
    }

    cTestGrid* ReadGrid(const std::string& attributes)
    {
        Read("<LEGACY clsid=KWWinGrid id=1 " + attributes + ">");
        return Window<cTestGrid>(1);
    }
};

// What a bare record leaves: the builder's style without wrapping, outline and headings.
constexpr Uint32 kBareGridStyle = kKWWinGridFlagsDefault & ~0xa18u;
// Black on the test display.
const char* const kBlack = "0x1000000";

TEST_F(LayoutGridClass, ABareRecordGivesTheGridItsDefaults)
{
    ExpectCalls("KWWinGrid",
                {
                    {"", "SetFont", {"SetFont default"}},
                    {"", "SetTextWrapping", {"SetTextWrapping 0"}},
                    {"", "SetGutters", {"SetGutters 0 0 0 0"}},
                    {"", "SetSelectionRule", {"SetSelectionRule 2 1"}},
                    {"", "SetOutline", {std::string("SetOutline 0 ") + kBlack}},
                    {"", "SetDefaultColWidth", {"SetDefaultColWidth 100"}},
                    {"", "SetDefaultRowHeight", {"SetDefaultRowHeight 20"}},
                    {"", "EnableHeaders", {"EnableHeaders 0 0"}},
                    {"", "SetHeaderSizes", {"SetHeaderSizes 0 0"}},
                    {"", "SetGridColors", {std::string("SetGridColors ") + kBlack + " " + kBlack}},
                    {"", "SetColor", {}},
                    {"", "SetTextAlign", {}},
                    {"", "SetFlags", {}},
                    {"", "ClearFlags", {}},
                });
    cTestGrid* grid = ReadGrid("");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->style, kBareGridStyle);
}

TEST_F(LayoutGridClass, GridWideAttributesReachTheGrid)
{
    ExpectCalls(
        "KWWinGrid",
        {
            {"fontcolor=(1,2,3)", "SetColor", {"SetColor 0x1030201 0"}},
            {"fontcolor=(1,2)", "SetColor", {}},
            {"font=title12", "SetFont", {"SetFont title12"}},
            // A name is only kept: the grid keeps its font.
            {"font=nameonly", "SetFont", {}},
            {"textalign=0xfffffffd", "SetTextAlign", {"SetTextAlign -3"}},
            {"textwrapping=2", "SetTextWrapping", {"SetTextWrapping 1"}},
            {"gutters=(1,2,3,4)", "SetGutters", {"SetGutters 1 2 3 4"}},
            // A malformed rectangle counts as absent, not as the numbers read before it broke.
            {"gutters=(1,2)", "SetGutters", {"SetGutters 0 0 0 0"}},
            {"selrule=0 maxselcount=0xffffffff", "SetSelectionRule", {"SetSelectionRule 0 -1"}},
            {"fdoutline=1 olinecolor=(9,8,7)", "SetOutline", {"SetOutline 1 0x1070809"}},
            // The outline switch is on only for exactly 1; the style word still sets the bit.
            {"fdoutline=2", "SetOutline", {std::string("SetOutline 0 ") + kBlack}},
            {"fdoutline=2", "SetFlags", {"SetFlags 0x200"}},
            {"dcolwidth=40 drowheight=9", "SetDefaultColWidth", {"SetDefaultColWidth 40"}},
            {"dcolwidth=40 drowheight=9", "SetDefaultRowHeight", {"SetDefaultRowHeight 9"}},
            {"enablehdr=0", "EnableHeaders", {"EnableHeaders 1 1"}},
            {"enablehdr=1", "EnableHeaders", {"EnableHeaders 1 0"}},
            {"enablehdr=2", "EnableHeaders", {"EnableHeaders 0 1"}},
            {"enablehdr=3", "EnableHeaders", {"EnableHeaders 0 0"}},
            {"colhdrsz=12 rowhdrsz=30", "SetHeaderSizes", {"SetHeaderSizes 12 30"}},
            {"colgridclr=(1,1,1) rowgridclr=(2,2,2)",
             "SetGridColors",
             {"SetGridColors 0x1010101 0x1020202"}},
        });
}

TEST_F(LayoutGridClass, ClearingTheVerticalScrollBarRedrawsTheGrid)
{
    const auto redraws = [&](const char* attributes) {
        return Calls("KWWinGrid", {attributes, "Invalidate", {}}).size();
    };
    const std::size_t plain = redraws("");
    EXPECT_EQ(redraws("fvscroll=no"), plain + 1);
    EXPECT_EQ(redraws("fhscroll=no fvscroll=yes"), plain);
}

TEST_F(LayoutGridClass, StyleWordsComeLastAndFollowTheGridsRules)
{
    struct Case
    {
        const char* attributes;
        Uint32 style;
    };
    const Case cases[] = {
        {"enablehdr=1 frowheading=yes", kBareGridStyle | 0x18},
        {"textwrapping=1 fcellwrap=no", kBareGridStyle},
        {"fdoutline=1 fdoutline=no", kBareGridStyle | 0x200},
        // A mask with any bit set already is not added again, so "fdefault" changes nothing.
        {"fdefault=yes", kBareGridStyle},
        {"fall=no", 0},
        // In the order of the words, not of the script.
        {"fedit=yes fall=no", 0},
        {"fnone=yes", kBareGridStyle},
        {"fnone=no", kBareGridStyle},
        {"fedit=0 fdgridoutline=1 fdrpdnmenu=on", (kBareGridStyle & ~0x1u) | 0x40400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        cTestGrid* grid = ReadGrid(c.attributes);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->style, c.style);
    }
}

TEST_F(LayoutGridClass, TheWriterWritesEveryGridWideValue)
{
    ASSERT_NE(ReadGrid("font=nameonly fontcolor=(1,2,3) textalign=7 gutters=(1,2,3,4) "
                       "selrule=0 maxselcount=9 olinecolor=(4,5,6) dcolwidth=60 drowheight=16 "
                       "enablehdr=0 colhdrsz=12 rowhdrsz=30 fedit=no fopqbkgnd=no "
                       "fcelloverlap=yes colgridclr=(7,8,9) rowgridclr=(10,11,12)"),
              nullptr);
    EXPECT_EQ(ClassPart(1),
              "font=nameonly fontcolor=(1,2,3) textalign=7 textwrapping=0 gutters=(1,2,3,4) "
              "selrule=0 maxselcount=9 olinecolor=(4,5,6) dcolwidth=60 drowheight=16 "
              "colhdrsz=12 rowhdrsz=30 fnone=no fedit=no fhscroll=yes fvscroll=yes "
              "fcolheading=yes frowheading=yes fcolgrid=yes frowgrid=yes finsmode=yes "
              "fopqbkgnd=no fdoutline=no fdgridoutline=no fcellwrap=no fallownosel=yes "
              "ffixcolcnt=no ffixrowcnt=no fdpastlastcol=yes fdpastlastrow=yes fcelloverlap=yes "
              "fdrpdnmenu=no fhlcelldata=no fdefault=yes fall=yes colgridclr=(7,8,9) "
              "rowgridclr=(10,11,12) >\n");
}

TEST_F(LayoutGridClass, CellRecordsFillTheGridAndAreKeptAsGiven)
{
    struct Case
    {
        const char* cell;
        const char* operation;
        cLayoutLines calls;
        // The record as written back; empty when none is kept.
        const char* written;
    };
    const Case cases[] = {
        {"1,2,40000,Hello",
         "SetCellText",
         {"SetCellText 1 2 \"Hello\" 5 1 0"},
         "1,2,00040000,Hello"},
        {" 0 , 0 , c0000 , Edit me ",
         "SetCellText",
         {"SetCellText 0 0 \"Edit me\" 7 1 1"},
         "0,0,000c0000,Edit me"},
        // Only the part before a comma is the text; the rest moves into the next fields.
        {"0,0,40000,a,b", "SetCellText", {"SetCellText 0 0 \"a\" 1 1 0"}, "0,0,00040000,a"},
        {"3,4,2000,4a00,10",
         "SetCellImage",
         {"SetCellImage 3 4 64x16 1"},
         "3,4,00002000,00004a00,00000010"},
        // A key that names nothing leaves the cell empty, but the record is kept.
        {"3,4,2000,4a00,99", "SetCellImage", {}, "3,4,00002000,00004a00,00000099"},
        {"0,1,90000,4a00,20",
         "SetCellText",
         {"SetCellText 0 1 \"from the resource\" 17 1 1"},
         "0,1,00090000,00004a00,00000020"},
        // Neither text nor image: only the record.
        {"5,5,0,4a00,10", "SetCellImage", {}, "5,5,00000000,00004a00,00000010"},
        // The grid's default style from a keyed cell: the style fields start at field 5.
        {"-1,-1,1000,0,0,title12,16,3,6,2,0x40000000",
         "SetCellStyle",
         {"SetCellStyle -1 -1 title12 0:0x10 255 3 6 2 0x40000000"},
         "-1,-1,00001000,00000000,00000000,title12,0x00000010,0x00000003,0x00000006,0x00000002,"
         "0x40000000"},
        // A text cell's style starts at field 4; missing fields read as 0; alignments keep 8 bits.
        {"2,-1,141000,Head,nameonly,ff,0x104",
         "SetCellStyle",
         {"SetCellStyle 2 -1 null 0:0xff 1 4 0 0 0x0"},
         "2,-1,00141000,Head,nameonly,0x000000ff,0x00000104,0x00000000,0x00000000,0x00000000"},
        {"0,0,41000,x,nosuchfont,1",
         "SetCellStyle",
         {"SetCellStyle 0 0 null 0:0x1 255 0 0 0 0x0"},
         "0,0,00041000,x,NONAME,0x00000001,0x00000000,0x00000000,0x00000000,0x00000000"},
        // Past eleven fields the text is ignored.
        {"-1,7,1000,4a00,11,main9,1,2,3,4,5,6,7",
         "SetCellStyle",
         {"SetCellStyle -1 7 main9 0:0x1 255 2 3 4 0x5"},
         "-1,7,00001000,00004a00,00000011,main9,0x00000001,0x00000002,0x00000003,0x00000004,"
         "0x00000005"},
        {"1,2,40000", "SetCellText", {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        const std::string attributes = std::string("wingridcell=\"") + c.cell + "\"";
        EXPECT_EQ(Calls("KWWinGrid", {attributes.c_str(), c.operation, c.calls}), c.calls);
        const std::string written = ClassPart(1);
        const std::size_t at = written.find("wingridcell=");
        if (*c.written == '\0')
            EXPECT_EQ(at, std::string::npos) << written;
        else
            EXPECT_EQ(written.substr(at), std::string("wingridcell=\"") + c.written + "\" >\n");
    }
}

TEST_F(LayoutGridClass, RecordsAreAppliedInOrderAndWrittenInTableOrder)
{
    ASSERT_NE(ReadGrid("wingridrow=\"9,9,30\" wingridcell=\"5,0,40000,first\" "
                       "wingridcell=\"1,2,40000,b\" wingridcell=\"0,2,40000,a\" "
                       "wingridcol=\"4,0,10\" wingridcell=\"5,0,40000,second\" wingridcell=7"),
              nullptr);
    cLayoutLines calls;
    for (const std::string& line : LayoutLog())
        if (line.rfind("SetCellText", 0) == 0 || line.rfind("SetColWidth", 0) == 0 ||
            line.rfind("SetRowHeight", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls,
              (cLayoutLines{"SetCellText 5 0 \"first\" 5 1 0", "SetCellText 1 2 \"b\" 1 1 0",
                            "SetCellText 0 2 \"a\" 1 1 0", "SetCellText 5 0 \"second\" 6 1 0",
                            "SetColWidth 4 1 10", "SetRowHeight 9 1 30"}));
    const std::string written = ClassPart(1);
    EXPECT_NE(written.find("wingridcell=\"5,0,00040000,second\" wingridcell=\"0,2,00040000,a\" "
                           "wingridcell=\"1,2,00040000,b\" wingridcol=\"4,0,10 \" "
                           "wingridrow=\"9,9,30 \" >\n"),
              std::string::npos)
        << written;
}

TEST_F(LayoutGridClass, ColumnAndRowRecordsSizeTheirColumnAndRowRun)
{
    struct Case
    {
        const char* attributes;
        const char* operation;
        cLayoutLines calls;
        const char* written;
    };
    const Case cases[] = {
        // The second number of a column has no effect, but is kept.
        {"wingridcol=\"3,7,40\"",
         "SetColWidth",
         {"SetColWidth 3 1 40"},
         "wingridcol=\"3,7,40 \" >\n"},
        {"wingridrow=\"2,5,18\"",
         "SetRowHeight",
         {"SetRowHeight 2 4 18"},
         "wingridrow=\"2,5,18 \" >\n"},
        // The grid changes nothing for a count below 1; the record stays.
        {"wingridrow=\"5,2,18\"",
         "SetRowHeight",
         {"SetRowHeight 5 -2 18"},
         "wingridrow=\"5,2,18 \" >\n"},
        {"wingridrow=\"0,2147483646,9\"",
         "SetRowHeight",
         {"SetRowHeight 0 2147483647 9"},
         "wingridrow=\"0,2147483646,9 \" >\n"},
        // Counts that 32 bits do not hold are refused; cut to 32 bits the second would give 2.
        {"wingridrow=\"-2147483647,2147483647,18\"",
         "SetRowHeight",
         {},
         "wingridrow=\"-2147483647,2147483647,18 \" >\n"},
        {"wingridrow=\"2147483647,-2147483648,9\"",
         "SetRowHeight",
         {},
         "wingridrow=\"2147483647,-2147483648,9 \" >\n"},
        // Row -2147483648 lies outside the table's bounds: nothing is kept.
        {"wingridrow=\"-2147483648,-2147483648,9\"",
         "SetRowHeight",
         {"SetRowHeight -2147483648 1 9"},
         "rowgridclr=(0,0,0) >\n"},
        {"wingridrow=\"1,2\"", "SetRowHeight", {}, "rowgridclr=(0,0,0) >\n"},
        {"wingridcol=\"1,2 3\"", "SetColWidth", {}, "rowgridclr=(0,0,0) >\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(Calls("KWWinGrid", {c.attributes, c.operation, c.calls}), c.calls);
        const std::string written = ClassPart(1);
        EXPECT_EQ(written.substr(written.size() - std::string(c.written).size()), c.written);
    }
}

TEST_F(LayoutGridClass, ReadsBackWhatItWrites)
{
    // The style numbers 16 and 0x10 read alike only because the writer marks them hexadecimal.
    // No area: the grid-line colours are made by the window's own surface once it has one, and
    // the writer splits them as display colours.
    ExpectRoundTrip("<LEGACY clsid=KWWinGrid id=1 font=title12 "
                    "fontcolor=(1,2,3) textalign=4 textwrapping=1 gutters=(1,2,3,4) selrule=3 "
                    "maxselcount=5 fdoutline=1 olinecolor=(4,5,6) dcolwidth=60 drowheight=16 "
                    "enablehdr=1 colhdrsz=12 rowhdrsz=30 ffixrowcnt=yes fvscroll=no "
                    "colgridclr=(7,8,9) rowgridclr=(10,11,12) "
                    "wingridcell=\"0,0,40000,Name\" wingridcell=\"1,0,2000,4a00,10\" "
                    "wingridcell=\"-1,-1,1000,0,0,main9,16,3,6,10,0x40000000\" "
                    "wingridcell=\"2,-1,141000,Head,nameonly,33,4\" wingridcol=\"3,7,40\" "
                    "wingridrow=\"2,5,18\">"
                    "<LEGACY clsid=KWWinGrid id=2 font=nameonly fall=no>");
    ExpectRoundTrip(LayoutScripts::kGridRecords);
}

// The same scripts with the toolkit's own grid made through the class registry.
class RealLayoutGridClass : public cLayoutClassFixtureOf<cRealControlWorld>
{
protected:
    RealLayoutGridClass()
    {
        world.builder->fonts.emplace(kKWFontStyleDefault, new cTestFont("default"));
    }
    KWWinGrid* ReadGrid(const std::string& script, Uint32 id)
    {
        Read(script);
        return dynamic_cast<KWWinGrid*>(documents.back()->GetWindowByWindowId(id));
    }
};

TEST_F(RealLayoutGridClass, TheRealGridReadsBackWhatItWrites)
{
    const char* scripts[] = {
        "<LEGACY clsid=KWWinGrid id=1 font=title12 "
        "fontcolor=(1,2,3) textalign=4 textwrapping=1 gutters=(1,2,3,4) selrule=3 "
        "maxselcount=5 fdoutline=1 olinecolor=(4,5,6) dcolwidth=60 drowheight=16 "
        "enablehdr=1 colhdrsz=12 rowhdrsz=30 ffixrowcnt=yes fvscroll=no "
        "colgridclr=(7,8,9) rowgridclr=(10,11,12) "
        "wingridcell=\"0,0,40000,Name\" wingridcell=\"1,0,2000,4a00,10\" "
        "wingridcell=\"-1,-1,1000,0,0,main9,16,3,6,10,0x40000000\" "
        "wingridcell=\"2,-1,141000,Head,nameonly,33,4\" wingridcol=\"3,7,40\" "
        "wingridrow=\"2,5,18\">"
        "<LEGACY clsid=KWWinGrid id=2 font=nameonly fall=no>",
        LayoutScripts::kGridRecords,
    };
    for (const char* script : scripts)
    {
        SCOPED_TRACE(script);
        ASSERT_NE(ReadGrid(script, 1), nullptr) << "made by the toolkit's grid";
        ExpectRoundTrip(script);
    }
}

TEST_F(RealLayoutGridClass, ScriptCellsAndSizesReachTheRealGrid)
{
    KWWinGrid* grid = ReadGrid("<LEGACY clsid=KWWinGrid id=1 area=(0,0,300,200) dcolwidth=60 "
                               "wingridcell=\"1,2,40000,Hello\" wingridcol=\"3,7,40\" "
                               "wingridrow=\"0,2147483646,9\" wingridrow=\"2,3,18\">",
                               1);
    ASSERT_NE(grid, nullptr);
    cPXString text;
    ASSERT_TRUE(grid->GetCellText(1, 2, text));
    EXPECT_STREQ(text.ToChar(), "Hello");
    EXPECT_EQ(grid->GetColsWidth(3, 2), 40 + 60);
    EXPECT_EQ(grid->GetRowsHeight(2, 2), 36) << "the short run sets its rows";
    KWWinGridLine* line = nullptr;
    EXPECT_FALSE(grid->GetRowStyle(0, line)) << "the run of two billion rows makes no records";
}

TEST_F(RealLayoutGridClass, ScriptSizesOfZeroOrBelowEndTheLayout)
{
    for (const char* sizes :
         {"dcolwidth=0 drowheight=0", "dcolwidth=0xfffffffb drowheight=0xfffffffb"})
    {
        SCOPED_TRACE(sizes);
        KWWinGrid* grid = ReadGrid(std::string("<LEGACY clsid=KWWinGrid id=1 "
                                               "area=(0,0,300,200) ") +
                                       sizes + " wingridcell=\"4,9,40000,x\">",
                                   1);
        ASSERT_NE(grid, nullptr);
        grid->UpdateLayout();
        grid->ScrollCols(1000);
        grid->ScrollRows(1000);
        grid->OnDraw();
        Uint32 part = 0;
        KWPoint cell;
        EXPECT_TRUE(grid->HitTest(150, 100, part, cell));
        float cols = 0;
        float rows = 0;
        grid->GetVisibleCounts(cols, rows);
        EXPECT_GT(cols, 1e9f);
    }
}

} // namespace
