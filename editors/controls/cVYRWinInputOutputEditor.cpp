/*
 * Edits a float array of (input, output) pairs through two text fields, four buttons and a line
 * chart. BuildControls unpacks the array into mRows, the state the other methods share. Add and
 * delete find a row by the typed input, change mRows and call Refresh, which rewrites the text and
 * refills the chart; previous and next only put another row into the fields. StoreValue packs
 * mRows back into an array, and Refresh makes its text from that same array.
 */
#include "editors/controls/cVYRWinInputOutputEditor.h"

#include "editors/controls/VYRPointEditorControls.h"
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/KWServiceLookups.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/charts/KWWinLineGraph.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <string>

namespace
{

constexpr float kSameInput = 0.00001f;

// Values past the float range, such as FLT_MAX * 1.1 from AxesFor, become the nearest finite
// float.
float _ToFloat(double value)
{
    return static_cast<float>(
        std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The data range of the axis: the rows' finite values, 0 to 1 without any, and a range of
// its own width when all are one value. Widened where the float chart would see one value.
void _Range(const std::vector<cVYRWinInputOutputEditor::sRow>& rows, bool outputs, double& low,
            double& high)
{
    bool any = false;
    for (const cVYRWinInputOutputEditor::sRow& row : rows)
    {
        if (!std::isfinite(row.input) || !std::isfinite(row.output))
            continue;
        const double v = outputs ? row.output : row.input;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    if (!any)
    {
        low = 0.0;
        high = 1.0;
        return;
    }
    if (high == low)
        high += 1.0;
    // Only equal values of large magnitude get here still flat: at 100000000, adding 1 rounds away
    // in a float, so high becomes about 95 above low, which a float can tell apart.
    if (!(_ToFloat(high) > _ToFloat(low)))
        high = low + std::max(1.0, std::fabs(low)) * 0x1p-20;
}

float _Step(double low, double high)
{
    return std::max(_ToFloat((high - low) * 0.2), FLT_MIN);
}

} // namespace

cIKWUnknown* cVYRWinInputOutputEditor::Create()
{
    return static_cast<cIVYRPropertyValueEditor*>(new (std::nothrow) cVYRWinInputOutputEditor);
}

void cVYRWinInputOutputEditor::BuildControls()
{
    mRows.clear();
    if (mValue.GetType() == (cKWVariant::kTypeFloat32 | cKWVariant::kTypeArray) &&
        mValue.GetFloat32Array())
    {
        const Float32* values = mValue.GetFloat32Array();
        // Floats are taken in pairs in their stored order, without sorting; a last float without a
        // partner is left out, so 5 floats make 2 rows.
        for (Uint32 i = 0; i + 1 < mValue.GetCount(); i += 2)
            mRows.push_back({values[i], values[i + 1]});
    }
    const Sint32 y5 = VYRAddPointEditorControls(this,
                                                {{kVYRPointAddID, "Add/Update"},
                                                 {kVYRPointDeleteID, "Delete"},
                                                 {kVYRPointPreviousID, "Previous"},
                                                 {kVYRPointNextID, "Next"}},
                                                "Input:", "Output:", mTextColour);
    const cKWRefPtr<KWWinLineGraph> graph(new (std::nothrow) KWWinLineGraph);
    if (graph)
    {
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            graph->SetMarkerFont(builder->GetFontStyle(kVYREditorBodyTextStyle), kKWChartNoColor);
        // mpGraph is a bare pointer, set only when the chart was added: the local reference ends
        // with this method, and Refresh skips the chart while mpGraph is null.
        if (VYRAddPointEditorChart(this, graph.get(), y5, "Input", "Output"))
            mpGraph = graph.get();
    }
    Refresh();
}

// The tolerance lets an input that ShowPair printed with six decimals find its row again. From 128
// up, neighbouring floats lie further apart than 0.00001, so only an equal input matches.
Sint32 cVYRWinInputOutputEditor::_FindRow(float input) const
{
    for (size_t i = 0; i < mRows.size(); ++i)
        if (std::fabs(mRows[i].input - input) < kSameInput)
            return static_cast<Sint32>(i);
    return -1;
}

// The typed input picks the row for all four buttons. Delete, previous and next answer false when
// no row has it, while an add refused for its numbers still answers true.
bool cVYRWinInputOutputEditor::OnButton(Uint32 buttonId)
{
    cPXString text;
    if (!VYRPointEditText(this, kVYRPointFirstEditID, text))
        return false;
    const float x = static_cast<float>(PXLocaleAtof(text.ToChar()));
    switch (buttonId)
    {
        case kVYRPointAddID:
        {
            VYRPointEditText(this, kVYRPointSecondEditID, text);
            const float y = static_cast<float>(PXLocaleAtof(text.ToChar()));
            // "nan", "inf" and numbers beyond a float make no row.
            if (!std::isfinite(x) || !std::isfinite(y))
                return true;
            const Sint32 same = _FindRow(x);
            // A known input only has its output replaced; a new one goes before the first larger
            // input, so adding 2 to inputs 1 and 3 gives 1, 2, 3.
            if (same >= 0)
                mRows[static_cast<size_t>(same)].output = y;
            else
            {
                const auto above = std::find_if(mRows.begin(), mRows.end(),
                                                [x](const sRow& row) { return row.input > x; });
                mRows.insert(above, {x, y});
            }
            Refresh();
            return true;
        }
        case kVYRPointDeleteID:
        {
            const Sint32 found = _FindRow(x);
            if (found < 0)
                return false;
            mRows.erase(mRows.begin() + found);
            Refresh();
            if (!mRows.empty())
            {
                // Shows the row that moved into the gap, or else the new last one: deleting index
                // 2 of 3 rows leaves 2, and min(2, 1) picks index 1.
                const sRow& shown = mRows[std::min(static_cast<size_t>(found), mRows.size() - 1)];
                ShowPair(shown.input, shown.output);
            }
            return true;
        }
        case kVYRPointPreviousID:
        case kVYRPointNextID:
        {
            const Sint32 k = _FindRow(x);
            if (k < 0)
                return false;
            const Sint32 last = static_cast<Sint32>(mRows.size()) - 1;
            // Both directions wrap round: with 3 rows, previous from index 0 gives 2 and next from
            // 2 gives 0.
            const Sint32 shown =
                buttonId == kVYRPointPreviousID ? (k == 0 ? last : k - 1) : (k == last ? 0 : k + 1);
            ShowPair(mRows[static_cast<size_t>(shown)].input,
                     mRows[static_cast<size_t>(shown)].output);
            return true;
        }
        default:
            return false;
    }
}

void cVYRWinInputOutputEditor::ShowPair(float input, float output)
{
    if (!GetChildByID(kVYRPointFirstEditID))
        return;
    cPXString text;
    text.Sprintf("%f", static_cast<double>(input));
    VYRSetPointEditText(this, kVYRPointFirstEditID, text.ToChar());
    text.Sprintf("%f", static_cast<double>(output));
    VYRSetPointEditText(this, kVYRPointSecondEditID, text.ToChar());
}

cVYRWinInputOutputEditor::sAxes cVYRWinInputOutputEditor::AxesFor(const std::vector<sRow>& rows)
{
    double minX = 0.0, maxX = 1.0, minY = 0.0, maxY = 1.0;
    _Range(rows, false, minX, maxX);
    _Range(rows, true, minY, maxY);
    sAxes axes{};
    axes.step[0] = _Step(minX, maxX);
    axes.step[1] = _Step(minY, maxY);
    axes.min[0] = _ToFloat(minX);
    axes.max[0] = _ToFloat(maxX);
    // Outputs that are all positive are drawn from 0, and other ends get a tenth of margin.
    // Outputs 2 to 10 give 0 to 11; -10 to -5 give -11 to -4.5, as 0.9 moves a negative top
    // upwards.
    axes.min[1] = minY > 0.0 ? 0.0f : _ToFloat(minY * 1.1);
    axes.max[1] = _ToFloat(maxY > 0.0 ? maxY * 1.1 : maxY * 0.9);
    return axes;
}

void cVYRWinInputOutputEditor::Refresh()
{
    cKWVariant value;
    StoreValue(value);
    cPXString text;
    PropertyValueText(mPropertyID, value, text);
    VYRSetPointValueText(this, text);
    if (!mpGraph)
        return;
    mpGraph->RemoveAllSeries();
    mpGraph->RemoveAllCategoryLabels();
    mpGraph->SetSeriesCount(1);
    mpGraph->SetSeriesColor(MapColor(0, 0, 0), 0);
    const sAxes axes = AxesFor(mRows);
    for (Sint32 axis = 0; axis < 2; ++axis)
    {
        mpGraph->SetMajorStep(axis, axes.step[axis]);
        mpGraph->SetAxisMin(axis, axes.min[axis]);
        mpGraph->SetAxisMax(axis, axes.max[axis]);
    }
    // The chart spaces its points evenly; each is labelled with its input.
    Sint32 index = 0;
    for (const sRow& row : mRows)
    {
        // The label index moves only with an inserted point, so a skipped row does not shift later
        // labels off their points.
        if (!std::isfinite(row.input) || !std::isfinite(row.output))
            continue;
        mpGraph->InsertValue(row.output, 0, -1);
        text.Sprintf("%.2f", static_cast<double>(row.input));
        mpGraph->SetCategoryLabel(text, index++);
    }
    mpGraph->Invalidate();
}

void cVYRWinInputOutputEditor::StoreValue(cKWVariant& out)
{
    std::vector<Float32> values;
    for (const sRow& row : mRows)
        values.insert(values.end(), {row.input, row.output});
    out.SetFloat32Array(values.data(), static_cast<Uint32>(values.size()));
}

// The text is emptied first, so a value of another type answers false with no text. The floats 1,
// 2, 3 give "(1.00,2.00) ", with the odd one dropped.
bool cVYRWinInputOutputEditor::FormatValue(Uint32, const cKWVariant& value, cIKWString& out)
{
    out.FromChar("");
    if (value.GetType() != (cKWVariant::kTypeFloat32 | cKWVariant::kTypeArray))
        return false;
    std::string text;
    const Float32* values = value.GetFloat32Array();
    for (Uint32 i = 0; values && i + 1 < value.GetCount(); i += 2)
    {
        cPXString piece;
        piece.Sprintf("(%.2f,%.2f) ", static_cast<double>(values[i]),
                      static_cast<double>(values[i + 1]));
        text += piece.ToChar();
    }
    out.FromChar(text.c_str());
    return true;
}
