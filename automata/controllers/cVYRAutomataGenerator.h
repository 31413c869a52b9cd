#pragma once

#include "automata/controllers/cVYRAutomataController.h"
#include "automata/controllers/cVYRDayTime.h"
#include "util/cPXRandom.h"

// Spawns automata of its groups at the rate of its template.
class cVYRAutomataGenerator : public cVYRAutomataController
{
public:
    static constexpr Uint16 kOwnVersion = 4;

    cVYRAutomataGenerator() = default;
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override;
    // The template's maximum radius.
    Float32 GetRadius() const override;
    // Also takes the lifetime count and draws the first group's quota.
    void SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate) override;
    void GetAutomataGroups(std::vector<Uint32>& ids) const override;
    // Turning off first lets its automata go, fading them out when the template says so.
    void SetActive(bool on) override;
    // Also when the lifetime count is used up.
    bool IsExpired() const override;
    void SetLifetimeCount(Uint32 count) { mLifetimeCount = count; }
    cPXRandom& GetRandom() { return mRandom; }

    // Its own version first, then the base record and the generation clock; another version
    // is refused.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

private:
    ~cVYRAutomataGenerator() override = default;

    cPXRandom mRandom;
    cVYRDayTime mAccumulated;
    cVYRDayTime mInterval;
    Uint32 mGeneratedTotal = 0;
    Uint32 mLifetimeCount = 0;
    Uint32 mCurrentGroup = 0;
    Uint32 mGeneratedInGroup = 0;
    Uint32 mGroupQuota = 0;
};
