/*
 * Drives cPXFile against real files in a test folder and checks two views of each result: what the
 * object answers, and what the filesystem library or the fixture's helpers find on disk. A typical
 * test prepares a file, opens it through the object, works on it, then compares the stored bytes.
 * Written bytes can wait in a buffer, so the tests also pin down what sends them out: a full
 * buffer, a read, Flush, Close or the destructor. The parameterised suite repeats long transfers
 * and random operations under several buffer sizes, which are set before Open. The last tests
 * cover reference counting, copying and deleting.
 */
#include "util/cPXFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace
{

class File : public cTestFolder
{
};

// Builds letters that make misplaced blocks visible. Steps of 7 visit all 26 letters before
// repeating, and i / 26 shifts each further run by one, so index 0 gives 'a', index 26 gives 'b',
// and the text repeats only after 676 bytes. A block displaced by 512 bytes differs in every
// letter.
std::string _Pattern(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

} // namespace

TEST_F(File, CreationCodes)
{
    struct sCase
    {
        Uint32 creation;
        bool exists;
        bool opens;
        // Null means that no file may exist afterwards, while an empty string means a file of zero
        // bytes.
        const char* contentAfter;
        Uint32 error;
    };
    // The named codes are tried with and without a file holding "old". A refused call must leave
    // the disk as it was: CreateNew keeps the existing content and reports its own error. The
    // values 5 and 0xFFFFFFFF match no named code, so they fail with the general error and neither
    // create nor empty a file.
    const sCase cases[] = {
        {kPXFileCreateNew, false, true, "", kPXFileErrorNone},
        {kPXFileCreateNew, true, false, "old", kPXFileErrorAlreadyExists},
        {kPXFileCreateAlways, false, true, "", kPXFileErrorNone},
        {kPXFileCreateAlways, true, true, "", kPXFileErrorNone},
        {kPXFileOpenExisting, false, false, nullptr, kPXFileErrorFailed},
        {kPXFileOpenExisting, true, true, "old", kPXFileErrorNone},
        {kPXFileOpenAlways, false, true, "", kPXFileErrorNone},
        {kPXFileOpenAlways, true, true, "old", kPXFileErrorNone},
        {kPXFileTruncateExisting, false, false, nullptr, kPXFileErrorFailed},
        {kPXFileTruncateExisting, true, true, "", kPXFileErrorNone},
        {5, true, false, "old", kPXFileErrorFailed},
        {0xFFFFFFFF, false, false, nullptr, kPXFileErrorFailed},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "creation " << c.creation << " exists " << c.exists);
        // Rows share one file name, so what the previous row left has to go first. The error_code
        // overload keeps a failed removal from throwing out of the test.
        std::error_code ignored;
        fs::remove(PathOf("f.bin"), ignored);
        if (c.exists)
            WriteFile("f.bin", "old");
        cPXFile file(PathOf("f.bin"));
        EXPECT_EQ(file.Open(kPXFileAccessRead | kPXFileAccessWrite, c.creation, kPXFileShareRead),
                  c.opens);
        EXPECT_EQ(file.IsOpen(), c.opens);
        EXPECT_EQ(file.GetLastError(), c.error);
        if (c.opens)
        {
            EXPECT_EQ(file.GetPosition(), 0u);
        }
        // Close runs for refused openings too, so the disk checks below look at a file this object
        // no longer holds.
        file.Close();
        EXPECT_EQ(Exists("f.bin"), c.contentAfter != nullptr);
        if (c.contentAfter)
        {
            EXPECT_EQ(ReadFile("f.bin"), c.contentAfter);
        }
    }
}

// Truncating changes the file, so read access alone is refused, and the refusal must come before
// anything is cut: the old bytes are still there.
TEST_F(File, TruncatingTakesWriteAccess)
{
    WriteFile("f.bin", "old");
    cPXFile file(PathOf("f.bin"));
    EXPECT_FALSE(file.Open(kPXFileAccessRead, kPXFileTruncateExisting, 0));
    EXPECT_EQ(file.GetLastError(), kPXFileErrorAccessDenied);
    EXPECT_EQ(ReadFile("f.bin"), "old");
}

