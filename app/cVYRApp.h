#pragma once

#include "app/VYRDisplayModeChoice.h"
#include "app/cIVYRApp.h"
#include "app/cVYRCheatCodeManager.h"
#include "app/cVYRNewCitySettings.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/cIKWFrameWorkHook.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "framework/cPXFileWatcher.h"
#include "platform/PXPlatformNamedMutex.h"
#include "render/features/cIVYRFeatureRegistry.h"
#include "render/settings/cVYRRenderSettings.h"
#include "ui/winmgr/cIKWToolTipManager.h"
#include "util/ExceptionReporter.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <string>
#include <utility>
#include <vector>

class cIKWCOMDirector;
class cIKWGraphicSystem;
class cIKWLanguageManager;
class cIKWWinBuilder;
class cIKWWin;
struct KWWinMsg;
class cVYRWinApp;
class cVYRScriptCommandSet;
class cIKWDBSegment;
class cIVYRCity;
class cIVYRConfigRuleManager;
class cIVYRConfirmDialog;
class cKWWriteRecordRef;
class cKWDBSegmentSaveFile;
class cIVYRFileCopier;
class cPXCommandLine;
class cVYRCityInfoTokens;
class cVYRMissingModelCheck;
class cVYRTutorialRegistry;
class cVYRTextTextureCache;

// The application is a system service of the application band under this id.
constexpr Uint32 kVYRAppSysServiceID = 0x66;
constexpr Sint32 kVYRAppPriority = -2000000;
// Taken by the first instance of the game; a second one finds it held.
constexpr const char* kVYRInstanceMutexName = "Varnholt 4 Mutex";
constexpr const char* kVYRProductName = "Varnholt 4";

