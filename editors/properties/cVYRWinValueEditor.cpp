/*
 * Builds the child windows in which a property's value is edited, and turns what was typed or
 * chosen back into a cKWVariant. A table row of type, control, id base and readers drives one
 * shared class for the text, spinner and combo editors, while a second class shows arrays as a
 * grid. Init has BuildControls create the controls from mValue; StoreValue later finds them again
 * by id, parses them, updates mValue and hands it out. The value, property id and colours are read
 * while building, so they have to be in place before Init. VYRValueEditorClasses pairs the class
 * ids with the functions that make the editors.
 */
#include "editors/properties/cVYRWinValueEditor.h"

#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYREditorControls.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "framework/cIKWCOM.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

using tType = Uint16;

// Chooses the branch in both _MakeControl and _ReadControl, which must agree: a control made under
// one interface is looked up again under the same one.
enum class eControl
{
    kText,
    kSpinner,
    kCombo,
};

// How a field's text is read back.
enum class eReader
{
    // Has no work to do in _Read, because StoreValue handles string values before it gets to the
    // readers.
    kString,
    kNumber,
    // Goes through VYRReadSignedDecimal, which yields a 32-bit word even when the value edited is
    // a Sint64.
    kSignedDecimal,
    kSint64,
    kFloat,
    kBool,
};

// One typed editor: the value it edits, its controls and its readers.
struct sEditorKind
{
    // Besides naming the class to its creator, this decides which map of names fills a combo in
    // BuildControls.
    Uint32 classId;
    // The single type; its array is the type with the array bit.
    tType type;
    eControl control;
    // The control of element i has the id firstId + i, and a single value uses firstId itself.
    // Rows may share a base, as four of the number editors do, since an editor looks only among
    // its own children.
    Uint32 firstId;
    // Used when the value has exactly the row's type; elementReader serves the elements of an
    // array. Only text controls go through a reader, as spinners and combos deliver numbers
    // directly.
    eReader singleReader;
    eReader elementReader;
};

// Or'ed onto an element type it gives the type of an array of them; masking it off gives the
// element type back.
constexpr tType kArrayBit = cKWVariant::kTypeArray;

// The family, one row a class: cVYRWinStringValueEditor, cVYRWinSint64ValueEditor,
// cVYRWinUint32ValueEditor, cVYRWinSint32ValueEditor, cVYRWinSint8ValueEditor,
// cVYRWinUint8ValueEditor, cVYRWinBoolValueEditor, cVYRWinFloat32ValueEditor,
// cVYRWinByteSpinnerEditor, cVYRWinUint32ChoiceEditor and cVYRWinUint8ChoiceEditor.
constexpr sEditorKind kKinds[] = {
    {kVYRStringValueEditorCID, cKWVariant::kTypeString, eControl::kText, 0xf9e2e9e4,
     eReader::kString, eReader::kString},
    {kVYRSint64ValueEditorCID, cKWVariant::kTypeSint64, eControl::kText, 0x490e039a,
     eReader::kSignedDecimal, eReader::kSint64},
    {kVYRUint32ValueEditorCID, cKWVariant::kTypeUint32, eControl::kText, 0x5a293904,
     eReader::kNumber, eReader::kNumber},
    {kVYRSint32ValueEditorCID, cKWVariant::kTypeSint32, eControl::kText, 0x5a293904,
     eReader::kSignedDecimal, eReader::kNumber},
    {kVYRSint8ValueEditorCID, cKWVariant::kTypeSint8, eControl::kText, 0x5a293904,
     eReader::kSignedDecimal, eReader::kNumber},
    {kVYRUint8ValueEditorCID, cKWVariant::kTypeUint8, eControl::kText, 0x5a293904, eReader::kNumber,
     eReader::kNumber},
    {kVYRBoolValueEditorCID, cKWVariant::kTypeBool, eControl::kText, 0x67c35a67, eReader::kBool,
     eReader::kBool},
    {kVYRFloat32ValueEditorCID, cKWVariant::kTypeFloat32, eControl::kText, 0xda4fb6f6,
     eReader::kFloat, eReader::kFloat},
    {kVYRByteSpinnerEditorCID, cKWVariant::kTypeUint32, eControl::kSpinner, 0xba293da4,
     eReader::kNumber, eReader::kNumber},
    {kVYRUint32ChoiceEditorCID, cKWVariant::kTypeUint32, eControl::kCombo, 0x46c60dbf,
     eReader::kNumber, eReader::kNumber},
    {kVYRUint8ChoiceEditorCID, cKWVariant::kTypeUint8, eControl::kCombo, 0xc7c34b1a,
     eReader::kNumber, eReader::kNumber},
};

