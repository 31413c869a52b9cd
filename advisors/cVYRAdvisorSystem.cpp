/*
 * Runs the city's advisors: it creates them from the scripts' "advisors" list or takes them from a
 * save, keeps them by id and ticks them as game days pass. Init loads the scripts before it builds
 * or refreshes the advisors. Once the city is established, a ticker message keeps posting its own
 * successor, and a ticker that finds a new day publishes the date to the scripts and then ticks
 * the advisors. Advice events go from FireAdviceEvent to the advisors registered for them. Those
 * registrations are plain pointers, so removing an advisor must also take it out of them.
 */
#include "advisors/cVYRAdvisorSystem.h"

#include "advisors/VYRAdviceTokens.h"
#include "advisors/VYRAdvisorMessages.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRSimulator.h"
#include "util/PXNumbers.h"
#include "util/cPXCommandLine.h"
#include "util/cPXDate.h"

#include <iterator>
#include <utility>

namespace
{
cVYRAdvisorSystem* sAdvisorSystem = nullptr;
bool sAltHeadsEnabled = false;

constexpr Uint32 kAdvisorMessages[] = {kVYRMessagePostCityInit, kVYRMessageCityEstablished,
                                       kAdvisorSystemTicker_MessageType};
} // namespace

cIVYRAdvisorSystem* VYRGetAdvisorSystem()
{
    return sAdvisorSystem;
}

bool VYRAltHeadsEnabled()
{
    return sAltHeadsEnabled;
}

cVYRAdvisorSystem::cVYRAdvisorSystem()
{
    // The system built last is the one VYRGetAdvisorSystem returns. The destructor clears the
    // pointer only if it still points to the dying object, so an older system going away does not
    // unset a newer one.
    sAdvisorSystem = this;
    mJudgeTimer.Start();
}

cVYRAdvisorSystem::~cVYRAdvisorSystem()
{
    Shutdown();
    // A record read but never initialised still holds its advisors.
    mAdvisors.clear();
    mContextAdvice.clear();
    if (sAdvisorSystem == this)
        sAdvisorSystem = nullptr;
}

cIKWUnknown* cVYRAdvisorSystem::Create()
{
    return static_cast<cIVYRAdvisorSystem*>(new cVYRAdvisorSystem());
}

bool cVYRAdvisorSystem::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRAdvisorSystemIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRAdvisorSystem*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinMsgTargetIID)
        *out = static_cast<cIKWWinMsgTarget*>(&mWinMsgPart);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    // The reference is counted on this object whichever interface was asked for. The window
    // message part is a member and lives only as long as the system does.
    AddRef();
    return true;
}

Uint32 cVYRAdvisorSystem::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // What the destructor lets go must not come back here.
    mRefCount = 1000;
    delete this;
    return 0;
}

bool cVYRAdvisorSystem::Init()
{
    // An Init repeated without a Shutdown skips this setup and only rebuilds the panel.
    if (!mbInitialized)
    {
        cIVYRApp* app = VYRGetCachedApp();
        mpLua = app ? app->GetGameLuaState() : nullptr;
        if (mpLua)
            mpLua->Init(0x7e);
        _RegisterScriptFunctions(true);
        mLuaTags.clear();
        for (int i = 0; i < 2; ++i)
        {
            Sint32 tag = 0;
            if (mpLua)
            {
                tag = mpLua->NewTag();
                // The tag is bound to the closure as its single upvalue, so one C function serves
                // both tags, with each closure carrying its own number.
                mpLua->PushNumber(tag);
                mpLua->PushCClosure(&cVYRAdvisorSystem::ReleaseTaggedObject, 1);
                mpLua->SetTagMethod(tag, "gc");
            }
            // Without a Lua state a 0 is stored, the same value GetLuaTag gives for an index out
            // of range.
            mLuaTags.push_back(tag);
        }
        mpTextTokens = app ? app->GetTokenExpander() : nullptr;
        if (mpTextTokens)
            mpTextTokens->SetResolver(&ExpandAdviceToken, static_cast<cIVYRAdvisorSystem*>(this),
                                      true);
        _LoadScripts();
        // Advisors already present are kept only if they came from a save; otherwise they are
        // removed, and _CreateAdvisors builds new ones from the list just loaded.
        if (!mAdvisors.empty() && !mbLoadedFromSave)
            _RemoveAllAdvisors();
        if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
        {
            cheats->AddNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
            cheats->RegisterCheatCode(kAltHeadsCheat, cPXString("RidivUzova"));
            if (app && app->IsDebugMode())
                cheats->RegisterCheatCode(kDebugConsoleCheat, cPXString("Ovx"));
        }
        if (!mbLoadedFromSave)
            _CreateAdvisors();
        mbInitialized = true;
        // Advisors read from a save get their Init here, matched to their list entry by id. An
        // entry that still has no advisor gets one created.
        _RefreshAdvisors();
        _ReadPopupPriorities();
        _RegisterMessages(true);
    }
    // A panel of an earlier init goes with its windows and its messages, or a second one would
    // find the first one's windows under the view.
    DestroyAdvisorPanel();
    CreateAdvisorPanel();
    return true;
}

