#pragma once

// A framework with running message and command servers, and an object factory that makes the
// city and stand-in subsystems by class id, recording what the city does with them.

#include "city/VYRCitySubsystems.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

constexpr Uint32 kTestLotManagerIID = 0x681905bd;

// Stands in for any subsystem; the zone developer's stand-in also answers the lot-manager id.
// It is an occupant manager underneath, so that the city may size it as one.
class cFakeSubsystem : public cVYROccupantManager
{
public:
    // With anyInterface the stand-in answers the interface id of every subsystem.
    cFakeSubsystem(eVYRCitySubsystem which, std::vector<std::string>& log,
                   bool anyInterface = false)
        : mWhich(which), mLog(log), mbAnyInterface(anyInterface)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        const sVYRCitySubsystemEntry& entry = kVYRCitySubsystems[mWhich];
        if (iid == kKWSerializableObjectIID)
            *out = static_cast<cIKWSerializableObject*>(this);
        else if (iid == kKWUnknownIID || iid == entry.iid || _AnswersAny(iid) ||
                 (mWhich == kVYRSubsystemZoneDeveloper && iid == kTestLotManagerIID))
            *out = static_cast<cIVYRCitySubsystem*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        mLog.push_back(std::string("release ") + kVYRCitySubsystems[mWhich].name);
        delete this;
        return 0;
    }
    bool Init() override
    {
        mLog.push_back(std::string("init ") + kVYRCitySubsystems[mWhich].name);
        return true;
    }
    bool Shutdown() override
    {
        mLog.push_back(std::string("shutdown ") + kVYRCitySubsystems[mWhich].name);
        return true;
    }
    bool SetSize(Float32 width, Float32 depth) override
    {
        mLog.push_back("size " + std::to_string(static_cast<int>(width)) + " " +
                       std::to_string(static_cast<int>(depth)));
        return true;
    }
    bool Write(cIKWWriteStream& stream) override { return stream.WriteUint32(value); }
    bool Read(cIKWReadStream& stream) override
    {
        mLog.push_back(std::string("read ") + kVYRCitySubsystems[mWhich].name);
        return stream.ReadUint32(&value);
    }
    Uint32 GetClassID() const override { return kVYRCitySubsystems[mWhich].classId; }

    eVYRCitySubsystem Which() const { return mWhich; }
    Uint32 value = 0;

private:
    ~cFakeSubsystem() override = default;
    bool _AnswersAny(Uint32 iid) const
    {
        if (!mbAnyInterface)
            return false;
        for (const sVYRCitySubsystemEntry& entry : kVYRCitySubsystems)
            if (entry.iid == iid)
                return true;
        return false;
    }

    eVYRCitySubsystem mWhich;
    std::vector<std::string>& mLog;
    bool mbAnyInterface;
    Uint32 mRefCount = 0;
};

// Makes the city and the stand-ins of the subsystems not listed as missing.
class cCityTestCOM : public cIKWCOM
{
public:
    explicit cCityTestCOM(std::vector<std::string>& log) : mLog(log) {}

    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (classId == kVYRCityCID)
        {
            cKWRefPtr<cIKWUnknown> city(cVYRCity::Create());
            return city->QueryInterface(iid, out);
        }
        for (Uint32 i = 0; i < kVYRCitySubsystemCount; ++i)
        {
            const auto which = static_cast<eVYRCitySubsystem>(i);
            if (kVYRCitySubsystems[i].classId != classId || missing.count(which))
                continue;
            if (const auto given = provided.find(which); given != provided.end())
                return given->second->QueryInterface(iid, out);
            mLog.push_back(std::string("create ") + kVYRCitySubsystems[i].name);
            cKWRefPtr<cFakeSubsystem> subsystem(new cFakeSubsystem(which, mLog, anyInterface));
            return subsystem->QueryInterface(iid, out);
        }
        return false;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::set<eVYRCitySubsystem> missing;
    // Subsystems of the test's own, handed out in place of stand-ins.
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> provided;
    bool anyInterface = false;

private:
    std::vector<std::string>& mLog;
};

class cCityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        KWSetCOM(&com);
    }
    void TearDown() override
    {
        city.Reset();
        KWSetCOM(nullptr);
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // A new city of the given cells per side, held by the test.
    cVYRCity& MakeCity(Float32 cells = 64)
    {
        city = new cVYRCity();
        city->SetCitySize(cells * 16, cells * 16);
        return *city;
    }
    // The entries of the log that begin with the word, without it.
    std::vector<std::string> Logged(const std::string& word) const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.rfind(word + " ", 0) == 0)
                out.push_back(entry.substr(word.size() + 1));
        return out;
    }

    std::vector<std::string> log;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cCityTestCOM com{log};
    cKWRefPtr<cVYRCity> city;
};
