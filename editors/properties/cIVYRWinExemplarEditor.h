#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWWin;

constexpr Uint32 kVYRWinExemplarEditorIID = 0x5a0ad993;

// How the resource browser drives a property list window.
class cIVYRWinExemplarEditor : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // A key that differs from the shown one first asks to save the shown resource's changes;
    // then the list shows the key's resource.
    virtual void SetResourceKey(const cKWPersistResourceKey& key) = 0;
    // Saves or reverts the unsaved changes, as the user answers; nothing without changes.
    virtual void PromptSave() = 0;
    // Takes effect only when set before Init.
    virtual void SetReadOnly(bool readOnly) = 0;
};
