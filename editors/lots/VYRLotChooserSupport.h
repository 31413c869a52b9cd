#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <set>

class KWWinGen;
class cIKWWinGrid;

// What the two lot choosers share: the grid's selected lot, and the editors a chooser opened,
// each held by one reference of the chooser's.

// The chooser's window made a moveable one with a close box and without the default keys, and
// initialised as a plain window.
void VYRInitChooserWindow(KWWinGen& window);

// The id in column 0 of the grid's first selected row (hexadecimal); 0 without one.
Uint32 VYRSelectedLotID(cIKWWinGrid* grid);

// The chooser's references to its editors dropped, as it goes.
template <typename tEditor>
void VYRReleaseEditors(const std::set<tEditor*>& editors)
{
    for (tEditor* editor : editors)
        editor->Release();
}

// Every editor closed without asking about unsaved changes, and its reference dropped.
template <typename tEditor>
void VYRCloseEditorsUnasked(std::set<tEditor*>& editors)
{
    while (!editors.empty())
    {
        tEditor* editor = *editors.begin();
        cKWRefPtr<tEditor> held(editor);
        editor->CloseEditor(false, false);
        if (editors.erase(editor) > 0)
            editor->Release();
    }
}

// Whether one of the editors edits the lot of the id.
template <typename tEditor>
bool VYRIsLotOpen(const std::set<tEditor*>& editors, Uint32 id)
{
    for (tEditor* editor : editors)
        if (editor->GetSource().id == id)
            return true;
    return false;
}
