#pragma once

#include "util/cKWRefPtr.h"

class cIKW2DGraphicsService;
class cIKWGDriver;
class cIKWGraphicDriverHost;

// The graphics system's face towards the drivers; null without a graphics system.
cKWRefPtr<cIKWGraphicDriverHost> KWGetGraphicDriverHost();
// The graphics system's current driver, no reference added; null without one.
cIKWGDriver* KWGetCurrentGraphicDriver();
// The 2D graphics service, no reference added; null while it is not running.
cIKW2DGraphicsService* KWGet2DGraphicsServiceForDrivers();
