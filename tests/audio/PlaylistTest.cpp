// The playlist reader on the three text forms, the path rules and the bounds on outside input.
#include "audio/radio/cPXPlaylist.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct PlaylistEntryWant
{
    const char* title;
    const char* file;
    Sint32 length;
};

// The text is a std::string so that it can hold zero bytes. When ok is false the entries are not
// compared.
struct PlaylistCase
{
    const char* name;
    std::string text;
    bool ok;
    std::vector<PlaylistEntryWant> entries;
};

const char kListFolder[] = "D:\\Radio\\Lists\\";

// An exact "#EXTM3U" as the first nonblank line, padding aside, selects the extended form, where
// an #EXTINF line and a path must alternate: a comment, a lone path or a missing last path fails
// the list. Without a comma the whole text is the title and the length is 0. In the plain form
// each nonblank line is a path, and the title is the file name without folder and extension, so
// "folder\two.wav" is titled "two".
std::vector<PlaylistCase> PlaylistCases()
{
    using namespace std::string_literals;
    // In the [playlist] form keys match by prefix, and the numbers after them are ignored: entries
    // keep file order, and "Title=A" belongs to the latest File. NumberOfEntries ends the reading
    // and must equal the files seen so far. A count of 0 before File1 therefore succeeds with no
    // entries, a count of 1 there fails, and so does a list with files but no count.
    return {
        {"extended",
         "#EXTM3U\r\n#EXTINF:123,First Song\r\na.mp3\r\n#EXTINF:-1,Second\r\nsub\\b.ogg",
         true,
         {{"First Song", "D:\\Radio\\Lists\\a.mp3", 123},
          {"Second", "D:\\Radio\\Lists\\sub\\b.ogg", -1}}},
        {"extended without comma",
         "#EXTM3U\n#EXTINF:whole title\nc.mp3\n",
         true,
         {{"whole title", "D:\\Radio\\Lists\\c.mp3", 0}}},
        {"extended blank lines and padding",
         "\n\n  #EXTM3U  \n\n\t#EXTINF: 7 ,T\t\n\n  d.mp3 \n",
         true,
         {{"T", "D:\\Radio\\Lists\\d.mp3", 7}}},
        {"extended comment line", "#EXTM3U\n#EXTINF:1,A\na.mp3\n# a comment\nb.mp3\n", false, {}},
        {"extended path without info", "#EXTM3U\na.mp3\n", false, {}},
        {"extended missing last path", "#EXTM3U\n#EXTINF:1,A\na.mp3\n#EXTINF:2,B\n", false, {}},
        {"extended info in lower case", "#EXTM3U\n#extinf:1,A\na.mp3\n", false, {}},
        {"extended length saturates",
         "#EXTM3U\n#EXTINF:99999999999999999999,Long\na.mp3\n"
         "#EXTINF:-99999999999999999999,Short\nb.mp3\n",
         true,
         {{"Long", "D:\\Radio\\Lists\\a.mp3", 2147483647},
          {"Short", "D:\\Radio\\Lists\\b.mp3", -2147483647 - 1}}},
        {"lower-case header is plain",
         "#extm3u\n#EXTINF:1,A\na.mp3\n",
         true,
         {{"#extm3u", "D:\\Radio\\Lists\\#extm3u", 0},
          {"#EXTINF:1,A", "D:\\Radio\\Lists\\#EXTINF:1,A", 0},
          {"a", "D:\\Radio\\Lists\\a.mp3", 0}}},
        {"plain",
         "one.mp3\r\nfolder\\two.wav\n\n\nthree",
         true,
         {{"one", "D:\\Radio\\Lists\\one.mp3", 0},
          {"two", "D:\\Radio\\Lists\\folder\\two.wav", 0},
          {"three", "D:\\Radio\\Lists\\three", 0}}},
        {"plain empty", "", true, {}},
        {"plain blank", " \r\n\t\n", true, {}},
        {"pls",
         "[playlist]\nFile1=a.mp3\nTitle1=Alpha\nLength1=200\nFile2=b.mp3\n"
         "NumberOfEntries=2\nVersion=2\n",
         true,
         {{"Alpha", "D:\\Radio\\Lists\\a.mp3", 200}, {"", "D:\\Radio\\Lists\\b.mp3", 0}}},
        {"pls keys by prefix in file order",
         "[playlist]\nVersion=2\nFile9=z.mp3\nTitle9=Z\n"
         "File1=a.mp3\nTitle=A\nLength=x5\nNumberOfEntries=2",
         true,
         {{"Z", "D:\\Radio\\Lists\\z.mp3", 0}, {"A", "D:\\Radio\\Lists\\a.mp3", 0}}},
        {"pls title without length",
         "[playlist]\nFile1=a.mp3\nTitle1=A\nNumberOfEntries=1\n",
         true,
         {{"A", "D:\\Radio\\Lists\\a.mp3", 0}}},
        {"pls empty", "[playlist]\n", true, {}},
        {"pls count before files", "[playlist]\nNumberOfEntries=1\nFile1=a.mp3\n", false, {}},
        {"pls count zero before files", "[playlist]\nNumberOfEntries=0\nFile1=a.mp3\n", true, {}},
        {"pls count differs", "[playlist]\nFile1=a.mp3\nNumberOfEntries=2\n", false, {}},
        {"pls count huge",
         "[playlist]\nFile1=a.mp3\nNumberOfEntries=99999999999999999999\n",
         false,
         {}},
        {"pls no count", "[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=3\nVersion=2\n", false, {}},
        {"pls file last", "[playlist]\nFile1=a.mp3", false, {}},
        {"pls parent folder",
         "[playlist]\nFile1=..\\Music\\a.mp3\nNumberOfEntries=1\n",
         true,
         {{"", "D:\\Radio\\Music\\a.mp3", 0}}},
        {"zero bytes read as spaces",
         "a\0b.mp3\n\0c.mp3\0"s,
         true,
         {{"a b", "D:\\Radio\\Lists\\a b.mp3", 0}, {"c", "D:\\Radio\\Lists\\c.mp3", 0}}},
        {"zero byte hides no header",
         "#EXT\0M3U\nx.mp3\n"s,
         true,
         {{"#EXT M3U", "D:\\Radio\\Lists\\#EXT M3U", 0}, {"x", "D:\\Radio\\Lists\\x.mp3", 0}}},
    };
}