// Elements are carried as 64 bits (floats as their value) between the value and the controls.
struct sElement
{
    // Signed values of 8 and 32 bits are held zero-extended, not sign-extended: a Sint8 of -3 is
    // 0xfd, or 253, here. The sign returns only when the bits are narrowed to the real type.
    Uint64 bits = 0;
    // Used for Float32 alone; bits stays 0 for it, and real stays 0 for the other types.
    double real = 0.0;
};

// The value must be of the given type or an array of it, with index below its count, because
// nothing is checked here. The index is ignored for a single value. A type without a case, such as
// a string, gives a zero element.
sElement _ElementOf(const cKWVariant& value, tType type, Uint32 index)
{
    sElement element;
    const bool array = value.IsArray();
    const void* data = array ? value.GetArrayData() : nullptr;
    switch (type)
    {
        case cKWVariant::kTypeBool:
            // Array bytes other than 0 become 1, so that later code sees just 0 or 1.
            element.bits = array ? (static_cast<const Uint8*>(data)[index] != 0)
                                 : (*value.GetBoolAddress() ? 1 : 0);
            break;
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
            // Both byte types are read through the unsigned view, which keeps the bit pattern and
            // leaves the upper 56 bits zero.
            element.bits =
                array ? static_cast<const Uint8*>(data)[index] : *value.GetUint8Address();
            break;
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
            element.bits =
                array ? static_cast<const Uint32*>(data)[index] : *value.GetUint32Address();
            break;
        case cKWVariant::kTypeSint64:
            element.bits =
                array ? static_cast<const Uint64*>(data)[index] : *value.GetUint64Address();
            break;
        case cKWVariant::kTypeFloat32:
            element.real =
                array ? static_cast<const Float32*>(data)[index] : *value.GetFloat32Address();
            break;
        default:
            break;
    }
    return element;
}

// The reverse of _ElementOf for one value. Narrowing keeps the low bits, so 300 typed for a Uint8
// becomes 44 (300 - 256), and 0xfd becomes a Sint8 of -3.
cKWVariant _SingleOf(tType type, const sElement& element)
{
    cKWVariant value;
    switch (type)
    {
        case cKWVariant::kTypeBool:
            value.SetBool(element.bits != 0);
            break;
        case cKWVariant::kTypeUint8:
            value.SetUint8(static_cast<Uint8>(element.bits));
            break;
        case cKWVariant::kTypeSint8:
            value.SetSint8(static_cast<Sint8>(static_cast<Uint8>(element.bits)));
            break;
        case cKWVariant::kTypeUint32:
            value.SetUint32(static_cast<Uint32>(element.bits));
            break;
        case cKWVariant::kTypeSint32:
            value.SetSint32(static_cast<Sint32>(static_cast<Uint32>(element.bits)));
            break;
        case cKWVariant::kTypeSint64:
            value.SetSint64(static_cast<Sint64>(element.bits));
            break;
        case cKWVariant::kTypeFloat32:
            value.SetFloat32(static_cast<Float32>(element.real));
            break;
        default:
            break;
    }
    return value;
}

// Writes the element into a buffer of the type's elements.
void _PutElement(std::vector<Uint8>& buffer, tType type, Uint32 index, const sElement& element)
{
    // The buffer must already hold index + 1 elements of this type; it is never grown here.
    Uint8* data = buffer.data();
    switch (type)
    {
        case cKWVariant::kTypeBool:
            reinterpret_cast<bool*>(data)[index] = element.bits != 0;
            break;
        case cKWVariant::kTypeUint8:
        case cKWVariant::kTypeSint8:
            data[index] = static_cast<Uint8>(element.bits);
            break;
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
        {
            const Uint32 word = static_cast<Uint32>(element.bits);
            // Copies the word in the machine's own byte order, at an offset that has to match the
            // element size StoreValue used for the buffer: element 3 fills bytes 12 to 15.
            std::memcpy(data + 4 * index, &word, 4);
            break;
        }
        case cKWVariant::kTypeSint64:
            std::memcpy(data + 8 * index, &element.bits, 8);
            break;
        case cKWVariant::kTypeFloat32:
        {
            const Float32 real = static_cast<Float32>(element.real);
            std::memcpy(data + 4 * index, &real, 4);
            break;
        }
        default:
            break;
    }
}

