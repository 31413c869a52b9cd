/*
 * Runs a segment that serves the files of a folder as records, and checks both its answers and
 * what is left on disk. A typical test writes files under "files/" first and then calls Segment(),
 * because the folder is scanned on opening and later changes show only after a refresh or a
 * reopen. File names turn into keys through the rules held in the fixture's services. An opened
 * record occupies its file until it is handed back, so the order of opens and closes within a test
 * matters. Auto refresh runs on a timer of the services that the test fires by hand.
 */
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWResourceKeyList.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "tests/resdb/SegmentChangeCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

using cSegmentRecordPtr = cKWRefPtr<cIKWDBRecord>;

// Drops the result of OpenRecord and lets the pointer carry the outcome: a refused open comes back
// as an empty pointer, so callers can test the return value directly.
cSegmentRecordPtr _Open(cIKWDBSegment& segment, const cKWPersistResourceKey& key, Uint32 mode)
{
    cSegmentRecordPtr record;
    segment.OpenRecord(key, record.AsOutParam(), mode);
    return record;
}

// Gives the record's content as a string, up to 256 bytes; longer content would be cut there.
// Failure yields a text that none of the tests store, so a comparison with the expected bytes then
// fails visibly.
std::string _Read(cIKWDBSegment& segment, const cKWPersistResourceKey& key)
{
    std::string bytes(256, '\0');
    Uint32 size = static_cast<Uint32>(bytes.size());
    if (segment.ReadRecord(key, bytes.data(), size) < 0)
        return "(unreadable)";
    // ReadRecord has changed size from the room offered to the bytes delivered, so this cuts off
    // the zero padding. Without it, a three-byte file would compare as 256 characters.
    bytes.resize(size);
    return bytes;
}

} // namespace

class LooseFolderSegment : public cLooseFolderTest
{
protected:
    void SetUp() override
    {
        cLooseFolderTest::SetUp();
        // Both extensions stand under the same type, so 0000002a.png and 0000002a.bmp claim one
        // and the same key. Files with other extensions have no rule and are no records until a
        // test adds one.
        services.AddRules("1234", "856ddbac:png,856ddbac:bmp");
    }
    void WriteFolderFile(const std::string& name, const std::string& bytes) const
    {
        WriteFile("files/" + name, bytes);
    }
};

TEST_F(LooseFolderSegment, TwoFilesOfOneKeyGiveOneRecordOfTheFirstListed)
{
    WriteFolderFile("0000002a.png", "png");
    WriteFolderFile("0000002a.bmp", "bmp");
    cLooseSegmentPtr segment = Segment();
    EXPECT_EQ(segment->GetRecordCount(nullptr), 1u);
    cPXString name;
    ASSERT_TRUE(segment->GetFileName(Key(0x2a), name));
    // Either name is right, because the order in which a file system lists a folder is
    // unspecified. What counts is that name and content belong to the same file.
    EXPECT_TRUE(name.str() == "0000002a.png" || name.str() == "0000002a.bmp") << name.str();
    // Each file contains its own extension. Skipping the eight digits and the dot of
    // "0000002a.png" leaves "png", which must be the bytes read.
    EXPECT_EQ(_Read(*segment, Key(0x2a)), name.str().substr(9));
}

TEST_F(LooseFolderSegment, SkipsFilesThatAreNoRecords)
{
    WriteFolderFile("readme.txt", "text");
    // The extension has a rule, but the name is no hexadecimal number, so no instance can be taken
    // from it.
    WriteFolderFile("notakey.png", "junk");
    WriteFolderFile("0000002a.png", "ok");
    // A folder with a perfectly valid record name must still be passed over, since only files hold
    // records.
    MakeFolder("files/00000005.png");
    cLooseSegmentPtr segment = Segment();
    cKWRefPtr<cIKWResourceKeyList> keys;
    keys.Attach(static_cast<cIKWResourceKeyList*>(cKWResourceKeyList::Create()));
    keys->AddRef();
    EXPECT_EQ(segment->GetResourceKeyList(keys, nullptr), 1u);
    ASSERT_EQ(keys->GetCount(), 1u);
    EXPECT_EQ(*keys->GetKey(0), Key(0x2a));
}

