/*
 * Declares one reference-counted object that holds the city's advisors, the Lua state their
 * scripts run in, the advisor panel and a context list of advice. It answers several interfaces
 * from one lifetime: the advisor system itself, framework messages, the saved record, and window
 * messages through a small inner part that forwards its counting here. Values reach the scripts as
 * fields of their "game" table through the SetGame methods. Objects put there carry a reference,
 * which ReleaseTaggedObject gives back when Lua collects them.
 */
#pragma once

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/panel/cVYRAdvisorPanel.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWinMsgTarget.h"
#include "gameui/cIVYRTokenExpander.h"
#include "util/cPXRandom.h"
#include "util/cPXTimer.h"

#include <set>
#include <vector>

struct lua_State;

// One entry of the scripts' function list: published into "game", or as a global.
struct sVYRAdvisorScriptFunction
{
    const char* name;
    int (*function)(lua_State*);
    // Picks the pass of _RegisterScriptFunctions that takes this entry; the other pass skips it.
    bool global;
};

// The city's advisor system: one at a time, reached through VYRGetAdvisorSystem.
class cVYRAdvisorSystem : public cIVYRAdvisorSystem,
                          public cIKWMessageTarget,
                          public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kScriptGroup = 0x4a5e8ef6;
    static constexpr Uint32 kAltHeadsCheat = 0xdfc5c20e;
    static constexpr Uint32 kDebugConsoleCheat = 0xf202a58d;
    static constexpr Uint32 kJudgeWhilePausedMs = 500;

    cVYRAdvisorSystem();
    ~cVYRAdvisorSystem() override;
    // Not copyable: mWinMsgPart refers to its owner, so a member-by-member copy would leave the
    // new part tied to the old system.
    cVYRAdvisorSystem(const cVYRAdvisorSystem&) = delete;
    cVYRAdvisorSystem& operator=(const cVYRAdvisorSystem&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool AddAdvisor(cIVYRAdvisor* advisor) override;
    bool RemoveAdvisor(Sint32 advisorId) override;
    cIVYRAdvisor* GetAdvisor(Sint32 advisorId) override;
    const cVYRAdvisorMap& GetAdvisors() override { return mAdvisors; }
    cPXRandom* GetRandom() override { return &mRandom; }
    // A borrowed pointer with no reference added, and null while no state is held.
    cIKWLuaState* GetLuaState() override { return mpLua.get(); }
    bool RunAdviceLinkScript(const cIKWString& text) override;
    bool SetGameObject(const char* name, cIKWUnknown* object) override;
    bool SetGameNumber(const char* name, double value) override;
    bool SetGameNumberWithSubject(const char* name, double value,
                                  cIVYRAdviceSubject* subject) override;
    bool FireAdviceEvent(Uint32 eventId, cIVYRAdviceSubject* subject) override;
    bool RegisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor) override;
    bool UnregisterEventAdvisor(Uint32 eventId, cIVYRAdvisor* advisor) override;
    void PushContextAdvice(cIVYRAdvice* advice) override;
    cIVYRAdvice* PopContextAdvice() override;
    cIVYRAdvice* GetContextAdvice() override;
    Uint32 GetPopupPriority() override;
    Sint32 GetLuaTag(Uint32 index) override;
    cVYRAdvisorPanel* GetAdvisorPanel() override { return mpAdvisorPanel.get(); }
    void CreateAdvisorPanel() override;
    void ShowAdvisorPanel() override;
    void HideAdvisorPanel() override;
    bool IsAdvisorPanelShown() override;
    void DestroyAdvisorPanel() override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions other than 1, a negative count and a record cut short.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAdvisorSystemCID; }

    bool IsLoadedFromSave() const { return mbLoadedFromSave; }
    // Returned as an array of exactly three, in the order low, medium, high.
    const Uint32 (&GetPopupPriorities() const)[3] { return mPopupPriorities; }
    Uint32 GetLastJudgedDay() const { return mLastJudgedDay; }

    // The "gc" tag method of both tags: drops the reference the collected userdata held.
    static int ReleaseTaggedObject(lua_State* L);
    // The functions published to the scripts, in their fixed order.
    static const std::vector<sVYRAdvisorScriptFunction>& GetScriptFunctions();

private:
    // Answers the window-message interface and takes nothing.
    class cWinMsgPart final : public cIKWWinMsgTarget
    {
    public:
        explicit cWinMsgPart(cVYRAdvisorSystem& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            // Asks the owner, so every interface of the system can be reached from the part as
            // well.
            return mOwner.QueryInterface(iid, out);
        }
        // The part has no count of its own: a reference to it keeps the whole system alive.
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(KWTickMessage*) override { return true; }

    private:
        cVYRAdvisorSystem& mOwner;
    };

    bool _LoadScripts();
    bool _RegisterScriptFunctions(bool global);
    void _ReadPopupPriorities();
    void _CreateAdvisor(Uint32 index);
    bool _CreateAdvisors();
    bool _RefreshAdvisors();
    void _RemoveAllAdvisors();
    void _TickAdvisors(Uint32 kind);
    void _PostTicker();
    void _OnTicker();
    void _OnDebugConsole(const cIKWString* text);
    void _SendAdvisorMessage(cIVYRAdvisor* advisor, Uint32 type, bool post);
    void _PostDebug(Uint32 type, Uint32 data1);
    void _RegisterMessages(bool add);
    // True leaves the table on top of the Lua stack for the caller to pop. False leaves the stack
    // as it was, also when there is no state.
    bool _PushGameTable();
    // Runs a chunk whose name is the text itself.
    void _RunChunk(const cPXString& script);
    // Pushes exactly one value, null object or not, which the callers' stack indices depend on.
    void _PushTaggedObject(cIKWUnknown* object, Uint32 tagIndex);

    Uint32 mRefCount = 0;
    Uint32 mPopupPriorities[3] = {100, 100, 100};
    bool mbLoadedFromSave = false;
    bool mbInitialized = false;
    cPXRandom mRandom;
    Uint32 mLastJudgedDay = 0;
    cVYRAdvisorMap mAdvisors;
    cKWRefPtr<cIKWLuaState> mpLua;
    cKWRefPtr<cVYRAdvisorPanel> mpAdvisorPanel;
    // The text-token service the advice token handler was registered with.
    cKWRefPtr<cIVYRTokenExpander> mpTextTokens;
    // The sets hold plain pointers, so an entry does not keep its advisor alive, and the same
    // advisor can stand only once under an event.
    std::map<Sint32, std::set<cIVYRAdvisor*>> mEventAdvisors;
    std::vector<cKWRefPtr<cIVYRAdvice>> mContextAdvice;
    // Index 0 is the tag for advice subjects, index 1 the tag for objects set through
    // SetGameObject.
    std::vector<Sint32> mLuaTags;
    cPXTimer mJudgeTimer;
    cWinMsgPart mWinMsgPart{*this};
};
