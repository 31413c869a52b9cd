// The situations on offer over automata of the city, and how one becomes the running mission.
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "framework/KWMessages.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cVYRViewInputControl.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/cKWPersistResourceKey.h"

#include <algorithm>

namespace
{

constexpr Uint32 kOfferMarkerKind = 4;
// Together with kVYRAutomatonFlagRemove, this flag and the next are the ones _IsEligible tests to
// rule an automaton out.
constexpr Uint32 kOfferUsedByMission = 0x10000000;
constexpr Uint32 kOfferCrashed = 0x8000000;
constexpr Uint32 kOfferMissionAutomaton = 0x4000;
// Passed both to the search for a starting point and to CreateAndAddAutomaton, so a spawned
// automaton is made under the same conditions its point was found under.
constexpr Uint32 kOfferPlacementFlags = 0x2010002;
// How far from its source building a new automaton may start.
constexpr Float32 kOfferPlacementRadius = 64.0f;

} // namespace

// ---- Candidates

bool cVYRCitySituationManager::_IsEligible(const cIVYRAutomaton* automaton)
{
    // The null test comes first, so callers may pass any pointer. An automaton must carry the
    // self-control flag before the excluding flags and states are even looked at.
    if (!automaton || !automaton->TestFlag(kVYRAutomatonFlagSelfControl) ||
        automaton->TestFlag(kVYRAutomatonFlagRemove | kOfferCrashed | kOfferUsedByMission))
        return false;
    const Uint32 state = automaton->GetCurrentStateId();
    return state != 52 && state != 20;
}

// Adds to the set without clearing it, so one set can collect several kinds, and an automaton
// found under two of them appears once. The entries are counted references held in raw pointers:
// every call has to be paired with _ReleaseCandidates, also on early exits.
void cVYRCitySituationManager::_Candidates(const cKindList& kinds, cCandidates& out) const
{
    for (const Uint32 kind : kinds)
        for (const auto& manager : mManagers)
            if (manager && manager->HasGroup(kind))
                manager->GetAutomataInGroup(kind, out);
}

void cVYRCitySituationManager::_ReleaseCandidates(cCandidates& set) const
{
    // The first manager can take back the whole set, whichever managers filled it. With no manager
    // there, the references are given back one by one and the set emptied by hand. Afterwards the
    // raw pointers must not be used unless something else holds the automata.
    if (!mManagers.empty() && mManagers.front())
    {
        mManagers.front()->ReleaseAutomatonSet(set);
        return;
    }
    for (cIVYRAutomaton* automaton : set)
        automaton->Release();
    set.clear();
}

// Picks the first eligible automaton that no offer holds yet. The set is ordered by pointer, so
// the choice follows neither distance nor priority. Returns null for a null situation or when
// every match is already offered.
cKWRefPtr<cIVYRAutomaton>
cVYRCitySituationManager::_FindCandidate(cIVYRCitySituationAdvice* situation) const
{
    cKWRefPtr<cIVYRAutomaton> found;
    if (!situation)
        return found;
    cCandidates candidates;
    _Candidates(situation->GetAutomataList(), candidates);
    for (cIVYRAutomaton* automaton : candidates)
        if (_IsEligible(automaton) && mOffered.count(automaton) == 0)
        {
            // The result takes its own reference before the set is released below. That is also
            // why the loop breaks here instead of returning, which would skip the release.
            found = automaton;
            break;
        }
    _ReleaseCandidates(candidates);
    return found;
}

