#pragma once

#include "app/cVYRApp.h"

#include "AppTestFolder.h"
#include "city/cVYRCOMDirector.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWFrameWorkHook.h"
#include "framework/cKWFrameWork.h"
#include "platform/PXPlatformDisplay.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cPXCommandLine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The application as if its program lay in the test's install folder.
class cTestApp : public cVYRApp
{
public:
    explicit cTestApp(std::string programPath) : mProgramPath(std::move(programPath)) {}
    Uint32 restartWaitSeconds = 1;
    using cVYRApp::_InitFonts;
    using cVYRApp::_InitFontStyles;

protected:
    void _GetModulePath(cIKWString& out) override { out.FromChar(mProgramPath.c_str()); }
    Uint32 _RestartWaitSeconds() const override { return restartWaitSeconds; }

private:
    std::string mProgramPath;
};

// A desktop that lists no mode at all: every driver opens, none can show the game.
class cModelessDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, 32, 60};
        return true;
    }
    bool GetSettings(std::uint32_t, sPXDisplaySettings&) override { return false; }
    bool ChangeResolution(std::uint32_t, std::uint32_t) override { return false; }
    void RestoreResolution() override {}
};

// An install folder "inst/" with the program in "inst/Apps/", a private home, settings and
// runtime folder, and the framework started with the application on a command line. The display
// lists no mode, so the graphics open no window: the start-up says so and asks to quit, the
// services that need a driver wait for one, and a city draws nothing (its save takes no
// pictures). A test of the window gives the display layer a source of its own.
class cAppFixture : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        MakeFolder("inst/Apps");
        MakeFolder("home");
        MakeFolder("run");
        SetEnvironment("HOME", PathOf("home").c_str());
        SetEnvironment("XDG_CONFIG_HOME", PathOf("config").c_str());
        SetEnvironment("XDG_RUNTIME_DIR", PathOf("run").c_str());
        SetEnvironment("SDL_VIDEODRIVER", "offscreen");
        SetEnvironment("KWFRAMEWORK_DEBUG_LEVEL", nullptr);
        SetEnvironment("PXSTD_OUTPUT_FILE_PATH", nullptr);
        SetEnvironment("PXSTD_OUTPUT_PREFIX", nullptr);
        PXSetDisplaySource(&mModelessDisplay);
    }
    void TearDown() override
    {
        Stop();
        PXSetDisplaySource(nullptr);
        cAppTestFolder::TearDown();
    }

    // Runs the framework's start-up; unless the test opens a log of its own, the log of every
    // group goes to "log.txt".
    bool Start(std::vector<std::string> arguments = {}, bool defaultLog = true)
    {
        if (defaultLog)
            arguments.insert(arguments.begin(), "-KWLog:" + PathOf("log.txt") + ",all");
        arguments.insert(arguments.begin(), PathOf("inst/Apps/Varnholt 4"));
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        commandLine = std::make_unique<cPXCommandLine>(static_cast<int>(argv.size()), argv.data());
        app = std::make_unique<cTestApp>(PathOf("inst/Apps/Varnholt 4"));
        app->SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
        app->SetDeveloperFlag(developer);
        frameWork = std::make_unique<cKWFrameWork>();
        KWSetFrameWork(frameWork.get());
        KWSetApplication(static_cast<cIVYRApp*>(app.get()));
        if (hook)
            frameWork->AddHook(hook);
        return frameWork->Init(commandLine.get());
    }
    void Stop()
    {
        // A city left open holds its subsystems and they hold it; only closing it lets go.
        if (app && app->GetCity())
            app->CloseCity();
        if (frameWork)
            frameWork->Shutdown();
        frameWork.reset();
        app.reset();
    }

    static std::string Folder(bool (cVYRApp::*getter)(cIKWString&), cVYRApp& app)
    {
        cPXString out;
        (app.*getter)(out);
        return out.ToChar();
    }

    void WritePackedFile(const std::string& relative,
                         const std::vector<std::pair<cKWPersistResourceKey, std::string>>& records)
    {
        WriteFile(relative, "");
        cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(segment->InitDefault());
        ASSERT_TRUE(segment->SetPath(cPXString(PathOf(relative).c_str())));
        ASSERT_TRUE(segment->Open(true, true));
        for (const auto& [key, data] : records)
            ASSERT_TRUE(segment->WriteRecord(key, data.data(), static_cast<Uint32>(data.size())));
        ASSERT_TRUE(segment->Close());
    }

    // The paths of the segments in the order the log says they were registered.
    std::vector<std::string> RegisteredSegments() const
    {
        std::vector<std::string> paths;
        const std::string log = ReadFile("log.txt");
        const std::string marker = "Registered the segment \"";
        for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at))
        {
            at += marker.size();
            paths.push_back(log.substr(at, log.find('"', at) - at));
        }
        return paths;
    }

    bool developer = false;
    cIKWFrameWorkHook* hook = nullptr;
    cModelessDisplay mModelessDisplay;
    std::unique_ptr<cPXCommandLine> commandLine;
    std::unique_ptr<cTestApp> app;
    std::unique_ptr<cKWFrameWork> frameWork;
};
