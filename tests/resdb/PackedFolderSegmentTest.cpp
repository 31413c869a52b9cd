/*
 * Tests a folder of packed database files that is opened as one read-only segment. The fixture
 * writes real packed files, opens a directory segment over them, and the tests compare what comes
 * back through it with what went into the files. A file opened later takes over the keys it shares
 * with earlier ones, so the order in which files are found matters. The path, and a pattern if one
 * is wanted, must be set before Open.
 */
#include "resdb/cKWDBSegmentDirectory.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWTypeKeyFilter.h"
#include "tests/resdb/PackedSegmentFixture.h"
#include "tests/resdb/SegmentChangeCases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{

using cFolderPtr = cKWRefPtr<cKWDBSegmentDirectory>;
using cContents = std::map<cKWPersistResourceKey, std::string>;

// ReadRecord takes the room in size and gives back the length read, so the string is cut to it
// afterwards. A failed read becomes "<missing>", which keeps it apart from a record that is empty.
std::string _Read(cIKWDBSegment& segment, const cKWPersistResourceKey& key)
{
    std::string bytes(256, '\0');
    Uint32 size = static_cast<Uint32>(bytes.size());
    if (segment.ReadRecord(key, bytes.data(), size) < 0)
        return "<missing>";
    bytes.resize(size);
    return bytes;
}

} // namespace

class PackedFolderSegment : public cPackedSegmentTest
{
protected:
    // Keys in a map are unique, so a key shared by two files takes two calls. The file is closed
    // here, before a folder segment opens it for reading.
    void MakePacked(const std::string& name, const cContents& contents) const
    {
        MakeFolder(std::filesystem::path(name).parent_path().string());
        cPackedSegmentPtr file = Opened(true, name);
        for (const auto& [key, data] : contents)
            EXPECT_TRUE(Write(*file, key, data));
        EXPECT_TRUE(file->Close());
    }
    // Has its path but is not open yet, for tests that set a pattern first or expect Open to fail.
    cFolderPtr Folder(const std::string& folder = "lib") const
    {
        cFolderPtr segment = new cKWDBSegmentDirectory;
        const cPXString path(PathOf(folder));
        EXPECT_TRUE(segment->Init(7, &path, 0));
        return segment;
    }
    cFolderPtr OpenFolder(const std::string& folder = "lib") const
    {
        cFolderPtr segment = Folder(folder);
        EXPECT_TRUE(segment->Open(true, false));
        return segment;
    }
    // Counts a key in the unfiltered list, which has an entry for each file holding it, unlike
    // GetRecordCount.
    static Uint32 ListedKeys(cIKWDBSegment& segment, const cKWPersistResourceKey& key)
    {
        cKWRefPtr<cIKWResourceKeyList> list;
        list.Attach(static_cast<cIKWResourceKeyList*>(cKWResourceKeyList::Create()));
        list->AddRef();
        segment.GetResourceKeyList(list, nullptr);
        Uint32 count = 0;
        for (Uint32 i = 0; i < list->GetCount(); ++i)
            count += *list->GetKey(i) == key ? 1 : 0;
        return count;
    }
};

TEST_F(PackedFolderSegment, TheFileOpenedLastSuppliesASharedKey)
{
    // The sub-folder is made before a.dat, so a folder that took entries in order of creation
    // would open b.dat first and read "from a" below.
    MakeFolder("lib/b");
    MakePacked("lib/a.dat", {{Key(1), "from a"}, {Key(2), "only a"}});
    MakePacked("lib/b/b.dat", {{Key(1), "from b"}});
    cFolderPtr folder = OpenFolder();
    EXPECT_EQ(folder->GetSegmentCount(), 2u);
    EXPECT_EQ(_Read(*folder, Key(1)), "from b") << "files of a folder come before its sub-folders";
    EXPECT_EQ(_Read(*folder, Key(2)), "only a");
    EXPECT_EQ(ListedKeys(*folder, Key(1)), 2u) << "once per file";
    EXPECT_EQ(folder->GetResourceKeyList(nullptr, nullptr), 3u);
    EXPECT_EQ(folder->GetRecordCount(nullptr), 2u) << "each key once";
    const cKWTypeKeyFilter other(0x9999);
    EXPECT_EQ(folder->GetRecordCount(&other), 0u);
    EXPECT_EQ(folder->GetRecordSize(Key(2)), 6);
    EXPECT_TRUE(folder->DoesRecordExist(Key(1)));

    // GetSegmentForKey hands out a reference that the caller has to release. The pointer can still
    // be compared afterwards because the open folder holds the file too.
    cIKWDBSegment* supplier = nullptr;
    ASSERT_TRUE(folder->GetSegmentForKey(Key(1), &supplier));
    cPXString path;
    supplier->GetPath(path);
    EXPECT_EQ(path.str(), PathOf("lib/b/b.dat"));
    supplier->Release();
    EXPECT_EQ(folder->GetSegmentAt(1), supplier);
    EXPECT_EQ(folder->GetSegmentAt(2), nullptr);

    // Once a key is removed, the copy in a.dat does not step in by itself; it takes
    // SetSegmentForKey to bring the key back. The later call with null leaves the supplier as it
    // was.
    folder->RemoveKey(Key(1));
    EXPECT_FALSE(folder->DoesRecordExist(Key(1)));
    folder->SetSegmentForKey(Key(1), folder->GetSegmentAt(0));
    EXPECT_EQ(_Read(*folder, Key(1)), "from a");
    folder->SetSegmentForKey(Key(1), nullptr);
    EXPECT_EQ(_Read(*folder, Key(1)), "from a");
}