// Fills bits or real according to the reader, leaving the other at zero. The type matters only to
// the signed decimal reader.
sElement _Read(eReader reader, const char* text, tType type)
{
    sElement element;
    switch (reader)
    {
        case eReader::kNumber:
            element.bits = PXStrToUint32(text);
            break;
        case eReader::kSignedDecimal:
        {
            // The signed decimal reader works on 32 bits; a 64-bit value takes its sign.
            const Uint32 word = VYRReadSignedDecimal(text);
            // Typing -5 gives the word 0xfffffffb. For a Sint64 it is widened through Sint32 to
            // 0xfffffffffffffffb, still -5; without that step it would read as 4294967291.
            // Narrower types keep the plain word, as _SingleOf and _PutElement cut it to size.
            element.bits = type == cKWVariant::kTypeSint64
                               ? static_cast<Uint64>(static_cast<Sint64>(static_cast<Sint32>(word)))
                               : word;
            break;
        }
        case eReader::kSint64:
            element.bits = static_cast<Uint64>(PXStrToInt64(text));
            break;
        case eReader::kFloat:
            // Text that does not start with a number gives 0.0, and anything after the number is
            // ignored.
            element.real = std::strtod(text, nullptr);
            break;
        case eReader::kBool:
            element.bits = VYRReadBoolText(text) ? 1 : 0;
            break;
        case eReader::kString:
            break;
    }
    return element;
}

// The text, spinner and combo editors: one control a value element.
class cVYRWinFieldValueEditor final : public cVYRWinValueEditor
{
public:
    // Only a reference to the row is kept, so the row must outlive the editor; the rows of kKinds
    // do, being static.
    explicit cVYRWinFieldValueEditor(const sEditorKind& kind) : mKind(kind) {}

    void StoreValue(cKWVariant& out) override;

protected:
    void BuildControls() override;

private:
    bool _IsSingle() const { return mValue.GetType() == mKind.type; }
    // The elements of the array the editor shows; a value of another type shows none.
    Uint32 _ElementCount() const
    {
        // An array type whose data pointer is null counts as empty, so callers can index the data
        // freely below this count.
        return mValue.GetType() == (mKind.type | kArrayBit) && mValue.GetArrayData()
                   ? mValue.GetCount()
                   : 0;
    }
    void _MakeControl(Sint32 y, Uint32 id, const sElement& element);
    // False when the control is missing, leaving the element as it was.
    bool _ReadControl(Uint32 id, bool single, sElement& element);
    // Takes one element in the carried form described at sElement.
    cKWVariant _ElementText(const sElement& element) const;

    const sEditorKind& mKind;
    // The number behind each combo item, in item order: _MakeControl fills the items from it and
    // _ReadControl maps the selected index back through it.
    std::vector<Uint32> mChoices;
};

// The choices are loaded before the first control is made, since each combo copies its items from
// them. A value that is neither the row's type nor an array of it gets no control.
void cVYRWinFieldValueEditor::BuildControls()
{
    if (mKind.control == eControl::kCombo)
    {
        mChoices.clear();
        if (mKind.classId == kVYRUint32ChoiceEditorCID)
        {
            cVYRIngredConfig::tUint32Names names;
            GetUint32ValueNames(mPropertyID, names);
            for (const auto& entry : names)
                mChoices.push_back(entry.first);
        }
        else
        {
            cVYRIngredConfig::tUint8Names names;
            GetUint8ValueNames(mPropertyID, names);
            for (const auto& entry : names)
                mChoices.push_back(entry.first);
        }
    }
    if (_IsSingle())
    {
        // For a string this is just a zero element; _MakeControl takes the text from mValue
        // itself.
        sElement element = _ElementOf(mValue, mKind.type, 0);
        _MakeControl(5, mKind.firstId, element);
        return;
    }
    const Uint32 count = _ElementCount();
    // Controls stand 20 pixels apart from y = 5, so element 2 sits at y = 45 with the id firstId +
    // 2.
    for (Uint32 i = 0; i < count; ++i)
        _MakeControl(5 + 20 * static_cast<Sint32>(i), mKind.firstId + i,
                     _ElementOf(mValue, mKind.type, i));
}

