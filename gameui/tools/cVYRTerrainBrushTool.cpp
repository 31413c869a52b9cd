/*
 * Runs a terrain brush stroke from press to release. The press fixes the stroke height, opens the
 * stroke and a notification batch on the terrain and queues a first segment of zero length.
 * Pointer moves queue further segments, while animation ticks let the next move through or repeat
 * the brush where it rests. ProcessQueue turns what is due into one application, scaled by the
 * time since the last and, unless the brush is free, paid for first. The release flushes the
 * queue, then closes the stroke and after it the batch; a shutdown in mid-stroke closes both
 * without flushing.
 */
#include "gameui/tools/cVYRTerrainBrushTool.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/camera/VYRCameraMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

const cKWPersistResourceKey kBrushTunablesKey(0x6534284a, 0x88cd66e9, 1);
constexpr Uint32 kBrushBatchSize = 0x69db8d00;
constexpr Uint32 kBrushControlStrength = 0x69db8d01;
constexpr Uint32 kBrushControlSize = 0x69db8d02;
constexpr Uint32 kBrushShiftStrength = 0x69db8d03;
constexpr Uint32 kBrushShiftSize = 0x69db8d04;
constexpr Uint32 kBrushInterval = 0x69db8d05;
constexpr Float32 kBrushMaxTimeFactor = 2.0f;

// Shared by all brush tools. The two flags are separate so that reading the values again does not
// register the shutdown callback a second time.
struct sBrushTunablesStore
{
    sVYRTerrainBrushTunables values;
    bool read = false;
    bool callbackAdded = false;
};

sBrushTunablesStore& BrushTunablesStore()
{
    static sBrushTunablesStore store;
    return store;
}

// Runs as the application's shutdown callback and clears both flags, so a later GetTunables reads
// and registers afresh. ForgetTunables clears only the first, because the registration still
// stands.
void BrushTunablesForget(void*)
{
    BrushTunablesStore().read = false;
    BrushTunablesStore().callbackAdded = false;
}

// A tunable that is data: only a finite, non-negative value replaces the default.
void BrushReadTunable(const cIKWPropertyHolder* set, Uint32 id, Float32& value)
{
    Float32 read = 0.0f;
    if (GetPropertyFloat32(set, id, read) && std::isfinite(read) && read >= 0.0f)
        value = read;
}

// Starts from the defaults, so without a resource manager or exemplar the struct's initial values
// stand.
void BrushReadTunables(sVYRTerrainBrushTunables& out)
{
    out = sVYRTerrainBrushTunables{};
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kBrushTunablesKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    GetPropertyUint32(set, kBrushBatchSize, out.batchSize);
    BrushReadTunable(set, kBrushControlStrength, out.controlStrength);
    BrushReadTunable(set, kBrushControlSize, out.controlSize);
    BrushReadTunable(set, kBrushShiftStrength, out.shiftStrength);
    BrushReadTunable(set, kBrushShiftSize, out.shiftSize);
    // The data holds seconds between applications and the tool wants applications a second: 0.05
    // becomes a rate of 20. Zero, and intervals so small that the reciprocal overflows, leave the
    // default rate.
    Float32 interval = 0.0f;
    if (GetPropertyFloat32(set, kBrushInterval, interval) && std::isfinite(interval) &&
        interval > 0.0f && std::isfinite(1.0f / interval))
        out.rate = 1.0f / interval;
}

// The label takes 32 unsigned bits: -5 shows as 0, and anything above 4294967295 shows as
// 4294967295.
Uint32 BrushLabelAmount(Sint64 amount)
{
    return static_cast<Uint32>(std::clamp<Sint64>(amount, 0, std::numeric_limits<Uint32>::max()));
}

} // namespace

const sVYRTerrainBrushTunables& cVYRTerrainBrushTool::GetTunables()
{
    sBrushTunablesStore& store = BrushTunablesStore();
    if (!store.read)
    {
        BrushReadTunables(store.values);
        store.read = true;
        if (!store.callbackAdded)
            if (cIVYRApp* app = VYRGetCachedApp())
            {
                app->AddShutdownCallback(&BrushTunablesForget, nullptr);
                store.callbackAdded = true;
            }
    }
    return store.values;
}

