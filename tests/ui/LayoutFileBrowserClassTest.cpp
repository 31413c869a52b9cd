/*
 * Checks how the attributes of a KWWinFileBrowser record become setter calls on the browser, and
 * how the browser's state becomes attribute text again. Calls and ExpectCalls take attributes and
 * the name of one setter and look at the lines logged for it; Read builds from a full record, and
 * ClassPart gives the text written for the window with that id. The numbers in the logged lines
 * and the words in the written text describe the same values, so a renumbered value affects both
 * kinds of test. The last test runs reading and writing together.
 */
#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LayoutFileBrowserClass = cLayoutClassFixture;

TEST_F(LayoutFileBrowserClass, ABareRecordHandsBackWhatTheBrowserHad)
{
    // Each row holds the attributes, the setter to look at and the lines expected from it; an
    // empty list means the setter must not be called. The sort, column, grid and highlight setters
    // take two or three values in one call, so they are called even for a bare record, with the
    // browser's own values in the gaps. The others listed here stay silent, or they would
    // overwrite what the browser had with an empty value.
    ExpectCalls("KWWinFileBrowser", {
                                        {"", "SetFileSort", {"SetFileSort 0 2"}},
                                        {"", "SetColumnData", {"SetColumnData 0 1 2"}},
                                        {"", "SetLineGrid", {"SetLineGrid 0 0x40000000"}},
                                        {"", "SetColumnGrid", {"SetColumnGrid 0 0x40000000"}},
                                        {"", "SetHighlightColors", {"SetHighlightColors 0x0 0x0"}},
                                        {"", "SetDefaultPath", {}},
                                        {"", "SetDefaultSelection", {}},
                                        {"", "SetFolderOrder", {}},
                                        {"", "SetFileNameFont", {}},
                                        {"", "SetOutline", {}},
                                        {"", "SetBackgroundImage", {}},
                                        {"", "AddFilter", {}},
                                    });
}

TEST_F(LayoutFileBrowserClass, AttributesReachTheBrowser)
{
    // Attributes that share a setter are merged with the values the browser had: column1data=name
    // and column3data=icon give 1 1 0, where the middle 1 is the old second column. Colours are
    // packed with the first component lowest and 1 in the top byte, so (4,5,6) is logged as
    // 0x1060504. The colour setters also take a slot number, 0 for the normal foreground, 3 for
    // the disabled background and 4 for the highlighted foreground, and the slots are set in that
    // order even when the record names the highlighted one first.
    ExpectCalls(
        "KWWinFileBrowser",
        {
            {"defaultpath=\"saves/towns\"", "SetDefaultPath", {"SetDefaultPath saves/towns"}},
            {"defaultselectiontype=file defaultselectionname=\"first\" "
             "defaultselectionextension=\"lay\"",
             "SetDefaultSelection",
             {"SetDefaultSelection 2 \"first\" \"lay\""}},
            {"defaultselectiontype=backdir",
             "SetDefaultSelection",
             {"SetDefaultSelection 0 \"\" \"\""}},
            // Without a type of its own kind the name and extension are ignored.
            {"defaultselectionname=\"first\"", "SetDefaultSelection", {}},
            {"defaultselectiontype=name defaultselectionname=\"first\"", "SetDefaultSelection", {}},
            {"filesortsecondary=bynamedescending", "SetFileSort", {"SetFileSort 0 1"}},
            {"filesortprimary=byextensiondescending", "SetFileSort", {"SetFileSort 3 2"}},
            // A keyword of another kind, or a bare number, keeps what the browser had.
            {"filesortprimary=topascending filesortsecondary=1",
             "SetFileSort",
             {"SetFileSort 0 2"}},
            {"directorysort=bottomdescending", "SetFolderOrder", {"SetFolderOrder 3"}},
            {"directorysort=bynameascending", "SetFolderOrder", {}},
            {"column2data=empty", "SetColumnData", {"SetColumnData 0 5 2"}},
            {"column1data=name column3data=icon", "SetColumnData", {"SetColumnData 1 1 0"}},
            {"filenamefont=title12", "SetFileNameFont", {"SetFileNameFont title12"}},
            {"filenamefont=nameonly", "SetFileNameFont", {}},
            {"drivenamefont=4", "SetDriveNameFont", {"SetDriveNameFont null"}},
            {"filenameforegroundcolorhilited=(1,2,3) filenameforegroundcolor=(4,5,6)",
             "SetFileNameColor",
             {"SetFileNameColor 0 0x1060504", "SetFileNameColor 4 0x1030201"}},
            {"fileextensionbackgroundcolordisabled=(1,2,3)",
             "SetFileExtensionColor",
             {"SetFileExtensionColor 3 0x1030201"}},
            {"filenamealignment=center", "SetFileNameAlignment", {"SetFileNameAlignment 3"}},
            {"filenamealignment=right", "SetFileNameAlignment", {"SetFileNameAlignment 4"}},
            {"filenamealignment=file", "SetFileNameAlignment", {}},
            {"fileextensionalignment=default",
             "SetFileExtensionAlignment",
             {"SetFileExtensionAlignment 1"}},
            {"drivenamealignment=unused", "SetDriveNameAlignment", {"SetDriveNameAlignment 0"}},
            {"iconcolumnwidth=30 rowheight=17", "SetIconColumnWidth", {"SetIconColumnWidth 30"}},
            {"iconcolumnwidth=30 rowheight=17", "SetRowHeight", {"SetRowHeight 17"}},
            {"linegridenabled=2", "SetLineGrid", {"SetLineGrid 1 0x40000000"}},
            {"linegridenabled=yes linegridcolor=(1,2,3)",
             "SetLineGrid",
             {"SetLineGrid 1 0x1030201"}},
            {"columngridcolor=(1,2,3)", "SetColumnGrid", {"SetColumnGrid 0 0x1030201"}},
            {"highlightcolorbackground=(4,5,6)",
             "SetHighlightColors",
             {"SetHighlightColors 0x0 0x1060504"}},
            {"backdirtext=\"Up\"", "SetBackDirText", {"SetBackDirText Up"}},
            {"drivelistsize=2", "SetDropListRows", {"SetDropListRows 2"}},
            {"backgroundcolor=(1,2,3)", "SetBackgroundColor", {"SetBackgroundColor 0x1030201"}},
            {"backgroundtransparent=yes",
             "SetBackgroundTransparent",
             {"SetBackgroundTransparent 1"}},
            {"outline=yes", "SetOutline", {"SetOutline 1"}},
            {"backgroundimage={4a00,10}", "SetBackgroundImage", {"SetBackgroundImage 64x16"}},
            {"backgroundimage={4a00,99}", "SetBackgroundImage", {}},
        });
}

