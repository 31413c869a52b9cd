#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

class cPXTimer;

// The simulation events of the driver: per kind an ordered map of subscriptions keyed by the
// target's address and a delivery cursor into it. A std::map keeps the cursor valid while other
// records come and go during a delivery; only the record under the cursor needs the cursor moved
// on before it goes.
class cVYRZurEventTable
{
public:
    struct sRecord
    {
        cKWRefPtr<cIKWMessageTarget> target;
        bool enabled = false;
        cPXString name;
        Uint32 modeFlags = 0;
    };
    using tRecords = std::map<cIKWMessageTarget*, sRecord>;

    // What a delivery pass reads of the driver: the loop timer against the budget (both may
    // change while it runs) and whether the city is paused.
    struct sPass
    {
        const cPXTimer& timer;
        const Uint32& budget;
        bool paused;
        bool IsOver() const;
    };

    cVYRZurEventTable();
    cVYRZurEventTable(const cVYRZurEventTable&) = delete;
    cVYRZurEventTable& operator=(const cVYRZurEventTable&) = delete;

    bool Add(cIKWMessageTarget* target, Uint32 kind, const cIKWString& name, Uint32 modeFlags,
             bool established);
    bool Remove(cIKWMessageTarget* target, Uint32 kind);
    bool RemoveAll(cIKWMessageTarget* target);
    bool Clear(Uint32 kind);
    void ClearAll();
    void GetNames(std::vector<cPXString>& names) const;
    bool IsEnabled(const cIKWString& name) const;
    void Enable(const cIKWString& name, bool enable);
    // Every record takes the mode bit of the new state.
    void SetEstablished(bool established);

    bool HasRecords(Uint32 kind) const { return !mRecords[kind].empty(); }
    // A kind's deliveries are done when its cursor is at the end.
    bool IsDone(Uint32 kind) const { return mCursors[kind] == mRecords[kind].end(); }
    void ResetCursors();

    // The delivery that follows each clock step: the fired kinds' sweeps start, then kinds are
    // served in ascending order until the budget is used.
    void DeliverEvents(Uint32 dayNumber, const sPass& pass);
    // Hands each idle subscriber in turn a slice of at most a third of the budget.
    void RunIdle(Uint32 dayNumber, const sPass& pass);

    Uint32 GetValue(Uint32 kind) const { return mValues[kind]; }
    void SetValue(Uint32 kind, Uint32 value) { mValues[kind] = value; }
    bool IsFired(Uint32 kind) const { return mFired[kind]; }
    void SetFired(Uint32 kind, bool fired) { mFired[kind] = fired; }
    void ClearFired();

private:
    // The message of the next delivery, filled.
    cKWMessage* _Message(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3);
    void _StartSweep(Uint32 kind, Uint32 dayNumber);
    // Calls the target under the cursor once; true when it answered true.
    bool _DeliverAtCursor(Uint32 kind, Uint32 data1, Uint32 data2, Uint32 data3);
    // The record under the cursor answered: the cursor moves on unless the record already went.
    void _Advance(Uint32 kind, cIKWMessageTarget* target);

    tRecords mRecords[kVYRZurEventKindCount];
    tRecords::iterator mCursors[kVYRZurEventKindCount];
    Uint32 mValues[kVYRZurEventKindCount] = {};
    bool mFired[kVYRZurEventKindCount] = {};
    cKWRefPtr<cKWMessage> mpMessage;
};
