#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/common/cIVYRWinTrendBar.h"
#include "simulation/display/cVYRWinTrendBarModel.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

// The trend bar window: it follows its statistic's history records and the new days through
// its model and paints the model's bar and arrows.
class cVYRWinTrendBar : public cIVYRWinTrendBar, public KWWin, public cIKWMessageTarget
{
public:
    static constexpr Uint32 kClassID = cVYRWinTrendBarModel::kWindowClassID;

    // Made by the class registry; answers the window.
    static cIKWUnknown* Create();
    cVYRWinTrendBar() = default;
    cVYRWinTrendBar(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool DoMessage(cIKWMessage* message) override;

    cIKWWin* GetWindow() override { return this; }
    void SetImages(cIKWBitmap* fill, cIKWBitmap* arrows) override;
    void SetHistory(Uint32 historyId, const cVYRPiecewiseLinearCurve& curve) override;
    void SetHistoryRange(Uint32 historyId, Float32 lo, Float32 hi) override;
    const cVYRWinTrendBarModel& GetModel() const { return mModel; }

protected:
    ~cVYRWinTrendBar() override = default;

private:
    void _Repaint(bool changed);

    cVYRWinTrendBarModel mModel;
    cKWRefPtr<cIKWBitmap> mpFill;
    cKWRefPtr<cIKWBitmap> mpArrows;
    bool mbRegistered = false;
};
