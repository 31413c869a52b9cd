/*
 * Runs the game's application object from before the framework's services exist until they are
 * shut down. PreFrameWorkInit settles the folders, options and display and creates the services,
 * this object among them; Init then registers the resource database, fonts and graphics rules, and
 * PostFrameWorkInit makes the script commands, the nation and the window. From there messages,
 * scripts and dialogs lead to the city methods, which share the open city, its save-file segment
 * and its regional record and must keep the three in step. A city is closed before another opens,
 * a save goes through a temporary file, and a quit is posted as a message so that it runs after
 * its caller has returned. Shutdown undoes the start, with the city and the windows going before
 * the services they use.
 */
#include "app/cVYRApp.h"

#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialRegistry.h"
#include "app/VYRAppMessages.h"
#include "app/VYRCityHeader.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRLogHelpers.h"
#include "app/VYRRecordFields.h"
#include "app/VYRRegistryHelpers.h"
#include "app/VYRSaveVersion.h"
#include "app/VYRServiceCache.h"
#include "app/VYRShellHelpers.h"
#include "app/VYRSystemHelpers.h"
#include "app/VYRWebServices.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRBackgroundFileCopier.h"
#include "app/cVYRCheatCodeManager.h"
#include "app/cVYRFramework.h"
#include "app/cVYRLayoutResolver.h"
#include "app/cVYRMessageServer.h"
#include "app/cVYRScreenKeepAlive.h"
#include "app/cVYRSuspendScope.h"
#include "app/cVYRTaskKeyScope.h"
#include "app/cVYRTickMessageServer.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioRUDUEventSystem.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/cIVYRCity.h"
#include "city/cVYRMissingModelCheck.h"
#include "framework/KWCrashReportTargets.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWLocationRegistry.h"
#include "framework/cIKWLogService.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLocationRegistry.h"
#include "framework/cKWLogService.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWTickMessageServer.h"
#include "framework/cPXLanguageManager.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "gameui/commands/cVYRCityCommands.h"
#include "gameui/commands/cVYRDebugCommands.h"
#include "gameui/commands/cVYRWinAutomationCommands.h"
#include "gameui/common/cVYRStartupNotice.h"
#include "gameui/panels/cVYRTokenExpander.h"
#include "gameui/panels/dialogs/cVYRRegionScreenDialogs.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/config/cIVYRConfigRuleManager.h"
#include "gfx/config/cVYRConfigRuleManager.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "platform/PXModule.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformMessageBox.h"
#include "platform/PXPlatformSoundOutput.h"
#include "region/VYRCityImages.h"
#include "region/VYRCityRegionImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRModelResource.h"
#include "render/features/cVYRFeatureRegistry.h"
#include "render/models/cIVYRBillboardResources.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/models/cVYRMaterialService.h"
#include "render/text/cVYRTextTextureCache.h"
#include "render/textures/cVYRTextureManager.h"
#include "resdb/KWExemplarKinds.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectory.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWDBSegmentPackedFile.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWRawDataResource.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWCursorFactory.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWImageFactory.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWWriteRecordRef.h"
#include "resdb/cTRHBuffer.h"
#include "resdb/cVYRLocalizedString.h"
#include "resdb/cVYRPropPlacementProperties.h"
#include "script/cIKWLua5.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaScriptServer.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/cKWIMEProxy.h"
#include "ui/ime/cKWIMEServerWin32.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWMarkupReader.h"
#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/services/KWFontStyle.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWScopedCursor.h"
#include "util/PXFields.h"
#include "util/PXFileSystem.h"
#include "util/PXFormat.h"
#include "util/PXKeyboard.h"
#include "util/PXMemory.h"
#include "util/PXNumbers.h"
#include "util/PXPath.h"
#include "util/PXSystemInfo.h"
#include "util/cPXCommandLine.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFileVersionInfo.h"
#include "util/cPXIniFile.h"
#include "util/cPXThread.h"
#include "util/cPXTimer.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/dialogs/cVYRQuestionDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// With -Restart a new instance tries for the instance mutex for up to 30 seconds, pausing 200000
// microseconds between tries, so it makes about 150 tries before it gives up.
constexpr Uint32 kRestartWaitSeconds = 30;
constexpr Uint32 kRestartPollMicroseconds = 200000;
// Size of the array that takes the comma-separated fields of -KWLog: the file name, the log groups
// and the trailing words "buffered" and "append" share these 16 places.
constexpr Uint32 kMaxLogFields = 16;
// With fewer registered segments than this, _InitResourceDatabase reports failure and Init ends
// the run as one without game data. Two segments still fail, three pass.
constexpr Uint32 kMinimumSegments = 3;
// The size a first start asks for.
constexpr Uint32 kDefaultScreenWidth = 1024;
constexpr Uint32 kDefaultScreenHeight = 768;
// The group of the interface's pictures.
constexpr Uint32 kVYRInterfaceImageGroup = 0x46a006b0;
// The application-level messages the application takes while it runs.
constexpr Uint32 kApplicationMessages[] = {kVYRMessageUnhandledException,
                                           kVYRMessageCityObliterationSceneEnded};

// Entries of the "DBSegments" section are stored in the location registry under this scheme, and
// _AddConfiguredSegments walks the registry by the same scheme. Both sides must use the same
// string, or the configured segments are not found.
constexpr const char* kLocationSchemeSegments = "CN_PDBS";
constexpr const char* kLocationSchemeDirectoryFiles = "CN_DBSDF";
// Replaced in the paths of Resources.ini by the data folder and, for a second candidate, by the
// media data folder. The rest of the path is appended as it stands, so the folders must bring
// their own trailing separator.
constexpr const char* kDataDirectoryPlaceholder = "%DataDirectory%";
constexpr const char* kLanguagePlaceholder = "%Language%";
// The language name used for a path when there is no language manager to ask.
constexpr const char* kDefaultLanguageName = "English";

// The preferences' record in the settings file.
const cKWPersistResourceKey kPreferencesKey{0xa9dd6e06, 0x49dd6e08, 1};

// The resource factories of the game's own resource types, in the order they are registered.
struct sFactoryEntry
{
    Uint32 factoryClassId;
    Uint32 type;
};
// The effects' resources; the effects module brings their factory.
constexpr Uint32 kVYREffectsResourceFactoryCID = 0xea5118b5;
constexpr Uint32 kVYREffectsResourceType = 0xea5118b0;
// _RegisterFactories hands each pair to the resource manager. One factory class may serve several
// types, as the texture image factory does here for two, so a new type needs a row of its own even
// when its factory is already listed.
constexpr sFactoryEntry kFactories[] = {
    {kKWRawDataResourceFactoryCID, kKWRawDataResourceType},
    {kKWTextResourceFactoryCID, kKWTextResourceType},
    {kKWCursorFactoryCID, kKWCursorResourceType},
    // Pictures named by key, read through the picture library.
    {kKWImageIOCID, kKWImageResourceType},
    {kVYRTextureImageFactoryCID, kVYRTextureResourceType},
    {kVYRTextureImageFactoryCID, kVYRTextureImageAltType},
    {kVYRBillboardResourceFactoryID, kVYRBillboardDescriptionType},
    {kVYRBillboardResourceFactoryID, kVYRBillboardLayerType},
    {kVYRModelResourceFactoryID, kVYRModelResourceType},
    {kKWExemplarFactoryCID, kKWExemplarType},
    {kKWCohortFactoryCID, kKWCohortType},
    {kVYRPropPlacementPropertiesFactoryCID, kVYRPropPlacementPropertiesType},
    {kVYRPathInfoFactoryCID, kVYRPathInfoResourceType},
    {kVYREffectsResourceFactoryCID, kVYREffectsResourceType},
};

// The game writes only inside the user folder: a missing plug-in folder of the data folder is
// left missing (making it would make a missing data folder too), the user's is made.
bool _HasPlugInFolder(const cPXString& folder, const cPXString& userPlugIns)
{
    // The result means that the folder exists now, either because it did before or because it was
    // just made. A caller can go on to search or watch it without asking again.
    if (PXDirectoryExists(folder))
        return true;
    // With no user folder both strings may be empty and would compare equal, so the empty case is
    // ruled out before the comparison, and creation is tried for the user's own folder alone.
    return !userPlugIns.IsEmpty() && folder == userPlugIns && PXCreateDirectoryTree(folder);
}

// Whether a script that runs on while the game quits asks for this, which is refused, and the
// script stops at its next line; said once a quit, as a loop may ask again and again.
bool _RefusedWhileQuitting(const char* what)
{
    // All three must hold for a refusal: there is a framework, it is quitting, and a script is
    // running. The same request made by the game itself during a quit, such as the quit's own
    // save, passes.
    const cKWFrameWork* frameWork = KWFrameWork();
    if (!frameWork || !frameWork->IsQuitting() || !KWLuaScriptIsRunning())
        return false;
    // Holds the framework that was last warned about instead of a plain flag, so another framework
    // in the same process gets its own warning. Later calls under the same one log nothing but
    // still refuse and still stop the script.
    static const cKWFrameWork* told = nullptr;
    if (told != frameWork)
        KWLogWarning("Warning: %s\n", what);
    told = frameWork;
    KWLuaStopScriptForQuit();
    return true;
}

bool _HasControlCharacter(const cPXString& text)
{
    // The cast matters where char is signed: a byte such as 0xC3 of a UTF-8 name would otherwise
    // be negative, compare below 0x20 and make an accented folder name look like one with control
    // characters.
    for (const char* at = text.ToChar(); *at; ++at)
        if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F)
            return true;
    return false;
}

// "Games" becomes "Games/" and "Games/" stays as it is. An empty folder stays empty, since a lone
// "/" would name the root of the file system.
cPXString _WithSeparator(const cPXString& folder)
{
    cPXString out(folder);
    if (!out.IsEmpty() && !PXIsPathSeparator(out[out.Strlen() - 1]))
        out.Append('/');
    return out;
}

// Writes the result even when the folder is empty, so the caller's string holds no old value; the
// return value tells whether the folder is known.
bool _CopyFolder(const cPXString& folder, cIKWString& out)
{
    out.Copy(folder);
    return !folder.IsEmpty();
}

// Takes the value by copy because it trims and lower-cases it: " Off " counts as disabled. A word
// outside the four, and an empty value too, leaves the plug-in on.
bool _IsDisabledValue(cPXString value)
{
    value.Trim();
    value.MakeLower();
    return value.IsEqual("0") || value.IsEqual("false") || value.IsEqual("no") ||
           value.IsEqual("off");
}

// Whether any section of a plug-in's settings file says "Enabled" with a value that means no.
bool _IsPlugInSwitchedOff(const cPXString& settingsPath)
{
    // The section callback captures nothing, so the settings and the result travel to it through
    // its context pointer in this one object.
    struct sSearch
    {
        cPXIniFile settings;
        bool off = false;
    } search;
    search.settings.SetPath(settingsPath);
    search.settings.ForEachSection(
        [](const cPXString& section, cPXString& value, void* context)
        {
            // The same settings object that is being walked answers for the value of the section
            // at hand. One section that says no is enough: a later section with "Enabled" set to
            // yes does not set the flag back.
            auto* found = static_cast<sSearch*>(context);
            if (found->settings.GetValue(section, cPXString("Enabled"), value) &&
                _IsDisabledValue(value))
                found->off = true;
        },
        &search);
    return search.off;
}

void _LogRegistered(cIKWDBSegment* segment, Uint32 classId)
{
    cPXString path;
    segment->GetPath(path);
    KWLogInfo("cVYRApp::_AddSegment : Registered the segment \"%s\" (%08x)\n", path.ToChar(),
              classId);
}

cKWPersistResourceManagerPtr _ResourceManager()
{
    return cKWPersistResourceManagerPtr();
}

// Each pass asks for as many messages as were queued when it began, so those posted meanwhile wait
// for the next pass. With 100, 500 and 5000 ms, the first 100 passes run whatever the clock says,
// from the next on more than 5000 ms ends the loop, and pass 500 is the last. An empty queue ends
// it at once.
void _DrainQueue(cIKWMessageServer* server, Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs)
{
    if (!server)
        return;
    cPXTimer stopwatch(cPXTimer::kMilliseconds);
    stopwatch.Start();
    for (Uint32 pass = 0; pass < maxPasses && server->GetQueueLength() > 0; ++pass)
    {
        if (pass >= minPasses && stopwatch.GetElapsedTime() > timeLimitMs)
            break;
        server->ProcessQueue(server->GetQueueLength());
    }
}

// A segment over the settings file, not yet open. Start-up reads the file before the resource
// database's classes are registered, so the segment is made directly.
cKWRefPtr<cKWDBSegmentPackedFile> _SettingsSegment(const cPXString& path)
{
    // An empty result stands for a segment that could not be set up, and the callers test for it
    // before opening. The caller also chooses whether to open for reading or for writing.
    cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
    if (!segment->InitDefault() || !segment->SetPath(path))
        return {};
    return segment;
}

// The segment keeps the file as it was after its last good flush when a write fails part-way.
bool _StorePreferences(const cPXString& path, const cVYRPreferences& preferences)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment = _SettingsSegment(path);
    if (!segment || !segment->Open(true, true))
        return false;
    const bool written =
        segment->WriteRecord(kPreferencesKey, preferences.GetBytes(), cVYRPreferences::kSize);
    // Close stands first so that the segment is closed even when the record could not be written.
    // Both must succeed, since the write counts only once the file is closed well.
    return segment->Close() && written;
}

// Two frames, so that what the screen showed last is drawn before the city goes.
void _UpdateGraphicsTwice()
{
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
    {
        system->Update();
        system->Update();
    }
}

// The app whose city a lost display saves.
cVYRApp* gLostDisplayApp = nullptr;

} // namespace

// Construction makes no service and opens no file: there may be no framework yet. It builds the
// tutorial registry and the token expander, which this object owns; the rest waits for
// PreFrameWorkInit.
cVYRApp::cVYRApp()
    : cKWSystemService(kVYRAppSysServiceID, kVYRAppPriority), mInstanceMutex(kVYRInstanceMutexName),
      mpTutorialRegistry(new cVYRTutorialRegistry()), mpTokens(new cVYRCityInfoTokens())
{
    mpTokens->Init();
    // The text resources live below the application and find the expander through this slot.
    VYRSetTokenExpander(mpTokens.get());
}

cVYRApp::~cVYRApp()
{
    // The constructor put a plain pointer into a global slot, which must not outlive the expander.
    // It is cleared only while it still points at this object's expander, so a slot that another
    // application has taken since is left alone. The lost-display handler below follows the same
    // rule.
    if (VYRGetTokenExpander() == mpTokens.get())
        VYRSetTokenExpander(nullptr);
    KWRemoveCrashReportTarget(static_cast<cIKWMessageTarget*>(this));
    if (gLostDisplayApp == this)
    {
        PXSetDisplayLostHandler(nullptr);
        gLostDisplayApp = nullptr;
    }
}

// cIKWUnknown