bool cVYRAdvisorSystem::Shutdown()
{
    if (!mbInitialized)
        return true;
    // The service outlives the city: it must not call into a system that is gone.
    if (mpTextTokens)
        mpTextTokens->SetResolver(&ExpandAdviceToken, static_cast<cIVYRAdvisorSystem*>(this),
                                  false);
    mpTextTokens.Reset();
    _RegisterMessages(false);
    DestroyAdvisorPanel();
    _RemoveAllAdvisors();
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->RemoveNotificationTarget(static_cast<cIKWMessageTarget*>(this), 0);
        cheats->UnregisterCheatCode(kAltHeadsCheat);
        const cIVYRApp* app = VYRGetCachedApp();
        if (app && app->IsDebugMode())
            cheats->UnregisterCheatCode(kDebugConsoleCheat);
    }
    mContextAdvice.clear();
    if (mpLua)
    {
        // Sets the global "game" to nil. The stack holds the globals table, the key and nil, so -3
        // is the table; RawSet pops the key and the value, and Pop takes the table.
        mpLua->PushGlobals();
        mpLua->PushString("game");
        mpLua->PushNil();
        mpLua->RawSet(-3);
        mpLua->Pop(1);
        // A threshold of 0 makes Lua collect at once, so that what only the "game" table held can
        // be released before the reference to the state is dropped.
        mpLua->SetGCThreshold(0);
        // The state is the application's, which the script server runs its scripts in as
        // well: shutting it down here left them a closed universe. The next Init reloads the
        // advice scripts into it.
        mpLua.Reset();
    }
    mbInitialized = false;
    return true;
}

void cVYRAdvisorSystem::_RegisterMessages(bool add)
{
    VYRSetMessageTargets(static_cast<cIKWMessageTarget*>(this), kAdvisorMessages,
                         std::size(kAdvisorMessages), add);
}

bool cVYRAdvisorSystem::AddAdvisor(cIVYRAdvisor* advisor)
{
    if (!advisor)
        return true;
    const Sint32 id = static_cast<Sint32>(advisor->GetAdvisorID());
    // The local reference keeps the replaced advisor alive after RemoveAdvisor, so that its
    // Shutdown can still run. Adding the same object again replaces nothing and only announces it
    // once more.
    if (const cKWRefPtr<cIVYRAdvisor> old = GetAdvisor(id); old && old.get() != advisor)
    {
        RemoveAdvisor(id);
        old->Shutdown();
    }
    mAdvisors[id] = advisor;
    _SendAdvisorMessage(advisor, kVYRMessageAdvisors_AdvisorAdded, true);
    return true;
}

bool cVYRAdvisorSystem::RemoveAdvisor(Sint32 advisorId)
{
    const auto found = mAdvisors.find(advisorId);
    if (found == mAdvisors.end())
        return false;
    const cKWRefPtr<cIVYRAdvisor> advisor = found->second;
    // Sent, not posted: the receivers run while the advisor can still be found by its id, and the
    // local reference keeps it alive whatever they do.
    _SendAdvisorMessage(advisor.get(), kVYRMessageAdvisors_AdvisorRemoved, false);
    // A plain pointer left in one of these sets would still be called by FireAdviceEvent after the
    // advisor was gone. Sets that become empty are erased too.
    for (auto it = mEventAdvisors.begin(); it != mEventAdvisors.end();)
    {
        it->second.erase(advisor.get());
        it = it->second.empty() ? mEventAdvisors.erase(it) : std::next(it);
    }
    // The message may have let its receivers change the map.
    mAdvisors.erase(advisorId);
    return true;
}

cIVYRAdvisor* cVYRAdvisorSystem::GetAdvisor(Sint32 advisorId)
{
    const auto found = mAdvisors.find(advisorId);
    return found == mAdvisors.end() ? nullptr : found->second.get();
}