// A second Open on an open object does not open anew. It succeeds when the access already held
// covers the request and fails otherwise. CreateAlways would have emptied the file had it been
// carried out, so finding "data" afterwards proves that it was not.
TEST_F(File, OpeningAgainAnswersByAccess)
{
    WriteFile("f.bin", "data");
    cPXFile file(PathOf("f.bin"));
    ASSERT_TRUE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
    EXPECT_TRUE(file.Open(kPXFileAccessRead, kPXFileCreateAlways, 0));
    EXPECT_FALSE(file.Open(kPXFileAccessWrite, kPXFileOpenExisting, 0));
    EXPECT_EQ(ReadFile("f.bin"), "data");
    EXPECT_FALSE(file.Open(PathOf("other.bin"), kPXFileAccessRead));

    // The flags describe the opening that took effect, not the later calls: creation is still
    // OpenExisting rather than CreateAlways, and share is still Read rather than 0. After Close
    // there is nothing to report and the call fails.
    Uint32 access = 0;
    Uint32 creation = 0;
    Uint32 share = 0;
    ASSERT_TRUE(file.GetOpenFlags(access, creation, share));
    EXPECT_EQ(access, kPXFileAccessRead);
    EXPECT_EQ(creation, kPXFileOpenExisting);
    EXPECT_EQ(share, kPXFileShareRead);
    file.Close();
    EXPECT_FALSE(file.GetOpenFlags(access, creation, share));
}

TEST_F(File, BadPathsFailToOpen)
{
    WriteFile("regular", "x");
    MakeFolder("folder");
    cPXFile missing(PathOf("missing"));
    EXPECT_FALSE(missing.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
    EXPECT_EQ(missing.GetLastError(), kPXFileErrorFailed);
    // These are a path that runs through a regular file, a name over the usual 255-byte limit, one
    // longer than the usual 4096-byte Linux path limit, and an empty path. None can exist, so
    // OpenAlways must fail just as OpenExisting does.
    const std::string bad[] = {PathOf("regular/inner"), PathOf(std::string(300, 'n')),
                               PathOf(std::string(5000, 'p')), ""};
    for (const std::string& path : bad)
    {
        cPXFile file(path);
        EXPECT_FALSE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, 0)) << path.size();
        EXPECT_FALSE(file.Open(kPXFileAccessWrite, kPXFileOpenAlways, 0)) << path.size();
        EXPECT_EQ(file.GetLastError(), kPXFileErrorFailed) << path.size();
    }
    // A folder does exist, so reading it gives the access error instead of the general one used
    // for the paths above.
    cPXFile folder(PathOf("folder"));
    EXPECT_FALSE(folder.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
    EXPECT_EQ(folder.GetLastError(), kPXFileErrorAccessDenied);
    EXPECT_FALSE(folder.Open(kPXFileAccessWrite, kPXFileOpenAlways, 0));
}

TEST_F(File, AccessDeniedHasItsOwnCode)
{
    WriteFile("locked", "x");
    fs::permissions(PathOf("locked"), fs::perms::none);
    // Permission bits do not hold back the superuser, so the check means something only with
    // ordinary rights. The file is prepared before this point, and the test is skipped when those
    // rights cannot be taken on.
    const cUnprivileged asUser;
    if (!asUser.Active())
        GTEST_SKIP() << "cannot leave the superuser's rights";
    cPXFile file(PathOf("locked"));
    EXPECT_FALSE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
    EXPECT_EQ(file.GetLastError(), kPXFileErrorAccessDenied);
}

