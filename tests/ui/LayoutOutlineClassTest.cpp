/*
 * Checks KWWinOutline records of layout scripts in both directions: which calls their attributes
 * cause on the control, and which text the control is written back as. The first two tests run on
 * the plain fixture and compare exact calls and text. The later ones run the same fixture over
 * cRealControlWorld, where a script is read, written and read again, and ticker and folder records
 * join the outlines. Scripts give the window under test id 1, which the lookups after each Read
 * rely on.
 */
#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/RealLayoutControls.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LayoutOutlineClass = cLayoutClassFixture;

// Point i is (i, 2i), so every node differs and a point found in written text tells its index: a
// count of 2 gives " node=(0,0) node=(1,2)". A count of 0 gives an empty string.
std::string NodeAttributes(int count)
{
    std::string nodes;
    for (int i = 0; i < count; ++i)
        nodes += " node=(" + std::to_string(i) + "," + std::to_string(2 * i) + ")";
    return nodes;
}

TEST_F(LayoutOutlineClass, AttributesReachTheOutline)
{
    // Each row holds attributes, a method and the calls expected of it; an empty list means no
    // such call. Two style words end in one call with their bits joined, and a colour with two of
    // its three parts makes none. Of 40 nodes, 32 arrive. The temporary string behind c_str()
    // lives until this whole call ends.
    ExpectCalls(
        "KWWinOutline",
        {
            {"style=sunken style=fill", "SetStyle", {"SetStyle 0x22"}},
            {"style=raised style=flat", "SetStyle", {"SetStyle 0x5"}},
            // Words without a bit, and texts, leave the control's style.
            {"style=normal style=nofill style=\"sunken\"", "SetStyle", {}},
            {"colordark=(1,2,3) colorlight=(4,5,6)",
             "SetColor",
             {"SetColor 1 1 2 3", "SetColor 2 4 5 6"}},
            {"colordark=(1,2)", "SetColor", {}},
            {"node=(10,0) node=(0,10) node=(20,10)", "SetPoints", {"SetPoints 3 fit exact"}},
            {NodeAttributes(40).c_str(), "SetPoints", {"SetPoints 32 fit exact"}},
            {"", "SetPoints", {}},
        });
}

TEST_F(LayoutOutlineClass, TheWriterWritesColoursStylesAndNodes)
{
    struct Case
    {
        const char* attributes;
        // Null when only the node limit is checked, not the whole text.
        const char* written;
    };
    // Named, because the table keeps only a pointer into it and is used until the loop ends.
    const std::string manyNodes = NodeAttributes(33);
    // Colours come first, then styles, then nodes, whatever the order in the record: the second
    // case gives colordark last.
    const Case cases[] = {
        // The colours are always written; a rectangle is written as its four corners.
        {"size=(30,20)",
         "colordark=(64,64,64) colorlight=(192,192,192) style=flat node=(0,0) node=(0,20) "
         "node=(30,20) node=(30,0) >\n"},
        {"style=sunken style=fill node=(10,0) node=(0,10) node=(20,10) colordark=(1,2,3)",
         "colordark=(1,2,3) colorlight=(192,192,192) style=sunken style=fill node=(10,0) "
         "node=(0,10) node=(20,10) >\n"},
        // A 33rd node is left out.
        {manyNodes.c_str(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read(std::string("<LEGACY clsid=KWWinOutline id=1 ") + c.attributes + ">");
        const std::string written = ClassPart(1);
        if (c.written)
            EXPECT_EQ(written, c.written);
        else
        {
            // Indices run from 0 to 32, so (31,62) is the 32nd node and (32,64) the 33rd. Finding
            // the former shows that the list was written at all.
            EXPECT_NE(written.find("node=(31,62)"), std::string::npos) << written;
            EXPECT_EQ(written.find("node=(32,64)"), std::string::npos) << written;
        }
    }
}

using RealLayoutOutlineClass = cLayoutClassFixtureOf<cRealControlWorld>;

TEST_F(RealLayoutOutlineClass, ReadsBackWhatItWrites)
{
    ExpectRoundTrip("<LEGACY clsid=KWWinOutline id=1 area=(0,0,40,30) style=raised "
                    "colorlight=(9,8,7)>"
                    "<LEGACY clsid=KWWinOutline id=2 node=(5,0) node=(0,5) node=(10,5)>");
}

} // namespace

namespace
{

using RealLayoutDecorClasses = cLayoutClassFixtureOf<cRealControlWorld>;

// The outline, the ticker and the folder tabs read from scripts are the toolkit's own classes,
// and what they write reads back the same.
TEST_F(RealLayoutDecorClasses, OutlinesTickersAndFoldersRoundTripOnTheRealClasses)
{
    const struct
    {
        const char* script;
        // The cast gives null for an object of any other class.
        bool (*isReal)(cIKWWin*);
    } cases[] = {
        {"<LEGACY clsid=KWWinOutline id=1 area=(0,0,40,30) style=sunken style=fill "
         "node=(10,0) node=(0,10) node=(20,10)>",
         [](cIKWWin* w) { return dynamic_cast<KWWinOutline*>(w) != nullptr; }},
        {"<LEGACY clsid=KWWinTextTicker id=1 area=(0,0,100,12) font=title12 speed=3 "
         "frequency=40 message=\"Hello\">",
         [](cIKWWin* w) { return dynamic_cast<KWWinTextTicker*>(w) != nullptr; }},
        {"<LEGACY clsid=KWWinFolders id=1 area=(0,0,200,30) font=main9 image={4a00,11} "
         "listelement=\"One\" listelement=Two>",
         [](cIKWWin* w) { return dynamic_cast<KWWinFolders*>(w) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        Read(c.script);
        cIKWWin* first = documents.back()->GetWindowByWindowId(1);
        // Stops the whole test, later cases included, as the window is used below.
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(c.isReal(first)) << "made by the toolkit's class, not a stand-in";
        ExpectRoundTrip(c.script);
    }
    // What the real classes took from their records.
    Read("<LEGACY clsid=KWWinOutline id=1 node=(10,0) node=(0,10) node=(20,10)>");
    cIKWWin* outline = documents.back()->GetWindowByWindowId(1);
    ASSERT_NE(outline, nullptr);
    // No area is given, so the size follows from the nodes: x spans 0 to 20 and y 0 to 10.
    EXPECT_EQ(outline->GetWidth(), 20);
    EXPECT_EQ(outline->GetHeight(), 10);
    Read("<LEGACY clsid=KWWinTextTicker id=1 area=(0,0,100,12) speed=3>");
    EXPECT_NE(ClassPart(1).find("speed=3"), std::string::npos) << ClassPart(1);
    Read("<LEGACY clsid=KWWinFolders id=1 listelement=\"One\" listelement=Two>");
    // The unquoted Two comes back quoted, and the elements keep their order.
    EXPECT_NE(ClassPart(1).find("listelement=\"One\" listelement=\"Two\""), std::string::npos)
        << ClassPart(1);
}

} // namespace