TEST(PlaylistTest, ReadsEachFormByItsFirstLine)
{
    for (const PlaylistCase& c : PlaylistCases())
    {
        SCOPED_TRACE(c.name);
        cPXPlaylist list;
        ASSERT_EQ(list.ReadText(c.text.data(), c.text.size(), cPXString(kListFolder)), c.ok);
        if (!c.ok)
            continue;
        // The size is asserted first because the loop indexes the list by the expected count.
        ASSERT_EQ(list.GetEntries().size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(list.GetEntries()[i].title.str(), c.entries[i].title);
            EXPECT_EQ(list.GetEntries()[i].file.str(), c.entries[i].file);
            EXPECT_EQ(list.GetEntries()[i].length, c.entries[i].length);
        }
    }
}

TEST(PlaylistTest, ResolvesEntryPathsAgainstTheFolder)
{
    struct Case
    {
        const char* base;
        const char* path;
        const char* want;
    };
    // A part of n dots climbs n - 1 folders, so "..." goes from D:\Radio\Lists to D:\. Climbing
    // past the drive leaves a relative path. A drive part restarts the path even in the middle, as
    // in "sub\C:\x.mp3". Only '\' separates parts: "sub/a.mp3" is one name, and "../a.mp3" is a
    // single part that climbs one folder and adds no name.
    const Case cases[] = {
        {"D:\\Radio\\Lists\\", "..\\Music\\a.mp3", "D:\\Radio\\Music\\a.mp3"},
        {"D:\\Radio\\Lists\\", ".\\a.mp3", "D:\\Radio\\Lists\\a.mp3"},
        {"D:\\Radio\\Lists\\", "...\\a.mp3", "D:\\a.mp3"},
        {"D:\\Radio\\Lists\\", "..\\..\\..\\a.mp3", "a.mp3"},
        {"C:\\", "..\\a.mp3", "a.mp3"},
        {"D:\\Radio\\Lists\\", "C:\\Songs\\b.mp3", "C:\\Songs\\b.mp3"},
        {"D:\\Radio\\Lists\\", "\\\\host\\share\\c.mp3", "\\\\host\\share\\c.mp3"},
        {"D:\\Radio\\Lists\\", "\\\\host\\..\\c.mp3", "\\\\c.mp3"},
        {"D:\\Radio\\Lists\\", "sub\\C:\\x.mp3", "C:\\x.mp3"},
        {"D:\\Radio\\Lists\\", "C:", "C:"},
        {"D:\\Radio\\Lists\\", "sub/a.mp3", "D:\\Radio\\Lists\\sub/a.mp3"},
        {"D:\\Radio\\Lists\\", "../a.mp3", "D:\\Radio\\"},
        {"", "a\\b.mp3", "a\\b.mp3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        EXPECT_EQ(cPXPlaylist::ResolvePath(cPXString(c.base), cPXString(c.path)).str(), c.want);
    }
}

TEST(PlaylistTest, ReadsNumbersAsTheCLibraryDoesWithoutOverflow)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit; no digits give 0. Saturation must go by value, not by digit count, since thirty
    // digits can still mean 9. The lowest value is written as -2147483647 - 1 because 2147483648
    // does not fit a Sint32.
    const std::pair<const char*, Sint32> cases[] = {
        {"", 0},
        {"x12", 0},
        {" \t+42tail", 42},
        {"-17", -17},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"000000000000000000000000000009", 9},
        {"99999999999999999999999999", 2147483647},
    };
    for (const auto& [text, want] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(cPXPlaylist::ReadNumber(cPXString(text)), want);
    }
}