void cVYRAdvisorSystem::_CreateAdvisor(Uint32 index)
{
    Sint32 id = 0;
    Uint32 classId = 0;
    {
        // The reader has a block of its own, so it is destroyed before the advisor is created and
        // its Init runs.
        cKWLuaListReader entry(mpLua.get());
        if (!entry.Open("advisors", index))
            return;
        classId = entry.GetUint("class_id");
        id = entry.GetInt("id");
    }
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRAdvisor> advisor;
    // An id of 0 counts as no id, so such an entry is skipped, as is one whose class yields no
    // advisor.
    if (id == 0 || !com || !com->GetClassObject(classId, kVYRAdvisorIID, advisor.AsPPVoid()) ||
        !advisor)
        return;
    // A second entry with the same id retires the first one rather than orphaning it with its
    // event registrations.
    if (const cKWRefPtr<cIVYRAdvisor> old = GetAdvisor(id))
    {
        RemoveAdvisor(id);
        old->Shutdown();
    }
    // Entered before Init, so that code run by Init can find the advisor by its id. If Init fails,
    // it is taken out again.
    mAdvisors[id] = advisor;
    if (advisor->Init(index))
        _SendAdvisorMessage(advisor.get(), kVYRMessageAdvisors_AdvisorAdded, true);
    else
        RemoveAdvisor(id);
}

bool cVYRAdvisorSystem::_CreateAdvisors()
{
    Uint32 count = 0;
    {
        cKWLuaListReader list(mpLua.get());
        if (!list.Open("advisors", 0))
            return false;
        // A negative count cast to unsigned would become a huge loop bound, -1 for instance
        // 4294967295; clamped to 0, it gives an empty loop.
        count = static_cast<Uint32>(std::max(0, mpLua->GetN(list.GetTableIndex())));
    }
    // Entries are numbered from 1, as is usual in Lua; index 0 was used above to open the list
    // itself.
    for (Uint32 i = 1; i <= count; ++i)
        _CreateAdvisor(i);
    return true;
}

bool cVYRAdvisorSystem::_RefreshAdvisors()
{
    Uint32 count = 0;
    {
        cKWLuaListReader list(mpLua.get());
        if (!list.Open("advisors", 0))
            return false;
        count = static_cast<Uint32>(std::max(0, mpLua->GetN(list.GetTableIndex())));
    }
    for (Uint32 i = 1; i <= count; ++i)
    {
        Sint32 id = 0;
        {
            cKWLuaListReader entry(mpLua.get());
            if (!entry.Open("advisors", i))
                continue;
            id = entry.GetInt("id");
        }
        if (id == 0)
            continue;
        // A known advisor is initialised again with its present position, which may have moved if
        // the scripts were reloaded.
        if (cIVYRAdvisor* advisor = GetAdvisor(id))
            advisor->Init(i);
        else
            _CreateAdvisor(i);
    }
    return true;
}

void cVYRAdvisorSystem::_RemoveAllAdvisors()
{
    _SendAdvisorMessage(nullptr, kVYRMessageAdvisors_AdvisorRemovedAll, false);
    // Each round starts again from the first entry, because receivers of the removal message may
    // change the map and invalidate an iterator.
    while (!mAdvisors.empty())
    {
        const cKWRefPtr<cIVYRAdvisor> advisor = mAdvisors.begin()->second;
        const Sint32 id = mAdvisors.begin()->first;
        RemoveAdvisor(id);
        // A receiver of the message that put the advisor back must not make this loop endless.
        mAdvisors.erase(id);
        advisor->Shutdown();
    }
    mEventAdvisors.clear();
}

bool cVYRAdvisorSystem::FireAdviceEvent(Uint32 eventId, cIVYRAdviceSubject* subject)
{
    const auto found = mEventAdvisors.find(static_cast<Sint32>(eventId));
    if (found == mEventAdvisors.end())
        return true;
    // A copy: an advisor may register or unregister while it queues.
    const std::set<cIVYRAdvisor*> advisors = found->second;
    for (cIVYRAdvisor* advisor : advisors)
        advisor->QueueEvent(eventId, subject);
    return true;
}

bool cVYRAdvisorSystem::RegisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor)
{
    if (advisor)
        mEventAdvisors[static_cast<Sint32>(eventId)].insert(advisor);
    return true;
}

bool cVYRAdvisorSystem::UnregisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor)
{
    // False means the advisor was not registered for the event, which is also the answer once
    // RemoveAdvisor has dropped its registrations.
    const auto found = mEventAdvisors.find(static_cast<Sint32>(eventId));
    if (found == mEventAdvisors.end() || found->second.erase(advisor) == 0)
        return false;
    if (found->second.empty())
        mEventAdvisors.erase(found);
    return true;
}