TEST_F(LooseFolderSegment, ARuleAddedLaterCountsFromTheNextOpen)
{
    WriteFolderFile("readme.txt", "text");
    cLooseSegmentPtr segment = Segment();
    EXPECT_EQ(segment->GetRecordCount(nullptr), 0u);
    services.AddRules("1234", "5:txt:filenameasinstanceid");
    // An open segment keeps working with the rules it read when it was opened, so the new one has
    // no effect until the Close and Open below.
    EXPECT_EQ(segment->GetRecordCount(nullptr), 0u);
    EXPECT_TRUE(segment->Close());
    EXPECT_FALSE(segment->IsOpen());
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(segment->GetRecordCount(nullptr), 1u);
    // The file on disk is readme.txt; the match against the rules ignores case.
    EXPECT_TRUE(segment->IsRecordFile(cPXString("README.TXT")));
}

TEST_F(LooseFolderSegment, RefusesFoldersItCannotServe)
{
    cLooseSegmentPtr segment = new cKWDBSegmentDirectoryFiles;
    const cPXString missing(PathOf("missing"));
    // Init opens the folder as well, so a missing one makes the whole call fail, not just a later
    // scan.
    EXPECT_FALSE(segment->Init(kGroup, &missing, 0));
    EXPECT_FALSE(segment->IsOpen());
    cPXString path;
    segment->GetPath(path);
    EXPECT_EQ(path.str(), "") << "a failed Init shuts the segment down";

    // The failed Init left the segment uninitialised, which is why it can be initialised again
    // here.
    EXPECT_TRUE(segment->InitDefault());
    // SetPath takes the path without looking at the disk; the folder's absence shows only when
    // Open scans it.
    EXPECT_TRUE(segment->SetPath(missing));
    EXPECT_FALSE(segment->Open(true, false)) << "a missing folder cannot be scanned";
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_TRUE(segment->SetPath(cPXString("")));
    EXPECT_FALSE(segment->Open(true, false));

    cLooseSegmentPtr open = Segment();
    // The path is fixed while the segment is open, as its entries belong to the folder that was
    // scanned.
    EXPECT_FALSE(open->SetPath(cPXString(PathOf("tmp"))));
    EXPECT_FALSE(open->Init(kGroup, &missing, 0)) << "already initialised";
}

TEST_F(LooseFolderSegment, ReadersShareAFileAndAWriterHasItAlone)
{
    WriteFolderFile("0000002a.png", "abc");
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr first = _Open(*segment, Key(0x2a), kKWDBRecordModeRead);
    cSegmentRecordPtr second = _Open(*segment, Key(0x2a), kKWDBRecordModeRead);
    ASSERT_TRUE(first && second);
    // Two readers hold the file now. A writer, a rewrite and a deletion are each refused until
    // both have been handed back.
    EXPECT_FALSE(_Open(*segment, Key(0x2a), kKWDBRecordModeWrite));
    // The temporary pointer lives until the end of the full expression, so the call has a valid
    // place for its result even though nobody looks at it.
    EXPECT_FALSE(segment->OpenRecordForRewrite(Key(0x2a), cSegmentRecordPtr().AsOutParam()));
    EXPECT_FALSE(segment->DeleteRecord(Key(0x2a))) << "a file in use stays";
    // A record can be returned through the segment or through its own Close. Both lead to the same
    // bookkeeping, so a second return of the same record is refused.
    EXPECT_TRUE(segment->CloseRecord(*first));
    EXPECT_TRUE(second->Close()) << "the record hands itself back";
    EXPECT_FALSE(segment->CloseRecord(*first)) << "already handed back";

    cSegmentRecordPtr writer = _Open(*segment, Key(0x2a), kKWDBRecordModeReadWrite);
    ASSERT_TRUE(writer);
    // Asking for read and write gives a plain writer: the record reports write mode, and it shuts
    // out readers like one.
    EXPECT_EQ(writer->GetOpenMode(), kKWDBRecordModeWrite);
    EXPECT_FALSE(_Open(*segment, Key(0x2a), kKWDBRecordModeRead));
    EXPECT_TRUE(writer->Write("wxyz", 4));
    // The file held three bytes when it was opened. While a writer is open, the size comes from
    // what it has written so far, here four.
    EXPECT_EQ(segment->GetRecordSize(Key(0x2a)), 4) << "the writer's size";
    Uint32 size = 8;
    char buffer[8];
    EXPECT_EQ(segment->ReadRecord(Key(0x2a), buffer, size), -1) << "a writer has the file";
    // A failed read also sets the size to zero, so a caller that looks only at the size doesn't
    // take the buffer for filled.
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(segment->CloseRecord(*writer));
    EXPECT_EQ(ReadFile("files/0000002a.png"), "wxyz");
    EXPECT_FALSE(_Open(*segment, Key(0x2b), kKWDBRecordModeRead)) << "no file";
    // A mode that asks for neither reading nor writing is refused, even though the file exists and
    // is free.
    EXPECT_FALSE(_Open(*segment, Key(0x2a), 0));
}

