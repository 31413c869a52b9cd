/*
 * Looks the window builder up among the system services by its ids.
 */
#include "framework/KWSystemServices.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "util/cKWRefPtr.h"

bool GetWindowBuilderService(cKWRefPtr<cIKWWinBuilder>& out)
{
    return KWGetSystemService(kKWWinBuilderServiceID, kKWWinBuilderIID, out);
}