TEST_F(File, ClosedFileAnswersInvalid)
{
    cPXFile file(PathOf("never"));
    char byte = 0;
    // Starts at 1 so that the zero expected after the failed Read shows that Read itself cleared
    // it.
    Uint32 count = 1;
    EXPECT_EQ(file.GetPosition(), kPXFileInvalidPosition);
    EXPECT_EQ(file.Tell(), kPXFileInvalidPosition);
    EXPECT_EQ(file.GetSize(), kPXFileInvalidPosition);
    EXPECT_EQ(file.GetLength(), kPXFileInvalidPosition);
    EXPECT_EQ(file.SeekTo(3), kPXFileInvalidPosition);
    EXPECT_EQ(file.SeekToEnd(), kPXFileInvalidPosition);
    EXPECT_EQ(file.Seek(0, kPXSeekStart), kPXFileInvalidPosition);
    EXPECT_FALSE(file.Read(&byte, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.WriteExact(&byte, 1));
    EXPECT_FALSE(file.SetLength(0));
    EXPECT_FALSE(file.Flush());
    // Closing a file that was never opened counts as success, so callers may close without asking
    // IsOpen first.
    EXPECT_TRUE(file.Close());
}

TEST_F(File, BufferSizeRules)
{
    // The effective write size shows on disk: writes that fit stay buffered, the next one
    // that does not fit sends them out.
    struct sCase
    {
        Sint32 asked;
        Uint32 effective;
    };
    // Negative sizes select 512 and zero turns buffering off. Other sizes drop to an even number
    // but not below 4, so 3 gives 4, 5 gives 4 and 7 gives 6, while 600 stays. Very large requests
    // are capped at kMaxBufferSize.
    const sCase cases[] = {
        {-1, 512}, {-7, 512}, {1, 4},     {2, 4}, {3, 4},
        {5, 4},    {7, 6},    {600, 600}, {0, 0}, {3000000, cPXFile::kMaxBufferSize}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.asked);
        cPXFile file(PathOf("sized.bin"));
        EXPECT_TRUE(file.SetBufferSizes(c.asked, c.asked));
        // CreateAlways empties what the previous row left behind, so each row measures the disk
        // size from zero.
        ASSERT_TRUE(file.Open(kPXFileAccessWrite, kPXFileCreateAlways, 0));
        // The extra byte gives the unbuffered row, whose effective size is 0, something to write.
        const std::string data(c.effective + 1, 'w');
        if (c.effective == 0)
        {
            EXPECT_TRUE(file.WriteExact(data.data(), 1));
            EXPECT_EQ(fs::file_size(PathOf("sized.bin")), 1u);
            continue;
        }
        // With an effective size of 4, three bytes and then one fill the buffer exactly, and the
        // disk still shows 0 while GetSize says 4. The next byte does not fit, so four bytes go
        // out: the disk shows 4 and GetSize 5, with the new byte still waiting.
        EXPECT_TRUE(file.WriteExact(data.data(), c.effective - 1));
        EXPECT_TRUE(file.WriteExact(data.data(), 1));
        EXPECT_EQ(fs::file_size(PathOf("sized.bin")), 0u);
        EXPECT_EQ(file.GetSize(), c.effective);
        EXPECT_TRUE(file.WriteExact(data.data(), 1));
        EXPECT_EQ(fs::file_size(PathOf("sized.bin")), c.effective);
        EXPECT_EQ(file.GetSize(), c.effective + 1);
    }
}

// The parameter is the size requested for both the read and the write buffer.
class FileBuffers : public cTestFolder, public ::testing::WithParamInterface<Sint32>
{
};

