#pragma once

#include "city/cIVYRModelKeySelector.h"
#include "util/KWRect.h"
#include "util/cPXThread.h"

#include <memory>

class cIVYROccupant;
class cIVYROccupantManager;

// Preloads, on a worker thread, the model resources that a changed view will need, walking the
// cells of a load request in a spiral from the view centre; the main thread then builds the
// models of the cells that are done, a few per animation tick.
class cVYRModelBackgroundLoader : public cIKWUnknown
{
public:
    // What the loader asks of the manager that owns it. The worker thread only selects keys; the
    // other calls come on the main thread.
    class cOwner : public cIVYRModelKeySelector
    {
    public:
        // Builds or refreshes the occupant's models for that zoom and rotation.
        virtual void RefreshModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation) = 0;
        // The last load request has completed.
        virtual void ClearLoadRequestInProgress() = 0;
        // Whether the renderer's view state exists: requests are queued only then.
        virtual bool HasViewState() const = 0;
        // The width of the renderer's viewport in pixels, 1024 when the scene sets none.
        virtual Sint32 GetViewportWidth() const = 0;
    };

    cVYRModelBackgroundLoader();
    cVYRModelBackgroundLoader(const cVYRModelBackgroundLoader&) = delete;
    cVYRModelBackgroundLoader& operator=(const cVYRModelBackgroundLoader&) = delete;

    // Only id 1.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last release stops a started loader and destroys it.
    Uint32 Release() override;

    // Once: takes the owner (counted), the tuning and the city's services, and starts the worker.
    bool Start(cOwner* owner);
    // The same with the occupant manager given.
    bool Start(cOwner* owner, cIVYROccupantManager* occupants);
    // Once after Start: ends the worker, waiting at most two seconds, and drops every reference.
    // A worker that is still running keeps what it uses until it ends.
    bool Stop();
    bool IsStarted() const { return mbStarted; }

    // Replaces every request with one for that zoom, rotation, cell rectangle and centre cell.
    void NewRequest(Sint32 zoom, Sint32 rotation, const KWRect& cells, Sint32 centreX,
                    Sint32 centreZ);
    // Moves the running request while the view scrolls; the held resources stay.
    void MoveRequest(const KWRect& cells, Sint32 centreX, Sint32 centreZ);
    // Grows the rectangle on all four sides by the margin of that zoom level.
    void ExpandRectangle(KWRect& cells, Sint32 zoom) const;
    // While the mouse scrolls the worker takes no step.
    void Pause();
    void Resume();
    // The main thread's half, on every animation tick.
    void DeliverEvents();
    // Drops every request, every held resource and every cell that is done.
    void ClearRequests();

    // The tuning exemplar's instance for a tuning level.
    static Uint32 TuningInstance(Sint32 level);
    // The worker thread runs and is not suspended.
    bool IsWorkerAwake() const { return mThreadState == kThreadRunning; }

    struct sRequest;
    struct sShared;

private:
    static constexpr Uint32 kThreadRunning = 1;
    static constexpr Uint32 kThreadSuspended = 2;

    ~cVYRModelBackgroundLoader() override;

    static Uint32 _WorkerProcedure(void* argument);
    // Resumes a suspended worker and ends its sleep.
    void _WakeWorker();
    // The main thread's action for one event; false when the drain of the done cells is not
    // finished.
    bool _HandleEvent(Uint32 event);
    bool _DrainCells();

    // Shared with the worker thread, which keeps it alive while it runs.
    std::shared_ptr<sShared> mShared;
    cPXThread mThread;
    Uint32 mThreadState = kThreadRunning;
    Uint32 mRefCount = 0;
    bool mbStarted = false;
};
