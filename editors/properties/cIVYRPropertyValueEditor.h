#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;
class cKWVariant;

constexpr Uint32 kVYRPropertyValueEditorIID = 0x06c5ff7b;

// A window that edits one property value. It does not announce its changes: its owner reads
// the value back with StoreValue when the user confirms.
class cIVYRPropertyValueEditor : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // The id whose value texts and value names the controls show.
    virtual void SetPropertyID(Uint32 id) = 0;
    virtual void GetPropertyID(Uint32& out) = 0;
    // Copies the value, type and elements; controls are built once, so a value given after Init
    // is not shown.
    virtual void SetValue(const cKWVariant& value) = 0;
    // Reads the controls back into the editor's value and copies it into out.
    virtual void StoreValue(cKWVariant& out) = 0;
    virtual void Reserved() = 0;
};