bool cVYRApp::QueryInterface(Uint32 iid, void** out)
{
    // The class has several interface bases, and each cast picks the part of the object that
    // belongs to the interface asked for. Returning plain "this" through the void pointer would
    // give the caller the wrong function table. Other ids go to the base class, which then answers
    // for the reference too.
    if (iid == kVYRAppIID)
        *out = static_cast<cIVYRApp*>(this);
    else if (iid == kKWFrameWorkHookIID)
        *out = static_cast<cIKWFrameWorkHook*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cVYRApp::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

// Reaching zero destroys nothing. A Release at zero returns early, so the unsigned count is not
// taken below zero, where it would wrap to a huge number.
Uint32 cVYRApp::Release()
{
    // The main routine owns the application: counting only tells how many hold it.
    if (mRefCount == 0)
        return 0;
    return PXAtomicAdd(&mRefCount, -1);
}

bool cVYRApp::TryLock()
{
    return mInstanceMutex.TryLock();
}

// Before the services start

bool cVYRApp::PreFrameWorkInit()
{
    // The steps depend on each other: the settings file and the crash reports lie in the user
    // folder, the class directors must stand before services are asked for by class id, and the
    // plug-in folders come from the file system service. A false result stops the start, and no
    // service has been made by then.
    cKWFrameWork* frameWork = KWFrameWork();
    if (!frameWork)
        return false;
    // Stands in when the framework has no command line, so the option reading below needs no null
    // test and finds no switch set.
    const cPXCommandLine noArguments;
    const cPXCommandLine* given = frameWork->GetCommandLine();
    const cPXCommandLine& commandLine = given ? *given : noArguments;

    VYRSetFPUSinglePrecision();
    VYRSetErrorMode();
    gLostDisplayApp = this;
    // The handler is a static function called without a context, so it finds the application
    // through gLostDisplayApp, which is why that pointer is set first.
    PXSetDisplayLostHandler(&cVYRApp::_EndNowOnLostDisplay);
    if (!mpRenderSettings)
        mpRenderSettings = cVYRRenderSettings::New();

    cPXString value;
    // "none" and "logging" are matched in any letter case. Any other value, an empty one included,
    // asks for the full level; without the switch the framework keeps its own.
    if (commandLine.GetOptionValue("DebugLevel", value, true))
    {
        value.MakeLower();
        frameWork->SetDebugLevel(value.IsEqual("none")      ? kKWDebugLevelNone
                                 : value.IsEqual("logging") ? kKWDebugLevelLogging
                                                            : kKWDebugLevelFull);
    }

    _SetProgramFolders();
    if (!_SetUserFolder(commandLine))
        return false;

    // The report folder lies in the user folder, which _SetUserFolder has just settled. Installing
    // the reporter here means that faults in all the steps below already reach it.
    cPXString reportFolder;
    GetExceptionReportsFolder(reportFolder);
    mExceptionReporter.SetReportFolder(reportFolder);
    KWAddCrashReportTarget(mExceptionReporter, static_cast<cIKWMessageTarget*>(this),
                           kVYRMessageUnhandledException);
    if (!mExceptionReporter.InstallHandling())
        KWLogWarning("Warning: cVYRApp::PreFrameWorkInit : The crash reporter could not be "
                     "installed\n");

    // The result is not needed: without a readable file mPreferences keeps its defaults and
    // mbDefaultPreferences tells so later. The display choice at the end of this method reads
    // these preferences.
    ReadSettingsFile();
    ReadOptions(commandLine);
    // Without a display nothing can start: said before any service is made to fail.
    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> listed;
    if (!VYRReadDisplayModes(desktop, listed))
    {
        _ReportStartFailure("there is no display to open its window on",
                            "Start it from a desktop session, or set DISPLAY to a running X "
                            "server.");
        return false;
    }

    // Taken before any service is made, so a second instance ends without having touched the log,
    // the plug-ins or the display mode.
    if (!_TakeInstanceMutex(commandLine))
        return false;

    // CreateServices asks the class registry for several services and leaves the audio event
    // service out when no sound device was found. Both the classes and that finding come from this
    // call.
    AdoptModuleDirectors();
    CreateServices();
    _TakeFileSystemFolders();
    // The log service takes what is said before the services start, and the -KWLog file opens
    // before the plug-ins load, so that what their loading reports reaches the file too.
    _StartLogEarly();
    _OpenCommandLineLog(commandLine);
    _LoadPlugins();
    _SetShutdownLog(commandLine);
    _ApplyLanguageAndDisplay();
    return true;
}

void cVYRApp::_GetModulePath(cIKWString& out)
{
    cPXFileVersionInfo versionInfo;
    versionInfo.GetModulePath(out);
}

Uint32 cVYRApp::_RestartWaitSeconds() const
{
    return kRestartWaitSeconds;
}

void cVYRApp::_SetProgramFolders()
{
    // A first estimate made from the place of the program file alone. Once the file system service
    // exists, _TakeFileSystemFolders asks it for the program and data folders again.
    cPXString modulePath;
    _GetModulePath(modulePath);
    PXGetPathDirectory(modulePath, mProgramFolder);
    PXGetPathFileName(modulePath, mProgramFileName, false);

    // The data sits in the folder above the program's.
    char pieces[2][kPXPathPieceSize];
    // The count goes in as the number of components wanted and comes back as the number found.
    // With fewer than two there is no folder above the program's, and the data folder falls back
    // to the program's own.
    Sint32 count = 2;
    if (PXGetTrailingPathComponents(mProgramFolder.ToChar(), pieces, count) && count == 2)
        mDataFolder.FromChar(pieces[1]);
    else
        mDataFolder = mProgramFolder;
}

bool cVYRApp::_SetUserFolder(const cPXCommandLine& commandLine)
{
    cPXString userDir;
    // Three places are tried in turn: the folder named by -UserDir, the user's documents folder,
    // and a folder beside the game data. An unusable -UserDir stops the start, while the other two
    // fall through to the next. A switch with an empty value counts as not given.
    if (commandLine.GetOptionValue("UserDir", userDir, true) && !userDir.IsEmpty())
    {
        // A name of blanks would make a folder of blanks where the game was started, unseen.
        cPXString name(userDir);
        // The trimmed copy serves the test alone: the folder is made from the text as given, so a
        // name with blanks inside or around a real word is kept unchanged.
        name.Trim();
        if (name.IsEmpty() || _HasControlCharacter(userDir))
        {
            // Kept beside the log entry so that the failed name is still known once this method
            // has ended the start.
            mUnusableUserFolder = userDir;
            KWLogError("Error: cVYRApp::_SetUserFolder : The user folder \"%s\" given with "
                       "-UserDir has no usable name\n",
                       userDir.ToChar());
            return false;
        }
        mUserFolder = _WithSeparator(userDir);
        if (PXDirectoryExists(mUserFolder) || PXCreateDirectoryTree(mUserFolder))
            return true;
        // The player asked for this folder: writing elsewhere would go unnoticed.
        mUnusableUserFolder = mUserFolder;
        KWLogError("Error: cVYRApp::_SetUserFolder : Cannot create the user folder \"%s\" given "
                   "with -UserDir\n",
                   mUserFolder.ToChar());
        return false;
    }
    VYRGetUserDocumentsFolder(mUserFolder, true);
    if (!mUserFolder.IsEmpty())
        return true;
    // The last resort is a product folder in the data folder and, if that cannot be made, the data
    // folder itself. This branch therefore does not fail; whether the place can be written shows
    // when something is saved.
    mUserFolder = mDataFolder;
    mUserFolder.Append(kVYRProductName);
    mUserFolder.Append('/');
    if (!PXDirectoryExists(mUserFolder) && !PXCreateDirectoryTree(mUserFolder))
        mUserFolder = mDataFolder;
    return true;
}

void cVYRApp::ReadOptions(const cPXCommandLine& commandLine)
{
    cPXString value;
    // Without the switch, or with an empty value, the process affinity is left as the system set
    // it.
    if (commandLine.GetOptionValue("CPUCount", value, true) && !value.IsEmpty())
        VYRSetProcessAffinity(static_cast<Sint32>(PXStrToUint32(value.ToChar())));
    // The developers' mode: the folders of "Sys/Resources.ini" and the developer windows' data.
    if (commandLine.HasOption("Developer"))
        SetDeveloperFlag(true);
    // Typing through the system's input method; the services are made with the others.
    mbIMEOption = commandLine.HasOption("IME");
    _ReadDisplayOptions(commandLine);
}

void cVYRApp::_ReadDisplayOptions(const cPXCommandLine& commandLine)
{
    // The resolution is a switch named by its size and depth, as "-1280x1024x32".
    for (Uint32 i = 0; i < commandLine.GetArgumentCount(); ++i)
    {
        const char* argument = commandLine.GetArgument(i).ToChar();
        // A switch may start with any of three characters. Words without one, such as the values
        // of other options, are passed over, so a bare 800x600x32 does not set the mode.
        if (!argument || (argument[0] != '-' && argument[0] != '/' && argument[0] != '\\'))
            continue;
        // The trailing %c catches leftovers: "-1280x1024x32" converts three items and is taken,
        // "-1280x1024x32b" converts four and "-1280x1024" two, and both are passed over. The digit
        // test is needed because %u also accepts blanks and a sign before the number. If several
        // sizes are given, the last one stands.
        unsigned width = 0, height = 0, depth = 0;
        char rest = 0;
        if (std::sscanf(argument + 1, "%ux%ux%u%c", &width, &height, &depth, &rest) == 3 &&
            std::isdigit(static_cast<unsigned char>(argument[1])))
            mCommandLineMode = {width, height, depth, false};
    }
    constexpr std::pair<const char*, Uint32> kDrivers[] = {{"opengl", kKWGDriverOpenGLID},
                                                           {"soft", kKWGDriverSoftwareID},
                                                           {"dx", kKWGDriverDirectXID},
                                                           {"directx", kKWGDriverDirectXID}};
    // The loop runs to the end of the table, so with several driver switches the later row wins:
    // -opengl together with -soft gives the software driver, wherever they stand on the command
    // line.
    for (const auto& [name, id] : kDrivers)
        if (commandLine.HasOption(name))
            mCommandLineDriverID = id;
    // _ApplyDisplayMode opens a window for the value 1. Given both switches, the second test
    // overwrites the first and the game asks for the full screen.
    if (commandLine.HasOption("Windowed"))
        mCommandLineWindowed = 1;
    if (commandLine.HasOption("FullScreen"))
        mCommandLineWindowed = 0;
}

bool cVYRApp::_TakeInstanceMutex(const cPXCommandLine& commandLine)
{
    // The lock is tried first even when several instances are allowed, so that the first of them
    // still holds the mutex and a later plain start notices it.
    if (TryLock() || commandLine.HasOption("AllowMultipleInstances"))
        return true;
    // A restarted game may start while the old one is still closing. It waits for the mutex
    // instead of ending at once, and gives up with the error below when the time is over.
    if (commandLine.HasOption("Restart"))
    {
        cPXTimer stopwatch(cPXTimer::kSeconds);
        stopwatch.Start();
        while (stopwatch.GetElapsedTime() < _RestartWaitSeconds())
        {
            if (TryLock())
                return true;
            PXSleepMicroseconds(kRestartPollMicroseconds, false);
        }
    }
    KWLogError("Error: cVYRApp::PreFrameWorkInit : Another instance of %s is running; this one "
               "ends (-AllowMultipleInstances lets both run)\n",
               kVYRProductName);
    return false;
}

void cVYRApp::AdoptModuleDirectors()
{
    // The game class director adopts the other modules' directors as it is made, so it is made
    // here, once the framework has its object factory.
    cIKWCOMDirector* game = mpGameClassDirector ? mpGameClassDirector() : nullptr;
    // The start goes on without the director: the error tells why the classes it would have
    // brought are missing when they are asked for later.
    if (!game)
    {
        KWLogError("Error: cVYRApp::AdoptModuleDirectors : There is no game class director\n");
        return;
    }
    KWGetCOMDirector()->AddDirector(game);
    // A director whose start fails stays added and the failure is logged; the classes it cannot
    // give show up one by one where they are needed.
    if (!game->OnStart(KWGetCOM()))
        KWLogError("Error: cVYRApp::AdoptModuleDirectors : The game class director did not "
                   "start (%08x)\n",
                   game->GetDirectorID());
    // Without a sound device the game plays silent, as with audio off, and says so once.
    if (IsAudioOn() && !PXSoundOutputAvailable())
    {
        // The note waits in mStartUpNotes because no log service exists yet;
        // _InitGraphicsConfiguration writes it out. The flag itself is read right after this, and
        // by CreateServices to leave out the audio event service.
        mbNoSoundDevice = true;
        mStartUpNotes.push_back("Warning: cVYRApp::AdoptModuleDirectors : No sound device could "
                                "be opened; the game plays silent\n");
    }
    if (IsAudioOn() && !mbNoSoundDevice)
    {
        cVYRAudioCOMDirector* audio = GetAudioModuleDirector();
        KWGetCOMDirector()->AddDirector(audio);
        audio->OnStart(KWGetCOM());
    }
}

bool cVYRApp::IsAudioOn() const
{
    cKWFrameWork* frameWork = KWFrameWork();
    const cPXCommandLine* commandLine = frameWork ? frameWork->GetCommandLine() : nullptr;
    cPXString value;
    // "audio" is asked before "sound", and the first value that is a known word decides. With
    // "audio" set to an unknown word and "sound" set to off, the first is passed over and the
    // audio is off. Without a known word it is on.
    for (const char* name : {"audio", "sound"})
        if (commandLine && commandLine->GetOptionValue(name, value, true))
        {
            value.MakeLower();
            if (value.IsEqual("off") || value.IsEqual("disabled"))
                return false;
            if (value.IsEqual("on") || value.IsEqual("enabled"))
                return true;
        }
    return true;
}

void cVYRApp::CreateServices()
{
    // Every service is made and added here, but not started, apart from the few whose comments say
    // so. The classes must already be known to the object factory, and mProgramFolder must be set
    // for the file system service.
    cKWFrameWork* frameWork = KWFrameWork();
    cIKWCOM* com = KWGetCOM();
    // The message servers come from the class registry where it has them.
    const auto fromRegistry = [com](Uint32 classId, auto makePlain) -> cKWRefPtr<cIKWSystemService>
    {
        // GetClassObject hands over a reference through the void pointer, and Attach takes it as
        // it is. A class the registry lacks is made directly, so the game still gets the service.
        void* raw = nullptr;
        cKWRefPtr<cIKWSystemService> service;
        if (com && com->GetClassObject(classId, kKWSystemServiceIID, &raw))
            service.Attach(static_cast<cIKWSystemService*>(raw));
        else
            service = makePlain();
        return service;
    };
    // Held by a member as well as by the services, since GetCheatCodeManager hands it out. An
    // existing one is used again.
    if (!mpCheatCodeManager)
        mpCheatCodeManager = new cVYRCheatCodeManager();
    // The whole list is constructed before the first service is added, so a constructor in it
    // cannot find another service of the list. They are added in this order. The casts are needed
    // where a class has several bases, as this object has.
    const cKWRefPtr<cIKWSystemService> services[] = {
        new cKWLogService(),
        new cKWFileSystemService(mProgramFolder),
        // The guarded framework's servers are made directly: they have no class id.
        VYRIsGuardedFrameWork()
            ? cKWRefPtr<cIKWSystemService>(new cVYRMessageServer())
            : fromRegistry(kKWMessageServerCID, [] { return new cKWMessageServer(); }),
        VYRIsGuardedFrameWork()
            ? cKWRefPtr<cIKWSystemService>(new cVYRTickMessageServer())
            : fromRegistry(kKWTickMessageServerCID, [] { return new cKWTickMessageServer(); }),
        new cKWCommandServer(),
        new cKWCallbackServer(),
        new cKWLocationRegistry(),
        new cKWLuaExtensionRegistry(),
        new cPXLanguageManager(),
        fromRegistry(kKWLuaScriptServerCID, [] { return new cKWLuaScriptServer(); }),
        new cVYRAnimationTickManager(),
        static_cast<cKWSystemService*>(mpCheatCodeManager.get()),
        fromRegistry(kVYRTextureManagerCID, [] { return new cVYRTextureManager(); }),
        fromRegistry(kVYRMaterialServiceCID, [] { return new cVYRMaterialService(); }),
        mbNoSoundDevice ? nullptr : static_cast<cIKWSystemService*>(new cVYRAudioRUDUEventSystem()),
        static_cast<cKWSystemService*>(this),
    };
    for (const auto& service : services)
    {
        // The audio event service is null when there is no sound device.
        if (!service)
            continue;
        // A service that cannot be added is named in the log and the others still follow; the code
        // that needs it finds it missing later.
        if (!frameWork->AddSystemService(service.get()))
            KWLogError("Error: cVYRApp::CreateServices : Failed to add the service %08x\n",
                       service->GetServiceID());
    }
    // The text texture cache starts at once; its Init adds it to the services and the frame.
    if (!mpTextTextureCache)
    {
        // The member keeps the cache until Shutdown, which ends it by hand.
        mpTextTextureCache = new cVYRTextTextureCache();
        mpTextTextureCache->Init();
    }
    // The time of day comes from the class registry; its Init adds it to the services and ticks.
    void* clock = nullptr;
    if (com && com->GetClassObject(kVYR24HourClockCID, kKWSystemServiceIID, &clock))
    {
        // A local reference is enough here: once Init has added the clock, the framework's service
        // list is what holds it.
        cKWRefPtr<cIKWSystemService> held;
        held.Attach(static_cast<cIKWSystemService*>(clock));
        held->Init();
    }
    if (mbIMEOption)
        _CreateIMEServices();
    VYRCreateNetManager(frameWork, com);
    VYRCreateInternetService(frameWork);
    // Lies below the user folder, so _SetUserFolder must have run. The folder is only named here,
    // not made.
    cPXString httpCache;
    GetHTTPCacheFolder(httpCache);
    VYRCreateWWWSystem(frameWork, com, httpCache);
    _CreateFontService();
    // Layouts take the texts and images they name from the game's resource database.
    cKWRefPtr<cIKWWinLayoutService> layouts;
    if (GetWindowLayoutService(layouts))
    {
        const cKWRefPtr<cVYRLayoutResolver> resolver(new cVYRLayoutResolver());
        layouts->SetResourceSource(resolver.get());
    }
}

void cVYRApp::_CreateIMEServices()
{
    cKWFrameWork* frameWork = KWFrameWork();
    cIKWCOM* com = KWGetCOM();
    if (!frameWork)
        return;
    // Asks the class registry first, makes the object directly when the registry has none or gives
    // null, and then asks the object for its service interface. The result is null if that last
    // step fails, which the loop below reports.
    const auto make = [com](Uint32 classId, Uint32 iid, auto makePlain)
    {
        cKWRefPtr<cIKWUnknown> object;
        if (!com || !com->GetClassObject(classId, iid, object.AsPPVoid()) || !object)
            object = makePlain();
        cKWRefPtr<cIKWSystemService> service;
        if (object)
            object->QueryInterface(kKWSystemServiceIID, service.AsPPVoid());
        return service;
    };
    // The server first: the proxy finds it when it starts.
    const cKWRefPtr<cIKWSystemService> services[] = {
        make(kKWIMEServerWin32ClassID, kKWIMEServerIID,
             [] { return static_cast<cIKWIMEServer*>(new cKWIMEServerWin32()); }),
        make(kKWIMEProxyClassID, kKWIMEProxyIID,
             [] { return static_cast<cIKWIMEProxy*>(new cKWIMEProxy()); }),
    };
    for (const auto& service : services)
        if (!service || !frameWork->AddSystemService(service.get()))
            KWLogError("Error: cVYRApp::_CreateIMEServices : Failed to add an input-method "
                       "service\n");
}

void cVYRApp::_TakeFileSystemFolders()
{
    // Replaces the folders derived from the program's path by those the file system service gives,
    // which may come from the folder settings file. It must run before _LoadPlugins and before the
    // resource database reads mDataFolder.
    if (cIKWFileSystemService* fileSystem = KWGetCachedFileSystemService())
    {
        fileSystem->GetProgramDirectory(mProgramFolder);
        fileSystem->GetMediaProgramDirectory(mMediaProgramFolder);
        fileSystem->GetDataDirectory(mDataFolder);
        fileSystem->GetMediaDataDirectory(mMediaDataFolder);
    }
    // Asked before the plug-in folder in it is made. The default data folder holds the
    // program's own, so one that is not there was named by the folder settings beside it.
    if (!mDataFolder.IsEmpty() && !PXDirectoryExists(mDataFolder))
    {
        mDataFolderNamedBy = mProgramFolder;
        mDataFolderNamedBy.Append(kKWFolderSettingsFileName);
    }
    // The three folders below are filled only while empty, so one that is already set stays. The
    // names are appended directly: "/games/data/" gives "/games/data/Plugins/", which holds
    // because the data folder ends in a separator.
    if (mDataPlugInFolder.IsEmpty() && !mDataFolder.IsEmpty())
    {
        mDataPlugInFolder = mDataFolder;
        mDataPlugInFolder.Append("Plugins/");
    }
    if (mMediaPlugInFolder.IsEmpty() && !mMediaDataFolder.IsEmpty())
    {
        mMediaPlugInFolder = mMediaDataFolder;
        mMediaPlugInFolder.Append("Plugins/");
    }
    if (mEditionDataFolder.IsEmpty() && !mDataFolder.IsEmpty())
    {
        mEditionDataFolder = mDataFolder;
        mEditionDataFolder.Append("Sku_Data/");
    }
}

void cVYRApp::_LoadPlugins()
{
    // The data folder's plug-ins load before the user's. The user's path is merely composed, so it
    // may name a folder that does not exist yet.
    _LoadPlugInFolder(mDataPlugInFolder);
    cPXString userPlugIns;
    if (GetUserPlugInFolder(userPlugIns))
        _LoadPlugInFolder(userPlugIns);
}

void cVYRApp::_LoadPlugInFolder(const cPXString& folder)
{
    cIKWCOM* com = KWGetCOM();
    if (!com || folder.IsEmpty())
        return;
    for (const std::string& library : PXModuleListFolder(folder.ToChar()))
    {
        // A plug-in may come with "<name>.ini" beside it that switches it off.
        cPXString settingsPath(library.c_str(), static_cast<Sint32>(library.size() - 3));
        // The library's last three characters, its extension, were left out above: "Roads.so"
        // gives "Roads.ini". This relies on the listing returning names that end in an extension
        // of that length.
        settingsPath.Append(".ini");
        // A plug-in without a settings file beside it loads. The switch is read here, before the
        // library is added, because its own code must not run when it is switched off.
        if (PXFileExists(settingsPath) && _IsPlugInSwitchedOff(settingsPath))
        {
            KWLogInfo("cVYRApp::_LoadPlugins : \"%s\" is switched off\n", library.c_str());
            continue;
        }
        com->AddLibrary(cPXString(library.c_str()));
    }
}

void cVYRApp::_StartLogEarly()
{
    // Its start only makes it the log's receiver; the services' start repeats it harmlessly.
    cKWRefPtr<cIKWSystemService> log;
    // Asked for by its general service interface, since all that is wanted is its Init.
    if (KWGetSystemService(kKWLogSysServiceID, kKWSystemServiceIID, log))
        log->Init();
}

void cVYRApp::_OpenCommandLineLog(const cPXCommandLine& commandLine)
{
    cPXString value;
    if (!commandLine.GetOptionValue("KWLog", value, true))
        return;
    // The value "game.log,net,render,buffered,append" opens game.log for the groups "net, render"
    // and appends to it. The words are taken off the end, "append" first and then "buffered", so
    // they are recognised in that order; anywhere else they count as group names.
    cPXString fields[kMaxLogFields];
    Uint32 count = kMaxLogFields;
    PXSplitQuotedFields(value.ToChar(), value.Strlen(), ',', fields, count);
    if (count == 0 || fields[0].IsEmpty())
        return;
    bool append = false;
    // The count must exceed one, so that a log file that is itself called "append" keeps its name.
    // The first field is the file whatever it says.
    if (count > 1 && fields[count - 1].IsEqual("append"))
    {
        append = true;
        --count;
    }
    // Accepted and dropped, so that it is not taken for a log group.
    if (count > 1 && fields[count - 1].IsEqual("buffered"))
        --count;
    cPXString groups;
    for (Uint32 i = 1; i < count; ++i)
    {
        if (i > 1)
            groups.Append(", ");
        groups.Append(fields[i]);
    }
    if (!VYRCreateLogBackEnd(fields[0], groups, append))
        KWLogError("Error: cVYRApp::PreFrameWorkInit : Cannot open the log \"%s\"\n",
                   fields[0].ToChar());
}

void cVYRApp::_SetShutdownLog(const cPXCommandLine& commandLine)
{
    cPXString value;
    if (!commandLine.GetOptionValue("KWShutdownLog", value, true))
        return;
    // The value holds a path and a prefix parted by a comma. Blanks around both are cut, and an
    // empty prefix is replaced by the default below, whose trailing blank keeps it apart from the
    // text.
    cPXString path;
    value.SplitAtChar(',', path);
    path.Trim();
    value.Trim();
    if (path.IsEmpty())
        return;
    if (value.IsEmpty())
        value.FromChar("StdOut: ");
    // A relative path counts from the program's folder, not from the folder the game happened to
    // be started in.
    if (!PXIsAbsolutePath(path))
    {
        cPXString relative(path);
        path = mProgramFolder;
        path.Append(relative);
    }
    // The output of an earlier run is removed first. The path and prefix are then left in the
    // process environment, where code outside this class can read them.
    PXDeleteFile(path);
    PXSetEnvironmentVariable("PXSTD_OUTPUT_FILE_PATH", path.ToChar());
    PXSetEnvironmentVariable("PXSTD_OUTPUT_PREFIX", value.ToChar());
}

void cVYRApp::_ApplyLanguageAndDisplay()
{
    Uint32 language = 0;
    Uint32 second = 0;
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    // A stored language of 0 means that none was chosen, and the language manager keeps its own.
    if (languages && VYRReadRegistryLanguage(language, second) && language != 0)
        _ApplyLanguage(*languages, language);
    _ApplyDisplayMode();
}

void cVYRApp::_ApplyLanguage(cIKWLanguageManager& languages, Uint32 language)
{
    // A language whose folder the data set lacks would leave the game without its data: it
    // runs in English, and says so.
    const Uint32 running = VYRLanguageWithFolder(language, mDataFolder);
    // With no data folder known there is nothing to compare the language with, so the player is
    // not told of a missing folder. The fallback language is set in either case.
    if (running != language && !mDataFolder.IsEmpty())
    {
        cPXString asked;
        languages.GetLanguageName(asked, language);
        cPXString text;
        text.Sprintf("The game's data has no %s folder, so Varnholt 4 runs in English. The "
                     "launcher offers the languages the game has.",
                     asked.ToChar());
        KWLogWarning("Warning: cVYRApp::PreFrameWorkInit : %s\n", text.ToChar());
        VYRMessageBox(text, cPXString("Varnholt 4"));
    }
    languages.SetCurrentLanguage(running);
}

void cVYRApp::_ApplyDisplayMode()
{
    // Picks the mode to open with: the command line's size comes first, then the stored one, then
    // 1024 x 768. VYRChooseDisplayMode fits the wish to what the display offers. This must happen
    // before the graphic system starts, as it only sets the defaults that the start uses.
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system)
        return;
    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> listed;
    if (!VYRReadDisplayModes(desktop, listed))
        return;
    // Kept until the start-up is through: one whose start fails leaves the framework, and its
    // drivers tell what failed.
    mpStartGraphicSystem = system;
    // An id of 0 means that no driver switch was given, and the graphic system keeps its own
    // choice.
    if (mCommandLineDriverID != 0)
    {
        cKWRefPtr<cIKWGraphicDriverHost> host;
        if (system->QueryInterface(kKWGraphicDriverHostIID, host.AsPPVoid()))
            host->SetDriverID(mCommandLineDriverID);
    }
    // The first start takes 1024 x 768 at the desktop's depth; later ones the player's size.
    cVYRGraphicOptions options = mPreferences.GetGraphicOptions();
    sVYRDisplayMode wanted{kDefaultScreenWidth, kDefaultScreenHeight, 0, false};
    const char* source = "default";
    // One number other than zero is enough, so that "-0x600x32" is judged as a request of the
    // command line and reported as a bad mode instead of being silently replaced by the stored
    // size.
    const bool fromCommandLine = mCommandLineMode.width != 0 || mCommandLineMode.height != 0;
    const bool fromSettings = !fromCommandLine && !options.IsFirstTime();
    if (fromCommandLine)
    {
        wanted = mCommandLineMode;
        source = "command line's";
    }
    else if (fromSettings)
    {
        wanted = {options.GetScreenWidth(), options.GetScreenHeight(), options.GetColourDepth(),
                  false};
        source = "settings'";
    }
    // Set after the branches above, each of which stores false. Without -Windowed the wish is the
    // full screen; VYRChooseDisplayMode may still decide otherwise.
    wanted.windowed = mCommandLineWindowed == 1;
    const sVYRDisplayModeChoice choice = VYRChooseDisplayMode(wanted, desktop, listed);
    const sVYRDisplayMode& mode = choice.mode;
    // Said once the log runs; a default that does not fit is no fault of the player's.
    std::string note;
    const char* how = mode.windowed ? "a window" : "the full screen";
    // A wish that was met gets one plain line, any other the whole story. The wished width and
    // height print as signed numbers there, so a stored 4294967295 reads as -1.
    if (choice.outcome == eVYRDisplayModeOutcome::kAsAsked)
        PXFormat(note, "cVYRApp::_ApplyDisplayMode : The game opens %s of %u x %u x %u\n", how,
                 mode.width, mode.height, mode.depth);
    else
        PXFormat(note,
                 "%scVYRApp::_ApplyDisplayMode : The %s display mode %d x %d x %u (%s) %s on "
                 "this display of %u x %u x %u; the game opens %s of %u x %u x %u\n",
                 fromCommandLine || fromSettings ? "Warning: " : "", source,
                 static_cast<Sint32>(wanted.width), static_cast<Sint32>(wanted.height),
                 wanted.depth, wanted.windowed ? "windowed" : "full screen",
                 choice.outcome == eVYRDisplayModeOutcome::kInvalid ? "is not a mode"
                                                                    : "is not offered",
                 desktop.width, desktop.height, desktop.bitsPerPixel, how, mode.width, mode.height,
                 mode.depth);
    mStartUpNotes.push_back(note);
    // A mode no display offers is mended in the settings, which the next save writes.
    if (fromSettings && choice.outcome == eVYRDisplayModeOutcome::kInvalid)
    {
        // Only a size that is no mode at all is replaced. One that this display merely does not
        // offer stays in the settings and is tried again at the next start, perhaps on another
        // display. The change is made in memory and not written here.
        options.SetScreenWidth(mode.width);
        options.SetScreenHeight(mode.height);
        options.SetColourDepth(mode.depth);
        mPreferences.SetGraphicOptions(options);
    }
    KWDisplayMode request;
    request.width = mode.width;
    request.height = mode.height;
    request.bitsPerPixel = mode.depth;
    system->SetDefaultMode(request);
    system->SetStartWindowed(mode.windowed);
}