// The old values stay readable until the next GetTunables overwrites them in place, so references
// handed out earlier then show the new numbers.
void cVYRTerrainBrushTool::ForgetTunables()
{
    BrushTunablesStore().read = false;
}

// A cost of 10 at strength 0.25 gives 2.5 and is charged as 3. A product that is not a number,
// such as zero times infinity, costs nothing.
Sint64 cVYRTerrainBrushTool::ApplicationCost(Sint64 brushCost, Float32 strength)
{
    // Long double keeps every 64-bit cost exact enough; the ends saturate instead of
    // converting a value that does not fit.
    const long double cost = std::ceil(static_cast<long double>(brushCost) * strength);
    constexpr long double top = 9223372036854775807.0L;
    if (std::isnan(cost))
        return 0;
    if (cost >= top)
        return std::numeric_limits<Sint64>::max();
    if (cost <= -top)
        return std::numeric_limits<Sint64>::min();
    return static_cast<Sint64>(cost);
}

cVYRTerrainBrushTool::cVYRTerrainBrushTool(Uint32 brushId, bool free)
    : mBrushId(brushId), mbFree(free)
{
    mControlId = kVYRTerrainBrushToolID;
    mCursorId = kCursorId;
    mRecord.level = -1;
    mRecord.notify = true;
    mRecord.strengthFactor = 1.0f;
    mRecord.sizeFactor = 1.0f;
    mRecord.source = 3;
    mRecord.targetAltitude = 100.0f;
}

cVYRTerrainBrushTool::~cVYRTerrainBrushTool() = default;

// Succeeds even without a city: terrain, overlay and budget may all stay null, which is why later
// uses test them.
bool cVYRTerrainBrushTool::Init()
{
    if (IsInitialized())
        return true;
    GetTunables();
    cVYRViewInputControl::Init();
    mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (mpTerrain)
    {
        mpTerrain->GetBrushDescription(mBrushId, mDescription);
        mpOverlay = mpTerrain->GetCellOverlay();
    }
    mpBudget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
    {
        messages->AddTarget(GetMessageTarget(), kVYRMessageViewZRChange3);
        messages->AddTarget(GetMessageTarget(), kVYRMessageViewTChange3);
        mbListening = true;
    }
    // Must follow GetBrushDescription, since the cursor shown for the idle brush is taken from
    // mDescription.
    _CreateBrushEffects(false);
    SetCursor(mHiddenCursorId);
    return true;
}

// Shared by the release and by Shutdown. The mbActive test makes a second call harmless, so the
// terrain sees one EndBrushStroke for a stroke. Segments still queued are dropped, so a caller
// that wants them applied has to flush first.
void cVYRTerrainBrushTool::_EndStroke()
{
    if (!mbActive)
        return;
    if (mpTerrain)
        mpTerrain->EndBrushStroke(mBrushId, mRecord.source, 0);
    mbActive = mbHovering = mbMoveLock = false;
    ReleaseMouse();
    if (mbTicking)
        VYRRemoveAnimationTickTarget(GetMessageTarget(), kTickBands);
    mbTicking = false;
    // Every end of a stroke leaves the overlay as the press found it.
    if (mpOverlay)
        mpOverlay->SetHighlightFlag(mbSavedOverlayFlag);
    mQueue.clear();
}

bool cVYRTerrainBrushTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    _EndStroke();
    if (mbListening)
        if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        {
            messages->RemoveTarget(GetMessageTarget(), kVYRMessageViewZRChange3);
            messages->RemoveTarget(GetMessageTarget(), kVYRMessageViewTChange3);
        }
    mbListening = false;
    if (mpOverlay)
        mpOverlay->RefreshOverlayStates();
    mpOverlay.Reset();
    // Has to come before mpTerrain is reset, because closing an open batch needs the terrain.
    _EndBatch();
    mpTerrain.Reset();
    mpBudget.Reset();
    return cVYRViewInputControl::Shutdown();
}

