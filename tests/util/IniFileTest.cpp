/*
 * Exercises an INI reader and writer on text set in memory and on real files in a test folder.
 * Setters change the text in memory; it reaches the disk on Save, Close, a new path or
 * destruction, which is why several tests end a block before they read the file back. Section and
 * key lookups ignore case. A save keeps comments, order, encoding and the entries that were not
 * set. The last tests hold the rule that a save that fails, or a file that cannot be read, must
 * leave the old contents in place.
 */
#include "util/cPXIniFile.h"

#include "tests/util/TestFolder.h"
#include "tests/util/TextEncoding.h"
#include "util/cPXFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using tPairs = std::vector<std::pair<std::string, std::string>>;

void _CollectEntry(const cPXString& key, const cPXString& value, void* context)
{
    static_cast<tPairs*>(context)->emplace_back(key.str(), value.str());
}

// The walk must cope with whatever a callback leaves in scratch, so it is overwritten on each
// call.
void _CollectSection(const cPXString& section, cPXString& scratch, void* context)
{
    scratch = section;
    static_cast<std::vector<std::string>*>(context)->push_back(scratch.str());
}

class IniFileTest : public cTestFolder
{
protected:
    cPXString Path(const char* name = "test.ini") const { return cPXString(PathOf(name)); }
};

const char* const kSample = "; leading comment\r\n"
                            "top = outside any section\r\n"
                            "[Video]\r\n"
                            "Width = 1024\r\n"
                            "  ; indented comment = not an entry\r\n"
                            "Height=768\r\n"
                            "\r\n"
                            "[Paths]\r\n"
                            "Data = C:\\Game\\Data\r\n"
                            "Title = \"  spaced ; not a comment = kept  \"\r\n"
                            "Empty =\r\n"
                            "= no key\r\n"
                            "just some words\r\n"
                            "Dup = first\r\n"
                            "dup = second\r\n"
                            "  [ Spaced Name ]  \r\n"
                            "Inner = yes\r\n"
                            "[Tail\n"
                            "Last = no line end";

} // namespace

TEST(IniFileText, ReadsValuesByTheTextRules)
{
    struct sCase
    {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    // A section header counts even without its closing bracket, as [Tail shows, and blanks inside
    // or around the brackets are dropped. A semicolon starts a comment at the beginning of a line,
    // indented or not, but inside a value it is ordinary text, and quotes stay part of the value.
    // Of two keys equal but for case the first wins, so Dup gives "first".
    const sCase cases[] = {
        {"Video", "Width", true, "1024"},
        {"video", "HEIGHT", true, "768"},
        {"Video", "; indented comment", false, ""},
        {"Paths", "Data", true, "C:\\Game\\Data"},
        {"Paths", "Title", true, "\"  spaced ; not a comment = kept  \""},
        {"Paths", "Empty", true, ""},
        {"Paths", "just some words", false, ""},
        {"Paths", "Dup", true, "first"},
        {"Paths", "Inner", false, ""},
        {"Spaced Name", "Inner", true, "yes"},
        {"Tail", "Last", true, "no line end"},
        {"Video", "top", false, ""},
        {"Missing", "Width", false, ""},
    };
    cPXIniFile ini;
    ini.SetText(kSample);
    for (const sCase& c : cases)
    {
        // The preset shows that a miss leaves the value alone, whereas a key with nothing after
        // its = is found and empties it.
        cPXString value("untouched");
        EXPECT_EQ(ini.GetValue(c.section, c.key, value), c.found) << c.section << "/" << c.key;
        EXPECT_EQ(value.str(), c.found ? c.value : "untouched") << c.section << "/" << c.key;
    }
    EXPECT_TRUE(ini.HasSection("PATHS"));
    EXPECT_TRUE(ini.HasSection("tail"));
    EXPECT_FALSE(ini.HasSection("Missing"));
}

TEST(IniFileText, TellsTextThatIsNoIniText)
{
    // A line that is neither blank, comment, header nor entry spoils the text, and so does a NUL
    // byte. Texts with NUL bytes state their length (12 and 10), because a string built from the
    // bare literal would stop at the first NUL. "\x7f" stands apart from "ELF" since E is a
    // hexadecimal digit and would join the escape.
    const struct
    {
        std::string text;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"; only a comment\n\n", true},
        {"top = outside\n[S]\nk = v\n  ; note\n[Cut short\nk=\n", true},
        {kSample, false}, // "just some words"
        {"[S]\nk = v\nstray\n", false},
        {"no section, no entry", false},
        {std::string("[S]\nk = v\0w\n", 12), false},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         false},
    };
    for (const auto& c : cases)
    {
        cPXIniFile ini;
        ini.SetText(cPXString(c.text));
        EXPECT_EQ(ini.IsWellFormed(), c.wellFormed) << c.text;
    }
}

