/*
 * Checks the property value editors one class at a time: how they show a value, and what
 * StoreValue gives back after their controls were changed. Most tests make an editor through the
 * object factory, give it a property id and a value, show its window under the root, change a text
 * field, spinner or grid cell, and read the stored variant. The last test goes through
 * CreatePropertyEditor instead, where the config text decides the editor and the default value.
 * Control ids link the two sides: a test finds an element's control by an id that belongs to the
 * editor class.
 */
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinValueEditor.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <initializer_list>
#include <iterator>
#include <vector>

namespace
{

// 0x30 carries the default 0x7 that the factory test expects back as 7. A value map belongs to a
// property through the id in its section name, so 0x00000031 supplies the names for Kind. The
// editor number of 0x33 leads to no editor, which makes it a refused case. Id 0x999 has no row;
// tests use it for editors that need nothing from the config.
constexpr const char* kValueEditorConfig = R"([Properties]
0x30 = UINT32, 1, 0x7, 1, Plain, "A plain number", 0xC71E972F, 0,
0x31 = UINT32, 1, 0, 1, Kind, Help, 0x8739DFC1, 0xA73A2F21,
0x32 = UINT8, 1, 0, 1, Level, Help, 0x87C34EDA, 0x67C3501E,
0x33 = UINT32, 1, 0, 1, Nothing, Help, 0x12345678, 0,

[Uint32ValueMap_0x00000031]
10 = Ten
20 = Twenty

[Uint8ValueMap_0x00000032]
3 = Low
)";

// The type number and tElement must agree, for example 0x8009 with Sint64, because the number is
// passed on as given. An empty list gives an array of that type with count 0.
template <typename tElement>
cKWVariant _Values(Uint16 type, std::initializer_list<tElement> elements)
{
    cKWVariant value;
    value.SetArray(type, std::data(elements), static_cast<Uint32>(elements.size()));
    return value;
}

class ValueEditors : public cPropertyEditorWorld
{
protected:
    ValueEditors() : cPropertyEditorWorld(kValueEditorConfig) {}

    // An editor of the class made through the object factory, shown in a 300 by 200 area.
    cKWRefPtr<cIVYRPropertyValueEditor> Make(Uint32 classId, Uint32 propertyId,
                                             const cKWVariant& value)
    {
        cKWRefPtr<cIVYRPropertyValueEditor> editor;
        EXPECT_TRUE(com.GetClassObject(classId, kVYRPropertyValueEditorIID, editor.AsPPVoid()));
        // A null result goes back to the caller, whose ASSERT ends the test before the editor is
        // used.
        if (!editor)
            return editor;
        // Id and value go in before the window is added, because controls are made for the value
        // known at that time. A longer value set later gets no extra fields, as the array test
        // shows with its fourth element.
        editor->SetPropertyID(propertyId);
        editor->SetValue(value);
        // The fixed 300 by 200 area is what the position checks count from.
        editor->GetWindow()->SetArea(0, 0, 300, 200);
        EXPECT_TRUE(root->AddChild(editor->GetWindow()));
        return editor;
    }
    // Gives a null pointer when no child has the id or the child is no text field. Tests rely on
    // this to show that an element has no field.
    static cKWRefPtr<cIKWWinTextEdit> Field(cIVYRPropertyValueEditor* editor, Uint32 id)
    {
        cKWRefPtr<cIKWWinTextEdit> field;
        editor->GetWindow()->GetChildByIDAs(id, kKWWinTextEditIID, field.AsPPVoid());
        return field;
    }
    static std::string FieldText(cIVYRPropertyValueEditor* editor, Uint32 id)
    {
        cKWRefPtr<cIKWWinTextEdit> field = Field(editor, id);
        cPXString text;
        if (field)
            field->GetText(text);
        // The marker keeps a missing field apart from a field that is there but empty.
        return field ? text.ToChar() : "<no field>";
    }
};

} // namespace

