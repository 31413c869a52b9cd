/*
 * Tests the bar curve and the input/output table, the two point editors that the configuration
 * assigns to properties 0x70 and 0x71. Most tests open an editor through the property factory,
 * type into its two fields, press a button, and then compare the points, the chart, the label or
 * the value that StoreValue writes. The fixture holds one editor at a time, and its helpers act on
 * that one. The last test goes through the value dialog instead, where edits reach the property
 * when "Okay" is pressed.
 */
#include "editors/controls/VYRPointEditorControls.h"
#include "editors/controls/cVYRWinBarValueEditor.h"
#include "editors/controls/cVYRWinInputOutputEditor.h"
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cVYRWinPropertyValueDialog.h"
#include "resdb/cKWProperty.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/charts/KWWinLineGraph.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// 0x70 a bar curve, 0x71 an input/output table, each shown by its own editor's text.
constexpr const char* kCurveConfig = R"([Properties]
0x70 = UINT32, 0, 0, 1, Growth Curve, "Weights by bar", 0x071E971B, 0x071E971B,
0x71 = FLOAT32, 0, 0, 1, Demand Table, "Outputs by input", 0xE8DDA013, 0xE8DDA013,
)";

class CurveEditors : public cPropertyEditorWorld
{
protected:
    CurveEditors() : cPropertyEditorWorld(kCurveConfig) {}
    ~CurveEditors() override
    {
        // The editor is null when none was opened, when creation failed or after a test reset it.
        // Otherwise its window is shut down before the reference goes.
        if (editor)
            editor->GetWindow()->Shutdown();
    }

    // The editor that the configuration names for the property, shown in a 400 by 300 area.
    template <typename tEditor>
    tEditor* Open(Uint32 propertyId, const cKWVariant& value)
    {
        void* raw = nullptr;
        EXPECT_TRUE(CreatePropertyEditor(propertyId, &value, kVYRPropertyValueEditorIID, &raw));
        editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
        if (!editor)
            return nullptr;
        editor->GetWindow()->SetArea(0, 0, 400, 300);
        EXPECT_TRUE(root->AddChild(editor->GetWindow()));
        // The cast is unchecked: tEditor must be the class that the configuration gives the
        // property, the bar editor for 0x70 and the table for 0x71. A test that opens a second
        // editor has to shut down and reset the first, since the destructor reaches just the one
        // held here.
        return static_cast<tEditor*>(editor->GetWindow());
    }
    void Type(Uint32 id, const char* text)
    {
        cKWRefPtr<cIKWWinTextEdit> field;
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(editor->GetWindow()->GetChildByIDAs(id, kKWWinTextEditIID, field.AsPPVoid()));
        field->SetTextString(cPXString(text), false);
    }
    std::string Field(Uint32 id)
    {
        cPXString text;
        VYRPointEditText(editor->GetWindow(), id, text);
        return text.ToChar();
    }
    std::string ValueText()
    {
        cIKWWin* label = editor->GetWindow()->GetChildByID(kVYRPointValueTextID);
        // A missing label gives a text that no expectation matches, so the test fails on the
        // comparison and not on a null pointer.
        return label ? label->GetCaption().ToChar() : "<no label>";
    }
    std::vector<Uint32> StoredWords()
    {
        cKWVariant value;
        editor->StoreValue(value);
        const Uint32* words = value.GetUint32Array();
        return words ? std::vector<Uint32>(words, words + value.GetCount()) : std::vector<Uint32>();
    }
    std::vector<float> StoredFloats()
    {
        cKWVariant value;
        editor->StoreValue(value);
        const Float32* values = value.GetFloat32Array();
        return values ? std::vector<float>(values, values + value.GetCount())
                      : std::vector<float>();
    }

    cKWRefPtr<cIVYRPropertyValueEditor> editor;
};

// Each word holds the bar in its high 16 bits and the weight in hundredths in its low 16:
// 0x000a0064 is bar 10 with weight 1.00.
cKWVariant _CurveWords(std::vector<Uint32> words)
{
    cKWVariant value;
    value.SetUint32Array(words.data(), static_cast<Uint32>(words.size()));
    return value;
}

