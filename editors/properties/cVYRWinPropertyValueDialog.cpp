/*
 * Init lays out the buttons, a help text and a value editor chosen by the property's id, and
 * button clicks arrive through OnNotification at OnCommand. The edited value lives in the editor's
 * controls until Okay, when the texts are checked, read back with StoreValue and set on the
 * property. Adding or removing an entry reads the value out, resizes it and puts a new editor in
 * the old one's area. mpValueEditor is a borrowed pointer to an editor that the child list keeps
 * alive, so it is cleared before that window is removed.
 */
#include "editors/properties/cVYRWinPropertyValueDialog.h"

#include "editors/controls/cVYRWinBarValueEditor.h"
#include "editors/controls/cVYRWinColorRampEditor.h"
#include "editors/properties/VYREditorControls.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/VYRValueParsing.h"
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "editors/properties/cVYRWinValueEditor.h"
#include "resdb/cIKWProperty.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/KWRect.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <vector>

namespace
{

// The element types whose lists "Add Value" and "Remove Value" change; 64-bit lists stay.
bool _IsResizableType(Uint16 type)
{
    switch (type)
    {
        case cKWVariant::kTypeBool:
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
        case cKWVariant::kTypeUint16:
        case cKWVariant::kTypeSint16:
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        case cKWVariant::kTypeFloat32:
            return true;
        default:
            return false;
    }
}

bool _IsSignedType(Uint16 type)
{
    return type == cKWVariant::kTypeSint8 || type == cKWVariant::kTypeSint16 ||
           type == cKWVariant::kTypeSint32 || type == cKWVariant::kTypeSint64;
}

// The words that make one entry of the list the property's editor shows: a key of the key table
// is three, a ramp's (position, colour) two. The list buttons add and remove whole entries, so
// they never split one. A curve's zero word would be a point at bar 0 that replaces the weight
// stored there: its points come and go through its own "Add" and "Delete" only (0).
Uint32 _EntryWords(Uint32 propertyId)
{
    const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(propertyId);
    // A property the configuration does not know is resized one element at a time.
    if (!info)
        return 1;
    switch (info->mEditorClassID)
    {
        case kVYRResKeyTableEditorCID:
            return 3;
        case kVYRColorRampEditorCID:
            return 2;
        case kVYRBarValueEditorCID:
            return 0;
        default:
            return 1;
    }
}

} // namespace

cVYRWinPropertyValueDialog::cVYRWinPropertyValueDialog(cIKWProperty* property) : mProperty(property)
{
}

// Places buttons from right to left; x is the right edge of the next one. With buttons of 80 by 20
// in a dialog of 400 by 300, Okay starts from (395, 295), lands at (315, 275) and leaves x at 310;
// Cancel then lands at (230, 275).
void cVYRWinPropertyValueDialog::_AddButton(Sint32& x, Sint32& y, Uint32 image, Uint32 id,
                                            const char* caption)
{
    cKWRefPtr<cIKWWinBtn> button;
    VYREditorCreateButton(button.AsOutParam(), image, kVYREditorButtonImageGroup, id,
                          cPXString(caption));
    // A button that could not be made leaves x and y as they were, so the next one takes its place
    // without a gap.
    if (!button)
        return;
    cIKWWin* window = button->GetWindow();
    // Okay alone lifts y from the bottom margin to the top of the button row, so it has to be
    // added first: the later buttons, the help text and the editor's area all use that y.
    if (id == kVYRValueDialogOkayID)
        y -= window->GetHeight();
    x -= window->GetWidth();
    window->MoveTo(x, y);
    AddChild(window);
    x -= 5;
}

