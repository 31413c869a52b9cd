#pragma once

#include "resdb/cKWExemplarFactoryBase.h"

constexpr Uint32 kKWCohortFactoryCID = 0x053429c8;

// The resource factory of cohorts (resource type kKWCohortType).
class cKWCohortFactory : public cKWExemplarFactoryBase<cIKWCohort>
{
public:
    cKWCohortFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    bool ReadCohort(cIKWCohort* cohort, cIKWDBTypedRecord* record)
    {
        return _ReadObject(cohort, record);
    }
    bool WriteCohort(cIKWCohort* cohort, cIKWDBTypedRecord* record)
    {
        return _WriteObject(cohort, record);
    }

protected:
    ~cKWCohortFactory() override = default;
};