// Each class's field ids and readers: what a typed text stores.
TEST_F(ValueEditors, TypedTextsReadBackByTheirClassesReaders)
{
    // One starting value for each type, zero or false, so that an expected number other than zero
    // can only come from the typed text.
    cKWVariant sint64;
    sint64.SetSint64(0);
    cKWVariant sint32;
    sint32.SetSint32(0);
    cKWVariant uint32;
    uint32.SetUint32(0);
    cKWVariant sint8;
    sint8.SetSint8(0);
    cKWVariant uint8;
    uint8.SetUint8(0);
    cKWVariant flag;
    flag.SetBool(false);
    cKWVariant real;
    real.SetFloat32(0.0f);
    cKWVariant text("old");
    const cKWVariant sint64s = _Values<Sint64>(0x8009, {0, 0});
    const cKWVariant sint32s = _Values<Sint32>(0x8007, {0, 0});
    // The 32-bit results follow from 2^32 = 4294967296: 6000000000 less that is 1705032704, and
    // 3000000000 less that is -1294967296. A single Sint32 stops reading 0x1F at the x and gives
    // 0, while an element of a Sint32 array accepts the prefix and gives 31. For a flag, "T", "t",
    // "true" and " 2" count as on, but "Yes" and an empty text as off.
    const struct
    {
        Uint32 classId;
        const cKWVariant& value;
        Uint32 fieldId;
        const char* typed;
        // The stored value's element (the field's index) widened to 64 bits, or its text.
        Sint64 expected;
        Uint32 index;
    } cases[] = {
        // The single Sint64 reads 32 bits and takes their sign; an element reads whole.
        {kVYRSint64ValueEditorCID, sint64, 0x490e039a, "6000000000", 1705032704, 0},
        {kVYRSint64ValueEditorCID, sint64, 0x490e039a, "3000000000", -1294967296, 0},
        {kVYRSint64ValueEditorCID, sint64s, 0x490e039b, "6000000000", 6000000000, 1},
        {kVYRUint32ValueEditorCID, uint32, 0x5a293904, "0x1F", 31, 0},
        {kVYRUint32ValueEditorCID, uint32, 0x5a293904, "-1", 0xffffffff, 0},
        {kVYRSint32ValueEditorCID, sint32, 0x5a293904, "0x1F", 0, 0},
        {kVYRSint32ValueEditorCID, sint32, 0x5a293904, " -12x", -12, 0},
        {kVYRSint32ValueEditorCID, sint32s, 0x5a293905, "0x1F", 31, 1},
        {kVYRSint8ValueEditorCID, sint8, 0x5a293904, "-3", -3, 0},
        {kVYRUint8ValueEditorCID, uint8, 0x5a293904, "0x1FF", 0xff, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, "Yes", 0, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, "T", 1, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, "t", 1, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, "true", 1, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, " 2", 1, 0},
        {kVYRBoolValueEditorCID, flag, 0x67c35a67, "", 0, 0},
        {kVYRFloat32ValueEditorCID, real, 0xda4fb6f6, " 2.5", 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        cKWRefPtr<cIVYRPropertyValueEditor> editor = Make(c.classId, 0x999, c.value);
        ASSERT_TRUE(editor);
        cKWRefPtr<cIKWWinTextEdit> field = Field(editor, c.fieldId);
        ASSERT_TRUE(field);
        field->SetTextString(cPXString(c.typed), false);
        cKWVariant stored;
        editor->StoreValue(stored);
        // The mask drops the array bit 0x8000, so this compares element types only; the branches
        // below use the full type to tell an array from a single value.
        EXPECT_EQ(stored.GetType() & 0x7fff, c.value.GetType() & 0x7fff);
        // Brings the stored value to 64 bits by its own type, so one expected column serves all
        // the cases. An editor that stores a further type needs a branch here, or got stays 0.
        Sint64 got = 0;
        const Uint16 type = stored.GetType();
        if (type == cKWVariant::kTypeSint64)
            stored.GetSint64(got);
        else if (type == 0x8009)
            got = stored.GetSint64Array()[c.index];
        else if (type == 0x8007)
            got = stored.GetSint32Array()[c.index];
        else if (type == cKWVariant::kTypeSint32 || type == cKWVariant::kTypeSint8)
        {
            Sint32 word = 0;
            if (type == cKWVariant::kTypeSint8)
            {
                // Going through a signed byte keeps the sign, so a stored 0xfd arrives as -3.
                Sint8 byte = 0;
                stored.GetSint8(byte);
                word = byte;
            }
            else
                stored.GetSint32(word);
            got = word;
        }
        else if (type == cKWVariant::kTypeUint32)
        {
            // Widened without a sign, so the text "-1" is expected as 4294967295 and not as -1.
            Uint32 word = 0;
            stored.GetUint32(word);
            got = word;
        }
        else if (type == cKWVariant::kTypeUint8)
        {
            Uint8 byte = 0;
            stored.GetUint8(byte);
            got = byte;
        }
        else if (type == cKWVariant::kTypeBool)
        {
            bool on = false;
            stored.GetBool(on);
            got = on;
        }
        else if (type == cKWVariant::kTypeFloat32)
        {
            Float32 number = 0;
            stored.GetFloat32(number);
            // The exact check is made here, as the table holds whole numbers only: 2.5 is cut to 2
            // to match its expected column. Another float case would have to use 2.5 as well or
            // change this line.
            EXPECT_FLOAT_EQ(number, 2.5f);
            got = static_cast<Sint64>(number);
        }
        EXPECT_EQ(got, c.expected);
        root->RemoveChild(editor->GetWindow());
    }
    // The string editor stores its field's text; an empty value stores the empty string.
    cKWRefPtr<cIVYRPropertyValueEditor> strings = Make(kVYRStringValueEditorCID, 0x999, text);
    EXPECT_EQ(FieldText(strings, 0xf9e2e9e4), "old");
    Field(strings, 0xf9e2e9e4)->SetTextString(cPXString("new text"), false);
    cKWVariant stored;
    strings->StoreValue(stored);
    cPXString out;
    ASSERT_TRUE(stored.GetString(out));
    EXPECT_STREQ(out.ToChar(), "new text");
    cKWRefPtr<cIVYRPropertyValueEditor> blank = Make(kVYRStringValueEditorCID, 0x999, cKWVariant());
    // Both stored and out still hold "new text" from the editor before, so the empty string below
    // must have been written by this call.
    blank->StoreValue(stored);
    EXPECT_EQ(stored.GetType(), cKWVariant::kTypeString);
    ASSERT_TRUE(stored.GetString(out));
    EXPECT_STREQ(out.ToChar(), "");
}

TEST_F(ValueEditors, ArraysGetOneControlAnElementAndUntouchedElementsStay)
{
    cKWRefPtr<cIVYRPropertyValueEditor> editor =
        Make(kVYRUint32ValueEditorCID, 0x999, _Values<Uint32>(0x8006, {1, 2, 3}));
    ASSERT_TRUE(editor);
    for (Uint32 i = 0; i < 3; ++i)
    {
        cKWRefPtr<cIKWWinTextEdit> field = Field(editor, 0x5a293904 + i);
        ASSERT_TRUE(field) << i;
        // Fields are stacked 20 apart from 5 down, at 5, 25 and 45.
        EXPECT_EQ(field->GetWindow()->GetTop(), 5 + 20 * static_cast<Sint32>(i));
        EXPECT_EQ(field->GetWindow()->GetRight(), 290) << "10 short of the editor's edge";
    }
    // Index 3 would have this id; three elements make three fields and no spare one.
    EXPECT_FALSE(Field(editor, 0x5a293907));
    // Uint32 fields show hexadecimal padded to eight digits, which the same class also reads back.
    EXPECT_EQ(FieldText(editor, 0x5a293904), "0x00000001");
    // Typed before the new value is set, so the result shows which side wins: the field's 9
    // replaces the new value's 2, and 44 comes through because no field covers index 3.
    Field(editor, 0x5a293905)->SetTextString(cPXString("9"), false);
    // A value given after Init is not shown; its extra element has no field and keeps its value.
    editor->SetValue(_Values<Uint32>(0x8006, {1, 2, 3, 44}));
    cKWVariant stored;
    editor->StoreValue(stored);
    ASSERT_EQ(stored.GetType(), 0x8006);
    ASSERT_EQ(stored.GetCount(), 4u);
    EXPECT_EQ(std::vector<Uint32>(stored.GetUint32Array(), stored.GetUint32Array() + 4),
              (std::vector<Uint32>{1, 9, 3, 44}));
}

TEST_F(ValueEditors, EmptyValuesGiveOnlyTheBackgroundAndStoreAnEmptyArray)
{
    // Without a value the editor cannot take the type from it, so each class stores its own array
    // type: 0x8006 for Uint32, 0x8001 for flags, 0x8002 for Uint8 and 0x8009 for Sint64. The byte
    // spinner stores Uint32 words, although its range ends at 255.
    const struct
    {
        Uint32 classId;
        cKWVariant value;
        Uint16 stored;
    } cases[] = {
        {kVYRUint32ValueEditorCID, _Values<Uint32>(0x8006, {}), 0x8006},
        {kVYRUint32ValueEditorCID, cKWVariant(), 0x8006},
        {kVYRBoolValueEditorCID, cKWVariant(), 0x8001},
        {kVYRByteSpinnerEditorCID, cKWVariant(), 0x8006},
        {kVYRUint8ChoiceEditorCID, cKWVariant(), 0x8002},
        {kVYRSint64ValueEditorCID, cKWVariant(), 0x8009},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.classId);
        // Id 0x32 has a value map, yet the choice editor makes no combo: the controls follow the
        // value's elements, not the names on offer.
        cKWRefPtr<cIVYRPropertyValueEditor> editor = Make(c.classId, 0x32, c.value);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->GetWindow()->GetChildCount(), 1u) << "the frame alone";
        cKWVariant stored;
        editor->StoreValue(stored);
        EXPECT_EQ(stored.GetType(), c.stored);
        EXPECT_EQ(stored.GetCount(), 0u);
        root->RemoveChild(editor->GetWindow());
    }
}