TEST_F(PackedFolderSegment, OpensOnlyForReadingAFolderWithFiles)
{
    MakeFolder("empty");
    MakePacked("lib/a.dat", {{Key(1), "a"}});
    // Open needs read set, write clear and at least one file found. The refused rows break one of
    // these conditions, or two in the case of {false, true}.
    const struct
    {
        bool read, write;
        const char* folder;
        bool opens;
    } cases[] = {
        {true, true, "lib", false},    {false, false, "lib", false},    {false, true, "lib", false},
        {true, false, "empty", false}, {true, false, "missing", false}, {true, false, "lib", true},
    };
    for (const auto& test : cases)
    {
        cFolderPtr folder = Folder(test.folder);
        EXPECT_EQ(folder->Open(test.read, test.write), test.opens) << test.folder;
        EXPECT_EQ(folder->IsOpen(), test.opens);
        EXPECT_EQ(folder->GetSegmentCount(), test.opens ? 1u : 0u);
    }
    cFolderPtr unnamed = new cKWDBSegmentDirectory;
    EXPECT_TRUE(unnamed->InitDefault());
    EXPECT_FALSE(unnamed->Open(true, false)) << "no path";
}

TEST_F(PackedFolderSegment, ThePatternChoosesTheFiles)
{
    MakePacked("lib/a.dat", {{Key(1), "dat"}});
    MakePacked("lib/b.pak", {{Key(2), "pak"}});
    cFolderPtr folder = Folder();
    // The files are chosen during Open, so the pattern has to be in place by then.
    folder->SetPattern(cPXString("*.pak"));
    ASSERT_TRUE(folder->Open(true, false));
    EXPECT_EQ(folder->GetSegmentCount(), 1u);
    EXPECT_FALSE(folder->DoesRecordExist(Key(1)));
    EXPECT_EQ(_Read(*folder, Key(2)), "pak");
    EXPECT_FALSE(folder->SetPath(cPXString(PathOf("other")))) << "refused while open";
}

TEST_F(PackedFolderSegment, SkipsFilesThatAreNoPackedDatabases)
{
    MakePacked("lib/good.dat", {{Key(1), "good"}});
    // Four kinds of bad file: text without the signature, no bytes, the signature alone, and the
    // signature followed by noise where the header fields belong. None may keep good.dat from
    // opening.
    WriteFile("lib/junk.dat", "this is not a packed database file at all");
    WriteFile("lib/empty.dat", "");
    WriteFile("lib/short.dat", "DBPF");
    WriteFile("lib/corrupt.dat", "DBPF" + Random(300));
    cFolderPtr folder = OpenFolder();
    EXPECT_EQ(folder->GetSegmentCount(), 1u);
    EXPECT_EQ(_Read(*folder, Key(1)), "good");

    // With its one file skipped, the folder counts as having no files, so Open fails.
    WriteFile("junk/only.dat", "junk");
    EXPECT_FALSE(Folder("junk")->Open(true, false));
}

TEST_F(PackedFolderSegment, ALinkBackToAFolderIsNotFollowed)
{
    MakePacked("lib/a.dat", {{Key(1), "a"}});
    MakeFolder("lib/sub");
    // If followed, the link would lead to a.dat again as lib/sub/loop/a.dat and raise the count
    // above 1. This overload throws when the link can't be made, so the test can't pass without
    // one.
    std::filesystem::create_directory_symlink(PathOf("lib"), PathOf("lib/sub/loop"));
    cFolderPtr folder = OpenFolder();
    EXPECT_EQ(folder->GetSegmentCount(), 1u);
}

