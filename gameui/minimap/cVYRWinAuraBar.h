#pragma once

#include "gameui/minimap/cIVYRWinAuraBar.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

// The rating bar: without a picture the left part of the window, as far as the value reaches,
// in the fill colour; with one, the picture's row for the value repeated down the window, the
// picture centred across it.
class cVYRWinAuraBar : public KWWin, public cIVYRWinAuraBar
{
public:
    // Made by the class registry; answers the bar's interface.
    static cIKWUnknown* Create();
    cVYRWinAuraBar() = default;
    cVYRWinAuraBar(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool OnDraw() override;

    void SetImage(cIKWBitmap* image) override;
    void SetValue(double value) override;
    double GetValue() override { return mValue; }

protected:
    ~cVYRWinAuraBar() override = default;

private:
    double mValue = 0.5;
    cKWRefPtr<cIKWBitmap> mpImage;
};
