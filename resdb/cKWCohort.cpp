/*
 * Creates cohorts on the heap, handed out through their cIKWCohort side.
 */
#include "resdb/cKWCohort.h"

#include <new>

cIKWUnknown* cKWCohort::Create()
{
    return static_cast<cIKWCohort*>(new (std::nothrow) cKWCohort);
}