// The game's application object. The program's main routine owns it and hands it to the
// framework, whose hooks let it settle folders, options, logs and the services before the
// services start and start the game's background work after them; as a service of the
// application band it builds the resource database. Counting never destroys it.
class cVYRApp : public cKWSystemService,
                public cIVYRApp,
                public cIKWFrameWorkHook,
                public cIKWMessageTarget
{
public:
    cVYRApp();
    ~cVYRApp() override;
    cVYRApp(const cVYRApp&) = delete;
    cVYRApp& operator=(const cVYRApp&) = delete;

    // The service interface, the application interface, the framework-hook interface and the
    // message-target interface.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWFrameWorkHook. False from the first ends the start-up.
    bool PreFrameWorkInit() override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;
    // Runs once the services have stopped.
    bool PostFrameWorkShutdown() override;

    // cIKWMessageTarget: takes the plug-in folders' change notices.
    bool DoMessage(cIKWMessage* message) override;

    // cIKWSystemService: builds the resource database; when the game data is missing it
    // records the language for the message and ends the run.
    bool Init() override;
    bool Shutdown() override;

    // cIVYRApp
    bool GetProgramFolder(cIKWString& out) override;
    bool GetDataFolder(cIKWString& out, Sint32 language) override;
    bool GetMediaDataFolder(cIKWString& out, Sint32 language) override;
    bool GetDataPlugInFolder(cIKWString& out) override;
    bool GetMediaPlugInFolder(cIKWString& out) override;
    bool GetEditionDataFolder(cIKWString& out) override;
    bool GetUserFolder(cIKWString& out) override;
    bool GetUserPlugInFolder(cIKWString& out) override;
    bool GetRegionsFolder(cIKWString& out) override;
    bool GetMyPellFolder(cIKWString& out) override;
    bool GetAlbumsFolder(cIKWString& out) override;
    bool GetHTTPCacheFolder(cIKWString& out) override;
    bool GetTempFolder(cIKWString& out) override;
    bool GetExceptionReportsFolder(cIKWString& out) override;
    bool GetIniFilePath(cIKWString& out) override;
    bool GetTestScriptFolder(cIKWString& out) override;
    char* GetTerrainFilePathBuffer() override { return mTerrainFilePath; }
    bool GetDeveloperFlag() const override;
    cIVYRCheatCodeManager* GetCheatCodeManager() const override;
    cIVYRTokenExpander* GetTokenExpander() const override;
    void SetDeveloperFlag(bool on) override;
    cIKWLuaState* GetGameLuaState() const override;
    bool GetAdvisorScriptFolder(cIKWString& out) override { return GetDataPlugInFolder(out); }
    cVYRPreferences* GetPreferences() override;
    // Made through the class registry on first use.
    cIKWImageIO* GetImageIO() override;
    cPXCriticalSection& GetPreferencesLock() override;
    bool SavePreferences() override;
    bool HasDefaultPreferences() const override;
    void ApplyGraphicOptions(const cVYRGraphicOptions& options) override;
    void GetRecommendedGraphicOptions(cVYRGraphicOptions& options) override;
    void DrainMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs) override;
    void DrainTickMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs) override;
    bool GetPopupModalDialogsFlag() const override;
    void SetPopupModalDialogsFlag(bool enabled) override;
    void BeginModalWindow(cIKWWin* window, bool modal) override;
    void EndModalWindow(cIKWWin* window) override;
    // Without a reference; null while no game window runs modally.
    cIKWWin* GetModalWindow() const { return mpModalWindow; }
    bool NewCity(cIKWUnknown* regionalCity) override;
    bool LoadSavedCity() override;
    // The question CloseCityPrompt asks through; without one an open city is never closed on
    // a question.
    void SetConfirmDialog(cIVYRConfirmDialog* dialog);
    bool CloseCityPrompt(bool ask) override;
    bool SaveCityWithMessages(bool confirm, bool option) override;
    bool QuitGame(bool ask, bool save) override;
    bool QuitGameConfirm(bool ask) override;
    bool ExitToRegion(bool ask) override;
    bool LoadCity(const cIKWString& path, cIKWUnknown* regionalCity) override;
    bool CloseCity() override;
    bool SaveCity(const cIKWString& path, bool option) override;
    bool SaveCurrentCity(bool option) override;
    cIVYRCity* GetCity() const override;
    cIKWUnknown* GetCurrentRegionalCity() const override { return mpRegionalCity.get(); }
    cIVYRNation* GetNation() const override { return mpNation.get(); }
    cIVYRRegion* GetCurrentRegion() const override;
    cVYRRenderSettings* GetRenderSettings() override { return mpRenderSettings.get(); }
    cVYRWindowPositionStore* GetWindowPositionStore() override { return &mWindowPositions; }
    bool GetPendingLink() const override { return mbPendingLink; }
    void SetPendingLink(bool pending) override { mbPendingLink = pending; }
    cVYRNewCitySettings* GetNewCitySettings() override { return &mNewCitySettings; }
    cIVYRTutorialRegistry* GetTutorialRegistry() const override;
    cIVYRFeatureRegistry* GetFeatureSet() const override { return mpFeatureRegistry.get(); }
    Uint32 GetCurrentTutorialID() const override;
    void AddShutdownCallback(VYRShutdownCallback callback, void* context) override;
    void RemoveShutdownCallback(VYRShutdownCallback callback, void* context) override;
    void OnFocusChange(bool hasFocus) override { mbHasFocus = hasFocus; }
    bool HasFocus() const override { return mbHasFocus; }
    Sint32 GetAppState() const override { return mAppState; }

    // The game program hands over the accessor of the game class director before the framework
    // starts; the start-up makes and adopts the director through it.
    using cGameClassDirectorAccessor = cIKWCOMDirector* (*)();
    void SetGameClassDirector(cGameClassDirectorAccessor accessor)
    {
        mpGameClassDirector = accessor;
    }

    // The single-instance mutex, taken without waiting.
    bool TryLock();
    // Set when the start-up found no game data; the language to say so in.
    bool IsGameDataMissing() const { return mbGameDataMissing; }
    Uint32 GetMissingDataLanguage() const { return mMissingDataLanguage; }
    // The packed files of the data folders that could not be opened, in the order tried.
    const std::vector<cPXString>& GetDamagedDataFiles() const { return mDamagedDataFiles; }
    // The settings file that named a data folder that is not there; empty otherwise.
    const cPXString& GetDataFolderNamedBy() const { return mDataFolderNamedBy; }
    // The folder given with -UserDir when it could not be made, which ends the start-up.
    const cPXString& GetUnusableUserFolder() const { return mUnusableUserFolder; }

    // The settings file of the resource database; always true.
    bool ReadResourceConfiguration();
    // Takes the preferences from the settings file in the user folder. A file that is missing,
    // damaged, of another version or whose record has another size is left alone (all but the
    // first logged by name) and the preferences stay as they were; true when they were read.
    bool ReadSettingsFile();

