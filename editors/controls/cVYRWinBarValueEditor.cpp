/*
 * Keeps a curve as a sorted map from bar to weight and translates between that map, the packed
 * words of the stored value, a line of text and a bar graph. BuildControls fills the map from the
 * value and makes the controls; button presses then change the map through SetPointWeight and
 * RemovePoint, which call Refresh to show the result. StoreValue packs the map again, and Refresh
 * uses it too, so that the text shows what would be stored.
 */
#include "editors/controls/cVYRWinBarValueEditor.h"

#include "editors/controls/VYRPointEditorControls.h"
#include "editors/properties/PropertyValueText.h"
#include "ui/charts/KWWinBarGraph.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <cmath>
#include <new>
#include <string>

namespace
{

// Bar 128 with weight 2.5 gives 250 hundredths, 0xfa, and so the word 0x008000fa.
Uint32 _PackPoint(Sint16 bar, float weight)
{
    // Hundredths to the nearest, ties to even; the weight is within 0 to 30 here.
    const Sint32 hundredths =
        static_cast<Sint32>(std::nearbyint(static_cast<double>(weight) * 100.0));
    return (static_cast<Uint32>(static_cast<Uint16>(bar)) << 16) |
           static_cast<Uint16>(static_cast<Sint16>(hundredths));
}

} // namespace

cIKWUnknown* cVYRWinBarValueEditor::Create()
{
    return static_cast<cIVYRPropertyValueEditor*>(new (std::nothrow) cVYRWinBarValueEditor);
}

void cVYRWinBarValueEditor::BuildControls()
{
    // Cleared first, so a value of another type or without data gives an empty curve.
    mPoints.clear();
    if (mValue.GetType() == 0x8006 && mValue.GetUint32Array())
    {
        const Uint32* words = mValue.GetUint32Array();
        // The low half is read as signed hundredths, so 0x008000fa becomes bar 128 with weight
        // 2.5. When two words name the same bar, the later one wins.
        for (Uint32 i = 0; i < mValue.GetCount(); ++i)
            mPoints[static_cast<Sint16>(words[i] >> 16)] =
                static_cast<float>(static_cast<Sint16>(words[i] & 0xffff) * 0.01);
    }
    const Sint32 y5 =
        VYRAddPointEditorControls(this, {{kVYRPointAddID, "Add"}, {kVYRPointDeleteID, "Delete"}},
                                  "Bar Value:", "Weight:", mTextColour);
    const cKWRefPtr<KWWinBarGraph> graph(new (std::nothrow) KWWinBarGraph);
    if (graph)
    {
        graph->SetAxisMin(0, 0.0f);
        graph->SetAxisMax(0, 255.0f);
        graph->SetAxisMin(1, 0.0f);
        graph->SetAxisMax(1, 30.0f);
        graph->SetMajorStep(1, 5.0f);
        // mpGraph holds no reference of its own and the local one ends with this function, so it
        // is set only once the editor has taken the graph as a child. Otherwise it stays null and
        // Refresh leaves the graph out.
        if (VYRAddPointEditorChart(this, graph.get(), y5, "Bar Value", "Weight"))
            mpGraph = graph.get();
    }
    Refresh();
}

bool cVYRWinBarValueEditor::OnButton(Uint32 buttonId)
{
    // Delete is obeyed only while more than two points exist, so the button cannot bring the curve
    // below two. RemovePoint itself has no such limit.
    cPXString bar;
    if (buttonId == kVYRPointAddID && VYRPointEditText(this, kVYRPointFirstEditID, bar))
    {
        cPXString weight;
        VYRPointEditText(this, kVYRPointSecondEditID, weight);
        SetPointWeight(static_cast<Sint16>(VYRReadSignedDecimal(bar.ToChar())),
                       static_cast<float>(PXAtof(weight.ToChar())));
    }
    else if (buttonId == kVYRPointDeleteID && mPoints.size() > 2 &&
             VYRPointEditText(this, kVYRPointFirstEditID, bar))
        RemovePoint(static_cast<Sint16>(VYRReadSignedDecimal(bar.ToChar())));
    return true;
}

void cVYRWinBarValueEditor::SetPointWeight(Sint16 bar, float weight)
{
    // A weight that is no number fails both tests.
    if (bar < 0 || bar > 255 || !(weight >= 0.0f && weight <= 30.0f))
        return;
    // Adds a new point or replaces the weight of an existing one, as a bar has only one.
    mPoints[bar] = weight;
    Refresh();
}

void cVYRWinBarValueEditor::RemovePoint(Sint16 bar)
{
    if (bar < 0 || bar > 255 || mPoints.erase(bar) == 0)
        return;
    Refresh();
}

float cVYRWinBarValueEditor::WeightAt(Sint32 bar) const
{
    if (mPoints.empty())
        return 0.0f;
    // The first point at or after the bar; none means the bar lies past the last point.
    const auto above = mPoints.lower_bound(static_cast<Sint16>(bar));
    if (above == mPoints.end())
        return mPoints.rbegin()->second;
    if (above->first == bar || above == mPoints.begin())
        return above->second;
    // A point before this one exists, as begin was handled above, and map keys differ, so b - a is
    // not zero. Between (0, 10) and (100, 20), bar 25 gives 10 + 10 * 25 / 100 = 12.5.
    const auto below = std::prev(above);
    const double a = below->first;
    const double b = above->first;
    return static_cast<float>(below->second +
                              (above->second - below->second) * (bar - a) / (b - a));
}

void cVYRWinBarValueEditor::Refresh()
{
    if (GetChildByID(kVYRPointValueTextID))
    {
        cKWVariant value;
        StoreValue(value);
        cPXString text;
        PropertyValueText(mPropertyID, value, text);
        VYRSetPointValueText(this, text);
    }
    if (!mpGraph)
        return;
    std::vector<float> weights(256);
    for (Sint32 i = 0; i < 256; ++i)
        weights[static_cast<size_t>(i)] = WeightAt(i);
    mpGraph->SetSeriesCount(1);
    mpGraph->SetSeriesValues(weights, 0);
    mpGraph->Invalidate();
}

void cVYRWinBarValueEditor::StoreValue(cKWVariant& out)
{
    // The map runs in ascending order, so the words are stored sorted by bar whatever order the
    // points were added in.
    std::vector<Uint32> words;
    for (const auto& [bar, weight] : mPoints)
        words.push_back(_PackPoint(bar, weight));
    out.SetUint32Array(words.data(), static_cast<Uint32>(words.size()));
}

bool cVYRWinBarValueEditor::FormatValue(Uint32, const cKWVariant& value, cIKWString& out)
{
    // Another kind of value shows its plain text.
    if (value.GetType() != 0x8006)
        return false;
    std::string text;
    const Uint32* words = value.GetUint32Array();
    // The word 0x008000fa adds "(128,2.50) ", with the space after each point. A null array gives
    // an empty text and still counts as formatted.
    for (Uint32 i = 0; words && i < value.GetCount(); ++i)
    {
        cPXString piece;
        piece.Sprintf("(%d,%.2f) ", static_cast<Sint32>(static_cast<Sint16>(words[i] >> 16)),
                      (words[i] & 0xffff) * 0.01);
        text += piece.ToChar();
    }
    out.FromChar(text.c_str());
    return true;
}
