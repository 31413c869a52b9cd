#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "terrain/TRNBrushOperation.h"
#include "util/cPXTimer.h"

#include <deque>

class cITRNCellOverlay;
class cITRNTerrain;
class cIVYRBudgetSimulator;

constexpr Uint32 kVYRTerrainBrushToolID = 0x68e29401;

// The brush tunables, read once per run from their exemplar.
struct sVYRTerrainBrushTunables
{
    Uint32 batchSize = 100;
    Float32 controlStrength = 0.25f;
    Float32 controlSize = 0.25f;
    Float32 shiftStrength = 4.0f;
    Float32 shiftSize = 1.0f;
    // Applications a second.
    Float32 rate = 10.0f;
};

// Reshapes the ground with one of the terrain's brushes while the left button is held: along
// the pointer's path, again in place while the pointer rests, stronger the longer it was since
// the last application, and, unless free, paid for application by application.
class cVYRTerrainBrushTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x071e5703;
    static constexpr Uint32 kTickBands = 0xc0;
    static constexpr Uint32 kKeyCapsLock = 0x14;

    cVYRTerrainBrushTool(Uint32 brushId, bool free);

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    bool DoControlMessage(cIKWMessage* message) override;

    // The tunables of this run, read on the first call.
    static const sVYRTerrainBrushTunables& GetTunables();
    // Reads them again on the next call.
    static void ForgetTunables();
    // The price of an application: cost x strength rounded up, saturating in 64 bits.
    static Sint64 ApplicationCost(Sint64 brushCost, Float32 strength);

    Uint32 GetBrushId() const { return mBrushId; }
    bool IsFree() const { return mbFree; }
    bool IsStroking() const { return mbActive; }
    Float32 GetStrength() const { return mRecord.strengthFactor; }
    Float32 GetSize() const { return mRecord.sizeFactor; }
    Sint64 GetSpent() const { return mSpent; }
    size_t GetQueueLength() const { return mQueue.size(); }

    // Applies the queued segments that are due; with flush every one of them.
    void ProcessQueue(bool flush);

protected:
    ~cVYRTerrainBrushTool() override;

private:
    struct sSegment
    {
        Uint32 due = 0;
        Float32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    };
    void _ApplyModifiers(Uint32 flags);
    bool _PickBrushPoint(Sint32 x, Sint32 y, Float32 (&point)[3]);
    void _Enqueue(const Float32 (&from)[2], const Float32 (&to)[2]);
    void _UpdateBrushCursor(const Float32 (&point)[3], bool show);
    void _CreateBrushEffects(bool active);
    void _BatchStep();
    void _EndBatch();
    void _EndStroke();
    bool _CapsLockOn() const;

    Uint32 mBrushId;
    sTRNBrushDescription mDescription;
    Uint32 mTickCount = 0;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cITRNCellOverlay> mpOverlay;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    bool mbActive = false;
    bool mbHovering = false;
    Float32 mLast[2] = {0.0f, 0.0f};
    sTRNBrushOperation mRecord;
    bool mbMoveLock = false;
    Uint32 mBatchCount = 0;
    bool mbBatchOpen = false;
    bool mbFree;
    Sint64 mSpent = 0;
    cPXTimer mIntervalTimer{cPXTimer::kMicroseconds};
    bool mbFirstApplication = true;
    Float32 mBaseStrength = 1.0f;
    Float32 mBaseSize = 1.0f;
    Float32 mBrushPosition[3] = {0.0f, 0.0f, 0.0f};
    Uint32 mShownCursorId = 0x071e5705;
    Uint32 mHiddenCursorId = 1;
    cPXTimer mStrokeTimer;
    Uint32 mQueueDelay = 0;
    Float32 mStrokeHeight = 0.0f;
    bool mbSavedOverlayFlag = true;
    bool mbTicking = false;
    bool mbListening = false;
    std::deque<sSegment> mQueue;
};
