#pragma once

#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "ui/window/KWWin.h"
#include "util/cKWVariant.h"

#include <vector>

// Class ids of the typed value editors, as the editor configuration names them.
constexpr Uint32 kVYRStringValueEditorCID = 0x671e972a;
constexpr Uint32 kVYRSint64ValueEditorCID = 0x490e01a7;
constexpr Uint32 kVYRUint32ValueEditorCID = 0xc71e972f;
constexpr Uint32 kVYRSint32ValueEditorCID = 0x471e9733;
constexpr Uint32 kVYRSint8ValueEditorCID = 0x471e9737;
constexpr Uint32 kVYRUint8ValueEditorCID = 0xc71e973c;
constexpr Uint32 kVYRBoolValueEditorCID = 0x47c35afc;
constexpr Uint32 kVYRFloat32ValueEditorCID = 0xc71e9740;
constexpr Uint32 kVYRByteSpinnerEditorCID = 0x871e9744;
constexpr Uint32 kVYRUint32ChoiceEditorCID = 0x8739dfc1;
constexpr Uint32 kVYRUint8ChoiceEditorCID = 0x87c34eda;
constexpr Uint32 kVYRArrayGridEditorCID = 0x0a09ac46;

// The grid of the array grid editor.
constexpr Uint32 kVYRArrayGridID = 0xaa09aaf3;

// The base of the typed value editors: a window that holds the edited value and answers the
// editor interface. Init lays the grey frame and lets the editor build its controls once.
class cVYRWinValueEditor : public KWWin, public cIVYRPropertyValueEditor
{
public:
    cVYRWinValueEditor();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;

    cIKWWin* GetWindow() override { return this; }
    void SetPropertyID(Uint32 id) override { mPropertyID = id; }
    void GetPropertyID(Uint32& out) override { out = mPropertyID; }
    void SetValue(const cKWVariant& value) override { mValue = value; }
    void Reserved() override {}

protected:
    ~cVYRWinValueEditor() override = default;
    virtual void BuildControls() = 0;

    cKWVariant mValue;
    Uint32 mTextColour = 0;
    Uint32 mHighlightColour = 0;
    Uint32 mPaperColour = 0;
    Uint32 mPropertyID = 0;
};

// The typed editors' class ids with their makers, for the editors' class table. Each maker
// hands out a new editor with a count of 1.
struct sVYRValueEditorClass
{
    Uint32 classId;
    cIKWUnknown* (*create)();
};
const std::vector<sVYRValueEditorClass>& VYRValueEditorClasses();

// The texts' readers, as the editors read their fields back.
// Leading blanks, a sign and decimal digits, accumulated modulo 2^32.
Uint32 VYRReadSignedDecimal(const char* text);
// Leading blanks removed; empty is false, a leading letter is true when it is T or t, anything
// else is true when it reads as a non-zero number.
bool VYRReadBoolText(const char* text);