void cVYRTerrainBrushTool::_ApplyModifiers(Uint32 flags)
{
    const sVYRTerrainBrushTunables& tunables = GetTunables();
    mRecord.strengthFactor = mBaseStrength;
    mRecord.sizeFactor = mBaseSize;
    if (flags & kFlagControl)
    {
        mRecord.strengthFactor = tunables.controlStrength;
        mRecord.sizeFactor = tunables.controlSize;
    }
    else if (flags & kFlagShift)
    {
        mRecord.strengthFactor = tunables.shiftStrength;
        mRecord.sizeFactor = tunables.shiftSize;
    }
}

bool cVYRTerrainBrushTool::_CapsLockOn() const
{
    cIKWWin* window = GetCursorWin();
    cIKWWinMgr* windows = window ? window->GetWinMgr() : nullptr;
    cKWKeyboardState* keys = windows ? windows->GetKeyboardState() : nullptr;
    return keys && (keys->IsKeyToggled(kKeyCapsLock) || keys->IsKeyDown(kKeyCapsLock));
}

// Finds the ground under the pixel. With Caps Lock on during a stroke it uses the level plane at
// mStrokeHeight instead, so the brush does not ride up and down on ground it has just reshaped.
// The plane also serves when the ground is missed; the result is then false although the point is
// filled in, and OnMouseMove carries on an active stroke with it.
bool cVYRTerrainBrushTool::_PickBrushPoint(Sint32 x, Sint32 y, Float32 (&point)[3])
{
    cIVYRView3DWin* view = GetView();
    if (!view)
        return false;
    const bool holdHeight = mbActive && _CapsLockOn();
    if (!holdHeight && view->PickWorldPoint(x, y, point, 0))
        return true;
    if (!view->PickAtHeight(x, y, mStrokeHeight, point))
        return false;
    if (mpTerrain)
    {
        const Float32 size = mpTerrain->GetCellSize();
        const Float32 width = size * static_cast<Float32>(mpTerrain->GetCellCountX());
        const Float32 depth = size * static_cast<Float32>(mpTerrain->GetCellCountZ());
        // A plane has no edge, so the point is brought back to the terrain's extent, and a
        // coordinate that is not finite becomes 0.
        point[0] = std::isfinite(point[0]) ? std::clamp(point[0], 0.0f, width) : 0.0f;
        point[2] = std::isfinite(point[2]) ? std::clamp(point[2], 0.0f, depth) : 0.0f;
    }
    point[1] = mStrokeHeight;
    return holdHeight;
}

// Due times count from the start of mStrokeTimer, so the timer must be started before the first
// segment is queued. With mQueueDelay at 0 a segment is due at once.
void cVYRTerrainBrushTool::_Enqueue(const Float32 (&from)[2], const Float32 (&to)[2])
{
    mQueue.push_back({mStrokeTimer.GetElapsedTime() + mQueueDelay, from[0], from[1], to[0], to[1]});
}

void cVYRTerrainBrushTool::_UpdateBrushCursor(const Float32 (&point)[3], bool show)
{
    std::copy(std::begin(point), std::end(point), mBrushPosition);
    // The brushes name no effects, so only the cursor shows the brush.
    SetCursor(show ? mShownCursorId : mHiddenCursorId);
}

void cVYRTerrainBrushTool::_CreateBrushEffects(bool active)
{
    mShownCursorId = active ? mDescription.activeCursorId : mDescription.idleCursorId;
}

// Does nothing when no batch is open, so it can follow any path and keeps each BeginDeferredNotify
// matched by one end.
void cVYRTerrainBrushTool::_EndBatch()
{
    if (mbBatchOpen && mpTerrain)
        mpTerrain->EndDeferredNotify();
    mbBatchOpen = false;
}

// Counts applications and renews the batch, so that deferred notifications get out during a long
// stroke. With a batch size of 100 the 101st application closes the batch and opens the next; with
// 0 no new one is opened. Clearing mTickCount restarts the wait before the brush repeats in place.
void cVYRTerrainBrushTool::_BatchStep()
{
    const Uint32 batchSize = GetTunables().batchSize;
    mTickCount = 0;
    if (++mBatchCount > batchSize)
    {
        _EndBatch();
        mBatchCount = 0;
        if (batchSize != 0 && mpTerrain)
        {
            mpTerrain->BeginDeferredNotify();
            mbBatchOpen = true;
        }
    }
}

