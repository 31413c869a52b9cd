/*
 * Lays out the child controls shared by the point value editors and gives access to them
 * afterwards. The layout runs from top to bottom: each helper answers a height or a y from which
 * its caller places the next part, and the chart takes what is left. Nothing here keeps pointers
 * to the controls; reading and writing find them again by their child ids, so a control that could
 * not be made only turns its later reads into a false result and its writes into no-ops.
 */
#include "editors/controls/VYRPointEditorControls.h"

#include "editors/properties/VYREditorControls.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/KWServiceLookups.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/charts/KWWinChart.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

namespace
{

// The label's window, placed and added; null when none can be made.
cIKWWin* _AddLabel(cIKWWin* editor, const char* caption, Sint32 x, Sint32 y, Uint32 textColour)
{
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), cPXString(caption), textColour, nullptr);
    if (!label)
        return nullptr;
    cIKWWin* window = label->GetWindow();
    window->MoveTo(x, y);
    editor->AddChild(window);
    return window;
}

Sint32 _LabelledEdit(cIKWWin* editor, const char* caption, Uint32 id, Sint32 y, Uint32 textColour)
{
    cIKWWin* label = _AddLabel(editor, caption, 5, y, textColour);
    const Sint32 width = label ? label->GetWidth() : 0;
    // The label stands at x 5, so width + 10 leaves 5 pixels between it and the edit. Without a
    // label the edit starts at x 10 and the row counts as 0 high.
    VYREditorCreateTextEdit(width + 10, y, editor, id, cPXString(), textColour);
    return label ? label->GetHeight() : 0;
}

} // namespace

bool cVYRWinPointValueEditor::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPropertyValueTextIID)
        return cVYRWinValueEditor::QueryInterface(iid, out);
    *out = static_cast<cIVYRPropertyValueText*>(this);
    // The base class is not asked on this path, so the reference handed out is counted here.
    AddRef();
    return true;
}

bool cVYRWinPointValueEditor::OnNotification(Uint32 code, Uint32 data)
{
    // A code other than a click answers false without reaching OnButton.
    return code == kKWWinBtnMsgClicked && OnButton(data);
}

Sint32 VYRAddButtonRow(cIKWWin* editor, std::initializer_list<sVYRPointButton> buttons, Sint32 x,
                       Sint32 y, Sint32 gap)
{
    Sint32 lastHeight = 0;
    for (const sVYRPointButton& b : buttons)
    {
        cKWRefPtr<cIKWWinBtn> button;
        VYREditorCreateButton(button.AsOutParam(), 0, 0, b.id, cPXString(b.caption));
        // A button that cannot be made takes no room: x stays put and the next one moves into its
        // place.
        if (!button)
            continue;
        cIKWWin* window = button->GetWindow();
        window->MoveTo(x, y);
        editor->AddChild(window);
        x += window->GetWidth() + gap;
        lastHeight = window->GetHeight();
    }
    return lastHeight;
}

Sint32 VYRAddPointEditorControls(cIKWWin* editor, std::initializer_list<sVYRPointButton> buttons,
                                 const char* firstLabel, const char* secondLabel, Uint32 textColour)
{
    // With buttons 20 high and labels 15 high, y2 is 30, y3 is 50, y4 is 70, and the chart starts
    // at 90.
    const Sint32 lastHeight = VYRAddButtonRow(editor, buttons, 5, 5, 5);
    const Sint32 y2 = lastHeight + 10;
    const Sint32 y3 =
        y2 + _LabelledEdit(editor, firstLabel, kVYRPointFirstEditID, y2, textColour) + 5;
    const Sint32 y4 =
        y3 + _LabelledEdit(editor, secondLabel, kVYRPointSecondEditID, y3, textColour) + 5;
    cIKWWin* text = _AddLabel(editor, "", 5, y4, textColour);
    if (!text)
        return y4 + 5;
    text->SetID(kVYRPointValueTextID);
    // The caption is still empty here, so the width comes from the editor, 5 pixels in on both
    // sides, to leave room for the text set later.
    text->SetWidth(editor->GetWidth() - 10);
    return y4 + text->GetHeight() + 5;
}

bool VYRAddPointEditorChart(cIKWWin* editor, KWWinChart* chart, Sint32 top, const char* xTitle,
                            const char* yTitle)
{
    chart->SetID(kVYRPointChartID);
    chart->SetArea(5, top, editor->GetWidth() - 5, editor->GetHeight() - 5);
    chart->SetAxisTitle(0, cPXString(xTitle), true);
    chart->SetAxisTitle(1, cPXString(yTitle), true);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        for (Sint32 axis = 0; axis < 2; ++axis)
        {
            chart->SetTickLabelFont(axis, builder->GetFontStyle(kVYREditorBodyTextStyle),
                                    kKWChartNoColor);
            chart->SetAxisTitleFont(axis, builder->GetFontStyle(kVYREditorTextStyle),
                                    kKWChartNoColor);
        }
    return editor->AddChild(chart);
}

bool VYRPointEditText(cIKWWin* editor, Uint32 id, cPXString& out)
{
    // Emptied before the lookup, so a caller that ignores the result never reads stale text.
    out.FromChar("");
    cKWRefPtr<cIKWWinTextEdit> edit;
    if (!editor->GetChildByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) || !edit)
        return false;
    edit->GetText(out);
    return true;
}

void VYRSetPointEditText(cIKWWin* editor, Uint32 id, const char* text)
{
    cKWRefPtr<cIKWWinTextEdit> edit;
    if (editor->GetChildByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) && edit)
        edit->SetTextString(cPXString(text), false);
}

void VYRSetPointValueText(cIKWWin* editor, const cIKWString& text)
{
    if (cIKWWin* label = editor->GetChildByID(kVYRPointValueTextID))
        label->SetCaption(text);
}
