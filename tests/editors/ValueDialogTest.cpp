/*
 * Presses the property value dialog's buttons through OnCommand, types into its fields and grid
 * cells, and compares what its editor holds with what the property holds. A test makes a property
 * whose id normally matches a row of the config text, opens the dialog under the fixture's root
 * window and removes it before opening another. Values go from the property into the dialog's
 * editor and return to the property only through an accepted Okay. The fixture's manager records
 * modal results and message boxes; results add up from one dialog to the next, so the loops clear
 * them before expecting exact contents.
 */
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinPropertyValueDialog.h"
#include "resdb/cKWProperty.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"

#include <cstring>
#include <vector>

namespace
{

// The ids tie the tests to these rows: a property made with id 0x40 is the one named Counts.
// Counts, Height, Zone Cost, Slopes and Ramp come back in the expected refusal messages, so
// renaming a row means changing those texts too. No row has id 0x777, which stands below for a
// property without an editor.
constexpr const char* kValueDialogConfig = R"([Properties]
0x40 = UINT32, -1, 0, 1, Counts, "Counts of things", 0xC71E972F, 0,
0x41 = UINT32, 1, 0, 1, Single, "One thing", 0xC71E972F, 0,
0x42 = SINT64, -1, 0, 1, Wide, Help, 0x490E01A7, 0,
0x43 = UINT32, -1, 0, 1, Table, Help, 0xE8DDA013, 0,
0x44 = UINT32, 0, 0, 1, Keys, Help, 0xA7847D6A, 0,
0x45 = UINT32, 0, 0, 1, Ramp, Help, 0xCA0CB10F, 0,
0x46 = UINT32, 0, 0, 1, Curve, Help, 0x071E971B, 0,
0x47 = FLOAT32, 1, 0, 1, Height, Help, 0xC71E9740, 0,
0x48 = SINT64, 16, 0, 1, Zone Cost, Help, 0x0A09AC46, 0,
0x49 = FLOAT32, 16, 0, 1, Slopes, Help, 0x0A09AC46, 0,
)";

// Turns variants, editor contents and modal results into plain vectors, so that a failed
// comparison prints the numbers themselves.
class ValueDialog : public cPropertyEditorWorld
{
protected:
    ValueDialog() : cPropertyEditorWorld(kValueDialogConfig) {}

    // The dialog on the property, 400 by 350 under the root, running modally.
    cKWRefPtr<cVYRWinPropertyValueDialog> Open(cIKWProperty* property)
    {
        cKWRefPtr<cVYRWinPropertyValueDialog> dialog(new cVYRWinPropertyValueDialog(property));
        dialog->SetArea(120, 65, 520, 415);
        // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(root->AddChild(dialog));
        SetModal(dialog);
        return dialog;
    }
    // Reads an array of Uint32 (0x8006) and nothing else. A missing value or another type gives
    // the marker {0xdead}, so a comparison fails instead of reading memory of the wrong type; an
    // empty array still gives an empty vector.
    static std::vector<Uint32> Words(const cKWVariant* value)
    {
        if (!value || value->GetType() != 0x8006)
            return {0xdead};
        return std::vector<Uint32>(value->GetUint32Array(),
                                   value->GetUint32Array() + value->GetCount());
    }
    // What Okay would have to work with now: StoreValue collects the fields' contents into a local
    // variant and the property is left alone. The editor is fetched from the dialog at each call,
    // since Add and Remove can replace it. The dialog must have an editor.
    static std::vector<Uint32> EditorWords(cVYRWinPropertyValueDialog* dialog)
    {
        cKWVariant value;
        dialog->GetValueEditor()->StoreValue(value);
        return Words(&value);
    }
    // Results in the order the dialogs ended, 1 for an accepted Okay and 0 for Cancel. A dialog
    // that is still open adds no entry, so an empty vector means that none has ended since the
    // last clear.
    std::vector<Sint32> EndedResults() const
    {
        std::vector<Sint32> results;
        for (const auto& [window, result] : manager->endedModal)
            results.push_back(result);
        return results;
    }
};

// Builds the same 0x8006 array type that Words accepts, so a value made here can be compared
// directly after a round trip.
cKWVariant _Words(std::initializer_list<Uint32> words)
{
    cKWVariant value;
    value.SetArray(0x8006, std::data(words), static_cast<Uint32>(words.size()));
    return value;
}

} // namespace

