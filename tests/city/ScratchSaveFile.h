#pragma once

// A save file in a folder of its own, gone with the helper, and a root record that refers to the
// objects a test saves and loads back through it, or that holds one object's own record.

#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/city/LoadedObjects.h"
#include "tests/resdb/SaveFileRecord.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

class cScratchSaveFile
{
public:
    explicit cScratchSaveFile(const std::string& name = "city.vyr")
    {
        char pattern[] = "/tmp/vh_city_XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mPath = mFolder + "/" + name;
    }
    ~cScratchSaveFile()
    {
        VYRTestLetGoOfLoaded(mLoaded);
        std::filesystem::remove_all(mFolder);
    }
    cScratchSaveFile(const cScratchSaveFile&) = delete;
    cScratchSaveFile& operator=(const cScratchSaveFile&) = delete;

    const std::string& Path() const { return mPath; }

    cKWRefPtr<cKWDBSegmentSaveFile> Open(bool write) const
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile());
        segment->InitDefault();
        segment->SetPath(cPXString(mPath));
        EXPECT_TRUE(segment->Open(!write, write));
        return segment;
    }

    // The root record refers to each object; the save file holds what they refer to.
    void SaveRoot(const cKWPersistResourceKey& root, std::initializer_list<cIKWUnknown*> objects)
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&root, record.AsOutParam(), true));
        for (cIKWUnknown* object : objects)
            ASSERT_TRUE(VYRWriteObjectRef(*record, object));
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());
    }

    // The root record's objects in the interface, each with the reference the read gave, null
    // for one that did not read.
    std::vector<void*> LoadRoot(const cKWPersistResourceKey& root, Uint32 iid, size_t count)
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(false);
        segment->LoadObjects();
        std::vector<void*> loaded(count, nullptr);
        cKWRefPtr<cIKWReadRecord> record;
        if (segment->OpenReadRecord(&root, record.AsOutParam()))
        {
            for (void*& object : loaded)
                if (!VYRReadObjectRef(*record, iid, &object, false))
                    object = nullptr;
            segment->CloseReadRecord(record);
        }
        segment->Close();
        return loaded;
    }

    // The object's own record as the root record, with what it refers to stored as a save
    // stores it; answers the record's bytes.
    template <typename T>
    std::vector<Uint8> SaveRecord(T& object)
    {
        std::filesystem::remove(mPath);
        EXPECT_TRUE(VYRTestSaveRecord(mPath, object));
        return VYRTestFileRecord(mPath);
    }
    // Lets the object read the root record, after the bytes, when given, replaced it; the
    // references resolve against the file's objects. With atEnd the read must reach the
    // record's last byte.
    template <typename T>
    bool LoadRecord(T& object, const std::vector<Uint8>* bytes = nullptr, bool atEnd = false)
    {
        if (bytes)
            EXPECT_TRUE(VYRTestSetFileRecord(mPath, *bytes));
        return VYRTestLoadRecord(mPath, object, atEnd,
                                 [this](cIKWPersistObjectTable& table)
                                 { VYRTestKeepLoaded(table, mLoaded); });
    }
    // A fresh object of the class read from the object's saved record to its end; null when
    // the record is refused. Grids and referenced objects come back as a save brings them.
    template <typename T>
    cKWRefPtr<T> RoundTrip(T& object, std::vector<Uint8>* bytes = nullptr)
    {
        const std::vector<Uint8> saved = SaveRecord(object);
        if (bytes)
            *bytes = saved;
        cKWRefPtr<T> back(new T());
        if (!LoadRecord(*back, nullptr, true))
            back.Reset();
        return back;
    }

private:
    std::string mFolder;
    std::string mPath;
    // What the record loads made, let go of with the file.
    cVYRLoadedObjects mLoaded;
};