// Tries the kinds in list order: the kind's occupant group names a source building kind, one such
// building is chosen, and each manager is asked for a point near it. The first automaton made is
// returned, so at most one is created. Null means no kind got as far as a creation.
cKWRefPtr<cIVYRAutomaton> cVYRCitySituationManager::_SpawnSourceAutomaton(const cKindList& kinds)
{
    cIVYRCity* city = VYRGetCity();
    auto* scripts = city ? static_cast<cIVYRAutomataScriptSystem*>(
                               city->GetSubsystem(kVYRSubsystemAutomataScriptSystem))
                         : nullptr;
    for (const Uint32 kind : kinds)
    {
        const cVYROccupantGroup* group = scripts ? scripts->FindOccupantGroupById(kind) : nullptr;
        const Uint32 source = group ? group->FindSourceBuilding() : 0;
        cKWRefPtr<cIVYROccupant> building = source ? _ChooseSourceBuilding(source) : nullptr;
        // A kind without a group, without a source building kind or without such a building in the
        // city is passed over, and the next kind gets its turn.
        if (!building)
            continue;
        Float32 position[3];
        building->GetPosition(position);
        for (const auto& manager : mManagers)
        {
            Float32 at[3];
            // A manager that finds no point, or finds one but fails to create the automaton, is
            // not the end of the search: the next manager is asked for the same kind.
            if (manager &&
                manager->GetRandomPointAround(kind, position, 0.0f, kOfferPlacementRadius, at,
                                              kOfferPlacementFlags, 0))
                if (cIVYRAutomaton* made = manager->CreateAndAddAutomaton(
                        kind, at, kOfferPlacementFlags, cKWPersistResourceKey(), nullptr, 0,
                        nullptr))
                    return made;
        }
    }
    return nullptr;
}

// Makes the same point query as _SpawnSourceAutomaton but creates nothing; the point found is
// thrown away. Radius and flags must stay equal in both places, or CanDriveKinds would promise a
// spawn that then fails.
bool cVYRCitySituationManager::_PlacesBeside(Uint32 kind, cIVYROccupant& building)
{
    Float32 position[3], at[3];
    building.GetPosition(position);
    return std::any_of(mManagers.begin(), mManagers.end(),
                       [&](const cKWRefPtr<cIVYRAutomataManager>& manager)
                       {
                           return manager && manager->GetRandomPointAround(
                                                 kind, position, 0.0f, kOfferPlacementRadius, at,
                                                 kOfferPlacementFlags, 0);
                       });
}

// Answers in two steps: first whether an eligible automaton of the kinds is already in the city,
// then whether one could be spawned beside a source building. Automata already on offer count too,
// as mOffered is not consulted. Nothing is created or selected.
bool cVYRCitySituationManager::CanDriveKinds(const cKindList& kinds)
{
    cCandidates candidates;
    _Candidates(kinds, candidates);
    const bool driving = std::any_of(candidates.begin(), candidates.end(), _IsEligible);
    // The answer is stored before this call because the set has to be released whether or not the
    // search succeeded.
    _ReleaseCandidates(candidates);
    if (driving)
        return true;
    cIVYRCity* city = VYRGetCity();
    auto* scripts = city ? static_cast<cIVYRAutomataScriptSystem*>(
                               city->GetSubsystem(kVYRSubsystemAutomataScriptSystem))
                         : nullptr;
    for (const Uint32 kind : kinds)
    {
        const cVYROccupantGroup* group = scripts ? scripts->FindOccupantGroupById(kind) : nullptr;
        if (const Uint32 source = group ? group->FindSourceBuilding() : 0)
            if (_AnySourceBuildingPlaces(kind, source))
                return true;
    }
    return false;
}

// ---- Offers

void cVYRCitySituationManager::_AttachOffer(cIVYRAutomaton* automaton, Uint32& marker,
                                            bool attach)
{
    if (!mpMarkers || !automaton)
        return;
    // Attaching and detaching mirror each other: a marker, an entry in mOffered, one reference and
    // one listener registration. mOffered holds raw pointers, and the reference taken here is what
    // keeps them valid.
    if (attach)
    {
        // Nothing gives a group's marker attribute, so every offered automaton carries the marker.
        marker = mpMarkers->AddMarker(automaton->GetOccupant(), kOfferMarkerKind, 0, nullptr);
        // Only a first insertion takes the reference and registers the listener, so attaching an
        // automaton twice does not leave a reference that the single erase on detaching could not
        // give back.
        if (mOffered.insert(automaton).second)
        {
            automaton->AddRef();
            automaton->AddListener(this);
        }
        return;
    }
    // A marker of 0 means there is none. It is set back to 0 through the caller's reference, so
    // detaching again cannot remove the same marker twice.
    if (marker != 0)
    {
        mpMarkers->RemoveMarker(marker, false);
        marker = 0;
    }
    if (mOffered.erase(automaton) != 0)
    {
        // The listener goes before the reference does, since the release may be the last one and
        // destroy the automaton.
        automaton->RemoveListener(this);
        automaton->Release();
    }
}

