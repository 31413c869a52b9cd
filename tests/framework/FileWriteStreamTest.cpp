/*
 * Tests the file writing stream by reading back the bytes that it leaves on disk. The cases cover
 * byte order, truncating and appending, flushing, a file that cannot be opened, and paths with
 * backslashes. Where buffered output is checked, the stream sits in an inner scope so that it is
 * closed before the file is read.
 */
#include "framework/cPXFileWriteStream.h"

#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

namespace
{

using FileWriteStreamTest = cTestFolder;

cKWRefPtr<cPXFileWriteStream> _Open(const std::string& path, bool swap, bool flushEach, bool append)
{
    return cKWRefPtr<cPXFileWriteStream>(
        new cPXFileWriteStream(cPXString(path), true, swap, flushEach, append));
}

} // namespace

TEST_F(FileWriteStreamTest, WritesValuesInTheStreamsByteOrderAndTextsAsTheirBytes)
{
    struct sCase
    {
        bool swap;
        std::string expected;
    };
    // Without swapping, 0x01020304 is stored high byte first as 01 02 03 04; with swapping it
    // becomes 04 03 02 01. Texts are the same in both cases. WriteString puts the length in front,
    // so "go" becomes 02 g o, while WriteChars adds nothing.
    const sCase cases[] = {
        {false, std::string("\x01\x02\x03\x04\x05\x06", 6) + "line\n" + std::string("\x02go", 3)},
        {true, std::string("\x04\x03\x02\x01\x06\x05", 6) + "line\n" + std::string("\x02go", 3)},
    };
    for (const sCase& test : cases)
    {
        {
            // The last reference goes at the end of this block, which closes the file before
            // ReadFile looks at it.
            cKWRefPtr<cPXFileWriteStream> stream =
                _Open(PathOf("out.bin"), test.swap, false, false);
            ASSERT_TRUE(stream->IsOpen());
            EXPECT_TRUE(stream->WriteUint32(0x01020304));
            EXPECT_TRUE(stream->WriteUint16(0x0506));
            EXPECT_TRUE(stream->WriteChars("line\n"));
            EXPECT_TRUE(stream->WriteChars(""));
            EXPECT_TRUE(stream->WriteString(cPXString("go")));
            EXPECT_TRUE(stream->IsOK());
        }
        EXPECT_EQ(ReadFile("out.bin"), test.expected) << "swap " << test.swap;
    }
}

TEST_F(FileWriteStreamTest, TruncatesUnlessAppending)
{
    struct sCase
    {
        bool append;
        const char* expected;
    };
    const sCase cases[] = {{false, "new"}, {true, "oldnew"}};
    for (const sCase& test : cases)
    {
        // Written anew for each case, because the case before has changed the file.
        WriteFile("log.txt", "old");
        {
            cKWRefPtr<cPXFileWriteStream> stream =
                _Open(PathOf("log.txt"), false, false, test.append);
            EXPECT_TRUE(stream->WriteChars("new"));
        }
        EXPECT_EQ(ReadFile("log.txt"), test.expected) << "append " << test.append;
    }
    {
        cKWRefPtr<cPXFileWriteStream> stream = _Open(PathOf("fresh.txt"), false, false, true);
        EXPECT_TRUE(stream->WriteChars("made"));
    }
    EXPECT_EQ(ReadFile("fresh.txt"), "made") << "appending makes a missing file";
}

TEST_F(FileWriteStreamTest, BytesReachTheFileOnFlushOrOnEveryWriteWhenAsked)
{
    // The stream stays open while the file is read, so the bytes can only be there because the
    // write itself flushed them.
    cKWRefPtr<cPXFileWriteStream> each = _Open(PathOf("each.txt"), false, true, false);
    EXPECT_TRUE(each->WriteChars("at once"));
    EXPECT_EQ(ReadFile("each.txt"), "at once");

    cKWRefPtr<cPXFileWriteStream> later = _Open(PathOf("later.txt"), false, false, false);
    EXPECT_TRUE(later->WriteChars("flushed"));
    // Also read while open, but here the explicit Flush brings the bytes out, as flushing on every
    // write is off.
    EXPECT_TRUE(later->Flush());
    EXPECT_EQ(ReadFile("later.txt"), "flushed");
}

TEST_F(FileWriteStreamTest, AFileThatCannotBeOpenedFailsEveryWrite)
{
    // The parent folder does not exist, and the stream must not create it. Every later call then
    // fails without harm, Flush included.
    cKWRefPtr<cPXFileWriteStream> stream = _Open(PathOf("missing/out.txt"), false, false, false);
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(stream->IsOK());
    EXPECT_FALSE(stream->WriteUint32(1));
    EXPECT_FALSE(stream->WriteChars("lost"));
    EXPECT_FALSE(stream->WriteBytes("x", 1));
    EXPECT_FALSE(stream->Flush());
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(FileWriteStreamTest, PathsMayUseBackslashes)
{
    MakeFolder("sub");
    {
        // The backslash must act as a separator here; taken literally, it would create a file
        // named "sub\file.txt" next to the folder.
        cKWRefPtr<cPXFileWriteStream> stream = _Open(PathOf("sub\\file.txt"), false, false, false);
        EXPECT_TRUE(stream->WriteChars("here"));
    }
    EXPECT_EQ(ReadFile("sub/file.txt"), "here");
}