void cVYRWinFieldValueEditor::_MakeControl(Sint32 y, Uint32 id, const sElement& element)
{
    switch (mKind.control)
    {
        case eControl::kText:
        {
            // Booleans are written as words that VYRReadBoolText understands. Numbers are wrapped
            // in a single-value variant first, so PropertyValueText formats an array's element as
            // it would a lone value of the property.
            cPXString text;
            if (mKind.type == cKWVariant::kTypeString)
                mValue.GetString(text);
            else if (mKind.type == cKWVariant::kTypeBool)
                text.FromChar(element.bits ? "true" : "false");
            else
                PropertyValueText(mPropertyID, _SingleOf(mKind.type, element), text);
            VYREditorCreateTextEdit(5, y, this, id, text, mTextColour);
            break;
        }
        case eControl::kSpinner:
            // The limits 0 and 255 are the spinner's range, though the value behind it is a
            // Uint32.
            VYREditorCreateSpinner(5, y, this, id, 0, 255, static_cast<Sint32>(element.bits));
            break;
        case eControl::kCombo:
        {
            cIKWCOM* com = KWGetCOM();
            cKWRefPtr<cIKWWinCombo> combo;
            // Leaving without a control is allowed for: _ReadControl then finds none under the id
            // and the element keeps its value.
            if (!com || !com->GetClassObject(kKWWinComboCID, kKWWinComboIID, combo.AsPPVoid()) ||
                !combo)
                return;
            cIKWWin* window = combo->GetWindow();
            window->SetArea(0, 0, GetWidth(), 18);
            window->MoveTo(5, y);
            window->SetID(id);
            // Stays -1 until a choice equals the element, and the first match wins. If none
            // matches, the combo shows its first item.
            Sint32 selected = -1;
            for (size_t i = 0; i < mChoices.size(); ++i)
            {
                sElement choice;
                choice.bits = mChoices[i];
                cPXString text;
                // Items get their wording from the same formatter as the text fields, applied to
                // the choice's number in the row's type.
                PropertyValueText(mPropertyID, _SingleOf(mKind.type, choice), text);
                combo->InsertItem(text, -2);
                if (selected < 0 && mChoices[i] == static_cast<Uint32>(element.bits))
                    selected = static_cast<Sint32>(i);
            }
            combo->SetSelection(selected < 0 ? 0 : selected, false);
            combo->SetTextColor(0, mTextColour);
            combo->SetHighlightColor(mHighlightColour);
            window->SetFillColor(224, 224, 224);
            AddChild(window);
            break;
        }
    }
}

// Looks the control up by id on each call, so the editor holds no pointers to its controls. The
// element is written only when the result is true, which lets StoreValue pass in the old value and
// ignore a failure.
bool cVYRWinFieldValueEditor::_ReadControl(Uint32 id, bool single, sElement& element)
{
    switch (mKind.control)
    {
        case eControl::kText:
        {
            cKWRefPtr<cIKWWinTextEdit> edit;
            if (!GetChildByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) || !edit)
                return false;
            cPXString text;
            edit->GetText(text);
            element =
                _Read(single ? mKind.singleReader : mKind.elementReader, text.ToChar(), mKind.type);
            return true;
        }
        case eControl::kSpinner:
        {
            cKWRefPtr<cIKWWinSpinner> spinner;
            if (!GetChildByIDAs(id, kKWWinSpinnerIID, spinner.AsPPVoid()) || !spinner)
                return false;
            // Goes through Uint32 so that the upper half of bits stays zero, as it does for values
            // from _ElementOf.
            element.bits = static_cast<Uint32>(spinner->GetValue());
            return true;
        }
        case eControl::kCombo:
        {
            cKWRefPtr<cIKWWinCombo> combo;
            if (!GetChildByIDAs(id, kKWWinComboIID, combo.AsPPVoid()) || !combo)
                return false;
            const Sint32 index = combo->GetSelectionIndex();
            // An empty value map offers nothing; the element keeps its value.
            if (index < 0 || static_cast<size_t>(index) >= mChoices.size())
                return false;
            // The index was checked against mChoices just before, which also covers a combo with
            // nothing selected.
            element.bits = mChoices[static_cast<size_t>(index)];
            return true;
        }
    }
    return false;
}