bool cVYRWinPropertyValueDialog::Init()
{
    // A second call must not add the buttons and the editor again.
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetFillColor(224, 224, 224);
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    Sint32 x = width - 5;
    Sint32 y = height - 5;
    const Uint32 id = mProperty ? mProperty->GetPropertyID() : 0;
    _AddButton(x, y, 0x2001, kVYRValueDialogOkayID, "Okay");
    _AddButton(x, y, 0x2007, kVYRValueDialogCancelID, "Cancel");
    if (VYRIsVariableListProperty(id))
    {
        _AddButton(x, y, 0x2010, kVYRValueDialogAddValueID, "Add Value");
        _AddButton(x, y, 0x2011, kVYRValueDialogRemoveValueID, "Remove Value");
    }
    // x is 5 left of the leftmost button.
    cPXString help;
    VYRPropertyHelpText(id, help);
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), help, MapColor(0, 0, 0), nullptr);
    if (label)
    {
        // Adding 5 undoes the last gap, so the text ends at the leftmost button's left edge: with
        // x at 225 it spans 5 to 230.
        label->GetWindow()->SetArea(5, y, x + 5, height - 5);
        label->SetFlag(kKWWinTextFlagOpaque, true);
        AddChild(label->GetWindow());
    }
    // A property without a value gets no editor, and Okay then closes the dialog without writing.
    if (mProperty && mProperty->GetPropertyValue())
    {
        const cKWVariant value(*mProperty->GetPropertyValue());
        _MakeEditor(value, KWRect{5, 5, width - 5, y});
    }
    return KWWin::Init();
}

// Makes the editor for the property's id around the given value, which after _ResizeList differs
// from the property's own. On failure mpValueEditor stays null, and the list buttons and Okay then
// change nothing.
void cVYRWinPropertyValueDialog::_MakeEditor(const cKWVariant& value, const KWRect& area)
{
    mpValueEditor = nullptr;
    void* raw = nullptr;
    if (!mProperty ||
        !CreatePropertyEditor(mProperty->GetPropertyID(), &value, kVYRPropertyValueEditorIID, &raw))
        return;
    cKWRefPtr<cIVYRPropertyValueEditor> editor;
    // The factory hands over its reference through raw; Attach takes it without adding another,
    // and it is released when this method returns.
    editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
    cIKWWin* window = editor->GetWindow();
    window->SetAreaRect(area);
    // The child list keeps the editor; the dialog's pointer holds no reference.
    if (AddChild(window))
        mpValueEditor = editor.get();
}

bool cVYRWinPropertyValueDialog::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    // Unlock is paired with a successful Lock. Without a surface or a lock the fill is skipped and
    // the draw still reports success.
    if (surface && surface->Lock(kKWWinLockFill))
    {
        surface->FillRect(0, &GetDrawRect(), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    return true;
}

bool cVYRWinPropertyValueDialog::OnNotification(Uint32 code, Uint32 data)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    return OnCommand(data);
}

// Reads the value from the editor, not from the property, so edits not yet confirmed with Okay are
// carried into the new editor. mpValueEditor must be set, which OnCommand tests before the call.
void cVYRWinPropertyValueDialog::_ResizeList(bool grow)
{
    cKWVariant value;
    mpValueEditor->StoreValue(value);
    const Uint16 element = static_cast<Uint16>(value.GetType() & ~cKWVariant::kTypeArray);
    if (!_IsResizableType(element))
        return;
    // A single value counts as a list of one, so growing it by a one-word entry gives an array of
    // two.
    const Uint32 count = value.IsArray() ? value.GetCount() : 1;
    const Uint32 entryWords = _EntryWords(mProperty ? mProperty->GetPropertyID() : 0);
    if (entryWords == 0)
        return;
    // The division drops the words of an incomplete entry. Seven words of a key table are 2
    // entries: growing gives 9 words with the first 6 copied, shrinking gives 3.
    const Uint32 entries = count / entryWords;
    // The last entry cannot be removed, but an empty list can still grow.
    if (!grow && entries <= 1)
        return;
    const Uint32 size = cKWVariant::GetElementSize(element);
    const Uint32 newCount = (grow ? entries + 1 : entries - 1) * entryWords;
    // The new entry is zero: false, 0 or 0.0.
    std::vector<Uint8> buffer(static_cast<size_t>(newCount) * size + 1, 0);
    // A single value has no array data, so its bytes are read from the address of the value
    // itself.
    const Uint8* old = value.IsArray() ? static_cast<const Uint8*>(value.GetArrayData())
                                       : reinterpret_cast<const Uint8*>(value.GetUint8Address());
    // The smaller of the old and new sizes in whole entries, so the copy stays inside both
    // buffers.
    const Uint32 kept = grow ? entries * entryWords : newCount;
    if (old)
        std::copy(old, old + static_cast<size_t>(kept) * size, buffer.begin());
    cKWVariant resized;
    resized.SetArray(element | cKWVariant::kTypeArray, buffer.data(), newCount);
    KWRect area;
    // This reference keeps the window alive once RemoveChild has taken it from the child list, so
    // that Shutdown can still be called on it. The area is read before the removal, for the new
    // editor to fill.
    const cKWRefPtr<cIKWWin> oldWindow(mpValueEditor->GetWindow());
    oldWindow->GetArea(area);
    mpValueEditor = nullptr;
    RemoveChild(oldWindow);
    oldWindow->Shutdown();
    _MakeEditor(resized, area);
}