// Puts the lowest priority first and entries without a situation ahead of all. The list sort is
// stable, so equal priorities keep the order in which they were offered, and iterators into the
// list stay valid.
void cVYRCitySituationManager::_SortOffers()
{
    mOffers.sort(
        [](const sOffer& a, const sOffer& b)
        {
            if (!a.situation || !b.situation)
                return !a.situation && b.situation;
            return _Priority(a.situation) < _Priority(b.situation);
        });
}

cVYRCitySituationManager::cOfferList::iterator
cVYRCitySituationManager::_FindOffer(const cIVYRCitySituationAdvice* situation)
{
    for (auto it = mOffers.begin(); it != mOffers.end(); ++it)
        if (it->situation.get() == situation)
            return it;
    return mOffers.end();
}

cVYRCitySituationManager::cOfferList::iterator
cVYRCitySituationManager::_FindOfferOf(const cIVYRAutomaton* automaton)
{
    // A waiting offer has a null automaton, so without the test a null argument would match the
    // first waiting offer instead of none.
    for (auto it = mOffers.begin(); it != mOffers.end(); ++it)
        if (automaton && it->automaton.get() == automaton)
            return it;
    return mOffers.end();
}

// The pairs are plain pointers without references of their own. They are good only while the
// offers stay as they are; a caller that keeps them across a selection or withdrawal has to hold
// them itself.
std::vector<std::pair<cIVYRCitySituationAdvice*, cIVYRAutomaton*>>
cVYRCitySituationManager::GetOffers() const
{
    std::vector<std::pair<cIVYRCitySituationAdvice*, cIVYRAutomaton*>> out;
    for (const sOffer& offer : mOffers)
        out.emplace_back(offer.situation.get(), offer.automaton.get());
    return out;
}

// Puts the situation on the list once and tries to give it an automaton: a free candidate while
// the limit allows, otherwise one taken over from an offer of lower priority. If neither works it
// stays on the list and waits, to be served later by _Withdraw or _OfferAutomaton.
void cVYRCitySituationManager::_Offer(cIVYRCitySituationAdvice* situation)
{
    if (!situation)
        return;
    auto it = _FindOffer(situation);
    if (it == mOffers.end())
    {
        mOffers.push_back({situation, nullptr, 0});
        _SortOffers();
        it = _FindOffer(situation);
    }
    // Sent only where no road reaches, the situation waits on the list without an automaton.
    if (it->automaton || _SendsOffTheRoads(*situation))
        return;
    const Sint32 priority = _Priority(situation);
    // Moves an automaton between two offers without going through _AttachOffer: it stays in
    // mOffered with its reference and listener, so the offer count does not change. The marker id
    // travels along and is cleared in the losing offer, which would otherwise remove the new
    // holder's marker when withdrawn.
    auto takeFrom = [&](sOffer& other)
    {
        it->automaton = std::move(other.automaton);
        it->marker = other.marker;
        other.marker = 0;
    };
    if (cKWRefPtr<cIVYRAutomaton> candidate = _FindCandidate(situation))
    {
        if (GetOfferCount() < GetMaxOffers())
        {
            _AttachOffer(candidate, it->marker, true);
            it->automaton = candidate;
            return;
        }
        for (sOffer& other : mOffers)
            if (other.automaton && _Priority(other.situation) < priority)
            {
                takeFrom(other);
                return;
            }
        return;
    }
    // No free candidate was found, so the automata already on offer are searched for one this
    // situation lists. Only a strictly lower priority gives way: at priority 5, a holder at 3
    // loses its automaton, while a holder at 5 keeps it. The loser stays on the list, waiting.
    for (cIVYRAutomaton* automaton : mOffered)
    {
        if (!situation->IsListedAutomaton(automaton))
            continue;
        const auto holder = _FindOfferOf(automaton);
        if (holder != mOffers.end() && _Priority(holder->situation) < priority)
        {
            takeFrom(*holder);
            return;
        }
    }
}