protected:
    // The running program's path; the module's own unless a test says otherwise.
    virtual void _GetModulePath(cIKWString& out);
    // How long a restarted instance waits for the previous one, in seconds.
    virtual Uint32 _RestartWaitSeconds() const;
    // Gives the font service the game's font folders and, for the East Asian and Thai languages,
    // excludes the faces of the other scripts and the game's Latin faces.
    virtual void _InitFonts();
    // Made by class id and added to the framework, blended by default.
    void _CreateFontService();
    void _CreateIMEServices();
    // "FontStyle.ini" of the data folder: its "Font Aliases" reach the font service, and each of
    // its "Font Styles" becomes a font of the window builder and a word that scripts can name.
    void _InitFontStyles();
    // Colours the registered styles again once the display exists: they were made before it,
    // when no display colour could be made.
    void _ColorFontStyles();
    // The window builder's own control pictures, where the data set has them, and the colours
    // the game adds to the builder's.
    void _InitBuilderImages();
    // The graphics configuration: the rules fitted to the machine, the player's graphics
    // options applied over them, the render properties of the command line last.
    void _InitGraphicsConfiguration();
    static void RegisterFontStyle(const cPXString& name, const cPXString& value, void* context);
    // The entries of the styles registered, kept until they are coloured.
    std::vector<cPXString> mFontStyleTexts;
    // The game's folders as the file-system service gives them.
    void _TakeFileSystemFolders();
    // The developer's route of the resource database: the segments that "Resources.ini" names.
    void _AddConfiguredSegments();
    // The buttons of the terrain folder dialog (id 0x27df05be): 0x20 closes it, 0x30 lets the
    // player choose the folder, which then goes into the terrain folder buffer. False for other
    // windows and events.
    bool _OnTerrainLocationEvent(cIKWWin* window, const KWWinMsg& event);
    // Runs the chooser from the remembered folder; a confirmed choice is remembered in the
    // settings file and handed out. False when the player cancelled.
    bool _ChooseTerrainFolder(cPXString& out);