TEST_F(ValueEditors, SpinnersAndValueMapsOfferTheirValues)
{
    // The spinner works on a Uint32 property whose number fits a byte; 200 also shows that it is
    // not taken as a signed byte.
    cKWVariant byte;
    byte.SetUint32(200);
    cKWRefPtr<cIVYRPropertyValueEditor> spinners = Make(kVYRByteSpinnerEditorCID, 0x30, byte);
    cKWRefPtr<cIKWWinSpinner> spinner;
    ASSERT_TRUE(
        spinners->GetWindow()->GetChildByIDAs(0xba293da4, kKWWinSpinnerIID, spinner.AsPPVoid()));
    EXPECT_EQ(spinner->GetValue(), 200);
    Sint32 low = 0, high = 0;
    spinner->GetRange(low, high);
    EXPECT_EQ(high, 255);
    EXPECT_EQ(spinner->GetWindow()->GetWidth(), 48);
    spinner->SetValue(17);
    cKWVariant stored;
    spinners->StoreValue(stored);
    Uint32 word = 0;
    // Succeeds only if a single Uint32 was stored, so the value has kept its form as well as its
    // number.
    ASSERT_TRUE(stored.GetUint32(word));
    EXPECT_EQ(word, 17u);

    // A value without a name selects the first named value, and that is what is stored.
    const struct
    {
        Uint32 classId;
        Uint32 propertyId;
        cKWVariant value;
        Uint32 comboId;
        Sint32 selected;
        std::vector<std::string> items;
        Uint32 stored;
    } cases[] = {
        {kVYRUint32ChoiceEditorCID,
         0x31,
         cKWVariant(Uint32{20}),
         0x46c60dbf,
         1,
         {"Ten", "Twenty"},
         20},
        {kVYRUint32ChoiceEditorCID,
         0x31,
         cKWVariant(Uint32{15}),
         0x46c60dbf,
         0,
         {"Ten", "Twenty"},
         10},
        {kVYRUint8ChoiceEditorCID, 0x32, _Values<Uint8>(0x8002, {9, 3}), 0xc7c34b1b, 0, {"Low"}, 3},
    };
    // Value 20 is the second name of its map and selects index 1. Value 15 has no name, so index 0
    // is selected and storing gives 10, even though nobody touched the combo. In {9, 3} both
    // elements end as 3, the only named value of 0x32.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        cKWRefPtr<cIVYRPropertyValueEditor> editor = Make(c.classId, c.propertyId, c.value);
        cKWRefPtr<cIKWWinCombo> combo;
        ASSERT_TRUE(
            editor->GetWindow()->GetChildByIDAs(c.comboId, kKWWinComboIID, combo.AsPPVoid()));
        EXPECT_EQ(combo->GetSelectionIndex(), c.selected);
        std::vector<std::string> items;
        cPXString item;
        // Runs until the combo has no item at that index, so a surplus item makes the comparison
        // fail just as a missing one does.
        for (Sint32 i = 0; combo->GetItemText(i, item); ++i)
            items.push_back(item.ToChar());
        EXPECT_EQ(items, c.items);
        editor->StoreValue(stored);
        // For the array the combo found above is that of element 0; the table's stored number is
        // checked against element 1.
        if (stored.IsArray())
        {
            ASSERT_EQ(stored.GetCount(), 2u);
            EXPECT_EQ(stored.GetUint8Array()[0], 3) << "the unnamed 9 became the first name";
            EXPECT_EQ(stored.GetUint8Array()[1], c.stored);
        }
        else
        {
            ASSERT_TRUE(stored.GetUint32(word));
            EXPECT_EQ(word, c.stored);
        }
        root->RemoveChild(editor->GetWindow());
    }
}