// Updates mValue first and then assigns it to out, so the editor's own copy and the caller's
// agree. There are three paths: a string, a single value of the row's type, and otherwise an array
// rebuilt element by element.
void cVYRWinFieldValueEditor::StoreValue(cKWVariant& out)
{
    if (mKind.type == cKWVariant::kTypeString)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        // If the edit control is missing, a value that is already a string stays as it is; a value
        // of another type is replaced, so that out carries a string either way.
        if (GetChildByIDAs(mKind.firstId, kKWWinTextEditIID, edit.AsPPVoid()) && edit)
        {
            cPXString text;
            edit->GetText(text);
            mValue.SetString(text);
        }
        else if (mValue.GetType() != cKWVariant::kTypeString)
            mValue.SetString("");
        out = mValue;
        return;
    }
    if (_IsSingle())
    {
        sElement element;
        // When the control cannot be read, mValue is left alone and the old value goes out.
        if (_ReadControl(mKind.firstId, true, element))
            mValue = _SingleOf(mKind.type, element);
        out = mValue;
        return;
    }
    const Uint32 count = _ElementCount();
    const Uint32 size = cKWVariant::GetElementSize(mKind.type);
    // The extra byte keeps the buffer from being empty, so data() points at real storage even when
    // count is 0.
    std::vector<Uint8> buffer(static_cast<size_t>(count) * size + 1);
    for (Uint32 i = 0; i < count; ++i)
    {
        // Elements without a control keep their values.
        sElement element = _ElementOf(mValue, mKind.type, i);
        // The result can be ignored because a failed read leaves the element loaded on the line
        // before.
        _ReadControl(mKind.firstId + i, false, element);
        _PutElement(buffer, mKind.type, i, element);
    }
    // Replaces the array only after the loop, which still reads the old elements from mValue.
    mValue.SetArray(mKind.type | kArrayBit, buffer.data(), count);
    out = mValue;
}

// Elements 16 a row, whole rows only, in a grid with numbered headings.
class cVYRWinArrayGridEditor final : public cVYRWinValueEditor
{
public:
    void StoreValue(cKWVariant& out) override;

protected:
    void BuildControls() override;

private:
    static constexpr Sint32 kColumns = 16;
    // The division drops a partial last row: 40 elements make 2 rows, and the last 8 are not
    // shown. A null data pointer gives no rows, so the loops over the cells never touch it.
    Sint32 _Rows() const
    {
        return mValue.IsArray() && mValue.GetArrayData()
                   ? static_cast<Sint32>(mValue.GetCount() / kColumns)
                   : 0;
    }
    tType _ElementType() const { return static_cast<tType>(mValue.GetType() & ~kArrayBit); }
};

// The editor configuration gives the grid its Sint64 arrays too, the zones' costs: they are
// shown and read back like the other signed arrays, on 64 bits.
bool _IsGridType(tType type)
{
    // Both cell switches rely on this list: they name each of these types but Float32, which falls
    // to their default. A type added here needs its own case in BuildControls and in StoreValue,
    // or it would be handled as a float.
    return type == cKWVariant::kTypeUint8 || type == cKWVariant::kTypeSint8 ||
           type == cKWVariant::kTypeUint16 || type == cKWVariant::kTypeSint16 ||
           type == cKWVariant::kTypeUint32 || type == cKWVariant::kTypeSint32 ||
           type == cKWVariant::kTypeSint64 || type == cKWVariant::kTypeFloat32;
}

