/*
 * Keeps the subscribers of each event kind in address order and delivers events to them in slices
 * that end when a time budget is used. A cursor at the end of its map means the kind has nothing
 * left to deliver. DeliverEvents rewinds the cursors of fired kinds and then serves from wherever
 * the cursors stand, so a sweep cut short goes on in the next call. Handlers may add or remove
 * subscriptions during a delivery, which is why cursors are moved with care around each call.
 * RunIdle serves the idle kind apart from the others, with a cursor that wraps round between
 * calls.
 */
#include "simulation/driver/cVYRZurEventTable.h"

#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "util/cPXTimer.h"

#include <algorithm>

namespace
{

Uint32 _ZurEventTableModeBit(bool established)
{
    return established ? kVYRZurModeEstablished : kVYRZurModeNotEstablished;
}

} // namespace

bool cVYRZurEventTable::sPass::IsOver() const
{
    // Both sides are read afresh at each call. With a budget of 15, an elapsed time of 14 goes on
    // and 15 ends the pass; a budget of 0 is over at once.
    return timer.GetElapsedTime() >= budget;
}

cVYRZurEventTable::cVYRZurEventTable()
{
    // A default-constructed map iterator may not be compared with end(), so the cursors need a
    // real position before IsDone or Remove looks at them.
    ResetCursors();
}

bool cVYRZurEventTable::Add(cIKWMessageTarget* target, Uint32 kind, const cIKWString& name,
                            Uint32 modeFlags, bool established)
{
    if (kind >= kVYRZurEventKindCount || !target)
        return true;
    tRecords& records = mRecords[kind];
    // A second subscription changes nothing: the first name and mode flags stand. True is also the
    // answer for a bad kind or a null target, so it does not prove that a record was added.
    if (records.count(target))
        return true;
    // During a sweep a new record is reached only if its address sorts after the cursor; otherwise
    // it waits for the next sweep.
    sRecord& record = records[target];
    record.target = target;
    record.enabled = (modeFlags & _ZurEventTableModeBit(established)) != 0;
    record.name = name;
    record.modeFlags = modeFlags;
    return true;
}

bool cVYRZurEventTable::Remove(cIKWMessageTarget* target, Uint32 kind)
{
    if (kind >= kVYRZurEventKindCount)
        return false;
    tRecords& records = mRecords[kind];
    const auto found = records.find(target);
    if (found == records.end())
        return false;
    // Erasing invalidates an iterator to the erased record, so a cursor standing on it must step
    // off first.
    if (mCursors[kind] == found)
        ++mCursors[kind];
    // The target may be released here; the record leaves the map first so that a removal it
    // makes from its destructor finds a consistent table.
    const cKWRefPtr<cIKWMessageTarget> hold = std::move(found->second.target);
    records.erase(found);
    return true;
}

bool cVYRZurEventTable::RemoveAll(cIKWMessageTarget* target)
{
    bool removed = false;
    // Remove stands on the left of the || so that it runs for each kind; the other way round, the
    // first success would short-circuit the remaining removals.
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
        removed = Remove(target, kind) || removed;
    return removed;
}

bool cVYRZurEventTable::Clear(Uint32 kind)
{
    if (kind >= kVYRZurEventKindCount)
        return true;
    // The records die with this local at the end of the function, after the map is empty and the
    // cursor reset, so a target that calls back while being released finds a consistent table.
    tRecords gone;
    gone.swap(mRecords[kind]);
    mCursors[kind] = mRecords[kind].end();
    return true;
}

void cVYRZurEventTable::ClearAll()
{
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
        Clear(kind);
}

void cVYRZurEventTable::GetNames(std::vector<cPXString>& names) const
{
    names.clear();
    for (const tRecords& records : mRecords)
        for (const auto& entry : records)
        {
            const cPXString& name = entry.second.name;
            if (std::none_of(names.begin(), names.end(),
                             [&](const cPXString& known) { return known.IsEqual(name, true); }))
                names.push_back(name);
        }
}

bool cVYRZurEventTable::IsEnabled(const cIKWString& name) const
{
    // One enabled record is enough, so a name whose records differ in state reads as enabled.
    for (const tRecords& records : mRecords)
        for (const auto& [target, record] : records)
            if (record.enabled && record.name.IsEqual(name, false))
                return true;
    return false;
}

// The change lasts until SetEstablished, which works out each enabled flag again from the mode
// flags.
void cVYRZurEventTable::Enable(const cIKWString& name, bool enable)
{
    for (tRecords& records : mRecords)
        for (auto& [target, record] : records)
            if (record.name.IsEqual(name, false))
                record.enabled = enable;
}

void cVYRZurEventTable::SetEstablished(bool established)
{
    const Uint32 bit = _ZurEventTableModeBit(established);
    for (tRecords& records : mRecords)
        for (auto& [target, record] : records)
            record.enabled = (record.modeFlags & bit) != 0;
}

void cVYRZurEventTable::ResetCursors()
{
    for (Uint32 kind = 0; kind < kVYRZurEventKindCount; ++kind)
        mCursors[kind] = mRecords[kind].end();
}

void cVYRZurEventTable::ClearFired()
{
    std::fill(std::begin(mFired), std::end(mFired), false);
}

