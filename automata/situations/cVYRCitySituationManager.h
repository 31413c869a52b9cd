#pragma once

#include "automata/cIVYRCitySituationManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWinMsgTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXString.h"

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class cIKWLuaState;
class cIKWWinGen;
class cIKWMessage;
class cIVYRAdvisor;
class cIVYRAutomataManager;
class cIVYRAutomaton;
class cIVYRCity;
class cIVYREffect;
class cIVYRLot;
class cIVYRZoneDeveloper;
class cIVYROccupant;
class cVYRMarkerManager;

constexpr Uint32 kVYRCitySituationManagerCID = 0x0bb14381;
constexpr Uint32 kVYRCitySituationManagerIID = 0x6bb1437a;
constexpr Uint32 kVYRCitySituationsAdvisorID = 0x1d;
// The word "evtstarter" followed by a situation id in hexadecimal activates that situation.
constexpr Uint32 kVYRSituationCheatCode = 0x3b2667bd;

constexpr Uint32 kVYRMessageCitySituationActivationChange = 0xabbbca64;
constexpr Uint32 kVYRMessageCitySituationProgressChange = 0xac083d7d;
constexpr Uint32 kVYRMessageShowSituationPopup = 0xebb67ef7;
constexpr Uint32 kVYRMessageActivateCitySituation = 0xac1045ef;
constexpr Uint32 kVYRMessageCitySituationDismissed = 0x6bb350e4;
constexpr Uint32 kVYRMessageMissionEffectStarted = 0xcc0d905f;

// Mission states.
constexpr Uint32 kVYRMissionSucceeded = 1;
constexpr Uint32 kVYRMissionFailed = 2;
constexpr Uint32 kVYRMissionRunning = 3;
constexpr Uint32 kVYRMissionNone = 4;
constexpr Uint32 kVYRMissionNotSetUp = 5;

// One button press or link of the situation pop-up, as the window hands it on.
struct sVYRSituationPopupEvent
{
    static constexpr Uint32 kCommand = 3;
    static constexpr Uint32 kButtons = 0x287259f6;
    static constexpr Uint32 kLinkFollowed = 0xe4a85d91;
    static constexpr Uint32 kClose = 1;
    static constexpr Uint32 kAccept = 6;
    static constexpr Uint32 kDrive = 7;

    Uint32 type = kCommand;
    Uint32 control = kButtons;
    Uint32 value = kClose;
    // For a link: whether the game's link handler took it.
    bool linkTaken = false;
};

// What the pop-up shows: the layout chosen by the mission state and the page built for it.
struct sVYRSituationPopupPage
{
    Uint32 layoutInstance = 0;
    Uint32 windowId = 0;
    std::string html;
};

// A font style of the pop-up page; a missing one falls back to the defaults.
struct sVYRSituationFontStyle
{
    std::string face;
    Uint32 points = 0;
    bool bold = false;
};

