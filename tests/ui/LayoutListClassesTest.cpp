/*
 * Reads layout records for six control classes, from list box to option group, and checks them in
 * two directions. One kind of table pairs a record's attributes with an operation and the log
 * lines the control must produce for it. The other kind runs a record and compares the class
 * attributes written back, in full and in order. Further checks cover whether the window was
 * initialised before an operation, what is kept on the window, and whole scripts read and written
 * again. The checks rest on the record's window being found under id 1 after each run.
 */
#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutListControls.h"
#include "tests/ui/LayoutScripts.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/layout/classes/KWWinTextEditAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A record's attributes and the class attributes written back for it.
struct sWrittenCase
{
    const char* attributes;
    // The complete class part in the writer's own order, whatever order the record had, up to and
    // including the closing ">\n". A new attribute or a changed default in the writer therefore
    // shows up in every case of that class that prints it.
    const char* written;
};

// Adds two shortcuts to the shared fixture: one turns a record into its written form, the other
// asks about timing. Both run the record through Calls first, so they replace whatever an earlier
// Calls in the same test left to look at.
class LayoutListClasses : public cLayoutClassFixture
{
protected:
    // The class attributes written for one record of the class with these attributes.
    std::string WrittenClass(const char* className, const char* attributes)
    {
        // Calls is used here only to read the record and build its window; the empty expectation
        // is a placeholder. ClassPart then has to come second, since it reports on the window that
        // this step made.
        Calls(className, {attributes, "", {}});
        return ClassPart(1);
    }

    // The left side is a std::string, so EXPECT_EQ compares characters, not pointers. EXPECT
    // rather than ASSERT lets the remaining cases run after a mismatch, and the streamed class
    // name and attributes tell which case it was.
    void ExpectWritten(const char* className, const std::vector<sWrittenCase>& cases)
    {
        for (const sWrittenCase& c : cases)
            EXPECT_EQ(WrittenClass(className, c.attributes), c.written)
                << className << " " << c.attributes;
    }

    // Whether the window was initialised before the operation was first called.
    bool CalledOnceLive(const char* className, const char* attributes, const char* operation)
    {
        // The log is scanned from its start, so this run must come first; it fills the log with
        // the calls of the one record asked about.
        Calls(className, {attributes, "", {}});
        bool live = false;
        for (const std::string& line : LayoutLog())
        {
            // rfind with position 0 can match only at the very start of the line, which makes it a
            // prefix test. The line is not checked for which window it names, so the first
            // initialisation in the log counts.
            if (line.rfind("init ", 0) == 0)
                live = true;
            // An operation is logged with arguments, as in "SetFont title12", or bare, as in
            // "SortOnce". Requiring the space or an exact match keeps "SetFont" from matching
            // "SetFontStyle main9" and "Sort" from matching "SortOnce". The first match decides
            // the answer; later calls are not looked at.
            if (line.rfind(std::string(operation) + " ", 0) == 0 || line == operation)
                return live;
        }
        // Reached when the operation is not in the log. False thus means either "called before
        // initialisation" or "not called", and a caller expecting false needs another check that
        // the call happens.
        return false;
    }
};

} // namespace

// Checks how each list box attribute is converted before the control sees it. Colours arrive
// packed with red in the lowest byte and 1 in the top one, so (1,2,3) becomes 0x1030201. Plain
// gutters are cut to a byte, so 300 arrives as 300 - 256 = 44.
TEST_F(LayoutListClasses, ListBoxAttributesReachTheControl)
{
    // Each row gives the attributes, one operation, and the lines expected for that operation; an
    // empty list means it must not be called. The font "nameonly" stands for a name the reader
    // keeps without having a font to set, so SetFont stays silent. A colour pair such as
    // outlinecolor is applied only when both halves are there.
    ExpectCalls(
        "KWWinListBox",
        {
            // The bars are set whatever the record says; only 1 counts as on.
            {"", "SetScrollbars", {"SetScrollbars 1 0"}},
            {"vscrollbar=no hscrollbar=yes", "SetScrollbars", {"SetScrollbars 0 1"}},
            {"vscrollbar=2 hscrollbar=\"yes\"", "SetScrollbars", {"SetScrollbars 0 0"}},
            {"font=title12", "SetFont", {"SetFont title12"}},
            {"font=nameonly", "SetFont", {}},
            {"", "SetFont", {}},
            {"colorfonthilited=(1,2,3) colorfontnormal=(4,5,6)",
             "SetTextColor",
             {"SetTextColor 0 0x1060504", "SetTextColor 2 0x1030201"}},
            {"highlightcolor=(7,8,9)", "SetHighlightColor", {"SetHighlightColor 0x1090807"}},
            {"outlinecolor=(1,2,3)(4,5,6)",
             "SetOutlineColors",
             {"SetOutlineColors 0x1030201 0x1060504"}},
            {"outlinecolor=(1,2,3)", "SetOutlineColors", {}},
            {"scrollbargutters=(-1,2) gutters=(300,2)",
             "SetScrollbarGutters",
             {"SetScrollbarGutters -1 2"}},
            {"gutters=(300,2)", "SetGutters", {"SetGutters 44 2"}},
            {"drop=yes", "SetDrop", {"SetDrop 1"}},
            {"drop=7", "SetDrop", {"SetDrop 0"}},
            // Only quoted texts and words that are neither registered nor numbers are items.
            {"listelement=\"a\" listelement=b listelement=3 listelement listelement=sort",
             "InsertLine",
             {"InsertLine \"a\" -2 0", "InsertLine \"b\" -2 0"}},
            {"sort=yes", "SortOnce", {"SortOnce"}},
            {"sort=no", "SortOnce", {}},
            {"sort=no", "Sort", {}},
            // A written -1 reads as a text.
            {"initselection=-1", "SetSelection", {}},
            {"initselection=0", "SetSelection", {"SetSelection 0 1"}},
            {"setlinevisible=2 setlineontop=1", "EnsureVisible", {"EnsureVisible 2"}},
            {"setlinevisible=2 setlineontop=1", "SetTopLine", {"SetTopLine 1"}},
            {"autofit=no", "FitHeightToLines", {"FitHeightToLines"}},
            {"autofit", "FitDropWidth", {"FitDropWidth"}},
            {"", "FitDropHeight", {}},
        });
    // Items go in only after the window is initialised. The table above checks which items are
    // inserted but not when, so the timing needs its own run.
    EXPECT_TRUE(CalledOnceLive("KWWinListBox", "listelement=\"a\"", "InsertLine"));
}

