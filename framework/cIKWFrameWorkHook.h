#pragma once

#include "framework/KWFrameWorkIDs.h"

// The framework's life-cycle notifications. The application receives each one first, then every
// hook added to the framework. A hook that does not care answers true, which is what these
// defaults do.
class cIKWFrameWorkHook : public cIKWUnknown
{
public:
    // Before any system service starts. The application's false ends start-up.
    virtual bool PreFrameWorkInit() { return true; }
    // After the services of the first band, before the application's band.
    virtual bool PreAppInit() { return true; }
    // After every service has started: the last step of start-up.
    virtual bool PostFrameWorkInit() { return true; }
    // The first step of shutdown, before any service stops.
    virtual bool PreFrameWorkShutdown() { return true; }
    // After every service has stopped, before the services are released.
    virtual bool PostFrameWorkShutdown() { return true; }
};
