#pragma once

#include "editors/properties/cIVYRPropertyValueText.h"
#include "editors/properties/cVYRWinValueEditor.h"
#include "util/PXTypes.h"

#include <initializer_list>

class KWWinChart;
class cIKWString;
class cIKWWin;
class cPXString;

// The child ids that the curve and the input/output table editors share.
constexpr Uint32 kVYRPointAddID = 0x26c10a3b;
constexpr Uint32 kVYRPointDeleteID = 0x26c10a3c;
constexpr Uint32 kVYRPointPreviousID = 0x26c10a40;
constexpr Uint32 kVYRPointNextID = 0x26c10a41;
constexpr Uint32 kVYRPointFirstEditID = 0x26c10a3e;
constexpr Uint32 kVYRPointSecondEditID = 0x26c10a3f;
constexpr Uint32 kVYRPointValueTextID = 0x26c10a3a;
constexpr Uint32 kVYRPointChartID = 0x26c10a3d;

struct sVYRPointButton
{
    Uint32 id;
    const char* caption;
};

// The base of the curve and the input/output table editors: a value editor that also writes
// the text of a stored value, and hands its button presses to OnButton.
class cVYRWinPointValueEditor : public cVYRWinValueEditor, public cIVYRPropertyValueText
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool OnNotification(Uint32 code, Uint32 data) override;

    // True when the press was handled.
    virtual bool OnButton(Uint32 buttonId) = 0;

protected:
    ~cVYRWinPointValueEditor() override = default;
};

// Text buttons left to right from (x, y), gap pixels apart; answers the height of the last.
Sint32 VYRAddButtonRow(cIKWWin* editor, std::initializer_list<sVYRPointButton> buttons, Sint32 x,
                       Sint32 y, Sint32 gap);

// The editors' common top: the buttons left to right at y 5, two labelled text edits below
// them and the value's text under those. Answers the top of the chart below them.
Sint32 VYRAddPointEditorControls(cIKWWin* editor, std::initializer_list<sVYRPointButton> buttons,
                                 const char* firstLabel, const char* secondLabel,
                                 Uint32 textColour);

// The chart under the controls, from the top to 5 pixels inside the editor's other edges, with
// its axis titles and the editors' text styles; true when the editor took it as its child.
bool VYRAddPointEditorChart(cIKWWin* editor, KWWinChart* chart, Sint32 top, const char* xTitle,
                            const char* yTitle);

// The text of the edit, empty when the edit is missing; false then.
bool VYRPointEditText(cIKWWin* editor, Uint32 id, cPXString& out);
void VYRSetPointEditText(cIKWWin* editor, Uint32 id, const char* text);
// Shows the text in the value text label when it exists.
void VYRSetPointValueText(cIKWWin* editor, const cIKWString& text);