// After the services have started

bool cVYRApp::PostFrameWorkInit()
{
    // The order below matters: the script commands are registered before the scripts of the
    // command line run, and the nation and the game's dialogs exist before the application window
    // shows a screen that uses them.
    mAppState = kVYRAppStateRunning;
    // The game never runs on without its window: the run ends before its first frame.
    _CheckWindowOpened();
    if (!mpNetCommandGenerator)
    {
        cKWFrameWork* frameWork = KWFrameWork();
        mpNetCommandGenerator =
            VYRStartNetCommandGenerator(frameWork ? frameWork->GetCommandLine() : nullptr);
    }
    _WatchPlugInFolders();
    _StartFileCopier();
    _CreateScriptCommands();
    _RunCommandLineScripts();
    _CreateNation();
    _CreateFeatureRegistry();
    // The screens ask their questions through the game's dialogs from the first screen on.
    VYRSetGameDialogs(&VYRRegionScreenDialogs());
    _ColorFontStyles();
    _CreateAppWindow();
    // Over the application window, so that its balloon shows above every screen.
    if (!mpStartupNotice)
    {
        // Kept only when its Init succeeds; otherwise the local reference is the last one and the
        // notice goes.
        const cKWRefPtr<cVYRStartupNotice> notice(new cVYRStartupNotice());
        if (notice->Init())
            mpStartupNotice = notice.get();
    }
    // Listens through every city for occupants whose models the loaded data lacks.
    if (!mpMissingModelCheck)
    {
        mpMissingModelCheck = new cVYRMissingModelCheck();
        mpMissingModelCheck->Init();
    }
    return true;
}

bool cVYRApp::_CheckWindowOpened()
{
    // Moving the reference out empties the member, so the start's hold on the graphic system ends
    // with this method whether the window opened or not.
    cKWRefPtr<cIKWGraphicSystem> started = std::move(mpStartGraphicSystem);
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    cIKWCanvas* canvas = system ? system->GetCanvas() : nullptr;
    if (canvas && canvas->IsOpen())
        return true;
    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> listed;
    VYRReadDisplayModes(desktop, listed);
    cKWRefPtr<cIKWGraphicDriverHost> host;
    KWDisplayMode mode;
    // The system kept from the start is asked, not the cached one, because a system whose start
    // failed is no longer among the services. It still knows its drivers and the mode it tried.
    if (started)
    {
        started->QueryInterface(kKWGraphicDriverHostIID, host.AsPPVoid());
        started->GetDefaultMode(mode);
    }
    std::string failed;
    // The causes are tested from the most basic up: a colour depth nothing can draw with, then no
    // driver at all, then a window that could not be made. At 8 bits per pixel the message names
    // the 8; a depth of 0 has no number worth showing and gets its own text.
    if (desktop.bitsPerPixel < 15)
    {
        if (desktop.bitsPerPixel == 0)
            failed = "the display's colour depth is none that its drivers draw with (16 or 32 "
                     "bits per pixel)";
        else
            PXFormat(failed,
                     "the display has %u bits per pixel, and its drivers draw with 16 or 32",
                     desktop.bitsPerPixel);
        _ReportStartFailure(failed.c_str(), "Set the display to 16 or 24 bits per pixel.");
    }
    else if (!host || host->GetDriverCount() == 0)
    {
        PXFormat(failed, "no graphics driver could start on the display of %u x %u x %u",
                 desktop.width, desktop.height, desktop.bitsPerPixel);
        _ReportStartFailure(failed.c_str(), "Install the system's OpenGL drivers (Mesa).");
    }
    else
    {
        PXFormat(failed, "its window of %u x %u x %u could not be made on the display of %u x %u",
                 mode.width, mode.height, mode.bitsPerPixel, desktop.width, desktop.height);
        _ReportStartFailure(failed.c_str(), "Start it with another size (as -800x600x32) or "
                                            "with -Windowed, or with another driver (-opengl or "
                                            "-soft).");
    }
    // The exit code tells the main routine that the start failed. The steps of PostFrameWorkInit
    // after this check still run, and the framework then ends.
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->Quit(kKWStartupFailedExitCode);
    return false;
}

void cVYRApp::_ReportStartFailure(const char* failed, const char* advice)
{
    // Told twice on purpose: the log keeps it, and the message box reaches a player who sees no
    // window and may not know of a log.
    KWLogError("Error: cVYRApp::_ReportStartFailure : %s cannot start: %s. %s\n", kVYRProductName,
               failed, advice);
    std::string text;
    PXFormat(text, "%s cannot start: %s.\n\n%s", kVYRProductName, failed, advice);
    PXShowMessageBox(text.c_str(), kVYRProductName);
}

bool cVYRApp::PreFrameWorkShutdown()
{
    // _EndOnLostDisplay ends the process and does not return, so the lines below run only while
    // the display is there. The script commands go at this point because their script server still
    // exists.
    if (PXDisplayWasLost())
        _EndOnLostDisplay();
    mAppState = kVYRAppStateStopping;
    _ReleaseScriptCommands();
    return true;
}

void cVYRApp::_EndNowOnLostDisplay()
{
    // With an application registered, its method saves the city and exits on its own. The exit
    // below is reached when none is registered.
    if (gLostDisplayApp)
        gLostDisplayApp->_EndOnLostDisplay();
    _exit(kPXDisplayLostExitCode);
}

void cVYRApp::_EndOnLostDisplay()
{
    // The open city is saved as the quit's Save does, through its temporary file; a city that a
    // disaster locks is not saved by a quit either.
    bool saved = false;
    // No view is left to take the city's pictures from: the save stores the default ones.
    VYRSetCityImageCapture(nullptr);
    if (mpCity && !mpCity->IsDisasterLocked())
        saved = SaveCurrentCity(false);
    // Read after the save, because SaveCity may have moved the city to another file name; the log
    // must name the file that was written.
    cPXString path;
    if (mpCity)
        mpCity->GetSaveFilePath(path);
    if (saved)
        KWLogWarning("Warning: cVYRApp::_EndOnLostDisplay : The display went away; the city was "
                     "saved to \"%s\" and the game ends\n",
                     path.ToChar());
    else if (mpCity)
        KWLogError("Error: cVYRApp::_EndOnLostDisplay : The display went away; the city could "
                   "not be saved and the game ends\n");
    else
        KWLogWarning("Warning: cVYRApp::_EndOnLostDisplay : The display went away; the game "
                     "ends\n");
    cKWRefPtr<cIKWLogService> log;
    // _exit runs no destructors and empties no buffers, so the log and then all open output
    // streams are flushed by hand before it.
    if (KWGetSystemService(kKWLogSysServiceID, kKWLogServiceIID, log))
        log->Flush();
    // The graphics drivers cannot let go of windows and contexts on a display that is gone
    // (the OpenGL library faults in the attempt): the process ends here, its work saved.
    std::fflush(nullptr);
    _exit(kPXDisplayLostExitCode);
}

void cVYRApp::_CreateScriptCommands()
{
    if (!mpAutomationCommands)
    {
        mpAutomationCommands = new cVYRWinAutomationCommands();
        mpAutomationCommands->Register();
    }
    if (!mpCityCommands)
    {
        mpCityCommands = new cVYRCityCommands();
        mpCityCommands->Register();
    }
    if (!mpDebugCommands)
    {
        mpDebugCommands = new cVYRDebugCommands();
        mpDebugCommands->Register();
    }
}

void cVYRApp::_ReleaseScriptCommands()
{
    // The loop goes over the addresses of the members, so that Reset empties the members
    // themselves and not copies. Each set is unregistered before its reference goes, so no script
    // can reach a command whose object is gone.
    for (cKWRefPtr<cVYRScriptCommandSet>* set :
         {&mpAutomationCommands, &mpCityCommands, &mpDebugCommands})
        if (*set)
        {
            (*set)->Unregister();
            set->Reset();
        }
}

void cVYRApp::_CreateAppWindow()
{
    if (mpAppWindow)
        return;
    // Without a root window the game carries on with no application window. That is why the
    // methods that use _AppWindow test it for null first.
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    if (!root)
    {
        KWLogError("Error: cVYRApp::PostFrameWorkInit : There is no root window for the "
                   "application window\n");
        return;
    }
    mpAppWindow = new cVYRWinApp(this, manager, manager->GetKeyboardState());
    // With a screen to put them over, the questions go to the player; a test that sets its own
    // keeps it.
    if (!mpConfirmDialog)
        mpConfirmDialog = VYRGetQuestionDialog();
    // Adding the child initialises it, which shows its first screen.
    root->AddChild(mpAppWindow.get());
    mpAppWindow->Show();
    // A driver's window shows as its style says, which leaves the framed windows of the
    // software and OpenGL drivers hidden: the game's window goes on the screen with its first
    // screen, whichever driver made it.
    cKWRefPtr<cIKWCanvas> canvas;
    if (KWGetSystemService(kKWCanvas_SystemServiceID, kKWCanvasIID, canvas) && canvas)
        canvas->ShowAndFocus();
}

void cVYRApp::_ReleaseAppWindow()
{
    if (!mpAppWindow)
        return;
    // The member is emptied before the window is destroyed, so code that runs during the
    // destruction finds no application window through it, while the local reference keeps the
    // object alive until the end.
    const cKWRefPtr<cIKWWin> window = std::move(mpAppWindow);
    mpAppWindow.Reset();
    cIKWWinMgr* manager = KWGetCachedWinManager();
    // When the manager is gone, does not know the window or fails to destroy it, the window is
    // shut down directly, so that it lets go of what it holds either way.
    if (!manager || !manager->IsWindow(window.get()) || !manager->DestroyWindow(window.get()))
        window->Shutdown();
}

