#pragma once

#include "advisors/cVYRAdvisor.h"

#include <functional>
#include <initializer_list>

constexpr Uint32 kVYRRewardAdviceCID = 0xaa371c32;

// The base of the advisors that publish city figures: it keeps the figures fresh after city
// changes and re-judges reward advice when buildings and ordinances change.
class cVYRAdvisorBase : public cVYRAdvisor
{
public:
    cVYRAdvisorBase();
    ~cVYRAdvisorBase() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool RefreshVariables() override;
    // Publishes the advisor's figures into the scripts' "game" table.
    virtual bool UpdateVariables() { return true; }

    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool Update() override;
    bool DoMessage(cIKWMessage* message) override;

    bool AreVariablesDirty() const { return mbVariablesDirty; }
    bool IsCityRegistered() const { return mbCityRegistered; }

protected:
    void SetVariablesDirty(bool dirty) { mbVariablesDirty = dirty; }
    // Sets the bits of deferred work; the first bit set posts the one UpdateSelf that does it.
    void AddPendingWork(Uint32 bits);
    // The concrete advisors' deferred work: an occupant message of a watched occupant type sets
    // the bits, UpdateSelf runs the work when any of them is set and clears the mask; both then
    // go on to the base. False, doing nothing, for any other message.
    bool DoDeferredWork(cIKWMessage* message, Uint32 bits,
                        std::initializer_list<Uint32> watchedTypes,
                        const std::function<void()>& work);
    // The occupant type of an occupant message's occupant; 0 when it carries none.
    static Uint32 MessageOccupantType(cIKWMessage* message);
    // Bits of deferred work the concrete advisor keeps; the base only stores them.
    Uint32 mPendingWork = 0;

private:
    void _RegisterCity(bool add);
    void _OnOccupant(cIKWMessage* message);

    bool mbVariablesDirty = true;
    bool mbCityRegistered = false;
};
