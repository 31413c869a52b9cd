#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWFont;
class cIKWString;
class cIKWWin;
class cIKWWinBtn;
class cIKWWinText;

// The controls that the value editors and the editors' dialogs make in code, all alike: grey
// labels in the editors' text style, text edits that reach to their parent's right edge, and
// 48 by 20 spinners. Colours are the windows' own colour values.

// The caller places the label, adds it and drops the reference; null when none can be made.
void VYREditorCreateLabel(cIKWWinText** out, const cIKWString& caption, Uint32 textColor,
                          cIKWFont* font);
// A picture button when both words are given and the picture resolves, else a text button.
void VYREditorCreateButton(cIKWWinBtn** out, Uint32 imageInstance, Uint32 imageGroup,
                           Uint32 controlId, const cIKWString& caption);
// Placed at (x, y) and added to the parent, 18 high up to 10 pixels before the parent's right
// edge; a parent narrower than that is not corrected for.
void VYREditorCreateTextEdit(Sint32 x, Sint32 y, cIKWWin* parent, Uint32 controlId,
                             const cIKWString& text, Uint32 textColor);
void VYREditorCreateSpinner(Sint32 x, Sint32 y, cIKWWin* parent, Uint32 controlId, Sint32 minimum,
                            Sint32 maximum, Sint32 value);
// Ends the dialog's modal run with the result, or has its parent destroy it.
void VYREditorCloseDialog(cIKWWin* dialog, Uint32 result);

// The picture of the editors' image key {0, group, instance}, or null when it does not resolve.
cKWRefPtr<cIKWUnknown> VYREditorButtonImage(Uint32 imageInstance, Uint32 imageGroup);

// A light grey flat rectangle in a thin black frame over the whole window, as its first child;
// nothing when the control cannot be made.
void VYREditorAddFrame(cIKWWin* window);