cVYRWinApp* cVYRApp::_AppWindow() const
{
    // _CreateAppWindow stores a cVYRWinApp in this member, so the cast down holds. Null stays
    // null.
    return static_cast<cVYRWinApp*>(mpAppWindow.get());
}

void cVYRApp::_ShowCityScreen()
{
    if (cVYRWinApp* window = _AppWindow())
        window->ReplaceScreenWithCityView();
}

void cVYRApp::_ShowRegionScreen()
{
    cVYRWinApp* window = _AppWindow();
    if (!window)
        return;
    // The present screen is hidden before the region's is made, so the two are not up together.
    window->HideScreen();
    window->ShowRegionScreen();
}

void cVYRApp::_CreateFeatureRegistry()
{
    mpFeatureRegistry = new cVYRFeatureRegistry();
    mpFeatureRegistry->Init();
}

void cVYRApp::_ReleaseFeatureRegistry()
{
    if (!mpFeatureRegistry)
        return;
    mpFeatureRegistry->Shutdown();
    mpFeatureRegistry.Reset();
}

void cVYRApp::_CreateNation()
{
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    if (!com || !com->GetClassObject(kVYRNationCID, kVYRNationIID, &raw) || !raw)
    {
        KWLogError("Error: cVYRApp::PostFrameWorkInit : Could not create the nation (%08x)\n",
                   kVYRNationCID);
        return;
    }
    mpNation.Attach(static_cast<cIVYRNation*>(raw));
    // The global slot is filled before Init, so that code running inside Init can already find the
    // nation there. _ReleaseNation mirrors this and empties the slot after Shutdown.
    VYRNationSlot() = mpNation.get();
    mpNation->Init();
}

void cVYRApp::_ReleaseNation()
{
    if (!mpNation)
        return;
    mpNation->Shutdown();
    VYRNationSlot() = nullptr;
    mpNation.Reset();
}

cIVYRRegion* cVYRApp::GetCurrentRegion() const
{
    return mpNation ? mpNation->GetCurrentRegion() : nullptr;
}

cIKWUnknown* cVYRApp::_RefindRegionalCity(cIKWUnknown* given) const
{
    // Closing a city also closes and reopens the region, which may replace its city records, so
    // the record a caller passed in can be out of date by then. This finds the region's present
    // record for the same place, or returns the one given when there is none.
    cKWRefPtr<cIVYRRegionalCity> regional;
    cIVYRRegion* region = GetCurrentRegion();
    if (!region || !given || !given->QueryInterface(kVYRRegionalCityIID, regional.AsPPVoid()))
        return given;
    Sint32 x = 0;
    Sint32 z = 0;
    regional->GetLocation(x, z);
    sVYRRegionCityHolder* holder = region->GetCityAt(x, z);
    // The place alone is not enough: if the tile at (3, 5) now holds a city with another id, the
    // given record is kept.
    return holder && holder->city->GetCityID() == regional->GetCityID() ? holder->city.get()
                                                                        : given;
}

void cVYRApp::_DropRegionalCity()
{
    // Ends the application's hold on the city's record. A record that the region holds stays the
    // region's, and just the reference here goes.
    cKWRefPtr<cIVYRRegionalCity> regional;
    if (mpRegionalCity && mpRegionalCity->QueryInterface(kVYRRegionalCityIID, regional.AsPPVoid()))
    {
        // One the region does not hold was read with the city: it goes with it.
        Sint32 x = 0;
        Sint32 z = 0;
        regional->GetLocation(x, z);
        cIVYRRegion* region = GetCurrentRegion();
        sVYRRegionCityHolder* holder = region ? region->GetCityAt(x, z) : nullptr;
        if (!holder || holder->city != regional)
            regional->Shutdown();
    }
    mpRegionalCity.Reset();
}

void cVYRApp::_RefreshRegion()
{
    cIVYRRegion* region = GetCurrentRegion();
    if (!region)
        return;
    cKWRefPtr<cIVYRRegionalCity> current;
    Sint32 x = 0;
    Sint32 z = 0;
    // The place is read before the region closes, because the record in hand may no longer be the
    // region's afterwards.
    if (mpRegionalCity && mpRegionalCity->QueryInterface(kVYRRegionalCityIID, current.AsPPVoid()))
        current->GetLocation(x, z);
    region->Close();
    region->Open();
    // The record is looked up again only for a city that is still open. After CloseCity both are
    // gone and the region is just read anew.
    if (!current || !mpCity)
        return;
    if (sVYRRegionCityHolder* holder = region->GetCityAt(x, z))
        mpRegionalCity = holder->city.get();
}

void cVYRApp::_RunCommandLineScripts()
{
    cKWFrameWork* frameWork = KWFrameWork();
    const cPXCommandLine* given = frameWork ? frameWork->GetCommandLine() : nullptr;
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    if (!given ||
        !KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts))
        return;
    // The option lookup returns the first -LuaScript. Each turn therefore removes the switch it
    // has run from this copy, and the framework's own command line stays whole. An empty value
    // ends the loop.
    cPXCommandLine copy(*given);
    cPXString value;
    while (copy.GetOptionValue("LuaScript", value, false) && !value.IsEmpty())
    {
        std::string text = value.str();
        // Lets a path with blanks be written in single quotes, where the shell has already used up
        // the double ones: 'My Tests/a.lua' fast 2 gives the path My Tests/a.lua and the arguments
        // "fast 2". Single quotes inside the arguments change as well.
        std::replace(text.begin(), text.end(), '\'', '"');
        cPXString path;
        cPXString arguments;
        const size_t close =
            text.size() > 1 && text[0] == '"' ? text.find('"', 1) : std::string::npos;
        if (close != std::string::npos)
        {
            path = text.substr(1, close - 1);
            arguments = text.substr(close + 1);
        }
        else
        {
            // Reached without quotes and also when the closing quote is missing. With no blank in
            // the text, substr(0, npos) takes all of it as the path and the arguments stay empty.
            const size_t blank = text.find(' ');
            path = text.substr(0, blank);
            arguments = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        }
        arguments.Trim();
        const cPXString given(path);
        // A script not found as given is looked for by its name in the test script folder.
        if (cPXString folder; !PXFileExists(path) && GetTestScriptFolder(folder))
        {
            const std::string given = path.str();
            // "tests/roads/a.lua" is looked for as "a.lua" in the test script folder. Both kinds
            // of slash count as separators. The name as first given is kept above for the
            // messages.
            const size_t slash = given.find_last_of("/\\");
            folder.Append(slash == std::string::npos ? given : given.substr(slash + 1));
            path = folder;
        }
        // A script the player named that does not run says so where the player looks: the log,
        // and the terminal the game was started from.
        const bool run = PXFileExists(path) && scripts->RunScriptFile(path, arguments) > 0;
        if (!run)
        {
            // The form with an error code does not throw. The size means something only when no
            // error was set, which the order of the tests below respects: folder, missing,
            // unreadable, and only then the size.
            std::error_code error;
            const auto size = std::filesystem::file_size(path.c_str(), error);
            cPXString reason("cannot be loaded");
            if (PXDirectoryExists(path))
                reason = "is a folder";
            else if (!PXFileExists(path))
                reason = "does not exist";
            else if (error)
                reason = "cannot be read";
            else if (size == 0)
                reason = "is empty and is not run";
            else if (size > kKWLuaMaxScriptFileBytes)
                reason.Sprintf("is longer than %u bytes and is not run", kKWLuaMaxScriptFileBytes);
            KWLogError("Error: cVYRApp::_RunCommandLineScripts : The script \"%s\" of -LuaScript "
                       "%s\n",
                       given.ToChar(), reason.ToChar());
            std::fprintf(stderr, "Varnholt 4: the script \"%s\" of -LuaScript %s\n", given.ToChar(),
                         reason.ToChar());
        }
        // The switch just run leaves the copy, so the next one is found.
        for (Uint32 i = 0; i < copy.GetArgumentCount(); ++i)
        {
            // Each argument is parsed alone as a small command line with an empty program name
            // before it, so the same parser decides what counts as the -LuaScript switch. The
            // first match is the one whose value was just run.
            const char* word[] = {"", copy.GetArgument(i).ToChar()};
            cPXString found;
            if (cPXCommandLine(2, word).GetOptionValue("LuaScript", found, false))
            {
                copy.RemoveArgument(i);
                break;
            }
        }
    }
}

void cVYRApp::_WatchPlugInFolders()
{
    cPXString userPlugIns;
    GetUserPlugInFolder(userPlugIns);
    const std::pair<const cPXString*, cPXFileWatcher*> folders[] = {
        {&mDataPlugInFolder, &mDataPlugInWatcher},
        {&userPlugIns, &mUserPlugInWatcher},
    };
    // The pairs point at the path strings and watchers instead of copying them; userPlugIns is a
    // local that lives until the loop is done.
    for (const auto& [folder, watcher] : folders)
    {
        if (folder->IsEmpty())
            continue;
        if (!_HasPlugInFolder(*folder, userPlugIns))
        {
            // A missing plug-in folder in the game data is normal and passes silently. The user's
            // folder would have been made, so its absence means that the creation failed.
            if (*folder == userPlugIns)
                KWLogWarning("Warning: cVYRApp::PostFrameWorkInit : Cannot create the plug-in "
                             "folder \"%s\"\n",
                             folder->ToChar());
            continue;
        }
        watcher->SetFolder(*folder);
        watcher->SetChangeMask(kPXWatchFileNames);
        watcher->SetOptions(0);
        // The change notifications come back to this object as messages, and DoMessage accepts
        // them by type.
        watcher->SetTarget(this);
        if (!watcher->Start())
            KWLogWarning("Warning: cVYRApp::PostFrameWorkInit : Cannot watch the plug-in folder "
                         "\"%s\"\n",
                         folder->ToChar());
    }
}

void cVYRApp::_StartFileCopier()
{
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(kVYRBackgroundFileCopierCID, kVYRBackgroundFileCopierCID, &raw))
        mpFileCopier.Attach(static_cast<cIVYRFileCopier*>(raw));
    else
        mpFileCopier = new cVYRBackgroundFileCopier();
    // A copier that is disabled, or whose Init fails, is not started, and the test below then
    // drops it, so the member is set only while a copier runs.
    if (mpFileCopier->IsEnabled() && mpFileCopier->Init())
        mpFileCopier->Start();
    if (!mpFileCopier->IsRunning())
        mpFileCopier.Reset();
}

// The application service

bool cVYRApp::Init()
{
    // The service caches are filled first because the steps below read the services through them.
    // Missing game data does not make this method fail: the run is told to quit, the language is
    // noted for the main routine's message, and the remaining steps still run.
    CacheSystemServices();
    CacheAppServices();
    SendGameMessageNow(kVYRMessagePreAppInit);
    KWAddNotifications(kApplicationMessages, static_cast<cIKWMessageTarget*>(this));
    if (!_InitResourceDatabase())
    {
        cIKWLanguageManager* languages = KWGetCachedLanguageManager();
        mMissingDataLanguage = languages ? languages->GetCurrentLanguage() : 0;
        mbGameDataMissing = true;
        KWLogError("Error: cVYRApp::Init : The game data was not found in \"%s\"\n",
                   mDataFolder.ToChar());
        // Nothing can run without the data: end the run so the main routine can say so.
        if (cKWFrameWork* frameWork = KWFrameWork())
            frameWork->Quit(kKWStartupFailedExitCode);
    }
    _InitFonts();
    _InitFontStyles();
    _InitBuilderImages();
    _InitGraphicsConfiguration();
    _RemoveInterruptedSaves();
    // Without the script service yet, the advisor system's state loads it later.
    mpTutorialRegistry->Load();
    SendGameMessageNow(kVYRMessagePostAppInit);
    return true;
}

namespace
{

// The option groups whose recommended value new preferences take, with the player's byte of
// each; the order is the one the choices are applied in.
struct sAppGraphicGroup
{
    Uint32 group;
    eVYRGraphicOption option;
};
// The rows are not in the order of the group numbers: 6 stands before 4, and 8 before 7. Since
// ApplyGraphicOptions goes through the table from top to bottom, sorting it would change the order
// in which the choices take effect.
constexpr sAppGraphicGroup kAppGraphicGroups[] = {
    {0, eVYRGraphicOption::kVisualEffects},     {1, eVYRGraphicOption::kCarsPells},
    {2, eVYRGraphicOption::kShadows},           {3, eVYRGraphicOption::kTextureQuality},
    {6, eVYRGraphicOption::kRenderer},          {4, eVYRGraphicOption::kAtmosphericEffects},
    {5, eVYRGraphicOption::kWaterEffects},      {8, eVYRGraphicOption::kTranslucentUI},
    {7, eVYRGraphicOption::kCursor},            {9, eVYRGraphicOption::kGraphicDetail},
    {10, eVYRGraphicOption::kVariableSpeedAutomata},
    {15, eVYRGraphicOption::kBuildingLoadSpeed},
};
constexpr Uint32 kAppResolutionGroup = 11;
constexpr Uint32 kAppColourDepthGroup = 12;
// The value of the resolution group is an index into this table: 2 stands for 1280 x 1024.
// GetRecommendedGraphicOptions checks the index against the table's size.
constexpr Uint32 kAppResolutions[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

// The CustomCursors words and the cursor type each gives.
constexpr std::pair<const char*, Sint32> kAppCursorTypes[] = {
    {"off", 0}, {"disabled", 0}, {"bw", 1}, {"color16", 2},
    {"color", 3}, {"color256", 3}, {"fullcolor", 4},
};

} // namespace

void cVYRApp::_InitGraphicsConfiguration()
{
    // What the start-up found before the log ran.
    for (const std::string& note : mStartUpNotes)
    {
        // The leading text of a note decides its level, so a note meant as a warning must start
        // with exactly this word. Passing it through "%s" keeps a percent sign in a note from
        // being read as a format.
        if (note.starts_with("Warning: "))
            KWLogWarning("%s", note.c_str());
        else
            KWLogInfo("%s", note.c_str());
    }
    mStartUpNotes.clear();
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(kVYRConfigRuleManagerCID, kVYRConfigRuleManagerIID, &raw) && raw)
        mpConfigRules.Attach(static_cast<cIVYRConfigRuleManager*>(raw));
    else
        mpConfigRules = static_cast<cIVYRConfigRuleManager*>(cVYRConfigRuleManager::Create());
    // Without rules or render settings, the options, the first start's defaults and the switches
    // below are all left out. The notes of the start were written above, so they are not lost with
    // them.
    if (!mpConfigRules || !mpRenderSettings)
        return;
    mpConfigRules->Init(mpRenderSettings.get());
    // The rules run before their recommended values are read below and before the player's own
    // options are applied over them.
    mpConfigRules->ApplyRules();

    cVYRGraphicOptions options = mPreferences.GetGraphicOptions();
    if (options.IsFirstTime())
    {
        // Done once: the player's later choices are kept from one start to the next. A settings
        // file that could not be read stays as it is until the player saves.
        GetRecommendedGraphicOptions(options);
        // The size is the one the game opened in, or asked for when its graphics did not start.
        cIKWGraphicSystem* system =
            mpStartGraphicSystem ? mpStartGraphicSystem.get() : KWGetCachedGraphicSystem();
        if (system)
        {
            KWDisplayMode mode;
            system->GetDefaultMode(mode);
            options.SetScreenWidth(mode.width);
            options.SetScreenHeight(mode.height);
            options.SetColourDepth(mode.bitsPerPixel);
        }
        options.SetFirstTime(false);
        mPreferences.SetGraphicOptions(options);
        const cPXString settings = _GetSettingsFilePath();
        // Preferences that are still the defaults although a settings file exists mean that the
        // file could not be read, and then nothing is written. With no file yet, this makes the
        // first one.
        if (!mbDefaultPreferences || settings.IsEmpty() || !PXFileExists(settings))
            SavePreferences();
    }
    // A machine the rules find unfit for hardware drawing opens the software driver.
    if (mpRenderSettings->GetBool(cIVYRRenderSettings::kForceSoftwareDriver))
        if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        {
            cKWRefPtr<cIKWGraphicDriverHost> host;
            if (system->QueryInterface(kKWGraphicDriverHostIID, host.AsPPVoid()))
                host->SetDriverID(kKWGDriverSoftwareID);
        }
    ApplyGraphicOptions(options);

    // The switches below are applied after the stored options so that they win, and they go to the
    // render settings alone: the next start without them is back to the player's choice.
    cKWFrameWork* frameWork = KWFrameWork();
    const cPXCommandLine* commandLine = frameWork ? frameWork->GetCommandLine() : nullptr;
    cPXString value;
    if (commandLine && commandLine->GetOptionValue("CustomCursors", value, true))
    {
        value.MakeLower();
        for (const auto& [word, type] : kAppCursorTypes)
            if (value.IsEqual(word))
                mpRenderSettings->SetInt(cIVYRRenderSettings::kCursorType, type);
    }
    if (commandLine && commandLine->GetOptionValue("AutoZoomChange", value, true))
    {
        value.MakeLower();
        // These three words turn the automatic changes off, and any other value turns them on.
        // Without the switch the setting is not touched.
        const bool off = value.IsEqual("off") || value.IsEqual("false") || value.IsEqual("0");
        mpRenderSettings->SetBool(cIVYRRenderSettings::kDoAutoZoomAndRotationChanges, !off);
    }
}

void cVYRApp::GetRecommendedGraphicOptions(cVYRGraphicOptions& options)
{
    if (!mpConfigRules)
        return;
    for (const sAppGraphicGroup& entry : kAppGraphicGroups)
        options.SetOption(entry.option, static_cast<Uint8>(mpConfigRules->GetOption(entry.group)));
    options.SetOption(eVYRGraphicOption::kByte11, 1);
    const Uint32 resolution = mpConfigRules->GetOption(kAppResolutionGroup);
    // A value outside the table leaves the size that the options already have.
    if (resolution < std::size(kAppResolutions))
    {
        options.SetScreenWidth(kAppResolutions[resolution][0]);
        options.SetScreenHeight(kAppResolutions[resolution][1]);
    }
    const Uint32 depth = mpConfigRules->GetOption(kAppColourDepthGroup);
    // 0 stands for 16 bits per pixel and 1 for 32. Any other value leaves the depth unchanged.
    if (depth < 2)
        options.SetColourDepth(depth == 1 ? 32 : 16);
}

void cVYRApp::ApplyGraphicOptions(const cVYRGraphicOptions& options)
{
    if (!mpConfigRules)
        return;
    for (const sAppGraphicGroup& entry : kAppGraphicGroups)
        mpConfigRules->ApplyOption(entry.group, options.GetOption(entry.option));
    // One message for the whole set, posted after the last option, so that listeners do not act on
    // settings that are half changed.
    VYRPostGameMessage(kVYRMessageRenderSettingsChanged, 0, 0, 0, 0, nullptr);
}

