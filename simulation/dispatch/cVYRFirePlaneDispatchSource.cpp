/*
 * Makes the object and returns it through its cIVYRDispatchSource base.
 */
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"

cIKWUnknown* cVYRFirePlaneDispatchSource::Create()
{
    return static_cast<cIVYRDispatchSource*>(new cVYRFirePlaneDispatchSource());
}
