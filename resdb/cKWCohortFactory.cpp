/*
 * Creates the cohort factory, handed out through its cIKWPersistResourceFactory side.
 */
#include "resdb/cKWCohortFactory.h"

#include <new>

cIKWUnknown* cKWCohortFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWCohortFactory);
}