void cVYRCitySituationManager::_Withdraw(cIVYRCitySituationAdvice* situation)
{
    const auto it = _FindOffer(situation);
    if (it != mOffers.end())
    {
        if (it->automaton)
            _AttachOffer(it->automaton, it->marker, false);
        mOffers.erase(it);
    }
    // The withdrawal may have freed a place, so waiting offers are tried again. With a limit of 3,
    // three held automata and a fourth offer waiting, the count drops to 2 and the fourth may get
    // a candidate. The automaton just detached has left mOffered and can be picked here if still
    // eligible.
    for (sOffer& offer : mOffers)
    {
        if (GetOfferCount() >= GetMaxOffers())
            break;
        if (offer.automaton || (offer.situation && _SendsOffTheRoads(*offer.situation)))
            continue;
        if (cKWRefPtr<cIVYRAutomaton> candidate = _FindCandidate(offer.situation))
        {
            _AttachOffer(candidate, offer.marker, true);
            offer.automaton = candidate;
        }
    }
}

// Each held automaton is detached before the list is cleared, because clearing alone would drop
// the offers' own references but leave markers, listeners and the references taken for mOffered
// behind.
void cVYRCitySituationManager::_WithdrawAll()
{
    for (sOffer& offer : mOffers)
        if (offer.automaton)
            _AttachOffer(offer.automaton, offer.marker, false);
    mOffers.clear();
    // Automata offered without a marker manager were never held.
    mOffered.clear();
}

// Works the other way round from _Offer: it starts from one automaton and looks for a waiting
// offer whose situation lists it. The first such offer ends the search, so an automaton serves one
// offer at most.
void cVYRCitySituationManager::_OfferAutomaton(cIVYRAutomaton* automaton)
{
    if (!_IsEligible(automaton))
        return;
    Uint32 held = 0;
    for (auto it = mOffers.begin(); it != mOffers.end(); ++it)
    {
        if (held >= GetMaxOffers())
            return;
        if (it->automaton)
        {
            ++held;
            continue;
        }
        if (!it->situation || !it->situation->IsListedAutomaton(automaton) ||
            _SendsOffTheRoads(*it->situation))
            continue;
        if (mOffered.count(automaton) == 0)
        {
            _AttachOffer(automaton, it->marker, true);
            it->automaton = automaton;
            return;
        }
        for (auto holder = std::next(it); holder != mOffers.end(); ++holder)
            if (holder->automaton.get() == automaton &&
                _Priority(holder->situation) < _Priority(it->situation))
            {
                it->automaton = std::move(holder->automaton);
                it->marker = holder->marker;
                holder->marker = 0;
            }
        return;
    }
}

void cVYRCitySituationManager::OfferAutomatonOf(cIKWUnknown* object, Uint32)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    // An object that does not answer to the automaton interface is ignored. The reference the
    // query hands out is owned by the smart pointer for the length of the call.
    if (KWQuery(object, kVYRAutomatonIID, automaton.AsOutParam()))
        _OfferAutomaton(automaton);
}

void cVYRCitySituationManager::_UnassignAutomaton(cIVYRAutomaton* automaton)
{
    if (!automaton || mOffered.count(automaton) == 0)
        return;
    const auto it = _FindOfferOf(automaton);
    if (it == mOffers.end())
        return;
    // Keeps the situation in hand while its list entry is changed. The automaton has to be
    // detached and the entry emptied before _Offer runs, as _Offer returns at once for an entry
    // that still has an automaton. _Offer then looks for a replacement, which may be the same
    // automaton if it is still eligible.
    cKWRefPtr<cIVYRCitySituationAdvice> situation = it->situation;
    _AttachOffer(automaton, it->marker, false);
    it->automaton.Reset();
    _Offer(situation);
}