TEST_F(ValueDialog, ListsGrowAndShrinkByOneButThePropertyChangesOnlyOnOkay)
{
    cKWRefPtr<cKWProperty> property(new cKWProperty(0x40, _Words({5, 6, 7})));
    cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
    for (Uint32 id : {kVYRValueDialogOkayID, kVYRValueDialogCancelID, kVYRValueDialogAddValueID,
                      kVYRValueDialogRemoveValueID})
        EXPECT_TRUE(dialog->GetChildByID(id)) << std::hex << id;
    // Right to left along the bottom, 5 apart.
    cIKWWin* okay = dialog->GetChildByID(kVYRValueDialogOkayID);
    cIKWWin* cancel = dialog->GetChildByID(kVYRValueDialogCancelID);
    // Positions are relative to the dialog, which is 400 wide and 350 high: 400 - 5 = 395 and 350
    // - 5 = 345.
    EXPECT_EQ(okay->GetRight(), 395);
    EXPECT_EQ(okay->GetBottom(), 345);
    EXPECT_EQ(cancel->GetRight(), okay->GetLeft() - 5);
    ASSERT_TRUE(dialog->GetValueEditor());
    // The editor's window ends exactly where the button row starts, with no gap and no overlap.
    EXPECT_EQ(dialog->GetValueEditor()->GetWindow()->GetBottom(), okay->GetTop());

    // Add appends one zero word to the editor's list. The property still reads {5, 6, 7}
    // afterwards, which shows that the dialog works on its own value until Okay.
    dialog->OnCommand(kVYRValueDialogAddValueID);
    EXPECT_EQ(EditorWords(dialog), (std::vector<Uint32>{5, 6, 7, 0}));
    EXPECT_EQ(Words(property->GetPropertyValue()), (std::vector<Uint32>{5, 6, 7}));
    // The rebuilt editor is the one whose fields are read.
    cKWRefPtr<cIKWWinTextEdit> last;
    // Field ids count up from 0x5a293904 with the element index, so 0x5a293907 is index 3, the
    // element that Add has just made. The lookup has to come after the Add: before it there are
    // three elements and no such field.
    ASSERT_TRUE(dialog->GetValueEditor()->GetWindow()->GetChildByIDAs(0x5a293907, kKWWinTextEditIID,
                                                                      last.AsPPVoid()));
    last->SetTextString(cPXString("8"), false);
    dialog->OnCommand(kVYRValueDialogOkayID);
    EXPECT_EQ(Words(property->GetPropertyValue()), (std::vector<Uint32>{5, 6, 7, 8}));
    EXPECT_EQ(EndedResults(), std::vector<Sint32>{1});
    root->RemoveChild(dialog);

    // Cancel after Adds leaves the value; Remove never empties a list.
    cKWRefPtr<cKWProperty> one(new cKWProperty(0x40, _Words({9})));
    dialog = Open(one);
    // With one element left Remove does nothing, so the list stays {9}.
    dialog->OnCommand(kVYRValueDialogRemoveValueID);
    EXPECT_EQ(EditorWords(dialog), std::vector<Uint32>{9});
    // {9} becomes {9, 0}, then {9, 0, 0}, and one Remove brings it back to {9, 0}.
    dialog->OnCommand(kVYRValueDialogAddValueID);
    dialog->OnCommand(kVYRValueDialogAddValueID);
    dialog->OnCommand(kVYRValueDialogRemoveValueID);
    EXPECT_EQ(EditorWords(dialog), (std::vector<Uint32>{9, 0}));
    dialog->OnCommand(kVYRValueDialogCancelID);
    EXPECT_EQ(Words(one->GetPropertyValue()), std::vector<Uint32>{9});
    // The 1 is from the first dialog's Okay, as the manager's list was not cleared in between;
    // Cancel adds the 0.
    EXPECT_EQ(EndedResults(), (std::vector<Sint32>{1, 0}));
}