// A filter reads as name, number and image key. Only the first two colons separate, so a name
// cannot contain one, and the number is lost whenever the second colon is missing.
TEST_F(LayoutFileBrowserClass, FiltersSplitAtTheFirstColons)
{
    struct Case
    {
        const char* filter;
        // The logged line gives the name, the image size or null, the number, and a last value
        // that is 0 in all these cases.
        const char* added;
        // The filter as written back.
        const char* written;
    };
    // In "a:b:5:{4a00,10}" the name is "a", the number is read from "b" and gives 0, and the key
    // is read from "5:{4a00,10}", which is no valid key and gives zeros. In "x:12 files:{4a00,99}"
    // the number stops at 12 and the text after it is dropped.
    const Case cases[] = {
        {"*.lay:7:{4a00,10}", "AddFilter \"*.lay\" 64x16 7 0", "*.lay:7:{00004a00,00000010}"},
        // Without a colon the whole text is the key.
        {"*.lay", "AddFilter \"\" null 0 0", ":0:{00000000,00000000}"},
        {"{4a00,11}", "AddFilter \"\" 32x8 0 0", ":0:{00004a00,00000011}"},
        // Without a second colon all after the first is the key.
        {"a:{4a00,11}", "AddFilter \"a\" 32x8 0 0", "a:0:{00004a00,00000011}"},
        // A colon in the name shifts the rest into the number and the key.
        {"a:b:5:{4a00,10}", "AddFilter \"a\" null 0 0", "a:0:{00000000,00000000}"},
        // A key that names no image is kept all the same.
        {"x:12 files:{4a00,99}", "AddFilter \"x\" null 12 0", "x:12:{00004a00,00000099}"},
    };
    for (const Case& c : cases)
    {
        // Names the filter in a failure message, since all cases share the same two expectations.
        SCOPED_TRACE(c.filter);
        // Kept in a named string because the call below only receives a pointer into it.
        const std::string attributes = std::string("filter=\"") + c.filter + "\"";
        EXPECT_EQ(Calls("KWWinFileBrowser", {attributes.c_str(), "AddFilter", {}}),
                  cLayoutLines{c.added});
        // Writes the browser that Calls has just built, so both expectations cover the same
        // reading.
        const std::string written = ClassPart(1);
        // The closing " >" in the searched text also pins the filter as the last attribute. Keys
        // come back padded to eight digits, so the text differs from what was read even when the
        // value is the same.
        EXPECT_NE(written.find(std::string("filter=\"") + c.written + "\" >\n"), std::string::npos)
            << written;
    }
}

