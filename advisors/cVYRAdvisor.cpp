/*
 * Runs one advisor: Init reads it and its advice from the script tables, triggers decide what is
 * shown, and changes are announced by message. A tick of kind 1 advances a counter; one of kind 0
 * sets the day and runs Update, which tries some hidden advice, reviews the shown ones and then
 * handles the queued events. mEntries holds the advice with its days, while mActiveAdvice and
 * mEventIndex store positions in it, so code that adds or erases entries must renew both. A
 * trigger may change all of them, so a position is checked again after a trigger before it is
 * used.
 */
#include "advisors/cVYRAdvisor.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/VYRStreamHelpers.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRSimulator.h"
#include "util/PXText.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace
{
constexpr Sint32 kAdvisorCodePage = 1252;
// DoMessage has a case for each of these ids; one added here without a case there would be
// received and ignored.
constexpr Uint32 kAdvisorDebugMessages[] = {
    kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID,
    kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh,
    kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger,
    kVYRMessageAdvisors_AdviceDebugCheat_DebugPrint,
};

cIKWLuaState* _AdvisorLua()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    return system ? system->GetLuaState() : nullptr;
}

// Days from the scripts and counts from saves may be anything an int holds: a sum past either
// end stays at that end.
Sint32 _AdvisorSaturatingAdd(Sint32 value, Sint32 amount)
{
    // Added in 64 bits, because signed 32-bit overflow is undefined. Day 2147483640 plus a timeout
    // of 30 gives 2147483670, which is cut to 2147483647.
    const Sint64 sum = static_cast<Sint64>(value) + amount;
    return static_cast<Sint32>(std::clamp<Sint64>(sum, INT_MIN, INT_MAX));
}

// The length of a global list; 0 when there is none.
Uint32 _AdvisorListLength(cIKWLuaState* lua, const char* name)
{
    cKWLuaListReader list(lua);
    if (!list.Open(name, 0))
        return 0;
    // A negative length would become a huge unsigned count and send the callers' loops far past
    // the list.
    return static_cast<Uint32>(std::max(0, lua->GetN(list.GetTableIndex())));
}

// The scripts' text, or, when it names no text resource, the text itself as UTF-8.
void _AdvisorLoadText(cVYRLocalizedString& out, const cPXString& text)
{
    out.SetKeyFromText(text.c_str());
    if (!out.Load(false, false))
        PXStringToUTF8(text, kAdvisorCodePage, out);
}
} // namespace

cVYRAdvisor::cVYRAdvisor() = default;

cVYRAdvisor::~cVYRAdvisor()
{
    // Covers an advisor destroyed without Shutdown; after Shutdown the flag is normally off and
    // this does nothing. The event registrations are not undone here, so Shutdown has to run
    // first.
    _RegisterDebug(false);
}

cIKWUnknown* cVYRAdvisor::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisor());
}

bool cVYRAdvisor::QueryInterface(Uint32 iid, void** out)
{
    // The unknown is answered through the same base that Create returns, so the object has one
    // identity as an unknown. out must not be null, and it is left untouched for an id that is not
    // known.
    if (iid == kVYRAdvisorIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRAdvisor*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    // The pointer handed out carries its own reference, which the caller has to release.
    AddRef();
    return true;
}

Uint32 cVYRAdvisor::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // What the destructor lets go must not come back here.
    mRefCount = 1000;
    // With the count at 1000, an AddRef and Release pair made during destruction goes to 1001 and
    // back without reaching a second delete.
    delete this;
    return 0;
}

void cVYRAdvisor::NotifyAdvice(cIKWUnknown* object, bool post, Uint32 type, Uint32 data1)
{
    VYRNotifyAdvisorObject(object, post, type, data1);
}

void cVYRAdvisor::PostUpdateSelf(Uint32 data1, Uint32 data2)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageType_UpdateSelf);
    if (!server || !message)
        return;
    message->SetData(1, data1);
    message->SetData(2, data2);
    server->PostToTarget(message.get(), AsTarget());
}

void cVYRAdvisor::_RegisterDebug(bool add)
{
    // The flag follows a successful call alone, so a registration that failed is tried again the
    // next time, and one that is already in place is not repeated.
    if (mbDebugRegistered != add && VYRSetMessageTargets(AsTarget(), kAdvisorDebugMessages,
                                                         std::size(kAdvisorDebugMessages), add))
        mbDebugRegistered = add;
}