void cVYRTerrainBrushTool::ProcessQueue(bool flush)
{
    // A flush treats the time as the largest possible, which makes every segment due.
    const Uint32 now = flush ? std::numeric_limits<Uint32>::max() : mStrokeTimer.GetElapsedTime();
    bool removed = false;
    sSegment segment;
    // Segments are queued in time order, so the loop can stop at the first that is not due. Each
    // _Enqueue is followed by a ProcessQueue, so there is normally one to take.
    while (!mQueue.empty() && mQueue.front().due <= now)
    {
        segment = mQueue.front();
        mQueue.pop_front();
        removed = true;
    }
    if (!removed)
        return;
    const Float32 strength = mRecord.strengthFactor;
    // Scales strength by elapsed time, so the effect does not depend on how often applications
    // come. At a rate of 10, 50 ms gives 0.05 x 10 = 0.5 and 100 ms gives 1; from 200 ms on the
    // cap of 2 holds, so a stall does not cause a huge jump. The first application has no
    // predecessor and uses full strength.
    if (!mbFirstApplication)
    {
        const Float32 elapsed = static_cast<Float32>(mIntervalTimer.GetElapsed()) * 0.000001f;
        const Float32 factor = std::min(elapsed * GetTunables().rate, kBrushMaxTimeFactor);
        mRecord.strengthFactor *= std::isfinite(factor) ? factor : kBrushMaxTimeFactor;
    }
    mIntervalTimer.Start();
    mRecord.previousPoint[0] = segment.x0;
    mRecord.previousPoint[1] = segment.z0;
    mRecord.point[0] = segment.x1;
    mRecord.point[1] = segment.z1;
    mRecord.notify = true;
    bool apply = true;
    if (!mbFree && mpTerrain)
    {
        const Sint64 cost =
            ApplicationCost(mpTerrain->GetBrushCost(mBrushId), mRecord.strengthFactor);
        // A sum that would overflow leaves the total where it was.
        const Sint64 total =
            cost > 0 && mSpent > std::numeric_limits<Sint64>::max() - cost ? mSpent : mSpent + cost;
        if (cIVYRView3DWin* view = GetView())
            view->ShowCostLabel(BrushLabelAmount(total), BrushLabelAmount(cost));
        // Without a budget nothing can be paid.
        if (!mpBudget || !mpBudget->SpendFunds(cost))
            apply = false;
        else
            mSpent = total;
    }
    if (apply && mpTerrain)
        mpTerrain->ApplyBrush(mBrushId, mRecord);
    mbFirstApplication = false;
    _BatchStep();
    // Puts back the unscaled strength; otherwise the time factors would multiply up from one
    // application to the next.
    mRecord.strengthFactor = strength;
}

bool cVYRTerrainBrushTool::OnMouseDown(Sint32 x, Sint32 y, Uint32 flags)
{
    cIVYRView3DWin* view = GetView();
    if (!view)
        return false;
    Float32 ground[3] = {};
    Float32 point[3] = {};
    const bool picked = view->PickWorldPoint(x, y, ground, 1);
    // Set before _PickBrushPoint, which falls back on this height, and kept for the whole stroke.
    if (picked)
        mStrokeHeight = mpTerrain ? mpTerrain->GetAltitude(ground[0], ground[2]) : ground[1];
    if (!picked || !_PickBrushPoint(x, y, point))
    {
        _UpdateBrushCursor(point, false);
        return true;
    }
    // With nothing to pay from, the press is consumed but no stroke begins, so later moves only
    // show the cursor.
    if (!mbFree && mpTerrain && mpTerrain->GetBrushCost(mBrushId) > 0 &&
        (!mpBudget || mpBudget->GetTotalFunds() <= 0))
        return true;
    mRecord.strengthFactor = mBaseStrength;
    mRecord.sizeFactor = mBaseSize;
    mbActive = mbHovering = true;
    mbFirstApplication = true;
    mRecord.source = mbFree ? 1 : 2;
    mRecord.notify = true;
    mRecord.level = -1;
    mRecord.targetAltitude = point[1];
    _ApplyModifiers(flags);
    if (mpTerrain)
        mpTerrain->BeginBrushStroke(mBrushId, mRecord.source);
    mLast[0] = point[0];
    mLast[1] = point[2];
    view->StopKeyScroll();
    CaptureMouse();
    // Keeps what the call returns, for _EndStroke to hand back.
    if (mpOverlay)
        mbSavedOverlayFlag = mpOverlay->SetHighlightFlag(false);
    mBatchCount = 0;
    if (GetTunables().batchSize != 0 && mpTerrain && !mbBatchOpen)
    {
        mpTerrain->BeginDeferredNotify();
        mbBatchOpen = true;
    }
    _CreateBrushEffects(true);
    _UpdateBrushCursor(point, true);
    mSpent = 0;
    mStrokeTimer.Start();
    mQueue.clear();
    // Start and end are the same point, so a click without any movement still applies the brush
    // once.
    _Enqueue(mLast, mLast);
    ProcessQueue(false);
    mbTicking = VYRAddAnimationTickTarget(GetMessageTarget(), kTickBands);
    return true;
}

