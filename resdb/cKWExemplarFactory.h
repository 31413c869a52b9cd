#pragma once

#include "resdb/cKWExemplarFactoryBase.h"

constexpr Uint32 kKWExemplarFactoryCID = 0x453429b3;

// The resource factory of exemplars (resource type kKWExemplarType).
class cKWExemplarFactory : public cKWExemplarFactoryBase<cIKWExemplar>
{
public:
    cKWExemplarFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    bool ReadExemplar(cIKWExemplar* exemplar, cIKWDBTypedRecord* record)
    {
        return _ReadObject(exemplar, record);
    }
    bool WriteExemplar(cIKWExemplar* exemplar, cIKWDBTypedRecord* record)
    {
        return _WriteObject(exemplar, record);
    }

protected:
    ~cKWExemplarFactory() override = default;
};
