#pragma once

#include "util/PXTypes.h"

class cIKWString;
class cIKWWin;

// Operations on a control named by its window id, looked up among the descendants of a window
// (usually the dialog's root) and then the window itself. Each is false and does nothing when no
// window has the id or the window is not the kind of control asked for.

// The parent's child with the id, in the interface; false for a window without parent.
bool KWWinGetSiblingByIDAs(cIKWWin* window, Uint32 id, Uint32 iid, void** out);
// A window already in the asked state is left alone, so redraw does not invalidate it.
bool KWWinShowChildByID(cIKWWin* window, Uint32 id, bool show, bool redraw);
bool KWWinIsChildVisibleByID(cIKWWin* window, Uint32 id);
bool KWWinEnableChildByID(cIKWWin* window, Uint32 id, bool enable);
bool KWWinSetChildCaptionByID(cIKWWin* window, Uint32 id, const cIKWString& caption);
bool KWWinSetChildNotifyTargetByID(cIKWWin* window, Uint32 id, cIKWWin* target);
// Every descendant of the window, depth first and parents before their children, not the window
// itself.
void KWWinForEachChild(cIKWWin* window, cIKWWin* target);
bool KWWinSetDescendantsNotifyTargetByID(cIKWWin* window, Uint32 id, cIKWWin* target);
// Buttons post their check change themselves.
bool KWWinSetChildToggleByID(cIKWWin* window, Uint32 id, bool on);
// False for an unchecked button as for a window that is no button.
bool KWWinGetChildToggleByID(cIKWWin* window, Uint32 id);
// Buttons with the ids firstID to firstID + count - 1 form a radio group: the chosen one is
// checked and the others unchecked; ids without a button are skipped.
void KWWinSetRadioChoiceByID(cIKWWin* window, Uint32 firstID, Uint32 count, Uint32 chosenID);
// The text edit's text, without a change notification.
bool KWWinSetChildEditTextByID(cIKWWin* window, Uint32 id, const cIKWString& text);
bool KWWinSetChildSpinnerValueByID(cIKWWin* window, Uint32 id, Sint32 value);
