/*
 * Supplies the shared ground for tests that insert, save and load occupants. SetUp installs the
 * framework, message server and object factory as process-wide globals and points a recorder at
 * the occupant messages; a test then acts on a manager and calls Deliver, which runs the queue and
 * hands over what the recorder gathered. The test occupant saves its box along with its base data,
 * so a reloaded one can be filed and compared by place. Occupants made by the factory report their
 * destruction to a counter there, which lets tests prove who held the last reference.
 */
#pragma once

// Occupants with a box of their own, a framework with a running message server that records
// every occupant message, and an object factory that makes managers and occupants by class id.

#include "city/cVYRCOMDirector.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

// GetClassID answers this id and both factories below accept it, so a stored test occupant can be
// made again as the same class.
constexpr Uint32 kTestOccupantCID = 0x7e5d0001;

class cTestOccupant : public cVYROccupant
{
public:
    cTestOccupant(Float32 x0 = 0, Float32 z0 = 0, Float32 x1 = 16, Float32 z1 = 16)
    {
        SetBox(x0, z0, x1, z1);
    }
    void SetBox(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Float32 y0 = 0, Float32 y1 = 10)
    {
        mMinimum[0] = x0;
        mMinimum[1] = y0;
        mMinimum[2] = z0;
        mMaximum[0] = x1;
        mMaximum[1] = y1;
        mMaximum[2] = z1;
    }
    void SetType(Uint32 type) { mType = type; }
    // Whatever id is listed in answers, the pointer handed out is the cIVYROccupant one, with a
    // reference the caller must release. Ids not listed go to the base class.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!answers.count(iid))
            return cVYROccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYROccupant*>(this);
        AddRef();
        return true;
    }
    void GetPosition(Float32 (&position)[3]) const override
    {
        std::copy(std::begin(mPosition), std::end(mPosition), position);
    }
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        std::copy(std::begin(mMinimum), std::end(mMinimum), minimum);
        std::copy(std::begin(mMaximum), std::end(mMaximum), maximum);
    }
    // Stores the base data, then minimum and maximum as six floats; Read must keep the same order.
    // The position is not stored, so a loaded occupant has its box back but a position of zero.
    bool Write(cIKWWriteStream& stream) override
    {
        cVYROccupant::Write(stream);
        for (Float32 value : mMinimum)
            stream.WriteFloat32(value);
        for (Float32 value : mMaximum)
            stream.WriteFloat32(value);
        return !stream.IsFailed();
    }
    bool Read(cIKWReadStream& stream) override
    {
        if (!cVYROccupant::Read(stream))
            return false;
        for (Float32& value : mMinimum)
            stream.ReadFloat32(&value);
        for (Float32& value : mMaximum)
            stream.ReadFloat32(&value);
        return !stream.IsFailed();
    }
    Uint32 GetClassID() const override { return kTestOccupantCID; }
    ~cTestOccupant() override
    {
        if (deaths)
            ++*deaths;
    }
    // Release answers the count that remains, so the pair reads it without changing it. Taking the
    // reference first keeps the count from reaching zero; the caller must still hold one.
    Uint32 Count()
    {
        AddRef();
        return Release();
    }

    // Further interface ids that the occupant answers with itself.
    std::set<Uint32> answers;
    // Counts the occupant's destruction when set.
    int* deaths = nullptr;

private:
    Float32 mMinimum[3] = {};
    Float32 mMaximum[3] = {};
    Float32 mPosition[3] = {};
};

// Lets the game's class director, and so a save file's load, make test occupants by class id.
inline bool VYRRegisterTestOccupantClass()
{
    // The static runs the registration on the first call only; later calls repeat its result.
    // Occupants made this way have no deaths counter set.
    static const bool registered = VYRGetCOMDirector().RegisterClass(
        kTestOccupantCID,
        []() -> cIKWUnknown* { return static_cast<cIVYROccupant*>(new cTestOccupant()); });
    return registered;
}

// Makes managers and occupants by class id.
class cOccupantTestCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        cIKWUnknown* made = nullptr;
        if (classId == kVYROccupantManagerCID)
            made = cVYROccupantManager::Create();
        else if (classId == kTestOccupantCID)
        {
            cTestOccupant* occupant = new cTestOccupant();
            // The occupant keeps a bare pointer to the counter, so it must be destroyed before
            // this factory is.
            occupant->deaths = &deaths;
            made = static_cast<cIVYROccupant*>(occupant);
        }
        else if (classId == kVYROccupantCID)
            made = cVYROccupant::Create();
        if (!made)
            return false;
        // Holds the new object while it is queried. On success the caller keeps the reference
        // QueryInterface took; if the id is not answered, this one is the last and the object goes
        // when the function returns.
        cKWRefPtr<cIKWUnknown> hold(made);
        return made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    // The destructions of the test occupants made here.
    int deaths = 0;
};

// One delivered occupant message.
struct sOccupantMessage
{
    Uint32 type;
    // A bare pointer without a reference: fit for comparing, but to be followed only while the
    // test itself keeps the occupant alive.
    cIKWUnknown* occupant;
    Uint32 visible;
    Uint32 word3;
    Uint32 word4;
    bool operator==(const sOccupantMessage&) const = default;
};

class cOccupantTest : public ::testing::Test
{
protected:
    static constexpr Uint32 kMessages[] = {
        kVYRMessageCreateOccupant,       kVYRMessageDestroyOccupant,
        kVYRMessageInsertOccupant,       kVYRMessageRemoveOccupant,
        kVYRMessageChangeOccupant,       kVYRMessageMoveOccupant,
        kVYRMessageOccupantGroupChanged, kVYRMessageOccupantHighlightChange,
    };

    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        KWSetCOM(&com);
        recorder->onMessage = [this](cIKWMessage* m)
        {
            delivered.push_back(
                {m->GetType(), m->GetObject(2), m->GetData(2), m->GetData(3), m->GetData(4)});
        };
        for (Uint32 type : kMessages)
            messages->AddTarget(recorder, type);
    }
    void TearDown() override
    {
        // Drains the queue while the recorder and the globals are still in place; the rest then
        // undoes SetUp, with the targets removed before the server shuts down.
        Deliver();
        for (Uint32 type : kMessages)
            messages->RemoveTarget(recorder, type);
        KWSetCOM(nullptr);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // Runs the queue and answers what arrived since the last call.
    std::vector<sOccupantMessage> Deliver()
    {
        messages->ProcessQueue(1000);
        std::vector<sOccupantMessage> out;
        // The swap leaves delivered empty, so the next call answers only newer messages.
        out.swap(delivered);
        return out;
    }
    static std::vector<Uint32> Types(const std::vector<sOccupantMessage>& list)
    {
        std::vector<Uint32> types;
        for (const sOccupantMessage& message : list)
            types.push_back(message.type);
        return types;
    }

    // An initialised manager over a city of the given world size.
    cKWRefPtr<cVYROccupantManager> MakeManager(Float32 size = 1024)
    {
        cKWRefPtr<cVYROccupantManager> manager(new cVYROccupantManager());
        // The size is set before Init. With the default 1024 the city has 16 x 16 sectors of 64
        // units.
        manager->SetSize(size, size);
        manager->Init();
        return manager;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cOccupantTestCOM com;
    cKWRefPtr<cTestTarget> recorder{new cTestTarget()};
    std::vector<sOccupantMessage> delivered;
};
