#pragma once

// What tells the two kinds of property-set resources apart: exemplars and exemplar cohorts
// share their layout, their files and their factories' code.

#include "resdb/cIKWCohort.h"
#include "resdb/cIKWExemplar.h"

class cKWCohort;
class cKWExemplar;

template <typename tInterface>
struct cKWExemplarKind;

template <>
struct cKWExemplarKind<cIKWExemplar>
{
    using cObject = cKWExemplar;
    static constexpr Uint32 kType = kKWExemplarType;
    static constexpr Uint32 kIID = kKWExemplarIID;
    static constexpr Uint32 kChangedMessage = kKWMessageExemplarChanged;
    static constexpr const char* kClassName = "cKWExemplar";
    static constexpr const char* kDescription = " Exemplar ";
    static constexpr const char* kFactoryName = "cKWExemplarFactory";
    static constexpr const char* kReadName = "ReadExemplar";
    static constexpr const char* kWriteName = "WriteExemplar";
    // Eight bytes; only the first four tell the forms apart.
    static constexpr const char* kBinarySignature = "EQZB1###";
    static constexpr const char* kTextSignature = "EQZT1###";
};

template <>
struct cKWExemplarKind<cIKWCohort>
{
    using cObject = cKWCohort;
    static constexpr Uint32 kType = kKWCohortType;
    static constexpr Uint32 kIID = kKWCohortIID;
    static constexpr Uint32 kChangedMessage = kKWMessageCohortChanged;
    static constexpr const char* kClassName = "cKWCohort";
    static constexpr const char* kDescription = " Exemplar Cohort ";
    static constexpr const char* kFactoryName = "cKWCohortFactory";
    static constexpr const char* kReadName = "ReadCohort";
    static constexpr const char* kWriteName = "WriteCohort";
    static constexpr const char* kBinarySignature = "CQZB1###";
    static constexpr const char* kTextSignature = "CQZT1###";
};
