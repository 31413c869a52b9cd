#pragma once

#include "advisors/cIVYRAdvisorSystem.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cVYRLocalizedString.h"

#include <list>
#include <map>
#include <utility>
#include <vector>

class cIKWMessage;
class cIVYRAdviceSubject;

constexpr Uint32 kVYRAdvisorCID = 0xeac937b4;
constexpr Uint32 kVYRAdvisorBaseCID = 0xca09f543;

constexpr Uint32 kVYRMessageAdvisors_AdviceAdded = 0x8a09fa64;
constexpr Uint32 kVYRMessageAdvisors_AdviceRemoved = 0x8a09fa65;
constexpr Uint32 kVYRMessageAdvisors_AdviceChanged = 0x8a09fa66;
constexpr Uint32 kVYRMessageAdvisors_AdviceRemovedAll = 0x8a09fa67;
constexpr Uint32 kVYRMessageAdvisors_AdvisorChanged = 0x8a09fa68;
constexpr Uint32 kVYRMessageAdvisors_AdviceCommand = 0x8a09fa6c;
constexpr Uint32 kMessageType_UpdateSelf = 0xca8f3db6;

// An advisor: the advice of its entries in the scripts' "advices", judged on each advisor tick,
// shown until its time runs out or its trigger turns false, and announced to the advice windows.
class cVYRAdvisor : public cIVYRAdvisor, public cIKWSerializableObject, public cIKWMessageTarget
{
public:
    static constexpr Uint16 kVersion = 3;
    static constexpr Sint32 kNeverAgain = 0x7fffffff;

    struct sEntry
    {
        cKWRefPtr<cIVYRAdvice> advice;
        Sint32 nextEligibleDay = 0;
        Sint32 expiryDay = 0;
        Sint32 lastEvaluatedTick = 0;
    };

    cVYRAdvisor();
    ~cVYRAdvisor() override;
    cVYRAdvisor(const cVYRAdvisor&) = delete;
    cVYRAdvisor& operator=(const cVYRAdvisor&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Class operations, in this order after the reference counting.
    virtual bool Update();
    virtual bool ProcessEvents();
    virtual bool RefreshVariables() { return true; }

    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    Uint32 GetAdvisorID() override { return mAdvisorID; }
    cIKWString& GetCaption() override { return mCaption; }
    const char* GetCaptionText() override { return mCaption.c_str(); }
    cIKWString& GetName() override { return mName; }
    const char* GetNameText() override { return mName.c_str(); }
    cVYRActiveAdviceMap& GetActiveAdvice() override { return mActiveAdvice; }
    const cVYRActiveAdviceMap& GetActiveAdvice() const override { return mActiveAdvice; }
    cIVYRAdvice* FindAdviceByGUID(Uint32 guid) override;
    cIVYRAdvice* FindAdviceBySerial(Uint32 serial) override;
    bool OnAdvisorTick(Uint32 kind) override;
    Uint32 GetHeadCount(bool gender1) override;
    bool SelectHead(Sint32 index, bool gender1) override;
    Sint32 GetHeadValue(Uint32 key) override;
    bool QueueEvent(Uint32 eventId, cIVYRAdviceSubject* subject) override;
    bool IsCommandTriggered(Uint32 command) override;
    bool RemoveAdvice(cIVYRAdvice* advice) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions other than 3, negative counts and a record cut short.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAdvisorCID; }

    Uint32 GetTableIndex() const { return mTableIndex; }
    Sint32 GetTickCount() const { return mTickCount; }
    Sint32 GetToday() const { return mToday; }
    Sint32 GetCursor() const { return mCursor; }
    Uint32 GetAdviceType() const { return mAdviceType; }
    Sint32 GetHeadIndex() const { return mHeadIndex; }
    bool IsHeadGender1() const { return mbHeadGender1; }
    const std::vector<sEntry>& GetEntries() const { return mEntries; }
    const std::multimap<Sint32, Uint32>& GetEventIndex() const { return mEventIndex; }
    size_t GetPendingEventCount() const { return mPendingEvents.size(); }
    // The text the debug Print composes for an advice.
    static cPXString ComposeReport(cIVYRAdvice& advice);

protected:
    // Builds the message with the object as object 2 and posts or sends it.
    static void NotifyAdvice(cIKWUnknown* object, bool post, Uint32 type, Uint32 data1);
    // Work for a later drain of the message server, delivered to this advisor alone.
    void PostUpdateSelf(Uint32 data1, Uint32 data2);
    cIKWMessageTarget* AsTarget() { return static_cast<cIKWMessageTarget*>(this); }
    cIKWUnknown* AsUnknown() { return static_cast<cIVYRAdvisor*>(this); }

    // What advisors that show or queue advice their own way work on.
    using cPendingEvents = std::list<std::pair<Uint32, cKWRefPtr<cIVYRAdviceSubject>>>;
    std::vector<sEntry>& EntriesToChange() { return mEntries; }
    std::multimap<Sint32, Uint32>& EventIndexToChange() { return mEventIndex; }
    cPendingEvents& PendingEvents() { return mPendingEvents; }
    // The entry indices waiting for the event, in the order they were indexed.
    std::vector<Uint32> GetEventEntries(Uint32 eventId) const;
    // Shows the entry's advice from today, announcing it; the caller puts it in the shown set.
    void ActivateEntry(Uint32 index) { _Activate(index); }
    // Hides the entry's advice until it may show again; the caller takes it out of the shown set.
    void DeactivateEntry(Uint32 index) { _Deactivate(index); }

private:
    void _Activate(Uint32 index);
    void _Deactivate(Uint32 index);
    void _LoadHeads();
    void _RegisterDebug(bool add);
    void _OnRefresh();
    void _OnTrigger(Uint32 x);
    // The first entry whose advice has x as GUID, title or message text id; -1 when none.
    Sint32 _FindDebugEntry(Uint32 x);
    bool _Force(Uint32 index, Uint32 flags);

    Uint32 mRefCount = 0;
    Uint32 mTableIndex = 0;
    cVYRLocalizedString mCaption;
    cVYRLocalizedString mName;
    Sint32 mTickCount = 0;
    Sint32 mToday = 0;
    Uint32 mAdvisorID = 0;
    Sint32 mCursor = 0;
    Uint32 mAdviceType = 0;
    std::multimap<Sint32, Uint32> mEventIndex;
    cVYRActiveAdviceMap mActiveAdvice;
    std::vector<sEntry> mEntries;
    Sint32 mHeadIndex = -1;
    bool mbHeadGender1 = true;
    std::vector<Uint32> mHeads1;
    std::vector<Uint32> mHeads0;
    cPendingEvents mPendingEvents;
    bool mbDebugRegistered = false;
};