// May run again on a live advisor: advice still in the scripts is reloaded in place and keeps its
// days and ticks, the rest is retired and new advice is appended. Row 0, a row that cannot be
// opened or a row of another advisor gives false before any advice is touched.
bool cVYRAdvisor::Init(Uint32 tableIndex)
{
    cIKWLuaState* lua = _AdvisorLua();
    mTableIndex = tableIndex;
    {
        cKWLuaListReader entry(lua);
        if (tableIndex == 0 || !entry.Open("advisors", tableIndex))
            return false;
        const Uint32 id = entry.GetUint("id");
        // An id of 0 means none is held yet. After a first Init or a Read the id is fixed, so the
        // row must belong to the same advisor.
        if (mAdvisorID != 0 && id != mAdvisorID)
            return false;
        mAdvisorID = id;
        _AdvisorLoadText(mCaption, entry.GetString("caption"));
        // Cuts the caption at its first bar: "Roads|North" becomes "Roads". A caption without a
        // bar stays whole.
        if (const Sint32 bar = mCaption.Find('|'); bar >= 0)
            mCaption.Truncate(static_cast<Uint32>(bar));
        if (const cPXString name = entry.GetString("name"); !name.IsEmpty())
            _AdvisorLoadText(mName, name);
        mAdviceType = entry.GetUint("advice_type");
    }
    NotifyAdvice(AsUnknown(), true, kVYRMessageAdvisors_AdvisorChanged, 0);

    // guid -> {index in "advices", class id}
    std::map<Uint32, std::pair<Uint32, Uint32>> catalogue;
    {
        const Uint32 count = _AdvisorListLength(lua, "advices");
        for (Uint32 i = 1; i <= count; ++i)
        {
            cKWLuaListReader advice(lua);
            // Entries that are no table are skipped.
            if (!advice.Open("advices", i) || advice.GetUint("type") != mAdviceType)
                continue;
            const Uint32 guid = advice.GetUint("guid");
            const Uint32 classId = advice.GetUint("class_id");
            // A zero in either id leaves the row out. When two rows share a guid the later one
            // wins, since the assignment replaces the earlier pair.
            if (guid != 0 && classId != 0)
                catalogue[guid] = {i, classId};
        }
    }

    // The shown set is emptied before entries are erased, because its positions would no longer
    // match. _Activate left nextEligibleDay at 0, so the frequency does not hold such an advice
    // back from being shown again.
    for (const auto& [advice, index] : mActiveAdvice)
        advice->SetFlags(kAdviceFlagShown, false);
    mActiveAdvice.clear();
    NotifyAdvice(AsUnknown(), false, kVYRMessageAdvisors_AdviceRemovedAll, 0);

    std::vector<bool> remove(mEntries.size(), false);
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        cIVYRAdvice* advice = mEntries[i].advice.get();
        const Uint32 guid = advice->GetGUID();
        const auto found = catalogue.find(guid);
        // Entries the scripts no longer list are retired. A failed load retires too, and clearing
        // the stale flag lets the guid leave the catalogue, so no new object is tried for it. A
        // kept entry also takes its guid out, so a second entry with the same guid finds nothing
        // and is retired. What is left in the catalogue needs a new object.
        if (found == catalogue.end())
            remove[i] = true;
        else if (!advice->Load(found->second.first))
        {
            advice->SetFlags(kAdviceFlagStale, false);
            remove[i] = true;
        }
        else if (advice->HasFlags(kAdviceFlagStale))
            remove[i] = true;
        // A stale advice's GUID stays, so the script's class replaces it.
        if (!advice->HasFlags(kAdviceFlagStale))
            catalogue.erase(guid);
    }
    // Walks backwards so that an erase moves just the entries already handled. With 1 and 3
    // marked, 3 goes first and remove[1] still belongs to mEntries[1].
    for (size_t i = mEntries.size(); i-- > 0;)
    {
        if (!remove[i])
            continue;
        const cKWRefPtr<cIVYRAdvice> advice = mEntries[i].advice;
        RemoveAdvice(advice.get());
        advice->Shutdown();
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }

    cIKWCOM* com = KWGetCOM();
    for (const auto& [guid, place] : catalogue)
    {
        cKWRefPtr<cIVYRAdvice> advice;
        // An advice that cannot be created or loaded is passed over, and the others are still
        // added.
        if (!com || !com->GetClassObject(place.second, kVYRAdviceIID, advice.AsPPVoid()) ||
            !advice || !advice->Load(place.first))
            continue;
        advice->SetAdvisorID(mAdvisorID);
        // The tick is set one back so that Update, which wants a tick below the current one, can
        // evaluate the new advice without waiting for the next.
        mEntries.push_back({advice, mToday, 0, _AdvisorSaturatingAdd(mTickCount, -1)});
    }

    // Rebuilt after the last change to mEntries, when the positions are settled. Several entries
    // may share an event, so one id can lead to several positions.
    mEventIndex.clear();
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    for (Uint32 i = 0; i < mEntries.size(); ++i)
    {
        cIVYRAdvice* advice = mEntries[i].advice.get();
        if (!advice->HasFlags(kAdviceFlagEvent))
            continue;
        mEventIndex.emplace(static_cast<Sint32>(advice->GetEvent()), i);
        if (system)
            system->RegisterEventAdvisor(advice->GetEvent(), this);
    }
    _LoadHeads();
    _RegisterDebug(true);
    return true;
}

