#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWProperty;
class cPXString;
class cIVYRPropertyValueEditor;

// Buttons of the property value dialog; their ids are the commands they report.
constexpr Uint32 kVYRValueDialogOkayID = 0x26c10a3b;
constexpr Uint32 kVYRValueDialogCancelID = 0x26c10a3c;
constexpr Uint32 kVYRValueDialogAddValueID = 0x27c32aa4;
constexpr Uint32 kVYRValueDialogRemoveValueID = 0xc7c32aa9;

// The modal dialog that edits one property's value in the editor its configuration names.
// "Okay" writes the edited value into the property, which is the live resource's own; lists
// grow and shrink by one entry at a time (one element, or a whole key or ramp entry; a curve's
// points only through its own buttons), but the property changes only on "Okay".
class cVYRWinPropertyValueDialog : public KWWin
{
public:
    explicit cVYRWinPropertyValueDialog(cIKWProperty* property);

    bool Init() override;
    bool OnDraw() override;
    bool OnNotification(Uint32 code, Uint32 data) override;
    // Ends the modal run: 1 after "Okay" with an editor, 0 after "Cancel" or "Okay" without.
    bool OnCommand(Uint32 buttonId);

    // The editor shown, without a reference; null when none could be made.
    cIVYRPropertyValueEditor* GetValueEditor() const { return mpValueEditor; }

protected:
    ~cVYRWinPropertyValueDialog() override = default;

private:
    void _AddButton(Sint32& x, Sint32& y, Uint32 image, Uint32 id, const char* caption);
    void _MakeEditor(const cKWVariant& value, const KWRect& area);
    // Applies the list change of "Add Value" (grow) or "Remove Value" (shrink).
    void _ResizeList(bool grow);
    // False, with the message that names the property and the field, when a text field holds no
    // value of the property's type.
    bool _CheckFields(cPXString& refusal);
    // The cells of the array grid or of the colour ramp: false, with the refusal naming the
    // first cell whose text is no value of its column.
    bool _CheckCells(bool ramp, cPXString& refusal);

    cKWRefPtr<cIKWProperty> mProperty;
    cIVYRPropertyValueEditor* mpValueEditor = nullptr;
};
