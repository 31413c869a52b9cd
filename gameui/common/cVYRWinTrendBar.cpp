/*
 * Connects a trend model to the screen. Init registers the window for the history and new-day
 * messages, DoMessage hands them to the model, and a change the model reports leads to a repaint.
 * OnDraw reads the arrow levels and the fill row back from the model and cuts the matching parts
 * out of two bitmaps, so nothing is painted until SetImages has supplied both.
 */
#include "gameui/common/cVYRWinTrendBar.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "simulation/VYRSimulatorMessages.h"

namespace
{

constexpr Uint32 kTrendBarMessages[] = {kVYRMessageHistoryRecord, kVYRMessageZurNewDay};

} // namespace

cIKWUnknown* cVYRWinTrendBar::Create()
{
    return static_cast<cIKWWin*>(new cVYRWinTrendBar());
}

bool cVYRWinTrendBar::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The casts matter because each base has its own address inside the object. Identifiers not
    // handled here go to KWWin and skip the AddRef below.
    if (iid == kKWUnknownIID || iid == kVYRWinTrendBarIID)
        *out = static_cast<cIVYRWinTrendBar*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return KWWin::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cVYRWinTrendBar::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // If there is no message server, Init still succeeds, but the flag stays false and Shutdown
    // has nothing to undo.
    if (!mbRegistered)
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
        {
            for (const Uint32 type : kTrendBarMessages)
                server->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
            mbRegistered = true;
        }
    return true;
}

bool cVYRWinTrendBar::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The targets hold for the time between Init and Shutdown, so they are removed before the
    // window itself shuts down.
    if (mbRegistered)
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            for (const Uint32 type : kTrendBarMessages)
                server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    mbRegistered = false;
    return KWWin::Shutdown();
}

void cVYRWinTrendBar::_Repaint(bool changed)
{
    if (changed && IsVisible())
        Invalidate();
}

bool cVYRWinTrendBar::DoMessage(cIKWMessage* message)
{
    if (message)
        _Repaint(mModel.HandleMessage(*message));
    return false;
}

void cVYRWinTrendBar::SetImages(cIKWBitmap* fill, cIKWBitmap* arrows)
{
    mpFill = fill;
    mpArrows = arrows;
    // Magenta becomes the transparent colour. The key is set on the caller's bitmap itself, not on
    // a copy.
    if (mpArrows)
        mpArrows->SetColorKey(mpArrows->MakeColor(255, 0, 255));
    Invalidate();
}

void cVYRWinTrendBar::SetHistory(Uint32 historyId, const cVYRPiecewiseLinearCurve& curve)
{
    mModel.SetHistory(historyId, curve);
    Invalidate();
}

void cVYRWinTrendBar::SetHistoryRange(Uint32 historyId, Float32 lo, Float32 hi)
{
    mModel.SetHistoryRange(historyId, lo, hi);
    Invalidate();
}

bool cVYRWinTrendBar::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context || !mpFill || !mpArrows)
        return false;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    // The arrow strip is six cells wide, three falling and then three rising. With a strip of 60 a
    // cell is 10, and a falling level of 2 draws columns 0 to 20 at 10 to 30. A strip under six
    // pixels gives 0, and the arrows are skipped.
    const Sint32 cell = static_cast<Sint32>(mpArrows->GetWidth()) / 6;
    const Sint32 arrowHeight = static_cast<Sint32>(mpArrows->GetHeight());
    const Sint32 arrowTop = (height - arrowHeight) / 2;
    context->SetColor(0xffffffff);
    // Falling arrows end three cells in from the left, rising ones start three cells before the
    // right edge.
    if (const Sint32 falling = mModel.GetFallingLevel(); falling > 0 && cell > 0)
        context->DrawBitmap(mpArrows, {0, 0, falling * cell, arrowHeight},
                            {3 * cell - falling * cell, arrowTop, 3 * cell, arrowTop + arrowHeight});
    if (const Sint32 rising = mModel.GetRisingLevel(); rising > 0 && cell > 0)
        context->DrawBitmap(mpArrows, {3 * cell, 0, 3 * cell + rising * cell, arrowHeight},
                            {width - 3 * cell, arrowTop, width - 3 * cell + rising * cell,
                             arrowTop + arrowHeight});
    const Sint32 fillWidth = static_cast<Sint32>(mpFill->GetWidth());
    const Sint32 fillHeight = static_cast<Sint32>(mpFill->GetHeight());
    // The bar is cut from its top and stands on the window's bottom edge: with a fill 40 high and
    // a top row of 10, rows 10 to 40 land in the lowest 30 pixels.
    const Sint32 top = mModel.GetFillTopRow(fillHeight);
    const Sint32 left = (width - fillWidth) / 2;
    if (top < fillHeight)
        context->DrawBitmap(mpFill, {0, top, fillWidth, fillHeight},
                            {left, height - (fillHeight - top), left + fillWidth, height});
    return true;
}
