#pragma once

#include "city/cIVYRCitySubsystem.h"

#include <vector>

class cIKWMessageTarget;
class cIKWString;
class cIVYRAutomaton;
class cIVYRCitySituationAdvice;
class cIVYROccupant;

// The runner of the city situation missions, as the advice texts ask about the current one.
class cIVYRCitySituationManager : public cIVYRCitySubsystem
{
public:
    // Without a reference; null while no mission runs.
    virtual cIVYRCitySituationAdvice* GetCurrentMission() = 0;
    // 0-based.
    virtual Sint32 GetCurrentTargetIndex() = 0;
    virtual Sint32 GetTargetCount() = 0;
    virtual Sint32 GetRemainingTargetCount() = 0;
    virtual void GetCurrentTargetName(cIKWString& out) = 0;
    // The mayor-rating aura of the success reward.
    virtual void GetSuccessAura(Float32& radius, Float32& magnitude) = 0;
    virtual Sint64 GetSuccessMoney() = 0;
    // The current mission's time limit and what is left of it, in seconds.
    virtual Float32 GetTimeLimit() const = 0;
    virtual Float32 GetTimeRemaining() const = 0;
    // What the drive mode, the avatars and the console ask.
    // The player's drive input waits while it is true.
    virtual bool IsCountingDown() const = 0;
    // The switch of the city situations: whether offered automata carry their marker.
    virtual bool GetShowOfferMarkers() const = 0;
    virtual void SetShowOfferMarkers(bool) = 0;
    virtual void ResetSuccessCounts() = 0;
    // Activates an offered situation of one of the kinds, else has the player drive an automaton
    // of them; false when none could be found or made. What the city view's vehicle menus ask.
    virtual bool StartForKinds(const std::vector<Uint32>& kinds, bool, bool) = 0;
    // Whether the player can be given an automaton of the kinds to drive: one that drives the
    // city now, or a source building of theirs beside which one can be put on its network. What
    // the vehicle menus show their items enabled by.
    virtual bool CanDriveKinds(const std::vector<Uint32>& kinds) = 0;
    // The callback target hears when the drive ends.
    virtual void DriveAutomaton(cIVYRAutomaton*, bool /*countdown*/, cIKWMessageTarget*) = 0;
    // The running mission's current target, without a reference; null while there is none.
    virtual cIVYROccupant* GetCurrentTarget() const = 0;
    // What the automata managers ask before they make an automaton: whether a situation of the
    // advisors starts from the group, and how many automata the situations offer now.
    virtual bool IsSourceKind(Uint32 kind) const = 0;
    virtual Uint32 GetOfferCount() const = 0;
    // Starts the situation that the object's automaton is offered for, or the given one; false
    // when the object is no automaton or no situation takes it.
    virtual bool SelectOfferedSituation(cIKWUnknown* object,
                                        cIVYRCitySituationAdvice* situation) = 0;
};
