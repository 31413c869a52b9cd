#pragma once

// The ids of the Lua binding: its classes, interfaces, the script server's service and messages.

#include "util/cIKWUnknown.h"

// Classes
constexpr Uint32 kKWLua5StateCID = 0x2b2810f7;
constexpr Uint32 kKWLuaStateCID = 0x4b2811aa;
constexpr Uint32 kKWLuaStateAltCID = 0xea10c4a2;
constexpr Uint32 kKWLuaCommandBinderCID = 0x2bd13fb4;
constexpr Uint32 kKWLuaScriptServerCID = 0xcbd101a9;

// Interfaces
constexpr Uint32 kKWLua5StateIID = 0xeb2810f1;
constexpr Uint32 kKWLua5IID = 0x6b2811a6;
constexpr Uint32 kKWLuaStateIID = 0xea10c4a2;
constexpr Uint32 kKWLuaCommandRegistrarIID = 0x0b90251f;
constexpr Uint32 kKWLuaCommandBinderIID = 0x2bd144df;
constexpr Uint32 kKWLuaScriptServerIID = 0x4bd10129;

// The script server service
constexpr Uint32 kKWLuaScriptServerSystemServiceID = 0x4bd10133;
constexpr Sint32 kKWLuaScriptServerPriority = -999999;

// Messages of the script server
constexpr Uint32 kMessageTypeLuaScriptStarted = 0x6ba990d8;
constexpr Uint32 kMessageTypeLuaScriptEnded = 0xcba990d3;
constexpr Uint32 kMessageTypeLuaScriptPauseChanged = 0xebaaf9be;
constexpr Uint32 kMessageTypeLuaBreakpointsChanged = 0x8bd13ee2;

// Library flags of cIKWLua5::Init; the base and thread libraries always open.
constexpr Uint32 kKWLuaLibIO = 0x02;
constexpr Uint32 kKWLuaLibString = 0x04;
constexpr Uint32 kKWLuaLibMath = 0x08;
constexpr Uint32 kKWLuaLibDebug = 0x10;
constexpr Uint32 kKWLuaLibTable = 0x20;
constexpr Uint32 kKWLuaLibTagCompat = 0x40;
constexpr Uint32 kKWLuaLibAll = 0x7e;

// Thread flags (the option letters "L", "P" and "R").
constexpr Uint32 kKWLuaThreadKept = 0x00000001;
constexpr Uint32 kKWLuaThreadParented = 0x00000010;
constexpr Uint32 kKWLuaThreadParentResumes = 0x00000100;
constexpr Uint32 kKWLuaThreadRunning = 0x10000000;

// Thread status as the registry reports it.
constexpr int kKWLuaThreadInvalid = -1;
constexpr int kKWLuaThreadDead = 0;
constexpr int kKWLuaThreadSuspended = 1;
constexpr int kKWLuaThreadActive = 2;