cKWVariant _TableFloats(std::vector<float> values)
{
    cKWVariant value;
    value.SetFloat32Array(values.data(), static_cast<Uint32>(values.size()));
    return value;
}

} // namespace

TEST_F(CurveEditors, PointsAreStoredInHundredthsAndShownByTheEditorsOwnText)
{
    cVYRWinBarValueEditor* curve = Open<cVYRWinBarValueEditor>(0x70, _CurveWords({}));
    ASSERT_NE(curve, nullptr);
    curve->SetPointWeight(100, 2.5f);
    curve->SetPointWeight(7, 0.125f);
    // The points come out by ascending bar although 100 was set first. 2.5 is 250 hundredths,
    // 0xfa, under bar 100, 0x64.
    EXPECT_EQ(StoredWords(), (std::vector<Uint32>{0x0007000c, 0x006400fa}))
        << "12.5 hundredths round to the even 12";
    EXPECT_EQ(ValueText(), "(7,0.12) (100,2.50) ");
    cPXString text;
    PropertyValueText(0x70, _CurveWords({0x0007000c}), text);
    EXPECT_STREQ(text.ToChar(), "(7,0.12) ") << "the text of a stored value, without an editor";
}

// Typed bar values are read as decimals modulo 2^32 and then as 16 bits; weights 0 to 30 only.
TEST_F(CurveEditors, TypedPointsKeepTheirRanges)
{
    Open<cVYRWinBarValueEditor>(0x70, _CurveWords({}));
    const struct
    {
        const char* bar;
        const char* weight;
        bool taken;
        // The key to look up after the button: the typed number cut to 16 signed bits, so 65537
        // becomes 1. Refused bars are looked up in the same way.
        Sint16 at;
    } cases[] = {
        {"65537", "3", true, 1},    {"10", "30", true, 10},
        {"11", "30.01", false, 11}, {"12", "0", true, 12},
        {"13", "-1", false, 13},    {"256", "1", false, 256},
        {"-1", "1", false, -1},     {"99999999999999999999", "1", false, -1},
        {"14", "nan", true, 14},    {" +20x", "1.5", true, 20},
    };
    auto* curve = static_cast<cVYRWinBarValueEditor*>(editor->GetWindow());
    for (const auto& c : cases)
    {
        Type(kVYRPointFirstEditID, c.bar);
        Type(kVYRPointSecondEditID, c.weight);
        // The button answers true for refused points too, so whether one was taken shows only in
        // the points.
        EXPECT_TRUE(curve->OnButton(kVYRPointAddID));
        EXPECT_EQ(curve->GetPoints().count(c.at) == 1, c.taken) << c.bar << " " << c.weight;
    }
    // 99999999999999999999 modulo 2^32 is 0x630FFFFF, 16 bits of it -1: not taken either; a
    // weight that is no number reads as 0.
    EXPECT_EQ(curve->GetPoints().size(), 5u);
}