// The city's scripted missions: it puts the situations of the city-situations advisor on offer
// over suitable automata, runs the selected one (countdown, targets, coverage, evasion, time
// limit, the situation's own script check), applies its outcome and counts the successes, which
// the city saves. One per city; every entry point runs on the main thread.
class cVYRCitySituationManager final : public cIVYRCitySituationManager,
                                       public cIKWMessageTarget,
                                       public cIKWWinMsgTarget,
                                       public cIKWWinGenHandler,
                                       public cIKWSerializableObject
{
public:
    using cKindList = std::vector<Uint32>;

    cVYRCitySituationManager();
    ~cVYRCitySituationManager() override;
    cVYRCitySituationManager(const cVYRCitySituationManager&) = delete;
    cVYRCitySituationManager& operator=(const cVYRCitySituationManager&) = delete;
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // At a count of 1 or less, shuts the manager down and destroys it.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialised() const { return mbInitialised; }

    // What the advice texts ask.
    cIVYRCitySituationAdvice* GetCurrentMission() override { return mpSituation.get(); }
    Sint32 GetCurrentTargetIndex() override { return static_cast<Sint32>(mCurTargetIndex); }
    Sint32 GetTargetCount() override { return static_cast<Sint32>(mNumTargets); }
    Sint32 GetRemainingTargetCount() override
    {
        return static_cast<Sint32>(GetNumTargetsRemaining());
    }
    void GetCurrentTargetName(cIKWString& out) override;
    void GetSuccessAura(Float32& radius, Float32& magnitude) override;
    Sint64 GetSuccessMoney() override;

    Uint16 GetSuccessCount(Uint32 situationId) const;
    cIVYRCitySituationAdvice* GetCurrentSituation() const { return mpSituation.get(); }
    Uint32 GetMissionState() const { return mState; }
    cIVYRAutomaton* GetMissionAutomaton() const { return mpMissionAutomaton.get(); }
    cIVYROccupant* GetCurrentTarget() const override { return mpTarget.get(); }
    Uint32 GetNumTargets() const { return mNumTargets; }
    // Scripts may set the index past the count: none remain then.
    Uint32 GetNumTargetsRemaining() const
    {
        return mNumTargets > mCurTargetIndex ? mNumTargets - mCurTargetIndex : 0;
    }
    Float32 GetTimeLimit() const override { return mTimeLimit; }
    Float32 GetElapsedTime() const { return mElapsed; }
    Float32 GetTimeRemaining() const override { return mTimeLimit - mElapsed; }
    std::string GetTargetName() const;
    // The failure's in state 2, else the success's; false without a situation.
    bool GetOutcomeAura(Float32* radius, Float32* magnitude) const;
    bool GetOutcomeMoney(Sint64* money) const;
    bool IsSourceKind(Uint32 kind) const override;
    bool IsSourceAutomaton(cIKWUnknown* object) const;
    bool ActivateSituation(Uint32 situationId, bool ask, Uint32 kind);
    bool SelectOfferedSituation(cIKWUnknown* object, cIVYRCitySituationAdvice* situation) override;
    bool StartForKinds(const cKindList& kinds, bool, bool) override;
    bool CanDriveKinds(const cKindList& kinds) override;
    void DriveAutomaton(cIVYRAutomaton* automaton, bool countdown,
                        cIKWMessageTarget* callback) override;
    void OfferAutomatonOf(cIKWUnknown* object, Uint32);
    // The limit is shared by every manager of the process.
    void SetMaxOffers(Uint8 count);
    // The automata tuning's situation quota, as it loads: the shared limit, and the marker
    // limit of the city's running manager.
    static void ApplyTuningMaxOffers(Uint8 count);
    Uint8 GetMaxOffers() const;
    Uint32 GetOfferCount() const override { return static_cast<Uint32>(mOffered.size()); }
    void SetShowOfferMarkers(bool show) override;
    bool GetShowOfferMarkers() const override { return mbShowOfferMarkers; }
    bool ApplyMaxOffers();
    bool IsCountingDown() const override { return mCountdownMs > 0.0f; }
    void ResetSuccessCounts() override;
    void SetDriveMode(bool on);
    bool SelectSituation(cIVYRCitySituationAdvice* situation, cIVYRAutomaton* automaton,
                         bool show);
    void StartMission();
    void EndMission();
    void AbandonMission();
    bool IsFinished() const
    {
        return mState == kVYRMissionSucceeded || mState == kVYRMissionFailed;
    }
    Float32 GetEndDelay() const { return mEndDelay; }
    // The situation of each offer in list order, and the automaton it is shown on (may be null).
    std::vector<std::pair<cIVYRCitySituationAdvice*, cIVYRAutomaton*>> GetOffers() const;

    bool DoMessage(cIKWMessage* message) override;
    bool DoMessage(KWTickMessage*) override { return false; }

    bool Write(cIKWWriteStream& stream) override;
    // A version above 2 or a count of entries larger than what remains is refused, leaving the
    // counts as they were.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCitySituationManagerCID; }

    // The pop-up: the page shown for a situation and automaton, and the window's events. The
    // window of the page's layout, when the data has it, runs modally over the city view with
    // the page in its HTML control; its buttons and links come back as pop-up events.
    void ShowPopup(cIVYRCitySituationAdvice* situation, cIVYRAutomaton* automaton);
    cIKWWinGen* GetPopupWindow() const { return mpPopupWindow.get(); }
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                         std::uintptr_t word2, std::uintptr_t word3) override;
    bool IsPopupOpen() const { return mbPopupOpen; }
    const sVYRSituationPopupPage& GetPopupPage() const { return mPopupPage; }
    bool OnPopupEvent(const sVYRSituationPopupEvent& event);
    void ClosePopup();
    sVYRSituationPopupPage BuildPopupPage(cIVYRCitySituationAdvice* situation,
                                          cIVYRAutomaton* automaton);
    // The page's font styles; a shown pop-up takes the window builder's.
    void SetFontStyle(bool header, const sVYRSituationFontStyle* style);
    void SetPopupBackground(Uint8 red, Uint8 green, Uint8 blue);

