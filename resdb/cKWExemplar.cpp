/*
 * Creates an exemplar not yet counted; a failed allocation passes through as null.
 */
#include "resdb/cKWExemplar.h"

#include <new>

cIKWUnknown* cKWExemplar::Create()
{
    return static_cast<cIKWExemplar*>(new (std::nothrow) cKWExemplar);
}
