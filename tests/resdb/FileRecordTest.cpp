/*
 * Runs cKWDBFileRecord against real files in a test folder, through opening by mode, reading,
 * writing, seeking and the ways a file can end. A rewrite empties the file but can still bring the
 * old bytes back: CloseFile keeps the new content, while AbortFile or dropping the last reference
 * restores the old. The tests judge this by the bytes on disk and by whether the temp folder is
 * empty again. SetUp must therefore name that folder before a record is opened.
 */
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWDBFileRecord.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using cFileRecordPtr = cKWRefPtr<cKWDBFileRecord>;

const cKWPersistResourceKey kFileKey(1, 2, 3);

} // namespace

class FileRecord : public cTestFolder
{
protected:
    // The temp folder lies inside the test's own folder, so TempFolderIsEmpty sees just what these
    // records leave there.
    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("tmp");
        SetTempFolder(PathOf("tmp/"));
    }

    // A failed open is reported but does not end the test; the caller then goes on with a record
    // that is not open.
    cFileRecordPtr Opened(Uint32 mode, const std::string& name = "file.bin") const
    {
        cFileRecordPtr record = new cKWDBFileRecord(nullptr);
        EXPECT_TRUE(record->Open(kFileKey, cPXString(PathOf(name)), mode)) << mode;
        return record;
    }
    bool TempFolderIsEmpty() const { return std::filesystem::is_empty(PathOf("tmp")); }
};

// Reading and rewriting need an existing file, creating needs a missing one, and the modes 0 and 4
// open nothing.
TEST_F(FileRecord, OpensOnlyTheFilesItsModeAllows)
{
    const struct
    {
        Uint32 mode;
        bool exists;
        bool opens;
    } cases[] = {
        {kKWDBFileModeRead, false, false},
        {kKWDBFileModeRead, true, true},
        {kKWDBFileModeRewrite, false, false},
        {kKWDBFileModeRewrite, true, true},
        {kKWDBFileModeCreate, true, false},
        {kKWDBFileModeCreate, false, true},
        {0, true, false},
        {4, true, false},
    };
    for (const auto& test : cases)
    {
        // A create case leaves its file behind, so each case starts by removing it. Removing a
        // missing file is no error.
        std::filesystem::remove(PathOf("file.bin"));
        if (test.exists)
            WriteFile("file.bin", "old");
        cFileRecordPtr record = new cKWDBFileRecord(nullptr);
        EXPECT_EQ(record->Open(kFileKey, cPXString(PathOf("file.bin")), test.mode), test.opens)
            << test.mode << " " << test.exists;
        EXPECT_EQ(record->IsOpen(), test.opens);
        if (test.opens)
        {
            // Rewrite and create are different ways to open, but an open record reports both as
            // write mode.
            EXPECT_EQ(record->GetOpenMode(),
                      test.mode == kKWDBFileModeRead ? kKWDBRecordModeRead : kKWDBRecordModeWrite);
            cKWPersistResourceKey key;
            EXPECT_EQ(*record->GetKey(key), kFileKey);
            EXPECT_TRUE(record->CloseFile());
        }
        EXPECT_TRUE(TempFolderIsEmpty()) << "no backup is left behind";
    }
}

