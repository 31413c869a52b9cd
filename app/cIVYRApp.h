#pragma once

#include "util/cIKWUnknown.h"

class cIKWImageIO;
class cIKWLuaState;
class cIKWString;
class cIKWUnknown;
class cIKWWin;
class cIVYRCheatCodeManager;
class cIVYRCity;
class cIVYRFeatureRegistry;
class cIVYRNation;
class cIVYRTokenExpander;
class cIVYRTutorialRegistry;
class cIVYRRegion;
class cPXCriticalSection;
class cVYRGraphicOptions;
class cVYRRenderSettings;
class cVYRWindowPositionStore;
class cVYRPreferences;
class cVYRNewCitySettings;

constexpr Uint32 kVYRAppIID = 0x26ce01c0;
// A language argument of the data-folder getters that asks for no language sub-folder.
constexpr Sint32 kVYRNoLanguage = -1;

// The application: its folders, its settings files and the player's preferences. Every folder
// comes with a trailing '/'.
// Called with its context when the application shuts down.
using VYRShutdownCallback = void (*)(void* context);
// The size of the terrain folder buffer, its terminating zero included.
constexpr Uint32 kVYRTerrainFilePathSize = 512;
// Where the application is in its run, as GetAppState tells it.
constexpr Sint32 kVYRAppStateStarting = 0;
constexpr Sint32 kVYRAppStateRunning = 1;
constexpr Sint32 kVYRAppStateStopping = 2;

class cIVYRApp : public cIKWUnknown
{
public:
    // The folder of the running program.
    virtual bool GetProgramFolder(cIKWString& out) = 0;
    // With a language (its number; 0 is the current one) that language's folder inside.
    virtual bool GetDataFolder(cIKWString& out, Sint32 language) = 0;
    virtual bool GetMediaDataFolder(cIKWString& out, Sint32 language) = 0;
    virtual bool GetDataPlugInFolder(cIKWString& out) = 0;
    virtual bool GetMediaPlugInFolder(cIKWString& out) = 0;
    virtual bool GetEditionDataFolder(cIKWString& out) = 0;
    virtual bool GetUserFolder(cIKWString& out) = 0;
    virtual bool GetUserPlugInFolder(cIKWString& out) = 0;
    virtual bool GetRegionsFolder(cIKWString& out) = 0;
    virtual bool GetMyPellFolder(cIKWString& out) = 0;
    virtual bool GetAlbumsFolder(cIKWString& out) = 0;
    virtual bool GetHTTPCacheFolder(cIKWString& out) = 0;
    virtual bool GetTempFolder(cIKWString& out) = 0;
    virtual bool GetExceptionReportsFolder(cIKWString& out) = 0;
    // "TestScripts" in the user folder: a script named on the command line that is not found
    // as given is looked for there.
    virtual bool GetTestScriptFolder(cIKWString& out) = 0;
    // "Varnholt 4.ini" in the program folder.
    virtual bool GetIniFilePath(cIKWString& out) = 0;
    // The folder the terrain import and export start in: at most 511 characters and a zero,
    // empty until the player chose one; null without such a buffer.
    virtual char* GetTerrainFilePathBuffer() = 0;

    // Off after construction; lets subsystems register their cheat codes and the resource
    // configuration file be read.
    virtual bool GetDeveloperFlag() const = 0;
    virtual void SetDeveloperFlag(bool on) = 0;
    // The same switch under the name the advice code knows it by.
    bool IsDebugMode() const { return GetDeveloperFlag(); }
    // The cheat-code manager, without a reference; null before the services exist.
    virtual cIVYRCheatCodeManager* GetCheatCodeManager() const = 0;

    // The script state of the advice scripts and the tutorials, without a reference; null
    // before the script server exists.
    virtual cIKWLuaState* GetGameLuaState() const = 0;
    // The folder searched for advisor scripts after the data folder.
    virtual bool GetAdvisorScriptFolder(cIKWString&) = 0;

    // The application's own record, without a reference. Threads other than the main one hold
    // the preferences lock while they use it; SavePreferences takes the lock itself, and the lock
    // may be taken again by the thread that holds it.
    virtual cVYRPreferences* GetPreferences() = 0;
    virtual cPXCriticalSection& GetPreferencesLock() = 0;
    // Writes the whole record into the settings file "Varnholt 4.cfg" in the user folder;
    // false when it could not be written, the file then being as it was.
    virtual bool SavePreferences() = 0;
    // True until the preferences were read from the settings file.
    virtual bool HasDefaultPreferences() const = 0;
    // Hands the block's choices to the graphics configuration rules and announces the change on
    // the message server. Without the rules nothing is applied.
    virtual void ApplyGraphicOptions(const cVYRGraphicOptions&) = 0;
    // Fills the block with the rules' recommended choices, screen size and colour depth; the
    // first-time byte is left as it is.
    virtual void GetRecommendedGraphicOptions(cVYRGraphicOptions&) = 0;

