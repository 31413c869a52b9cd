#pragma once

#include "advisors/cIVYRAdvice.h"
#include "city/cIVYRCitySubsystem.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <functional>
#include <map>

class cIKWString;
class cIKWLuaState;
class cIVYRAdviceSubject;
class cPXRandom;
class cVYRAdvisorPanel;

constexpr Uint32 kVYRAdvisorIID = 0xca09f544;
constexpr Uint32 kVYRAdvisorSystemCID = 0x4a0dd616;
constexpr Uint32 kVYRAdvisorSystemIID = 0x4a0dd617;

constexpr Uint32 kVYRMessageAdvisors_AdvisorAdded = 0x8a09fa6a;
constexpr Uint32 kVYRMessageAdvisors_AdvisorRemoved = 0x8a09fa69;
constexpr Uint32 kVYRMessageAdvisors_AdvisorRemovedAll = 0x8a09fa6b;
constexpr Uint32 kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID = 0xea917750;
constexpr Uint32 kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger = 0x4a91dd6e;
constexpr Uint32 kVYRMessageAdvisors_AdviceDebugCheat_DebugPrint = 0x4a92ecef;
constexpr Uint32 kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh = 0x8a917759;
constexpr Uint32 kAdvisorSystemTicker_MessageType = 0xca5501f2;
constexpr Uint32 kAdviceEventCityEstablished = 0xaa31a210;

// Shown advice in the order the windows list it: by priority, then by identity.
struct cVYRAdvicePriorityLess
{
    bool operator()(const cKWRefPtr<cIVYRAdvice>& a, const cKWRefPtr<cIVYRAdvice>& b) const
    {
        const Sint32 pa = a->GetPriority();
        const Sint32 pb = b->GetPriority();
        return pa != pb ? pa < pb : std::less<cIVYRAdvice*>()(a.get(), b.get());
    }
};
// Each shown advice with the index of its entry in the advisor.
using cVYRActiveAdviceMap = std::map<cKWRefPtr<cIVYRAdvice>, Uint32, cVYRAdvicePriorityLess>;

// One advisor, as the advisor system, the simulators and the advice windows drive it. The
// operations past the first ones answer as an advisor without advice, so that stand-ins need
// only what they are asked for.
class cIVYRAdvisor : public cIKWUnknown
{
public:
    // The entry of the scripts' list "advisors" it stands for; may run again with the same entry.
    virtual bool Init(Uint32 tableIndex) = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetAdvisorID() = 0;
    virtual cIKWString& GetCaption() = 0;
    virtual const char* GetCaptionText() = 0;
    virtual cIKWString& GetName() = 0;
    virtual const char* GetNameText() = 0;
    virtual cVYRActiveAdviceMap& GetActiveAdvice() = 0;
    virtual const cVYRActiveAdviceMap& GetActiveAdvice() const = 0;
    // Without a reference; null when none of its advice has that GUID.
    virtual cIVYRAdvice* FindAdviceByGUID(Uint32) = 0;
    // Without a reference; null when none of its advice has that serial.
    virtual cIVYRAdvice* FindAdviceBySerial(Uint32 serial) = 0;
    // Kind 0 judges the advice of today, kind 1 refreshes the published figures.
    virtual bool OnAdvisorTick(Uint32 kind) = 0;
    // The heads of the scripts' "advisor_heads" that show this advisor, of gender 1 or the others.
    virtual Uint32 GetHeadCount(bool) = 0;
    // An index out of range clears the selection and answers false.
    virtual bool SelectHead(Sint32, bool) = 0;
    // The selected head's field of that number key; 0 without a selection.
    virtual Sint32 GetHeadValue(Uint32) = 0;
    // Queues the event for the advisor's next step, holding the subject (which may be null).
    virtual bool QueueEvent(Uint32 eventId, cIVYRAdviceSubject* subject) = 0;
    // Whether an advice of that command, not waiting for an event, has a true trigger.
    virtual bool IsCommandTriggered(Uint32) = 0;
    // Hides a shown advice of this advisor.
    virtual bool RemoveAdvice(cIVYRAdvice*) = 0;
};

using cVYRAdvisorMap = std::map<Sint32, cKWRefPtr<cIVYRAdvisor>>;

// The owner of the city's advisors, of the advice scripts' Lua state and of the advice events.
class cIVYRAdvisorSystem : public cIVYRCitySubsystem
{
public:
    virtual bool AddAdvisor(cIVYRAdvisor* advisor) = 0;
    virtual bool RemoveAdvisor(Sint32 advisorId) = 0;
    // Without a reference; null for an id no advisor has.
    virtual cIVYRAdvisor* GetAdvisor(Sint32 advisorId) = 0;
    virtual const cVYRAdvisorMap& GetAdvisors() = 0;
    virtual cPXRandom* GetRandom() = 0;
    // Without a reference; null before Init.
    virtual cIKWLuaState* GetLuaState() = 0;
    // What follows "vyr://advice/" in an advice link.
    virtual bool RunAdviceLinkScript(const cIKWString& text) = 0;
    virtual bool SetGameObject(const char* name, cIKWUnknown* object) = 0;
    virtual bool SetGameNumber(const char* name, double value) = 0;
    virtual bool SetGameNumberWithSubject(const char* name, double value,
                                          cIVYRAdviceSubject* subject) = 0;
    virtual bool FireAdviceEvent(Uint32 eventId, cIVYRAdviceSubject* subject) = 0;
    virtual bool RegisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor) = 0;
    virtual bool UnregisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor) = 0;
    // The advice whose trigger or script runs; null may be pushed.
    virtual void PushContextAdvice(cIVYRAdvice* advice) = 0;
    // Null on an empty stack; the pointer only tells that there was an entry.
    virtual cIVYRAdvice* PopContextAdvice() = 0;
    // Without a reference; null on an empty stack.
    virtual cIVYRAdvice* GetContextAdvice() = 0;
    virtual Uint32 GetPopupPriority() = 0;
    // 0 for an index other than 0 or 1.
    virtual Sint32 GetLuaTag(Uint32 index) = 0;
    // The advisor panel is not built yet: these keep their contract without one.
    virtual cVYRAdvisorPanel* GetAdvisorPanel() = 0;
    virtual void CreateAdvisorPanel() = 0;
    virtual void ShowAdvisorPanel() = 0;
    virtual void HideAdvisorPanel() = 0;
    virtual bool IsAdvisorPanelShown() = 0;
    virtual void DestroyAdvisorPanel() = 0;
};

// The single advisor system of the process, without a reference; null while there is none.
cIVYRAdvisorSystem* VYRGetAdvisorSystem();
// Toggled by a cheat code; the advisor faces pick their other heads while it is set.
bool VYRAltHeadsEnabled();