void cVYRAdvisor::_LoadHeads()
{
    cIKWLuaState* lua = _AdvisorLua();
    // The lists keep row numbers of "advisor_heads", not the heads themselves; GetHeadValue opens
    // the row again when it is asked.
    mHeads1.clear();
    mHeads0.clear();
    const Uint32 count = _AdvisorListLength(lua, "advisor_heads");
    for (Uint32 i = 1; i <= count; ++i)
    {
        cKWLuaListReader head(lua);
        // Entries that are no table are skipped.
        if (!head.Open("advisor_heads", i) || head.GetUint("advisor_type") != mAdvisorID)
            continue;
        (head.GetNumber("advisor_gender") == 1.0 ? mHeads1 : mHeads0).push_back(i);
    }
    // A selection that still fits its list survives the reload, though the row behind the index
    // may be another one now.
    const std::vector<Uint32>& selected = mbHeadGender1 ? mHeads1 : mHeads0;
    if (mHeadIndex < 0 || static_cast<size_t>(mHeadIndex) >= selected.size())
        mHeadIndex = -1;
    if (mHeadIndex == -1)
    {
        // Gender 1 is preferred, and the other list is used when it alone has heads. With mHeads1
        // empty and two rows in mHeads0, the choice is index 0 of mHeads0. With both empty the
        // index stays -1.
        mbHeadGender1 = !mHeads1.empty() || mHeads0.empty();
        if (!(mbHeadGender1 ? mHeads1 : mHeads0).empty())
            mHeadIndex = 0;
    }
}

bool cVYRAdvisor::Shutdown()
{
    _RegisterDebug(false);
    mToday = 0;
    mTickCount = 0;
    mActiveAdvice.clear();
    NotifyAdvice(AsUnknown(), false, kVYRMessageAdvisors_AdviceRemovedAll, 0);
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    // upper_bound jumps to the next event id, so an event shared by three entries is unregistered
    // once.
    for (auto it = mEventIndex.begin(); it != mEventIndex.end();
         it = mEventIndex.upper_bound(it->first))
        if (system)
            system->UnregisterEventAdvisor(static_cast<Uint32>(it->first), this);
    mEventIndex.clear();
    while (!mEntries.empty())
    {
        // Held and taken out of the list before its Shutdown, so code reached from there no longer
        // finds it among the entries, yet the object stays alive until the call is over.
        const cKWRefPtr<cIVYRAdvice> advice = mEntries.back().advice;
        mEntries.pop_back();
        advice->Shutdown();
    }
    return true;
}

cIVYRAdvice* cVYRAdvisor::FindAdviceByGUID(Uint32 guid)
{
    for (const sEntry& entry : mEntries)
        if (entry.advice->GetGUID() == guid)
            return entry.advice.get();
    return nullptr;
}

cIVYRAdvice* cVYRAdvisor::FindAdviceBySerial(Uint32 serial)
{
    for (const sEntry& entry : mEntries)
        if (entry.advice->GetSerial() == serial)
            return entry.advice.get();
    return nullptr;
}

