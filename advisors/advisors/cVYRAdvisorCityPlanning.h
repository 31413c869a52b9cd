#pragma once

#include "advisors/cVYRAdvisorBase.h"

#include <map>

constexpr Uint32 kVYRAdvisorCityPlanningCID = 0x2a5f877d;

// The city planning advisor: mayor rating, population, demand, zoning, neighbours and parks for
// the advice scripts. It also counts the buildings placed and removed, and per reward the reward
// buildings, which the scripts' reward_instance_count reads.
class cVYRAdvisorCityPlanning final : public cVYRAdvisorBase
{
public:
    static constexpr Uint16 kVersion = 3;

    // The message server holds no reference: the registrations go with the object.
    ~cVYRAdvisorCityPlanning() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    // Its class id gives this object, referenced.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 GetClassID() const override { return kVYRAdvisorCityPlanningCID; }
    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above 3, a negative map count and a record cut short; 2 and below keep
    // the map.
    bool Read(cIKWReadStream& stream) override;

    bool HasRewardInstanceCount(Uint32 rewardId) const;
    Sint32 GetRewardInstanceCount(Uint32 rewardId) const;

    Sint32 GetBuildingCount() const { return mBuildingCount; }
    Sint32 GetParkCount() const { return mParkCount; }
    Sint32 GetRecreationCount() const { return mRecreationCount; }
    bool ArePortMessagesRegistered() const { return mPortMessagesRegistered; }

private:
    void _RegisterPortMessages(bool add);
    void _OnOccupant(cIKWMessage* message, bool insert);
    // The park and landmark budgets and the building counts.
    void _PublishBuildingVariables();

    bool mPortMessagesRegistered = false;
    Sint32 mBuildingCount = 0;
    Sint32 mParkCount = 0;
    Sint32 mRecreationCount = 0;
    std::map<Sint32, Sint32> mRewardInstanceCounts;
};