void cVYRApp::_RemoveInterruptedSaves()
{
    // The city pictures of a save cut short stay in the system's temporary folder.
    VYRDeleteLeftCityImageFiles();
    // A save cut short leaves its temporary file beside the city; the cities are the region
    // folders' files.
    cPXString regions;
    if (!GetRegionsFolder(regions) || regions.IsEmpty())
        return;
    std::vector<cPXString> folders;
    cPXDirectoryIterator(regions).FindNext(folders, 0);
    // A save that is running in another instance holds its temporary file, and such files are
    // passed over; what nobody holds is a leftover. The regions folder itself is searched, and
    // then each folder directly in it.
    PXDeleteUnheldTempFiles(regions);
    for (const cPXString& name : folders)
        PXDeleteUnheldTempFiles(regions + name + cPXString("/"));
}

bool cVYRApp::Shutdown()
{
    // A run that ended without the quit command (a quit signal) still has its city open: it is
    // shut down as the quit command does, before the services it uses go.
    CloseCity();
    SendGameMessageNow(kVYRMessagePreAppShutdown);
    KWRemoveNotifications(kApplicationMessages, static_cast<cIKWMessageTarget*>(this));
    // The screens use the nation and the services: the windows go first.
    if (mpStartupNotice)
        mpStartupNotice->Shutdown();
    mpStartupNotice.Reset();
    if (mpMissingModelCheck)
        mpMissingModelCheck->Shutdown();
    mpMissingModelCheck.Reset();
    // The windows must go before the nation and the texture cache below, which their screens draw
    // on.
    _ReleaseAppWindow();
    VYRSetGameDialogs(nullptr);
    mpTutorialRegistry->Clear();
    mDataPlugInWatcher.Stop();
    mUserPlugInWatcher.Stop();
    mpFileCopier.Reset();
    VYRStopNetCommandGenerator(mpNetCommandGenerator);
    _ReleaseNation();
    _ReleaseFeatureRegistry();
    if (mpTextTextureCache)
    {
        // Shut down by hand because this object made it outside the list of services in
        // CreateServices.
        mpTextTextureCache->Shutdown();
        mpTextTextureCache.Reset();
    }
    // A callback may add or remove callbacks; those of this shutdown are the ones listed now.
    const auto callbacks = std::move(mShutdownCallbacks);
    mShutdownCallbacks.clear();
    for (const auto& [callback, context] : callbacks)
        callback(context);
    // Comes last, since the steps above and the callbacks may still reach services through the
    // cache.
    VYRClearServiceCache();
    return true;
}

bool cVYRApp::PostFrameWorkShutdown()
{
    VYRStopHostResolverPool();
    return true;
}

void cVYRApp::AddShutdownCallback(VYRShutdownCallback callback, void* context)
{
    if (callback)
        mShutdownCallbacks.emplace_back(callback, context);
}

void cVYRApp::RemoveShutdownCallback(VYRShutdownCallback callback, void* context)
{
    // Removes one entry whose function and context both match, so a pair that was added twice has
    // to be removed twice. A removal during Shutdown comes too late for the list that is already
    // running.
    const auto it = std::find(mShutdownCallbacks.begin(), mShutdownCallbacks.end(),
                              std::make_pair(callback, context));
    if (it != mShutdownCallbacks.end())
        mShutdownCallbacks.erase(it);
}

bool cVYRApp::DoMessage(cIKWMessage* message)
{
    // Sent by _PostQuit. The result is false for a second quit message, because _Quit runs once.
    if (message && message->GetType() == kVYRMessageUnilateralQuit)
        return _Quit();
    if (message && message->GetType() == kVYRMessageCityObliterationSceneEnded)
    {
        _RebuildObliteratedCity();
        return true;
    }
    // Waits for a report uploader program: an unhandled exception would start it.
    return message && (message->GetType() == kMessageTypeFileChangeNotification ||
                       message->GetType() == kVYRMessageUnhandledException);
}

// The application interface

bool cVYRApp::GetProgramFolder(cIKWString& out)
{
    return _CopyFolder(mProgramFolder, out);
}

bool cVYRApp::_AppendLanguage(cIKWString& out, const cPXString& folder, Sint32 language) const
{
    // A negative language leaves the folder as it is. Otherwise "Data/" becomes "Data/English/"
    // when the manager names that folder. If it knows none, the plain folder comes back with
    // success, and callers compare the two to tell.
    cPXString path(folder);
    if (language >= 0 && !folder.IsEmpty())
    {
        cIKWLanguageManager* languages = KWGetCachedLanguageManager();
        cPXString name;
        if (languages && languages->GetLanguageFolder(name, static_cast<Uint32>(language)))
        {
            path.Append(name);
            path.Append('/');
        }
    }
    return _CopyFolder(path, out);
}

bool cVYRApp::GetDataFolder(cIKWString& out, Sint32 language)
{
    return _AppendLanguage(out, mDataFolder, language);
}

bool cVYRApp::GetMediaDataFolder(cIKWString& out, Sint32 language)
{
    return _AppendLanguage(out, mMediaDataFolder, language);
}

bool cVYRApp::GetDataPlugInFolder(cIKWString& out)
{
    return _CopyFolder(mDataPlugInFolder, out);
}

bool cVYRApp::GetMediaPlugInFolder(cIKWString& out)
{
    return _CopyFolder(mMediaPlugInFolder, out);
}

bool cVYRApp::GetEditionDataFolder(cIKWString& out)
{
    return _CopyFolder(mEditionDataFolder, out);
}

bool cVYRApp::GetUserFolder(cIKWString& out)
{
    return _CopyFolder(mUserFolder, out);
}

bool cVYRApp::_GetSubFolder(cIKWString& out, const char* name)
{
    // Only composes a path and creates nothing. Without a user folder it gives an empty string and
    // false; otherwise a name such as "Regions" would become a path relative to wherever the game
    // was started.
    if (mUserFolder.IsEmpty())
        return _CopyFolder(mUserFolder, out);
    cPXString folder(mUserFolder);
    folder.Append(name);
    folder.Append('/');
    return _CopyFolder(folder, out);
}

bool cVYRApp::GetUserPlugInFolder(cIKWString& out)
{
    return _GetSubFolder(out, "Plugins");
}

bool cVYRApp::GetRegionsFolder(cIKWString& out)
{
    return _GetSubFolder(out, "Regions");
}

bool cVYRApp::GetMyPellFolder(cIKWString& out)
{
    return _GetSubFolder(out, "MyPell");
}

bool cVYRApp::GetAlbumsFolder(cIKWString& out)
{
    return _GetSubFolder(out, "Albums");
}

bool cVYRApp::GetHTTPCacheFolder(cIKWString& out)
{
    return _GetSubFolder(out, "HTTPCache");
}

bool cVYRApp::GetTempFolder(cIKWString& out)
{
    return _GetSubFolder(out, "Temp");
}

bool cVYRApp::GetTestScriptFolder(cIKWString& out)
{
    return _GetSubFolder(out, "TestScripts");
}

bool cVYRApp::GetExceptionReportsFolder(cIKWString& out)
{
    return _GetSubFolder(out, "Exception Reports");
}

bool cVYRApp::GetIniFilePath(cIKWString& out)
{
    if (mProgramFolder.IsEmpty())
        return _CopyFolder(mProgramFolder, out);
    cPXString path(mProgramFolder);
    path.Append(kVYRProductName);
    path.Append(".ini");
    return _CopyFolder(path, out);
}

bool cVYRApp::GetDeveloperFlag() const
{
    return mbDeveloperFlag;
}

cIVYRTokenExpander* cVYRApp::GetTokenExpander() const
{
    return mpTokens.get();
}

cIVYRCheatCodeManager* cVYRApp::GetCheatCodeManager() const
{
    return mpCheatCodeManager.get();
}

cIVYRTutorialRegistry* cVYRApp::GetTutorialRegistry() const
{
    return mpTutorialRegistry.get();
}

Uint32 cVYRApp::GetCurrentTutorialID() const
{
    const auto* tutorial = mpCity ? static_cast<const cIVYRTutorialSystem*>(
                                        mpCity->GetSubsystem(kVYRSubsystemTutorialSystem))
                                  : nullptr;
    // 0xFFFFFFFF stands for no tutorial: there is no city, the city has no tutorial system, or
    // none is running.
    return tutorial && tutorial->IsTutorialRunning() ? tutorial->GetTutorialID() : 0xFFFFFFFFu;
}

cIKWLuaState* cVYRApp::GetGameLuaState() const
{
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    if (!KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts))
        return nullptr;
    cIKWLua5* universe = scripts->GetMainState();
    cKWRefPtr<cIKWLuaState> state;
    if (!universe || !universe->QueryInterface(kKWLuaStateIID, state.AsPPVoid()))
        return nullptr;
    // The script server keeps the universe, so handing it out without a reference is safe.
    return state.get();
}

void cVYRApp::SetDeveloperFlag(bool on)
{
    mbDeveloperFlag = on;
}

cIKWImageIO* cVYRApp::GetImageIO()
{
    // Made at the first request and kept. While the class is not to be had the result is null, and
    // the next call tries again.
    if (!mpImageIO)
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWImageIOCID, kKWImageIOIID, mpImageIO.AsPPVoid());
    return mpImageIO.get();
}

cVYRPreferences* cVYRApp::GetPreferences()
{
    return &mPreferences;
}

cPXCriticalSection& cVYRApp::GetPreferencesLock()
{
    return mPreferencesLock;
}

bool cVYRApp::SavePreferences()
{
    // The copier's worker saves too; one save at a time, from a record nobody changes meanwhile.
    cPXCriticalSectionLock lock(mPreferencesLock);
    // The lock is held from here through the write. The damaged file is replaced only when the
    // first try to store has failed, because the second call is not made after a success.
    const cPXString path = _GetSettingsFilePath();
    if (path.IsEmpty())
        return false;
    if (_StorePreferences(path, mPreferences) || _ReplaceDamagedSettingsFile(path))
        return true;
    KWLogError("Error: cVYRApp::SavePreferences : The preferences cannot be written to \"%s\"\n",
               path.ToChar());
    return false;
}

bool cVYRApp::HasDefaultPreferences() const
{
    return mbDefaultPreferences;
}

void cVYRApp::DrainMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs)
{
    _DrainQueue(KWGetCachedMessageServer(), minPasses, maxPasses, timeLimitMs);
}

void cVYRApp::DrainTickMessageQueue(Uint32 minPasses, Uint32 maxPasses, Uint32 timeLimitMs)
{
    // The tick server is looked up on each call. If it is missing the reference stays null, which
    // _DrainQueue takes as nothing to do.
    cKWRefPtr<cIKWMessageServer> server;
    KWGetSystemService(kKWTickMessageServerSysServiceID, kKWMessageServerIID, server);
    _DrainQueue(server, minPasses, maxPasses, timeLimitMs);
}

bool cVYRApp::GetPopupModalDialogsFlag() const
{
    return mbPopupModalDialogs;
}

void cVYRApp::SetPopupModalDialogsFlag(bool enabled)
{
    mbPopupModalDialogs = enabled;
}

void cVYRApp::BeginModalWindow(cIKWWin* window, bool)
{
    mpModalWindow = window;
}

void cVYRApp::EndModalWindow(cIKWWin* window)
{
    // Clears the entry only for the window that is registered, so the late end of an earlier
    // dialog does not wipe out one that has opened since.
    if (mpModalWindow == window)
        mpModalWindow = nullptr;
}

// The settings file

cPXString cVYRApp::_GetSettingsFilePath() const
{
    if (mUserFolder.IsEmpty())
        return mUserFolder;
    cPXString path(mUserFolder);
    path.Append(kVYRProductName);
    path.Append(".cfg");
    return path;
}

bool cVYRApp::ReadSettingsFile()
{
    // A false result leaves mPreferences as they were and mbDefaultPreferences unchanged. The
    // record goes through a separate buffer, so a failed read cannot leave them half overwritten.
    const cPXString path = _GetSettingsFilePath();
    // The first run has no settings file yet.
    if (path.IsEmpty() || !PXFileExists(path))
        return false;
    cKWRefPtr<cKWDBSegmentPackedFile> segment = _SettingsSegment(path);
    if (!segment || !segment->Open(true, false))
    {
        KWLogWarning("Warning: cVYRApp::ReadSettingsFile : \"%s\" is not a readable settings "
                     "file; the preferences stay as they are\n",
                     path.ToChar());
        return false;
    }
    std::vector<Uint8> stored(cVYRPreferences::kSize);
    // Both the stored size and the number of bytes read must equal cVYRPreferences::kSize. A
    // longer or shorter record is refused as a whole, not cut or filled up.
    const Sint32 size = segment->GetRecordSize(kPreferencesKey);
    Uint32 read = cVYRPreferences::kSize;
    const bool whole = size == static_cast<Sint32>(cVYRPreferences::kSize) &&
                       segment->ReadRecord(kPreferencesKey, stored.data(), read) == size;
    // Closed before the result is judged, so that both ways out leave the file free for a later
    // save.
    segment->Close();
    if (!whole)
    {
        KWLogWarning("Warning: cVYRApp::ReadSettingsFile : The preferences record of \"%s\" "
                     "cannot be read or has %d bytes, not %u; the preferences stay as they "
                     "are\n",
                     path.ToChar(), size, cVYRPreferences::kSize);
        return false;
    }
    cPXCriticalSectionLock lock(mPreferencesLock);
    // A record of the right size can still be of another version. SetBytes refuses it, and the
    // message reads the version from the record's first four bytes.
    if (!mPreferences.SetBytes(stored.data()))
    {
        KWLogWarning("Warning: cVYRApp::ReadSettingsFile : The preferences record of \"%s\" "
                     "is of version %u, not %u; the preferences stay as they are\n",
                     path.ToChar(), VYRGetUint32LE(stored.data()), cVYRPreferences::kVersion);
        return false;
    }
    mbDefaultPreferences = false;
    return true;
}

bool cVYRApp::_ReplaceDamagedSettingsFile(const cPXString& path)
{
    // Only a file that can be read and written but holds no readable database is given up;
    // one refused by its permissions is left to the player.
    if (!PXFileHasAccess(path, kPXAccessRead | kPXAccessWrite) || PXDirectoryExists(path))
        return false;
    cKWRefPtr<cKWDBSegmentPackedFile> probe = _SettingsSegment(path);
    // A file that opens for reading is a good database, so the failed save had another cause and
    // the file is kept. Only one that does not open counts as damaged.
    if (!probe || probe->Open(true, false))
    {
        if (probe)
            probe->Close();
        return false;
    }
    KWLogWarning("Warning: cVYRApp::SavePreferences : The damaged settings file \"%s\" is "
                 "replaced\n",
                 path.ToChar());
    return PXDeleteFile(path) && _StorePreferences(path, mPreferences);
}

// The resource database

bool cVYRApp::_InitResourceDatabase()
{
    // Segments registered later are searched first, so the order of the calls below sets who
    // overrides whom. The factories follow, and the number of registered segments decides whether
    // there is game data at all.
    cKWPersistResourceManagerPtr manager = _ResourceManager();
    if (!manager)
    {
        KWLogError("Error: cVYRApp::_InitResourceDatabase : There is no resource manager "
                   "(%08x)\n",
                   kKWPersistResourceManagerServiceID);
        return false;
    }
    _AddPackedFiles(mDataFolder);
    cPXString languageFolder;
    // The folder comes back unchanged when the language manager knows no folder, and the
    // comparison keeps the same packed files from being registered twice.
    if (GetDataFolder(languageFolder, 0) && languageFolder != mDataFolder)
        _AddPackedFiles(languageFolder);
    // The developer folders hold editable copies of packed resources: registered after the
    // packed files, they come first in the search, so what a developer saves is what is read.
    if (mbDeveloperFlag)
        _AddConfiguredSegments();
    if (!mEditionDataFolder.IsEmpty())
        _AddSegment(kKWDBSegmentDirectoryCID, mEditionDataFolder);
    // After the game's data, so a plug-in's resource takes the place of a packed one with the same
    // key. The user's plug-ins come after these and win over them in turn.
    _AddPlugInFolder(mDataPlugInFolder);
    cPXString userPlugIns;
    if (GetUserPlugInFolder(userPlugIns))
        _AddPlugInFolder(userPlugIns);
    _RegisterFactories();

    const Uint32 segments = manager->GetSegmentCount();
    KWLogInfo("cVYRApp::_InitResourceDatabase : %u segments\n", segments);
    return segments >= kMinimumSegments;
}

void cVYRApp::_AddConfiguredSegments()
{
    // Reading the file puts its entries into the location registry; the walk below then opens a
    // segment for each of them.
    ReadResourceConfiguration();
    cKWLocationRegistryPtr locations;
    if (locations)
        locations->ForEachLocation(cPXString(kLocationSchemeSegments), _AddConfiguredSegment, this);
}

void cVYRApp::_AddPackedFiles(const cPXString& folder)
{
    if (!PXDirectoryExists(folder))
        return;
    cPXDirectoryIterator search(folder, cPXString("*.dat"));
    std::vector<cPXString> names;
    // An empty list is normal. It is worth a warning only when the folder cannot be read, since
    // its files would then be missing without a trace.
    if (!search.ListFiles(names) && !PXFileHasAccess(folder, kPXAccessRead))
        KWLogWarning("Warning: cVYRApp::_InitResourceDatabase : Cannot read the folder \"%s\"\n",
                     folder.ToChar());
    for (const cPXString& name : names)
    {
        cPXString path(folder);
        path.Append(name);
        if (_AddSegment(kKWDBSegmentPackedFileCID, path))
            continue;
        const bool readable = PXFileHasAccess(path, kPXAccessRead);
        KWLogError("Error: cVYRApp::_InitResourceDatabase : The data file \"%s\" %s\n",
                   path.ToChar(), readable ? "is damaged" : "cannot be read");
        // The list keeps what could not be registered while the loop goes on with the other files.
        // One bad file does not stop the start by itself; too few segments in the end does.
        mDamagedDataFiles.push_back(path);
    }
}