TEST_F(LooseFolderSegment, AnAbortedRewriteLeavesTheFileAsItWas)
{
    WriteFolderFile("0000002a.png", "old");
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr writer;
    ASSERT_TRUE(segment->OpenRecordForRewrite(Key(0x2a), writer.AsOutParam()));
    EXPECT_TRUE(writer->Write("new bytes", 9));
    EXPECT_TRUE(segment->AbortRecord(*writer));
    EXPECT_EQ(ReadFile("files/0000002a.png"), "old");
    // An abort must also clear away its working files, so nothing may remain in the temporary
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("tmp")));
}

TEST_F(LooseFolderSegment, NewRecordsBecomeFilesNamedByTheirKeys)
{
    cLooseSegmentPtr segment = Segment();
    // The name starts with the instance as eight hexadecimal digits, so 0x2a gives "0000002a". In
    // the second case the key's third part, 0x00abcdef, adds eight more, leading zeros included.
    // The extension comes from the rule for the type.
    const struct
    {
        cKWPersistResourceKey key;
        const char* file;
    } cases[] = {
        {Key(0x2a), "0000002a.png"},
        {Key(0x2a, kPng, 0x00abcdef), "0000002a00abcdef.png"},
    };
    for (const auto& test : cases)
    {
        cSegmentRecordPtr record;
        ASSERT_TRUE(segment->CreateNewRecord(test.key, record.AsOutParam())) << test.file;
        EXPECT_TRUE(record->Write("data", 4));
        EXPECT_TRUE(record->Close());
        EXPECT_EQ(ReadFile(std::string("files/") + test.file), "data");
        EXPECT_TRUE(segment->DoesRecordExist(test.key));
        cPXString path;
        ASSERT_TRUE(segment->GetFilePath(test.key, path));
        EXPECT_EQ(path.str(), Folder() + test.file);
        // The record was closed above, so this refusal is due to the key being taken and not to an
        // open writer.
        EXPECT_FALSE(segment->CreateNewRecord(test.key, record.AsOutParam())) << "it exists";
    }
    // Without a rule for type 0x77 there is no extension, and so no file name to create.
    EXPECT_FALSE(segment->CreateNewRecord(Key(1, 0x77), cSegmentRecordPtr().AsOutParam()))
        << "no rule";
    // The record exists and is not open, yet writing it in a single call is refused; its bytes are
    // changed through an opened record instead.
    EXPECT_FALSE(segment->WriteRecord(Key(0x2a), "x", 1));
}

TEST_F(LooseFolderSegment, AnAbortedNewRecordKeepsItsKey)
{
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr record;
    ASSERT_TRUE(segment->CreateNewRecord(Key(0x30), record.AsOutParam()));
    EXPECT_TRUE(segment->AbortRecord(*record));
    // Creating a record claims the key at once, and aborting gives up the bytes but not the claim.
    // A key that exists is therefore no proof that content was ever written.
    EXPECT_TRUE(segment->DoesRecordExist(Key(0x30)));
}

