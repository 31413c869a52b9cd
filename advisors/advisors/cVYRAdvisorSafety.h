#pragma once

#include "advisors/cVYRAdvisorBase.h"

constexpr Uint32 kVYRAdvisorSafetyCID = 0xea19e825;

// The safety advisor: fire, police, crime, strikes and disasters. Besides its figures it turns
// the city's strikes, escapes and disasters into advice events.
class cVYRAdvisorSafety final : public cVYRAdvisorBase
{
public:
    // The message server holds no reference: the registrations go with the object.
    ~cVYRAdvisorSafety() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAdvisorSafetyCID; }
    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;

    bool IsSuppressingDisasterEvents() const { return mSuppressDisasterEvents; }

private:
    void _RegisterMessages(bool add);
    void _UpdateStationVariables();
    // True when the message was one of the events this advisor consumes.
    bool _OnEventMessage(cIKWMessage* message);
    void _OnDisasterPeriodStarted(cIKWMessage* message);
    void _OnDisasterPeriodEnded();

    bool mMessagesRegistered = false;
    bool mFireInDisasterPeriod = false;
    bool mRiotInDisasterPeriod = false;
    bool mSuppressDisasterEvents = false;
};
