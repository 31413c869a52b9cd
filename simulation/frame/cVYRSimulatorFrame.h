#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"

// The frame of every day-by-day simulator: the own interface first (the one the city asks
// for), then the message-target and the serialisable sub-objects, answered for ids 1 and the
// own id, kKWMessageTargetIID and 0xe4fda3d4. Init and Shutdown run once each however often
// they are called; the last Release shuts down before it destroys; and whatever is still
// registered is taken back when the object goes, so no server, driver or registry keeps a
// pointer to freed memory. A simulator fills in _OnInit and _OnShutdown, DoMessage, Write, Read
// and GetClassID.
template <typename tInterface, Uint32 kInterfaceID>
class cVYRSimulatorFrame : public tInterface,
                           public cIKWMessageTarget,
                           public cIKWSerializableObject
{
public:
    cVYRSimulatorFrame(const cVYRSimulatorFrame&) = delete;
    cVYRSimulatorFrame& operator=(const cVYRSimulatorFrame&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kInterfaceID || iid == kKWUnknownIID)
            *out = static_cast<tInterface*>(this);
        else if (iid == kKWMessageTargetIID && mbAnswersMessageTarget)
            *out = static_cast<cIKWMessageTarget*>(this);
        else if (iid == kKWSerializableObjectIID)
            *out = static_cast<cIKWSerializableObject*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        // References let go while the object shuts down or is destroyed only count down.
        if (mbGoing)
            return mRefCount > 0 ? --mRefCount : 0;
        if (static_cast<Sint32>(mRefCount) > 1)
            return --mRefCount;
        mbGoing = true;
        // The shutdown steps without Shutdown's own hold on the object: what they let go only
        // counts down now, and the object is freed here alone.
        _TakeDown();
        delete this;
        return 0;
    }

    bool Init() override
    {
        if (mbInitialised)
            return true;
        // Set first: what _OnInit calls may ask for Init again, and that call must do nothing.
        mbInitialised = true;
        _OnInit();
        return true;
    }
    bool Shutdown() override
    {
        if (!mbInitialised)
            return true;
        // The Lua table's references may be the last ones: the object stays until the end.
        AddRef();
        _TakeDown();
        Release();
        return true;
    }

    bool IsInitialised() const { return mbInitialised; }
    Uint32 GetRefCount() const { return mRefCount; }

protected:
    cVYRSimulatorFrame() : mRegistrations(static_cast<cIKWMessageTarget*>(this)) {}
    ~cVYRSimulatorFrame() override
    {
        mbGoing = true;
        mRegistrations.RemoveAll();
    }

    // Takes the references, makes the absent grids, reads the tuning and registers (through
    // mRegistrations); runs once per Init.
    virtual void _OnInit() = 0;
    // Frees the simulator's buffers, grids and references; the registrations are taken back
    // around it.
    virtual void _OnShutdown() = 0;

    cVYRSimulatorRegistrations mRegistrations;
    // A class whose message target is registered directly may refuse to hand it out.
    bool mbAnswersMessageTarget = true;

private:
    void _TakeDown()
    {
        if (!mbInitialised)
            return;
        mbInitialised = false;
        mRegistrations.RemoveLuaTable();
        _OnShutdown();
        mRegistrations.RemoveZurEvents();
        mRegistrations.RemoveMessages();
    }

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    bool mbGoing = false;
};

// A grid that is still absent (a loaded one is kept): made of the class, initialised and given
// its resolution and id. True when it was made, so that the caller fills it with its start value.
template <typename tGrid, typename tInterface>
bool VYREnsureZurGrid(cKWRefPtr<tInterface>& grid, Sint32 cellSize, Uint32 gridId)
{
    if (grid)
        return false;
    grid = new tGrid();
    grid->Init();
    grid->SetCellSize(cellSize);
    grid->SetGridID(gridId);
    return true;
}

template <typename tInterface>
void VYRReleaseZurGrid(cKWRefPtr<tInterface>& grid)
{
    if (!grid)
        return;
    grid->Shutdown();
    grid.Reset();
}