cKWMessage* cVYRZurEventTable::_Message(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3)
{
    // Handlers read a delivered event without keeping it, so one message serves every delivery
    // until a target holds on to it.
    if (mpMessage)
    {
        const Uint32 count = mpMessage->AddRef();
        mpMessage->Release();
        // With no other holder the count is 2 here: the table's reference and the one just added.
        // A target that kept the message makes it 3, and a new message is created so that the kept
        // one is not overwritten.
        if (count > 2)
            mpMessage.Reset();
    }
    if (!mpMessage)
        mpMessage = KWCreateMessage(type);
    if (!mpMessage)
        return nullptr;
    mpMessage->SetType(type);
    mpMessage->SetData1(data1);
    mpMessage->SetData2(data2);
    mpMessage->SetData3(data3);
    return mpMessage.get();
}

bool cVYRZurEventTable::_DeliverAtCursor(Uint32 kind, Uint32 data1, Uint32 data2, Uint32 data3)
{
    // The target stays alive for the call even when it unsubscribes from within it.
    const cKWRefPtr<cIKWMessageTarget> target = mCursors[kind]->second.target;
    cKWMessage* message = _Message(kVYRMessageZurBegin + kind, data1, data2, data3);
    // False, from the target or for want of a message, means unfinished: DeliverEvents leaves the
    // cursor in place and calls the same target again.
    return message && target->DoMessage(message);
}

void cVYRZurEventTable::_Advance(Uint32 kind, cIKWMessageTarget* target)
{
    tRecords::iterator& cursor = mCursors[kind];
    // The pointer is only compared, not followed. If A unsubscribed during its call, Remove has
    // already moved the cursor to B; a further step would skip B.
    if (cursor != mRecords[kind].end() && cursor->first == target)
        ++cursor;
}

void cVYRZurEventTable::_StartSweep(Uint32 kind, Uint32 dayNumber)
{
    tRecords& records = mRecords[kind];
    if (records.empty())
        return;
    // An unfinished sweep of the kind ends first, whatever the budget.
    while (mCursors[kind] != records.end())
    {
        cIKWMessageTarget* target = mCursors[kind]->first;
        // A target is called until it answers true or its record goes. The late deliveries carry
        // the present day number and value, not those of the day the sweep began.
        if (mCursors[kind]->second.enabled)
            while (mCursors[kind] != records.end() && mCursors[kind]->first == target &&
                   !_DeliverAtCursor(kind, dayNumber, 0, mValues[kind]))
            {
            }
        _Advance(kind, target);
    }
    mCursors[kind] = records.begin();
}

void cVYRZurEventTable::DeliverEvents(Uint32 dayNumber, const sPass& pass)
{
    // The flags are read but not cleared, so a caller must clear them before a call that should
    // only resume unfinished sweeps. The loop also relies on these kinds being numbered in order.
    for (Uint32 kind = kVYRZurNewMinute; kind <= kVYRZurNewYear; ++kind)
        if (mFired[kind])
            _StartSweep(kind, dayNumber);

    // Emergency-time subscribers stand in for the clock: each pass serves every one of them
    // once, in turn, like a fired kind.
    bool emergencySwept = false;
    Uint32 kind = kVYRZurBegin;
    for (;;)
    {
        if (IsDone(kind))
        {
            if (kind == kVYRZurBegin && HasRecords(kind))
                _StartSweep(kind, dayNumber);
            else if (kind == kVYRZurEmergencyTime && HasRecords(kind) && !emergencySwept)
            {
                emergencySwept = true;
                _StartSweep(kind, dayNumber);
            }
            else
            {
                if (++kind == kVYRZurIdle)
                    return;
                // With the budget used, a kind with nothing due ends the pass, but one with a
                // waiting record still gets a single delivery before the check at the foot of the
                // loop.
                if (IsDone(kind) && pass.IsOver())
                    return;
                continue;
            }
        }
        // A sweep never delivers at an end: a kind whose list is empty moves on.
        if (!IsDone(kind))
        {
            // Both are copied before the call because the handler may erase the record.
            const bool enabled = mCursors[kind]->second.enabled;
            cIKWMessageTarget* target = mCursors[kind]->first;
            const bool finished = !enabled || _DeliverAtCursor(kind, dayNumber, 0, mValues[kind]);
            // ZurBegin comes once: a delivered record goes whatever the answer, a disabled one
            // waits for its mode.
            if (kind == kVYRZurBegin && enabled)
                Remove(target, kind);
            else if (finished)
                _Advance(kind, target);
        }
        if (pass.IsOver())
            return;
    }
}

void cVYRZurEventTable::RunIdle(Uint32 dayNumber, const sPass& pass)
{
    tRecords& records = mRecords[kVYRZurIdle];
    tRecords::iterator& cursor = mCursors[kVYRZurIdle];
    if (records.empty())
        return;
    if (cursor == records.end())
        cursor = records.begin();
    // With a budget of 15 the most a target is offered is 5. At 4 elapsed, 11 remain and it gets
    // 5; at 12 elapsed it gets the remaining 3.
    const Uint32 maximum = pass.budget / 3;
    if (pass.IsOver())
        return;
    do
    {
        const sRecord& record = cursor->second;
        const cKWRefPtr<cIKWMessageTarget> target = record.target;
        const bool enabled = record.enabled;
        // Stepping on before the call lets the handler remove its own record without disturbing
        // the round; the local reference keeps the target alive. The record itself must not be
        // read after the call.
        ++cursor;
        const Uint32 elapsed = pass.timer.GetElapsedTime();
        // The comparison keeps the unsigned subtraction from wrapping when the elapsed time has
        // passed the budget.
        const Uint32 remaining = pass.budget > elapsed ? pass.budget - elapsed : 0;
        if (enabled)
            if (cKWMessage* message = _Message(kVYRMessageZurIdle, dayNumber, pass.paused ? 1 : 0,
                                               std::min(remaining, maximum)))
                target->DoMessage(message);
    } while (cursor != records.end() && !pass.IsOver());
}