// Looks through every situation the advisor holds, not just those on offer, so the answer does not
// depend on the offer limit.
bool cVYRCitySituationManager::IsSourceKind(Uint32 kind) const
{
    for (cIVYRCitySituationAdvice* situation : _AdvisorSituations())
        for (const Uint32 source : situation->GetAutomataList())
            if (source == kind)
                return true;
    return false;
}

bool cVYRCitySituationManager::IsSourceAutomaton(cIKWUnknown* object) const
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (!KWQuery(object, kVYRAutomatonIID, automaton.AsOutParam()))
        return false;
    for (cIVYRCitySituationAdvice* situation : _AdvisorSituations())
        if (situation->IsListedAutomaton(automaton))
            return true;
    return false;
}

// ---- Selection and activation

bool cVYRCitySituationManager::_TrySelect(cIVYRCitySituationAdvice* situation,
                                          cIVYRAutomaton* automaton, bool ask)
{
    // When asking, the selection posts the pop-up and the mission does not start here. Otherwise a
    // ready selection is started at once.
    if (ask)
        return SelectOfferedSituation(automaton, situation);
    if (!SelectSituation(situation, automaton, false))
        return false;
    StartMission();
    return true;
}

// Tries the eligible automata already in the city one after the other, then a single spawned one.
// A kind of 0 stands for the situation's own list; any other value replaces that list. Returns
// true once a selection succeeds, which with ask set does not yet mean a running mission.
bool cVYRCitySituationManager::ActivateSituation(Uint32 situationId, bool ask, Uint32 kind)
{
    cIVYRAdvisor* advisor = _Advisor();
    cKWRefPtr<cIVYRCitySituationAdvice> situation =
        advisor ? _AsSituation(advisor->FindAdviceByGUID(situationId)) : nullptr;
    if (!situation)
        return false;
    const cKindList kinds = kind != 0 ? cKindList{kind} : situation->GetAutomataList();
    cCandidates candidates;
    _Candidates(kinds, candidates);
    // Selection may change the offers and the managers' lists: hold the candidates meanwhile.
    std::vector<cKWRefPtr<cIVYRAutomaton>> held(candidates.begin(), candidates.end());
    _ReleaseCandidates(candidates);
    for (const auto& automaton : held)
        if (_IsEligible(automaton) && _TrySelect(situation, automaton, ask))
            return true;
    cKWRefPtr<cIVYRAutomaton> spawned = _SpawnSourceAutomaton(kinds);
    if (!spawned)
    {
        // Selecting without an automaton always fails, but it posts the pop-up for the situation
        // and leaves the state at not set up, so the request does not pass without an answer.
        SelectSituation(situation, nullptr, true);
        return false;
    }
    if (_TrySelect(situation, spawned, ask))
        return true;
    // The automaton was made for this attempt alone, so it is dismissed when the selection does
    // not take it.
    spawned->Dismiss(true);
    return false;
}

bool cVYRCitySituationManager::SelectOfferedSituation(cIKWUnknown* object,
                                                      cIVYRCitySituationAdvice* situation)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (!KWQuery(object, kVYRAutomatonIID, automaton.AsOutParam()))
        return false;
    cKWRefPtr<cIVYRCitySituationAdvice> chosen = situation;
    // Without a given situation, the offer that holds the automaton decides; failing that, the
    // first offer in list order that lists it. If none does, SelectSituation receives null and
    // returns false, ending a current mission on the way.
    if (!chosen)
    {
        const auto holder = _FindOfferOf(automaton);
        if (holder != mOffers.end())
            chosen = holder->situation;
        else
            for (const sOffer& offer : mOffers)
                if (offer.situation && offer.situation->IsListedAutomaton(automaton))
                {
                    chosen = offer.situation;
                    break;
                }
    }
    return SelectSituation(chosen, automaton, true);
}

