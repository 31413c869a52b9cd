#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/minimap/cIVYRWinRCI.h"
#include "ui/window/KWWin.h"

// The demand indicator of the city screen. It follows the demand-changed message of the ids it
// watches and draws the total on a scale half logarithmic and half linear, so that small demands
// show clearly and the full limit reaches the window's edge.
class cVYRWinRCI : public cIVYRWinRCI, public KWWin, public cIKWMessageTarget
{
public:
    static constexpr Sint32 kMaxDemands = 16;
    // The demand simulator keeps the demands the bars add up under their id plus this.
    static constexpr Uint32 kDemandKeyOffset = 0x20000;

    // Made by the class registry; answers the window.
    static cIKWUnknown* Create();
    cVYRWinRCI() = default;
    cVYRWinRCI(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool DoMessage(cIKWMessage* message) override;

    cIKWWin* GetWindow() override { return this; }
    void SetBarColour(Uint32 colour) override { mBarColour = colour; }
    bool SetDemandIds(const Uint32* ids, Sint32 count) override;

    // Adds the watched demands up again; true when a total changed.
    bool UpdateTotals();
    Sint32 GetDemandCount() const { return mDemandCount; }
    Sint32 GetTotalLow() const { return mTotalLow; }
    Sint32 GetTotalHigh() const { return mTotalHigh; }
    Sint32 GetTotalValue() const { return mTotalValue; }
    // The bar's length as a share of half the window, 0 .. 2, for a total and its limits.
    static double Scale(Sint32 value, Sint32 low, Sint32 high);
    // The rectangle the bar fills in a window of the size; empty for no demand.
    static KWRect BarRect(Sint32 width, Sint32 height, Sint32 value, Sint32 low, Sint32 high);

protected:
    ~cVYRWinRCI() override = default;

private:
    bool _Watches(Uint32 id) const;

    Uint32 mDemandIds[kMaxDemands] = {};
    Sint32 mDemandCount = 0;
    Sint32 mTotalLow = 0;
    Sint32 mTotalHigh = 0;
    Sint32 mTotalValue = 0;
    Uint32 mBarColour = 0xff000000;
    bool mbRegistered = false;
};
