/*
 * Gives code that needs an application one with fixed answers: folder, city and saving requests
 * fail, and most notifications are dropped. What a test can steer or read back sits in public
 * members, such as the state, the focus and the list of shutdown callbacks, which are registered
 * as pairs and run on demand. The derived classes change one thing each, either recording modal
 * windows or handing out a preferences object. Reference counting has no effect, so whoever
 * creates the object must keep it alive for as long as it is used.
 */
#pragma once

// An application that only holds preferences and shutdown callbacks, for the city subsystems
// that read the one and register the other.

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "tests/app/AppDefaults.h"
#include "util/cPXCriticalSection.h"

#include <algorithm>
#include <utility>
#include <vector>

// Every operation answering nothing; the shutdown callbacks are kept.
class cFakeAppBase : public cAppDefaults
{
public:
    // Answers to two ids only. On refusal *out is left as it was.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAppIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRApp*>(this);
        return true;
    }
    // A constant instead of a count: releasing never deletes, so the object may live on the stack
    // or as a member.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetProgramFolder(cIKWString&) override { return false; }
    bool GetDataFolder(cIKWString&, Sint32) override { return false; }
    bool GetMediaDataFolder(cIKWString&, Sint32) override { return false; }
    bool GetDataPlugInFolder(cIKWString&) override { return false; }
    char* GetTerrainFilePathBuffer() override { return nullptr; }
    void ApplyGraphicOptions(const cVYRGraphicOptions&) override {}
    void GetRecommendedGraphicOptions(cVYRGraphicOptions&) override {}
    cIVYRTokenExpander* GetTokenExpander() const override { return nullptr; }
    bool GetMediaPlugInFolder(cIKWString&) override { return false; }
    bool GetEditionDataFolder(cIKWString&) override { return false; }
    bool GetUserFolder(cIKWString&) override { return false; }
    bool GetUserPlugInFolder(cIKWString&) override { return false; }
    bool GetRegionsFolder(cIKWString&) override { return false; }
    bool GetMyPellFolder(cIKWString&) override { return false; }
    bool GetAlbumsFolder(cIKWString&) override { return false; }
    bool GetHTTPCacheFolder(cIKWString&) override { return false; }
    bool GetTempFolder(cIKWString&) override { return false; }
    bool GetExceptionReportsFolder(cIKWString&) override { return false; }
    bool GetIniFilePath(cIKWString&) override { return false; }
    bool GetTestScriptFolder(cIKWString&) override { return false; }
    Sint32 GetAppState() const override { return appState; }
    bool GetDeveloperFlag() const override { return false; }
    cIVYRCheatCodeManager* GetCheatCodeManager() const override { return nullptr; }
    void SetDeveloperFlag(bool) override {}
    // Null in the base, so code run against it has to cope without preferences; cFakeApp overrides
    // this.
    cVYRPreferences* GetPreferences() override { return nullptr; }
    cVYRWindowPositionStore* GetWindowPositionStore() override { return nullptr; }
    cIKWImageIO* GetImageIO() override { return nullptr; }
    // Returns a reference and so cannot answer nothing; this is why the class carries a real lock.
    cPXCriticalSection& GetPreferencesLock() override { return mLock; }
    bool SavePreferences() override { return false; }
    bool HasDefaultPreferences() const override { return true; }
    void DrainMessageQueue(Uint32, Uint32, Uint32) override {}
    void DrainTickMessageQueue(Uint32, Uint32, Uint32) override {}
    bool GetPopupModalDialogsFlag() const override { return false; }
    void SetPopupModalDialogsFlag(bool) override {}
    void BeginModalWindow(cIKWWin*, bool) override {}
    void EndModalWindow(cIKWWin*) override {}
    bool NewCity(cIKWUnknown*) override { return false; }
    bool LoadSavedCity() override { return false; }
    bool CloseCityPrompt(bool) override { return false; }
    bool SaveCityWithMessages(bool, bool) override { return false; }
    bool QuitGame(bool, bool) override { return false; }
    bool QuitGameConfirm(bool) override { return false; }
    bool ExitToRegion(bool) override { return false; }
    bool LoadCity(const cIKWString&, cIKWUnknown*) override { return false; }
    bool CloseCity() override { return false; }
    bool SaveCity(const cIKWString&, bool) override { return false; }
    bool SaveCurrentCity(bool) override { return false; }
    cIVYRCity* GetCity() const override { return nullptr; }
    cIVYRFeatureRegistry* GetFeatureSet() const override { return nullptr; }
    cIKWUnknown* GetCurrentRegionalCity() const override { return regionalCity; }
    // Duplicates are kept: a pair added twice is called twice.
    void AddShutdownCallback(VYRShutdownCallback callback, void* context) override
    {
        callbacks.emplace_back(callback, context);
    }
    void RemoveShutdownCallback(VYRShutdownCallback callback, void* context) override
    {
        // Callback and context must both match, so one function can be registered for several
        // objects. One call removes the first match only, and a pair not in the list is ignored.
        const auto it =
            std::find(callbacks.begin(), callbacks.end(), std::make_pair(callback, context));
        if (it != callbacks.end())
            callbacks.erase(it);
    }
    void OnFocusChange(bool on) override { hasFocus = on; }
    bool HasFocus() const override { return hasFocus; }
    bool hasFocus = true;
    // What the application's shutdown does with the callbacks.
    void RunShutdownCallbacks()
    {
        // The list is moved out before it is walked. A callback that removes itself or adds
        // another then changes the member, not the vector being looped over, which would
        // invalidate the loop's iterators.
        const auto listed = std::move(callbacks);
        // Leaves an empty list, so a second run calls nothing twice; a callback added during the
        // run waits for the next one.
        callbacks.clear();
        for (const auto& [callback, context] : listed)
            callback(context);
    }

    // In order of registration, which is also the order of the calls.
    std::vector<std::pair<VYRShutdownCallback, void*>> callbacks;
    // Borrowed; handed out without a reference being added.
    cIKWUnknown* regionalCity = nullptr;
    Sint32 appState = kVYRAppStateRunning;

private:
    cPXCriticalSection mLock;
};

// An application that keeps the windows run modally in its list, and those taken off it.
class cModalListApp : public cFakeAppBase
{
public:
    // Both lists only grow. Ending a window does not take it out of modal, so a test can compare
    // the full history of the two. The flag is not kept.
    void BeginModalWindow(cIKWWin* window, bool) override { modal.push_back(window); }
    void EndModalWindow(cIKWWin* window) override { ended.push_back(window); }
    std::vector<cIKWWin*> modal;
    std::vector<cIKWWin*> ended;
};

class cFakeApp : public cFakeAppBase
{
public:
    // Points into this object, so it is good only as long as the application is.
    cVYRPreferences* GetPreferences() override { return &preferences; }

    cVYRPreferences preferences;
};