void cVYRApp::_AddPlugInFolder(const cPXString& folder)
{
    if (folder.IsEmpty())
        return;
    // Fetched so that _HasPlugInFolder can tell the user's folder, which it may create, from the
    // one in the game data, which it may not.
    cPXString userPlugIns;
    GetUserPlugInFolder(userPlugIns);
    if (!_HasPlugInFolder(folder, userPlugIns))
    {
        if (folder == userPlugIns)
            KWLogWarning("Warning: cVYRApp::_InitResourceDatabase : Cannot create the plug-in "
                         "folder \"%s\"\n",
                         folder.ToChar());
        return;
    }
    std::vector<cPXString> files;
    cPXDirectoryIterator search(folder, cPXString("*"));
    search.CollectFiles(folder, files, true);
    for (const cPXString& file : files)
    {
        // The folder's own segment takes the ".dat" files; others count when they hold a
        // packed database.
        cPXString extension;
        PXGetPathExtension(file, extension);
        if (extension.IsEqual(".dat", false))
            continue;
        // A negative result means that the file is no packed database. Notes, pictures and
        // libraries that lie in a plug-in folder are passed over here without a warning.
        if (cKWDBSegmentPackedFile::ProbePackedFile(file, true) < 0)
            continue;
        _AddSegment(kKWDBSegmentPackedFileCID, file);
    }
    _AddSegment(kKWDBSegmentDirectoryCID, folder);
}

bool cVYRApp::_AddSegment(Uint32 classId, const cPXString& path)
{
    cKWPersistResourceManagerPtr manager = _ResourceManager();
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!manager || !com || !com->GetClassObject(classId, kKWDBSegmentIID, &raw))
    {
        KWLogWarning("Warning: cVYRApp::_AddSegment : No segment class %08x for \"%s\"\n", classId,
                     path.ToChar());
        return false;
    }
    cKWRefPtr<cIKWDBSegment> segment;
    segment.Attach(static_cast<cIKWDBSegment*>(raw));
    if (!segment->InitDefault())
    {
        KWLogWarning("Warning: cVYRApp::_AddSegment : The segment for \"%s\" did not "
                     "initialise\n",
                     path.ToChar());
        return false;
    }
    // Each step runs only after the one before it succeeded, so the manager is not given a segment
    // that is not open. On a failure the segment is shut down here, and its last reference goes
    // with the local variable.
    if (!segment->SetPath(path) || !segment->Open(true, false) ||
        !manager->RegisterSegment(segment.get()))
    {
        KWLogWarning("Warning: cVYRApp::_AddSegment : Cannot open \"%s\" as a segment (%08x)\n",
                     path.ToChar(), classId);
        segment->Shutdown();
        return false;
    }
    _LogRegistered(segment.get(), classId);
    return true;
}

void cVYRApp::_RegisterFactories()
{
    // The null pointer leaves it to the manager to make the factory from its class id. The one for
    // key accelerators is made here and handed over ready, as the comment below explains.
    cKWPersistResourceManagerPtr manager = _ResourceManager();
    // The manager reports a factory class that does not exist yet.
    for (const sFactoryEntry& entry : kFactories)
        manager->RegisterFactory(entry.factoryClassId, entry.type, nullptr);
    // The window toolkit's resource kind; the resource module cannot make it.
    cKWRefPtr<cIKWPersistResourceFactory> accelerators(static_cast<cIKWPersistResourceFactory*>(
        cPXWinKeyAcceleratorResFactory::Create()));
    if (accelerators)
        manager->RegisterFactory(kPXWinKeyAcceleratorResFactoryCID, kPXWinKeyAcceleratorResType,
                                 accelerators.get());
}

bool cVYRApp::ReadResourceConfiguration()
{
    cPXString path(mDataFolder);
    path.Append("Sys/Resources.ini");
    if (!PXFileExists(path))
        return true;
    const cPXCommandLine* commandLine = KWFrameWork() ? KWFrameWork()->GetCommandLine() : nullptr;
    cPXString value;
    // The switches are read before the file because they decide which of its groups count. A value
    // other than "on" or "off" leaves the setting as it is.
    for (auto [name, setting] : {std::pair{"packedexemplars", &mbPackedExemplars},
                                 std::pair{"packedtextures", &mbPackedTextures}})
    {
        if (!commandLine || !commandLine->GetOptionValue(name, value, true))
            continue;
        value.MakeLower();
        if (value.IsEqual("on"))
            *setting = true;
        else if (value.IsEqual("off"))
            *setting = false;
    }
    cPXIniFile settings(path);
    if (!settings.Load(cPXString("DBSegments"), _OnDBSegmentsEntry, this) ||
        !settings.Load(cPXString("DBSegmentDirectoryFiles"), _OnDBSegmentDirectoryFilesEntry, this))
        KWLogInfo("cVYRApp::ReadResourceConfiguration : \"%s\" lacks a section\n", path.ToChar());
    return true;
}

void cVYRApp::_OnDBSegmentsEntry(const cPXString& name, const cPXString& value, void* context)
{
    static_cast<cVYRApp*>(context)->_OnDBSegmentsEntry(name, value);
}

void cVYRApp::_OnDBSegmentsEntry(const cPXString& name, const cPXString& value)
{
    // Handles one line of the section. The group lines switch the flags in this table, and the
    // other lines are taken or left according to them, so the order of the lines in the file
    // matters.
    const struct
    {
        const char* group;
        bool* flag;
    } groupFlags[] = {
        {"PACKED_EXEMPLARS", &mbInPackedExemplars},
        {"NON_PACKED_EXEMPLARS", &mbInNonPackedExemplars},
        {"PACKED_TEXTURES", &mbInPackedTextures},
        {"NON_PACKED_TEXTURES", &mbInNonPackedTextures},
    };
    if (name.IsEqual("BEGIN_GROUP") || name.IsEqual("END_GROUP"))
    {
        const bool begin = name.IsEqual("BEGIN_GROUP");
        if (!begin && mSegmentGroups.empty())
        {
            KWLogWarning("Warning: cVYRApp::ReadResourceConfiguration : END_GROUP without an "
                         "open group in Resources.ini\n");
            return;
        }
        // END_GROUP closes the group opened last, and its own value is not looked at. This is a
        // copy because the stack entry it comes from is removed below.
        const cPXString group = begin ? value : mSegmentGroups.back();
        for (const auto& groupFlag : groupFlags)
        {
            // A group name outside the table sets no flag but is still put on the stack, so that
            // its END_GROUP finds its partner.
            if (group.IsEqual(groupFlag.group))
                *groupFlag.flag = begin;
        }
        if (begin)
            mSegmentGroups.push_back(value);
        else
            mSegmentGroups.pop_back();
        return;
    }
    // With packed textures off, a line inside PACKED_TEXTURES is dropped and one inside
    // NON_PACKED_TEXTURES is kept; with them on it is the other way round. Lines outside these
    // groups count in either case.
    if ((mbInPackedExemplars && !mbPackedExemplars) ||
        (mbInNonPackedExemplars && mbPackedExemplars) ||
        (mbInPackedTextures && !mbPackedTextures) || (mbInNonPackedTextures && mbPackedTextures))
        return;
    cKWLocationRegistryPtr locations;
    cPXString location;
    if (locations &&
        locations->ComposeLocation(cPXString(kLocationSchemeSegments), name, value, location))
        locations->AddLocation(location);
}

void cVYRApp::_OnDBSegmentDirectoryFilesEntry(const cPXString& name, const cPXString& value, void*)
{
    cKWLocationRegistryPtr locations;
    cPXString location;
    if (locations &&
        locations->ComposeLocation(cPXString(kLocationSchemeDirectoryFiles), name, value, location))
        locations->AddLocation(location);
}

void cVYRApp::_AddConfiguredSegment(const cIKWString& name, const cIKWString& value, void* context)
{
    static_cast<cVYRApp*>(context)->_AddConfiguredSegment(cPXString(name), cPXString(value));
}

void cVYRApp::_GetLanguageName(cIKWString& out) const
{
    // Three steps down: the folder name of the language, its plain name when it has no folder, and
    // the default name when there is no language manager.
    out.FromChar(kDefaultLanguageName);
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    if (languages && !languages->GetLanguageFolder(out, 0))
        languages->GetLanguageName(out, 0);
}

bool cVYRApp::_IsInsideDataFolders(const cPXString& path) const
{
    // Compares the beginning of the path's text with each folder. A path with a ".." step is
    // refused before that, as "Data/../other" begins like one inside. The folders must end in a
    // separator, or "Data2/x" would pass for something in "Data".
    const std::string system = PXToSystemPath(std::string_view(path.ToChar(), path.Strlen()));
    if (PXHasParentStep(system))
        return false;
    for (const cPXString* folder : {&mDataFolder, &mMediaDataFolder})
    {
        if (!folder->IsEmpty() && system.compare(0, folder->Strlen(), folder->ToChar()) == 0)
            return true;
    }
    return false;
}

void cVYRApp::_AddConfiguredSegment(const cPXString& name, const cPXString& value)
{
    // An entry's name is the segment's id in hexadecimal. Its value holds the class id,
    // hexadecimal as well, and the path, parted by a semicolon.
    const Uint32 segmentId = PXHexToUint32(name.ToChar());
    cPXString path(value);
    cPXString classText;
    if (!path.SplitAtChar(';', classText) || path.IsEmpty())
    {
        KWLogWarning("Warning: cVYRApp::_AddConfiguredSegment : Bad entry \"%s\" = \"%s\" in "
                     "Resources.ini\n",
                     name.ToChar(), value.ToChar());
        return;
    }
    const Uint32 classId = PXHexToUint32(classText.ToChar());

    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(classId, kKWDBSegmentIID, &raw))
    {
        KWLogWarning("Warning: cVYRApp::_AddConfiguredSegment : No segment class %08x for \"%s\" "
                     "in Resources.ini\n",
                     classId, name.ToChar());
        return;
    }
    cKWRefPtr<cIKWDBSegment> segment;
    segment.Attach(static_cast<cIKWDBSegment*>(raw));
    if (!segment->InitDefault())
        return;
    segment->SetSegmentID(segmentId);

    bool folderKind = false;
    void* kind = nullptr;
    // Tells whether the segment works on a folder or on one file, which decides below what must
    // exist at the path. The query gives a reference that is released at once, as only the answer
    // matters. The first kind is asked for by itself because it needs the hexadecimal name mode.
    if (segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, &kind))
    {
        folderKind = true;
        static_cast<cIKWDBSegmentDirectoryFiles*>(kind)->SetHexNameMode(true, true);
        static_cast<cIKWUnknown*>(kind)->Release();
    }
    else if (segment->QueryInterface(kKWDBSegmentDirectoryIID, &kind))
    {
        folderKind = true;
        static_cast<cIKWUnknown*>(kind)->Release();
    }

    // Two candidates are built. With the data folder "/g/" and the media data folder "/m/",
    // "%DataDirectory%Sys/A" gives "/g/Sys/A" and "/m/Sys/A". Text before the placeholder is
    // dropped. Without a placeholder both stay equal.
    cPXString first(path);
    cPXString second(path);
    const Sint32 placeholder = path.Find(kDataDirectoryPlaceholder);
    if (placeholder >= 0)
    {
        const cPXString rest = path.Mid(static_cast<Uint32>(placeholder) +
                                        std::string(kDataDirectoryPlaceholder).size());
        first = mDataFolder;
        first.Append(rest);
        second = mMediaDataFolder;
        second.Append(rest);
    }
    if (path.Find(kLanguagePlaceholder) >= 0)
    {
        cPXString language;
        _GetLanguageName(language);
        for (cPXString* candidate : {&first, &second})
        {
            // Looked up anew in each candidate, since the two folders differ in length and the
            // placeholder stands at a different place in each. The first occurrence is replaced.
            const Sint32 at = candidate->Find(kLanguagePlaceholder);
            if (at >= 0)
            {
                candidate->Erase(static_cast<Uint32>(at),
                                 static_cast<Sint32>(std::string(kLanguagePlaceholder).size()));
                candidate->Insert(static_cast<Uint32>(at), language);
            }
        }
    }
    // The settings file may only name what lies in the game's data folders: a candidate outside
    // them is not even looked at.
    const auto systemPath = [](const cPXString& path)
    { return cPXString(PXToSystemPath(std::string_view(path.ToChar(), path.Strlen())).c_str()); };
    const cPXString firstPath = systemPath(first);
    // A file must exist and not be a folder, which the extra test rules out. If the first
    // candidate fails, the second is taken without asking whether it exists; opening it below
    // shows that.
    const bool firstExists =
        _IsInsideDataFolders(firstPath) &&
        (folderKind ? PXDirectoryExists(firstPath)
                    : PXFileExists(firstPath) && !PXDirectoryExists(firstPath));
    const cPXString choice = firstExists ? firstPath : systemPath(second);
    if (!_IsInsideDataFolders(choice))
    {
        KWLogWarning("Warning: cVYRApp::_AddConfiguredSegment : \"%s\" in Resources.ini lies "
                     "outside the data folders\n",
                     choice.ToChar());
        segment->Shutdown();
        return;
    }
    cKWPersistResourceManagerPtr manager = _ResourceManager();
    // The registration follows only a successful open. Otherwise the segment is closed if it is
    // open, and shut down.
    if (manager && segment->SetPath(choice) && segment->Open(true, false))
    {
        manager->RegisterSegment(segment.get());
        _LogRegistered(segment.get(), classId);
        return;
    }
    KWLogWarning("Warning: cVYRApp::_AddConfiguredSegment : Cannot open \"%s\" as a segment "
                 "(%08x)\n",
                 choice.ToChar(), classId);
    if (segment->IsOpen())
        segment->Close();
    segment->Shutdown();
}

// The city

namespace
{

constexpr Uint32 kKeepAliveIntervalMs = 1000;
// The three limits for emptying the queues around the start and the end of a city: up to 100
// passes whatever time they take, then more while under 5000 ms, and 500 at the most.
constexpr Uint32 kDrainMinPasses = 100;
constexpr Uint32 kDrainMaxPasses = 500;
constexpr Uint32 kDrainTimeLimitMs = 5000;
// Held down while the player answers a save question, this key turns on the option that is passed
// through the save to the receivers of its messages.
constexpr Uint32 kAltKey = 18;
constexpr Uint32 kProgramVersionType = 0x0b7d45e0;
constexpr Uint32 kProgramVersionGroup = 0x0b7d45e1;
constexpr Uint32 kProgramVersionInstance = 0x0b7d45e2;
constexpr Uint16 kProgramVersionRecordVersion = 3;
constexpr const char* kSavedCityName = "SavedCity.vyr";
// A file being replaced is first copied here, and kept until the replacement succeeded.
constexpr const char* kBackupSuffix = "_";
// The application's texts.
constexpr Uint32 kAppTextGroup = 0x6a231eaa;
constexpr Uint32 kCloseCityQuestion = 0x2a56cd9b;
constexpr Uint32 kCloseCityCaption = 0x2a56cda8;
constexpr Uint32 kCityLoadFailedText = 0x4a56cea6;
constexpr Uint32 kCityLoadFailedCaption = 0xca56ce8c;
constexpr Uint32 kCitySaveLockedText = 0xca666b15;
constexpr Uint32 kCitySaveLockedCaption = 0xaa666afd;
constexpr Uint32 kCitySaveFailedText = 0x4a56ce71;
constexpr Uint32 kCitySavedText = 0x2a56ce36;
// The quit and leave-the-city questions: the dialogs of one layout, and their answers.
constexpr Uint32 kQuitDialogLayout = 0xaa921f4f;
constexpr Uint32 kQuitSaveDialogID = 0x0a55161d;
constexpr Uint32 kExitSaveDialogID = 0x6a553aa4;
constexpr Uint32 kQuitConfirmDialogID = 0x4a551b4c;
constexpr Uint32 kQuitSaveAnswer = 0x8a921f5b;
constexpr Uint32 kQuitDontSaveAnswer = 0x8a921f65;
constexpr Uint32 kQuitConfirmAnswer = 0x8a921f70;
// While the city may not be saved (a disaster runs) it can only be left as it is.
constexpr Uint32 kLockedQuitDialogLayout = 0x2a96ed21;
constexpr Uint32 kLockedQuitDialogID = 0x4a89b3f2;
constexpr Uint32 kLockedQuitAnswer = 0xea57da59;

void _ShowAppMessage(Uint32 caption, Uint32 text, const cIKWString* detail)
{
    cPXString captionText, messageText;
    cVYRLocalizedString::Load(captionText, kAppTextGroup, caption, nullptr);
    cVYRLocalizedString::Load(messageText, kAppTextGroup, text, nullptr);
    // The detail is put in brackets behind the caption: with "Harbour.vyr" the caption ends in "
    // (Harbour.vyr)". A null or empty detail leaves the caption alone.
    if (detail && detail->Strlen() > 0)
    {
        captionText.Append(" (");
        captionText.Append(*detail);
        captionText.Append(")");
    }
    ShowMessageDialog(captionText, messageText);
}

// Data word 1 and object 1 the city; word 2 whether it is new.
bool _DeliverCityMessage(Uint32 type, cIVYRCity* city, Uint32 isNew, bool now)
{
    // With "now" the receivers have run when this returns. Otherwise the message waits in the
    // queue until it is drained, behind those posted before it. The result is false when there is
    // no message server.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return false;
    message->SetDataPointer(1, city);
    message->SetData(2, isNew);
    message->SetData(3, 0);
    message->SetObject1(city);
    return now ? server->MessageSend(message) : server->MessagePost(message, false);
}

// Word 1 the segment (none for the post-save message), then the paths and the option.
void _SendSegmentMessage(Uint32 type, cIKWUnknown* segment, const cPXString* path,
                         const cPXString* finalPath = nullptr, Uint32 option = 0)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    // The message carries the plain addresses of strings that belong to the caller. That works
    // because it is sent, not posted: every receiver is done before the call returns. Posting it
    // would leave the addresses pointing at strings that are gone.
    message->SetDataPointer(1, segment);
    message->SetDataPointer(2, path);
    if (finalPath)
    {
        message->SetDataPointer(3, finalPath);
        message->SetData(4, option);
    }
    server->MessageSend(message);
}

void _PurgeResources()
{
    if (cKWPersistResourceManagerPtr manager = _ResourceManager())
        manager->PurgeResources();
}

// A save-file segment on the path, open or null.
cKWRefPtr<cKWDBSegmentSaveFile> _OpenSaveFile(const cPXString& path, bool write)
{
    // The segment is opened either for reading or for writing, not for both. It is not yet known
    // to the resource manager: a caller whose city needs its resources adds it there.
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile());
    if (!segment->InitDefault())
        return {};
    if (!segment->SetPath(path) || !segment->Open(!write, write))
    {
        segment->Shutdown();
        return {};
    }
    return segment;
}

} // namespace

cIVYRCity* cVYRApp::GetCity() const
{
    return mpCity;
}