// Picks the check by the configured editor class: grid editors go to _CheckCells, the typed ones
// are checked field by field, and a property with any other class or no configuration passes.
// mProperty and mpValueEditor must be set, which OnCommand tests first.
bool cVYRWinPropertyValueDialog::_CheckFields(cPXString& refusal)
{
    // The typed field editors, one text field an element; the other editors read their own
    // controls.
    const struct
    {
        Uint32 classId;
        Uint16 type;
    } kTypedFields[] = {
        {kVYRSint64ValueEditorCID, cKWVariant::kTypeSint64},
        {kVYRUint32ValueEditorCID, cKWVariant::kTypeUint32},
        {kVYRSint32ValueEditorCID, cKWVariant::kTypeSint32},
        {kVYRSint8ValueEditorCID, cKWVariant::kTypeSint8},
        {kVYRUint8ValueEditorCID, cKWVariant::kTypeUint8},
        {kVYRBoolValueEditorCID, cKWVariant::kTypeBool},
        {kVYRFloat32ValueEditorCID, cKWVariant::kTypeFloat32},
    };
    const cVYRIngredPropertyInfo* info =
        VYRGetIngredConfig().FindProperty(mProperty->GetPropertyID());
    if (info && (info->mEditorClassID == kVYRArrayGridEditorCID ||
                 info->mEditorClassID == kVYRColorRampEditorCID))
        return _CheckCells(info->mEditorClassID == kVYRColorRampEditorCID, refusal);
    const auto typed = std::find_if(std::begin(kTypedFields), std::end(kTypedFields),
                                    [info](const auto& entry)
                                    { return info && info->mEditorClassID == entry.classId; });
    if (typed == std::end(kTypedFields))
        return true;
    const Uint16 type = typed->type;
    // The editor's text fields in the order of their ids, which follows the elements.
    std::vector<std::pair<Uint32, cIKWWinTextEdit*>> fields;
    // The callback captures nothing, so the vector reaches it through the context pointer.
    mpValueEditor->GetWindow()->EnumChildren(
        kKWWinTextEditIID,
        [](cIKWWin*, Uint32 id, void* child, void* context)
        {
            static_cast<std::vector<std::pair<Uint32, cIKWWinTextEdit*>>*>(context)->emplace_back(
                id, static_cast<cIKWWinTextEdit*>(child));
            return true;
        },
        &fields);
    // The refusal names a field by its place in this order, counted from 1, so the sort decides
    // which number the user reads.
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < fields.size(); ++i)
    {
        cPXString text;
        fields[i].second->GetText(text);
        if (VYRIsValueText(type, text.ToChar()))
            continue;
        cPXString name;
        VYRPropertyIdText(mProperty->GetPropertyID(), name);
        refusal.Sprintf("%s, field %u: \"%s\" is not a value of this property.", name.ToChar(),
                        static_cast<unsigned>(i + 1), text.ToChar());
        return false;
    }
    return true;
}