TEST_F(LooseFolderSegment, ReadsNoMoreThanTheBufferHolds)
{
    WriteFolderFile("0000002a.png", std::string(100, 'x'));
    cLooseSegmentPtr segment = Segment();
    char buffer[10];
    Uint32 size = sizeof(buffer);
    // The file has 100 bytes and the buffer 10: the read is cut to the buffer, and both the result
    // and size report the 10 bytes delivered.
    EXPECT_EQ(segment->ReadRecord(Key(0x2a), buffer, size), 10);
    EXPECT_EQ(size, 10u);
    size = 50;
    // Without a buffer the call only asks for the length. It returns the full 100, while size
    // drops from 50 to 0 because nothing was copied.
    EXPECT_EQ(segment->ReadRecord(Key(0x2a), nullptr, size), 100);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(segment->GetRecordSize(Key(0x2a)), 100);
    size = 10;
    EXPECT_EQ(segment->ReadRecord(Key(0x2b), buffer, size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(segment->GetRecordSize(Key(0x2b)), -1);

    // The file is removed behind the segment's back, with no refresh. The key is still listed, so
    // these calls must cope with a listed file that can't be opened.
    std::filesystem::remove(PathOf("files/0000002a.png"));
    size = 10;
    EXPECT_EQ(segment->ReadRecord(Key(0x2a), buffer, size), -1) << "the file vanished";
    EXPECT_EQ(segment->GetRecordSize(Key(0x2a)), -1);
}

// A file read as a record keeps its position within the file's bytes, however it is moved.
TEST_F(LooseFolderSegment, ARecordReadFromAFileRefusesPositionsPastItsEnd)
{
    WriteFolderFile("0000002a.png", "0123456789");
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr record = _Open(*segment, Key(0x2a), kKWDBRecordModeRead);
    cKWRefPtr<cIKWDBTypedRecord> typed;
    ASSERT_TRUE(record && record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()));
    // The rows share one record, and each starts where the one before stopped, so their order
    // matters. After "past the end" is refused the position is still 10, from which -10 leads to
    // 0; there -1 and +11 are both refused and leave it at 0.
    const struct
    {
        const char* what;
        bool absolute;
        Sint32 amount;
        bool moved;
        Uint32 position;
    } kCases[] = {
        {"to the middle", true, 4, true, 4},
        {"to the end", true, 10, true, 10},
        {"past the end", true, 11, false, 10},
        {"back to the start", false, -10, true, 0},
        {"before the start", false, -1, false, 0},
        {"forward past the end", false, 11, false, 0},
        {"forward to the end", false, 10, true, 10},
    };
    for (const auto& c : kCases)
    {
        // Seek takes an unsigned position, so negative amounts belong only in the relative rows.
        const bool moved = c.absolute ? typed->Seek(static_cast<Uint32>(c.amount))
                                      : typed->SeekRelative(c.amount);
        EXPECT_EQ(moved, c.moved) << c.what;
        EXPECT_EQ(typed->GetPosition(), c.position) << c.what;
    }
    char byte = 0;
    // The last row left the position at 10, which is a valid place to stand but has no byte to
    // read.
    EXPECT_FALSE(typed->ReadBytes(&byte, 1)) << "nothing past the end";
    // Position 9 is the last byte of the ten, so exactly one more byte can be read.
    ASSERT_TRUE(typed->Seek(9));
    EXPECT_TRUE(typed->ReadBytes(&byte, 1));
    EXPECT_EQ(byte, '9');
    typed.Reset();
    EXPECT_TRUE(record->Close());
}

TEST_F(LooseFolderSegment, DeletingARecordDeletesItsFile)
{
    WriteFolderFile("0000002a.png", "abc");
    cLooseSegmentPtr segment = Segment();
    EXPECT_TRUE(segment->DeleteRecord(Key(0x2a)));
    EXPECT_FALSE(Exists("files/0000002a.png"));
    EXPECT_FALSE(segment->DoesRecordExist(Key(0x2a)));
    // The first deletion removed the key along with the file, so there is nothing left to delete.
    EXPECT_FALSE(segment->DeleteRecord(Key(0x2a)));
}

TEST_F(LooseFolderSegment, UniqueKeysSkipInstancesInUse)
{
    WriteFolderFile("00000001.png", "a");
    WriteFolderFile("00000002.png", "b");
    WriteFolderFile("00000004.png", "c");
    cLooseSegmentPtr segment = Segment();
    cKWPersistResourceKey key;
    ASSERT_TRUE(segment->MakeUniqueKey(kPng, key));
    // Instances 1, 2 and 4 are taken by files, so 3 is the first gap.
    EXPECT_EQ(key, Key(3));
    ASSERT_TRUE(segment->MakeUniqueKey(kPng, key));
    // No file was made for 3, yet it isn't offered twice: the search goes on behind the key handed
    // out last, passes 4, which is in use, and ends at 5.
    EXPECT_EQ(key, Key(5));
}

TEST_F(LooseFolderSegment, ListsFileNamesInKeyOrder)
{
    // Written in descending order, so that a listing in order of creation would not pass for one
    // in key order.
    WriteFolderFile("00000002.png", "b");
    WriteFolderFile("00000001.png", "a");
    cLooseSegmentPtr segment = Segment();
    // Without an array the call just counts the names.
    EXPECT_EQ(segment->GetFileNames(nullptr, 0), 2u);
    cPXString first;
    cPXString second;
    cIKWString* names[] = {&first, &second};
    EXPECT_EQ(segment->GetFileNames(names, 2), 2u);
    EXPECT_EQ(first.str(), "00000001.png");
    EXPECT_EQ(second.str(), "00000002.png");
    // An empty entry ends the filling early: one name is stored and the result is 1, although
    // there was room for two and two files exist.
    cIKWString* stopped[] = {&first, nullptr};
    EXPECT_EQ(segment->GetFileNames(stopped, 2), 1u);
    EXPECT_EQ(segment->GetFileNames(names, 1), 1u);
}

TEST_F(LooseFolderSegment, RefreshTakesInNewFilesAndDropsGoneOnes)
{
    WriteFolderFile("00000001.png", "a");
    WriteFolderFile("00000002.png", "b");
    cLooseSegmentPtr segment = Segment();
    // The result tells whether the refresh changed the set of records, not whether it ran.
    EXPECT_FALSE(segment->Refresh()) << "nothing changed";

    std::filesystem::remove(PathOf("files/00000001.png"));
    // Upper case in digits and extension must not hinder the match: this file becomes instance
    // 0x2b, but keeps its own spelling for later access to the disk.
    WriteFolderFile("0000002B.PNG", "new");
    WriteFolderFile("readme.txt", "not a record");
    EXPECT_TRUE(segment->Refresh());
    EXPECT_FALSE(segment->DoesRecordExist(Key(1)));
    EXPECT_TRUE(segment->DoesRecordExist(Key(2)));
    cPXString name;
    ASSERT_TRUE(segment->GetFileName(Key(0x2b), name));
    EXPECT_EQ(name.str(), "0000002B.PNG") << "the name as this file system knows it";
    EXPECT_EQ(_Read(*segment, Key(0x2b)), "new");
}

TEST_F(LooseFolderSegment, RefreshKeepsFilesInUse)
{
    WriteFolderFile("00000001.png", "a");
    // This second file keeps the folder from being empty after the removal. In an emptied folder a
    // refresh changes nothing, and the test would pass without checking the open reader.
    WriteFolderFile("00000002.png", "b");
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr reader = _Open(*segment, Key(1), kKWDBRecordModeRead);
    ASSERT_TRUE(reader);
    std::filesystem::remove(PathOf("files/00000001.png"));
    segment->Refresh();
    // The entry outlives its file because a reader still holds it; that way the reader can be
    // handed back normally.
    EXPECT_TRUE(segment->DoesRecordExist(Key(1)));
    EXPECT_TRUE(segment->CloseRecord(*reader));
}

TEST_F(LooseFolderSegment, RefreshChangesNothingInAnEmptiedOrEmptyFolder)
{
    WriteFolderFile("00000001.png", "a");
    cLooseSegmentPtr emptied = Segment();
    std::filesystem::remove(PathOf("files/00000001.png"));
    // A folder found with no files left is not taken as a deletion of its records. The entry
    // stays, so the count remains 1 although the file is gone.
    EXPECT_FALSE(emptied->Refresh());
    EXPECT_EQ(emptied->GetRecordCount(nullptr), 1u);

    MakeFolder("empty");
    cLooseSegmentPtr empty = Segment(kGroup, PathOf("empty"));
    WriteFile("empty/00000003.png", "c");
    // A segment that has no records doesn't pick any up by refreshing, so the new file stays
    // unnoticed and the count is 0.
    EXPECT_FALSE(empty->Refresh());
    EXPECT_EQ(empty->GetRecordCount(nullptr), 0u);
    EXPECT_FALSE(cLooseSegmentPtr(new cKWDBSegmentDirectoryFiles)->Refresh());
}

TEST_F(LooseFolderSegment, AutoRefreshArmsTheTimerWithARandomDelay)
{
    WriteFolderFile("00000001.png", "a");
    cLooseSegmentPtr segment = Segment();
    EXPECT_FALSE(segment->IsAutoRefresh());
    EXPECT_TRUE(segment->SetAutoRefresh(true, 5));
    EXPECT_TRUE(segment->IsAutoRefresh());
    ASSERT_EQ(services.timers->delays.size(), 1u);
    // The delay is the period plus a random number of whole seconds below the period. With 120
    // seconds that gives 120 to 239, hence the two bounds. The 5 seconds asked for apply from the
    // next arming.
    EXPECT_GE(services.timers->delays[0], 120000u) << "the period in force before the call";
    EXPECT_LE(services.timers->delays[0], 239000u);
    EXPECT_EQ(services.timers->delays[0] % 1000, 0u);

    WriteFolderFile("00000002.png", "b");
    // Firing runs the refresh and then arms the timer again, which is why a second delay appears.
    services.timers->Fire();
    EXPECT_TRUE(segment->DoesRecordExist(Key(2))) << "the timer refreshed the folder";
    ASSERT_EQ(services.timers->delays.size(), 2u);
    // The 5 seconds are raised to 15, and the random part follows the raised value: 15 plus 0 to
    // 14 gives at most 29 seconds.
    EXPECT_GE(services.timers->delays[1], 15000u) << "at least 15 seconds";
    EXPECT_LE(services.timers->delays[1], 29000u);
    EXPECT_TRUE(services.timers->IsArmed());

    EXPECT_TRUE(segment->SetAutoRefresh(false, 30));
    EXPECT_FALSE(services.timers->IsArmed());
    EXPECT_TRUE(segment->Shutdown());
    EXPECT_FALSE(segment->IsOpen());
}

TEST_F(LooseFolderSegment, AnOpenWithAutoRefreshStartsTheTimer)
{
    cLooseSegmentPtr segment = new cKWDBSegmentDirectoryFiles;
    // Before Init the setting is only remembered. Init then arms the timer with it, using 60 plus
    // 0 to 59 seconds.
    EXPECT_TRUE(segment->SetAutoRefresh(true, 60));
    EXPECT_TRUE(services.timers->delays.empty()) << "not initialised yet";
    const cPXString folder(Folder());
    ASSERT_TRUE(segment->Init(kGroup, &folder, 0));
    ASSERT_EQ(services.timers->delays.size(), 1u);
    EXPECT_GE(services.timers->delays[0], 60000u);
    EXPECT_LE(services.timers->delays[0], 119000u);
    EXPECT_TRUE(segment->Shutdown());
    EXPECT_FALSE(services.timers->IsArmed());
}

TEST_F(LooseFolderSegment, ClosingKeepsWhatOpenRecordsWrote)
{
    cLooseSegmentPtr segment = Segment();
    cSegmentRecordPtr record;
    ASSERT_TRUE(segment->CreateNewRecord(Key(0x40), record.AsOutParam()));
    EXPECT_TRUE(record->Write("kept", 4));
    // Closing the segment finishes records that are still open and keeps their bytes, where an
    // abort would discard them.
    EXPECT_TRUE(segment->Close());
    EXPECT_EQ(ReadFile("files/00000040.png"), "kept");
    EXPECT_EQ(segment->GetRecordCount(nullptr), 0u);
    // The test's pointer still keeps the record object alive, but the segment no longer counts it
    // as open, so it can't be handed back again.
    EXPECT_FALSE(record->Close()) << "the segment took it back already";
}

TEST_F(LooseFolderSegment, TheSegmentIdBecomesTheGroupUnlessOneIsSet)
{
    cLooseSegmentPtr segment = new cKWDBSegmentDirectoryFiles;
    segment->SetSegmentID(7);
    EXPECT_EQ(segment->GetGroupID(), 7u);
    segment->SetGroupID(9);
    // Once a group has been set explicitly, a new segment ID no longer carries over: the group
    // stays 9 while the ID becomes 8.
    segment->SetSegmentID(8);
    EXPECT_EQ(segment->GetGroupID(), 9u);
    EXPECT_EQ(segment->GetSegmentID(), 8u);

    void* out = nullptr;
    ASSERT_TRUE(segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, &out));
    // The pointer passed through void*, so it must be cast to exactly the interface that was asked
    // for. The query also added a reference, which the Release below gives back.
    auto* files = static_cast<cIKWDBSegmentDirectoryFiles*>(out);
    EXPECT_EQ(files->GetDBSegment(), static_cast<cIKWDBSegment*>(segment.get()));
    files->Release();
    cKWDBFileTypeTable* copy = nullptr;
    ASSERT_TRUE(segment->GetTypeTableCopy(&copy));
    // The copy is an object of its own with a single reference, and that one belongs to the
    // caller.
    EXPECT_EQ(copy->GetRefCount(), 1u);
    copy->Release();
}

