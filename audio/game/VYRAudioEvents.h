#pragma once

#include "audio/game/cIVYRAudioRUDUEventSystem.h"
#include "framework/KWSystemServices.h"
#include "util/cKWRefPtr.h"

// The event system service, or null. The framework holds the service for
// the whole run, so callers keep no reference; without audio every call is skipped.
inline cIVYRAudioRUDUEventSystem* VYRGetAudioEvents()
{
    cKWRefPtr<cIVYRAudioRUDUEventSystem> events;
    if (!KWGetSystemService(kRUDUEventsSystemServiceID, kVYRAudioRUDUEventSystemIID, events))
        return nullptr;
    return events.get();
}

inline void VYRStartAudioEvent(Uint32 channel)
{
    if (cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents())
        events->StartEventChannel(channel);
}

inline void VYRStopAudioEvent(Uint32 channel)
{
    if (cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents())
        events->StopEventChannel(channel);
}

// Stopped and started again, so that a one-shot sound plays anew.
inline void VYRRestartAudioEvent(Uint32 channel)
{
    if (cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents())
    {
        events->StopEventChannel(channel);
        events->StartEventChannel(channel);
    }
}

// Parameter 0, 1 or 2 of the event table's sounds, 0..1.
inline void VYRSetAudioParameter(Uint32 index, Float32 value)
{
    cIVYRAudioRUDUEventSystem* events = VYRGetAudioEvents();
    if (!events)
        return;
    if (index == 0)
        events->SetEventGroupLevel0(value);
    else if (index == 1)
        events->SetEventGroupLevel1(value);
    else if (index == 2)
        events->SetEventGroupLevel2(value);
}
