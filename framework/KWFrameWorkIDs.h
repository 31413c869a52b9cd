#pragma once

// Every id the framework owns: class ids, interface ids, service ids and priorities, message
// types and command ids. Interfaces and services of later subsystems keep their own ids.

#include "util/cIKWUnknown.h"

// Objects and classes
constexpr Uint32 kKWFrameWorkCID = 1000;
constexpr Uint32 kKWIIDFrameWorkW32 = 0x23ea70a1;
constexpr Uint32 kKWSystemServiceIID = 0x287fb697;
constexpr Uint32 kKWFrameWorkHookIID = 0x03fa40bf;

// Messages. A message answers both interface ids.
constexpr Uint32 kKWMessageCID = 0x46df45e7;
constexpr Uint32 kKWMessageIID = 0x65297976;
constexpr Uint32 kKWMessageAltIID = 0xa52294b4;
// The target of message objects, and the target of the tick server's window-message records.
constexpr Uint32 kKWMessageTargetIID = 0x452294aa;
constexpr Uint32 kKWWinMsgTargetIID = 0xe98b2f57;
// A target registered for this type receives every message.
constexpr Uint32 kKWMessageTypeAll = 0;
constexpr Uint32 kMessageTypeAppGainLoseFocus = 0x4348b111;

// Message servers. Both answer kKWMessageServerIID; the tick server also answers its own id.
constexpr Uint32 kKWMessageServerCID = 0x252294e9;
constexpr Uint32 kKWMessageServerIID = 0x652294c7;
constexpr Uint32 kKWMessageServerSysServiceID = 0x04fa845b;
constexpr Sint32 kKWMessageServerPriority = 5000000;
constexpr Uint32 kKWTickMessageServerCID = 0x04063236;
constexpr Uint32 kKWTickMessageServerIID = 0xc1085722;
constexpr Uint32 kKWTickMessageServerSysServiceID = 0x64063387;
constexpr Sint32 kKWTickMessageServerPriority = 5000000;

// Command server
constexpr Uint32 kKWCommandServerSysServiceID = 0xeb903a32;
constexpr Uint32 kKWCommandServerIID = 0xcb90253a;
constexpr Uint32 kKWCommandMessageIID = 0x4b99446a;
// The parameter key under which a command leaves its signed result.
constexpr Uint32 kKWCommandResultKey = 0x2b999d2b;
constexpr Uint32 kCommandID_KWLog = 0x8ba12d18;
// The status of a command that could not run.
constexpr Sint32 kKWCommandStatusFailed = 2;
constexpr Uint32 kKWCommandMaxWords = 512;
constexpr Uint32 kKWCommandFormatBufferSize = 512;

// Other framework services
constexpr Uint32 kKWMemorySysServiceID = 0x3ae4bea3;
constexpr Uint32 kKWMemoryServiceIID = 0x3ae4beab;
constexpr Uint32 kKWLuaExtensionSystemServiceID = 0xebe0e860;
constexpr Uint32 kKWLuaExtensionRegistryIID = 0xe898ed03;
constexpr Uint32 kKWFileSystemServiceID = 0x2073215d;
constexpr Uint32 kKWFileSystemServiceIID = 0xe0203660;
constexpr Uint32 kKWFileSystemServiceCID = 0xa0732160;
constexpr Uint32 kKWLocationRegistrySysServiceID = 0x25076b9e;
constexpr Uint32 kKWLocationRegistryIID = 0xa237613c;
// The start priority of the command server, the Lua extension registry, the file-system service
// and the location registry: in the first band, after the message servers.
constexpr Sint32 kKWFrameWorkServicePriority = 4000000;

// Serialisation streams, and the objects that write and read themselves through them.
constexpr Uint32 kKWWriteStreamIID = 0xc51b11cb;
constexpr Uint32 kKWReadStreamIID = 0x051b11bd;
constexpr Uint32 kKWSerializableObjectIID = 0xe4fda3d4;

// Start-up bands: services at or above the first floor start first, then the application's
// band down to the second floor, then everything below it.
constexpr Sint32 kKWFirstBandFloor = -1999999;
constexpr Sint32 kKWApplicationBandFloor = -2999999;

// Framework constants
constexpr Uint32 kKWDefaultTickPeriod = 4;
constexpr Sint32 kKWStartupFailedExitCode = -1;
constexpr Uint32 kKWDebugLevelNone = 0;
constexpr Uint32 kKWDebugLevelLogging = 1;
constexpr Uint32 kKWDebugLevelFull = 2;