// Prefers a mission: the first offer matching the kinds is activated with the player asked.
// Without a match an eligible automaton, or else a spawned one, is driven with no situation
// selected. False means there was nothing to drive or the activation failed.
bool cVYRCitySituationManager::StartForKinds(const cKindList& kinds, bool, bool)
{
    for (const sOffer& offer : mOffers)
        if (offer.situation && offer.situation->HasListedGroup(kinds))
            return ActivateSituation(_SituationId(offer.situation), true, 0);
    cCandidates candidates;
    _Candidates(kinds, candidates);
    cKWRefPtr<cIVYRAutomaton> chosen;
    for (cIVYRAutomaton* automaton : candidates)
        if (_IsEligible(automaton))
        {
            chosen = automaton;
            break;
        }
    // The chosen automaton has its own reference by now, so releasing the set cannot destroy it
    // before it is driven.
    _ReleaseCandidates(candidates);
    if (!chosen)
        chosen = _SpawnSourceAutomaton(kinds);
    if (!chosen)
        return false;
    DriveAutomaton(chosen, true, nullptr);
    return true;
}

void cVYRCitySituationManager::DriveAutomaton(cIVYRAutomaton* automaton, bool countdown,
                                              cIKWMessageTarget* callback)
{
    mbCountdownPending = countdown;
    SendGameMessageNow(kVYRMessageCitySituationActivationChange, 1);
    _HandToDriveControl(automaton, callback);
}

void cVYRCitySituationManager::_HandToDriveControl(cIVYRAutomaton* automaton,
                                                   cIKWMessageTarget* callback)
{
    // A drive already running keeps its mode: only the automaton changes hands.
    const bool running = cVYRAutomataManager::IsDriveModeOn();
    // Whether a drive was running has to be read before this call; afterwards the mode may be on
    // in either case and a new drive could not be told from an old one.
    cVYRAutomataManager::StartDriveMode(automaton, 0);
    // The mode itself hears the callback, whichever tool the view shows above it.
    cVYRPlayerDriveControl* control = cVYRAutomataManager::DriveControl();
    if (!control)
        return;
    // A new drive was given its automaton as it started. Only a drive that was already running
    // needs the change, and only when it drives another automaton.
    if (running && automaton && control->GetDrivenAutomaton() != automaton)
        control->TakeControl(automaton);
    control->AddCallbackTarget(callback);
}

void cVYRCitySituationManager::_SetMissionAutomaton(cIVYRAutomaton* automaton)
{
    // Setting the same automaton again changes nothing, so the listener is not registered twice.
    // Passing null just lets go of the current one.
    if (automaton == mpMissionAutomaton.get())
        return;
    if (mpMissionAutomaton)
        mpMissionAutomaton->RemoveListener(this);
    mpMissionAutomaton = automaton;
    if (automaton)
    {
        automaton->SetFlag(kOfferMissionAutomaton, true);
        automaton->AddListener(this);
        automaton->PublishToScript();
    }
}

bool cVYRCitySituationManager::SelectSituation(cIVYRCitySituationAdvice* situation,
                                               cIVYRAutomaton* automaton, bool show)
{
    // The current situation cannot be selected again, which also covers null while no mission is
    // selected. To repeat a situation, it has to be ended first.
    if (situation == mpSituation.get())
        return false;
    // EndMission drops the manager's references, and those may be the last ones to the objects
    // passed in. These two keep both alive until the new selection holds them.
    cKWRefPtr<cIVYRCitySituationAdvice> hold = situation;
    cKWRefPtr<cIVYRAutomaton> holdAutomaton = automaton;
    EndMission();
    mpSituation = situation;
    mState = kVYRMissionNone;
    mEndDelay = 0.0f;
    mbTimeWarningGiven = false;
    // The agent simulator gives no agent for a mission: an agent mission takes the given one.
    _SetMissionAutomaton(automaton);
    if (!automaton || !situation)
    {
        mState = kVYRMissionNotSetUp;
        _PostShowPopup(situation, nullptr);
        return false;
    }
    _LookUpCallbacks();
    bool ready = false;
    // Condition 2 needs no target and is ready at once, condition 5 is ready if its coverage can
    // be built, and any other condition needs a first target.
    const Sint32 condition = situation->GetCondition();
    if (condition == 2)
        ready = true;
    else if (condition == 5)
        ready = _BuildCoverage();
    else
    {
        // A sequence of three entries gives three targets; without a sequence there is one.
        mNumTargets = situation->HasTargetSequence()
                          ? static_cast<Uint32>(situation->GetTargetSequence().size())
                          : 1;
        mCurTargetIndex = 0;
        // The order of the tests matters: with the always-create flag no existing target is
        // searched for. Otherwise the search runs first, and a target is created only if it finds
        // none and the situation allows it.
        if (situation->HasMissionFlags(kVYRMissionAlwaysCreateTarget) ||
            (!_FindTarget(true) && situation->HasMissionFlags(kVYRMissionCreateTarget)))
            _CreateTarget(true);
        ready = mpTarget != nullptr;
    }
    // Without show a ready selection is started at once by the caller, and the pop-up posted
    // here shows the running mission.
    if (ready && show)
        _PostShowPopup(situation, mpMissionAutomaton);
    else
    {
        mState = kVYRMissionNotSetUp;
        _PostShowPopup(situation, nullptr);
    }
    return ready;
}