// Opening for rewrite has already emptied the file, so an abort has to do more than discard the
// new bytes: it puts the old ones back and leaves nothing in the temp folder.
TEST_F(FileRecord, AbortedRewriteGetsTheOldBytesBack)
{
    WriteFile("file.bin", "old bytes");
    cFileRecordPtr record = Opened(kKWDBFileModeRewrite);
    EXPECT_EQ(ReadFile("file.bin"), "") << "a rewrite starts empty";
    EXPECT_TRUE(record->Write("new", 3));
    EXPECT_TRUE(record->AbortFile());
    EXPECT_FALSE(record->IsOpen());
    EXPECT_EQ(ReadFile("file.bin"), "old bytes");
    EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(FileRecord, ClosedRewriteKeepsOnlyTheNewBytes)
{
    WriteFile("file.bin", "old bytes");
    cFileRecordPtr record = Opened(kKWDBFileModeRewrite);
    EXPECT_TRUE(record->WriteBytes("new", 3));
    EXPECT_EQ(record->GetSize(), 3u);
    EXPECT_TRUE(record->CloseFile());
    EXPECT_EQ(ReadFile("file.bin"), "new");
    EXPECT_TRUE(TempFolderIsEmpty());
    // Once the file is closed, neither call has anything left to end, and both return false.
    EXPECT_FALSE(record->CloseFile()) << "already closed";
    EXPECT_FALSE(record->AbortFile());
}

TEST_F(FileRecord, ARecordDroppedWhileOpenAbortsItsRewrite)
{
    WriteFile("file.bin", "old bytes");
    {
        cFileRecordPtr record = Opened(kKWDBFileModeRewrite);
        // The block ends without CloseFile, which counts as an abort. A writer that wants to keep
        // its bytes has to close explicitly.
        EXPECT_TRUE(record->Write("new", 3));
    }
    EXPECT_EQ(ReadFile("file.bin"), "old bytes");
}

TEST_F(FileRecord, RefusesWhatItsModeDoesNotAllow)
{
    WriteFile("file.bin", "0123456789");
    char buffer[4] = {};
    {
        cFileRecordPtr reader = Opened(kKWDBFileModeRead);
        EXPECT_FALSE(reader->Write("x", 1));
        EXPECT_FALSE(reader->WriteBytes("x", 1));
        EXPECT_EQ(reader->WriteSome("x", 1), 0u);
        // Takes "01" and moves the position to 2, which is why the next read yields "2345".
        EXPECT_TRUE(reader->Read(buffer, 2));
        EXPECT_EQ(reader->ReadSome(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "2345");
        EXPECT_TRUE(reader->Seek(8));
        EXPECT_EQ(reader->ReadSome(buffer, 4), 2u) << "only what is there";
        // The position is 10, the end, and the failed read does not move it: three back gives 7.
        EXPECT_FALSE(reader->ReadBytes(buffer, 1));
        EXPECT_TRUE(reader->SeekRelative(-3));
        EXPECT_EQ(reader->GetPosition(), 7u);
        EXPECT_FALSE(reader->SetSize(0));
    }
    // Both write modes allow writing in sequence only: reads and seeks fail, even a seek that
    // would not move.
    for (Uint32 mode : {kKWDBFileModeRewrite, kKWDBFileModeCreate})
    {
        std::filesystem::remove(PathOf("other.bin"));
        if (mode == kKWDBFileModeRewrite)
            WriteFile("other.bin", "abc");
        cFileRecordPtr writer = Opened(mode, "other.bin");
        EXPECT_FALSE(writer->Read(buffer, 1)) << mode;
        EXPECT_FALSE(writer->ReadBytes(buffer, 1)) << mode;
        EXPECT_EQ(writer->ReadSome(buffer, 1), 0u) << mode;
        EXPECT_FALSE(writer->Seek(0)) << mode;
        EXPECT_FALSE(writer->SeekRelative(0)) << mode;
        EXPECT_EQ(writer->WriteSome("xy", 2), 2u) << mode;
        EXPECT_TRUE(writer->CloseFile());
        // After a rewrite of "abc" the file holds "xy", not "xyc", so nothing of the longer old
        // content remains.
        EXPECT_EQ(ReadFile("other.bin"), "xy") << mode;
    }
}

TEST_F(FileRecord, SeeksNoFurtherThanTheEnd)
{
    WriteFile("file.bin", "0123456789");
    cFileRecordPtr record = Opened(kKWDBFileModeRead);
    // The cases share one record, so each starts where the last one ended and their order matters:
    // 6 from the current position reaches 10 because the case before stopped at 4. The end itself
    // is a valid position, one past it is not, and a refused seek or an unknown origin such as 3
    // leaves the position alone.
    const struct
    {
        Uint32 position, origin;
        bool moves;
        Uint32 to;
    } cases[] = {
        {11, kPXSeekStart, false, 0},
        {10, kPXSeekStart, true, 10},
        {4, kPXSeekStart, true, 4},
        {6, kPXSeekCurrent, true, 10},
        {0, kPXSeekEnd, true, 10},
        {1, kPXSeekEnd, false, 10},
        {0, 3, false, 10},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(record->SeekTo(test.position, test.origin), test.moves)
            << test.position << " from " << test.origin;
        Uint32 position = 0;
        EXPECT_TRUE(record->GetPosition(position));
        EXPECT_EQ(position, test.to);
    }
}

TEST_F(FileRecord, ASecondOpenLeavesTheFirstAlone)
{
    WriteFile("file.bin", "abc");
    cFileRecordPtr record = Opened(kKWDBFileModeRead);
    // The file exists, so a fresh record could open it for rewrite, which would empty it. The
    // bytes checked below show that the refusal comes before the file is touched.
    EXPECT_FALSE(record->Open(kFileKey, cPXString(PathOf("file.bin")), kKWDBFileModeRewrite));
    char buffer[3];
    EXPECT_TRUE(record->Read(buffer, 3));
    EXPECT_EQ(ReadFile("file.bin"), "abc");
}

TEST_F(FileRecord, TellsItsPathOnlyWhileOpen)
{
    WriteFile("sub/0000002a.png", "abc");
    cFileRecordPtr record = Opened(kKWDBFileModeRead, "sub/0000002a.png");
    cPXString text;
    EXPECT_TRUE(record->GetPath(text));
    EXPECT_EQ(text.str(), PathOf("sub/0000002a.png"));
    EXPECT_TRUE(record->GetFileName(text));
    EXPECT_EQ(text.str(), "0000002a.png");
    EXPECT_TRUE(record->GetExtension(text));
    EXPECT_EQ(text.str(), "png");
    EXPECT_TRUE(record->CloseFile());

    // Starts at 5 to show that a failed GetPosition sets the position to 0.
    Uint32 position = 5;
    EXPECT_FALSE(record->GetPath(text));
    EXPECT_FALSE(record->GetPosition(position));
    EXPECT_EQ(position, 0u);
    // The forms that return their number directly have no separate result, so 0xFFFFFFFF says that
    // no file is open.
    EXPECT_EQ(record->GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(record->GetPosition(), 0xFFFFFFFFu);
    EXPECT_FALSE(record->SeekTo(0, kPXSeekStart));
}

TEST_F(FileRecord, AnswersItsInterfaces)
{
    WriteFile("file.bin", "abc");
    cFileRecordPtr record = Opened(kKWDBFileModeRead);
    for (Uint32 iid : {kKWDBFileRecordIID, kKWDBTypedRecordIID, kKWDBRecordIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(record->QueryInterface(iid, &out)) << std::hex << iid;
        // Each granted query added a reference, and out has no type to release it through, so the
        // record does it.
        record->Release();
    }
    cIKWDBFileRecord* face = record;
    EXPECT_TRUE(face->Close()) << "the file record's own close ends the file";
    EXPECT_FALSE(record->IsOpen());
}