bool cVYRAdvisor::OnAdvisorTick(Uint32 kind)
{
    // The day governs expiry and eligibility, while the counter limits evaluation: the round robin
    // evaluates an entry again after a tick of kind 1 has passed. Without a simulator the day is
    // 0; other kinds do nothing.
    if (kind == 0)
    {
        const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
        mToday = simulator ? static_cast<Sint32>(simulator->GetDayNumber()) : 0;
        Update();
    }
    else if (kind == 1)
    {
        mTickCount = _AdvisorSaturatingAdd(mTickCount, 1);
        RefreshVariables();
    }
    return true;
}

void cVYRAdvisor::_Activate(Uint32 index)
{
    // The caller enters the advice in mActiveAdvice first; this sets the days, the flags and the
    // messages.
    sEntry& entry = mEntries[index];
    const cKWRefPtr<cIVYRAdvice> advice = entry.advice;
    entry.nextEligibleDay = 0;
    // Shown on day 100 with a timeout of 30, it expires on day 130: the review keeps it through
    // day 129.
    entry.expiryDay = _AdvisorSaturatingAdd(mToday, advice->GetTimeout());
    advice->SetFlags(kAdviceFlagShown, true);
    advice->SetFlags(kAdviceFlagDismissed, false);
    NotifyAdvice(advice.get(), true, kVYRMessageAdvisors_AdviceAdded, 0);
    // Command 0 stands for none.
    if (const Uint32 command = advice->GetCommand(); command != 0)
        NotifyAdvice(AsUnknown(), true, kVYRMessageAdvisors_AdviceCommand, command);
}

void cVYRAdvisor::_Deactivate(Uint32 index)
{
    // The caller takes the advice out of mActiveAdvice first, so a listener told of the removal no
    // longer finds it among the shown ones.
    sEntry& entry = mEntries[index];
    const cKWRefPtr<cIVYRAdvice> advice = entry.advice;
    advice->SetFlags(kAdviceFlagShown | kAdviceFlagDismissed | kAdviceFlagForced, false);
    // Retired on day 130 with a frequency of 10, it may be tried again from day 140; an advice
    // with the once flag gets kNeverAgain instead.
    entry.nextEligibleDay = advice->HasFlags(kAdviceFlagOnce)
                                ? kNeverAgain
                                : _AdvisorSaturatingAdd(mToday, advice->GetFrequency());
    entry.expiryDay = 0;
    advice->SetSubject(nullptr);
    NotifyAdvice(advice.get(), false, kVYRMessageAdvisors_AdviceRemoved, 0);
}

