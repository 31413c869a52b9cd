#pragma once

#include "util/PXTypes.h"

// The application's life-cycle messages, sent at once through the message server: before and
// after the application's own initialisation, and first thing in its shutdown.
constexpr Uint32 kVYRMessagePreAppInit = 0x28e9397a;
constexpr Uint32 kVYRMessagePostAppInit = 0x28e9397b;
constexpr Uint32 kVYRMessagePreAppShutdown = 0x28e9397c;
// A crash report was written, or code called from the run loop threw. No data words, no objects.
constexpr Uint32 kVYRMessageUnhandledException = 0x49a780b2;

// Loading a city, sent at once: data word 1 the save-file segment, word 2 the file path (a string
// object).
constexpr Uint32 kVYRMessagePreLoad = 0x26c63340;
constexpr Uint32 kVYRMessageLoad = 0x26c63341;
constexpr Uint32 kVYRMessagePostLoad = 0x26c63342;
// Saving a city, sent at once after kVYRMessagePreSave (city/cIVYRCity.h): word 1 the segment,
// word 2 the temporary path, word 3 the final path, word 4 the save's option. The post-save
// message carries no segment.
constexpr Uint32 kVYRMessageSaveBegin = 0x26c63346;
constexpr Uint32 kVYRMessageSave = 0x26c63344;
constexpr Uint32 kVYRMessagePostSave = 0x26c63345;
// A city's start and end. Object 1 and word 1 the city; word 2 of the two city-init messages 1
// for a new city and 0 for a loaded one. All but the pre-init and pre-shutdown ones are posted.
constexpr Uint32 kVYRMessagePreCityInit = 0x26d31ec0;
constexpr Uint32 kVYRMessagePostCityInit = 0x26d31ec1;
constexpr Uint32 kVYRMessagePreCityShutdown = 0x26d31ec2;
constexpr Uint32 kVYRMessagePostCityShutdown = 0x26d31ec3;
constexpr Uint32 kVYRMessagePostAppServicesInit = 0x2b96b3ea;
constexpr Uint32 kVYRMessagePostAppServicesInitComplete = 0xab96b05f;
constexpr Uint32 kVYRMessagePostCityInitComplete = 0xea8ae29a;
// Posted by the application to itself to end the game; no data.
constexpr Uint32 kVYRMessageUnilateralQuit = 0x26c63347;
// The obliteration scene has played: the application rebuilds the city as a new one.
// Nothing gives the obliteration scene that would send it; scripts and tests may.
constexpr Uint32 kVYRMessageCityObliterationSceneEnded = 0x26d31ec6;

// The developer editors changed exemplars; tuning that comes from exemplars is read again.
constexpr Uint32 kVYRMessageTypeIngredChangesMade = 0xca1b151c;
