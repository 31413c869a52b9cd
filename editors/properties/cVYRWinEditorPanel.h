#pragma once

#include "ui/window/KWWin.h"

#include <initializer_list>

class cIKWFont;

// Image group of the editors' button pictures.
constexpr Uint32 kVYREditorButtonImageGroup = 0x22dec92d;
// Text styles of the window builder: the editors' default and heading style, and body text.
constexpr Uint32 kVYREditorTextStyle = 0xc8963c5c;
constexpr Uint32 kVYREditorBodyTextStyle = 0x68963c4c;

// The base window of the property editors' panels: light grey inside a thin black frame, with
// black labels and image buttons with tool tips as children, and key presses handed on to the
// window that owns the panel.
class cVYRWinEditorPanel : public KWWin
{
public:
    cVYRWinEditorPanel() = default;

    // The colours, the fill and the frame; it leaves the initialised flag to KWWin::Init, which
    // a derived editor runs once its own children are made.
    bool Init() override;
    // The label's window at (x, y), owned by the panel; null when no text control can be made.
    cIKWWin* AddLabel(Sint32 x, Sint32 y, const cIKWString& text, cIKWFont* font);
    // A button that shows its caption over its picture, the caption also its tool tip, at
    // (x, y), owned by the panel.
    cIKWWin* AddButton(Sint32 x, Sint32 y, Uint32 imageInstance, Uint32 imageGroup, Uint32 buttonId,
                       const cIKWString& caption);
    struct sCommandButton
    {
        Uint32 id;
        Uint32 image;
        const char* caption;
    };
    // The buttons of the editors' picture group, from the right along the panel's foot, 5 apart
    // and 5 from its edges; one that no longer fits its row starts a row above. Answers the top
    // of the highest row (the panel's height less 5 without buttons).
    Sint32 AddCommandButtons(std::initializer_list<sCommandButton> buttons);
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;

protected:
    ~cVYRWinEditorPanel() override = default;

    Uint32 mTextColor = 0;
    Uint32 mAccentColor = 0;
    Uint32 mLightColor = 0;
};
