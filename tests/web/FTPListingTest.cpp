/*
 * Checks how FTP directory listings are parsed, for the line layouts of several server systems.
 * One test hands single lines to ParseListingLine through _Read, which folds success, kind and
 * name into one string, so a table can state each expectation as plain text. The other gives
 * ParseListing a whole text, then tries GetLine and LastWord by themselves. The input is built in
 * the tests, with no server involved, and the two tests share no state.
 */
#include "web/ftp/PXFTPListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// "d:name", "f:name" or "" for a line that names nothing.
std::string _Read(const std::string& line, Uint32 system)
{
    cPXFTPListEntry entry;
    if (!ParseListingLine(line, entry, system))
        return "";
    // Any kind other than directory reads as "f:", so a wrong kind shows up as a wrong prefix.
    return std::string(entry.kind == kPXFTPEntryDirectory ? "d:" : "f:") + entry.name.str();
}

TEST(FTPListing, EachLayoutGivesNamesAndKinds)
{
    // The blanks push the name far to the right. The row "-rw-r     short" has the same beginning
    // without them and names nothing.
    const std::string l8Padding(46, ' ');
    // A link counts as a directory named by the part before " -> ", and without an arrow it names
    // nothing. A Unix name is the last word, so "my file.txt" gives "file.txt". On VMS "PUB.DIR;1"
    // loses its ending, while a file keeps its version.
    const struct
    {
        Uint32 system;
        std::string line;
        const char* entry;
    } cases[] = {
        {kPXFTPSystemUnix, "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 pub\r\n", "d:pub"},
        {kPXFTPSystemUnix, "-rw-r--r-- 1 ftp ftp 10 Jan 1 2000 a.txt\r\n", "f:a.txt"},
        {kPXFTPSystemUnix, "lrwxrwxrwx 1 ftp ftp 7 Jan 1 2000 www -> htdocs\r\n", "d:www"},
        {kPXFTPSystemUnix, "lrwxrwxrwx 1 ftp ftp 7 Jan 1 2000 www\r\n", ""},
        {kPXFTPSystemUnix, "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 docs/\n", "d:docs"},
        {kPXFTPSystemUnix, "total 12\r\n", ""},
        {kPXFTPSystemUnix, "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 .\r\n", ""},
        {kPXFTPSystemUnix, "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 ..\r\n", ""},
        {kPXFTPSystemUnix, "-rw-r--r-- 1 ftp ftp 10 Jan 1 2000 my file.txt\r\n", "f:file.txt"},
        {kPXFTPSystemUnix, "", ""},
        {kPXFTPSystemVMS, "PUB.DIR;1   1/3  1-JAN-2000 00:00 [FTP] (RWE,RWE,,)\r\n", "d:PUB"},
        {kPXFTPSystemMultiNet, "README.TXT;2  4/6  1-JAN-2000 00:00\r\n", "f:README.TXT;2"},
        {kPXFTPSystemVMS, "README.TXT;2\tmore\r\n", "f:README.TXT;2"},
        {kPXFTPSystemVMS, "   12/12 1-JAN-2000 [FTP]\r\n", ""},
        {kPXFTPSystemVMS, "NOVERSION.TXT 4/6\r\n", ""},
        {kPXFTPSystemVMS, ".DIR;1\r\n", "f:.DIR;1"},
        {kPXFTPSystemWindowsNT, "01-01-00  12:00AM       <DIR>          docs\r\n", "d:docs"},
        {kPXFTPSystemWindowsNT, "01-01-00  12:00AM                 1024 a.zip\r\n", "f:a.zip"},
        {kPXFTPSystemWindowsNT, "01-01-00  12:00AM       <DIR>          ..\r\n", ""},
        {kPXFTPSystemWindowsNT, "-rw-r--r-- 1 owner group 5 Jan 1 2000 b.txt\r\n", "f:b.txt"},
        {kPXFTPSystemWindowsNT, "nospace\r\n", ""},
        {kPXFTPSystemWindowsNTL8, "d    " + l8Padding + "subdir\r\n", "d:subdir"},
        {kPXFTPSystemWindowsNTL8, "-rw-r     " + l8Padding + "file.bin\r\n", "f:file.bin"},
        {kPXFTPSystemWindowsNTL8, "-rw-r short\r\n", ""},
        {kPXFTPSystemWindowsNTL8, "-rw-r     short\r\n", ""},
        {kPXFTPSystemPC, "FOO          <DIR>\r\n", "d:FOO"},
        {kPXFTPSystemPC, "README   TXT      1024\r\n", "f:README.TXT"},
        {kPXFTPSystemPC, "MAKEFILE          1024\r\n", "f:MAKEFILE"},
        {kPXFTPSystemPC, "A        B\r\n", "f:A.B"},
        {kPXFTPSystemPC, ".            <dir>\r\n", ""},
        {kPXFTPSystemPC, "\r\n", ""},
        {kPXFTPSystemPC, "X", "f:X"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.system) + " " + c.line);
        EXPECT_EQ(_Read(c.line, c.system), c.entry);
    }
}

TEST(FTPListing, AListingKeepsTheOrderOfItsLinesAndLinesEndAtLF)
{
    // Three blank entries are there beforehand, so a parser that appended would end with five
    // instead of two.
    std::vector<cPXFTPListEntry> entries(3);
    const std::string text = "total 2\r\n"
                             "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 pub\r\n"
                             "-rw-r--r-- 1 ftp ftp 10 Jan 1 2000 a.txt";
    EXPECT_TRUE(ParseListing(text, kPXFTPSystemUnix, entries));
    ASSERT_EQ(entries.size(), 2u) << "the list is emptied first";
    EXPECT_EQ(entries[0].name.str(), "pub");
    EXPECT_EQ(entries[0].kind, kPXFTPEntryDirectory);
    EXPECT_EQ(entries[1].name.str(), "a.txt") << "the last line needs no LF";
    EXPECT_EQ(entries[1].kind, kPXFTPEntryFile);

    // The position carries the progress from call to call: "a\nb" gives two characters with the
    // LF, then one, then false.
    std::size_t position = 0;
    std::string_view line;
    ASSERT_TRUE(GetLine("a\nb", position, line));
    EXPECT_EQ(line, "a\n");
    ASSERT_TRUE(GetLine("a\nb", position, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(GetLine("a\nb", position, line));

    EXPECT_EQ(LastWord("one two \t\r\n"), "two");
    EXPECT_EQ(LastWord("one\ttwo"), "two");
    EXPECT_EQ(LastWord("word"), "word");
    EXPECT_EQ(LastWord("a "), "") << "lines of two characters keep their blanks";
}

} // namespace