TEST_F(ValueEditors, TheGridShowsWholeRowsAndKeepsTheRest)
{
    // With 16 columns, 40 elements make two whole rows, 0 to 31, and leave eight over. Each
    // element is its negated index, so a cell's text tells which element it shows.
    std::vector<Sint16> elements(40);
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i] = static_cast<Sint16>(-static_cast<Sint16>(i));
    cKWVariant value;
    value.SetArray(0x8005, elements.data(), 40);
    cKWRefPtr<cIVYRPropertyValueEditor> editor = Make(kVYRArrayGridEditorCID, 0x999, value);
    cKWRefPtr<cIKWWinGrid> grid;
    ASSERT_TRUE(
        editor->GetWindow()->GetChildByIDAs(kVYRArrayGridID, kKWWinGridIID, grid.AsPPVoid()));
    cPXString text;
    // Column comes first, then row: column 15 of row 1 is element 16 + 15 = 31, shown as -31.
    ASSERT_TRUE(grid->GetCellText(15, 1, text));
    EXPECT_STREQ(text.ToChar(), "-31");
    // Either answer will do, a failed call or an empty text, as long as element 32 does not
    // appear.
    EXPECT_FALSE(grid->GetCellText(0, 2, text) && text.Strlen() > 0) << "element 32 not shown";
    ASSERT_TRUE(grid->GetRowTitle(1, text));
    EXPECT_STREQ(text.ToChar(), "1");
    // Column 2 of row 1 is element 16 + 2 = 18. The second call aims at row 2, where element 32
    // would be, and must have no effect on the stored array.
    grid->SetCellText(2, 1, "-7000", -1, 0, false);
    grid->SetCellText(0, 2, "5", -1, 0, false);
    cKWVariant stored;
    editor->StoreValue(stored);
    ASSERT_EQ(stored.GetType(), 0x8005);
    ASSERT_EQ(stored.GetCount(), 40u);
    EXPECT_EQ(stored.GetSint16Array()[18], -7000);
    EXPECT_EQ(stored.GetSint16Array()[32], -32) << "past the whole rows nothing changes";
    EXPECT_EQ(stored.GetSint16Array()[39], -39);
}