void cVYRAdvisorSystem::PushContextAdvice(cIVYRAdvice* advice)
{
    mContextAdvice.emplace_back(advice);
}

cIVYRAdvice* cVYRAdvisorSystem::PopContextAdvice()
{
    if (mContextAdvice.empty())
        return nullptr;
    // Only tells the caller what the entry was: the reference goes with it.
    cIVYRAdvice* top = mContextAdvice.back().get();
    mContextAdvice.pop_back();
    return top;
}

cIVYRAdvice* cVYRAdvisorSystem::GetContextAdvice()
{
    return mContextAdvice.empty() ? nullptr : mContextAdvice.back().get();
}

Uint32 cVYRAdvisorSystem::GetPopupPriority()
{
    const cIVYRCity* city = VYRGetCity();
    const Uint32 skill = city ? city->GetDifficultyLevel() : 0;
    // Difficulties 1 and 2 have slots of their own. Other values, such as 3, and a missing city
    // use slot 0, so the index stays within the first three.
    return mPopupPriorities[skill == 1 || skill == 2 ? skill : 0];
}

Sint32 cVYRAdvisorSystem::GetLuaTag(Uint32 index)
{
    return index < 2 && index < mLuaTags.size() ? mLuaTags[index] : 0;
}

void cVYRAdvisorSystem::CreateAdvisorPanel()
{
    if (mpAdvisorPanel)
        return;
    mpAdvisorPanel = new cVYRAdvisorPanel();
    mpAdvisorPanel->Init();
}

void cVYRAdvisorSystem::ShowAdvisorPanel()
{
    if (mpAdvisorPanel)
        mpAdvisorPanel->Show();
}

void cVYRAdvisorSystem::HideAdvisorPanel()
{
    if (mpAdvisorPanel)
        mpAdvisorPanel->Hide();
}

bool cVYRAdvisorSystem::IsAdvisorPanelShown()
{
    return mpAdvisorPanel && mpAdvisorPanel->IsShown();
}

void cVYRAdvisorSystem::DestroyAdvisorPanel()
{
    if (!mpAdvisorPanel)
        return;
    // The member is emptied first, so that calls made while the panel shuts down find no panel.
    // The local reference keeps it alive until Shutdown has returned.
    const cKWRefPtr<cVYRAdvisorPanel> panel = std::move(mpAdvisorPanel);
    panel->Shutdown();
}

void cVYRAdvisorSystem::_SendAdvisorMessage(cIVYRAdvisor* advisor, Uint32 type, bool post)
{
    VYRNotifyAdvisorObject(advisor, post, type, 0);
}

void cVYRAdvisorSystem::_PostDebug(Uint32 type, Uint32 data1)
{
    VYRNotifyAdvisorObject(nullptr, true, type, data1);
}

void cVYRAdvisorSystem::_PostTicker()
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kAdvisorSystemTicker_MessageType);
    if (server && message)
        server->MessagePost(message.get(), false);
}

void cVYRAdvisorSystem::_TickAdvisors(Uint32 kind)
{
    // A copy: an advisor's tick may add or remove advisors.
    std::vector<cKWRefPtr<cIVYRAdvisor>> advisors;
    for (const auto& [id, advisor] : mAdvisors)
        advisors.push_back(advisor);
    for (const cKWRefPtr<cIVYRAdvisor>& advisor : advisors)
        advisor->OnAdvisorTick(kind);
}

void cVYRAdvisorSystem::_OnTicker()
{
    const cIVYRCity* city = VYRGetCity();
    // Returning here posts no successor and so ends the chain of tickers;
    // kVYRMessageCityEstablished starts it again.
    if (city && !city->IsEstablished())
        return;
    const cIVYRSimulator* simulator =
        VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // Without a simulator the day is 0, which can't exceed the last judged day, so the branch
    // below may use the simulator without a null test.
    const Uint32 day = simulator ? simulator->GetDayNumber() : 0;
    bool judge = false;
    if (day > mLastJudgedDay)
    {
        mLastJudgedDay = day;
        Uint32 year = 0;
        Uint32 month = 0;
        Uint32 dayOfMonth = 0;
        simulator->GetDateParts(&year, &month, &dayOfMonth, nullptr, nullptr);
        // Day 28 exists in each month, February included, which gives a monthly point for a Lua
        // collection and a tick of kind 1.
        if (dayOfMonth == 28)
        {
            if (mpLua)
                mpLua->SetGCThreshold(0);
            _TickAdvisors(1);
        }
        cPXDate start;
        simulator->GetDefaultStartDate(start);
        // Published before the tick of kind 0 below, so that scripts run by it read the new date.
        // With a start year of 2000, the year 2003 gives a g_year_count of 3.
        SetGameNumber("g_year", year);
        SetGameNumber("g_month", month);
        SetGameNumber("g_day", dayOfMonth);
        SetGameNumber("g_date", day);
        SetGameNumber("g_year_count", static_cast<Uint32>(year - start.GetYear()));
        judge = true;
    }
    else if (simulator && simulator->IsAnyPaused() &&
             mJudgeTimer.GetElapsed() > kJudgeWhilePausedMs)
        judge = true;
    if (judge)
    {
        _TickAdvisors(0);
        mJudgeTimer.Start();
    }
    _PostTicker();
}