private:
    // Start-up steps
    void _SetProgramFolders();
    bool _SetUserFolder(const cPXCommandLine& commandLine);
    bool _TakeInstanceMutex(const cPXCommandLine& commandLine);
    void ReadOptions(const cPXCommandLine& commandLine);
    void _ReadDisplayOptions(const cPXCommandLine& commandLine);
    void AdoptModuleDirectors();
    // Game audio, by the -audio or -sound switch ("off" or "disabled", "on" or "enabled"); on
    // without either.
    bool IsAudioOn() const;
    void CreateServices();
    void _LoadPlugins();
    void _LoadPlugInFolder(const cPXString& folder);
    void _StartLogEarly();
    void _OpenCommandLineLog(const cPXCommandLine& commandLine);
    void _SetShutdownLog(const cPXCommandLine& commandLine);
    void _ApplyLanguageAndDisplay();
    void _ApplyLanguage(cIKWLanguageManager& languages, Uint32 language);
    // The mode the graphics system starts in: the command line's, else the settings' (the
    // default on a first start), as the display can give it.
    void _ApplyDisplayMode();
    // When the graphics could not open the game's window: tells the player what failed and ends
    // the run, false.
    bool _CheckWindowOpened();
    // Tells the player once, on standard error and in a box where one can be shown.
    void _ReportStartFailure(const char* failed, const char* advice);
    // The display went away: saves the open city and ends the process.
    [[noreturn]] void _EndOnLostDisplay();
    // The display's loss on a connection that cannot wait for the quit: the running app's end.
    static void _EndNowOnLostDisplay();
    void _WatchPlugInFolders();
    void _StartFileCopier();
    // The script command sets, registered before the command-line scripts run so that they can
    // call them; unregistered while the services still run.
    void _CreateScriptCommands();
    void _ReleaseScriptCommands();
    // Gives the script server the script of every LuaScript switch, in command-line order.
    void _RunCommandLineScripts();
    // The nation, made once the services run, and let go at the shutdown.
    void _CreateNation();
    void _ReleaseNation();
    void _CreateFeatureRegistry();
    void _ReleaseFeatureRegistry();
    // The application window, a child of the root window.
    void _CreateAppWindow();
    void _ReleaseAppWindow();
    cVYRWinApp* _AppWindow() const;
    // Hides the current screen and shows the city view, or the region screen.
    void _ShowCityScreen();
    void _ShowRegionScreen();
    // The current region read again from its folder; the current regional city becomes the
    // region's record at its tile while a city is open.
    void _RefreshRegion();
    void _DropRegionalCity();
    // Closing a city reads the region again: a regional city given before that is found anew
    // at its tile.
    cIKWUnknown* _RefindRegionalCity(cIKWUnknown* given) const;

    // The resource database
    bool _InitResourceDatabase();
    void _AddPackedFiles(const cPXString& folder);
    void _AddPlugInFolder(const cPXString& folder);
    bool _AddSegment(Uint32 classId, const cPXString& path);
    void _RegisterFactories();
    static void _OnDBSegmentsEntry(const cPXString& name, const cPXString& value, void* context);
    static void _OnDBSegmentDirectoryFilesEntry(const cPXString& name, const cPXString& value,
                                                void* context);
    static void _AddConfiguredSegment(const cIKWString& name, const cIKWString& value,
                                      void* context);
    void _OnDBSegmentsEntry(const cPXString& name, const cPXString& value);
    void _AddConfiguredSegment(const cPXString& name, const cPXString& value);
    bool _IsInsideDataFolders(const cPXString& path) const;
    void _GetLanguageName(cIKWString& out) const;

    // The settings file
    cPXString _GetSettingsFilePath() const;
    bool _ReplaceDamagedSettingsFile(const cPXString& path);

    // The city
    bool _CreateCity();
    void _InitCity(bool isNew);
    bool _ReadCityHeader(cKWDBSegmentSaveFile* segment);
    // Shuts down every city the refused save's objects hold, so their references to each other
    // are dropped with the file.
    static void _ShutDownRefusedCities(cKWDBSegmentSaveFile* segment);
    bool _WriteCityHeader(cKWWriteRecordRef& header, cKWDBSegmentSaveFile* segment);
    bool _WriteCityToFile(const cPXString& temporary, const cPXString& target, bool option);
    // The data a rebuilt city starts from, written into a save file of its own.
    bool _WriteCityToFile(const cPXString& path);
    void _RebuildObliteratedCity();
    bool _ReplaceCityFile(const cPXString& temporary, const cPXString& target);
    // Deletes the temporary files that killed saves left in the region folders.
    void _RemoveInterruptedSaves();
    void _ShutdownCity();
    void _OpenCitySegment();
    void _ReleaseCitySegment();
    bool _Quit();
    void _GetSavedCityPath(cIKWString& out);
    void _PostQuit();
    void _DrainMessages();

    bool _GetSubFolder(cIKWString& out, const char* name);
    bool _AppendLanguage(cIKWString& out, const cPXString& folder, Sint32 language) const;

    cPXPlatformNamedMutex mInstanceMutex;
    ExceptionReporter mExceptionReporter;

    cPXString mProgramFolder;
    cPXString mProgramFileName;
    cPXString mDataFolder;
    cPXString mMediaProgramFolder;
    cPXString mMediaDataFolder;
    cPXString mDataPlugInFolder;
    cPXString mMediaPlugInFolder;
    cPXString mEditionDataFolder;
    cPXString mUserFolder;

    bool mbDeveloperFlag = false;
    bool mbIMEOption = false;
    // The display mode, driver and window choice of the command line; 0 and -1 when it names
    // none.
    sVYRDisplayMode mCommandLineMode;
    Uint32 mCommandLineDriverID = 0;
    Sint32 mCommandLineWindowed = -1;
    // What the start-up finds before the log runs (the display mode taken, a missing sound
    // device), logged once it runs.
    std::vector<std::string> mStartUpNotes;
    bool mbNoSoundDevice = false;
    cKWRefPtr<cIKWGraphicSystem> mpStartGraphicSystem;
    cPXCriticalSection mPreferencesLock;
    cVYRPreferences mPreferences;
    cVYRWindowPositionStore mWindowPositions;
    bool mbDefaultPreferences = true;
    cKWRefPtr<cIVYRFileCopier> mpFileCopier;
    // The net command generator, held while the command line asks for it.
    cKWRefPtr<cIKWUnknown> mpNetCommandGenerator;
    cKWRefPtr<cIKWImageIO> mpImageIO;
    cPXFileWatcher mDataPlugInWatcher;
    cPXFileWatcher mUserPlugInWatcher;

    bool mbGameDataMissing = false;
    cGameClassDirectorAccessor mpGameClassDirector = nullptr;
    Uint32 mMissingDataLanguage = 0;
    std::vector<cPXString> mDamagedDataFiles;
    cPXString mDataFolderNamedBy;
    cPXString mUnusableUserFolder;
    std::vector<std::pair<VYRShutdownCallback, void*>> mShutdownCallbacks;

    // Resources.ini: the open groups of its DBSegments section and the switches that choose
    // between packed and loose exemplars and textures.
    std::vector<cPXString> mSegmentGroups;
    bool mbInPackedExemplars = false;
    bool mbInNonPackedExemplars = false;
    bool mbInPackedTextures = false;
    bool mbInNonPackedTextures = false;
    bool mbPackedExemplars = true;
    bool mbPackedTextures = true;

    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIKWUnknown> mpRegionalCity;
    cKWRefPtr<cIVYRNation> mpNation;
    cKWRefPtr<cIVYRFeatureRegistry> mpFeatureRegistry;
    cVYRNewCitySettings mNewCitySettings;
    cKWRefPtr<cVYRRenderSettings> mpRenderSettings;
    cKWRefPtr<cVYRCheatCodeManager> mpCheatCodeManager;
    cKWRefPtr<cVYRTextTextureCache> mpTextTextureCache;
    cKWRefPtr<cVYRTutorialRegistry> mpTutorialRegistry;
    cKWRefPtr<cVYRCityInfoTokens> mpTokens;
    cKWRefPtr<cIVYRConfigRuleManager> mpConfigRules;
    cKWRefPtr<cKWDBSegmentSaveFile> mpCitySegment;
    // The file of the obliterated city's rebuild data, open while the new city is made.
    cKWRefPtr<cKWDBSegmentSaveFile> mpRebuildSegment;
    cIVYRConfirmDialog* mpConfirmDialog = nullptr;
    bool mbQuitOnce = false;
    // Modal pop-ups are the game's way of asking the player; scripted runs switch them off. Off
    // from the start, a new city's edges were never checked, so its utilities never started.
    bool mbPopupModalDialogs = true;
    cIKWWin* mpModalWindow = nullptr;
    bool mbHasFocus = true;
    bool mbPendingLink = false;
    Sint32 mAppState = kVYRAppStateStarting;
    // The top window of the interface, made once at the start-up.
    cKWRefPtr<cIKWWin> mpAppWindow;
    // The tip balloon that follows the pointer over every screen.
    cKWRefPtr<cIKWToolTipManager> mpStartupNotice;
    cKWRefPtr<cVYRMissingModelCheck> mpMissingModelCheck;
    cKWRefPtr<cVYRScriptCommandSet> mpAutomationCommands;
    cKWRefPtr<cVYRScriptCommandSet> mpCityCommands;
    cKWRefPtr<cVYRScriptCommandSet> mpDebugCommands;
    char mTerrainFilePath[kVYRTerrainFilePathSize] = {};
};

// Gives the window builder the colours the game adds to its own: those of the generic windows'
// title bars and other bars.
void VYRAddInterfaceColors(cIKWWinBuilder& builder);