// Each cell of the grid is a text field that shows its element and takes what is typed: the
// zones' Sint64 costs whole beyond 32 bits, unsigned words and floats.
TEST_F(ValueEditors, TheGridsCellsAreFieldsOfEveryElementType)
{
    // Sixteen elements make exactly one whole row; with fewer the grid would have no whole row to
    // show. The first cost needs more than 32 bits, and the -1 beside it is checked later to see
    // that the neighbour is left alone.
    const Sint64 costs[16] = {5000000000, -1, 20, 30, 10, 20,  30, 10,
                              20,         30, 0,  50, 50, 100, 30, 0};
    const Uint32 words[16] = {0xffffffff, 7};
    const Float32 slopes[16] = {90.0f, 0.125f};
    // The integer types are compared with whole and Float32 with real; the column that does not
    // apply is 0. The elements pointer must lead to 16 elements of the given type, since type and
    // count are all that describe them.
    const struct
    {
        const char* name;
        Uint16 type;
        const void* elements;
        const char* shown;
        const char* typed;
        Sint64 whole;
        double real;
    } cases[] = {
        {"Sint64", cKWVariant::kTypeSint64, costs, "5000000000", "-9000000000", -9000000000, 0},
        {"Uint32", cKWVariant::kTypeUint32, words, "4294967295", "0x10", 16, 0},
        {"Float32", cKWVariant::kTypeFloat32, slopes, "90", "-2.5", 0, -2.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWVariant value;
        value.SetArray(Uint16(c.type | cKWVariant::kTypeArray), c.elements, 16);
        cKWRefPtr<cIVYRPropertyValueEditor> editor = Make(kVYRArrayGridEditorCID, 0x999, value);
        cKWRefPtr<cIKWWinGrid> grid;
        ASSERT_TRUE(
            editor->GetWindow()->GetChildByIDAs(kVYRArrayGridID, kKWWinGridIID, grid.AsPPVoid()));
        cPXString text;
        ASSERT_TRUE(grid->GetCellText(0, 0, text));
        EXPECT_STREQ(text.ToChar(), c.shown);
        cIKWWin* cell = nullptr;
        ASSERT_TRUE(grid->GetCellWindow(0, 0, cell) && cell) << "the cell is a text field";
        cKWRefPtr<cIKWWinTextEdit> field;
        ASSERT_TRUE(cell->QueryInterface(kKWWinTextEditIID, field.AsPPVoid()));
        // No key or focus change follows the text; StoreValue alone has to pick it up from the
        // cell's field.
        field->SetTextString(cPXString(c.typed), false);
        cKWVariant stored;
        editor->StoreValue(stored);
        ASSERT_EQ(stored.GetType(), value.GetType());
        ASSERT_EQ(stored.GetCount(), 16u);
        if (c.type == cKWVariant::kTypeSint64)
        {
            // -9000000000 lies far below the Sint32 minimum of -2147483648, so reading the text
            // with 32 bits would give another number.
            EXPECT_EQ(static_cast<const Sint64*>(stored.GetArrayData())[0], c.whole);
            EXPECT_EQ(static_cast<const Sint64*>(stored.GetArrayData())[1], -1);
        }
        else if (c.type == cKWVariant::kTypeUint32)
            EXPECT_EQ(stored.GetUint32Array()[0], Uint32(c.whole));
        else
            EXPECT_EQ(static_cast<const Float32*>(stored.GetArrayData())[0], Float32(c.real));
        root->RemoveChild(editor->GetWindow());
    }
}

TEST_F(ValueEditors, TheFactoryMakesTheConfiguredEditorWithTheValueOrTheDefault)
{
    void* raw = nullptr;
    // A null value asks for the configured default. The editor comes back as a void pointer to the
    // interface asked for, so the cast below must name the type that belongs to that interface id.
    ASSERT_TRUE(CreatePropertyEditor(0x30, nullptr, kVYRPropertyValueEditorIID, &raw));
    cKWRefPtr<cIVYRPropertyValueEditor> editor;
    editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
    Uint32 id = 0;
    editor->GetPropertyID(id);
    EXPECT_EQ(id, 0x30u);
    cKWVariant stored;
    // The editor was never added to a window here, so StoreValue has to answer from the value it
    // was given, without any field to read.
    editor->StoreValue(stored);
    Uint32 word = 0;
    ASSERT_TRUE(stored.GetUint32(word));
    EXPECT_EQ(word, 7u) << "the configured default";
    const cKWVariant given(Uint32{12});
    ASSERT_TRUE(CreatePropertyEditor(0x30, &given, kVYRPropertyValueEditorIID, &raw));
    editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
    editor->StoreValue(stored);
    ASSERT_TRUE(stored.GetUint32(word));
    EXPECT_EQ(word, 12u);
    // The two are refused for different reasons: 0x33 has a row whose editor cannot be made, 0x777
    // has no row.
    for (Uint32 refused : {0x33u, 0x777u})
    {
        // Any pointer that is not null will do. It makes sure that the null seen after the call
        // was written by the refusing factory and was not left over.
        raw = &raw;
        EXPECT_FALSE(CreatePropertyEditor(refused, nullptr, kVYRPropertyValueEditorIID, &raw));
        EXPECT_EQ(raw, nullptr);
    }
}