TEST_F(PackedFolderSegment, RecordsAreOnlyRead)
{
    MakePacked("lib/a.dat", {{Key(1), "abc"}});
    cFolderPtr folder = OpenFolder();
    cIKWDBRecord* record = nullptr;
    EXPECT_FALSE(folder->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
    EXPECT_FALSE(folder->OpenRecord(Key(1), &record, kKWDBRecordModeWrite));
    ASSERT_TRUE(folder->OpenRecord(Key(1), &record, kKWDBRecordModeRead));
    char bytes[3];
    EXPECT_TRUE(record->Read(bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_TRUE(folder->CloseRecord(record));

    EXPECT_FALSE(folder->CreateNewRecord(Key(5), &record));
    EXPECT_FALSE(folder->WriteRecord(Key(1), "x", 1));
    EXPECT_FALSE(folder->DeleteRecord(Key(1)));
    EXPECT_FALSE(folder->OpenRecord(Key(9), &record, kKWDBRecordModeRead));
    EXPECT_EQ(folder->GetRecordSize(Key(9)), -1);
    // Goes in as the room available and has to come back as 0, so the old value can't be taken for
    // a length read.
    Uint32 size = 3;
    EXPECT_EQ(folder->ReadRecord(Key(9), bytes, size), -1) << "a missing record is no empty one";
    EXPECT_EQ(size, 0u);

    // Close drops the files and keys but keeps the path, which is why the Open below needs no new
    // Init.
    EXPECT_TRUE(folder->Close());
    EXPECT_FALSE(folder->DoesRecordExist(Key(1)));
    EXPECT_EQ(folder->GetSegmentCount(), 0u);
    EXPECT_TRUE(folder->Open(true, false)) << "it opens again";
}

TEST_F(PackedFolderSegment, ExportsEveryFileIntoOne)
{
    MakeFolder("lib/b");
    MakePacked("lib/a.dat", {{Key(1), "from a"}, {Key(2, 0x3000), "other type"}});
    MakePacked("lib/b/b.dat", {{Key(1), "from b"}, {Key(3), "three"}});
    cFolderPtr folder = OpenFolder();

    cIKWDBSegmentDirectory* face = folder;
    // The result counts records written, two from each file, although both copies of Key(1) end up
    // as one. The copy from b.dat has to remain, as it does in the folder, which leaves 3 records.
    EXPECT_EQ(face->ExportToPackedFile(cPXString(PathOf("all.dat")), nullptr), 4);
    cPackedSegmentPtr all = Opened(false, "all.dat");
    EXPECT_EQ(Read(*all, Key(1)), "from b");
    EXPECT_EQ(Read(*all, Key(3)), "three");
    EXPECT_EQ(all->GetRecordCount(nullptr), 3u);

    const cKWTypeKeyFilter filter(0x3000);
    EXPECT_EQ(face->ExportToPackedFile(cPXString(PathOf("typed.dat")), &filter), 1);
    EXPECT_EQ(Opened(false, "typed.dat")->GetRecordCount(nullptr), 1u);

    // A missing parent folder, a target that is itself a folder and a null target segment all give
    // -1 instead of a count.
    EXPECT_EQ(face->ExportToPackedFile(cPXString(PathOf("missing/x.dat")), nullptr), -1);
    EXPECT_EQ(face->ExportToPackedFile(cPXString(PathOf("lib")), nullptr), -1);
    EXPECT_EQ(face->ExportTo(nullptr, nullptr), -1);
}

TEST_F(PackedFolderSegment, AnswersBothInterfaces)
{
    cFolderPtr folder = new cKWDBSegmentDirectory;
    void* out = nullptr;
    // A successful QueryInterface adds a reference, so each pass releases one; otherwise the
    // folder would outlive its cFolderPtr.
    for (Uint32 iid : {kKWDBSegmentDirectoryIID, kKWDBSegmentIID, kKWUnknownIID})
    {
        ASSERT_TRUE(folder->QueryInterface(iid, &out)) << std::hex << iid;
        folder->Release();
    }
    EXPECT_FALSE(folder->QueryInterface(kKWDBSegmentPackedFileIID, &out));
}

TEST_F(PackedFolderSegment, ReleasingAnOpenFolderClosesItsFiles)
{
    MakePacked("lib/a.dat", {{Key(1), "a"}});
    // Holds its own reference beyond the inner scope, so the file object outlives the folder. The
    // folder goes without a call to Close and must still close the file.
    cPackedSegmentPtr kept;
    {
        cFolderPtr folder = OpenFolder();
        cIKWDBSegment* file = nullptr;
        ASSERT_TRUE(folder->GetSegmentForKey(Key(1), &file));
        kept = static_cast<cKWDBSegmentPackedFile*>(file);
        file->Release();
    }
    EXPECT_FALSE(kept->IsOpen());
}

// Readers that keep what they read drop it when the change count moves: every way the folder's
// records can change moves it, and reading does not.
TEST_F(PackedFolderSegment, ChangesMoveTheChangeCountAndReadsDoNot)
{
    MakePacked("lib/a.dat", {{Key(1), "from a"}});
    cFolderPtr folder = Folder();
    // The steps build on one another: reading and removing need the open folder, and
    // GetSegmentAt(0) has a file to give only before Close. The last value of a row says whether
    // the count must move.
    ExpectSegmentChanges({
        {"opened", [&] { EXPECT_TRUE(folder->Open(true, false)); }, true},
        {"read", [&] { EXPECT_EQ(_Read(*folder, Key(1)), "from a"); }, false},
        {"a key removed", [&] { folder->RemoveKey(Key(1)); }, true},
        {"a key given a file", [&] { folder->SetSegmentForKey(Key(1), folder->GetSegmentAt(0)); },
         true},
        {"closed", [&] { EXPECT_TRUE(folder->Close()); }, true},
    });
}
