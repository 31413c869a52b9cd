#pragma once

#include "resdb/cKWExemplarBase.h"

// The class id is also the resource type of the records.
constexpr Uint32 kKWCohortCID = 0x05342861;

// A property set shared by the exemplars and cohorts that name it as their parent.
// It starts with a count of 0, an empty key, no parent and no properties.
class cKWCohort : public cKWExemplarBase<cIKWCohort>
{
public:
    cKWCohort() = default;

    // A new cohort for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

protected:
    ~cKWCohort() override = default;
};