TEST_P(FileBuffers, ReadsAndWritesAcrossBufferBoundaries)
{
    const std::string data = _Pattern(5000);
    // The sizes lie below, at and just around 512, the default buffer size, so transfers start and
    // end at changing places within a buffer.
    const Uint32 chunks[] = {1, 3, 5, 13, 64, 511, 512, 513, 1000, 7};
    {
        // This writer lives only in the inner block. Its destructor stores the last buffered bytes
        // before ReadFile looks at the file.
        cPXFile file(PathOf("chunks.bin"));
        file.SetBufferSizes(GetParam(), GetParam());
        ASSERT_TRUE(file.Open(kPXFileAccessWrite, kPXFileCreateNew, 0));
        size_t at = 0;
        for (size_t i = 0; at < data.size(); ++i)
        {
            // One round of chunks is 2629 bytes, so the second round reaches its 1000-byte entry
            // with 749 bytes left, and the minimum cuts it to that.
            const Uint32 n = std::min<Uint32>(chunks[i % 10], data.size() - at);
            ASSERT_TRUE(file.WriteExact(data.data() + at, n));
            at += n;
            EXPECT_EQ(file.GetPosition(), at);
            EXPECT_GE(file.GetSize(), at);
        }
    }
    EXPECT_EQ(ReadFile("chunks.bin"), data);

    cPXFile file(PathOf("chunks.bin"));
    file.SetBufferSizes(GetParam(), GetParam());
    ASSERT_TRUE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
    EXPECT_EQ(file.GetSize(), data.size());
    std::string back;
    for (size_t i = 0; back.size() < data.size(); ++i)
    {
        char buffer[1024];
        // Reading starts three entries further on, at 13 bytes, so reads are not split where the
        // writes were. The largest entry, 1000, still fits the 1024-byte buffer.
        Uint32 count = chunks[(i + 3) % 10];
        ASSERT_TRUE(file.Read(buffer, count));
        // A read that delivered nothing would keep this loop running forever, so it ends the test
        // here.
        ASSERT_GT(count, 0u);
        back.append(buffer, count);
        EXPECT_EQ(file.GetPosition(), back.size());
    }
    EXPECT_EQ(back, data);
    char buffer[8];
    // At the end of the file, Read succeeds with a count of 0, while ReadExact fails because it
    // cannot deliver what was asked.
    Uint32 count = sizeof(buffer);
    EXPECT_TRUE(file.Read(buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.ReadExact(buffer, 1));

    // Five bytes remain for a request of eight. ReadExact fails, yet those five are consumed and
    // the position ends at 5000, so a caller that wants to retry must seek back.
    EXPECT_EQ(file.SeekTo(4995), 4995u);
    EXPECT_FALSE(file.ReadExact(buffer, sizeof(buffer)));
    EXPECT_EQ(file.GetPosition(), 5000u);
}

// Random reads, writes, seeks and length changes against a plain string holding what the
// file should hold.
TEST_P(FileBuffers, MatchesAModelUnderMixedOperations)
{
    // The fixed seed gives the same operations in each run, so a step number from a failure can be
    // reproduced.
    std::mt19937 random(1234);
    std::string model;
    size_t position = 0;
    cPXFile file(PathOf("mixed.bin"));
    file.SetBufferSizes(GetParam(), GetParam());
    ASSERT_TRUE(file.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileCreateNew, 0));
    for (int step = 0; step < 3000; ++step)
    {
        SCOPED_TRACE(step);
        const Uint32 n = random() % 700;
        switch (random() % 6)
        {
            case 0:
            case 1:
            {
                // Starting the pattern at a letter chosen by the step makes writes of equal length
                // differ. Cutting off the front leaves exactly n bytes, or an empty string when n
                // is 0.
                const std::string data = _Pattern(n + step % 26).substr(step % 26);
                ASSERT_TRUE(file.WriteExact(data.data(), n));
                // A write beyond the end fills the gap with zeros: with 10 bytes held, 5 bytes at
                // position 50 make 55. An empty write must not lengthen the file, and replace
                // would throw for a position past the model's end, hence both checks of n.
                if (n > 0 && model.size() < position + n)
                    model.resize(position + n, '\0');
                if (n > 0)
                    model.replace(position, n, data);
                position += n;
                break;
            }
            case 2:
            {
                std::string buffer(n, '?');
                Uint32 count = n;
                ASSERT_TRUE(file.Read(buffer.data(), count));
                // The position may lie past the end. Comparing first keeps the unsigned
                // subtraction from wrapping, and such a read delivers 0 bytes.
                const size_t expected =
                    position < model.size() ? std::min<size_t>(n, model.size() - position) : 0;
                ASSERT_EQ(count, expected);
                if (count > 0)
                {
                    ASSERT_EQ(buffer.substr(0, count), model.substr(position, count));
                }
                position += count;
                break;
            }
            case 3:
            {
                // Targets reach up to 99 bytes past the end, which is allowed. The added 100 also
                // keeps the divisor above zero while the model is empty.
                const Uint32 target = random() % (model.size() + 100);
                ASSERT_EQ(file.SeekTo(target), target);
                position = target;
                break;
            }
            case 4:
            {
                // Offsets run from -200 to 199. A target before the start is refused, and the
                // check after the switch confirms that the position has not moved.
                const Sint32 offset = static_cast<Sint32>(random() % 400) - 200;
                const Sint64 target = static_cast<Sint64>(position) + offset;
                if (target < 0)
                {
                    ASSERT_EQ(file.SeekRelative(offset), kPXFileInvalidPosition);
                    break;
                }
                ASSERT_EQ(file.Seek(offset, kPXSeekCurrent), static_cast<Uint32>(target));
                position = static_cast<size_t>(target);
                break;
            }
            default:
            {
                // Three of four draws do nothing, so that length changes stay rare enough for the
                // file to grow between them. SetLength leaves the position alone, even when the
                // new end lies before it.
                if (random() % 4 != 0)
                    break;
                const Uint32 length = random() % (model.size() + 50);
                ASSERT_TRUE(file.SetLength(length));
                model.resize(length, '\0');
                break;
            }
        }
        // Comparing after each step, with writes possibly still pending, names the operation that
        // went wrong instead of a later one.
        ASSERT_EQ(file.GetPosition(), position);
        ASSERT_EQ(file.GetSize(), model.size());
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFile("mixed.bin"), model);
}