TEST(PlaylistTest, BoundsTheEntriesOfOneList)
{
    std::string text;
    // The <= writes one line more than the limit allows.
    for (Uint32 i = 0; i <= cPXPlaylist::kMaxEntries; ++i)
        text += "t" + std::to_string(i) + ".mp3\n";
    cPXPlaylist list;
    EXPECT_FALSE(list.ReadText(text.data(), text.size(), cPXString(kListFolder)));
    // Reading fails as a whole, yet entries may remain in the list, up to the limit.
    EXPECT_LE(list.GetEntries().size(), cPXPlaylist::kMaxEntries);
}

class PlaylistFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        mFolder = std::filesystem::temp_directory_path() /
                  ("vh_playlist_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Lists lie one level down, so that a "..\" entry still resolves inside mFolder.
        std::filesystem::create_directories(mFolder / "Lists");
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = mFolder / "Lists" / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path mFolder;
};

TEST_F(PlaylistFileTest, ReadsAFileAndResolvesFromItsFolder)
{
    const std::string path = Write("set.pls", "[playlist]\nFile1=..\\Music\\a.mp3\nTitle1=A\n"
                                              "NumberOfEntries=1\n");
    cPXPlaylist list;
    // The Music folder is not created: the entry is resolved as text, without a look at the disk.
    ASSERT_TRUE(list.Read(cPXString(path)));
    ASSERT_EQ(list.GetEntries().size(), 1u);
    // The folder keeps '\' so that the list's own rules walk it; '/' comes back at the file system.
    std::string want = (mFolder / "Music" / "a.mp3").string();
    for (char& c : want)
        c = c == '/' ? '\\' : c;
    // The expected path is converted because the entry has '\' throughout, while GetPath below
    // returns the path as it was given.
    EXPECT_EQ(list.GetEntries()[0].file.str(), want);
    EXPECT_EQ(list.GetPath().str(), path);
}

TEST_F(PlaylistFileTest, AShortcutNamesItsTargetButTheLinkIsRead)
{
    const std::string target = Write("real.m3u", "x.mp3\n");
    // The link lies one folder above its target, so the two paths differ in folder as well as in
    // name.
    const std::filesystem::path link = mFolder / "link.m3u";
    std::filesystem::create_symlink(target, link);
    cPXPlaylist list;
    ASSERT_TRUE(list.Read(cPXString(link.string())));
    // Read was given the link, but the list reports the file it points to.
    EXPECT_EQ(list.GetPath().str(), target);
    ASSERT_EQ(list.GetEntries().size(), 1u);
    EXPECT_EQ(list.GetEntries()[0].title.str(), "x");
}

TEST_F(PlaylistFileTest, FailsOnAMissingOrOversizedFile)
{
    cPXPlaylist missing;
    EXPECT_FALSE(missing.Read(cPXString((mFolder / "none.m3u").string())));
    // A failed open must leave no entries behind.
    EXPECT_TRUE(missing.GetEntries().empty());

    cPXPlaylist large;
    // One byte over the limit. Blank text of a permitted size reads as a valid empty list, so the
    // failure here comes from the size alone.
    EXPECT_FALSE(large.Read(
        cPXString(Write("large.m3u", std::string(cPXPlaylist::kMaxFileBytes + 1, ' ')))));
}

} // namespace