bool cVYRAdvisor::Update()
{
    const Uint32 n = static_cast<Uint32>(mEntries.size());
    if (n == 0)
        return true;
    // Spreads the trigger work over calls: 20 entries give one step, 65 give 1 + 2 = 3, so a full
    // round of 65 takes 22 calls. The cursor carries on where the last call stopped.
    const Uint32 steps = 1 + n / 30;
    for (Uint32 step = 0; step < steps && !mEntries.empty(); ++step)
    {
        if (mCursor < 0 || static_cast<size_t>(mCursor) >= mEntries.size())
            mCursor = 0;
        const Uint32 index = static_cast<Uint32>(mCursor);
        sEntry& entry = mEntries[index];
        cIVYRAdvice* advice = entry.advice.get();
        // Advice bound to an event is left to ProcessEvents. The rest needs its eligible day to
        // have come and no evaluation yet in this tick.
        if (!advice->HasFlags(kAdviceFlagShown) && !advice->HasFlags(kAdviceFlagEvent) &&
            entry.nextEligibleDay <= mToday && entry.lastEvaluatedTick < mTickCount)
        {
            // Marked before the trigger runs, since entry may no longer be valid afterwards.
            entry.lastEvaluatedTick = mTickCount;
            const cKWRefPtr<cIVYRAdvice> held(advice);
            // The trigger may have removed or moved the entry, so the position counts only if it
            // still holds the same advice.
            if (held->EvaluateTrigger() && index < mEntries.size() &&
                mEntries[index].advice == held)
            {
                mActiveAdvice[held] = index;
                _Activate(index);
            }
        }
        ++mCursor;
    }

    // A copy: triggers may retire or expire advice while the review runs.
    const std::vector<std::pair<cKWRefPtr<cIVYRAdvice>, Uint32>> shown(mActiveAdvice.begin(),
                                                                       mActiveAdvice.end());
    for (const auto& [advice, index] : shown)
    {
        const auto found = mActiveAdvice.find(advice);
        if (found == mActiveAdvice.end())
            continue;
        // A saved record may name an entry that is gone or an advice no longer shown.
        if (index >= mEntries.size() || mEntries[index].advice != advice ||
            !advice->HasFlags(kAdviceFlagShown))
        {
            mActiveAdvice.erase(found);
            continue;
        }
        // Dismissal ends an advice whatever its other flags. No-timeout lifts the day limit but
        // not the trigger, and persist lifts the trigger but not the day limit. The trigger comes
        // last, so it is not run when the answer is already no.
        const bool stays =
            (mToday < mEntries[index].expiryDay || advice->HasFlags(kAdviceFlagNoTimeout)) &&
            !advice->HasFlags(kAdviceFlagDismissed) &&
            (advice->HasFlags(kAdviceFlagPersist) || advice->EvaluateTrigger());
        if (stays)
        {
            if (advice->HasFlags(kAdviceFlagTextDirty))
            {
                advice->RefreshText();
                NotifyAdvice(advice.get(), false, kVYRMessageAdvisors_AdviceChanged, 0);
            }
            continue;
        }
        // The trigger may have changed the map or the entries.
        const auto again = mActiveAdvice.find(advice);
        if (again == mActiveAdvice.end() || index >= mEntries.size() ||
            mEntries[index].advice != advice)
            continue;
        mActiveAdvice.erase(again);
        _Deactivate(index);
    }
    // Runs after the review, so text that an event marks dirty here is refreshed by the next
    // Update, and advice that an event shows is first reviewed then.
    ProcessEvents();
    return true;
}

bool cVYRAdvisor::ProcessEvents()
{
    // The count is taken once, so events that triggers queue meanwhile wait for the next call
    // instead of prolonging this one.
    size_t count = mPendingEvents.size();
    while (count-- > 0 && !mPendingEvents.empty())
    {
        const auto [eventId, subject] = mPendingEvents.front();
        // Loops over a copy of the positions, so a trigger that changes mEventIndex cannot break
        // the loop.
        for (Uint32 index : GetEventEntries(eventId))
        {
            if (index >= mEntries.size())
                continue;
            const cKWRefPtr<cIVYRAdvice> advice = mEntries[index].advice;
            if (!advice->HasFlags(kAdviceFlagShown))
            {
                // The tick is recorded but, like the eligible day, not tested: each queued event
                // gets its evaluation. The subject is set first so that it is in place when the
                // trigger runs.
                mEntries[index].lastEvaluatedTick = mTickCount;
                advice->SetSubject(subject.get());
                if (advice->EvaluateTrigger() && index < mEntries.size() &&
                    mEntries[index].advice == advice)
                {
                    mActiveAdvice[advice] = index;
                    _Activate(index);
                }
            }
            else
            {
                // Advice already on show is not activated again, so its expiry day stays. It takes
                // the new subject if the trigger holds for it.
                advice->SetFlags(kAdviceFlagTextDirty, true);
                if (advice->EvaluateTrigger())
                    advice->SetSubject(subject.get());
            }
        }
        if (!mPendingEvents.empty())
            mPendingEvents.pop_front();
    }
    return true;
}

std::vector<Uint32> cVYRAdvisor::GetEventEntries(Uint32 eventId) const
{
    std::vector<Uint32> indices;
    // Keys are signed, so an id above 0x7FFFFFFF is stored as a negative number; the same cast
    // here finds it.
    const auto range = mEventIndex.equal_range(static_cast<Sint32>(eventId));
    for (auto it = range.first; it != range.second; ++it)
        indices.push_back(it->second);
    return indices;
}

Uint32 cVYRAdvisor::GetHeadCount(bool gender1)
{
    return static_cast<Uint32>((gender1 ? mHeads1 : mHeads0).size());
}

