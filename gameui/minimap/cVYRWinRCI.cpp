/*
 * Adds up a set of demands and draws the sum as one bar growing from the middle of the window.
 * SetDemandIds stores the watched ids and takes the first totals; after that DoMessage adds them
 * up again when a watched demand reports a change, and asks for a redraw if a total moved. OnDraw
 * does no summing: it turns the stored totals into a rectangle through BarRect and Scale.
 */
#include "gameui/minimap/cVYRWinRCI.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

cIVYRDemandSimulator* RCIDemandSimulator()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRDemandSimulator*>(city->GetDemandSimulator()) : nullptr;
}

// A total and its limit as a share of half the bar: half by the logarithm, half by the value.
// A limit of 1 or less has no logarithm, so the value's share alone counts twice.
double RCIShare(double value, double limit)
{
    // Both parts are 1 at the limit, so a full bar is 2. For 10 of 100 the sum is 0.5 + 0.1 = 0.6,
    // where twice the plain share would be 0.2.
    if (limit > 1.0)
        return std::log(value) / std::log(limit) + value / limit;
    // A limit of 0 or less cannot be divided by, so the demand counts as full.
    return limit > 0.0 ? 2.0 * value / limit : 2.0;
}

} // namespace

cIKWUnknown* cVYRWinRCI::Create()
{
    return static_cast<cIKWWin*>(new cVYRWinRCI());
}

bool cVYRWinRCI::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each answer is cast to its own base before it goes into the void pointer, because the bases
    // of one object can lie at different addresses.
    if (iid == kKWUnknownIID || iid == kVYRWinRCIIID)
        *out = static_cast<cIVYRWinRCI*>(this);
    else if (iid == kKWWinIID)
        *out = static_cast<cIKWWin*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

bool cVYRWinRCI::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // The result is kept so that Shutdown takes back just what was added here.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        mbRegistered = server->AddTarget(static_cast<cIKWMessageTarget*>(this),
                                         kMsgTypeDemandChanged);
    return true;
}

bool cVYRWinRCI::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mbRegistered)
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kMsgTypeDemandChanged);
    mbRegistered = false;
    return KWWin::Shutdown();
}

bool cVYRWinRCI::SetDemandIds(const Uint32* ids, Sint32 count)
{
    // A null list counts as empty, and ids past the sixteenth are dropped.
    count = ids ? std::clamp<Sint32>(count, 0, kMaxDemands) : 0;
    std::copy(ids, ids + count, mDemandIds);
    mDemandCount = count;
    return UpdateTotals();
}

bool cVYRWinRCI::UpdateTotals()
{
    // Without a simulator the function leaves before the totals are cleared, so the last ones
    // stay.
    cIVYRDemandSimulator* demands = RCIDemandSimulator();
    if (!demands)
        return false;
    const Sint32 low = mTotalLow;
    const Sint32 high = mTotalHigh;
    const Sint32 value = mTotalValue;
    mTotalLow = mTotalHigh = mTotalValue = 0;
    for (Sint32 i = 0; i < mDemandCount; ++i)
    {
        // Passes over 0 and ids with the top bit set, which are negative as signed numbers.
        if (static_cast<Sint32>(mDemandIds[i]) <= 0)
            continue;
        const cIVYRDemand* demand = demands->GetDemand(mDemandIds[i], kDemandKeyOffset);
        if (!demand)
            continue;
        mTotalLow = static_cast<Sint32>(mTotalLow + demand->GetLowerCap());
        mTotalHigh = static_cast<Sint32>(mTotalHigh + demand->GetUpperCap());
        mTotalValue = static_cast<Sint32>(mTotalValue + demand->GetValue());
    }
    return low != mTotalLow || high != mTotalHigh || value != mTotalValue;
}

bool cVYRWinRCI::_Watches(Uint32 id) const
{
    // The demands post their own id, which is the watched id under the simulator's offset.
    for (Sint32 i = 0; i < mDemandCount; ++i)
        if (id == mDemandIds[i] || id == mDemandIds[i] + kDemandKeyOffset)
            return true;
    return false;
}

bool cVYRWinRCI::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kMsgTypeDemandChanged && _Watches(message->GetData1()) &&
        UpdateTotals())
        Invalidate();
    return false;
}

double cVYRWinRCI::Scale(Sint32 value, Sint32 low, Sint32 high)
{
    double f = 0.0;
    if (value > 0)
        f = RCIShare(value, high);
    else if (value < 0)
        f = RCIShare(-static_cast<double>(value), -static_cast<double>(low));
    // A demand past its limit stays at 2: 200 of 100 would give about 3.15.
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 2.0);
}

// The bar runs along the longer side, up or right above 0 and down or left below. In a window 20
// wide and 100 high, 10 of 100 gives half = 50 and length = (0.6 * 50 + 1) * 0.5 = 15.5, so it
// spans 34 to 50.
KWRect cVYRWinRCI::BarRect(Sint32 width, Sint32 height, Sint32 value, Sint32 low, Sint32 high)
{
    if (value == 0)
        return {0, 0, 0, 0};
    const double f = Scale(value, low, high);
    if (width <= height)
    {
        const Sint32 half = height / 2;
        const double length = (f * half + 1) * 0.5;
        if (value > 0)
            return {0, static_cast<Sint32>(half - length), width, half};
        return {0, half + 1, width, static_cast<Sint32>((half + 1) + length)};
    }
    const Sint32 half = width / 2;
    const double length = (f * half + 1) * 0.5;
    if (value > 0)
        return {half + 1, 0, static_cast<Sint32>((half + 1) + length), height};
    return {static_cast<Sint32>(half - length), 0, half, height};
}

bool cVYRWinRCI::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const KWRect bar = BarRect(GetWidth(), GetHeight(), mTotalValue, mTotalLow, mTotalHigh);
    if (bar.right > bar.left && bar.bottom > bar.top)
    {
        context->SetColor(mBarColour);
        context->FillRect(bar);
    }
    return true;
}
