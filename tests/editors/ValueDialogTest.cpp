#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinPropertyValueDialog.h"
#include "resdb/cKWProperty.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <vector>

namespace
{

constexpr const char* kValueDialogConfig = R"([Properties]
0x40 = UINT32, -1, 0, 1, Counts, "Counts of things", 0xC71E972F, 0,
0x41 = UINT32, 1, 0, 1, Single, "One thing", 0xC71E972F, 0,
0x42 = SINT64, -1, 0, 1, Wide, Help, 0x490E01A7, 0,
0x43 = UINT32, -1, 0, 1, Table, Help, 0xE8DDA013, 0,
0x44 = UINT32, 0, 0, 1, Keys, Help, 0xA7847D6A, 0,
0x45 = UINT32, 0, 0, 1, Ramp, Help, 0xCA0CB10F, 0,
0x46 = UINT32, 0, 0, 1, Curve, Help, 0x071E971B, 0,
0x47 = FLOAT32, 1, 0, 1, Height, Help, 0xC71E9740, 0,
)";

class ValueDialog : public cPropertyEditorWorld
{
protected:
    ValueDialog() : cPropertyEditorWorld(kValueDialogConfig) {}

    // The dialog on the property, 400 by 350 under the root, running modally.
    cKWRefPtr<cVYRWinPropertyValueDialog> Open(cIKWProperty* property)
    {
        cKWRefPtr<cVYRWinPropertyValueDialog> dialog(new cVYRWinPropertyValueDialog(property));
        dialog->SetArea(120, 65, 520, 415);
        EXPECT_TRUE(root->AddChild(dialog));
        SetModal(dialog);
        return dialog;
    }
    static std::vector<Uint32> Words(const cKWVariant* value)
    {
        if (!value || value->GetType() != 0x8006)
            return {0xdead};
        return std::vector<Uint32>(value->GetUint32Array(),
                                   value->GetUint32Array() + value->GetCount());
    }
    static std::vector<Uint32> EditorWords(cVYRWinPropertyValueDialog* dialog)
    {
        cKWVariant value;
        dialog->GetValueEditor()->StoreValue(value);
        return Words(&value);
    }
    std::vector<Sint32> EndedResults() const
    {
        std::vector<Sint32> results;
        for (const auto& [window, result] : manager->endedModal)
            results.push_back(result);
        return results;
    }
};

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
    EXPECT_EQ(okay->GetRight(), 395);
    EXPECT_EQ(okay->GetBottom(), 345);
    EXPECT_EQ(cancel->GetRight(), okay->GetLeft() - 5);
    ASSERT_TRUE(dialog->GetValueEditor());
    EXPECT_EQ(dialog->GetValueEditor()->GetWindow()->GetBottom(), okay->GetTop());

    dialog->OnCommand(kVYRValueDialogAddValueID);
    EXPECT_EQ(EditorWords(dialog), (std::vector<Uint32>{5, 6, 7, 0}));
    EXPECT_EQ(Words(property->GetPropertyValue()), (std::vector<Uint32>{5, 6, 7}));
    // The rebuilt editor is the one whose fields are read.
    cKWRefPtr<cIKWWinTextEdit> last;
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
    dialog->OnCommand(kVYRValueDialogRemoveValueID);
    EXPECT_EQ(EditorWords(dialog), std::vector<Uint32>{9});
    dialog->OnCommand(kVYRValueDialogAddValueID);
    dialog->OnCommand(kVYRValueDialogAddValueID);
    dialog->OnCommand(kVYRValueDialogRemoveValueID);
    EXPECT_EQ(EditorWords(dialog), (std::vector<Uint32>{9, 0}));
    dialog->OnCommand(kVYRValueDialogCancelID);
    EXPECT_EQ(Words(one->GetPropertyValue()), std::vector<Uint32>{9});
    EXPECT_EQ(EndedResults(), (std::vector<Sint32>{1, 0}));
}

TEST_F(ValueDialog, WideListsStayAndOnlyListPropertiesGetTheListButtons)
{
    const Sint64 wide[] = {1, 2};
    cKWVariant wideValue;
    wideValue.SetArray(0x8009, wide, 2);
    cKWRefPtr<cKWProperty> property(new cKWProperty(0x42, wideValue));
    cKWRefPtr<cVYRWinPropertyValueDialog> dialog = Open(property);
    for (Uint32 command : {kVYRValueDialogAddValueID, kVYRValueDialogRemoveValueID})
    {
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
        manager->endedModal.clear();
        dialog->OnCommand(kVYRValueDialogOkayID);
        // Without an editor "Okay" ends with 0, so the caller keeps the value.
        EXPECT_EQ(EndedResults(), std::vector<Sint32>{c.editor ? 1 : 0});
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
        ASSERT_TRUE(dialog->GetChildByID(kVYRValueDialogAddValueID));
        ASSERT_TRUE(dialog->GetValueEditor());
        dialog->OnCommand(kVYRValueDialogAddValueID);
        EXPECT_EQ(EditorWords(dialog), c.added);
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
        EXPECT_NE(manager->boxes[0].text.find(c.message), std::string::npos)
            << manager->boxes[0].text;
        EXPECT_EQ(property->GetPropertyValue()->GetType(), c.value.GetType());
        field->SetTextString(cPXString("0x10"), false);
        if (c.id == 0x47)
            field->SetTextString(cPXString(" -0.25 "), false);
        dialog->OnCommand(kVYRValueDialogOkayID);
        EXPECT_EQ(EndedResults(), std::vector<Sint32>{1});
        root->RemoveChild(dialog);
    }
}