bool cVYRAdvisor::SelectHead(Sint32 index, bool gender1)
{
    if (index >= 0 && static_cast<Uint32>(index) < GetHeadCount(gender1))
    {
        mHeadIndex = index;
        mbHeadGender1 = gender1;
        return true;
    }
    // A refused index also drops the earlier choice, and GetHeadValue then gives 0 until a head is
    // selected again or _LoadHeads picks one.
    mHeadIndex = -1;
    return false;
}

Sint32 cVYRAdvisor::GetHeadValue(Uint32 key)
{
    const std::vector<Uint32>& heads = mbHeadGender1 ? mHeads1 : mHeads0;
    if (mHeadIndex < 0 || static_cast<size_t>(mHeadIndex) >= heads.size())
        return 0;
    cIKWLuaState* lua = _AdvisorLua();
    cKWLuaListReader head(lua);
    if (!head.Open("advisor_heads", heads[static_cast<size_t>(mHeadIndex)]))
        return 0;
    lua->PushNumber(key);
    // GetTable puts the value in place of the pushed key, so a single Pop restores the stack. A
    // value that is no number gives 0.
    lua->GetTable(head.GetTableIndex());
    const Sint32 value = lua->IsNumber(-1) ? cKWLuaListReader::ClampToInt(lua->ToNumber(-1)) : 0;
    lua->Pop(1);
    return value;
}

bool cVYRAdvisor::QueueEvent(Uint32 eventId, cIVYRAdviceSubject* subject)
{
    // The queue keeps a reference to the subject until ProcessEvents has handled the event.
    mPendingEvents.emplace_back(eventId, cKWRefPtr<cIVYRAdviceSubject>(subject));
    return true;
}

bool cVYRAdvisor::IsCommandTriggered(Uint32 command)
{
    // Runs triggers without showing anything or recording the tick. The size is tested again in
    // each round because a trigger may shorten the list.
    for (size_t i = mEntries.size(); i-- > 0;)
    {
        if (i >= mEntries.size())
            continue;
        const cKWRefPtr<cIVYRAdvice> advice = mEntries[i].advice;
        if (!advice->HasFlags(kAdviceFlagEvent) && advice->GetCommand() == command &&
            advice->EvaluateTrigger())
            return true;
    }
    return false;
}

bool cVYRAdvisor::RemoveAdvice(cIVYRAdvice* advice)
{
    // False means there was nothing to remove. An advice flagged as shown gives true even when the
    // map has no matching record for it, and is then left as it is.
    if (!advice || !advice->HasFlags(kAdviceFlagShown))
        return false;
    const cKWRefPtr<cIVYRAdvice> held(advice);
    const auto found = mActiveAdvice.find(held);
    if (found == mActiveAdvice.end())
        return true;
    const Uint32 index = found->second;
    if (index >= mEntries.size() || mEntries[index].advice != held)
        return true;
    mActiveAdvice.erase(found);
    _Deactivate(index);
    return true;
}

// ---- Debug messages

void cVYRAdvisor::_OnRefresh()
{
    // Listeners are told to drop everything while the map is empty, then get each shown advice
    // again. The days are not touched, so nothing expires sooner or later because of this.
    const cVYRActiveAdviceMap copy = mActiveAdvice;
    mActiveAdvice.clear();
    NotifyAdvice(AsUnknown(), false, kVYRMessageAdvisors_AdviceRemovedAll, 0);
    mActiveAdvice = copy;
    for (const auto& [advice, index] : copy)
    {
        if (!advice->HasFlags(kAdviceFlagShown))
            continue;
        advice->SetFlags(kAdviceFlagShown, false);
        advice->SetFlags(kAdviceFlagShown, true);
        NotifyAdvice(advice.get(), false, kVYRMessageAdvisors_AdviceAdded, 0);
    }
}

Sint32 cVYRAdvisor::_FindDebugEntry(Uint32 x)
{
    // A match on the GUID, the title text or the message text is enough, and the first entry in
    // list order wins.
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        cIVYRAdvice* advice = mEntries[i].advice.get();
        if (advice->GetGUID() == x || advice->GetTitleTextID() == x ||
            advice->GetMessageTextID() == x)
            return static_cast<Sint32>(i);
    }
    return -1;
}

