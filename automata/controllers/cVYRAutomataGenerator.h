#pragma once

#include "automata/controllers/cVYRAutomataController.h"
#include "automata/controllers/cVYRDayTime.h"
#include "util/cPXRandom.h"

#include <utility>
#include <vector>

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
    // Hours the manager's clock moved on count towards the next attempt.
    void OnDayTimeStep(const cVYRDayTime& now, const cVYRDayTime& elapsed) override;
    // Then an attempt once the interval of the template's rate has passed.
    void Update(Float32 elapsedMs, const void* tickData, const cVYRDayTime& elapsed) override;
    // Up to 25 automata around its place, as many as the template's amount gives.
    void Generate(const cVYRDayTime& now, Float32 weight);
    // The group to generate next and its quota; false for a template without groups.
    bool PickGroup();
    // City cells of a network of the mask within the maximum radius of the area but not within
    // the radius, in rows of z.
    void CollectNetworkCells(std::vector<std::pair<Sint32, Sint32>>& cells, Uint32 mask) const;
    const cVYRDayTime& GetAccumulated() const { return mAccumulated; }
    const cVYRDayTime& GetInterval() const { return mInterval; }
    Uint32 GetCurrentGroup() const { return mCurrentGroup; }
    Uint32 GetGroupQuota() const { return mGroupQuota; }

    // Its own version first, then the base record and the generation clock; another version
    // is refused.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

private:
    ~cVYRAutomataGenerator() override = default;

    // The number of automata the template's amount asks for now.
    Uint32 _Amount(Float32 weight) const;
    // Where the next automaton starts and how far that is from the centre; false when the
    // drawn point lies off the network.
    bool _SpawnPoint(const Float32 (&centre)[3],
                     const std::vector<std::pair<Sint32, Sint32>>& cells, Uint32 mask,
                     Float32 (&spawn)[3], Float32& distance);

    cPXRandom mRandom;
    cVYRDayTime mAccumulated;
    cVYRDayTime mInterval;
    Uint32 mGeneratedTotal = 0;
    Uint32 mLifetimeCount = 0;
    Uint32 mCurrentGroup = 0;
    Uint32 mGeneratedInGroup = 0;
    Uint32 mGroupQuota = 0;
};