TEST(IniFileText, ReadsTheLeadingNumberOfAValue)
{
    struct sCase
    {
        const char* value;
        bool isInt;
        Sint32 intValue;
        bool isFloat;
        Float32 floatValue;
    };
    // An integer is read from the leading digits and the rest is ignored, so 1e40 gives 1 and 0x10
    // gives 0. A float must use up the whole value, so 12abc fails there. Out of range is a
    // failure: 2147483648 is one above the largest Sint32 but fits a float, and 1e40 exceeds the
    // largest Float32. The lowest Sint32 is written as a subtraction because 2147483648 does not
    // fit in an int.
    const sCase cases[] = {
        {"42", true, 42, true, 42.0f},
        {"-7", true, -7, true, -7.0f},
        {"+3", true, 3, true, 3.0f},
        {"1.5", true, 1, true, 1.5f},
        {"12abc", true, 12, false, 0},
        {"12 ; x", true, 12, false, 0},
        {"0x10", true, 0, false, 0},
        {"x12", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"2147483648", false, 0, true, 2147483648.0f},
        {"-2147483648", true, -2147483647 - 1, true, -2147483648.0f},
        {"1e40", true, 1, false, 0},
        {"nan", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    for (const sCase& c : cases)
    {
        cPXIniFile ini;
        ini.SetText((std::string("[S]\nk = ") + c.value).c_str());
        Sint32 integer = 99;
        Float32 real = 99;
        EXPECT_EQ(ini.GetValueInt("S", "k", integer), c.isInt) << c.value;
        EXPECT_EQ(integer, c.isInt ? c.intValue : 99) << c.value;
        EXPECT_EQ(ini.GetValueFloat("S", "k", real), c.isFloat) << c.value;
        EXPECT_EQ(real, c.isFloat ? c.floatValue : 99) << c.value;
        EXPECT_EQ(ini.ReadInt("S", "k", -1), c.isInt ? c.intValue : -1) << c.value;
    }
    cPXIniFile ini;
    ini.SetText("[S]\nname = Ada");
    EXPECT_EQ(ini.ReadString("S", "name", "none").str(), "Ada");
    EXPECT_EQ(ini.ReadString("S", "other", "none").str(), "none");
    EXPECT_EQ(ini.ReadFloat("S", "other", 2.5f), 2.5f);
}

TEST(IniFileText, WalksEveryLineOfASectionInFileOrder)
{
    cPXIniFile ini;
    ini.SetText(kSample);
    tPairs entries;
    EXPECT_TRUE(ini.ForEachEntry("paths", _CollectEntry, &entries));
    // The walk reports more than a lookup finds: a line without = arrives as a key with an empty
    // value, a line without a key has an empty key, and the second spelling of Dup follows the
    // first.
    const tPairs expected = {{"Data", "C:\\Game\\Data"},
                             {"Title", "\"  spaced ; not a comment = kept  \""},
                             {"Empty", ""},
                             {"", "no key"},
                             {"just some words", ""},
                             {"Dup", "first"},
                             {"dup", "second"}};
    EXPECT_EQ(entries, expected);

    entries.clear();
    EXPECT_FALSE(ini.EnumSection("Missing", _CollectEntry, &entries));
    EXPECT_TRUE(entries.empty());
}

TEST(IniFileText, WalksSectionsOnceEachInCaseBlindOrder)
{
    cPXIniFile ini;
    ini.SetText("[beta]\n[Alpha]\na=1\n[ALPHA]\n[gamma]\n[Beta]\n");
    std::vector<std::string> names;
    EXPECT_TRUE(ini.ForEachSection(_CollectSection, &names));
    // Sections that differ just in case are one, named by the spelling met first. The result is
    // sorted, though beta leads in the text.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(IniFileText, BinaryValuesRoundTripAsUpperCaseHex)
{
    cPXIniFile ini;
    ini.SetText("");
    const Uint8 bytes[] = {0x00, 0xFF, 0x7f, 0xa5};
    ASSERT_TRUE(ini.SetBinary("Blob", "Data", bytes, sizeof(bytes)));
    cPXString text;
    ASSERT_TRUE(ini.GetValue("Blob", "Data", text));
    EXPECT_EQ(text.str(), "00FF7FA5");

    Uint8 back[8] = {};
    EXPECT_EQ(ini.GetBinary("Blob", "Data", back, sizeof(back)), 4u);
    EXPECT_EQ(std::vector<Uint8>(back, back + 4), std::vector<Uint8>(bytes, bytes + 4));
    // A buffer that is too small gets the bytes that fit, and the return value is that count, not
    // the stored size of 4.
    EXPECT_EQ(ini.GetBinary("Blob", "Data", back, 2), 2u);
    EXPECT_EQ(ini.GetBinary("Blob", "Missing", back, sizeof(back)), 0u);
}

TEST(IniFileText, RefusesNamesAndValuesThatWouldNotReadBack)
{
    struct sCase
    {
        const char* section;
        const char* key;
        const char* value;
    };
    // Once written, these would read back as something else: a=b would split at its =, ;key would
    // be a comment and [key a section header. The line break in the last value would add a whole
    // section. Each is turned down before the text changes, so nothing is marked as modified.
    const sCase cases[] = {
        {"", "key", "v"},    {"S", "", "v"},
        {"  ", "key", "v"},  {"S", "a=b", "v"},
        {"S", ";key", "v"},  {"S", "[key", "v"},
        {"S]x", "key", "v"}, {"S\n", "key", "v"},
        {"S", "ke\ny", "v"}, {"S", "key", "one\r\n[Other]"},
    };
    cPXIniFile ini;
    ini.SetText("[S]\nkey = old\n");
    for (const sCase& c : cases)
        EXPECT_FALSE(ini.SetValue(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_FALSE(ini.SetValueInt("", "key", 1));
    EXPECT_FALSE(ini.IsModified());
    EXPECT_FALSE(ini.HasSection("Other"));
}

TEST_F(IniFileTest, RoundTripKeepsCommentsAndOrderAndPlacesNewKeys)
{
    WriteFile("test.ini", "; settings\n"
                          "[Video]\n"
                          "Width=800\n"
                          "Depth = 16\n"
                          "\n"
                          "; audio next\n"
                          "[Audio]\n"
                          "Volume = 5\n");
    {
        cPXIniFile ini(Path());
        EXPECT_TRUE(ini.SetValueInt("video", "width", 1024));
        EXPECT_TRUE(ini.SetValue("Video", "Mode", "full"));
        EXPECT_TRUE(ini.SetString("Network", "Host", "example"));
        EXPECT_TRUE(ini.IsModified());
    }
    // The changed line keeps the file's spelling Width, though it was set as width. Mode goes
    // after the last entry of its section and ahead of the blank line, so the comment above
    // [Audio] stays next to it; a new section goes to the end. Line ends become CR LF even on
    // lines that were not set.
    EXPECT_EQ(ReadFile("test.ini"), "; settings\r\n"
                                    "[Video]\r\n"
                                    "Width = 1024\r\n"
                                    "Depth = 16\r\n"
                                    "Mode = full\r\n"
                                    "\r\n"
                                    "; audio next\r\n"
                                    "[Audio]\r\n"
                                    "Volume = 5\r\n"
                                    "[Network]\r\n"
                                    "Host = example\r\n");

    cPXIniFile again(Path());
    Sint32 width = 0;
    EXPECT_TRUE(again.GetInt("Video", "Width", width));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(again.ReadString("network", "host", "").str(), "example");
}

TEST_F(IniFileTest, SettersWriteOnlyWhenSavedClosedRepathedOrDestroyed)
{
    const std::string original = "[S]\nkey   =   spaced\n";
    WriteFile("test.ini", original);
    WriteFile("other.ini", "");

    cPXIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("S", "key", "").str(), "spaced");
    // With nothing changed, Save reports success without writing, so the uneven blanks and bare
    // line feeds stay.
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadFile("test.ini"), original) << "reads alone never write";

    EXPECT_TRUE(ini.SetValue("S", "key", "one"));
    EXPECT_EQ(ReadFile("test.ini"), original);
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadFile("test.ini"), "[S]\r\nkey = one\r\n");
    EXPECT_FALSE(ini.IsModified());

    EXPECT_TRUE(ini.SetValue("S", "key", "two"));
    EXPECT_TRUE(ini.Close());
    EXPECT_EQ(ReadFile("test.ini"), "[S]\r\nkey = two\r\n");
    EXPECT_EQ(ini.ReadString("S", "key", "").str(), "two") << "a closed file reads again";

    EXPECT_TRUE(ini.SetValue("S", "key", "three"));
    // The pending change must go to the old path before the new one takes over. The old text is
    // then dropped, so S is not found in other.ini.
    EXPECT_TRUE(ini.SetPath(Path("other.ini")));
    EXPECT_EQ(ReadFile("test.ini"), "[S]\r\nkey = three\r\n");
    EXPECT_FALSE(ini.HasSection("S"));

    EXPECT_TRUE(ini.Save("T", "k", "now"));
    EXPECT_EQ(ReadFile("other.ini"), "[T]\r\nk = now\r\n");
}

TEST_F(IniFileTest, MissingFileHasNoSectionsAndIsCreatedWhenSet)
{
    {
        cPXIniFile ini(Path());
        EXPECT_TRUE(ini.IsWellFormed()) << "a missing file is an empty one";
        EXPECT_FALSE(ini.HasSection("S"));
        tPairs entries;
        EXPECT_FALSE(ini.ForEachEntry("S", _CollectEntry, &entries));
        EXPECT_FALSE(Exists("test.ini"));
        EXPECT_TRUE(ini.SetValue("S", "k", "v"));
    }
    EXPECT_EQ(ReadFile("test.ini"), "[S]\r\nk = v\r\n");
}

TEST_F(IniFileTest, ReadsUTF16AndSkipsAUTF8Mark)
{
    WriteFile("bom8.ini", "\xEF\xBB\xBF[S]\nk = v\n");
    cPXIniFile utf8(Path("bom8.ini"));
    EXPECT_EQ(utf8.ReadString("S", "k", "").str(), "v");

    const std::string utf16 = UTF16FileBytes(u"[S]\r\nk = \u00e9t\u00e9", false);
    WriteFile("bom16.ini", utf16);
    cPXIniFile wide(Path("bom16.ini"));
    EXPECT_EQ(wide.ReadString("S", "k", "").str(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(IniFileTest, SavingKeepsTheBytesOfEntriesNotSetAndTheEncoding)
{
    // The length of 61 is needed because the text holds a NUL, and it must follow any change to
    // the text. With CR LF already in place, the saved file can be compared byte for byte.
    const std::string lines = std::string("[S]\r\n"
                                          "nul = a\0b\r\n"
                                          "cr = end\r  \r\n"
                                          "only = \r \r\n"
                                          "spaced   =   kept  \r\n",
                                          61);
    WriteFile("plain.ini", lines);
    {
        cPXIniFile ini(Path("plain.ini"));
        EXPECT_EQ(ini.ReadString("S", "nul", "").str(), std::string("a\0b", 3));
        EXPECT_TRUE(ini.SetValue("S", "new", "v"));
    }
    EXPECT_EQ(ReadFile("plain.ini"), lines + "new = v\r\n");
    cPXIniFile again(Path("plain.ini"));
    // Trailing blanks are trimmed, but a carriage return that is not part of the line end belongs
    // to the value. The default "-" below would reveal a key that was not found.
    EXPECT_EQ(again.ReadString("S", "cr", "").str(), "end\r");
    EXPECT_EQ(again.ReadString("S", "only", "-").str(), "\r");

    // UTF-16 stays UTF-16, and a text that itself starts with U+FEFF keeps it.
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        WriteFile("wide.ini", UTF16FileBytes(u"\uFEFF; mark\r\n[S]\r\nk = \u00e9\r\n", bigEndian));
        {
            cPXIniFile ini(Path("wide.ini"));
            // Values go in as UTF-8 and are converted on saving: C3 A8 becomes U+00E8 in the
            // file's own byte order.
            EXPECT_TRUE(ini.SetValue("S", "n", "\xC3\xA8"));
        }
        EXPECT_EQ(
            ReadFile("wide.ini"),
            UTF16FileBytes(u"\uFEFF; mark\r\n[S]\r\nk = \u00e9\r\nn = \u00e8\r\n", bigEndian));
    }
    WriteFile("marked.ini", "\xEF\xBB\xBF[S]\r\n");
    {
        cPXIniFile ini(Path("marked.ini"));
        EXPECT_TRUE(ini.SetValue("S", "k", "v"));
    }
    EXPECT_EQ(ReadFile("marked.ini"), "\xEF\xBB\xBF[S]\r\nk = v\r\n");
}

TEST_F(IniFileTest, WritesThroughAFileObjectItKeeps)
{
    WriteFile("test.ini", "[S]\nk = a long old value that is longer\n");
    cPXFile* file = cPXFile::Create();
    file->AddRef();
    file->SetPath(PathOf("test.ini").c_str());
    {
        cPXIniFile ini(file);
        // The count of 3 includes the reference this call adds, which the next line gives back,
        // leaving 2 while ini lives. One is gone once ini has been destroyed, so the Release at
        // the end reaches 0.
        EXPECT_EQ(file->AddRef(), 3u);
        file->Release();
        EXPECT_EQ(ini.ReadString("S", "k", "").str(), "a long old value that is longer");
        EXPECT_TRUE(ini.SetValue("S", "k", "new"));
    }
    // The new text is shorter than the old, so the exact match that follows also proves that no
    // tail of the old value remains.
    file->Close();
    EXPECT_EQ(ReadFile("test.ini"), "[S]\r\nk = new\r\n");
    EXPECT_EQ(file->Release(), 0u);
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced)
{
    WriteFile("test.ini", "[S]\nk = v\n");
    chmod(PathOf("test.ini").c_str(), 0444);
    cPXIniFile ini(Path());
    // Setting works because it changes just the text in memory; the refusal comes with Save. On
    // POSIX systems a rename over a file needs rights to the folder, not the file, so mode 0444
    // alone would not prevent a replacement.
    EXPECT_TRUE(ini.SetValue("S", "k", "changed"));
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ReadFile("test.ini"), "[S]\nk = v\n");
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    WriteFile("test.ini", "[S]\nk = precious\n");
    chmod(PathOf("test.ini").c_str(), 0200);
    {
        // The superuser can read a file whatever its mode, so those rights must go for 0200 to
        // block reading. ini is declared after asUser and is destroyed first, so its destructor
        // still runs while asUser exists.
        const cUnprivileged asUser;
        if (!asUser.Active())
            GTEST_SKIP() << "cannot leave the superuser's rights";
        cPXIniFile ini(Path());
        EXPECT_FALSE(ini.IsWellFormed());
        EXPECT_FALSE(ini.HasSection("S"));
        // A missing file counts as empty, but one that fails to load must refuse changes: a save
        // would otherwise replace the unread contents with the one new entry.
        EXPECT_FALSE(ini.SetValue("S", "k", "lost?"));
    }
    chmod(PathOf("test.ini").c_str(), 0600);
    EXPECT_EQ(ReadFile("test.ini"), "[S]\nk = precious\n");
}

TEST_F(IniFileTest, InterruptedSaveLeavesTheOldFileIntact)
{
    const std::string original = "[S]\nk = v\n";
    WriteFile("test.ini", original);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The disk fills up part-way through the new file.
        signal(SIGXFSZ, SIG_IGN);
        // The limit applies to a whole process, hence the child. Writing past 64 bytes, as the
        // 1000-character value does, would by default raise SIGXFSZ and end the process; with the
        // signal ignored, the write fails with an error that Save can report.
        const rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        cPXIniFile ini(Path());
        ini.SetValue("S", "k", std::string(1000, 'x'));
        // Exit status 0 means that Save failed as expected. A refused SetValue would give 1,
        // because a save with nothing pending succeeds. _exit skips ini's destructor, which could
        // try to save again, and keeps the child from running further tests.
        _exit(ini.Save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must report its failure";
    EXPECT_EQ(ReadFile("test.ini"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Root()),
                            std::filesystem::directory_iterator()),
              1)
        << "no partial file is left behind";
}