TEST_F(ValueDialog, WideListsStayAndOnlyListPropertiesGetTheListButtons)
{
    // Type 0x8009 is an array of Sint64. Although its row has the same -1 as the Uint32 list 0x40,
    // neither command changes its two elements.
    const Sint64 wide[] = {1, 2};
    cKWVariant wideValue;
    wideValue.SetArray(0x8009, wide, 2);
    cKWRefPtr<cKWProperty> property(new cKWProperty(0x42, wideValue));
    cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
    for (Uint32 command : {kVYRValueDialogAddValueID, kVYRValueDialogRemoveValueID})
    {
        // The command goes straight to the dialog, so the result does not depend on whether a
        // button for it is shown.
        dialog->OnCommand(command);
        cKWVariant value;
        dialog->GetValueEditor()->StoreValue(value);
        ASSERT_EQ(value.GetType(), 0x8009);
        EXPECT_EQ(value.GetCount(), 2u);
    }
    root->RemoveChild(dialog);

    const struct
    {
        Uint32 id;
        bool listButtons;
        bool editor;
    } cases[] = {
        {0x41, false, true},
        // The input/output table keeps its own rows.
        {0x43, false, true},
        {0x777, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        cKWRefPtr<cKWProperty> other(new cKWProperty(c.id, _Words({3})));
        dialog = Open(other);
        EXPECT_EQ(dialog->GetChildByID(kVYRValueDialogAddValueID) != nullptr, c.listButtons);
        EXPECT_EQ(dialog->GetChildByID(kVYRValueDialogRemoveValueID) != nullptr, c.listButtons);
        EXPECT_EQ(dialog->GetValueEditor() != nullptr, c.editor);
        // Drops the results of earlier dialogs, so the one entry expected after Okay belongs to
        // this dialog.
        manager->endedModal.clear();
        dialog->OnCommand(kVYRValueDialogOkayID);
        // Without an editor "Okay" ends with 0, so the caller keeps the value.
        EXPECT_EQ(EndedResults(), std::vector<Sint32>{c.editor ? 1 : 0});
        // The other two ids keep {3} for different reasons: 0x41 has an editor that writes the
        // same word back, while 0x777 has none and nothing is written.
        if (c.id == 0x43)
            // The table reads float pairs only: the one word is no row, and it stores its rows.
            EXPECT_EQ(other->GetPropertyValue()->GetType(), 0x800a);
        else
            EXPECT_EQ(Words(other->GetPropertyValue()), std::vector<Uint32>{3});
        root->RemoveChild(dialog);
    }
}

// A key of the key table is three words and a ramp entry two: the list buttons add a zero entry
// or drop the last whole one, never a single word that would split an entry or lose one, and a
// list keeps its last entry. A curve's zero word would be a point at bar 0 replacing the one
// stored there: its points stay as they are.
TEST_F(ValueDialog, KeyTablesAndRampsGrowAndShrinkByWholeEntries)
{
    // For 0x44, Add turns six words into nine, then three Removes go 9, 6, 3 and stay at 3. For
    // 0x45 the counts are 4, 6, 4, 2 and again 2. A curve word packs the bar in its high half and
    // hundredths in its low half: 0x006400fa is bar 100 and 250 / 100 = 2.5.
    const struct
    {
        Uint32 id;
        std::vector<Uint32> words;
        std::vector<Uint32> added;
        std::vector<Uint32> left;
    } cases[] = {
        {0x44, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0, 0, 0}, {1, 2, 3}},
        {0x45, {10, 0xff00ff00, 20, 0xff0000ff}, {10, 0xff00ff00, 20, 0xff0000ff, 0, 0},
         {10, 0xff00ff00}},
        // (0, 5.0), (100, 2.5) and (255, 1.0).
        {0x46, {0x000001f4, 0x006400fa, 0x00ff0064}, {0x000001f4, 0x006400fa, 0x00ff0064},
         {0x000001f4, 0x006400fa, 0x00ff0064}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        cKWVariant start;
        start.SetArray(0x8006, c.words.data(), static_cast<Uint32>(c.words.size()));
        cKWRefPtr<cKWProperty> property(new cKWProperty(c.id, start));
        cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
        // The button is there for the curve as well, even though pressing it leaves the points
        // unchanged.
        ASSERT_TRUE(dialog->GetChildByID(kVYRValueDialogAddValueID));
        ASSERT_TRUE(dialog->GetValueEditor());
        dialog->OnCommand(kVYRValueDialogAddValueID);
        EXPECT_EQ(EditorWords(dialog), c.added);
        // One Remove undoes the Add, one drops a stored entry, and the third meets the last entry
        // and must be refused.
        for (int i = 0; i < 3; ++i)
            dialog->OnCommand(kVYRValueDialogRemoveValueID);
        EXPECT_EQ(EditorWords(dialog), c.left) << "the last entry stays";
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_EQ(Words(property->GetPropertyValue()), c.left);
        root->RemoveChild(dialog);
    }
}

// A field that holds no value of the property's type keeps the dialog open and says which
// property and field; the property keeps its value. A good text then goes through.
TEST_F(ValueDialog, OkayRefusesAFieldThatHoldsNoValueAndNamesIt)
{
    // Fields are numbered from 1 in the messages, so id 0x5a293905, index 1, is reported as field
    // 2. 4294967296 is 2^32, one more than a Uint32 can hold, and 1e400 is beyond the range of a
    // float.
    const struct
    {
        Uint32 id;
        cKWVariant value;
        Uint32 field;
        Uint32 fieldNumber;
        const char* typed;
        const char* message;
    } cases[] = {
        {0x47, cKWVariant(2.5f), 0xda4fb6f6, 1, "NaN", "Height, field 1: \"NaN\" is not a value"},
        {0x47, cKWVariant(2.5f), 0xda4fb6f6, 1, "1e400", "Height, field 1: \"1e400\""},
        {0x40, _Words({5, 6, 7}), 0x5a293905, 2, "12 apples", "Counts, field 2: \"12 apples\""},
        {0x40, _Words({5, 6, 7}), 0x5a293906, 3, "4294967296", "Counts, field 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Both lists must start empty: the checks below expect exactly one box, and no ended
        // dialog after the refused Okay.
        manager->boxes.clear();
        manager->endedModal.clear();
        cKWRefPtr<cKWProperty> property(new cKWProperty(c.id, c.value));
        cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
        ASSERT_TRUE(dialog->GetValueEditor());
        cKWRefPtr<cIKWWinTextEdit> field;
        ASSERT_TRUE(dialog->GetValueEditor()->GetWindow()->GetChildByIDAs(
            c.field, kKWWinTextEditIID, field.AsPPVoid()));
        field->SetTextString(cPXString(c.typed), false);
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_TRUE(EndedResults().empty()) << "the dialog stays";
        ASSERT_EQ(manager->boxes.size(), 1u);
        // Searched as a part of the box's text, so the message may say more after the piece given
        // in the table.
        EXPECT_NE(manager->boxes[0].text.find(c.message), std::string::npos)
            << manager->boxes[0].text;
        EXPECT_EQ(property->GetPropertyValue()->GetType(), c.value.GetType());
        // The refused dialog is still open, so the same field can be typed into again. The
        // hexadecimal 0x10 suits the Uint32 list; for the float it is replaced at once by -0.25,
        // whose surrounding spaces must be accepted.
        field->SetTextString(cPXString("0x10"), false);
        if (c.id == 0x47)
            field->SetTextString(cPXString(" -0.25 "), false);
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_EQ(EndedResults(), std::vector<Sint32>{1});
        root->RemoveChild(dialog);
    }
}

// The array grid and the colour ramp are typed into cell by cell: a cell whose text its column
// cannot hold (text in a number, NaN, 1e400, a colour that is no hexadecimal) keeps the dialog
// open with the cell named and the property as it was, and so does a hexadecimal text in a
// signed array, which would read back as 0; the good text that replaces it is stored on Okay.
TEST_F(ValueDialog, OkayRefusesAGridCellThatHoldsNoValueAndNamesIt)
{
    // Sixteen elements fill one grid row, so the column is the element index. The costs run 0, 10,
    // 20 up to 150, all different, so a changed or shifted element shows when the bytes are
    // compared.
    std::vector<Sint64> costs(16);
    for (Sint64 i = 0; i < 16; ++i)
        costs[std::size_t(i)] = 10 * i;
    cKWVariant costValue;
    costValue.SetArray(0x8009, costs.data(), 16);
    const std::vector<Float32> slopes(16, 25.0f);
    cKWVariant slopeValue;
    slopeValue.SetArray(0x800a, slopes.data(), 16);
    // Array cells are named by row and column number from 0, ramp cells by row number and column
    // title. 99999999999999999999 is above the Sint64 maximum 9223372036854775807. The switch at
    // the end repeats the good values as numbers, chosen by column, so a new case needs a matching
    // change there.
    const struct
    {
        Uint32 id;
        cKWVariant value;
        Sint32 col, row;
        const char* typed;
        const char* message;
        const char* good;
    } cases[] = {
        {0x48, costValue, 3, 0, "12abc", "Zone Cost, row 0, column 3: \"12abc\"", "-75"},
        {0x48, costValue, 15, 0, "99999999999999999999", "Zone Cost, row 0, column 15", "16"},
        {0x48, costValue, 15, 0, "0x10", "Zone Cost, row 0, column 15: \"0x10\"", "16"},
        {0x49, slopeValue, 0, 0, "nan", "Slopes, row 0, column 0: \"nan\"", "12.5"},
        {0x49, slopeValue, 7, 0, "1e400", "Slopes, row 0, column 7: \"1e400\"", "-3"},
        {0x45, _Words({10, 0xff00ff00, 20, 0xff0000ff}), 0, 1, "12abc",
         "Ramp, row 1, Position: \"12abc\"", "15"},
        {0x45, _Words({10, 0xff00ff00, 20, 0xff0000ff}), 1, 0, "zz", "Ramp, row 0, Value: \"zz\"",
         "ff123456"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        manager->boxes.clear();
        manager->endedModal.clear();
        cKWRefPtr<cKWProperty> property(new cKWProperty(c.id, c.value));
        cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
        ASSERT_TRUE(dialog->GetValueEditor());
        cKWRefPtr<cIKWWinGrid> grid;
        ASSERT_TRUE(dialog->GetValueEditor()->GetWindow()->GetChildByIDAs(0xaa09aaf3, kKWWinGridIID,
                                                                          grid.AsPPVoid()));
        cIKWWin* cell = nullptr;
        ASSERT_TRUE(grid->GetCellWindow(c.col, c.row, cell) && cell) << "a text field";
        cKWRefPtr<cIKWWinTextEdit> field;
        ASSERT_TRUE(cell->QueryInterface(kKWWinTextEditIID, field.AsPPVoid()));
        // Typed as the keyboard types: the cell emptied, then a character at a time.
        const auto type = [&](const char* text)
        {
            field->SetTextString(cPXString(""), false);
            for (const char* at = text; *at; ++at)
                cell->DoWinMsg(KWWinMsg{kKWWinMsgChar, Uint32(Uint8(*at)), 0, 0});
            cPXString shown;
            grid->GetCellText(c.col, c.row, shown);
            EXPECT_STREQ(shown.ToChar(), text);
        };
        type(c.typed);
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_TRUE(EndedResults().empty()) << "the dialog stays";
        ASSERT_EQ(manager->boxes.size(), 1u);
        EXPECT_NE(manager->boxes[0].text.find(c.message), std::string::npos)
            << manager->boxes[0].text;
        const cKWVariant* kept = property->GetPropertyValue();
        // Type and count must match before the byte comparison, which takes its length from the
        // kept value and would otherwise read past the shorter array.
        ASSERT_EQ(kept->GetType(), c.value.GetType());
        ASSERT_EQ(kept->GetCount(), c.value.GetCount());
        // The low byte of the type is the element type without the array bit: 0x8009 & 0xff is 9,
        // a Sint64 of 8 bytes, so 16 elements compare 128 bytes.
        EXPECT_EQ(std::memcmp(kept->GetArrayData(), c.value.GetArrayData(),
                              std::size_t(kept->GetCount()) *
                                  cKWVariant::GetElementSize(kept->GetType() & 0xff)),
                  0)
            << "the property keeps its value";
        type(c.good);
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_EQ(EndedResults(), std::vector<Sint32>{1});
        const cKWVariant* stored = property->GetPropertyValue();
        ASSERT_EQ(stored->GetType(), c.value.GetType());
        // A ramp row is two words, position then value: row 1, column 0 is word 2 * 1 + 0 = 2, and
        // row 0, column 1 is word 1. The arrays have a single row, so their column is enough.
        const std::size_t at = std::size_t(c.id == 0x45 ? 2 * c.row + c.col : c.col);
        switch (c.id)
        {
            case 0x48:
                EXPECT_EQ(static_cast<const Sint64*>(stored->GetArrayData())[at],
                          c.col == 3 ? -75 : 16);
                break;
            case 0x49:
                EXPECT_EQ(static_cast<const Float32*>(stored->GetArrayData())[at],
                          c.col == 0 ? 12.5f : -3.0f);
                break;
            default:
                // The position is read as decimal, "15" giving 15, but the colour as hexadecimal
                // without a prefix, "ff123456" giving 0xff123456.
                EXPECT_EQ(stored->GetUint32Array()[at], c.col == 0 ? 15u : 0xff123456u);
                break;
        }
        root->RemoveChild(dialog);
    }
}
