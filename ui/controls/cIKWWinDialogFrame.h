#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWString;
class cIKWWin;
struct KWRect;

constexpr Uint32 kKWWinDialogFrameIID = 0x20fedaa6;

// The builder's image of the framed look, its title font and the fill colour of the controls a
// dialog makes.
constexpr Uint32 kKWDialogFrameImageID = 0xc8963ed3;
constexpr Uint32 kKWDialogTitleFontStyleID = 0x28963c70;
constexpr Uint32 kKWDialogControlColorID = 0x68963f6f;

// Draw modes.
constexpr Uint32 kKWDialogFrameModeFramed = 0;
constexpr Uint32 kKWDialogFrameModeImage = 1;
constexpr Uint32 kKWDialogFrameModePlain = 2;

// Receives a child's notification: the code, the sender's window id and the owner's context.
using KWDialogNotifyCallback = bool (*)(Uint32 code, Uint32 sender, void* context);

// The small dialog's own interface. Each Add operation makes one control through the window
// builder, gives it an id of the dialog's own (the sender id of its notifications), places it
// and adds it as a child; the window comes back without a reference, or null when the control
// cannot be made or added.
class cIKWWinDialogFrame : public cIKWUnknown
{
public:
    // Replaces the frame image; the dialog keeps a reference.
    virtual void SetFrameImage(cIKWBitmap* image) = 0;
    // A list box with the body font and the control fill colour.
    virtual cIKWWin* AddListBox(const KWRect& area) = 0;
    virtual cIKWWin* AddBitmap(const KWRect& area, cIKWBitmap* image) = 0;
    virtual cIKWWin* AddButton(const KWRect& area, const cIKWString& caption) = 0;
    // A combo box, editable when asked, with the body font and the control fill colour.
    virtual cIKWWin* AddCombo(const KWRect& area, Uint32 editable) = 0;
    virtual cIKWWin* AddLineInput(const KWRect& area) = 0;
    // Direction 1 horizontal, 2 vertical.
    virtual cIKWWin* AddSlider(const KWRect& area, Sint32 minimum, Sint32 maximum, Sint32 value,
                               Uint32 direction) = 0;
    virtual cIKWWin* AddScrollbar(const KWRect& area, Sint32 minimum, Sint32 maximum, Sint32 value,
                                  Uint32 direction) = 0;
    // Digits on the right, step 1.
    virtual cIKWWin* AddSpinner(const KWRect& area, Sint32 minimum, Sint32 maximum,
                                Sint32 value) = 0;
    // Sent behind the other children.
    virtual cIKWWin* AddText(const KWRect& area, const cIKWString& caption, Uint32 alignment,
                             bool transparent) = 0;
    // A multi-line text edit holding the text, which is its caption too.
    virtual cIKWWin* AddTextEdit(const KWRect& area, const cIKWString& text) = 0;
    virtual cIKWWin* AddCheckButton(const KWRect& area, const cIKWString& caption) = 0;
    virtual cIKWWin* AddOptionGroup(const KWRect& area, const cIKWString& caption) = 0;
    // Chart windows, configured afterwards through their interfaces.
    virtual cIKWWin* AddLineGraph(const KWRect& area) = 0;
    virtual cIKWWin* AddBarGraph(const KWRect& area) = 0;
    virtual cIKWWin* AddXYGraph(const KWRect& area) = 0;
    // The space the frame takes on each side, as distances.
    virtual void GetMargins(KWRect& out) = 0;
    virtual Uint32 GetDrawMode() = 0;
    virtual void SetNotifyCallback(KWDialogNotifyCallback callback, void* context) = 0;
};