// By the size rules, -1 means 512, 0 is unbuffered, 1 becomes 4 and 7 becomes 6. The largest,
// 4096, exceeds every single transfer made here, so several collect in one buffer.
INSTANTIATE_TEST_SUITE_P(Sizes, FileBuffers, ::testing::Values(-1, 0, 1, 6, 7, 512, 4096));

TEST_F(File, SeekOrigins)
{
    WriteFile("ten.bin", "0123456789");
    cPXFile file(PathOf("ten.bin"));
    ASSERT_TRUE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
    struct sCase
    {
        Sint32 offset;
        Uint32 origin;
        Uint32 result;
    };
    // The rows depend on their order, since each starts where the last one ended: 4, then 6, then
    // 10 - 3 = 7. Going back 8 from there is refused and stays at 7. The unknown origin 7 also
    // stays but answers the current position instead of the invalid value. Seeking past the end to
    // 15 is allowed, and -15 returns to 0.
    const sCase cases[] = {
        {4, kPXSeekStart, 4}, {2, kPXSeekCurrent, 6},
        {-3, kPXSeekEnd, 7},  {-8, kPXSeekCurrent, kPXFileInvalidPosition},
        {99, 7, 7},           {-1, kPXSeekStart, kPXFileInvalidPosition},
        {5, kPXSeekEnd, 15},  {-15, kPXSeekCurrent, 0},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
    EXPECT_EQ(file.SeekToEnd(), 10u);
    EXPECT_EQ(file.SeekToStart(), 0u);
    EXPECT_EQ(file.SeekRelative(3), 3u);
    EXPECT_EQ(file.SeekToBegin(), 0u);
    char byte = 0;
    EXPECT_EQ(file.SeekTo(9), 9u);
    EXPECT_TRUE(file.ReadExact(&byte, 1));
    EXPECT_EQ(byte, '9');
}

TEST_F(File, ReadOnlyAndWriteOnlyKeepToTheirAccess)
{
    WriteFile("f.bin", "abc");
    cPXFile reader(PathOf("f.bin"));
    ASSERT_TRUE(reader.Open(PathOf("f.bin"), kPXFileAccessRead));
    Uint32 count = 1;
    // A refused Write sets the caller's count to 0, and SetLength needs write access as well.
    EXPECT_FALSE(reader.Write("x", count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(reader.SetLength(0));
    reader.Close();
    EXPECT_EQ(ReadFile("f.bin"), "abc");

    cPXFile writer;
    // This short form of Open takes no creation code. With write access it creates the missing
    // file, whereas with read access, as the last check shows, a missing file is an error.
    ASSERT_TRUE(writer.Open(PathOf("created.bin"), kPXFileAccessWrite));
    EXPECT_TRUE(writer.WriteExact("xyz", 3));
    char buffer[3];
    EXPECT_FALSE(writer.ReadExact(buffer, 3));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile("created.bin"), "xyz");

    cPXFile missing;
    EXPECT_FALSE(missing.Open(PathOf("missing.bin"), kPXFileAccessRead));
}

TEST_F(File, PendingWritesCountInTheSizeAndReachTheDiskOnFlush)
{
    cPXFile file(PathOf("pending.bin"));
    ASSERT_TRUE(file.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileCreateNew, 0));
    EXPECT_TRUE(file.WriteExact("abcdef", 6));
    EXPECT_EQ(fs::file_size(PathOf("pending.bin")), 0u);
    EXPECT_EQ(file.GetSize(), 6u);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(ReadFile("pending.bin"), "abcdef");
    EXPECT_EQ(file.SeekTo(2), 2u);
    // The bytes at 2 and 3 are only buffered when the read follows. Reading sends them out first
    // and continues at 4, which gives "ef", and the disk shows the change without a Flush.
    EXPECT_TRUE(file.WriteExact("XY", 2));
    char rest[2];
    EXPECT_TRUE(file.ReadExact(rest, 2));
    EXPECT_EQ(std::string(rest, 2), "ef");
    EXPECT_EQ(ReadFile("pending.bin"), "abXYef");
    // The cut leaves "abX" but keeps the position at 6. The next byte therefore lands at index 6,
    // and indexes 3 to 5 become zeros.
    EXPECT_TRUE(file.SetLength(3));
    EXPECT_EQ(file.GetSize(), 3u);
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_TRUE(file.WriteExact("!", 1));
    file.Close();
    // The explicit length is needed because a string built from the bare literal would stop at its
    // first zero byte.
    EXPECT_EQ(ReadFile("pending.bin"), std::string("abX\0\0\0!", 7));
}

TEST_F(File, DestructorFlushesAndCloses)
{
    {
        cPXFile file(PathOf("scoped.bin"));
        // Nothing here calls Flush or Close, so the four bytes reach the disk through the
        // destructor alone.
        ASSERT_TRUE(file.Open(kPXFileAccessWrite, kPXFileCreateNew, 0));
        EXPECT_TRUE(file.WriteExact("kept", 4));
    }
    EXPECT_EQ(ReadFile("scoped.bin"), "kept");
}

TEST_F(File, AnswersItsInterfacesAndCounts)
{
    // Create hands out the object with no reference counted. The two successful queries raise the
    // count to 2, so the releases below answer 1 and 0. After the second one, file, asFile and
    // unknown all dangle.
    cPXFile* file = cPXFile::Create();
    cIPXFile* asFile = nullptr;
    ASSERT_TRUE(KWQuery(file, kPXFileIID, &asFile));
    EXPECT_EQ(asFile, static_cast<cIPXFile*>(file));
    cIKWUnknown* unknown = nullptr;
    ASSERT_TRUE(KWQuery(file, kKWUnknownIID, &unknown));
    void* other = nullptr;
    EXPECT_FALSE(file->QueryInterface(0x12345678, &other));
    EXPECT_EQ(other, nullptr);
    asFile->SetPath(cPXString(PathOf("iface.bin")));
    EXPECT_TRUE(asFile->Open(kPXFileAccessWrite, kPXFileCreateNew, 0));
    cPXString path;
    asFile->GetPath(path);
    EXPECT_EQ(path.str(), PathOf("iface.bin"));
    EXPECT_EQ(unknown->Release(), 1u);
    // The last release destroys the heap file, which closes it.
    EXPECT_EQ(asFile->Release(), 0u);
    EXPECT_TRUE(Exists("iface.bin"));

    // A local object counts from zero as well, but reaching zero again must not delete it: the
    // call to IsOpen still needs it alive.
    cPXFile embedded;
    embedded.AddRef();
    EXPECT_EQ(embedded.Release(), 0u);
    EXPECT_FALSE(embedded.IsOpen());
}

TEST_F(File, CopiesOverItsPathAndDeletesItsFile)
{
    WriteFile("original.bin", "original");
    cPXFile backup(PathOf("backup.bin"));
    // The object's own path is the target and the argument is the source. The flag says whether an
    // existing target may be replaced: with false the backup keeps its old content. Copying a file
    // onto itself fails even with true.
    EXPECT_TRUE(backup.CopyFrom(cPXString(PathOf("original.bin")), true));
    EXPECT_EQ(ReadFile("backup.bin"), "original");
    WriteFile("original.bin", "changed");
    EXPECT_FALSE(backup.CopyFrom(cPXString(PathOf("original.bin")), false));
    EXPECT_EQ(ReadFile("backup.bin"), "original");

    cPXFile restored(PathOf("original.bin"));
    EXPECT_TRUE(restored.CopyFrom(cPXString(PathOf("backup.bin")), true));
    EXPECT_EQ(ReadFile("original.bin"), "original");
    EXPECT_FALSE(restored.CopyFrom(cPXString(PathOf("original.bin")), true));

    ASSERT_TRUE(backup.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
    // Delete closes the open file before removing it. A second call finds nothing to remove and
    // fails.
    EXPECT_TRUE(backup.Delete());
    EXPECT_FALSE(backup.IsOpen());
    EXPECT_FALSE(Exists("backup.bin"));
    EXPECT_FALSE(backup.Delete());
}
