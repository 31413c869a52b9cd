#pragma once

// Cached look-ups of framework services: each is fetched once and kept without a reference,
// and is null while its service is missing.

class cIKWLanguageManager;
class cIKWWinBuilder;
class cIKWWinMgr;

cIKWLanguageManager* KWGetCachedLanguageManager();
// The window manager service (ui/winmgr/cIKWWinMgr.h).
cIKWWinMgr* KWGetCachedWinManager();
// The window builder service (ui/builder/cIKWWinBuilder.h).
cIKWWinBuilder* KWGetCachedWindowBuilder();
