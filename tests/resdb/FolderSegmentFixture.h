/*
 * Lets a test drive folder segments by hand, with no timer thread running behind them.
 * cFolderServices makes its framework the global one, registers the fake and real services with
 * it, and takes both steps back when it is destroyed. cLooseFolderTest holds one such set for each
 * test, makes the folders on disk and hands out segments and keys that share a group by default. A
 * timer armed through the fake server stays pending until the test calls Fire, and the delays
 * asked for can be read back afterwards.
 */
#pragma once

// A framework with the services that folder segments use: the location registry for their
// rules, a callback server whose timer the test fires by hand, the data folder and the
// language manager.

#include "framework/cIKWCallbackServer.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLocationRegistry.h"
#include "framework/cKWSystemService.h"
#include "framework/cPXLanguageManager.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records every arming of a timer; Fire makes the due call as the timer thread would.
class cFakeCallbackServer : public cKWSystemService, public cIKWCallbackServer
{
public:
    cFakeCallbackServer() : cKWSystemService(kKWCallbackSysServiceID, 0) {}

    // The cast picks the callback server base, whose address within the object can differ from
    // that of cKWSystemService. Other ids go to the base class, which answers for its own
    // interfaces.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWCallbackServerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWCallbackServer*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    // Both bases are served by the one count in cKWSystemService, so a reference taken through
    // either interface keeps the whole object alive.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool, bool) override
    {
        // There is room for one target: a second Register replaces the first, while delays keeps
        // an entry for both.
        mpTarget = target;
        delays.push_back(periodMs);
        return true;
    }
    bool Unregister(cIKWCallbackTarget* target) override
    {
        // Unregistering a target that is not the armed one leaves the pending timer alone.
        if (mpTarget == target)
            mpTarget = nullptr;
        return true;
    }
    void RunMainThreadCalls() override {}
    bool SetTimerResolution(Uint32) override { return true; }
    Uint32 GetTimerResolution() const override { return 1; }

    bool IsArmed() const { return mpTarget != nullptr; }
    void Fire()
    {
        // The target is cleared before the call, so that OnCallbackDue can arm the timer again.
        // Clearing it afterwards would wipe out that new arming. With nothing armed, Fire does
        // nothing.
        cIKWCallbackTarget* target = mpTarget;
        mpTarget = nullptr;
        if (target)
            target->OnCallbackDue();
    }

    // One entry for each Register call, in order; neither Fire nor Unregister removes any.
    std::vector<Uint32> delays;

private:
    cIKWCallbackTarget* mpTarget = nullptr;
};

class cFakeFileSystemService : public cKWSystemService, public cIKWFileSystemService
{
public:
    cFakeFileSystemService() : cKWSystemService(kKWFileSystemServiceID, 0) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWFileSystemServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWFileSystemService*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool GetProgramDirectory(cIKWString&) override { return false; }
    // The one directory this service knows. It reports success even if the test has not set
    // dataDirectory yet, whereas the other getters fail.
    bool GetDataDirectory(cIKWString& out) override
    {
        out.FromChar(dataDirectory.c_str());
        return true;
    }
    bool GetPlugInDirectory(cIKWString&) override { return false; }
    bool GetMediaProgramDirectory(cIKWString&) override { return false; }
    bool GetMediaDataDirectory(cIKWString&) override { return false; }

    std::string dataDirectory;
};

class cFolderServices
{
public:
    cFolderServices()
    {
        KWSetFrameWork(&mFrameWork);
        for (cIKWSystemService* service : Services())
            EXPECT_TRUE(mFrameWork.AddSystemService(service));
    }
    // The services are removed while the framework is still the global one, and only then is the
    // global pointer cleared.
    ~cFolderServices()
    {
        for (cIKWSystemService* service : Services())
            mFrameWork.RemoveSystemService(service);
        KWSetFrameWork(nullptr);
    }
    // The global pointer holds the address of this object's mFrameWork, and the destructor of a
    // copy would clear it while the first object was still in use.
    cFolderServices(const cFolderServices&) = delete;
    cFolderServices& operator=(const cFolderServices&) = delete;

    // A "CN_DBSDF" definition: the rules for the folder segments of a group.
    void AddRules(const std::string& group, const std::string& rules) const
    {
        EXPECT_TRUE(registry->AddLocation(cPXString("CN_DBSDF://" + group + "/" + rules)));
    }

    cKWRefPtr<cKWLocationRegistry> registry{new cKWLocationRegistry};
    cKWRefPtr<cFakeCallbackServer> timers{new cFakeCallbackServer};
    cKWRefPtr<cFakeFileSystemService> files{new cFakeFileSystemService};
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager};

private:
    // Borrowed pointers; the counted members above own the services. Adding and removing both walk
    // this list, so a new service needs to be entered only here.
    std::vector<cIKWSystemService*> Services() const
    {
        return {registry.get(), timers.get(), files.get(), languages.get()};
    }

    // Declared last and therefore destroyed first, while the service members still hold their
    // references.
    cKWFrameWork mFrameWork;
};

using cLooseSegmentPtr = cKWRefPtr<cKWDBSegmentDirectoryFiles>;

// A folder "files/" under the test's own folder, the temporary folder beside it.
class cLooseFolderTest : public cTestFolder
{
protected:
    // Default group of both Segment and Key, so a key made from an instance alone belongs to the
    // group of a default segment.
    static constexpr Uint32 kGroup = 0x1234;
    static constexpr Uint32 kPng = 0x856ddbac;

    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("files");
        MakeFolder("tmp");
        SetTempFolder(PathOf("tmp/"));
    }

    std::string Folder() const { return PathOf("files/"); }

    // A segment of the group initialised on the folder; Init opens it.
    cLooseSegmentPtr Segment(Uint32 group = kGroup, const std::string& folder = "") const
    {
        cLooseSegmentPtr segment = new cKWDBSegmentDirectoryFiles;
        // An empty folder argument stands for Folder().
        const cPXString path(folder.empty() ? Folder() : folder);
        // A failed Init marks the test as failed but does not stop it: the segment is returned all
        // the same.
        EXPECT_TRUE(segment->Init(group, &path, 0));
        return segment;
    }
    static cKWPersistResourceKey Key(Uint32 instance, Uint32 type = kPng, Uint32 group = kGroup)
    {
        return cKWPersistResourceKey(type, group, instance);
    }

    // Built before SetUp and destroyed after TearDown, so the services outlive the segments that a
    // test body keeps in local variables.
    cFolderServices services;
};
