#pragma once

#include "advisors/cVYRAdvisorBase.h"

#include <set>

constexpr Uint32 kVYRAdvisorTrafficCID = 0x4a3ad3e1;

// The traffic advisor: roads, rail and mass transit, congestion, ports, neighbour connections
// and the lots cars cannot reach, for the advice scripts.
class cVYRAdvisorTraffic final : public cVYRAdvisorBase
{
public:
    // The message server holds no reference: the registration goes with the object.
    ~cVYRAdvisorTraffic() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAdvisorTrafficCID; }
    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;

    size_t GetCarZotCount() const { return mCarZotLots.size(); }

private:
    void _RegisterLotMessages(bool add);
    void _UpdateNetworkCounts();
    void _CollectCarZotLots();

    // By identity; no reference is held.
    std::set<const void*> mCarZotLots;
    bool mLotMessagesRegistered = false;
};