    // Runs the message server's queue while it holds messages, at most maxPasses times; after
    // minPasses passes it also stops once more than timeLimitMs milliseconds have gone.
    virtual void DrainMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs) = 0;
    // The same for the tick message server.
    virtual void DrainTickMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs) = 0;

    // Whether game windows may pop up modal dialogs by themselves.
    virtual bool GetPopupModalDialogsFlag() const = 0;
    virtual void SetPopupModalDialogsFlag(bool enabled) = 0;
    // A game window runs modally between the two calls; the application notes which one.
    virtual void BeginModalWindow(cIKWWin* window, bool modal) = 0;
    virtual void EndModalWindow(cIKWWin* window) = 0;

    // The open city. At most one is open: new and load close the one before. The regional city
    // (the region's record of the city) may be null. An operation whose question cannot be put
    // yet answers false and changes nothing.
    virtual bool NewCity(cIKWUnknown* regionalCity) = 0;
    // The test city "SavedCity.vyr" of the program folder.
    virtual bool LoadSavedCity() = 0;
    virtual bool CloseCityPrompt(bool ask) = 0;
    // Refused while the city is save-locked. The option keeps the stored region images.
    virtual bool SaveCityWithMessages(bool confirm, bool option) = 0;
    // A save that fails leaves the city open; true when the quit was asked for.
    virtual bool QuitGame(bool ask, bool save) = 0;
    virtual bool QuitGameConfirm(bool ask) = 0;
    virtual bool ExitToRegion(bool ask) = 0;
    // A file that cannot be opened, of a save version outside 62 to 65 or with a damaged city
    // leaves no city open and is named in the log.
    virtual bool LoadCity(const cIKWString& path, cIKWUnknown* regionalCity) = 0;
    // True when a city was open.
    virtual bool CloseCity() = 0;
    // At no moment is the file at the path missing or partial: a failed save leaves it as it was.
    virtual bool SaveCity(const cIKWString& path, bool option) = 0;
    virtual bool SaveCurrentCity(bool option) = 0;
    // Without a reference; null without an open city.
    virtual cIVYRCity* GetCity() const = 0;
    // The region's record of the open city, without a reference; may be null.
    virtual cIKWUnknown* GetCurrentRegionalCity() const = 0;
    // The nation the application made at start-up and its current region, without references;
    // null while there is none.
    virtual cIVYRNation* GetNation() const = 0;
    virtual cIVYRRegion* GetCurrentRegion() const = 0;
    // Without a reference; null while the application has none.
    virtual cIVYRTutorialRegistry* GetTutorialRegistry() const = 0;
    // The game's text-token expander, without a reference; null while the application has none.
    virtual cIVYRTokenExpander* GetTokenExpander() const = 0;
    // The picture reader and writer the application holds, without a reference; null when the
    // picture module is not there.
    virtual cIKWImageIO* GetImageIO() = 0;
    // What the next new city starts from, without a reference; null while the application has
    // none.
    virtual cVYRNewCitySettings* GetNewCitySettings() = 0;
    // The installed content packs, without a reference; null while the application has none.
    virtual cIVYRFeatureRegistry* GetFeatureSet() const = 0;
    // The id of the tutorial being played, 0xFFFFFFFF (-1) when none.
    virtual Uint32 GetCurrentTutorialID() const = 0;
    // The render properties, without a reference; never null once the start-up hook has run.
    virtual cVYRRenderSettings* GetRenderSettings() = 0;
    // Where the application's dialogs stood last, without a reference.
    virtual cVYRWindowPositionStore* GetWindowPositionStore() = 0;
    // Set while a link dialog is up; the dialog clears it when it is dismissed.
    virtual bool GetPendingLink() const = 0;
    virtual void SetPendingLink(bool pending) = 0;

    // The shutdown calls every callback in the order added, then forgets them all. Removing
    // takes out the pair that matches both.
    virtual void AddShutdownCallback(VYRShutdownCallback callback, void* context) = 0;
    virtual void RemoveShutdownCallback(VYRShutdownCallback callback, void* context) = 0;
    // The program gained (true) or lost the focus.
    virtual void OnFocusChange(bool hasFocus) = 0;
    virtual bool HasFocus() const = 0;
    // Starting until the services have started, running from then until they begin to stop.
    virtual Sint32 GetAppState() const = 0;
};
