/*
 * Checks how cPXTextFile turns the bytes of a file into lines and lines back into bytes. The tests
 * write exact bytes through the folder fixture, open them with cPXTextFile and compare lines as
 * UTF-8. A byte order mark found on opening selects UTF-16 for both reading and writing, while the
 * unmarked files here keep their bytes. Tests that write let the file object go out of scope
 * before they look at the result.
 */
#include "util/cPXTextFile.h"

#include "TestFolder.h"
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class TextFile : public cTestFolder
{
protected:
    std::vector<std::string> ReadAll(const std::string& relative)
    {
        std::vector<std::string> lines;
        cPXTextFile file(PathOf(relative));
        // The marker line keeps a failed open apart from an empty file, which gives no lines at
        // all.
        if (!file.Open())
            return {"<not opened>"};
        cPXString line;
        while (file.ReadLine(line))
            lines.push_back(line.str());
        return lines;
    }
};

} // namespace

TEST_F(TextFile, ReadsLinesWithoutTheirEnds)
{
    struct sCase
    {
        std::string content;
        std::vector<std::string> lines;
    };
    // A final LF ends its line without starting another, so "x\n" is one line and "\n\n" is two
    // empty ones. CRs are dropped only directly before the LF, however many there are. The strings
    // with a NUL pass their length, because a plain literal would be cut there.
    const sCase cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"", {}},
        {"x\n", {"x"}},
        {"\n\n", {"", ""}},
        {"a\r\r\n", {"a"}},
        {"mid\rdle\n", {"mid\rdle"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
        {std::string(1500, 'L') + "\r\nshort", {std::string(1500, 'L'), "short"}},
        {"\xFE only one mark byte", {"\xFE only one mark byte"}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.content.substr(0, 20));
        WriteFile("lines.txt", c.content);
        EXPECT_EQ(ReadAll("lines.txt"), c.lines);
    }
}

TEST_F(TextFile, ByteOrderMarkSwitchesToUTF16)
{
    const std::u16string text = u"Gr\u00FC\u00DFe\r\n\U0001D11E clef\nlast";
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        WriteFile("wide.txt", UTF16FileBytes(text, bigEndian));
        cPXTextFile file(PathOf("wide.txt"));
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(file.IsUTF16());
        cPXString line;
        ASSERT_TRUE(file.ReadLine(line));
        // The literal is split because a hex escape takes in all hex digits that follow, and "e"
        // is one.
        EXPECT_EQ(line.str(), "Gr\xC3\xBC\xC3\x9F"
                              "e");
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line.str(), "\xF0\x9D\x84\x9E clef");
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line.str(), "last");
        EXPECT_FALSE(file.ReadLine(line));
    }
}

TEST_F(TextFile, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // A high surrogate without its partner must not swallow the next unit: the "a" after 0xD800
    // survives, and the line feed after 0xD801 still ends the line.
    const std::u16string text = {0xD800, u'a', 0xDC00, u'\n', 0xD801, u'\n', u'b'};
    WriteFile("broken.txt", UTF16FileBytes(text, false));
    EXPECT_EQ(ReadAll("broken.txt"), (std::vector<std::string>{"\xEF\xBF\xBD"
                                                               "a\xEF\xBF\xBD",
                                                               "\xEF\xBF\xBD", "b"}));
}

TEST_F(TextFile, WritesLinesInTheFilesEncoding)
{
    {
        cPXTextFile log;
        log.SetPath(PathOf("log.txt").c_str());
        ASSERT_TRUE(log.Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead));
        EXPECT_FALSE(log.IsUTF16());
        EXPECT_TRUE(log.WriteLine("first", 5));
        // The count rules, not the terminator: 6 keeps just "second".
        EXPECT_TRUE(log.WriteLine("second line", 6));
        // A null text writes an empty line and succeeds, whatever the count.
        EXPECT_TRUE(log.WriteLine(nullptr, 4));
    }
    EXPECT_EQ(ReadFile("log.txt"), "first\r\nsecond\r\n\r\n");

    WriteFile("wide.txt", UTF16FileBytes(u"one\r\n", true));
    {
        cPXTextFile wide(PathOf("wide.txt"));
        ASSERT_TRUE(wide.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileOpenExisting, 0));
        EXPECT_TRUE(wide.IsUTF16());
        wide.SeekToEnd();
        // The 7 bytes are a two-byte and a four-byte sequence and a stray 0xFF, which is stored as
        // U+FFFD and so does not read back as itself.
        EXPECT_TRUE(wide.WriteLine("\xC3\xA9\xF0\x9D\x84\x9E\xFF", 7));
    }
    EXPECT_EQ(ReadFile("wide.txt"), UTF16FileBytes(u"one\r\n\u00E9\U0001D11E\uFFFD\r\n", true));
    EXPECT_EQ(ReadAll("wide.txt"),
              (std::vector<std::string>{"one", "\xC3\xA9\xF0\x9D\x84\x9E\xEF\xBF\xBD"}));
}

TEST_F(TextFile, MissingFilesDoNotOpen)
{
    cPXTextFile file;
    EXPECT_FALSE(file.Open(PathOf("missing.txt")));
    EXPECT_FALSE(file.IsOpen());
    MakeFolder("folder");
    EXPECT_FALSE(file.Open(PathOf("folder")));
    EXPECT_FALSE(file.Open(""));

    WriteFile("present.txt", "text\n");
    EXPECT_TRUE(file.Open(PathOf("present.txt")));
    EXPECT_TRUE(file.Open(PathOf("present.txt")));
    // A failed open leaves the file that was already open in place, so the read below still gets
    // its first line.
    EXPECT_FALSE(file.Open(PathOf("missing.txt")));
    cPXString line;
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line.str(), "text");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}