// Expects a selection that was ready, as the script functions were looked up and the target or
// coverage set up there. Without a situation it does nothing.
void cVYRCitySituationManager::StartMission()
{
    if (!mpSituation)
        return;
    mState = kVYRMissionRunning;
    mEndDelay = 0.0f;
    mbTimeWarningGiven = false;
    _CallWithoutResult(kInitMission);
    // Read after the situation's init function has run, so the table is taken as that function
    // left it. The time limit is asked for last, with target and table in place.
    mpSituation->ReadMissionTable();
    // No controller takes a list of kinds, so the pursuers are not told the evade kinds.
    mTimeLimit = _CallGetTimeLimit();
    mElapsed = 0.0f;
    _SendActivationChange(mpSituation, 1);
    SetDriveMode(true);
    mbCountdownPending = true;
}

void cVYRCitySituationManager::SetDriveMode(bool on)
{
    if (on)
    {
        mbCountdownPending = true;
        // The manager passes itself as the callback target, so it hears from the drive mode about
        // its own mission.
        _HandToDriveControl(mpMissionAutomaton, this);
        return;
    }
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // The control is popped only if the drive control is the current one; otherwise this would
    // close whatever other tool the player has in use.
    if (VYRCurrentInputControlId(view) == kVYRPlayerDriveControlCID)
        view->PopInputControl(false);
}

// Clears the selection, whether or not the mission ever ran, and does nothing without one, so it
// may be called repeatedly. It does not itself call SetDriveMode to leave drive mode.
void cVYRCitySituationManager::EndMission()
{
    if (!mpSituation)
        return;
    _StopCellEffects();
    mCoverage.clear();
    _SetMissionAutomaton(nullptr);
    _SetCurrentTarget(nullptr);
    mUsedTargets.clear();
    mState = kVYRMissionNone;
    // With a count of 0, GetNumTargetsRemaining gives 0 whatever the target index still holds, so
    // the index need not be reset here.
    mNumTargets = 0;
    _ReleaseCallbacks();
    // The ended situation is no longer current when its end is told: the city view reads the
    // manager's current mission for its frame as it hears it.
    cKWRefPtr<cIVYRCitySituationAdvice> situation = mpSituation;
    mpSituation.Reset();
    mbCountdownPending = false;
    mbTargetCreated = false;
    _SendActivationChange(situation, 0);
}

void cVYRCitySituationManager::AbandonMission()
{
    mpServiceObject.Reset();
    // A countdown cut short would leave the automata frozen for good.
    if (mCountdownMs > 0.0f)
        for (const auto& manager : mManagers)
            if (manager)
                manager->ResumeUpdates();
    // Cleared after the managers resume, so a second call finds no countdown and does not resume
    // them again.
    mCountdownMs = 0.0f;
    _StopEffect(mpCountdownEffect);
    if (mpSituation && mpMissionAutomaton)
    {
        // The offer has to be found before EndMission, which clears the current situation. Only
        // the automaton is taken away: the situation stays on the list as a waiting offer.
        const auto it = _FindOffer(mpSituation);
        if (it != mOffers.end() && it->automaton)
        {
            _AttachOffer(it->automaton, it->marker, false);
            it->automaton.Reset();
        }
    }
    EndMission();
    _ShowOfferMarkers();
}
