/*
 * Gives region tests a disposable world on disk and in the process-wide globals. RegionFolderTest
 * builds the folders, then installs the framework, the message server and the application in that
 * order; TearDown undoes this from the other end. The application and the stub registries answer
 * from public fields, so a test changes a field and the code under test sees it at its next call.
 * The static helpers write and read real save files through the game's own segment functions, so
 * the save format is exercised too.
 */
#pragma once

// A user folder and an install folder of their own for the region tests, an application that
// hands them out, a message server, and helpers that write city save files.

#include "advisors/cIVYRTutorialRegistry.h"
#include "city/cVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cVYRRegionalCity.h"
#include "render/features/cIVYRFeatureRegistry.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "tests/advisors/TutorialRegistryDefaults.h"
#include "tests/city/FakeApp.h"
#include "util/PXFileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>

class cRegionTestApp : public cFakeApp
{
public:
    bool GetRegionsFolder(cIKWString& out) override
    {
        // The folder name is appended with no separator, so user has to end with a slash; SetUp
        // gives it one.
        out.Copy(cPXString(user + "Regions/"));
        return true;
    }
    bool GetDataFolder(cIKWString& out, Sint32) override
    {
        out.Copy(cPXString(install));
        return true;
    }
    bool HasDefaultPreferences() const override { return firstRun; }
    cIVYRCity* GetCity() const override { return city; }
    cIKWUnknown* GetCurrentRegionalCity() const override { return regionalCity; }
    cIVYRTutorialRegistry* GetTutorialRegistry() const override { return registry; }
    cIVYRFeatureRegistry* GetFeatureSet() const override { return features; }

    // Both folders are empty until SetUp fills them. The pointers further down are not owned: a
    // test that sets one keeps the object alive while the application is in use.
    std::string user;
    std::string install;
    bool firstRun = false;
    cIVYRCity* city = nullptr;
    cIVYRTutorialRegistry* registry = nullptr;
    cIVYRFeatureRegistry* features = nullptr;
};

// The content packs a test says are installed: packs 1 to highest.
class cTestFeatureSet : public cIVYRFeatureRegistry
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsFeatureEnabled(Uint32) const override { return false; }
    // Pack 0 is never reported as installed. With highest at 2, packs 1 and 2 are present and 3 is
    // not; with the initial 0 the range is empty.
    bool HasFeaturePack(Uint32 pack) const override { return pack >= 1 && pack <= highest; }
    Uint32 GetHighestFeaturePack() const override { return highest; }
    Uint32 highest = 0;
};

// Tutorial regions and cities as a test gives them; the unlock states it is told.
class cTestTutorialRegistry : public cTutorialRegistryDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    void GetTutorialRegionNames(std::vector<cPXString>& out) const override { out = names; }
    void GetDefaultRegionName(Uint32 level, cPXString& out) const override
    {
        // A level without an entry of its own falls back to defaultName, so a test lists just the
        // levels that differ.
        const auto found = defaultByLevel.find(level);
        out = found != defaultByLevel.end() ? found->second : defaultName;
    }
    void GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out, cIVYRRegion*) const override
    {
        out = cities;
    }
    bool SetUnlockState(Uint32 id, Uint32 state) override
    {
        // The lookup uses find, since indexing would insert a 0 and make a first call with state 0
        // look like no change. As written, the first state told for an id returns true, and
        // repeating the same state returns false.
        const auto found = unlocked.find(id);
        if (found != unlocked.end() && found->second == state)
            return false;
        unlocked[id] = state;
        return true;
    }

    std::vector<cPXString> names;
    cPXString defaultName;
    std::map<Uint32, cPXString> defaultByLevel;
    std::vector<sVYRTutorialCityRecord> cities;
    std::map<Uint32, Uint32> unlocked;
};

// A city whose subsystems a test gives it.
class cRegionTestCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // The index is not checked, and a subsystem the test did not set comes back as null.
        return subsystems[which];
    }
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

// The folders live for the whole test program, since the nation sets up its folders once per
// process; each test starts from empty ones.
inline const std::string& RegionTestRoot()
{
    // The process id keeps test programs that run at the same time out of each other's folders.
    static const std::string root = "/tmp/vh_region_" + std::to_string(getpid()) + "/";
    return root;
}

class RegionFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an aborted run may have left, since TearDown does not run after a crash.
        PXRemoveDirectory(cPXString(RegionTestRoot()), true);
        app.user = RegionTestRoot() + "User/";
        app.install = RegionTestRoot() + "Install/";
        // Creating the deepest folder also creates Regions and the user folder above it.
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(app.user + "Regions/Downloads/")));
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(app.install)));
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
    }
    void TearDown() override
    {
        // The slot is emptied first, so that nothing reaches a nation through it while the
        // application and the message server go away.
        VYRNationSlot() = nullptr;
        KWSetApplication(nullptr);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
        PXRemoveDirectory(cPXString(RegionTestRoot()), true);
    }

    std::string Regions() const { return app.user + "Regions/"; }
    std::string Downloads() const { return Regions() + "Downloads/"; }

    // A save file holding only the regional-city record of the city, and no version record
    // unless one is given.
    static bool WriteCityFile(const std::string& path, cIVYRRegionalCity* city)
    {
        // The steps are chained, so a failed open or write returns false and the later steps are
        // skipped.
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(path), true, false);
        return segment && VYRWriteRegionalCityRecord(segment, city) && VYRCloseSegment(segment);
    }
    static cKWRefPtr<cVYRRegionalCity> MakeCity(const char* name, Sint32 x, Sint32 z, Sint32 size,
                                                Uint32 id)
    {
        // The pointer from Create is cast to the interface first and to the class second, so each
        // step follows one known base.
        cKWRefPtr<cVYRRegionalCity> city(static_cast<cVYRRegionalCity*>(
            static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
        city->SetCityName(cPXString(name));
        city->SetLocation(x, z, false);
        // Cities are square: a size of 2 gives 2 by 2 cells.
        city->SetSize(size, size);
        city->SetCityID(id);
        city->SetEstablished(1);
        return city;
    }
    static Uint32 StoredCityID(const std::string& path)
    {
        cKWRefPtr<cIVYRRegionalCity> city;
        // An unreadable file yields a marker value, so a comparison with a real id fails instead
        // of the helper stopping the test.
        if (!VYRReadRegionalCityFromFile(cPXString(path), city))
            return 0xdeadbeef;
        city->Shutdown();
        return city->GetCityID();
    }

    // Members are destroyed in reverse, so the server reference is dropped while the framework
    // still exists.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cRegionTestApp app;
};
