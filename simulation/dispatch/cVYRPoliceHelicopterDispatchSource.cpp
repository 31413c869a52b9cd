/*
 * Makes the object and returns it through its cIVYRDispatchSource base.
 */
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"

cIKWUnknown* cVYRPoliceHelicopterDispatchSource::Create()
{
    return static_cast<cIVYRDispatchSource*>(new cVYRPoliceHelicopterDispatchSource());
}