TEST_F(LooseFolderSegment, RefreshesOnAnotherThreadBesideReaders)
{
    WriteFolderFile("00000001.png", "stays");
    WriteFolderFile("00000002.png", "b");
    cLooseSegmentPtr segment = Segment();
    // Atomic because the loop below sets it while the refresher thread reads it; a plain bool
    // would be a data race.
    std::atomic<bool> done = false;
    std::thread refresher(
        [&]
        {
            while (!done)
                segment->Refresh();
        });
    for (int round = 0; round < 200; ++round)
    {
        // Each round adds one of two files and removes the other, so the refresher keeps meeting
        // changes. Even rounds leave 00000004.png and odd ones 00000003.png.
        const std::string name = round % 2 ? "00000003.png" : "00000004.png";
        WriteFolderFile(name, "new");
        std::filesystem::remove(PathOf(
            "files/" + (round % 2 ? std::string("00000004.png") : std::string("00000003.png"))));
        // File 1 is never touched, so it must stay readable whatever the refresher is doing at
        // that moment.
        EXPECT_EQ(_Read(*segment, Key(1)), "stays");
        cSegmentRecordPtr record = _Open(*segment, Key(1), kKWDBRecordModeRead);
        ASSERT_TRUE(record);
        EXPECT_TRUE(segment->CloseRecord(*record));
        EXPECT_GE(segment->GetRecordCount(nullptr), 1u);
    }
    done = true;
    refresher.join();
    // One more refresh after the thread has ended brings the entries in line with the final
    // folder. Round 199 is odd, so files 1, 2 and 3 remain, which makes the count 3.
    segment->Refresh();
    EXPECT_TRUE(segment->DoesRecordExist(Key(1)));
    EXPECT_TRUE(segment->DoesRecordExist(Key(2)));
    EXPECT_EQ(segment->GetRecordCount(nullptr), 3u);
}

