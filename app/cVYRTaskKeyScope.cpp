/*
 * Pairs VYRSuppressTaskKeys(true) at construction with VYRSuppressTaskKeys(false) at destruction.
 */
#include "app/cVYRTaskKeyScope.h"

#include "app/VYRSystemHelpers.h"

cVYRTaskKeyScope::cVYRTaskKeyScope()
{
    VYRSuppressTaskKeys(true);
}

cVYRTaskKeyScope::~cVYRTaskKeyScope()
{
    VYRSuppressTaskKeys(false);
}
