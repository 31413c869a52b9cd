#pragma once

#include "advisors/cVYRAdvisorBase.h"
#include "gameui/cIVYRTokenExpander.h"
#include "util/cKWRefPtr.h"

class cIVYRAdviceSubject;
class cIVYRAdvisorSystem;

constexpr Uint32 kVYRAdvisorUtilityCID = 0xca2c2a2f;

// The power strike's begin and end (the fire fighters' strike messages are others).
constexpr Uint32 kMessageTypePowerStrikeBegin = 0xca358f85;
constexpr Uint32 kMessageTypePowerStrikeEnd = 0xca358f9c;
constexpr Uint32 kAdviceEventPowerStrikeBegin = 0xea31a30a;
constexpr Uint32 kAdviceEventPowerStrikeEnd = 0x2a31a30f;

// The advisor of power, water, garbage and the utility deals with neighbour cities. Deal
// notifications become advice events, and a second concurrent deal of one type gets a clone of
// the advice that is busy with the first.
class cVYRAdvisorUtility : public cVYRAdvisorBase
{
public:
    // Bits of the deferred work.
    static constexpr Uint32 kWorkBuildings = 0x3;
    static constexpr Uint32 kWorkDeals = 0x4;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool ProcessEvents() override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;
    Uint32 GetClassID() const override { return kVYRAdvisorUtilityCID; }

    bool IsTokenHandlerRegistered() const { return mbTokenHandlerRegistered; }
    Uint32 GetPendingWork() const { return mPendingWork; }

private:
    void _UpdateBuildingCounts();
    void _UpdateDealVariables();
    // The zoned cells of homes, shops and works without power, and those without water.
    void _PublishZoneSupply();
    void _AddWork(Uint32 bits);
    // Handles one deal event on the entries of its id; false when none took it.
    bool _HandleDealEvent(Uint32 eventId, cIVYRAdviceSubject* subject);
    void _HandleOtherEvent(Uint32 eventId, cIVYRAdviceSubject* subject);

    bool mbTokenHandlerRegistered = false;
    // Where the neighbour-deal handler went, and with which context.
    cKWRefPtr<cIVYRTokenExpander> mpTextTokens;
    cIVYRAdvisorSystem* mpTokenContext = nullptr;
};