private:
    struct sOffer
    {
        cKWRefPtr<cIVYRCitySituationAdvice> situation;
        cKWRefPtr<cIVYRAutomaton> automaton;
        Uint32 marker = 0;
    };
    using cOfferList = std::list<sOffer>;
    using cCell = std::pair<Uint16, Uint16>;
    using cCandidates = std::set<cIVYRAutomaton*>;

    enum eCallback
    {
        kOnSuccess,
        kOnFailure,
        kCheckSuccess,
        kFindTarget,
        kCreateTarget,
        kInitMission,
        kGetTimeLimit,
        kCallbackCount
    };

    // Messages and the tick.
    void _RegisterMessages(bool add);
    void _RegisterScript(bool add);
    void _Tick(Float32 dtMs);
    void _SetState(Uint32 state);
    void _OnCheatCode(cIKWMessage* message);
    void _OnAutomataEvent(cIVYRAutomaton* automaton, Uint32 event, Uint32 value);
    void _PostShowPopup(cIVYRCitySituationAdvice* situation, cIVYRAutomaton* automaton);
    void _SendActivationChange(cIVYRCitySituationAdvice* situation, Uint32 on);
    cIVYRAdvisor* _Advisor() const;
    static cIVYRCitySituationAdvice* _AsSituation(cIKWUnknown* object);
    static Uint32 _SituationId(const cIVYRCitySituationAdvice* situation);
    static Sint32 _Priority(const cIVYRCitySituationAdvice* situation);
    // Every situation the advisor holds.
    std::vector<cIVYRCitySituationAdvice*> _AdvisorSituations() const;
    void _RemoveAdvice(cIVYRCitySituationAdvice* situation);

    // Offers.
    static bool _IsEligible(const cIVYRAutomaton* automaton);
    void _Candidates(const cKindList& kinds, cCandidates& out) const;
    void _ReleaseCandidates(cCandidates& set) const;
    cKWRefPtr<cIVYRAutomaton> _FindCandidate(cIVYRCitySituationAdvice* situation) const;
    cKWRefPtr<cIVYRAutomaton> _SpawnSourceAutomaton(const cKindList& kinds);
    // Whether a manager can put an automaton of the kind on its network within the offers'
    // radius of the building, as a spawn asks it.
    bool _PlacesBeside(Uint32 kind, cIVYROccupant& building);
    // Whether beside any building of the source kind an automaton of the kind can be put.
    bool _AnySourceBuildingPlaces(Uint32 kind, Uint32 source);
    cKWRefPtr<cIVYROccupant> _ChooseSourceBuilding(Uint32 kind);
    void _AttachOffer(cIVYRAutomaton* automaton, Uint32& marker, bool attach);
    void _SortOffers();
    cOfferList::iterator _FindOffer(const cIVYRCitySituationAdvice* situation);
    cOfferList::iterator _FindOfferOf(const cIVYRAutomaton* automaton);
    void _Offer(cIVYRCitySituationAdvice* situation);
    void _Withdraw(cIVYRCitySituationAdvice* situation);
    void _OfferAutomaton(cIVYRAutomaton* automaton);
    void _UnassignAutomaton(cIVYRAutomaton* automaton);
    void _WithdrawAll();
    void _SetMissionAutomaton(cIVYRAutomaton* automaton);
    void _HoldAutomataForPopup(bool hold);
    // Starts drive mode with the automaton, or hands it to the running mode, and adds the
    // callback target to the mode.
    void _HandToDriveControl(cIVYRAutomaton* automaton, cIKWMessageTarget* callback);
    bool _TrySelect(cIVYRCitySituationAdvice* situation, cIVYRAutomaton* automaton, bool ask);
    void _ShowOfferMarkers();

    // Targets and evaluation.
    cKindList _TargetKinds();
    // Whether the situation's cars drive on the roads: the vehicle manager hands out one of
    // its automata kinds.
    static bool _DrivesOnRoads(const cIVYRCitySituationAdvice& situation);
    // Whether a road reaches the cell the occupant stands on.
    static bool _RoadReaches(cIVYROccupant& occupant);
    // Whether a mission driven on the roads would send the player only to targets no road
    // reaches: it has first targets and none of them stands where a road reaches.
    bool _SendsOffTheRoads(const cIVYRCitySituationAdvice& situation) const;
    cKWRefPtr<cIVYROccupant> _FindTarget(bool assign);
    cKWRefPtr<cIVYROccupant> _CreateTarget(bool assign);
    void _SetCurrentTarget(cIVYROccupant* target);
    bool _NextTarget();
    bool _MissionPosition(Float32 (&out)[3]) const;
    Float32 _DistanceToTarget(bool fromAutomaton) const;
    bool _BuildCoverage();
    void _AddCoverageCell(Sint32 x, Sint32 z);
    // From the cell, when it passes, the four-way fill of passing cells up to the count.
    void _FloodCoverage(Sint32 x, Sint32 z, Uint32 wanted, Uint32 firstDirection,
                        const std::function<bool(Sint32, Sint32)>& test);
    // The first zoned (or water) cell in rings around the mission automaton, and the cells of
    // its zone type (or water) joined to it.
    void _SearchCoverageArea(bool water);
    // The lot of a building of a target kind, at most the largest count of its cells, then
    // rings around it up to the least count.
    void _CoverBuildingLot();
    void _PlaceCoverageTarget();
    Uint32 _Evaluate(Float32 dtMs);
    Uint32 _ReachCheck(Uint32 state, Float32 dtMs);
    Uint32 _EscapeCheck(Uint32 state);
    Uint32 _CoverageCheck(Uint32 state);
    Uint32 _EvadeCheck(Uint32 state, Float32 dtMs);
    void _PursuitPulse(Float32 dtMs);
    void _ApplySuccess(cIVYRCitySituationAdvice* situation);
    void _ApplyFailure(cIVYRCitySituationAdvice* situation);
    void _ApplyOutcome(bool success, cIVYRCitySituationAdvice* situation);
    void _OnAutomatonLost(cIVYRAutomaton* automaton);
    void _OnOccupantRemoved(cIVYROccupant* occupant);
    void _OnTargetGone();
    void _SetMarkerScale(Float32 distance);
    // A connection to a neighbour within two cells lets a fleeing automaton out of the city.
    bool _NearConnection(Sint32 cx, Sint32 cz) const;
    void _StopCellEffects();
    void _StopEffect(cKWRefPtr<cIVYREffect>& effect);
    // The lot of the target on the lot grid; null without one.
    cIVYRLot* _TargetLot() const;
    // Placed at the position, turned along the unit heading when one is given, given the cell
    // rectangle (far edges one beyond) when there is one, and started.
    cKWRefPtr<cIVYREffect> _StartEffect(const char* name, const Float32 (&position)[3],
                                        const Float32* heading = nullptr,
                                        const std::optional<KWRect>& cells = std::nullopt);
    void _CityCells(Sint32& width, Sint32& depth) const;

    // The situation's script functions.
    void _LookUpCallbacks();
    void _ReleaseCallbacks();
    bool _PushCallback(eCallback which);
    void _CallWithoutResult(eCallback which);
    bool _CallCheckSuccess(Uint32& state);
    // What get_time_limit is told the mission automaton drives at, in units per millisecond.
    Float64 _MissionSpeed() const;
    Float32 _CallGetTimeLimit();
    cKWRefPtr<cIVYROccupant> _CallTargetFunction(eCallback which, const cKindList& kinds);

    // The pop-up's helpers.
    // The header and body styles of the window builder, when there is one.
    void _TakeFontStyles();
    void _Decline();
    void _DriveOffered();

    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWLuaState> mpScript;
    cPXMersenneTwister mRandom;
    bool mbShowOfferMarkers = true;
    bool mbLoadedFromSave = false;
    cKWRefPtr<cIVYRCitySituationAdvice> mpSituation;
    std::vector<cKWRefPtr<cIVYRAutomataManager>> mManagers;
    cOfferList mOffers;
    std::set<cIVYRAutomaton*> mOffered;
    bool mbPopupOpen = false;
    // The automata stand still while a pop-up asks the player: the automaton it names is still
    // in the city, where it was, when the player answers.
    bool mbPopupHoldsAutomata = false;
    sVYRSituationPopupPage mPopupPage;
    cKWRefPtr<cIKWWinGen> mpPopupWindow;
    cKWRefPtr<cIVYRAutomaton> mpPopupAutomaton;
    cKWRefPtr<cIKWUnknown> mpAgentSimulator;
    // The city's lot grid, whose lots of occupants the target highlight and distances use.
    cKWRefPtr<cIVYRZoneDeveloper> mpLotGrid;
    cVYRMarkerManager* mpMarkers = nullptr;
    Uint32 mTargetMarker = 0;
    std::map<Uint32, Uint16> mSuccessCounts;
    Uint32 mState = kVYRMissionNone;
    cKWRefPtr<cIVYRAutomaton> mpMissionAutomaton;
    cKWRefPtr<cIVYROccupant> mpTarget;
    cKWRefPtr<cIVYREffect> mpDirectionArrow;
    cKWRefPtr<cIVYREffect> mpTargetLotHighlight;
    Uint32 mNumTargets = 0;
    Uint32 mCurTargetIndex = 0;
    bool mbTargetCreated = false;
    std::set<cKWRefPtr<cIVYROccupant>> mUsedTargets;
    Float32 mReachMs = 0.0f;
    Float32 mEvadeMs = 0.0f;
    Float32 mPursuitMs = 0.0f;
    Float32 mEndDelay = 0.0f;
    Float32 mElapsed = 0.0f;
    Float32 mCountdownMs = 0.0f;
    Float32 mTimeLimit = 0.0f;
    bool mbCountdownPending = false;
    bool mbTimeWarningGiven = false;
    cKWRefPtr<cIKWUnknown> mpServiceObject;
    cKWRefPtr<cIVYREffect> mpCountdownEffect;
    std::set<cCell> mCoverage;
    Uint32 mCellsCovered = 0;
    Uint32 mCellsTotal = 0;
    std::map<cCell, cKWRefPtr<cIVYREffect>> mCellEffects;
    cCell mCoverageCentre{0, 0};
    Sint32 mCallbacks[kCallbackCount];
    sVYRSituationFontStyle mHeaderStyle;
    sVYRSituationFontStyle mBodyStyle;
    bool mbHeaderStyle = false;
    bool mbBodyStyle = false;
    Uint8 mBackground[3] = {0xff, 0xff, 0xff};
};