// Readers that keep what they read drop it when the change count moves: every way the folder's
// records can change moves it, and reading does not.
TEST_F(LooseFolderSegment, ChangesMoveTheChangeCountAndReadsDoNot)
{
    WriteFolderFile("00000001.png", "a");
    cLooseSegmentPtr segment = Segment();
    // Each row has a name, an action and whether the count must move. The rows build on one
    // another: record 2 is created before it is deleted, and the segment is closed before it is
    // opened again.
    ExpectSegmentChanges({
        {"read", [&] { EXPECT_EQ(_Read(*segment, Key(1)), "a"); }, false},
        {"opened for reading and closed",
         [&]
         {
             EXPECT_TRUE(OpenedAndClosed(*segment,
                                         [&](cIKWDBRecord** out) {
                                             return segment->GetDBSegment()->OpenRecord(
                                                 Key(1), out, kKWDBRecordModeRead);
                                         }));
         },
         false},
        {"created",
         [&]
         {
             EXPECT_TRUE(OpenedAndClosed(*segment, [&](cIKWDBRecord** out)
                                         { return segment->CreateNewRecord(Key(2), out); }));
         },
         true},
        {"rewritten through an open record",
         [&]
         {
             // Nothing is written here, yet opening for rewrite and closing must move the count,
             // as the record's bytes may have been replaced.
             EXPECT_TRUE(OpenedAndClosed(*segment, [&](cIKWDBRecord** out)
                                         { return segment->OpenRecordForRewrite(Key(1), out); }));
         },
         true},
        {"refreshed", [&] { segment->Refresh(); }, true},
        {"a file taken in", [&] { segment->UpdateFile(cPXString("00000003.png"), true); }, true},
        {"deleted", [&] { EXPECT_TRUE(segment->DeleteRecord(Key(2))); }, true},
        {"closed", [&] { EXPECT_TRUE(segment->Close()); }, true},
        {"opened", [&] { EXPECT_TRUE(segment->Open(true, true)); }, true},
    });
}