// Checks the list box's written form, including the defaults: a vertical bar, a sunken style and
// gutters of (3,1) appear even for an empty record. The state of the control is what is written,
// so corrected values come back instead of those in the record.
TEST_F(LayoutListClasses, ListBoxesAreWrittenBack)
{
    // With three items and initselection=99 the written index is 2, the last one, and the items
    // appear as a, b, c because sorting has already reordered them. The same attribute on an empty
    // list gives -1. Attributes that have no default value to print, such as font and the colours,
    // appear only when the record had them, and autofit=0 comes back as a bare "autofit" because
    // its presence is what counts.
    ExpectWritten(
        "KWWinListBox",
        {
            {"", "vscrollbar=yes hscrollbar=no sunken=yes outline=no scrollbargutters=(3,0) "
                 "gutters=(3,1) sort=no drop=no initselection=-1 >\n"},
            // Of the two styles the later one read, "sunken", decides.
            {"sunken=yes outline=yes", "vscrollbar=yes hscrollbar=no sunken=yes outline=no "
                                       "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                                       "initselection=-1 >\n"},
            {"outline=yes", "vscrollbar=yes hscrollbar=no sunken=no outline=yes "
                            "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                            "initselection=-1 >\n"},
            // A "sunken" that says no leaves the outline on, as the writer writes both.
            {"outline=yes sunken=no", "vscrollbar=yes hscrollbar=no sunken=no outline=yes "
                                      "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                                      "initselection=-1 >\n"},
            {"sunken=no", "vscrollbar=yes hscrollbar=no sunken=no outline=no "
                          "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                          "initselection=-1 >\n"},
            {"outline=no", "vscrollbar=yes hscrollbar=no sunken=no outline=no "
                           "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                           "initselection=-1 >\n"},
            // An index past the items selects the last; on an empty list nothing.
            {"listelement=\"c\" listelement=\"a\" listelement=\"b\" sort=yes initselection=99",
             "vscrollbar=yes hscrollbar=no sunken=yes outline=no scrollbargutters=(3,0) "
             "gutters=(3,1) sort=yes drop=no initselection=2 listelement=\"a\" "
             "listelement=\"b\" listelement=\"c\" >\n"},
            {"initselection=1", "vscrollbar=yes hscrollbar=no sunken=yes outline=no "
                                "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                                "initselection=-1 >\n"},
            {"font=nameonly colorfontdisabled=(1,2,3) highlightcolor=(4,5,6) "
             "outlinecolor=(7,8,9)(10,11,12) gutters=(300,2) drop=on autofit=0",
             "vscrollbar=yes hscrollbar=no font=nameonly colorfontdisabled=(1,2,3) "
             "highlightcolor=(4,5,6) outlinecolor=(7,8,9)(10,11,12) sunken=yes outline=no "
             "scrollbargutters=(3,0) gutters=(44,2) sort=no drop=yes initselection=-1 autofit "
             ">\n"},
            // A quote inside an item is not escaped.
            {"listelement=\"a'b\"", "vscrollbar=yes hscrollbar=no sunken=yes outline=no "
                                    "scrollbargutters=(3,0) gutters=(3,1) sort=no drop=no "
                                    "initselection=-1 listelement=\"a'b\" >\n"},
        });
}

// Checks the text edit's conversions, where most yes/no attributes are gathered into a single
// SetFlags word instead of one call each. Attributes with incomplete values, such as gutters=(7),
// lead to no call at all.
TEST_F(LayoutListClasses, TextEditAttributesReachTheControl)
{
    // The default word 0x9 holds the two settings that are on without a record, editable (0x1) and
    // the vertical bar (0x8). In the second row editable=2 clears 0x1 and three other attributes
    // add 0x9100, giving 0x9108. In the third, five attributes add 0xf2 to 0x9, giving 0xfb. A new
    // default flag would shift all three expected words.
    ExpectCalls(
        "KWWinTextEdit",
        {
            {"", "SetFlags", {"SetFlags 0x9"}},
            // Only 1 sets a flag; any other number clears it.
            {"editable=2 allowundo=yes notifyonlostfocus=on enableclipboard=yes",
             "SetFlags",
             {"SetFlags 0x9108"}},
            {"wrapped=yes opaque=yes outline=yes caretvisible=1 allowinsert=true singleline=no",
             "SetFlags",
             {"SetFlags 0xfb"}},
            {"font=title12", "SetFont", {"SetFont 0x4a809901"}},
            {"font=nameonly", "SetFont", {}},
            {"colorfonthilitedbkg=(1,1,1) colorfontnormal=(2,2,2) colorfontdisabledbkg=(3,3,3)",
             "SetColorNative",
             {"SetColorNative 0 0x1020202", "SetColorNative 3 0x1030303", "SetColorNative 5 0x1010101"}},
            {"caretcolor=(1,2,3)", "SetCaretColorNative", {"SetCaretColorNative 0x1030201"}},
            {"highlightcolor=(1,2,3)", "SetHighlightColorNative", {"SetHighlightColorNative 0x1030201"}},
            // The outline colour switches the outline as "outline" says, off without it.
            {"outlinecolor=(1,2,3)", "SetOutline", {"SetOutline 0 0x1030201"}},
            {"outlinecolor=(1,2,3) outline=yes", "SetOutline", {"SetOutline 1 0x1030201"}},
            {"outline=yes", "SetOutline", {}},
            {"maxtext=12", "SetMaxText", {"SetMaxText 0xc"}},
            {"maxtext=-1", "SetMaxText", {}},
            {"gutters=(7,2)", "SetGutterX", {"SetGutterX 7"}},
            {"gutters=(7,2)", "SetGutterY", {"SetGutterY 2"}},
            {"gutters=(7)", "SetGutterX", {}},
            {"overwrite=yes", "SetInsertMode", {"SetInsertMode 0"}},
            {"overwrite=no", "SetInsertMode", {"SetInsertMode 1"}},
            {"insertindex=4", "SetInsertIndex", {"SetInsertIndex 0x4"}},
            {"insertindex=0xffffffff", "SetInsertIndex", {"SetInsertIndex 0xffffffff"}},
            {"insertpos=(1,2)", "SetInsertPos", {"SetInsertPos 0x1 0x2"}},
            {"caretperiod=100", "SetCaretPeriod", {"SetCaretPeriod 100"}},
            {"maxundo=5", "SetMaxUndo", {"SetMaxUndo 5"}},
            // A key that loads nothing gives the control no image; the rectangle defaults to
            // empty unless it gives four numbers.
            {"hscrollimage={1a2b,3c4d}", "SetHScrollImage", {}},
            {"hscrollimage={4a00,10}", "SetHScrollImage", {"SetHScrollImage 64x16 (0,0,0,0)"}},
            {"hscrollimage={4a00,10} hscrollimageRect=(1,2,3,4)",
             "SetHScrollImage",
             {"SetHScrollImage 64x16 (1,2,3,4)"}},
            {"hscrollimage={4a00,10} hscrollimageRect=(1,2,3)",
             "SetHScrollImage",
             {"SetHScrollImage 64x16 (0,0,0,0)"}},
            {"vscrollimage={4a00,11} vscrollimagerect=(0,0,8,32)",
             "SetVScrollImage",
             {"SetVScrollImage 32x8 (0,0,8,32)"}},
            {"vscrollimage={4a00,11}", "SetHScrollImage", {}},
            // "autofit" counts by its presence, and only once the window is live.
            {"autofit=no", "AutoFit", {"AutoFit live"}},
            {"", "AutoFit", {}},
            {"initvalue=\"typed\"", "SetText", {}},
        });
}

// Checks the text edit's written form and then, separately, the image keys kept on the window. The
// written text alone would not show the type stored with a key.
TEST_F(LayoutListClasses, TextEditsAreWrittenBack)
{
    // Caret periods are held between 250 and 10000: 100 is written as 250 and 20000 as 10000. Keys
    // are read as hexadecimal and written with eight digits each, so {4a00,10} becomes
    // {00004a00,00000010}. The hscrollimage key that loads nothing is still written, but without a
    // rectangle. The caption comes back as initvalue.
    ExpectWritten(
        "KWWinTextEdit",
        {
            // No limit is written as -1.
            {"", "editable=yes wrapped=no hscrollbar=no vscrollbar=yes outline=no opaque=no "
                 "caretvisible=no allowinsert=no allowundo=no singleline=no enableclipboard=no "
                 "initvalue=\"\" "
                 "caretcolor=(0,0,0) highlightcolor=(0,0,0) maxtext=-1 gutters=(5,0) "
                 "overwrite=no insertindex=0 insertpos=(0,0) caretperiod=1000 maxundo=16384 "
                 ">\n"},
            // Password mode forces a single line, without wrapping or a horizontal bar.
            {"passwordmode=yes wrapped=yes hscrollbar=yes enableclipboard=no",
             "editable=yes wrapped=no hscrollbar=no vscrollbar=yes outline=no opaque=no "
             "caretvisible=no allowinsert=no allowundo=no singleline=yes enableclipboard=no "
             "passwordmode=yes initvalue=\"\" caretcolor=(0,0,0) highlightcolor=(0,0,0) "
             "maxtext=-1 gutters=(5,0) overwrite=no insertindex=0 insertpos=(0,0) "
             "caretperiod=1000 maxundo=16384 >\n"},
            // The control's clamps are what is written; the caret is placed before the caption
            // gives the text, at the end of the empty one.
            {"caption=\"abc\" overwrite=yes caretperiod=20000 insertindex=99 maxtext=8 "
             "font=title12 colorfontdisabled=(1,2,3) outlinecolor=(4,5,6) outline=yes "
             "notifyonreturn=yes hscrollimage={1a2b,3c4d} vscrollimage={4a00,10} "
             "vscrollimageRect=(0,0,4,16) autofit",
             "editable=yes wrapped=no hscrollbar=no vscrollbar=yes outline=yes opaque=no "
             "caretvisible=no allowinsert=no allowundo=no singleline=no notifyonreturn=yes "
             "enableclipboard=no font=title12 initvalue=\"abc\" colorfontdisabled=(1,2,3) "
             "caretcolor=(0,0,0) "
             "highlightcolor=(0,0,0) outlinecolor=(4,5,6) maxtext=8 gutters=(5,0) overwrite=yes "
             "insertindex=0 insertpos=(0,0) caretperiod=10000 maxundo=16384 "
             "hscrollimage={00001a2b,00003c4d} vscrollimage={00004a00,00000010} "
             "vscrollimageRect=(0,0,4,16) autofit >\n"},
            {"caretperiod=100", "editable=yes wrapped=no hscrollbar=no vscrollbar=yes outline=no "
                                "opaque=no caretvisible=no allowinsert=no allowundo=no "
                                "singleline=no enableclipboard=no initvalue=\"\" "
                                "caretcolor=(0,0,0) "
                                "highlightcolor=(0,0,0) maxtext=-1 gutters=(5,0) overwrite=no "
                                "insertindex=0 insertpos=(0,0) caretperiod=250 maxundo=16384 "
                                ">\n"},
        });

    // The scroll image key is kept with the image type, whether or not the image loaded.
    Calls("KWWinTextEdit", {"hscrollimage={1a2b,3c4d} vscrollimage={1a2b}", "", {}});
    // The checks below go to the window itself, since both the type and the raw pair are kept
    // there as attached data.
    cTestTextEdit* edit = Window<cTestTextEdit>(1);
    // ASSERT ends the test here if there is no such window, because the lookups that follow need
    // it.
    ASSERT_NE(edit, nullptr);
    cKWPersistResourceKey key;
    // Also an ASSERT, as the three comparisons below mean nothing unless the key was filled in.
    ASSERT_TRUE(GetKeptKey(edit, kKWWinPropertyHScrollImageKey, key));
    EXPECT_EQ(key.type, 0x856ddbacu);
    EXPECT_EQ(key.group, 0x1a2bu);
    EXPECT_EQ(key.instance, 0x3c4du);
    Uint32 group = 0;
    Uint32 instance = 0;
    // The last argument selects the bar: 0 is the horizontal one, 1 the vertical one. The pair is
    // kept next to the full key, and only its presence is checked here.
    EXPECT_TRUE(GetKeptPair(edit, group, instance, 0));
    // The vertical key was given as {1a2b}, with one number where two are needed. It does not
    // scan, so neither the full key nor the pair may be kept for it.
    EXPECT_FALSE(GetKeptKey(edit, kKWWinPropertyVScrollImageKey, key));
    EXPECT_FALSE(GetKeptPair(edit, group, instance, 1));
}

// Checks the combo's conversions and the moment at which they are applied. Settings of the combo
// itself can go in before initialisation, while text colours have to wait until after it.
TEST_F(LayoutListClasses, ComboAttributesReachTheControl)
{
    // Gutters are signed bytes: 200 becomes 200 - 256 = -56 and 300 becomes 44. A rectangle with
    // three numbers does not stop the arrow image; it is set with a null rectangle. An image that
    // does not load is not set at all, even with a good rectangle beside it.
    ExpectCalls(
        "KWWinCombo",
        {
            {"font=title12", "SetFont", {"SetFont title12"}},
            {"font=nameonly", "SetFont", {}},
            {"", "SetFont", {}},
            {"combodownarrowimage={4a00,10} combodownarrowrect=(0,0,50,20)",
             "SetArrowImage",
             {"SetArrowImage 64x16 (0,0,50,20)"}},
            {"combodownarrowimage={4a00,10} combodownarrowrect=(0,0,50)",
             "SetArrowImage",
             {"SetArrowImage 64x16 null"}},
            {"combodownarrowimage={4a00,99} combodownarrowrect=(0,0,50,20)",
             "SetArrowImage",
             {}},
            {"buttongutter=300", "SetButtonGutter", {"SetButtonGutter 44"}},
            {"gutters=(-2,200)", "SetGutters", {"SetGutters -2 -56"}},
            // The second pass reaches the text field.
            {"colorfontnormal=(1,2,3) colorfonthilited=(4,5,6)",
             "SetTextColor",
             {"SetTextColor 0 0x1030201", "SetTextColor 2 0x1060504"}},
            {"highlightcolor=(1,2,3) outlinecolor=(4,5,6) combodowncolor=(7,8,9)",
             "SetOutlineColor",
             {"SetOutlineColor 0x1060504"}},
            {"combodowncolor=(7,8,9)", "SetArrowColor", {"SetArrowColor 0x1090807"}},
            {"editable=no", "SetEditable", {"SetEditable 0"}},
            {"editable=2", "SetEditable", {"SetEditable 0"}},
            {"listelement=\"a\" listelement=5 listelement=b",
             "InsertItem",
             {"InsertItem \"a\" -2", "InsertItem \"b\" -2"}},
            {"listelement=\"a\" listelement=\"b\" initselection=1",
             "SetSelection",
             {"SetSelection 1 1"}},
        });
    // Together these two lines pin down both passes: text colours arrive after initialisation, the
    // button gutter before it. Moving either to the other pass would fail here, while the table
    // above would still succeed.
    EXPECT_TRUE(CalledOnceLive("KWWinCombo", "colorfontnormal=(1,2,3)", "SetTextColor"));
    // A false answer could also come from a call that never happened; the buttongutter row in the
    // table above shows that the attribute does lead to one.
    EXPECT_FALSE(CalledOnceLive("KWWinCombo", "buttongutter=2", "SetButtonGutter"));

    // Selecting an item has an effect beyond the logged call, so the record is run again to look
    // at the control.
    Calls("KWWinCombo", {"listelement=\"a\" listelement=\"b\" initselection=1", "", {}});
    cTestCombo* combo = Window<cTestCombo>(1);
    ASSERT_NE(combo, nullptr);
    // Index 1 is the second item, and selecting it must put that item's text into the field.
    EXPECT_EQ(combo->field, "b");
}

// Checks the combo's written form, in particular how the arrow strip's rectangle is rebuilt from
// the image the control holds.
TEST_F(LayoutListClasses, CombosAreWrittenBack)
{
    // A strip 50 wide holds four frames of 12, so 48 is written; without a rectangle the whole
    // 64x16 image is used. Unlike the list box, an initselection past the end selects nothing: 5
    // with two items is written as -1. The button gutter is a signed byte, so 255 comes back as
    // -1.
    ExpectWritten(
        "KWWinCombo",
        {
            {"", "editable=yes outlinecolor=(0,0,0) initselection=-1 combodowncolor=(0,0,0) "
                 "buttongutter=1 gutters=(3,0) >\n"},
            // The strip is written as four whole frames.
            {"combodownarrowimage={4a00,10} combodownarrowrect=(0,0,50,20)",
             "editable=yes outlinecolor=(0,0,0) initselection=-1 "
             "combodownarrowimage={00004a00,00000010} combodownarrowrect=(0,0,48,20) "
             "combodowncolor=(0,0,0) buttongutter=1 gutters=(3,0) >\n"},
            {"combodownarrowimage={4a00,10}",
             "editable=yes outlinecolor=(0,0,0) initselection=-1 "
             "combodownarrowimage={00004a00,00000010} combodownarrowrect=(0,0,64,16) "
             "combodowncolor=(0,0,0) buttongutter=1 gutters=(3,0) >\n"},
            // A key that loads nothing is kept without a rectangle; one that does not scan is
            // not kept.
            {"combodownarrowimage={4a00,99} combodownarrowrect=(0,0,50,20)",
             "editable=yes outlinecolor=(0,0,0) initselection=-1 "
             "combodownarrowimage={00004a00,00000099} combodowncolor=(0,0,0) buttongutter=1 "
             "gutters=(3,0) >\n"},
            {"combodownarrowimage={4a00} combodownarrowrect=(0,0,50,20)",
             "editable=yes outlinecolor=(0,0,0) initselection=-1 combodowncolor=(0,0,0) "
             "buttongutter=1 gutters=(3,0) >\n"},
            {"font=nameonly colorfontdisabled=(1,2,3) highlightcolor=(4,5,6) editable=no "
             "buttongutter=255 listelement=\"a\" listelement=\"b\" initselection=5",
             "font=nameonly colorfontdisabled=(1,2,3) highlightcolor=(4,5,6) editable=no "
             "outlinecolor=(0,0,0) initselection=-1 combodowncolor=(0,0,0) buttongutter=-1 "
             "gutters=(3,0) listelement=\"a\" listelement=\"b\" >\n"},
        });
}

// Checks the line input, which is stricter about its gutters than about its yes/no values. Exactly
// two or four numbers are accepted, two being used for both pairs of sides; one, three or five
// lead to no call.
TEST_F(LayoutListClasses, LineInputAttributesReachTheControl)
{
    // Any number but 0 switches "filled" on, so 2 gives 1 here, while the list box and text edit
    // accept only 1. The alpha is scaled to 0..1 and capped, so 300 gives 1.0. Style names are
    // matched without regard to case. A selection is written as start and end but passed as start
    // and length: (2,5) gives 2 and 3, and (5,2) gives 2 - 5 = -3, which as an unsigned 32-bit
    // number is 4294967293.
    ExpectCalls(
        "KWWinLineInput",
        {
            // Without a font the control gets "main9"; a name alone changes nothing.
            {"", "SetFontStyle", {"SetFontStyle main9"}},
            {"font=title12", "SetFontStyle", {"SetFontStyle title12"}},
            {"font=nameonly", "SetFontStyle", {}},
            {"colorfontdisabled=(1,2,3)", "SetFontColor", {"SetFontColor 1 0x1030201"}},
            {"colorrbinside=(1,2,3) colorlt=(4,5,6)",
             "SetOutlineColor",
             {"SetOutlineColor 0 0x1060504", "SetOutlineColor 3 0x1030201"}},
            {"fillcolorhilite=(1,2,3)", "SetHiliteFillColor", {"SetHiliteFillColor 0x1030201"}},
            {"fillalphahilite=300", "SetHiliteFillAlpha", {"SetHiliteFillAlpha 1.000000"}},
            {"fillalphahilite=0", "SetHiliteFillAlpha", {"SetHiliteFillAlpha 0.000000"}},
            {"filled=2", "SetFilled", {"SetFilled 1"}},
            {"filled=no", "SetFilled", {"SetFilled 0"}},
            {"style=normal", "SetStyle", {"SetStyle 1"}},
            {"style=OUTLINE3D", "SetStyle", {"SetStyle 2"}},
            {"style=outline3dEx", "SetStyle", {"SetStyle 3"}},
            {"style=sunken", "SetStyle", {}},
            {"style=2", "SetStyle", {}},
            {"gutters=(2,3)", "SetGutters", {"SetGutters 2 3 2 3"}},
            {"gutters=(1,2,3,300)", "SetGutters", {"SetGutters 1 2 3 44"}},
            {"gutters=(1,2,3)", "SetGutters", {}},
            {"gutters=(1,x)", "SetGutters", {}},
            {"gutters=(1,2,3,4,5)", "SetGutters", {}},
            {"editable=no charlimit=4", "SetEditable", {"SetEditable 0"}},
            {"editable=no charlimit=4", "SetCharLimit", {"SetCharLimit 4"}},
            {"selection=(2,5)", "SetSelection", {"SetSelection 2 3"}},
            {"selection=(5,2)", "SetSelection", {"SetSelection 5 4294967293"}},
            {"caretpos=7", "SetCaretPos", {"SetCaretPos 7"}},
        });
    // The caret position is applied only to an initialised window.
    EXPECT_TRUE(CalledOnceLive("KWWinLineInput", "caretpos=1", "SetCaretPos"));
}

// Checks the line input's written form, where the selection is turned back from the control's
// state into start and end.
TEST_F(LayoutListClasses, LineInputsAreWrittenBack)
{
    // With ten characters and selection=(2,5) the caret ends up at 5, the end of the selection,
    // and both are written. With "abc" and caretpos=99 the caret stops at 3, and the empty
    // selection moves with it to (3,3). Alpha goes through a fraction and back, so 128 must return
    // as 128 without a rounding loss.
    ExpectWritten(
        "KWWinLineInput",
        {
            {"", "colorLT=(0,0,0) colorRB=(0,0,0) colorLTinside=(0,0,0) colorRBinside=(0,0,0) "
                 "fillcolorhilite=(0,0,0) gutters=(0,0,0,0) filled=no editable=yes style=normal "
                 "fillalphahilite=127 caretpos=0 charlimit=256 selection=(0,0) >\n"},
            // Two gutters are written as four; alpha past 255 as 255.
            {"font=nameonly gutters=(2,3) fillalphahilite=300 style=outline3dex filled=yes "
             "colorfonthilited=(1,2,3) colorrb=(4,5,6) editable=0 charlimit=9",
             "font=nameonly colorfonthilited=(1,2,3) colorLT=(0,0,0) colorRB=(4,5,6) "
             "colorLTinside=(0,0,0) colorRBinside=(0,0,0) fillcolorhilite=(0,0,0) "
             "gutters=(2,3,2,3) filled=yes editable=no style=outline3dEx fillalphahilite=255 "
             "caretpos=0 charlimit=9 selection=(0,0) >\n"},
            // The caret and the selection are clamped to the text.
            {"caption=\"0123456789\" selection=(2,5) fillalphahilite=128",
             "colorLT=(0,0,0) colorRB=(0,0,0) colorLTinside=(0,0,0) colorRBinside=(0,0,0) "
             "fillcolorhilite=(0,0,0) gutters=(0,0,0,0) filled=no editable=yes style=normal "
             "fillalphahilite=128 caretpos=5 charlimit=256 selection=(2,5) >\n"},
            {"caption=\"abc\" caretpos=99",
             "colorLT=(0,0,0) colorRB=(0,0,0) colorLTinside=(0,0,0) colorRBinside=(0,0,0) "
             "fillcolorhilite=(0,0,0) gutters=(0,0,0,0) filled=no editable=yes style=normal "
             "fillalphahilite=127 caretpos=3 charlimit=256 selection=(3,3) >\n"},
        });
}

// Checks the spinner's conversions and then the value it ends up with, since the logged SetValue
// argument alone would not show the effect of the range.
TEST_F(LayoutListClasses, SpinnerAttributesReachTheControl)
{
    // The word-valued attributes digits and align accept their own words only; "center" is no
    // answer for digits, nor is "yes" for align. coloroutline fills all four sides and a colour
    // for a single side wins over it, even when it stands earlier in the record. One side alone
    // leaves the other three at 0x0. A minus sign works inside parentheses, as in minmax=(-10,10),
    // but not in a bare stepsize=-2.
    ExpectCalls(
        "KWWinSpinner",
        {
            {"digits=no", "SetDigits", {"SetDigits 0"}},
            {"digits=left", "SetDigits", {"SetDigits 1"}},
            {"digits=right", "SetDigits", {"SetDigits 2"}},
            {"digits=center", "SetDigits", {}},
            {"digits=1", "SetDigits", {}},
            {"outline=yes fill=2 autonumber=no",
             "SetStyleFlag",
             {"SetStyleFlag 0x1 1", "SetStyleFlag 0x2 1", "SetStyleFlag 0x1000 0"}},
            {"autonumbercurrency=yes autonumbercomma=yes",
             "SetStyleFlag",
             {"SetStyleFlag 0x2000 1", "SetStyleFlag 0x4000 1"}},
            {"", "SetFontStyle", {"SetFontStyle main9"}},
            {"font=title12", "SetFontStyle", {"SetFontStyle title12"}},
            {"font=nameonly", "SetFontStyle", {}},
            // Hilited is the spinner's colour 1, disabled its colour 2.
            {"colorfonthilited=(1,2,3) colorfontdisabled=(4,5,6) colorfontnormal=(7,8,9)",
             "SetFontColor",
             {"SetFontColor 0 0x1090807", "SetFontColor 2 0x1060504", "SetFontColor 1 0x1030201"}},
            {"image={4a00,10}", "SetImage", {"SetImage 64x16 null"}},
            {"image={4a00,99}", "SetImage", {}},
            {"align=left", "SetAlign", {"SetAlign 0"}},
            {"align=center", "SetAlign", {"SetAlign 1"}},
            {"align=right", "SetAlign", {"SetAlign 2"}},
            {"align=yes", "SetAlign", {}},
            {"gutters=(300,1)", "SetGutters", {"SetGutters 44 1"}},
            {"", "SetOutlineColors", {}},
            {"coloroutline=(1,2,3)",
             "SetOutlineColors",
             {"SetOutlineColors 0x1030201 0x1030201 0x1030201 0x1030201"}},
            {"coloroutlinet=(4,5,6) coloroutline=(1,2,3)",
             "SetOutlineColors",
             {"SetOutlineColors 0x1030201 0x1060504 0x1030201 0x1030201"}},
            {"coloroutlinel=(1,2,3)",
             "SetOutlineColors",
             {"SetOutlineColors 0x1030201 0x0 0x0 0x0"}},
            {"minmax=(-10,10)", "SetRange", {"SetRange -10 10"}},
            // Negative numbers arrive as texts.
            {"stepsize=-2 initvalue=-5", "SetStepSize", {}},
            {"stepsize=-2 initvalue=-5", "SetValue", {}},
            {"stepsize=3", "SetStepSize", {"SetStepSize 3"}},
        });
    // The starting value is set after initialisation, which also leaves room for the range to be
    // applied first.
    EXPECT_TRUE(CalledOnceLive("KWWinSpinner", "initvalue=1", "SetValue"));

    // The range is applied before the value, whatever their order in the record.
    const struct
    {
        // The first two rows hold the same attributes in opposite order and must agree: 50 is cut
        // to the upper end, 10. In the third no range is given, so the default range of 0 to 0
        // turns 5 into 0. The last lies inside its range and stays 7.
        const char* attributes;
        Sint32 value;
    } values[] = {
        {"initvalue=50 minmax=(0,10)", 10},
        {"minmax=(0,10) initvalue=50", 10},
        {"initvalue=5", 0},
        {"minmax=(-10,10) initvalue=7", 7},
    };
    for (const auto& c : values)
    {
        // Each pass reads a new record, so the window has to be looked up again every time instead
        // of being kept across passes.
        Calls("KWWinSpinner", {c.attributes, "", {}});
        cTestSpinner* spinner = Window<cTestSpinner>(1);
        ASSERT_NE(spinner, nullptr);
        // The value is taken from the control itself, after any clamping, and not from the log.
        EXPECT_EQ(spinner->GetValue(), c.value) << c.attributes;
    }
}

// Checks the spinner's written form. Its gutters come back as unsigned bytes, so -1 is written as
// 255, whereas the combo writes a button gutter of 255 as -1.
TEST_F(LayoutListClasses, SpinnersAreWrittenBack)
{
    // initvalue=5 survives in the third case only because minmax=(-10,10) widens the default range
    // of (0,0). A single outline colour is written with the other three sides as (0,0,0). An image
    // key with only one number, {4a00}, is dropped from the output altogether.
    ExpectWritten(
        "KWWinSpinner",
        {
            {"", "outline=no fill=no autonumber=yes autonumbercomma=no autonumbercurrency=no "
                 "initvalue=0 minmax=(0,0) stepsize=1 coloroutlinel=(0,0,0) "
                 "coloroutlinet=(0,0,0) coloroutliner=(0,0,0) coloroutlineb=(0,0,0) digits=no "
                 "align=right gutters=(4,1) >\n"},
            // Of grouping and currency the later stays; each flag is written with its own state.
            {"autonumbercomma=yes autonumbercurrency=yes",
             "outline=no fill=no autonumber=yes autonumbercomma=no autonumbercurrency=yes "
             "initvalue=0 minmax=(0,0) stepsize=1 coloroutlinel=(0,0,0) coloroutlinet=(0,0,0) "
             "coloroutliner=(0,0,0) coloroutlineb=(0,0,0) digits=no align=right gutters=(4,1) "
             ">\n"},
            // Gutters are bytes written unsigned; a picture's key is kept whether or not it
            // loads.
            {"image={4a00,99} font=nameonly digits=left align=center gutters=(-1,1) "
             "colorfonthilited=(1,2,3) coloroutlinet=(4,5,6) minmax=(-10,10) stepsize=2 "
             "initvalue=5",
             "image={00004a00,00000099} font=nameonly outline=no fill=no autonumber=yes "
             "autonumbercomma=no autonumbercurrency=no initvalue=5 minmax=(-10,10) stepsize=2 "
             "coloroutlinel=(0,0,0) coloroutlinet=(4,5,6) coloroutliner=(0,0,0) "
             "coloroutlineb=(0,0,0) digits=left align=center colorfonthilited=(1,2,3) "
             "gutters=(255,1) >\n"},
            {"image={4a00}", "outline=no fill=no autonumber=yes autonumbercomma=no "
                             "autonumbercurrency=no initvalue=0 minmax=(0,0) stepsize=1 "
                             "coloroutlinel=(0,0,0) coloroutlinet=(0,0,0) coloroutliner=(0,0,0) "
                             "coloroutlineb=(0,0,0) digits=no align=right gutters=(4,1) >\n"},
        });
}

// Checks the option group, whose options are child buttons described by quoted records. Each
// record is split into id, caption, a number, an image key and a rectangle.
TEST_F(LayoutListClasses, OptionGroupAttributesReachTheControl)
{
    // The id and caption count only when a colon ends them: "8:Cap" gives id 8 with an empty
    // caption, and "9" gives id 0. An extra colon shifts every later field, so in "7:A:B:3:..."
    // the number field is "B" and reads as 0. A missing or incomplete rectangle becomes (0,0,1,1).
    // Automatic filling needs a size, while other types pass 1 and 0. Gutters are not cut to a
    // byte here, so 300 stays 300.
    ExpectCalls(
        "KWWinOptGrp",
        {
            {"maincaption=no itemcaption=yes drawfill=yes outline=2",
             "SetStyleFlag",
             {"SetStyleFlag 0x1 0", "SetStyleFlag 0x2 1", "SetStyleFlag 0x4 1", "SetStyleFlag 0x8 0"}},
            {"gutters=(300,2)", "SetGutters", {"SetGutters 300 2"}},
            {"labelfont=title12 buttonfont=main9", "SetLabelFontStyle", {"SetLabelFontStyle title12"}},
            {"labelfont=title12 buttonfont=main9", "SetButtonFontStyle", {"SetButtonFontStyle main9"}},
            {"labelfont=nameonly buttonfont=\"main9\"", "SetButtonFontStyle", {}},
            {"buttonfontcolordisabled=(1,2,3) labelfontcolornormal=(4,5,6)",
             "SetFontColor",
             {"SetFontColor 0 0x1060504", "SetFontColor 4 0x1030201"}},
            {"backimage={4a00,10}", "SetBackgroundImage", {"SetBackgroundImage 64x16"}},
            {"backimage={4a00,99}", "SetBackgroundImage", {}},
            {"outlinecolor=(1,2,3)(4,5,6)(7,8,9)(10,11,12)",
             "SetOutlineColors",
             {"SetOutlineColors 0x1030201 0x1060504 0x1090807 0x10c0b0a"}},
            {"outlinecolor=(1,2,3)(4,5,6)(7,8,9)", "SetOutlineColors", {}},
            {"autofilltype=automatic autofillsize=40", "SetAutoFill", {"SetAutoFill 0 40"}},
            {"autofilltype=automatic", "SetAutoFill", {}},
            {"autofilltype=manual autofillsize=40", "SetAutoFill", {"SetAutoFill 1 0"}},
            {"autofilltype=7", "SetAutoFill", {"SetAutoFill 1 0"}},
            {"autofillsize=40", "SetAutoFill", {}},
            // The fields of an option record, cut at its colons.
            {"option=\"5:Five:9::\" option=\"6:Six:0:{4a00,10}:(0,0,64,16)\"",
             "AddOption",
             {"AddOption 5 \"Five\" 9 null (0,0,1,1)", "AddOption 6 \"Six\" 0 64x16 (0,0,64,16)"}},
            {"option=\"7:A:B:3:{4a00,10}:(0,0,64,16)\"",
             "AddOption",
             {"AddOption 7 \"A\" 0 null (0,0,1,1)"}},
            {"option=\"8:Cap\" option=\"9\"",
             "AddOption",
             {"AddOption 8 \"\" 0 null (0,0,1,1)", "AddOption 0 \"\" 0 null (0,0,1,1)"}},
            {"option=\"4:Bad:0:{4a00,99}:(0,0,8)\" option=5 option=manual option",
             "AddOption",
             {"AddOption 4 \"Bad\" 0 null (0,0,1,1)"}},
            // Moves and sizes follow the record's order, once every option is there.
            {"optionmoveto=\"5:(10,20)\" option=\"5:Five::\" optionsetsize=\"5:(30,8)\" "
             "optionmoveto=\"6:(1,1)\" optionmoveto=\"5:(1)\" optionsetsize=5",
             "OptionMoveTo",
             {"OptionMoveTo 5 10 20", "OptionMoveTo 6 1 1"}},
            {"option=\"5:Five::\" optionsetsize=\"5:(30,8)\"", "OptionSetSize", {"OptionSetSize 5 30 8"}},
            {"option=\"5:Five::\" initselection=5", "SetSelection", {"SetSelection 5"}},
            {"autofit", "AutoFit", {"AutoFit"}},
            {"", "AutoFit", {}},
        });
    // Options become child buttons, and they are added only once the group itself is initialised.
    EXPECT_TRUE(CalledOnceLive("KWWinOptGrp", "option=\"5:Five::\"", "AddOption"));
}

// Checks option records with far more fields, or far longer numbers, than a normal layout has.
// Surplus fields must be ignored and numbers must stop at the 32-bit limits instead of wrapping
// round.
TEST_F(LayoutListClasses, OptionRecordsOfHugeFieldsKeepTheirBounds)
{
    // 5000 colons make thousands of empty fields where five are expected.
    const std::string colons(5000, ':');
    // 400 nines are far beyond any 32-bit number, so every field built from them has to end at a
    // limit.
    const std::string digits(400, '9');
    // The strings built in this table are temporaries that live until the end of the whole
    // ExpectCalls statement. Their c_str() pointers are therefore valid during the call; a table
    // stored in a variable beforehand would not give that guarantee.
    ExpectCalls(
        "KWWinOptGrp",
        {
            {("option=\"1" + colons + "\"").c_str(),
             "AddOption",
             {"AddOption 1 \"\" 0 null (0,0,1,1)"}},
            // Numbers too long for 32 bits stop at the limit.
            {("option=\"" + digits + ":Big:" + digits + ":{" + digits + ",10}:(0,0,-" + digits +
              ",1)\"")
                 .c_str(),
             "AddOption",
             {"AddOption 2147483647 \"Big\" 2147483647 64x16 (0,0,-2147483648,1)"}},
            {("option=\"3:C::\" optionmoveto=\"3:(" + digits + ",-" + digits + ")\"").c_str(),
             "OptionMoveTo",
             {"OptionMoveTo 3 2147483647 -2147483648"}},
        });

    // A strip as wide as the numbers go is written back whole, in eight whole frames.
    const std::string written =
        WrittenClass("KWWinOptGrp", "option=\"5:Wide:0:{4a00,10}:(-2147483648,0,2147483647,16)\" "
                                    "optionmoveto=\"5:(-2147483648,2147483647)\" "
                                    "optionsetsize=\"5:(2147483647,2147483647)\"");
    // The strip is 4294967295 wide, which does not fit in 32 signed bits. Eight whole frames of
    // 536870911 make 4294967288, and counted from -2147483648 that ends at 2147483640. The
    // button's top is already at 2147483647, so no height fits below it and 0 is written. Its
    // width fits, since the right edge ends at -1. Only this part of the record is compared, hence
    // find instead of equality.
    EXPECT_NE(written.find("option=\"5:Wide:0:{00004a00,00000010}:(-2147483648,0,2147483640,16)\" "
                           "optionmoveto=\"5:(-2147483648,2147483647)\" "
                           "optionsetsize=\"5:(2147483647,0)\""),
              std::string::npos)
        << written;
}

// Checks the group's written form, which is rebuilt from its child buttons and not from the option
// records. The option's number field does not survive: 9 and 3 in the records both come back as 0.
TEST_F(LayoutListClasses, OptionGroupsAreWrittenBack)
{
    // Each option is written as three entries, its record, position and size, even when the record
    // gave no position or size; those are then (0,0). The record with id 0 produces no entry.
    // autofillsize appears only with automatic filling, so the manual case leaves it out.
    ExpectWritten(
        "KWWinOptGrp",
        {
            {"", "maincaption=yes itemcaption=yes drawfill=no outline=yes gutters=(4,4) "
                 "outlinecolor=(0,0,0)(0,0,0)(0,0,0)(0,0,0) initselection=0 "
                 "autofilltype=automatic autofillsize=128 >\n"},
            // Keys are written as they were read, loaded or not; a caption key of 0 is not.
            {"labelfont=nameonly buttonfont=title12 captiontextresid={4a00,21} "
             "backimage={4a00,99} buttonfontcolorhilited=(1,2,3) autofilltype=manual autofit",
             "maincaption=yes itemcaption=yes drawfill=no outline=yes gutters=(4,4) "
             "labelfont=nameonly buttonfont=title12 captiontextresid={00004a00,00000021} "
             "backimage={00004a00,00000099} buttonfontcolorhilited=(1,2,3) "
             "outlinecolor=(0,0,0)(0,0,0)(0,0,0)(0,0,0) initselection=0 autofilltype=manual "
             "autofit >\n"},
            {"captiontextresid={0,0} backimage={4a00}",
             "maincaption=yes itemcaption=yes drawfill=no outline=yes gutters=(4,4) "
             "outlinecolor=(0,0,0)(0,0,0)(0,0,0)(0,0,0) initselection=0 "
             "autofilltype=automatic autofillsize=128 >\n"},
            // A refused record of a taken id leaves the option of that id as it was.
            {"option=\"5:Five:0:{4a00,10}:(0,0,64,16)\" option=\"5:Again::\" option=\"0:Zero::\"",
             "maincaption=yes itemcaption=yes drawfill=no outline=yes gutters=(4,4) "
             "outlinecolor=(0,0,0)(0,0,0)(0,0,0)(0,0,0) initselection=0 "
             "autofilltype=automatic autofillsize=128 "
             "option=\"5:Five:0:{00004a00,00000010}:(0,0,64,16)\" optionmoveto=\"5:(0,0)\" "
             "optionsetsize=\"5:(0,0)\" >\n"},
            // One entry per option button, in child order, the option added last in front; a
            // record without a key after one with a key keeps none, and the strip is written
            // whole.
            {"option=\"6:Six:3:{4a00,10}:(0,0,64,16)\" option=\"5:Five:9::\" "
             "optionmoveto=\"5:(10,20)\" optionsetsize=\"5:(30,8)\" initselection=6",
             "maincaption=yes itemcaption=yes drawfill=no outline=yes gutters=(4,4) "
             "outlinecolor=(0,0,0)(0,0,0)(0,0,0)(0,0,0) initselection=6 "
             "autofilltype=automatic autofillsize=128 option=\"5:Five:0::\" "
             "optionmoveto=\"5:(10,20)\" optionsetsize=\"5:(30,8)\" "
             "option=\"6:Six:0:{00004a00,00000010}:(0,0,64,16)\" optionmoveto=\"6:(0,0)\" "
             "optionsetsize=\"6:(0,0)\" >\n"},
        });

    // Written attributes do not show the loaded caption or the state of a button, so these are
    // read from the windows.
    Calls("KWWinOptGrp",
          {"captiontextresid={4a00,20} option=\"5:Five::\" initselection=5", "", {}});
    cTestOptGrp* group = Window<cTestOptGrp>(1);
    ASSERT_NE(group, nullptr);
    // The caption key {4a00,20} loads a text, and that text becomes the group's caption. The key
    // with 21 in the table above is merely kept and written.
    EXPECT_STREQ(group->GetCaption().ToChar(), "from the resource");
    // An option's id is also the child id of its button, which is how the selected option can be
    // found here.
    cTestBtn* button = dynamic_cast<cTestBtn*>(group->GetChildByID(5));
    ASSERT_NE(button, nullptr);
    // initselection=5 must reach the button itself, whose toggle flag shows that it is chosen.
    EXPECT_TRUE(button->GetBtnFlag(kKWWinBtnFlagToggle));
}

// Checks a plain window whose record names a class interface the window does not offer. The window
// must still be created, but the attributes of that class must have no effect on it and leave
// nothing behind.
TEST_F(LayoutListClasses, AWindowWithoutTheClassInterfaceIsLeftAlone)
{
    for (const char* iid : {"IKWWinListBox", "IKWWinTextEdit", "IKWWinCombo", "IKWWinLineInput",
                            "IKWWinSpinner", "IKWWinOptGrp"})
    {
        // The attributes are a mix from several classes, so each interface name meets at least one
        // that its own reader would act on.
        Read(std::string("<LEGACY clsid=TestWin iid=") + iid +
             " id=1 font=title12 listelement=\"a\" option=\"5:Five::\" autofit>");
        // Every pass reads another document, and the one just read is the last in the list.
        cIKWWin* window = documents.back()->GetWindowByWindowId(1);
        // ASSERT stops the test if the window is missing; the missing interface must not prevent
        // its creation.
        ASSERT_NE(window, nullptr) << iid;
        // A child would mean that a control or an option button had been built from the
        // attributes.
        EXPECT_EQ(window->GetChildCount(), 0u) << iid;
        cKWRefPtr<cIKWUnknown> kept;
        // Keeping the font name or the autofit mark would already be wrong, since the writer uses
        // such kept data to write attributes the control cannot report.
        EXPECT_FALSE(window->GetAttachedObject(kKWWinPropertyFontBase, kept.AsOutParam())) << iid;
        EXPECT_FALSE(window->GetAttachedObject(kKWWinPropertyAutoFit, kept.AsOutParam())) << iid;
        // With no class attributes to write, only the end of the record remains.
        EXPECT_EQ(ClassPart(1), ">\n") << iid;
    }
}

// Runs larger scripts through reading and writing, one per class. The tables above check single
// values; this checks that the written form is accepted by the reader again.
TEST_F(LayoutListClasses, EveryListClassReadsBackWhatItWrites)
{
    for (const char* script : {LayoutScripts::kListBoxRecords, LayoutScripts::kTextEditRecords,
                               LayoutScripts::kComboRecords, LayoutScripts::kLineInputRecords,
                               LayoutScripts::kSpinnerRecords, LayoutScripts::kOptGrpRecords})
    {
        // Adds the script to the message of any failure inside this pass, as the check itself is
        // in a shared helper and would not show which class was being tried.
        SCOPED_TRACE(script);
        ExpectRoundTrip(script);
    }
}
