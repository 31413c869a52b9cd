/*
 * Hands out the berth and the queue place at a terminal, one holder each, and gives them back when
 * a boat leaves or shuts down. The manager's four public calls share _Claim and _Release, which
 * receive the place as a pointer to member. On the boat's side, ReleaseBerthWhenAway checks the
 * distance and calls LeaveBerth, while Shutdown returns whatever the boat may hold at both ends of
 * its run.
 */
#include "automata/water/cVYRWatercraftManager.h"

#include "city/cIVYRLot.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"

#include <cmath>
#include <initializer_list>

// ---- The manager's places at a terminal

bool cVYRWatercraftManager::ClaimBerth(cIVYRLot* terminal, cVYRWatercraft* ferry)
{
    return _Claim(terminal, ferry, &sVYRWatercraftTerminal::berthHolder);
}

bool cVYRWatercraftManager::ClaimQueue(cIVYRLot* terminal, cVYRWatercraft* ferry)
{
    return _Claim(terminal, ferry, &sVYRWatercraftTerminal::queueHolder);
}

void cVYRWatercraftManager::ReleaseBerth(cIVYRLot* terminal, cVYRWatercraft* ferry)
{
    _Release(terminal, ferry, &sVYRWatercraftTerminal::berthHolder);
}

void cVYRWatercraftManager::ReleaseQueue(cIVYRLot* terminal, cVYRWatercraft* ferry)
{
    _Release(terminal, ferry, &sVYRWatercraftTerminal::queueHolder);
}

// Fails for an unknown terminal or an occupied place, even if the same ferry holds it. With a null
// ferry it only asks: true means free, and nothing is recorded.
bool cVYRWatercraftManager::_Claim(cIVYRLot* terminal, cVYRWatercraft* ferry, cPlace place)
{
    const cKWRefPtr<cIVYRLot> hold(terminal);
    sVYRWatercraftTerminal* entry = _FindTerminal(terminal);
    if (!entry || entry->*place)
        return false;
    if (ferry)
        entry->*place = ferry;
    return true;
}

void cVYRWatercraftManager::_Release(cIVYRLot* terminal, cVYRWatercraft* ferry, cPlace place)
{
    const cKWRefPtr<cIVYRLot> hold(terminal);
    sVYRWatercraftTerminal* entry = _FindTerminal(terminal);
    // Only the holder can clear a place, so releasing one the boat never had does nothing.
    if (entry && ferry && (entry->*place).get() == ferry)
        (entry->*place).Reset();
}

// ---- The boat's side

void cVYRWatercraft::LeaveBerth()
{
    if (!mCurrentDock.terminal || !mCurrentDock.reserved)
        return;
    mReservedAtTerminal = 0;
    // Without a manager the reserved mark stays, so a later call can still give the berth back.
    if (cVYRWatercraftManager* manager = GetManager())
    {
        manager->ReleaseBerth(mCurrentDock.terminal.get(), this);
        mCurrentDock.reserved = 0;
        SetFlag(kVYRWatercraftFlagHeld, false);
    }
}

void cVYRWatercraft::ReleaseBerthWhenAway()
{
    if (!mCurrentDock.terminal || !mCurrentDock.reserved)
        return;
    Float32 centre[3];
    mCurrentDock.terminal->GetCenter(centre);
    const Float32 d[3] = {mPosition[0] - centre[0], mPosition[1] - centre[1],
                          mPosition[2] - centre[2]};
    // Written as a negated comparison so that a NaN distance keeps the berth.
    if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > mDrive.FerryQueueDistance))
        return;
    LeaveBerth();
}

bool cVYRWatercraft::Shutdown()
{
    if (IsInitialized())
    {
        // The local reference keeps the partner alive after the member link is cleared.
        if (const cKWRefPtr<cVYRWatercraft> partner = mTowPartner)
        {
            mTowPartner.Reset();
            partner->_PushState(kVYRWatercraftStateRemove);
        }
        mTowedBy.Reset();
        // Must precede the resets below, which drop the terminals needed to find the places.
        if (cVYRWatercraftManager* manager = GetManager())
            for (const cVYRFerryDock* dock : {&mOriginDock, &mDestinationDock})
                if (dock->isSet)
                {
                    manager->ReleaseQueue(dock->terminal.get(), this);
                    manager->ReleaseBerth(dock->terminal.get(), this);
                }
        // The server would otherwise keep calling a boat that is gone.
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRopeLanded);
        for (cVYRFerryDock* dock : {&mOriginDock, &mDestinationDock, &mCurrentDock})
        {
            dock->isSet = 0;
            dock->terminal.Reset();
        }
        mDockTarget.Reset();
        for (cKWRefPtr<cIVYREffect>& effect : mEffects)
            if (const cKWRefPtr<cIVYREffect> held = effect)
            {
                // The slot is emptied before Stop runs; held keeps the effect alive until it
                // returns.
                effect.Reset();
                held->Stop(1);
            }
    }
    return cVYRAutomatonBase::Shutdown();
}
