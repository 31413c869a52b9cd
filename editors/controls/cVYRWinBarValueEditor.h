#pragma once

#include "editors/controls/VYRPointEditorControls.h"

#include <map>
#include <vector>

class KWWinBarGraph;

constexpr Uint32 kVYRBarValueEditorCID = 0x071e971b;

// The value editor of a curve of weights over the bar values 0 to 255, given by points between
// which the weight runs linearly. A point is stored as one word: the bar value in the high half,
// the weight in hundredths in the low half. The curve shows as 256 bars.
class cVYRWinBarValueEditor final : public cVYRWinPointValueEditor
{
public:
    static cIKWUnknown* Create();

    void StoreValue(cKWVariant& out) override;
    bool FormatValue(Uint32 propertyId, const cKWVariant& value, cIKWString& out) override;

    bool OnButton(Uint32 buttonId) override;
    void Refresh();
    // Ignored outside bars 0 to 255 and weights 0 to 30.
    void SetPointWeight(Sint16 bar, float weight);
    void RemovePoint(Sint16 bar);

    const std::map<Sint16, float>& GetPoints() const { return mPoints; }
    // The weight at the bar: between points as the line through them, before the first and
    // after the last point that point's weight, and 0 without points.
    float WeightAt(Sint32 bar) const;
    KWWinBarGraph* GetGraph() const { return mpGraph; }

protected:
    void BuildControls() override;

private:
    ~cVYRWinBarValueEditor() override = default;

    std::map<Sint16, float> mPoints;
    // A child of the editor, which keeps it.
    KWWinBarGraph* mpGraph = nullptr;
};