bool cVYRAdvisorSystem::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
        {
            const auto* city = static_cast<const cIVYRCity*>(message->GetDataPointer(1));
            // A city already established starts its ticker here; for any other,
            // kVYRMessageCityEstablished does so.
            if (city && city->IsEstablished())
            {
                _PostTicker();
                if (mLastJudgedDay < 1)
                    _TickAdvisors(1);
            }
            // Once cleared, a later Init with no Read before it removes leftover advisors and
            // creates them from the scripts.
            mbLoadedFromSave = false;
            break;
        }
        case kVYRMessageCityEstablished:
            FireAdviceEvent(kAdviceEventCityEstablished, nullptr);
            _PostTicker();
            if (mLastJudgedDay < 1)
                _TickAdvisors(1);
            break;
        case kAdvisorSystemTicker_MessageType:
            _OnTicker();
            break;
        case kVYRMessageCheatCode:
            if (message->GetData(1) == kAltHeadsCheat)
                sAltHeadsEnabled = !sAltHeadsEnabled;
            else if (message->GetData(1) == kDebugConsoleCheat)
                _OnDebugConsole(static_cast<const cIKWString*>(message->GetDataPointer(2)));
            break;
        default:
            break;
    }
    return true;
}

void cVYRAdvisorSystem::_OnDebugConsole(const cIKWString* text)
{
    const cPXCommandLine line(text ? text->ToChar() : "");
    cPXString value;
    // The options are tried in this order and only the first one found is acted on. A "guids"
    // value other than on or off does nothing.
    if (line.GetOptionValue("guids", value, true))
    {
        if (value.IsEqual(cPXString("on"), false))
            _PostDebug(kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID, 1);
        else if (value.IsEqual(cPXString("off"), false))
            _PostDebug(kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID, 0);
    }
    else if (line.GetOptionValue("trigger", value, true))
        _PostDebug(kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger, PXHexToUint32(value.c_str()));
    else if (line.GetOptionValue("print", value, true))
        _PostDebug(kVYRMessageAdvisors_AdviceDebugCheat_DebugPrint, PXHexToUint32(value.c_str()));
    else if (line.HasOption("refresh"))
        _PostDebug(kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh, 0);
    else if (line.HasOption("reload"))
    {
        _LoadScripts();
        _RefreshAdvisors();
    }
}

bool cVYRAdvisorSystem::Write(cIKWWriteStream& stream)
{
    // Read expects this exact order: version, count, then an object reference and an id for each
    // advisor. It refuses other versions, so a change of layout needs a new kVersion.
    stream.WriteUint16(kVersion);
    stream.WriteSint32(static_cast<Sint32>(mAdvisors.size()));
    for (const auto& [id, advisor] : mAdvisors)
    {
        VYRWriteObjectRef(stream, advisor.get());
        stream.WriteSint32(static_cast<Sint32>(advisor->GetAdvisorID()));
    }
    return stream.IsOK();
}

bool cVYRAdvisorSystem::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Sint32 count = 0;
    if (!stream.ReadSint32(&count) || count < 0)
        return false;
    // The count is trusted only as far as the stream delivers; nothing is reserved from it.
    cVYRAdvisorMap read;
    for (Sint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYRAdvisor> advisor;
        Sint32 id = 0;
        if (!VYRReadObjectRef(stream, kVYRAdvisorIID, advisor.AsPPVoid(), false) ||
            !stream.ReadSint32(&id) || !stream.IsOK())
            return false;
        // An entry without an object is dropped, but its id has been read, so the stream stays in
        // step. If an id occurs twice, the later advisor wins.
        if (advisor)
            read[id] = advisor;
    }
    // Merged only after the whole record has been read, so a failure part way leaves mAdvisors as
    // it was.
    for (auto& [id, advisor] : read)
        mAdvisors[id] = advisor;
    // Tells the next Init to keep these advisors and leave their initialising to _RefreshAdvisors.
    mbLoadedFromSave = true;
    return true;
}
