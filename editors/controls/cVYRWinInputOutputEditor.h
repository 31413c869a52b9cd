#pragma once

#include "editors/controls/VYRPointEditorControls.h"
#include "editors/properties/cVYRIngredConfig.h"

#include <vector>

class KWWinLineGraph;

// The value editor of a table of (input, output) pairs, stored as floats in turn. Rows added
// here keep the inputs ascending; inputs closer than 0.00001 are one input. The table shows as
// text and as a line chart whose axes follow the data.
class cVYRWinInputOutputEditor final : public cVYRWinPointValueEditor
{
public:
    struct sRow
    {
        float input;
        float output;
    };
    // The chart's axes: ranges and major steps, 0 the inputs, 1 the outputs.
    struct sAxes
    {
        float min[2];
        float max[2];
        float step[2];
    };

    static cIKWUnknown* Create();

    void StoreValue(cKWVariant& out) override;
    bool FormatValue(Uint32 propertyId, const cKWVariant& value, cIKWString& out) override;

    bool OnButton(Uint32 buttonId) override;
    void Refresh();
    void ShowPair(float input, float output);

    const std::vector<sRow>& GetRows() const { return mRows; }
    KWWinLineGraph* GetGraph() const { return mpGraph; }
    // The axes for the rows; rows that are no finite numbers stay out of the ranges, and no
    // step is 0 or infinite.
    static sAxes AxesFor(const std::vector<sRow>& rows);

protected:
    void BuildControls() override;

private:
    ~cVYRWinInputOutputEditor() override = default;
    // The index of the first row at the input, or -1.
    Sint32 _FindRow(float input) const;

    std::vector<sRow> mRows;
    KWWinLineGraph* mpGraph = nullptr;
};