TEST_F(CurveEditors, TheCurveInterpolatesAndDeletesKeepTwoPoints)
{
    // Bar 10 twice: the later weight holds.
    cVYRWinBarValueEditor* curve =
        Open<cVYRWinBarValueEditor>(0x70, _CurveWords({0x000a0064, 0x000a00c8, 0x00140190}));
    ASSERT_EQ(curve->GetPoints().size(), 2u);
    // The first two words share bar 10 with weights 1.00 and 2.00. Points are keyed by bar, so the
    // second replaces the first and three words make two points.
    EXPECT_FLOAT_EQ(curve->GetPoints().at(10), 2.0f);
    KWWinBarGraph* graph = curve->GetGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetValues().size(), 1u);
    const std::vector<float>& bars = graph->GetValues()[0];
    ASSERT_EQ(bars.size(), 256u);
    EXPECT_FLOAT_EQ(bars[0], 2.0f) << "before the first point, its weight";
    EXPECT_FLOAT_EQ(bars[10], 2.0f);
    // Half way between bar 10 at 2 and bar 20 at 4: 2 + 2 * 5 / 10 = 3.
    EXPECT_FLOAT_EQ(bars[15], 3.0f);
    EXPECT_FLOAT_EQ(bars[20], 4.0f);
    EXPECT_FLOAT_EQ(bars[255], 4.0f) << "after the last point, its weight";
    EXPECT_EQ(graph->GetAxisMin(0), 0.0f);
    EXPECT_EQ(graph->GetAxisMax(0), 255.0f);
    EXPECT_EQ(graph->GetAxisMin(1), 0.0f);
    EXPECT_EQ(graph->GetAxisMax(1), 30.0f);
    EXPECT_EQ(graph->GetMajorStep(1), 5.0f);

    Type(kVYRPointFirstEditID, "10");
    // The click counts as handled, but deleting is refused while there are just two points. Adding
    // bar 30 below makes a third, after which bar 20 can go.
    EXPECT_TRUE(curve->OnButton(kVYRPointDeleteID));
    EXPECT_EQ(curve->GetPoints().size(), 2u) << "two points stay";
    Type(kVYRPointFirstEditID, "30");
    Type(kVYRPointSecondEditID, "1");
    curve->OnButton(kVYRPointAddID);
    Type(kVYRPointFirstEditID, "20");
    EXPECT_TRUE(curve->OnButton(kVYRPointDeleteID));
    EXPECT_EQ(curve->GetPoints().size(), 2u);
    // Bars 10 and 30 remain with weights 2 and 1, so bar 20 lies half way at 1.5. The values are
    // asked for anew because the edits may have replaced what the earlier reference named.
    EXPECT_FLOAT_EQ(graph->GetValues()[0][20], 2.0f - 1.0f * 10 / 20);

    // RemovePoint does not keep the two points that the Delete button does, so the curve can be
    // emptied here.
    curve->RemovePoint(10);
    curve->RemovePoint(30);
    EXPECT_FLOAT_EQ(curve->WeightAt(100), 0.0f) << "no points give 0";
}

TEST_F(CurveEditors, RowsAreAddedInInputOrderAndStoredInTheirOwnOrder)
{
    cVYRWinInputOutputEditor* table = Open<cVYRWinInputOutputEditor>(0x71, _TableFloats({}));
    ASSERT_NE(table, nullptr);
    for (const char* input : {"2", "1", "3"})
    {
        Type(kVYRPointFirstEditID, input);
        Type(kVYRPointSecondEditID, input);
        EXPECT_TRUE(table->OnButton(kVYRPointAddID));
    }
    Type(kVYRPointFirstEditID, "1.000001");
    Type(kVYRPointSecondEditID, "9");
    table->OnButton(kVYRPointAddID);
    // 1.000001 is near enough to 1 to count as the same input: the row keeps its input of exactly
    // 1 and takes the output 9, and no fourth row appears.
    EXPECT_EQ(StoredFloats(), (std::vector<float>{1, 9, 2, 2, 3, 3}));
    EXPECT_EQ(ValueText(), "(1.00,9.00) (2.00,2.00) (3.00,3.00) ");

    // Refused: texts that are no finite number, and numbers beyond a float.
    for (const char* bad : {"nan", "inf", "-inf", "1e39"})
    {
        // Each bad text is tried once as the input and once as the output beside a good number, so
        // both fields must be checked. A float ends near 3.4e38, which puts 1e39 out of range.
        Type(kVYRPointFirstEditID, bad);
        Type(kVYRPointSecondEditID, "1");
        table->OnButton(kVYRPointAddID);
        Type(kVYRPointFirstEditID, "5");
        Type(kVYRPointSecondEditID, bad);
        table->OnButton(kVYRPointAddID);
    }
    EXPECT_EQ(table->GetRows().size(), 3u);

    // "Previous" and "Next" wrap; "Delete" shows the row that takes the place.
    Type(kVYRPointFirstEditID, "1");
    // The current row is found from the text in the first field. Input 1 is the first row, so
    // stepping back wraps to the last, and the fields are filled with six decimals.
    EXPECT_TRUE(table->OnButton(kVYRPointPreviousID));
    EXPECT_EQ(Field(kVYRPointFirstEditID), "3.000000");
    EXPECT_TRUE(table->OnButton(kVYRPointNextID));
    EXPECT_EQ(Field(kVYRPointFirstEditID), "1.000000");
    EXPECT_EQ(Field(kVYRPointSecondEditID), "9.000000");
    Type(kVYRPointFirstEditID, "3");
    EXPECT_TRUE(table->OnButton(kVYRPointDeleteID));
    EXPECT_EQ(Field(kVYRPointFirstEditID), "2.000000") << "the last row, when the last went";
    Type(kVYRPointFirstEditID, "7");
    // No row has the input 7, so there is nothing to delete or to step from, and the button
    // reports that with false.
    EXPECT_FALSE(table->OnButton(kVYRPointDeleteID));
    EXPECT_FALSE(table->OnButton(kVYRPointNextID));
    // The fixture's single editor slot is freed before the next Open. The old table pointer must
    // not be used until it is assigned again.
    editor->GetWindow()->Shutdown();
    editor.Reset();

    // A stored descending table stays; an odd last element is dropped.
    table = Open<cVYRWinInputOutputEditor>(0x71, _TableFloats({5, 50, 3, 30, 7}));
    EXPECT_EQ(StoredFloats(), (std::vector<float>{5, 50, 3, 30}));
    Type(kVYRPointFirstEditID, "4");
    Type(kVYRPointSecondEditID, "40");
    table->OnButton(kVYRPointAddID);
    // The table is not sorted again. 5 in the first row is already greater than 4, so the new row
    // goes in front of it and 3 stays last.
    EXPECT_EQ(StoredFloats(), (std::vector<float>{4, 40, 5, 50, 3, 30}))
        << "before the first row whose input is greater";
    cPXString text;
    PropertyValueText(0x71, _TableFloats({1, 2, 3}), text);
    EXPECT_STREQ(text.ToChar(), "(1.00,2.00) ");
}