void cVYRWinArrayGridEditor::BuildControls()
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinGrid> grid;
    if (!com || !com->GetClassObject(kKWWinGridCID, kKWWinGridIID, grid.AsPPVoid()) || !grid)
        return;
    cIKWWin* window = grid->GetWin();
    // StoreValue finds the grid again by this id.
    window->SetID(kVYRArrayGridID);
    grid->SetArea(5, 5, GetWidth() - 5, GetHeight() - 23);
    grid->SetFlags(kKWWinGridFlagColHeading);
    grid->SetFlags(kKWWinGridFlagRowHeading);
    grid->SetFlags(kKWWinGridFlagEdit);
    const Uint32 black = MapColor(0, 0, 0);
    grid->SetColor(black, 0);
    grid->SetColor(MapColor(255, 255, 255), 1);
    grid->SetGridColors(black, black);
    grid->SetBackColor(MapColor(224, 224, 224));
    // The grid's own row height sets the scale: headings are one row height in size and columns
    // two.
    const Sint32 rowHeight = grid->GetDefaultRowHeight();
    grid->SetHeaderSizes(rowHeight, rowHeight);
    grid->SetColWidth(0, kColumns, 2 * rowHeight);
    grid->SetSelectionRule(2, 1);
    const Sint32 rows = _Rows();
    const tType type = _ElementType();
    cPXString text;
    for (Sint32 c = 0; c < kColumns; ++c)
    {
        text.Sprintf("%d", c);
        grid->SetColTitle(c, text);
    }
    for (Sint32 r = 0; r < rows; ++r)
    {
        text.Sprintf("%d", r);
        grid->SetRowTitle(r, text);
        // An array of a type the grid does not handle still gets its numbered rows, but its cells
        // stay unfilled.
        if (!mValue.IsArray() || !_IsGridType(type))
            continue;
        for (Sint32 c = 0; c < kColumns; ++c)
        {
            // Elements run along the rows: row 1, column 3 is element 19.
            const Uint32 i = static_cast<Uint32>(r * kColumns + c);
            const void* data = mValue.GetArrayData();
            switch (type)
            {
                case cKWVariant::kTypeUint8:
                    // Widened to 32 bits to match the format, so that a byte prints as a number.
                    text.Sprintf("%u", Uint32{static_cast<const Uint8*>(data)[i]});
                    break;
                case cKWVariant::kTypeUint16:
                    text.Sprintf("%u", Uint32{static_cast<const Uint16*>(data)[i]});
                    break;
                case cKWVariant::kTypeUint32:
                    text.Sprintf("%u", static_cast<const Uint32*>(data)[i]);
                    break;
                case cKWVariant::kTypeSint8:
                    text.Sprintf("%d", Sint32{static_cast<const Sint8*>(data)[i]});
                    break;
                case cKWVariant::kTypeSint16:
                    text.Sprintf("%d", Sint32{static_cast<const Sint16*>(data)[i]});
                    break;
                case cKWVariant::kTypeSint32:
                    text.Sprintf("%d", static_cast<const Sint32*>(data)[i]);
                    break;
                case cKWVariant::kTypeSint64:
                    text.Sprintf("%lld",
                                 static_cast<long long>(static_cast<const Sint64*>(data)[i]));
                    break;
                // Only Float32 gets here, the other grid types having cases above.
                default:
                    text.Sprintf("%.3g", static_cast<double>(static_cast<const Float32*>(data)[i]));
                    break;
            }
            // Each cell is a text field, to be typed into.
            grid->SetCellText(c, r, text.ToChar(), -1, 0, true);
        }
    }
    // Added once it is filled; the local reference ends with this method, and later access goes
    // through the child's id.
    AddChild(window);
}

// Writes the cells straight into mValue's array instead of rebuilding it, so the count stays the
// same and elements beyond the last whole row keep their values.
void cVYRWinArrayGridEditor::StoreValue(cKWVariant& out)
{
    cKWRefPtr<cIKWWinGrid> grid;
    const tType type = _ElementType();
    // If the grid is missing or the type is not one it handles, nothing is parsed and mValue goes
    // out as it stands.
    if (GetChildByIDAs(kVYRArrayGridID, kKWWinGridIID, grid.AsPPVoid()) && grid &&
        mValue.IsArray() && _IsGridType(type))
    {
        void* data = mValue.GetArrayData();
        const Sint32 rows = _Rows();
        for (Sint32 r = 0; r < rows; ++r)
            for (Sint32 c = 0; c < kColumns; ++c)
            {
                cPXString text;
                // A cell that gives no text leaves its element unchanged.
                if (!grid->GetCellText(c, r, text))
                    continue;
                const char* chars = text.ToChar();
                const size_t i = static_cast<size_t>(r * kColumns + c);
                switch (type)
                {
                    case cKWVariant::kTypeUint8:
                        // Parsed at 32 bits and then cut to the element's width, so 300 in a Uint8
                        // cell is stored as 44. The signed types below parse at 64 bits and are
                        // cut the same way.
                        static_cast<Uint8*>(data)[i] = static_cast<Uint8>(PXStrToUint32(chars));
                        break;
                    case cKWVariant::kTypeUint16:
                        static_cast<Uint16*>(data)[i] = static_cast<Uint16>(PXStrToUint32(chars));
                        break;
                    case cKWVariant::kTypeUint32:
                        static_cast<Uint32*>(data)[i] = PXStrToUint32(chars);
                        break;
                    case cKWVariant::kTypeSint8:
                        static_cast<Sint8*>(data)[i] = static_cast<Sint8>(PXStrToInt64(chars));
                        break;
                    case cKWVariant::kTypeSint16:
                        static_cast<Sint16*>(data)[i] = static_cast<Sint16>(PXStrToInt64(chars));
                        break;
                    case cKWVariant::kTypeSint32:
                        static_cast<Sint32*>(data)[i] = static_cast<Sint32>(PXStrToInt64(chars));
                        break;
                    case cKWVariant::kTypeSint64:
                        static_cast<Sint64*>(data)[i] = PXStrToInt64(chars);
                        break;
                    default:
                        static_cast<Float32*>(data)[i] = static_cast<Float32>(PXAtof(chars));
                        break;
                }
            }
    }
    out = mValue;
}