void cVYRApp::_DrainMessages()
{
    DrainMessageQueue(kDrainMinPasses, kDrainMaxPasses, kDrainTimeLimitMs);
    DrainTickMessageQueue(kDrainMinPasses, kDrainMaxPasses, kDrainTimeLimitMs);
}

bool cVYRApp::NewCity(cIKWUnknown* regionalCity)
{
    // Holds the record while the old city closes, which drops the application's own reference and
    // reopens the region. Afterwards the region's present record is looked up by it.
    cKWRefPtr<cIKWUnknown> given(regionalCity);
    if (mpCity && !CloseCityPrompt(true))
        return false;
    mpRegionalCity = _RefindRegionalCity(given);
    return _CreateCity();
}

bool cVYRApp::LoadSavedCity()
{
    // CloseCityPrompt returns false when the player's city is to stay open, and then nothing is
    // loaded. The path passed on has no regional record, so _ReadCityHeader takes the one kept in
    // the file.
    if (mpCity && !CloseCityPrompt(true))
        return false;
    cPXString path;
    _GetSavedCityPath(path);
    if (LoadCity(path, nullptr))
        return true;
    _ShowAppMessage(kCityLoadFailedCaption, kCityLoadFailedText, nullptr);
    return false;
}

void cVYRApp::_GetSavedCityPath(cIKWString& out)
{
    cPXString path;
    if (cIKWFileSystemService* fileSystem = KWGetCachedFileSystemService())
        fileSystem->GetProgramDirectory(path);
    path.Append(kSavedCityName);
    out.Copy(path);
}

bool cVYRApp::_CreateCity()
{
    // Does not close a city that is open: the callers do that first, with or without a question.
    if (mpCity)
        return false;
    const cKWScopedCursor busy(kKWCursorWait);
    cVYRScreenKeepAlive keepAlive(kKeepAliveIntervalMs);
    _ShowCityScreen();
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(kVYRCityCID, kVYRCityIID, &raw))
    {
        KWLogError("Error: cVYRApp::_CreateCity : Could not create the city (%08x)\n", kVYRCityCID);
        return false;
    }
    mpCity.Attach(static_cast<cIVYRCity*>(raw));
    cKWRefPtr<cIVYRRegionalCity> regional;
    // A city founded in a region gets its start from the regional record, which has to happen
    // before Init builds on it. Without a record the city starts on its own defaults.
    if (mpRegionalCity && mpRegionalCity->QueryInterface(kVYRRegionalCityIID, regional.AsPPVoid()))
        regional->SetUpNewCity(mpCity);
    _InitCity(true);
    // _InitCity posts most of its messages. They are handled here, so that the city is fully
    // announced when the caller gets it back.
    _DrainMessages();
    _PurgeResources();
    keepAlive.Poll();
    return true;
}

void cVYRApp::_InitCity(bool isNew)
{
    // The last city's shutdown left the animation ticks paused, and the service outlives it:
    // the new city's terrain, automata and animations run on them.
    cVYRSuspendScope resume;
    resume.mbAnimation = true;
    resume.Apply(false);
    // Sent at once, because its receivers must have run before the city's Init. The four after
    // Init are posted and arrive in the order in which they stand.
    _DeliverCityMessage(kVYRMessagePreCityInit, mpCity, isNew, true);
    mpCity->Init();
    _DeliverCityMessage(kVYRMessagePostAppServicesInit, mpCity, 0, false);
    _DeliverCityMessage(kVYRMessagePostCityInit, mpCity, isNew, false);
    _DeliverCityMessage(kVYRMessagePostAppServicesInitComplete, mpCity, 0, false);
    _DeliverCityMessage(kVYRMessagePostCityInitComplete, mpCity, 0, false);
}

bool cVYRApp::LoadCity(const cIKWString& path, cIKWUnknown* regionalCity)
{
    // A script that runs on while the game quits must not open a city the quit then drops.
    if (_RefusedWhileQuitting("cVYRApp::LoadCity : The game quits; no city is loaded"))
        return false;
    cKWRefPtr<cIKWUnknown> given(regionalCity);
    // Closes without asking and without saving. Methods that want the player's consent ask for it
    // before they come here.
    if (mpCity)
        CloseCity();
    mpRegionalCity = _RefindRegionalCity(given);
    cVYRScreenKeepAlive keepAlive(kKeepAliveIntervalMs);
    const cPXString file(path);
    bool loaded = false;
    cKWRefPtr<cKWDBSegmentSaveFile> segment = _OpenSaveFile(file, false);
    // Checked before anything is loaded, so a file with a version that is not accepted changes no
    // state of the game beyond the city that was closed.
    const Uint32 version = segment ? ReadSaveVersion(segment->GetDBSegment()) : 0;
    if (!segment)
        KWLogError("Error: cVYRApp::LoadCity : Could not open the city file \"%s\"\n",
                   file.ToChar());
    else if (!VYRIsSaveVersionAccepted(version))
    {
        KWLogError("Error: cVYRApp::LoadCity : The city file \"%s\" has a save version that cannot "
                   "be read (%08x)\n",
                   file.ToChar(), version);
        segment->Shutdown();
        _ReleaseCitySegment();
    }
    else
    {
        _SendSegmentMessage(kVYRMessagePreLoad, segment->GetDBSegment(), &file);
        // The member keeps the segment open for as long as the city lives. The file then stays a
        // source of resources, and _ReleaseCitySegment takes it out of the resource manager again.
        mpCitySegment = segment;
        if (cKWPersistResourceManagerPtr manager = _ResourceManager())
            manager->AddSegmentToBack(segment->GetDBSegment());
        // The objects come first: the header refers to the city among them, and reading it is what
        // sets mpCity. If loading the objects fails, the header is not read.
        loaded = segment->LoadObjects() && _ReadCityHeader(segment);
        if (loaded)
        {
            // The city keeps no region link to take from the regional city.
            mpCity->SetSaveFilePath(file);
            // The city keeps no name-changed flag to clear.
            _ShowCityScreen();
            _SendSegmentMessage(kVYRMessageLoad, segment->GetDBSegment(), &file);
            _SendSegmentMessage(kVYRMessagePostLoad, segment->GetDBSegment(), &file);
            _InitCity(false);
        }
        else
        {
            KWLogError("Error: cVYRApp::LoadCity : The city in \"%s\" is damaged\n", file.ToChar());
            // The order counts here: the half-loaded cities are shut down while the segment is
            // still there, then the references go, and the segment last.
            _ShutDownRefusedCities(segment);
            mpCity.Reset();
            _ReleaseCitySegment();
        }
    }
    segment.Reset();
    _DrainMessages();
    _PurgeResources();
    keepAlive.Poll();
    return loaded;
}

bool cVYRApp::_ReadCityHeader(cKWDBSegmentSaveFile* segment)
{
    // Fills mpCity from the reference that the header record holds to one of the loaded objects. A
    // false result means that the file has no usable city.
    if (!VYRReadCityHeader(segment, mpCity))
        return false;
    // A city opened without its region's record takes the one its file keeps.
    cKWRefPtr<cIVYRRegionalCity> regional;
    if (!mpRegionalCity && VYRReadRegionalCityRecord(segment, regional))
        mpRegionalCity = regional.get();
    return true;
}

void cVYRApp::_ShutDownRefusedCities(cKWDBSegmentSaveFile* segment)
{
    // Goes through the object table and not through mpCity, because the header may have failed
    // before mpCity was set. Each loaded object that answers as a city is shut down.
    cIKWPersistObjectTable* table = segment->GetObjectTable();
    if (!table)
        return;
    table->ForEachObject(
        [](cIKWSerializableObject* object, void*)
        {
            cKWRefPtr<cIVYRCity> city;
            if (object->QueryInterface(kVYRCityIID, city.AsPPVoid()))
                city->Shutdown();
        },
        nullptr);
}

bool cVYRApp::_WriteCityHeader(cKWWriteRecordRef& header, cKWDBSegmentSaveFile* segment)
{
    if (!header.IsValid())
        return false;
    cIKWWriteRecord* record = header.mpRecord;
    record->WriteSint16(kVYRCityHeaderVersion);
    VYRWriteObjectRef(*record, mpCity);
    if (record->IsFailed())
        return false;
    cKWRefPtr<cIVYRRegionalCity> regional;
    // A city without a regional record, or with one that lacks the interface, has nothing more to
    // write and counts as done. Otherwise the result is that of writing the record.
    return !mpRegionalCity ||
           !mpRegionalCity->QueryInterface(kVYRRegionalCityIID, regional.AsPPVoid()) ||
           VYRWriteRegionalCityRecord(segment, regional);
}

bool cVYRApp::SaveCurrentCity(bool option)
{
    if (!mpCity)
        return false;
    // The path may be empty for a city that was not saved before. SaveCity then builds one from
    // the region, or fails if the city has no regional record.
    cPXString path;
    mpCity->GetSaveFilePath(path);
    return SaveCity(path, option);
}

bool cVYRApp::SaveCity(const cIKWString& path, bool option)
{
    // The city is written to a temporary file beside its target, the open file is released, the
    // temporary file takes its place, and the file is opened again. The city's old file is
    // untouched up to the replacement. After a failure the remaining writing steps are skipped,
    // but the clean-up and the reopening still run.
    const cKWScopedCursor busy(kKWCursorWait);
    cVYRScreenKeepAlive keepAlive(kKeepAliveIntervalMs);
    cVYRSuspendScope suspend(false, true, true, true);
    cVYRTaskKeyScope taskKeys;
    if (!mpCity)
        return false;
    // A city of the region goes where the region's naming rule puts it; one opened from a file
    // of its own stays there.
    cPXString target(path);
    cPXString cityName;
    mpCity->GetCityName(cityName);
    if (mpRegionalCity)
        VYRMakeCityFilePathInRegion(cityName, mpCity->GetCityID(), target);
    // True when the region's rule gives another name than the path asked for: a city last saved as
    // "Harbour" and since renamed "Port" gets a new file, and the old one is deleted further down.
    const bool renamed = !target.IsEqual(path, true);
    cPXString oldPath;
    // Remembered because the city is given its new path before the writing starts. If the save
    // fails, it gets this one back.
    mpCity->GetSaveFilePath(oldPath);
    mpCity->SetSaveFilePath(target);
    // The new file is made beside the target so that it can replace it in one step. It is held
    // while this save uses it, so that a save of another run into the same folder, which first
    // deletes what saves cut short left there, passes it by.
    cPXString folder;
    PXGetPathDirectory(target, folder);
    if (folder.IsEmpty())
        folder = "./";
    cPXString temporary;
    // -1 means that no temporary file is held. It stays so for an empty target, which makes the
    // save fail below with an error instead of writing to an unnamed place.
    Sint32 hold = -1;
    if (!target.IsEmpty())
    {
        PXDeleteUnheldTempFiles(folder);
        hold = PXMakeHeldTempFileName(folder, temporary);
    }
    bool saved = hold >= 0;
    if (!saved)
        KWLogError("Error: cVYRApp::SaveCity : No temporary file could be made beside \"%s\"\n",
                   target.ToChar());
    saved = saved && _WriteCityToFile(temporary, target, option);
    // The open city's own file must be free to be replaced.
    _ReleaseCitySegment();
    // The city keeps no name-changed flag to clear.
    saved = saved && _ReplaceCityFile(temporary, target);
    // A city saved under a new name keeps no second copy under its old one; the old file goes
    // only once the new one stands.
    if (saved && renamed)
    {
        const cPXString given(path);
        if (!given.IsEmpty() && PXFileExists(given))
            PXDeleteFile(given);
    }
    // After a good save the temporary file has already become the target, so this deletes what a
    // failed one left. The hold is let go only after that.
    if (!temporary.IsEmpty() && PXFileExists(temporary))
        PXDeleteFile(temporary);
    PXLetGoOfFile(hold);
    // The path is settled first, because _OpenCitySegment opens whatever file the city names: the
    // new one after a good save, the old one after a failed one.
    mpCity->SetSaveFilePath(saved ? target : oldPath);
    _OpenCitySegment();
    // The neighbours' files take the deals with this city as this save holds them.
    if (cIVYRRegion* region = saved && mpRegionalCity ? GetCurrentRegion() : nullptr)
        region->StoreCurrentCityDeals();
    // The name of a city's file has changed, so the region is closed and opened again, and the
    // record of the open city is looked up afresh.
    if (saved && renamed)
        _RefreshRegion();
    keepAlive.Poll();
    return saved;
}

bool cVYRApp::_WriteCityToFile(const cPXString& temporary, const cPXString& target, bool option)
{
    // Writes the save version, the program version, the header and then the objects. The messages
    // carry both paths: the file being written now and the one it will become.
    cKWRefPtr<cKWDBSegmentSaveFile> segment = _OpenSaveFile(temporary, true);
    if (!segment)
    {
        KWLogError("Error: cVYRApp::SaveCity : Could not open the file \"%s\"\n",
                   temporary.ToChar());
        return false;
    }
    cIKWDBSegment* database = segment->GetDBSegment();
    _SendSegmentMessage(kVYRMessagePreSave, database, &temporary, &target, option);
    _SendSegmentMessage(kVYRMessageSaveBegin, database, &temporary, &target, option);
    bool saved = WriteSaveVersion(database);
    {
        // The block ends this record before the header record is opened. Four version numbers go
        // into it, and a record that could not be opened or failed on the way makes the save fail.
        cKWWriteRecordRef version(static_cast<cIKWDBSegmentSaveFile*>(segment), kProgramVersionType,
                                  kProgramVersionGroup, kProgramVersionInstance,
                                  kProgramVersionRecordVersion);
        cPXFileVersionInfo module;
        for (Uint32 part = 0; part < 4 && version.IsValid(); ++part)
            version.mpRecord->WriteUint32(module.GetVersionPart(part));
        saved = saved && version.IsValid() && !version.mpRecord->IsFailed();
    }
    if (saved)
    {
        // The save messages go out while the header record is open; it is closed before the
        // objects are written.
        cKWWriteRecordRef header(static_cast<cIKWDBSegmentSaveFile*>(segment), kVYRCityHeaderType,
                                 kVYRCityHeaderGroup, kVYRCityHeaderInstance,
                                 kVYRCityHeaderRecordVersion);
        saved = _WriteCityHeader(header, segment);
        if (saved)
        {
            _SendSegmentMessage(kVYRMessageSave, database, &temporary, &target, option);
            _SendSegmentMessage(kVYRMessagePostSave, nullptr, &temporary, &target, option);
        }
    }
    // Skipped when an earlier record failed, as the file will be thrown away in any case.
    saved = saved && segment->SaveObjects();
    // Closing writes the index; the file is whole only once that succeeded.
    saved = segment->Close() && saved;
    segment->Shutdown();
    if (!saved)
        KWLogError("Error: cVYRApp::SaveCity : The city could not be written to \"%s\"\n",
                   temporary.ToChar());
    return saved;
}

bool cVYRApp::_ReplaceCityFile(const cPXString& temporary, const cPXString& target)
{
    // "Harbour.vyr" is kept as "Harbour.vyr_" while it is being replaced. A target that does not
    // exist yet needs no backup.
    cPXString backup(target);
    backup.Append(kBackupSuffix);
    const bool replacing = PXFileExists(target);
    if (replacing)
    {
        // A backup left by an interrupted save is in the way of the new link or copy and must go
        // first. If it cannot be deleted, the method stops with the target still untouched.
        if (PXFileExists(backup) && !PXDeleteFile(backup))
        {
            KWLogError("Error: cVYRApp::SaveCity : The old backup \"%s\" cannot be deleted\n",
                       backup.ToChar());
            return false;
        }
        // A save never writes into a city's file in place, so a second name for the file holds
        // the old city as a copy would, through the rename and until it is deleted.
        if (!PXLinkFile(target, backup) && !PXCopyFile(target, backup, false))
        {
            KWLogError("Error: cVYRApp::SaveCity : No backup of \"%s\" could be made\n",
                       target.ToChar());
            return false;
        }
    }
    // The rename puts the whole new file in the old one's place in one step.
    const bool replaced = PXReplaceFile(temporary, target);
    if (!replaced)
        KWLogError("Error: cVYRApp::SaveCity : \"%s\" could not be replaced\n", target.ToChar());
    if (replacing)
        PXDeleteFile(backup);
    return replaced;
}

void cVYRApp::_OpenCitySegment()
{
    // Needs an open city. An empty path or a file that does not open leaves mpCitySegment null,
    // and the city runs on without its file among the resources.
    cPXString path;
    mpCity->GetSaveFilePath(path);
    if (path.IsEmpty())
        return;
    mpCitySegment = _OpenSaveFile(path, false);
    if (!mpCitySegment)
        return;
    if (cKWPersistResourceManagerPtr manager = _ResourceManager())
        manager->AddSegmentToBack(mpCitySegment->GetDBSegment());
}

void cVYRApp::_ReleaseCitySegment()
{
    if (!mpCitySegment)
        return;
    // Taken out of the resource manager before it is shut down, so that no search can reach a
    // closed segment. Without a segment the method does nothing, so callers need not ask first.
    if (cKWPersistResourceManagerPtr manager = _ResourceManager())
        manager->RemoveSegment(mpCitySegment->GetDBSegment());
    mpCitySegment->Shutdown();
    mpCitySegment.Reset();
}

bool cVYRApp::_WriteCityToFile(const cPXString& path)
{
    // Unlike the overload above, this writes just the data a city is rebuilt from: no versions, no
    // header and no save messages. The file is therefore no save that LoadCity could open.
    cVYRScreenKeepAlive keepAlive(kKeepAliveIntervalMs);
    cVYRSuspendScope suspend(false, true, true, true);
    cKWRefPtr<cKWDBSegmentSaveFile> segment = _OpenSaveFile(path, true);
    if (!segment)
        return false;
    const bool written =
        mpCity->WriteRebuildData(static_cast<cIKWDBSegmentSaveFile*>(segment.get())) &&
        segment->Close();
    segment->Shutdown();
    keepAlive.Poll();
    return written;
}

