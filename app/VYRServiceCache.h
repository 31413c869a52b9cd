#pragma once

// The game's service cache: process-wide pointers, without references, to the application, its
// preferences record and render settings, the message server, the command server and the sound
// system, filled by the application's initialisation and cleared by its shutdown; null while
// absent.

class cIKWCommandServer;
class cIKWMessageServer;
class cISndEventService;
class cIKWString;
class cIVYRApp;
class cVYRPreferences;
class cVYRRenderSettings;

cIVYRApp* VYRGetCachedApp();
cVYRPreferences* VYRGetCachedPreferences();
cVYRRenderSettings* VYRGetCachedRenderSettings();
cIKWMessageServer* VYRGetCachedMessageServer();
cIKWCommandServer* VYRGetCachedCommandServer();
cISndEventService* VYRGetCachedSoundSystem();

// The application (the framework's application object) and the services it owns.
void CacheAppServices();
// The framework's services that the game reaches most often.
void CacheSystemServices();
void VYRClearServiceCache();

// The application's folders; out is left as it was without an application. The data folder
// is the current language's; the application data folder has no language sub-folder.
void VYRGetProgramFolder(cIKWString& out);
void VYRGetDataFolder(cIKWString& out);
void VYRGetAppDataFolder(cIKWString& out);