bool cVYRAdvisor::_Force(Uint32 index, Uint32 flags)
{
    const cKWRefPtr<cIVYRAdvice> advice = mEntries[index].advice;
    // An advice without a trigger of its own reads "=(0)" in its debug text.
    if (advice->HasFlags(kAdviceFlagShown) || advice->HasFlags(kAdviceFlagNoText) ||
        advice->GetTriggerText().Find("=(0)") >= 0)
        return false;
    // Shows the advice without asking its trigger or its eligible day, event advice included.
    // _Deactivate clears the forced flag later but not the flag for showing ids.
    advice->SetFlags(flags, true);
    mEntries[index].lastEvaluatedTick = mTickCount;
    advice->SetSubject(nullptr);
    mActiveAdvice[advice] = index;
    _Activate(index);
    return true;
}

void cVYRAdvisor::_OnTrigger(Uint32 x)
{
    // The advisor's own id forces all its advice that _Force accepts; any other number is looked
    // up as a single advice, which then shows its ids itself.
    if (x == mAdvisorID)
    {
        for (Uint32 i = 0; i < mEntries.size(); ++i)
            _Force(i, kAdviceFlagForced);
        // Every advisor shows its GUIDs.
        VYRNotifyAdvisorObject(nullptr, false, kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID,
                               1);
        return;
    }
    if (const Sint32 index = _FindDebugEntry(x); index >= 0)
        _Force(static_cast<Uint32>(index), kAdviceFlagForced | kAdviceFlagShowIDs);
}

cPXString cVYRAdvisor::ComposeReport(cIVYRAdvice& advice)
{
    // Takes the texts as they stand, with an empty line for a missing title or message; DoMessage
    // refreshes them beforehand.
    cPXString report;
    cPXString line;
    report.Append("------------------------------------------\n");
    line.Sprintf("-- Advice %08x -----------------------\n", advice.GetGUID());
    report.Append(line.c_str());
    report.Append("\t\t\t*Trigger*==\n");
    line.Sprintf("\t%s\n", advice.GetTriggerText().c_str());
    report.Append(line.c_str());
    report.Append("\t\t\t*Title*==\n");
    line.Sprintf("\t%s\n", advice.GetTitle() ? advice.GetTitle()->ToChar() : "");
    report.Append(line.c_str());
    report.Append("\t\t\t*Message*==\n");
    line.Sprintf("\t%s\n\n", advice.GetMessage() ? advice.GetMessage()->ToChar() : "");
    report.Append(line.c_str());
    return report;
}

bool cVYRAdvisor::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID:
        {
            const bool on = message->GetData(1) != 0;
            for (const sEntry& entry : mEntries)
                entry.advice->SetFlags(kAdviceFlagShowIDs, on);
            // The flag alone changes nothing on screen, so the shown advice is announced anew.
            _OnRefresh();
            break;
        }
        case kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh:
            _OnRefresh();
            break;
        case kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger:
            _OnTrigger(message->GetData(1));
            break;
        case kVYRMessageAdvisors_AdviceDebugCheat_DebugPrint:
            if (const Sint32 index = _FindDebugEntry(message->GetData(1)); index >= 0)
            {
                const cKWRefPtr<cIVYRAdvice> advice = mEntries[static_cast<size_t>(index)].advice;
                advice->RefreshText();
                KWLogInfo("%s", ComposeReport(*advice).c_str());
            }
            break;
        default:
            break;
    }
    return true;
}

// ---- Record

bool cVYRAdvisor::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order, so a change here needs the same change there
    // and a new version number.
    stream.WriteUint16(kVersion);
    stream.WriteSint32(static_cast<Sint32>(mTableIndex));
    stream.WriteString(mCaption);
    stream.WriteString(mName);
    stream.WriteSint32(mTickCount);
    stream.WriteSint32(mToday);
    stream.WriteSint32(static_cast<Sint32>(mAdvisorID));
    stream.WriteSint32(mCursor);
    stream.WriteSint32(static_cast<Sint32>(mEntries.size()));
    for (const sEntry& entry : mEntries)
    {
        VYRWriteObjectRef(stream, entry.advice.get());
        stream.WriteSint32(entry.expiryDay);
        stream.WriteSint32(entry.lastEvaluatedTick);
        stream.WriteSint32(entry.nextEligibleDay);
        // mActiveAdvice is not written itself; Read rebuilds it from this byte and the position,
        // and mEventIndex from the event id that follows.
        stream.WriteSint8(entry.advice->HasFlags(kAdviceFlagShown) ? 1 : 0);
        stream.WriteSint32(static_cast<Sint32>(entry.advice->GetEvent()));
    }
    stream.WriteSint32(static_cast<Sint32>(mPendingEvents.size()));
    for (const auto& [eventId, subject] : mPendingEvents)
    {
        stream.WriteSint32(static_cast<Sint32>(eventId));
        VYRWriteObjectRef(stream, subject.get());
    }
    return stream.IsOK();
}