void cVYRApp::_RebuildObliteratedCity()
{
    // Saves the rebuild data to a temporary file, shuts the old city down, deletes its save file,
    // creates a new city while the data is at hand, and saves that one under the old path. The
    // regional record stays, because _ShutdownCity, unlike CloseCity, does not drop it.
    if (!mpCity)
        return;
    const cKWScopedCursor busy(kKWCursorWait);
    cPXString temporary;
    if (PXMakeTempFileNameInPlace(temporary))
        _WriteCityToFile(temporary);
    // The rebuilt city's view keeps the screen size of the old one.
    Uint32 viewSize[2] = {0, 0};
    const cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (render)
        render->GetViewSize(viewSize[0], viewSize[1]);
    // Read while the old city still exists; both the deletion of its file and the new city need
    // it.
    cPXString path;
    mpCity->GetSaveFilePath(path);
    mpCity->SetEstablished(false);
    _ShutdownCity();
    if (!path.IsEmpty())
        PXDeleteFile(path);
    cKWRefPtr<cKWDBSegmentSaveFile> rebuild =
        temporary.IsEmpty() ? nullptr : _OpenSaveFile(temporary, false);
    if (rebuild)
    {
        // Set only for the time _CreateCity runs, so that the creation can find the old city's
        // data there. A city founded in the usual way finds it empty.
        mpRebuildSegment = rebuild;
        if (_CreateCity())
        {
            mpCity->SetEstablished(false);
            mpCity->SetSaveFilePath(path);
        }
        mpRebuildSegment.Reset();
        rebuild->Close();
        if (mpCity)
            SaveCity(path, false);
    }
    // The old pointer serves only as a sign that there was a view and so a size worth restoring.
    // The view it pointed to may have gone with its city, so the current one is asked for anew.
    if (cIVYR3DRender* rebuilt = render ? VYRGetCurrent3DRender() : nullptr)
        rebuilt->SetViewSize(viewSize[0], viewSize[1]);
    if (rebuild)
        rebuild->Shutdown();
    rebuild.Reset();
    if (!temporary.IsEmpty())
        PXDeleteFile(temporary);
}

bool cVYRApp::CloseCity()
{
    // Closes without a question and without a save. The result tells whether a city was open; the
    // resources are purged either way.
    const bool wasOpen = mpCity;
    if (wasOpen)
        _ShutdownCity();
    if (wasOpen)
    {
        // The record goes before the region is read again, so _RefreshRegion finds no current city
        // and does not look one up.
        _DropRegionalCity();
        _RefreshRegion();
    }
    _PurgeResources();
    return wasOpen;
}

void cVYRApp::_ShutdownCity()
{
    // Left suspended: the next city starts the animation ticks again, and has a simulation and
    // a view of its own.
    cVYRSuspendScope suspend;
    suspend.mbAnimation = suspend.mbSimulation = suspend.mbView = true;
    suspend.Apply(true);
    // Messages still waiting may point at the city, so they are handled while it exists and stands
    // still.
    _DrainMessages();
    // Sent at once so that its receivers can let go of the city before Shutdown. The message after
    // it is posted and reaches them later, from the queue.
    _DeliverCityMessage(kVYRMessagePreCityShutdown, mpCity, 0, true);
    mpCity->Shutdown();
    _DeliverCityMessage(kVYRMessagePostCityShutdown, mpCity, 0, false);
    mpCity.Reset();
    // The file's segment goes after the city, which may still use it while shutting down.
    _ReleaseCitySegment();
}

void cVYRApp::SetConfirmDialog(cIVYRConfirmDialog* dialog)
{
    mpConfirmDialog = dialog;
}

bool cVYRApp::CloseCityPrompt(bool ask)
{
    cVYRSuspendScope suspend(false, true, true, true);
    // False also when there is no city, so callers that merely want none to be open test mpCity
    // before they call.
    if (!mpCity)
        return false;
    if (ask)
    {
        // Without a dialog the player cannot be asked, so the city stays open.
        if (!mpConfirmDialog)
            return false;
        cPXString caption, question;
        cVYRLocalizedString::Load(caption, kAppTextGroup, kCloseCityCaption, nullptr);
        cVYRLocalizedString::Load(question, kAppTextGroup, kCloseCityQuestion, nullptr);
        // A yes saves the city and, if the save fails, leaves it open. A no closes it with its
        // changes lost, as the player chose.
        if (mpConfirmDialog->ShowConfirmDialog(caption, question, nullptr, nullptr) &&
            !SaveCityWithMessages(true, PXIsKeyDown(kAltKey)))
            return false;
    }
    return CloseCity();
}

bool cVYRApp::SaveCityWithMessages(bool confirm, bool option)
{
    cVYRSuspendScope suspend(false, true, true, true);
    if (!mpCity)
        return false;
    // The quit's own save comes before the quit; a save asked for after it is a script's that
    // runs on, whose message box the closing game could not show.
    if (_RefusedWhileQuitting("cVYRApp::SaveCityWithMessages : The game quits; the city is not "
                              "saved"))
        return false;
    // Refused before anything is written, and the player is told why. The callers see false, as
    // for a failed save.
    if (mpCity->IsDisasterLocked())
    {
        _ShowAppMessage(kCitySaveLockedCaption, kCitySaveLockedText, nullptr);
        return false;
    }
    const bool saved = SaveCurrentCity(option);
    // With "confirm" both outcomes are shown; without it only a failure is, so a quit that saves
    // well shows no extra message box.
    if (!saved || confirm)
    {
        cPXString path;
        // Read after the save, which may have given the city another file name; the message must
        // show the one in use now.
        mpCity->GetSaveFilePath(path);
        cPXString name;
        PXGetPathFileName(path, name, true);
        _ShowAppMessage(kCloseCityCaption, saved ? kCitySavedText : kCitySaveFailedText, &name);
    }
    return saved;
}

bool cVYRApp::QuitGame(bool ask, bool save)
{
    cVYRSuspendScope suspend(false, true, true, true);
    if (mpCity && mpCity->IsDisasterLocked())
    {
        // A locked city cannot be saved, so the question is whether to quit without it. Unasked,
        // the quit goes ahead and "save" is not looked at.
        if (ask && VYRRunModalDialog(kLockedQuitDialogLayout, kLockedQuitDialogID) !=
                       kLockedQuitAnswer)
            return false;
        _PostQuit();
        return true;
    }
    if (ask)
    {
        // Without a city there is nothing to save: the plain question whether to quit.
        if (!mpCity)
            return QuitGameConfirm(true);
        const Uint32 answer = VYRRunModalDialog(kQuitDialogLayout, kQuitSaveDialogID);
        // Any other answer, such as closing the dialog, cancels the quit. Of the two that remain,
        // the player's choice replaces the "save" that was passed in.
        if (answer != kQuitSaveAnswer && answer != kQuitDontSaveAnswer)
            return false;
        save = answer == kQuitSaveAnswer;
    }
    if (save && mpCity)
    {
        // Whatever is still waiting in the queues is handled first, so that its effects on the
        // city are part of the save.
        _DrainMessages();
        // A failed save, which says so, stops the quit instead of going on: the player's city
        // stays open rather than being lost with the game.
        if (!SaveCityWithMessages(false, PXIsKeyDown(kAltKey)))
            return false;
    }
    _PostQuit();
    return true;
}

bool cVYRApp::QuitGameConfirm(bool ask)
{
    if (ask && VYRRunModalDialog(kQuitDialogLayout, kQuitConfirmDialogID) != kQuitConfirmAnswer)
        return false;
    _PostQuit();
    return true;
}

void cVYRApp::_PostQuit()
{
    // The quit comes back to DoMessage as a delayed message, after the dialog, script or command
    // that asked for it has returned. Closing the city and the windows right here would pull them
    // from under that caller.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(kVYRMessageUnilateralQuit) : nullptr;
    if (message)
        server->MessagePostDelayed(message, static_cast<cIKWMessageTarget*>(this));
}

bool cVYRApp::ExitToRegion(bool ask)
{
    if (ask && mpCity)
    {
        // The suspension ends with this block, before CloseCity runs. _ShutdownCity sets one of
        // its own that is meant to last until the next city.
        cVYRSuspendScope suspend(false, true, true, true);
        if (mpCity->IsDisasterLocked())
        {
            if (VYRRunModalDialog(kLockedQuitDialogLayout, kLockedQuitDialogID) !=
                kLockedQuitAnswer)
                return false;
        }
        else
        {
            const Uint32 answer = VYRRunModalDialog(kQuitDialogLayout, kExitSaveDialogID);
            if (answer != kQuitSaveAnswer && answer != kQuitDontSaveAnswer)
                return false;
            // As for the quit, a failed save keeps the city open.
            if (answer == kQuitSaveAnswer && !SaveCityWithMessages(false, PXIsKeyDown(kAltKey)))
                return false;
        }
    }
    // Reached unasked, after "don't save", or after a good save. Without "ask" the city's unsaved
    // changes are dropped.
    _UpdateGraphicsTwice();
    CloseCity();
    if (!mpCity)
        _ShowRegionScreen();
    return true;
}

bool cVYRApp::_Quit()
{
    // Several quit messages may be waiting, for instance from a script that asks twice. Only the
    // first one closes the city and ends the framework.
    if (mbQuitOnce)
        return false;
    mbQuitOnce = true;
    _UpdateGraphicsTwice();
    // The city goes while its screen is still there, then the screen is hidden, and the framework
    // is told last to end with the code for a normal exit.
    CloseCity();
    if (cVYRWinApp* window = _AppWindow())
        window->HideScreen();
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->Quit(0);
    return true;
}

// Fonts

namespace
{

constexpr Uint32 kMaxFaces = 64;
// Lower-case parts of family names, matched anywhere in a face's name. They are left out for the
// languages of the table below; for any other language _InitFonts removes nothing.
constexpr const char* kGameFaces[] = {"arial mt", "arta", "courier ld", "stoclet"};

// The faces a language leaves out besides the game's own, and the system font that, when it can
// be added, leaves out one face more.
struct sFaceExclusions
{
    Uint32 language;
    std::vector<const char*> faces;
    const char* systemFont;
    const char* conditionalFace;
};
// For language 19 the four faces of the row are left out besides the game's own, and "cordiaupc"
// joins them only if micross.ttf is found and can be added to take its place. A row without a
// system font has no such condition.
const sFaceExclusions kFaceExclusions[] = {
    {15, {"mhei gb ", "mhei b5", "hy round gothic", "cordiaupc"}, nullptr, nullptr},
    {17, {"hg-gothic", "mhei b5", "hy round gothic", "cordiaupc"}, nullptr, nullptr},
    {18, {"hg-gothic", "mhei gb", "hy round gothic", "cordiaupc"}, nullptr, nullptr},
    {19, {"hg-gothic", "mhei gb", "mhei b5", "hy round gothic"}, "micross.ttf", "cordiaupc"},
    {20, {"hg-gothic", "mhei gb", "mhei b5", "cordiaupc"}, "Gulim.ttc", "hy round gothic"},
};

} // namespace

void cVYRApp::_CreateFontService()
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWFontManager> fonts;
    cKWRefPtr<cIKWSystemService> service;
    if (!com || !com->GetClassObject(kKWFontManagerSysServiceID, kKWIIDFontManager,
                                     fonts.AsPPVoid()))
    {
        KWLogError("Error: cVYRApp::_CreateFontService : There is no font service (%08x)\n",
                   kKWFontManagerSysServiceID);
        return;
    }
    // The font manager is asked for its service interface because the framework holds services.
    // Without it, or when it cannot be added, the game has no font service and the later font
    // steps return early.
    if (!fonts->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()) ||
        !KWFrameWork()->AddSystemService(service.get()))
    {
        KWLogError("Error: cVYRApp::_CreateFontService : Failed to add the service %08x\n",
                   kKWFontManagerSysServiceID);
        return;
    }
    // Text is blended unless a size range asks for monochrome.
    fonts->SetDefaultRenderMode(3);
}

namespace
{

struct sFontStyleRegistration
{
    cIKWMarkupSymbolTable* symbols;
    std::vector<cPXString>* texts;
};

} // namespace

void cVYRApp::RegisterFontStyle(const cPXString& name, const cPXString& value, void* context)
{
    // Called once for each line of the "Font Styles" section. The line's text gives both the font
    // and its id, and the line's name is tied to that id in the builder and in the layout reader's
    // table.
    const sFontStyleRegistration& registration = *static_cast<sFontStyleRegistration*>(context);
    Uint32 id = 0;
    cKWRefPtr<cIKWFont> font;
    font.Attach(CreateFontFromStyle(value, &id));
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // A line that gives no font is skipped as a whole: neither its name nor its text is recorded.
    if (!font || !builder)
        return;
    builder->SetFontStyle(id, font.get());
    // On the heap, so that the builder's last Release destroys it.
    cKWRefPtr<cIKWString> copy(cPXString::Create());
    copy->Copy(name);
    builder->SetName(id, copy.get());
    if (registration.symbols)
        registration.symbols->AddSymbol(name.ToChar(), id);
    // Kept for _ColorFontStyles, which reads the colours from the same text once the start has
    // come that far.
    registration.texts->push_back(value);
}

void cVYRApp::_InitFontStyles()
{
    cKWRefPtr<cIKWFontManager> fonts;
    if (!KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return;
    cPXString path(mDataFolder);
    path.Append("FontStyle.ini");
    // The aliases are read before the styles, because a style may name a family that exists only
    // through an alias.
    cPXIniFile styles(path);
    // "replacement = name, name": each name stands for the replacement's family.
    styles.ForEachEntry(
        cPXString("Font Aliases"),
        [](const cPXString& replacement, const cPXString& names, void* context)
        {
            // "Arial = Swiss, Helvetica" makes two aliases, each standing for Arial. Empty fields
            // between commas are skipped, and the array holds up to 32 names.
            constexpr Uint32 kMaxAliasNames = 32;
            cPXString split[kMaxAliasNames];
            Uint32 count = kMaxAliasNames;
            PXSplitQuotedFields(names.ToChar(), names.Strlen(), ',', split, count);
            for (Uint32 i = 0; i < count; ++i)
                if (!split[i].IsEmpty())
                    static_cast<cIKWFontManager*>(context)->AddAlias(replacement, split[i]);
        },
        fonts.get());
    // The style names stay words of the layout reader after this table's last reference here.
    cKWRefPtr<cIKWMarkupSymbolTable> symbols;
    cKWRefPtr<cIKWWinLayoutService> layout;
    cIKWCOM* com = KWGetCOM();
    if (KWGetSystemService(kKWWinLayoutServiceID, kKWWinLayoutServiceIID, layout) &&
        layout->GetMarkupReader() && com &&
        com->GetClassObject(kKWMarkupSymbolTableCID, kKWMarkupSymbolTableIID,
                            symbols.AsPPVoid()))
        layout->GetMarkupReader()->PushSymbolTable(symbols.get());
    // The table may be null when there is no layout service or reader. RegisterFontStyle tests for
    // that, and the builder still gets the styles.
    sFontStyleRegistration registration{symbols.get(), &mFontStyleTexts};
    styles.ForEachEntry(cPXString("Font Styles"), &cVYRApp::RegisterFontStyle, &registration);
}

void cVYRApp::_ColorFontStyles()
{
    // The texts are cleared afterwards, so a second call finds nothing to colour.
    for (const cPXString& style : mFontStyleTexts)
        ApplyFontStyleColors(style);
    mFontStyleTexts.clear();
}

void VYRAddInterfaceColors(cIKWWinBuilder& builder)
{
    // A light blue bar, so that the title's dark text reads on it, with darker edges. The bars
    // take their edge colour as a 16-bit value, so the edge keeps to green and blue, which
    // survive that on any screen.
    builder.SetColor(kKWColorWindowBar, 0x8c, 0xaa, 0xdc);
    builder.SetColor(kKWColorWindowBarEdge, 0x00, 0x38, 0x80);
}

// A control whose picture the data set lacks draws its plain face.
void cVYRApp::_InitBuilderImages()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return;
    VYRAddInterfaceColors(*builder);
    for (Uint32 id : {kKWImageButton, kKWImageSliderHorizontal, kKWImageSliderVertical,
                      kKWImageScrollbar, kKWImageSpinner, kKWImageRadioButton, kKWImageCheckBox,
                      kKWImageTitleBarButtons})
    {
        cKWRefPtr<cIKWBitmap> image;
        // The image comes with a reference, which Attach takes over. A null result leaves the
        // builder without a picture for this control.
        image.Attach(LoadLayoutImage(kVYRInterfaceImageGroup, id));
        if (image)
            builder->SetImage(id, image.get());
    }
}

void cVYRApp::_InitFonts()
{
    cKWRefPtr<cIKWFontManager> fonts;
    if (!KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return;
    // With the 2D graphics service, text reaches bitmaps that only a renderer can draw on;
    // without it the font engine keeps its own renderer.
    cKWRefPtr<cIKW2DGraphicsService> graphics;
    cKWRefPtr<cIKWGlyphRenderer> renderer;
    cIKWCOM* com = KWGetCOM();
    // The renderer is made only when the 2D graphics service is there, and it is set only when its
    // class could be made.
    if (Get2DGraphicsService(graphics) && com &&
        com->GetClassObject(kKWTextRendererCID, kKWIIDGlyphRenderer, renderer.AsPPVoid()))
        fonts->SetGlyphRenderer(renderer);
    fonts->AddFontFolder(mDataPlugInFolder);
    cPXString dataFonts(mDataFolder);
    dataFonts.Append("Fonts/");
    fonts->AddFontFolder(dataFonts);

    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const Uint32 language = languages ? languages->GetCurrentLanguage() : 0;
    const auto exclusions = std::find_if(std::begin(kFaceExclusions), std::end(kFaceExclusions),
                                         [language](const sFaceExclusions& entry)
                                         { return entry.language == language; });
    // No row for the language means no face to remove, so every font that was added above stays in
    // use.
    if (exclusions == std::end(kFaceExclusions))
        return;
    std::vector<std::string> excluded(std::begin(kGameFaces), std::end(kGameFaces));
    excluded.insert(excluded.end(), exclusions->faces.begin(), exclusions->faces.end());
    cPXString systemFonts;
    if (exclusions->systemFont && VYRGetFontsFolder(systemFonts))
    {
        cPXString path(systemFonts);
        path.Append(exclusions->systemFont);
        if (PXFileExists(path) && fonts->AddFontFile(path))
            excluded.push_back(exclusions->conditionalFace);
    }

    std::vector<FontFaceInfo> faces(kMaxFaces);
    // The count returned may be larger than the array, as the total number of faces; the smaller
    // value keeps the loop inside the 64 entries that exist.
    const Uint32 count = std::min(fonts->GetFaces(faces.data(), kMaxFaces), kMaxFaces);
    for (Uint32 i = 0; i < count; ++i)
    {
        FontFaceInfo& face = faces[i];
        // A name that fills its array would have no terminator, so one is set by force. The name
        // is then lower-cased to match the entries, which are written that way: "MHei B5 Bold"
        // contains "mhei b5" and is removed.
        face.name[FontFaceInfo::kNameSize - 1] = '\0';
        cPXString name(face.name);
        name.MakeLower();
        // A face that matches several entries is excluded once per match.
        for (const std::string& entry : excluded)
            if (name.str().find(entry) != std::string::npos)
                fonts->RemoveFamily(name);
    }
}