TEST_F(CurveEditors, TheChartsAxesFollowTheRows)
{
    using tRow = cVYRWinInputOutputEditor::sRow;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    // Index 0 of each array is the input axis and index 1 the output axis. Rows with a number that
    // isn't finite are left out: in the fourth case just {2, 5} counts, and the expected maximum
    // of 3 comes from widening, not from the row {3, inf}.
    const struct
    {
        std::vector<tRow> rows;
        // The input axis starts at the smallest input. The output axis starts at 0 for outputs
        // above it, while a negative minimum gets a tenth more room: -4 gives -4.4.
        float min[2];
        // A range of no width is widened by 1, and the output maximum then gets a tenth of its
        // size on top: 5 becomes 6, then 6.6, and -2 becomes -1.8. At 1e30 adding 1 would be lost
        // in a float, so the widening is 2^-20 of the value. The largest floats stay as they are,
        // as a margin would overflow.
        float max[2];
        // A fifth of the range before the margin: outputs from -4 to -2 give 2 / 5 = 0.4. For the
        // largest floats the range itself exceeds a float, yet its fifth, 0.4 * big, has to come
        // out finite.
        float step[2];
    } cases[] = {
        {{}, {0, 0}, {1, 1.1f}, {0.2f, 0.2f}},
        {{{2, 5}}, {2, 0}, {3, 6.6f}, {0.2f, 0.2f}},
        {{{0, -4}, {1, -2}}, {0, -4.4f}, {1, -1.8f}, {0.2f, 0.4f}},
        {{{2, 5}, {nan, 1}, {3, inf}}, {2, 0}, {3, 6.6f}, {0.2f, 0.2f}},
        {{{1e30f, 1e30f}},
         {1e30f, 0},
         {1e30f * (1 + 0x1p-20f), 1.1e30f * (1 + 0x1p-20f)},
         {0x1p-20f * 1e30f * 0.2f, 0x1p-20f * 1e30f * 0.2f}},
        {{{-big, -big}, {big, big}}, {-big, -big}, {big, big}, {0.4f * big, 0.4f * big}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const cVYRWinInputOutputEditor::sAxes axes =
            cVYRWinInputOutputEditor::AxesFor(cases[i].rows);
        for (Sint32 a = 0; a < 2; ++a)
        {
            EXPECT_FLOAT_EQ(axes.min[a], cases[i].min[a]) << i << " axis " << a;
            EXPECT_FLOAT_EQ(axes.max[a], cases[i].max[a]) << i << " axis " << a;
            // The tolerance scales with the step, because the expected steps run from 0.2 to
            // beyond 1e38.
            EXPECT_NEAR(axes.step[a], cases[i].step[a], std::fabs(cases[i].step[a]) * 1e-5f)
                << i << " axis " << a;
            // A step of zero or infinity could not divide an axis, so this must hold for the
            // extreme rows too.
            EXPECT_TRUE(std::isfinite(axes.step[a]) && axes.step[a] > 0) << i;
        }
    }

    // The chart takes them, with one black series of the finite rows.
    cVYRWinInputOutputEditor* table =
        Open<cVYRWinInputOutputEditor>(0x71, _TableFloats({2, 5, nan, 1}));
    KWWinLineGraph* graph = table->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FLOAT_EQ(graph->GetAxisMax(1), 6.6f);
    EXPECT_FLOAT_EQ(graph->GetMajorStep(0), 0.2f);
    ASSERT_EQ(graph->GetValues().size(), 1u);
    // The row whose input is nan gives the chart no value, not even its finite output 1, though it
    // stays in the table.
    EXPECT_EQ(graph->GetValues()[0], (std::vector<float>{5}));
    EXPECT_EQ(graph->GetStyles()[0].color, table->MapColor(0, 0, 0));
    EXPECT_EQ(table->GetRows().size(), 2u) << "a stored row that is no number stays";
}

// "Edit Selected Property" opens the value dialog, which makes the curve by the configuration;
// "Okay" writes its points into the property.
TEST_F(CurveEditors, TheValueDialogEditsACurvePropertyThroughItsEditor)
{
    cKWRefPtr<cKWProperty> property(new cKWProperty(0x70, _CurveWords({0x000a0064, 0x00140190})));
    cKWRefPtr<cVYRWinPropertyValueDialog> dialog(new cVYRWinPropertyValueDialog(property));
    dialog->SetArea(120, 65, 520, 415);
    ASSERT_TRUE(root->AddChild(dialog));
    SetModal(dialog);
    ASSERT_NE(dialog->GetValueEditor(), nullptr);
    cKWRefPtr<cIVYRPropertyValueText> text;
    ASSERT_TRUE(
        dialog->GetValueEditor()->QueryInterface(kVYRPropertyValueTextIID, text.AsPPVoid()));
    // The cast relies on the configuration naming the bar editor for 0x70.
    auto* curve = static_cast<cVYRWinBarValueEditor*>(dialog->GetValueEditor()->GetWindow());
    ASSERT_EQ(curve->GetPoints().size(), 2u);
    cKWRefPtr<cIKWWinTextEdit> field;
    ASSERT_TRUE(curve->GetChildByIDAs(kVYRPointFirstEditID, kKWWinTextEditIID, field.AsPPVoid()));
    field->SetTextString(cPXString("15"), false);
    ASSERT_TRUE(curve->GetChildByIDAs(kVYRPointSecondEditID, kKWWinTextEditIID, field.AsPPVoid()));
    field->SetTextString(cPXString("7.5"), false);
    // The click arrives as the button's notification here, not through a direct OnButton call as
    // in the other tests.
    EXPECT_TRUE(curve->OnNotification(kKWWinBtnMsgClicked, kVYRPointAddID));
    EXPECT_EQ(property->GetPropertyValue()->GetCount(), 2u) << "not before Okay";
    EXPECT_TRUE(dialog->OnCommand(kVYRValueDialogOkayID));
    const cKWVariant* value = property->GetPropertyValue();
    ASSERT_EQ(value->GetType(), 0x8006);
    // The new point is stored between the old ones by its bar: 15 is 0x000f, and 7.5 is 750
    // hundredths, 0x02ee.
    EXPECT_EQ(std::vector<Uint32>(value->GetUint32Array(), value->GetUint32Array() + 3),
              (std::vector<Uint32>{0x000a0064, 0x000f02ee, 0x00140190}));
    // The dialog was not made by Open, so the fixture's destructor knows nothing of it and the
    // test takes it out of the root itself.
    root->RemoveChild(dialog);
}