bool cVYRTerrainBrushTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    mbHovering = mbActive;
    // One segment is let through between ticks. Moves that are turned away do not touch mLast, so
    // the next segment starts where the last one ended and the path has no gap: after a segment to
    // A, moves to B and C are skipped, and the next one runs from A to D.
    if (mbMoveLock)
        return true;
    Float32 point[3] = {};
    const bool ok = _PickBrushPoint(x, y, point);
    if (!ok && !mbActive)
    {
        _UpdateBrushCursor(point, false);
        return true;
    }
    if (mbActive)
    {
        const Float32 to[2] = {point[0], point[2]};
        _Enqueue(mLast, to);
        ProcessQueue(false);
        mLast[0] = to[0];
        mLast[1] = to[1];
        mbMoveLock = true;
    }
    _UpdateBrushCursor(point, true);
    return true;
}

bool cVYRTerrainBrushTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (!mbActive)
        return false;
    // The flush must precede _EndStroke, which clears the queue and ends the stroke on the
    // terrain.
    ProcessQueue(true);
    _CreateBrushEffects(false);
    _UpdateBrushCursor(mBrushPosition, false);
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(true);
    _EndStroke();
    _EndBatch();
    return true;
}

bool cVYRTerrainBrushTool::OnMouseLeave()
{
    mbHovering = false;
    return true;
}

bool cVYRTerrainBrushTool::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (!IsCurrent())
        return false;
    if (flags & kFlagShift)
    {
        // Shift with F1 to F10 sets the base strength to 0.1 up to 1.0. Writing the record as well
        // makes it count at once, even in mid-stroke.
        if (key >= 0x70 && key <= 0x79)
        {
            mBaseStrength = mRecord.strengthFactor = static_cast<Float32>(key - 0x6f) * 0.1f;
            return true;
        }
        if (key >= 0x30 && key <= 0x39)
        {
            // Digits 1 to 9 give sizes 0.1 to 0.9, and 0 stands for ten, giving 1.0.
            const Uint32 n = key == 0x30 ? 10 : key - 0x30;
            mBaseSize = mRecord.sizeFactor = static_cast<Float32>(n) * 0.1f;
            return true;
        }
    }
    return false;
}

bool cVYRTerrainBrushTool::OnKeyUp(Uint32, Uint32)
{
    return false;
}

bool cVYRTerrainBrushTool::DoControlMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    if (type == kVYRMessageAnimationTick)
    {
        if (!mbActive)
            return true;
        mbMoveLock = false;
        if (++mTickCount > 2)
        {
            // Three ticks without an application: the brush works again where it rests.
            _Enqueue(mLast, mLast);
            mTickCount = 0;
        }
        ProcessQueue(false);
    }
    else if ((type == kVYRMessageViewZRChange3 || type == kVYRMessageViewTChange3) && IsCurrent())
    {
        // A camera change puts other ground under a resting pointer, so a move is replayed at the
        // cursor's position. The lock is lifted first, or OnMouseMove would ignore it.
        mbMoveLock = false;
        cIKWWin* window = GetCursorWin();
        if (cIKWWinMgr* windows = window ? window->GetWinMgr() : nullptr)
        {
            Sint32 x = 0, y = 0;
            windows->GetCursorPosInWindow(window, x, y);
            OnMouseMove(x, y, 0);
        }
    }
    return true;
}