bool cVYRAdvisor::Read(cIKWReadStream& stream)
{
    // Reads into locals first, so a bad version, a negative count or a short stream leaves the
    // advisor's members as they were. Nothing is registered with the advisor system or for debug
    // messages here; Init does that.
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Sint32 tableIndex = 0;
    cVYRLocalizedString caption;
    cVYRLocalizedString name;
    Sint32 tickCount = 0;
    Sint32 today = 0;
    Sint32 advisorId = 0;
    Sint32 cursor = 0;
    Sint32 count = 0;
    if (!stream.ReadSint32(&tableIndex) || !stream.ReadString(caption) ||
        !stream.ReadString(name) || !stream.ReadSint32(&tickCount) || !stream.ReadSint32(&today) ||
        !stream.ReadSint32(&advisorId) || !stream.ReadSint32(&cursor) ||
        !stream.ReadSint32(&count) || count < 0)
        return false;
    // The counts are trusted only as far as the stream delivers; nothing is reserved from them.
    std::vector<sEntry> entries;
    // Despite its name, each pair is a position and the shown flag; the event ids are in the list
    // below.
    std::vector<std::pair<Uint32, bool>> shownAndEvent;
    std::vector<Sint32> events;
    for (Sint32 i = 0; i < count; ++i)
    {
        sEntry entry;
        Sint8 shown = 0;
        Sint32 event = 0;
        if (!VYRReadObjectRef(stream, kVYRAdviceIID, entry.advice.AsPPVoid(), false) ||
            !stream.ReadSint32(&entry.expiryDay) || !stream.ReadSint32(&entry.lastEvaluatedTick) ||
            !stream.ReadSint32(&entry.nextEligibleDay) || !stream.ReadSint8(&shown) ||
            !stream.ReadSint32(&event) || !stream.IsOK())
            return false;
        // An entry without an advice is dropped after its fields are read, which keeps the stream
        // in step. The three lists grow together, so if the second of three is missing, the third
        // becomes position 1 in all of them.
        if (!entry.advice)
            continue;
        entries.push_back(std::move(entry));
        shownAndEvent.emplace_back(static_cast<Uint32>(entries.size() - 1), shown != 0);
        events.push_back(event);
    }
    Sint32 pendingCount = 0;
    if (!stream.ReadSint32(&pendingCount) || pendingCount < 0)
        return false;
    std::list<std::pair<Uint32, cKWRefPtr<cIVYRAdviceSubject>>> pending;
    for (Sint32 i = 0; i < pendingCount; ++i)
    {
        Sint32 eventId = 0;
        cKWRefPtr<cIVYRAdviceSubject> subject;
        if (!stream.ReadSint32(&eventId) ||
            !VYRReadObjectRef(stream, kVYRAdviceSubjectIID, subject.AsPPVoid(), false) ||
            !stream.IsOK())
            return false;
        pending.emplace_back(static_cast<Uint32>(eventId), subject);
    }

    mTableIndex = static_cast<Uint32>(tableIndex);
    mCaption = caption;
    mName = name;
    mTickCount = tickCount;
    mToday = today;
    mAdvisorID = static_cast<Uint32>(advisorId);
    // The round robin only restarts a cursor past the end.
    mCursor = std::max(0, cursor);
    mEntries = std::move(entries);
    mActiveAdvice.clear();
    mEventIndex.clear();
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        // The review drops a shown entry whose advice turns out not to be shown.
        if (shownAndEvent[i].second)
            mActiveAdvice[mEntries[i].advice] = static_cast<Uint32>(i);
        // Event 0 stands for no event and gets no place in the index.
        if (events[i] != 0)
            mEventIndex.emplace(events[i], static_cast<Uint32>(i));
    }
    mPendingEvents = std::move(pending);
    return true;
}