TEST_F(LayoutFileBrowserClass, FiltersKeepTheirIconKeysInTheirOrder)
{
    // The middle filter has no second colon, so its "2" is taken as a key and both number and key
    // become zero. Standing between two filters with real keys, it would show a key that slipped
    // to its neighbour. The background key names no image, yet it must still be written.
    Read("<LEGACY clsid=KWWinFileBrowser id=1 backgroundimage={4a00,99} "
         "filter=\"*.a:1:{4a00,10}\" filter=\"*.b:2\" filter=\"*.c:3:{4a00,11}\">");
    const std::string written = ClassPart(1);
    EXPECT_NE(
        written.find("backgroundimage={00004a00,00000099} filter=\"*.a:1:{00004a00,00000010}\" "
                     "filter=\"*.b:0:{00000000,00000000}\" "
                     "filter=\"*.c:3:{00004a00,00000011}\" >\n"),
        std::string::npos)
        << written;
}

TEST_F(LayoutFileBrowserClass, TheWriterWritesEveryValueThatHasAForm)
{
    Read("<LEGACY clsid=KWWinFileBrowser id=1>");
    // The whole string is compared, so the order of the attributes counts as well as their values.
    // Fonts, the background image and filters are absent because the bare record gave none.
    // Colours are written as three components, which leaves no room for a top byte such as the one
    // in the grid colour 0x40000000.
    EXPECT_EQ(ClassPart(1),
              "defaultpath=\"\" defaultselectiontype=backdir defaultselectionname=\"\" "
              "defaultselectionextension=\"\" filesortprimary=bynameascending "
              "filesortsecondary=byextensionascending directorysort=topascending column1data=icon "
              "column2data=name column3data=extension filenameforegroundcolor=(0,0,0) "
              "filenamebackgroundcolor=(0,0,0) filenameforegroundcolordisabled=(0,0,0) "
              "filenamebackgroundcolordisabled=(0,0,0) filenameforegroundcolorhilited=(0,0,0) "
              "filenamebackgroundcolorhilited=(0,0,0) filenamealignment=left "
              "fileextensionforegroundcolor=(0,0,0) fileextensionbackgroundcolor=(0,0,0) "
              "fileextensionforegroundcolordisabled=(0,0,0) "
              "fileextensionbackgroundcolordisabled=(0,0,0) "
              "fileextensionforegroundcolorhilited=(0,0,0) "
              "fileextensionbackgroundcolorhilited=(0,0,0) fileextensionalignment=left "
              "drivenameforegroundcolor=(0,0,0) drivenamebackgroundcolor=(0,0,0) "
              "drivenameforegroundcolordisabled=(0,0,0) drivenamebackgroundcolordisabled=(0,0,0) "
              "drivenameforegroundcolorhilited=(0,0,0) drivenamebackgroundcolorhilited=(0,0,0) "
              "drivenamealignment=left iconcolumnwidth=20 extensioncolumnwidth=20 rowheight=20 "
              "linegridenabled=no linegridcolor=(0,0,0) columngridenabled=no "
              "columngridcolor=(0,0,0) highlightcolorforeground=(0,0,0) "
              "highlightcolorbackground=(0,0,0) backdirtext=\"..\" drivelistsize=8 "
              "backgroundcolor=(0,0,0) backgroundtransparent=no outline=no >\n");
}

TEST_F(LayoutFileBrowserClass, ValuesWithoutAWordAreNotWritten)
{
    // Both words lie outside the browser's starting values, so finding them in the text shows that
    // they were read and have a written form.
    Read("<LEGACY clsid=KWWinFileBrowser id=1 column2data=empty filenamealignment=center>");
    cTestFileBrowser* browser = Window<cTestFileBrowser>(1);
    ASSERT_NE(browser, nullptr);
    std::string written = ClassPart(1);
    for (const char* part : {" column2data=empty ", " filenamealignment=center "})
        EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
    // These values are set on the browser directly because no keyword leads to them: the sort
    // words cover 0 to 3, for instance, and 4 is the first one beyond. The writer has to leave out
    // the whole attribute rather than write a number, since the reader ignores a bare number for a
    // sort.
    browser->columns[1] = 3;
    browser->parts[0].alignment = 5;
    browser->sorts[0] = 4;
    browser->selectionType = 3;
    written = ClassPart(1);
    for (const char* name :
         {"column2data=", "filenamealignment=", "filesortprimary=", "defaultselectiontype="})
        EXPECT_EQ(written.find(name), std::string::npos) << name << "\n" << written;
    // Only the selection type is dropped; the name and extension beside it are still written.
    EXPECT_NE(written.find("defaultselectionname=\"\" defaultselectionextension=\"\""),
              std::string::npos);
}

TEST_F(LayoutFileBrowserClass, ReadsBackWhatItWrites)
{
    // A new attribute is covered here only once these records use it, besides being known to both
    // the reader and the writer.
    ExpectRoundTrip(LayoutScripts::kFileBrowserRecords);
}

} // namespace