// Goes through the grid row by row and stops at the first bad cell. An editor in which no grid is
// found has nothing to check and passes.
bool cVYRWinPropertyValueDialog::_CheckCells(bool ramp, cPXString& refusal)
{
    cKWRefPtr<cIKWWinGrid> grid;
    if (!mpValueEditor->GetWindow()->GetChildByIDAs(kVYRArrayGridID, kKWWinGridIID,
                                                    grid.AsPPVoid()) ||
        !grid)
        return true;
    // The type comes from the property's stored value, not from the edited one, and matters for
    // the array grid only; the ramp's columns have fixed types.
    const cKWVariant* value = mProperty->GetPropertyValue();
    // The array grid's cells hold elements of the value's type, sixteen a row; the ramp's rows
    // a position and a colour's hexadecimal digits, before its colour swatch.
    const Uint16 element =
        value ? static_cast<Uint16>(value->GetType() & ~cKWVariant::kTypeArray) : 0;
    const Sint32 columns = ramp ? 2 : 16;
    static const char* const kRampColumns[] = {"Position", "Value"};
    cPXString text;
    // The rows end at the first one whose column 0 cannot be read.
    for (Sint32 row = 0; grid->GetCellText(0, row, text); ++row)
        for (Sint32 col = 0; col < columns; ++col)
        {
            // Cleared so that the text of the cell before cannot linger. A cell that cannot be
            // read is passed over, not refused.
            text.FromChar("");
            if (!grid->GetCellText(col, row, text))
                continue;
            bool good = false;
            // The signed elements are read back as decimals: a hexadecimal text would read 0.
            if (!ramp)
                good = VYRIsValueText(element, text.ToChar()) &&
                       !(_IsSignedType(element) && text.Find('x') >= 0) &&
                       !(_IsSignedType(element) && text.Find('X') >= 0);
            else if (col == 0)
                good = VYRIsValueText(cKWVariant::kTypeSint32, text.ToChar());
            else
            {
                // The prefix goes into a copy, so the refusal quotes the text as typed: "ff8000"
                // is checked as "0xff8000" but shown without the prefix.
                cPXString digits(text);
                digits.Trim();
                if (!digits.BeginsWith("0x") && !digits.BeginsWith("0X"))
                    digits.Insert(0, "0x", 2);
                good = VYRIsValueText(cKWVariant::kTypeUint32, digits.ToChar());
            }
            if (good)
                continue;
            cPXString name;
            VYRPropertyIdText(mProperty->GetPropertyID(), name);
            cPXString cell;
            // Array columns and all rows are numbered from 0 here, as the loops count them.
            if (ramp)
                cell.FromChar(kRampColumns[col]);
            else
                cell.Sprintf("column %d", col);
            refusal.Sprintf("%s, row %d, %s: \"%s\" is not a value of this property.",
                            name.ToChar(), row, cell.ToChar(), text.ToChar());
            return false;
        }
    return true;
}

bool cVYRWinPropertyValueDialog::OnCommand(Uint32 buttonId)
{
    switch (buttonId)
    {
        case kVYRValueDialogOkayID:
            if (mpValueEditor && mProperty)
            {
                // A field whose text is no value of the property's type keeps the dialog open.
                cPXString refusal;
                // The check comes before StoreValue and SetPropertyValue, so a refused text leaves
                // the property as it was.
                if (!_CheckFields(refusal))
                {
                    if (cIKWWinMgr* manager = GetWinMgr())
                        manager->MessageBox(refusal, cPXString("Property Value"), kKWWinMsgBoxOK);
                    return true;
                }
                cKWVariant value;
                mpValueEditor->StoreValue(value);
                mProperty->SetPropertyValue(value);
                VYREditorCloseDialog(this, 1);
            }
            else
                VYREditorCloseDialog(this, 0);
            return true;
        case kVYRValueDialogCancelID:
            VYREditorCloseDialog(this, 0);
            return true;
        case kVYRValueDialogAddValueID:
        case kVYRValueDialogRemoveValueID:
            if (mpValueEditor)
                _ResizeList(buttonId == kVYRValueDialogAddValueID);
            return true;
        // An unknown id also counts as handled, so OnNotification returns true for every click.
        default:
            return true;
    }
}
