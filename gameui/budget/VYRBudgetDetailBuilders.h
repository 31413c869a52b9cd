#pragma once

#include "util/PXTypes.h"

class cIKWString;
class cIKWUnknown;
class cIKWWin;

// Pictures and button layouts of the budget dialogs are images of this group.
constexpr Uint32 kVYRBudgetImageGroup = 0x46a006b0;
// The key under which a row's control carries its department or building.
constexpr Uint32 kBudgetDetailControlTag = 0x4bfee088;
// Placements of a text label: left edge at x, right edge at x, across the parent less x a side.
constexpr Uint32 kVYRLabelLeft = 0;
constexpr Uint32 kVYRLabelRight = 6;
constexpr Uint32 kVYRLabelSpan = 99;
// Width of a right-placed label's box, which keeps its right edge when the text changes.
constexpr Sint32 kVYRRightLabelWidth = 180;

// A static text with the font style and colour, added to the parent; answers its text width.
Sint32 VYRAddTextLabel(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, const cIKWString& text,
                       Uint32 placement, Uint32 fontStyle, Uint8 red, Uint8 green, Uint8 blue);
// An image button inside a flat holder of id + 0x100 placed at (x, y), both the size of one of
// the four state frames the layout image holds side by side (26 x 16 without it); with the
// caption flag the button draws a caption. Answers the button without a reference, or null; a
// button whose holder cannot be made is not added.
cIKWWin* VYRAddFramedImageButton(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Uint32 image,
                                 bool caption);
// A check box in the state at (x, y), the size of one of the eight state frames the layout image
// holds side by side (26 x 16 without it).
cIKWWin* VYRAddImageButton(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Uint32 image,
                           bool checked);
// A picture of the image at (x, y) in the image's size; null when the image is missing.
cIKWWin* VYRAddPicture(Uint32 image, Sint32 x, Sint32 y, cIKWWin* parent, Uint32 id);
// A horizontal slider 14 pixels high over the range, at the value.
cIKWWin* VYRAddSlider(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Sint32 width, Sint32 minimum,
                      Sint32 maximum, Sint32 value);
// A quantity combo box 120 by 15 pixels at (x, y) in the deals' colours; null when the combo box
// class cannot be made.
cIKWWin* VYRAddComboBox(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y);

// The object a row's control stands for, kept by the control with a reference.
void VYRSetChildTag(cIKWWin* window, Uint32 childId, cIKWUnknown* object);
// Without a reference; null when the child or its tag is missing.
cIKWUnknown* VYRGetChildTag(cIKWWin* window, Uint32 childId);

// Ends the window's modal run with the result, or has its parent destroy it; false without a
// window.
bool VYRCloseWindow(cIKWWin* window, Uint32 result);
