#pragma once

#include "city/cIVYRCitySubsystem.h"

class cIVYRAdviceSubject;

constexpr Uint32 kVYRAdvisorIID = 0xca09f544;
constexpr Uint32 kVYRAdvisorSystemIID = 0x4a0dd617;

// One advisor, as the simulators hand it what they saw.
class cIVYRAdvisor : public cIKWUnknown
{
public:
    // Queues the event for the advisor's next step, holding the subject (which may be null).
    virtual bool QueueEvent(Uint32 eventId, cIVYRAdviceSubject* subject) = 0;
};

// The owner of the city's advisors.
class cIVYRAdvisorSystem : public cIVYRCitySubsystem
{
public:
    // Without a reference; null for an id no advisor has.
    virtual cIVYRAdvisor* GetAdvisor(Sint32 advisorId) = 0;
};