// One function per table row, because the class list holds plain function pointers that cannot
// carry a row number with them.
template <size_t kIndex>
cIKWUnknown* _CreateField()
{
    // Gives null when memory runs out, as the cast keeps a null pointer null. Going by way of
    // cIKWWin settles which base the conversion to cIKWUnknown uses.
    return static_cast<cIKWWin*>(new (std::nothrow) cVYRWinFieldValueEditor(kKinds[kIndex]));
}

cIKWUnknown* _CreateGrid()
{
    return static_cast<cIKWWin*>(new (std::nothrow) cVYRWinArrayGridEditor);
}

} // namespace

// Sets the default colours, which BuildControls reads later; a change made between construction
// and Init therefore reaches the controls.
cVYRWinValueEditor::cVYRWinValueEditor()
{
    mTextColour = MapColor(0, 0, 0);
    mHighlightColour = MapColor(0, 0, 128);
    mPaperColour = MapColor(255, 255, 255);
}

bool cVYRWinValueEditor::QueryInterface(Uint32 iid, void** out)
{
    // The cast moves the pointer to that base within the object, so the caller must not treat it
    // as a KWWin pointer. AddRef gives the caller a reference of its own to release.
    if (iid == kVYRPropertyValueEditorIID)
    {
        *out = static_cast<cIVYRPropertyValueEditor*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinValueEditor::Init()
{
    // Once initialized, a further call succeeds at once; otherwise a second set of controls with
    // the same ids would be added.
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);
    VYREditorAddFrame(this);
    // A virtual call to the derived editor. It works here but could not be moved to the
    // constructor, where the derived part does not exist yet.
    BuildControls();
    return KWWin::Init();
}

// Skips leading white space, takes one optional sign and reads digits up to the first other
// character: " -42x" gives 0xffffffd6, the 32-bit pattern of -42. Text without digits gives 0. The
// text must not be null.
Uint32 VYRReadSignedDecimal(const char* text)
{
    const char* p = text;
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can be.
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    Uint32 value = 0;
    // Unsigned arithmetic makes too many digits wrap modulo 2 to the 32 instead of being
    // undefined: 4294967297 gives 1.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<Uint32>(*p - '0');
    return negative ? 0u - value : value;
}

// Only the first character after spaces and tabs decides for words: "true" and "T" are true, "yes"
// is false. Other text is read as a number, so "2" is true and "0" is false; blank text is false.
bool VYRReadBoolText(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return false;
    if (std::isalpha(static_cast<unsigned char>(*p)))
        return *p == 'T' || *p == 't';
    return PXStrToUint32(p) != 0;
}

const std::vector<sVYRValueEditorClass>& VYRValueEditorClasses()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. The id and the maker in an entry must use the same row number, or an id would
    // create another kind of editor.
    static const std::vector<sVYRValueEditorClass> classes = {
        {kKinds[0].classId, _CreateField<0>},   {kKinds[1].classId, _CreateField<1>},
        {kKinds[2].classId, _CreateField<2>},   {kKinds[3].classId, _CreateField<3>},
        {kKinds[4].classId, _CreateField<4>},   {kKinds[5].classId, _CreateField<5>},
        {kKinds[6].classId, _CreateField<6>},   {kKinds[7].classId, _CreateField<7>},
        {kKinds[8].classId, _CreateField<8>},   {kKinds[9].classId, _CreateField<9>},
        {kKinds[10].classId, _CreateField<10>}, {kVYRArrayGridEditorCID, _CreateGrid},
    };
    // Stops the build when a row is added to or removed from kKinds, as a reminder to change the
    // list above with it.
    static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 11, "one maker a kind");
    return classes;
}
