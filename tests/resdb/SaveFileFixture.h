/*
 * Installs the global services that a save file segment works with and sends graphs of test nodes
 * through a file and back. Save writes a roots record with a count and one reference per root,
 * then has the segment store the objects behind them. Load has the segment load the objects and
 * reads the same record in the same order. TearDown clears the globals again, so no test leaves
 * its framework or object factory to the next.
 */
#pragma once

// A folder for save files with a framework whose message server hears the progress messages,
// and an object factory that makes test nodes by class id.

#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/resdb/SaveFileObjects.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keeps the type, the first two data words and the third object of every message it hears.
class cProgressTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // The target is a member of the fixture and must not delete itself. The last release returns 0
    // and leaves the count at 1.
    Uint32 Release() override { return mRefCount > 1 ? --mRefCount : 0; }
    bool DoMessage(cIKWMessage* message) override
    {
        types.push_back(message->GetType());
        words.push_back(message->GetData1());
        seconds.push_back(message->GetData2());
        // Kept without a reference, so tests may compare the address but should not call into an
        // object that may be gone.
        objects.push_back(message->GetObject3());
        return true;
    }
    void Clear()
    {
        types.clear();
        words.clear();
        seconds.clear();
        objects.clear();
    }

    std::vector<Uint32> types;
    std::vector<Uint32> words;
    std::vector<Uint32> seconds;
    std::vector<cIKWUnknown*> objects;

private:
    Uint32 mRefCount = 1;
};

using cSaveFilePtr = cKWRefPtr<cKWDBSegmentSaveFile>;

// The record in which the tests keep the roots of their object graphs.
inline constexpr cKWPersistResourceKey kRootsKey(0x7e5a6001, 0x7e5a6002, 1);

class cSaveFileTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        // The folder has to exist before Root can be used as the temp folder.
        cTestFolder::SetUp();
        SetTempFolder(Root());
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(server));
        server->AddTarget(&progress, kKWMessageSaveFileProgress);
        KWSetCOM(&com);
    }
    void TearDown() override
    {
        KWSetCOM(nullptr);
        // Nodes that refer to each other in a circle would keep themselves alive, so their links
        // are cut here.
        com.Forget();
        server->RemoveTarget(&progress, kKWMessageSaveFileProgress);
        mFrameWork.RemoveSystemService(server);
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }

    std::string FilePath(const std::string& name = "city.vyr") const { return PathOf(name); }

    cSaveFilePtr Segment(const std::string& name = "city.vyr") const
    {
        cSaveFilePtr segment(new cKWDBSegmentSaveFile);
        segment->InitDefault();
        segment->SetPath(cPXString(FilePath(name)));
        return segment;
    }
    cSaveFilePtr Opened(bool write, const std::string& name = "city.vyr") const
    {
        cSaveFilePtr segment = Segment(name);
        // The flags are opposites: a file is opened either for reading or for writing. A failed
        // open is recorded, yet the segment is still returned.
        EXPECT_TRUE(segment->Open(!write, write)) << name;
        return segment;
    }

    // Writes the roots into their record, saves every object and closes the file.
    bool Save(const std::vector<cKWRefPtr<cTestNode>>& roots, const std::string& name = "city.vyr")
    {
        cSaveFilePtr segment = Opened(true, name);
        cKWRefPtr<cIKWWriteRecord> record;
        if (!segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true))
            return false;
        record->WriteUint32(static_cast<Uint32>(roots.size()));
        // These references are how the segment learns of the nodes, so they must be written before
        // SaveObjects runs.
        for (const cKWRefPtr<cTestNode>& root : roots)
            record->WriteObjectRef(root);
        // The first failure ends the chain: a failed record is not closed as good, and the objects
        // are not saved after it.
        const bool written = !record->IsFailed() && segment->CloseWriteRecord(record);
        return written && segment->SaveObjects() && segment->Close();
    }
    // Loads the objects and reads the roots; false when loading or reading fails.
    bool Load(std::vector<cKWRefPtr<cTestNode>>& roots, const std::string& name = "city.vyr")
    {
        roots.clear();
        cSaveFilePtr segment = Opened(false, name);
        // The result is kept for the end, so the roots are still read when some objects failed to
        // load.
        const bool loaded = segment->LoadObjects();
        cKWRefPtr<cIKWReadRecord> record;
        if (!segment->OpenReadRecord(&kRootsKey, record.AsOutParam()))
            return false;
        Uint32 count = 0;
        record->ReadUint32(&count);
        // Stopping at the first failed read keeps a damaged count from running the loop billions
        // of times.
        for (Uint32 i = 0; i < count && !record->IsFailed(); ++i)
        {
            cKWRefPtr<cIKWSerializableObject> object;
            record->ReadObjectRef(object.AsOutParam(), false);
            // The cast holds because the fixture's object factory makes nothing but cTestNode. A
            // null reference is kept as a null root.
            roots.push_back(static_cast<cTestNode*>(object.get()));
        }
        const bool read = !record->IsFailed() && segment->CloseReadRecord(record);
        return loaded && read && segment->Close();
    }

    static cKWRefPtr<cTestNode> Node(Uint32 value, const std::string& name,
                                     Uint32 classId = kTestNodeClass)
    {
        cKWRefPtr<cTestNode> node(new cTestNode(classId));
        node->value = value;
        node->name = name;
        return node;
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWMessageServer> server{new cKWMessageServer()};
    cTestNodeCOM com;
    cProgressTarget progress;
};
