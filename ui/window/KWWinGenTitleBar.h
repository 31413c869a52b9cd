#pragma once

#include "ui/controls/KWWinFlatRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWFont;
class cIKWWinBtn;

// Title flags: which buttons show and which are disabled.
constexpr Uint32 kKWTitleBarCloseVisible = 0x1;
constexpr Uint32 kKWTitleBarMinMaxVisible = 0x2;
constexpr Uint32 kKWTitleBarGoBackVisible = 0x4;
constexpr Uint32 kKWTitleBarCloseDisabled = 0x100;
constexpr Uint32 kKWTitleBarMinMaxDisabled = 0x200;
constexpr Uint32 kKWTitleBarGoBackDisabled = 0x400;

// The caption bar of a generic window: the caption in the title font, cut short with an
// ellipsis before the buttons, and the close, go-back and minimise buttons at its right end,
// which notify the generic window.
class KWWinGenTitleBar : public KWWinFlatRect
{
public:
    KWWinGenTitleBar(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void SetCaption(const cIKWString& text) override;
    bool OnDraw() override;

    bool SetFont(cIKWFont* font);
    bool SetButtonFlag(Uint32 mask, bool on);
    void GetMinSize(Sint32& width, Sint32& height);
    // The caption as drawn, where it starts and the x where the buttons begin.
    const cIKWString& GetText() const { return mText; }
    Sint32 GetTextX() const { return mTextX; }
    Sint32 GetTextLimit() const { return mTextLimit; }
    // Close, go-back and minimise, in that order; null where there is none.
    cIKWWinBtn* GetButton(Uint32 index) const;

protected:
    ~KWWinGenTitleBar() override;
    bool FitToRect(const KWRect& rect) override;

private:
    bool _CreateButton(Uint32 id, cIKWBitmap* image, const KWRect& row, cKWRefPtr<cIKWWinBtn>& out);
    void _LayoutButtons();
    bool _FitCaption();

    Uint32 mTitleFlags = 0;
    cKWRefPtr<cIKWFont> mpFont;
    cPXString mText;
    Sint32 mTextX = 0;
    Sint32 mTextY = 0;
    Sint32 mTextLimit = 0;
    cKWRefPtr<cIKWWinBtn> mButtons[3];
};
