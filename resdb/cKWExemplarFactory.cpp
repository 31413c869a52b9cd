/*
 * Builds the exemplar factory and returns it through its factory interface.
 */
#include "resdb/cKWExemplarFactory.h"

#include <new>

cIKWUnknown* cKWExemplarFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWExemplarFactory);
}
