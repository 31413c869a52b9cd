/*
 * Writes settings through `cPXRegistryStore` and checks them by reading back, either through the
 * class or as the raw bytes of its text file. Store tests share a fixture that gives each its own
 * temporary folder, so no test sees values left by another. Some tests go through the public calls
 * from an empty folder; others plant a file by hand first, to fix how odd lines, doubled entries
 * and line ends are treated. Two tests fork child processes to cover writers that compete and a
 * writer killed midway. The last test needs no folder but changes environment variables, which it
 * puts back.
 */
#include "platform/cPXRegistryStore.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// The path holds spaces, backslashes and a dot, so ordinary reads and writes already cover those
// characters in a key line.
constexpr const char* kGameKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4\\1.0";

// GoogleTest builds a new fixture object for each test, so the folder and the path below belong to
// one test alone.
class RegistryStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // `mkdtemp` wants the six X at the very end and overwrites them in place, so the name is
        // taken from `pattern` only after the call.
        std::string pattern = testing::TempDir() + "registryXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        // The `settings` folder is deliberately absent here: the first write of a store has to
        // create it. Tests that plant a file themselves must run `mkdir -p` before opening it.
        mPath = mFolder + "/settings/registry.txt";
    }
    // The single quotes keep the folder one shell word even if the temporary path holds spaces.
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    // Reads in binary mode so that carriage returns reach the comparison unchanged. A file that
    // does not exist gives an empty string.
    std::string ReadFile() const
    {
        std::ifstream in(mPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string mFolder;
    std::string mPath;
};

} // namespace

TEST_F(RegistryStoreTest, StringsAndNumbersSurviveAnotherInstance)
{
    const cPXRegistryStore writer(mPath);
    ASSERT_TRUE(writer.WriteString(kGameKey, "Install Dir", "/opt/varnholt"));
    ASSERT_TRUE(writer.WriteNumber(kGameKey, "Language", 19));

    // The reader is handed nothing but the path, so what it finds must have come through the file
    // and not from the writer's memory.
    const cPXRegistryStore reader(mPath);
    std::string text;
    std::uint32_t number = 0;
    ASSERT_TRUE(reader.ReadString(kGameKey, "Install Dir", text));
    EXPECT_EQ(text, "/opt/varnholt");
    ASSERT_TRUE(reader.ReadNumber(kGameKey, "Language", number));
    EXPECT_EQ(number, 19u);
    // A number read as text is its decimal form; a string is no number.
    ASSERT_TRUE(reader.ReadString(kGameKey, "Language", text));
    EXPECT_EQ(text, "19");
    EXPECT_FALSE(reader.ReadNumber(kGameKey, "Install Dir", number));
    // `ReadValue` also reports the stored type. The name is given in lower case here although it
    // was written as "Language".
    cPXRegistryStore::sValue value;
    ASSERT_TRUE(reader.ReadValue(kGameKey, "language", value));
    EXPECT_EQ(value.type, cPXRegistryStore::eType::kNumber);
}

TEST_F(RegistryStoreTest, KeysAndNamesIgnoreCaseAndSeparatorForms)
{
    const cPXRegistryStore store(mPath);
    ASSERT_TRUE(store.WriteString("HKEY_CURRENT_USER\\Software\\Game", "Name", "first"));
    std::string text;
    // Lower case, forward slashes and a separator at the end must all lead to the key written
    // above.
    EXPECT_TRUE(store.ReadString("hkey_current_user/software/GAME/", "NAME", text));
    EXPECT_EQ(text, "first");
    // A leading separator and a doubled one are dropped as well, so this write replaces "first"
    // instead of adding a second key.
    ASSERT_TRUE(store.WriteString("\\HKEY_CURRENT_USER\\\\Software\\game", "name", "second"));
    EXPECT_TRUE(store.ReadString("HKEY_CURRENT_USER\\Software\\Game", "Name", text));
    EXPECT_EQ(text, "second");
    // Comparing the whole file shows that there is one key with one value, and that both keep the
    // spelling of the first write: "Game" and "Name", not "game" and "name".
    EXPECT_EQ(ReadFile(), "; Varnholt 4 settings store\n"
                          "[HKEY_CURRENT_USER\\Software\\Game]\n"
                          "\"Name\"=\"second\"\n");
}

TEST_F(RegistryStoreTest, AnyTextRoundTrips)
{
    const cPXRegistryStore store(mPath);
    // Each text holds something the file format uses itself: quotes, backslashes, line breaks,
    // brackets, an equals sign or a semicolon. The empty text must be stored as a value and not be
    // taken for a missing one.
    const std::string texts[] = {"",
                                 "quote \" and backslash \\ and \\\"",
                                 "line\nbreak\r\nand\ttab",
                                 "control \x01\x1f\x7f bytes",
                                 "key=value ] [section] ; comment",
                                 "UTF-8: \xc3\xa9\xe6\xb8\xb8"};
    // All texts are written before any is read. One that spilled out of its own line would then
    // damage its neighbours and show up in the second loop.
    for (size_t i = 0; i < std::size(texts); ++i)
        ASSERT_TRUE(store.WriteString(kGameKey, "value " + std::to_string(i), texts[i]));
    // An empty name is allowed and stands for a value of its own within the key.
    ASSERT_TRUE(store.WriteString(kGameKey, "", "default value"));
    ASSERT_TRUE(store.WriteString(kGameKey, "name \"with\" = and \\", "odd name"));
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        // The starting text makes the empty case count: for index 0 the read must replace
        // "untouched" by "", not merely succeed.
        std::string text = "untouched";
        ASSERT_TRUE(store.ReadString(kGameKey, "value " + std::to_string(i), text)) << i;
        EXPECT_EQ(text, texts[i]) << i;
    }
    std::string text;
    ASSERT_TRUE(store.ReadString(kGameKey, "", text));
    EXPECT_EQ(text, "default value");
    ASSERT_TRUE(store.ReadString(kGameKey, "name \"with\" = and \\", text));
    EXPECT_EQ(text, "odd name");
}

TEST_F(RegistryStoreTest, RefusalsAndMissingValues)
{
    const cPXRegistryStore store(mPath);
    // A failed read must leave the caller's string alone, so callers can put a default there
    // beforehand.
    std::string text = "untouched";
    EXPECT_FALSE(store.ReadString(kGameKey, "Language", text));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(store.WriteString("", "Name", "x"));
    // Once the separators are dropped this path has no part left, so it is refused like the empty
    // one.
    EXPECT_FALSE(store.WriteString("\\/\\", "Name", "x"));
    // A key stands on one line between brackets; a line break in it would split that line, so the
    // write is refused.
    EXPECT_FALSE(store.WriteString("Key\nWith break", "Name", "x"));
    // From here the file and the key exist, so the next two reads fail for narrower reasons: a
    // name the key lacks, and a parent path that does not share the values of the key below it.
    ASSERT_TRUE(store.WriteString(kGameKey, "Language", "x"));
    EXPECT_FALSE(store.ReadString(kGameKey, "Missing", text));
    EXPECT_FALSE(store.ReadString("HKEY_LOCAL_MACHINE\\Software", "Language", text));
    // A store with an empty path has no file to write to and reports that as a failure.
    EXPECT_FALSE(cPXRegistryStore("").WriteString(kGameKey, "Language", "x"));
}

TEST_F(RegistryStoreTest, RewritingAValueKeepsTheOthersAndMayChangeItsType)
{
    const cPXRegistryStore store(mPath);
    ASSERT_TRUE(store.WriteString(kGameKey, "A", "one"));
    ASSERT_TRUE(store.WriteString("HKEY_LOCAL_MACHINE\\Other", "B", "two"));
    // The same name turns from a string into a number, and the write in between went to another
    // key. The largest 32-bit value would also reveal a signed conversion on the way.
    ASSERT_TRUE(store.WriteNumber(kGameKey, "A", 0xFFFFFFFFu));
    std::uint32_t number = 0;
    std::string text;
    ASSERT_TRUE(store.ReadNumber(kGameKey, "A", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);
    ASSERT_TRUE(store.ReadString("HKEY_LOCAL_MACHINE\\Other", "B", text));
    EXPECT_EQ(text, "two");
}

// Lines of other forms are not read, and a write keeps them where they stood.
TEST_F(RegistryStoreTest, LinesThatDoNotParseAreIgnoredAndKept)
{
    ASSERT_EQ(std::system(("mkdir -p '" + mFolder + "/settings'").c_str()), 0);
    {
        std::ofstream out(mPath, std::ios::binary);
        // The first value stands before any key, and the last under an empty key. "Broken" has two
        // digits where a dword needs eight, "Unterminated" lacks its closing quote, and "Bytes"
        // has a type the store does not read. "Good" ends in CR LF and must still parse, and
        // 0000002A must come back as 42.
        out << "\"orphan\"=\"before any key\"\n"
               "[HKEY_CURRENT_USER\\Game]\r\n"
               "garbage line\n"
               "\"Broken\"=dword:12\n"
               "\"Unterminated\"=\"text\n"
               "\"Good\"=\"yes\"\r\n"
               "\"Bytes\"=hex:01,02\n"
               "; a note\n"
               "\"Count\"=dword:0000002A\n"
               "[]\n"
               "\"Keyless\"=hex:03\n";
    }
    const cPXRegistryStore store(mPath);
    std::string text;
    std::uint32_t number = 0;
    EXPECT_FALSE(store.ReadString("HKEY_CURRENT_USER\\Game", "Broken", text));
    EXPECT_FALSE(store.ReadString("HKEY_CURRENT_USER\\Game", "Unterminated", text));
    ASSERT_TRUE(store.ReadString("HKEY_CURRENT_USER\\Game", "Good", text));
    EXPECT_EQ(text, "yes");
    ASSERT_TRUE(store.ReadNumber("HKEY_CURRENT_USER\\Game", "Count", number));
    EXPECT_EQ(number, 42u);
    EXPECT_FALSE(store.ReadString("HKEY_CURRENT_USER\\Game", "Bytes", text));
    // This write goes through a file full of lines the store cannot read; the checks below show
    // what it put back.
    ASSERT_TRUE(store.WriteString("HKEY_CURRENT_USER\\Game", "New", "value"));
    ASSERT_TRUE(store.ReadNumber("HKEY_CURRENT_USER\\Game", "Count", number));
    const std::string file = ReadFile();
    std::vector<size_t> places;
    // The key line was planted with CR LF but is looked for with a bare LF: a key that parses is
    // written anew in the store's own form, while the lines that do not parse return as they were.
    for (const char* line : {"\"orphan\"=\"before any key\"\n", "[HKEY_CURRENT_USER\\Game]\n",
                             "garbage line\n", "\"Broken\"=dword:12\n", "\"Unterminated\"=\"text\n",
                             "\"Bytes\"=hex:01,02\n", "; a note\n", "[]\n", "\"Keyless\"=hex:03\n"})
    {
        places.push_back(file.find(line));
        EXPECT_NE(places.back(), std::string::npos) << line << "\n" << file;
    }
    // Rising offsets prove that the kept lines are still in their old order, not gathered at the
    // start or the end.
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << file;
    ASSERT_TRUE(store.WriteNumber("HKEY_CURRENT_USER\\Game", "Count", 7));
    // The offset would shift if the second write added or lost anything ahead of this line, for
    // instance by repeating the kept lines.
    EXPECT_EQ(ReadFile().find("hex:01,02"), file.find("hex:01,02"))
        << "a second write keeps them too";
}

// A line that only looks like a key once one of its two carriage returns is gone must not become
// one when it is written back: the values written after it would land under it.
TEST_F(RegistryStoreTest, EveryWriteReadsBackWhateverLineEndsTheFileHeld)
{
    const std::string key = "HKEY_CURRENT_USER\\Game";
    // A reader that takes one CR off as part of the line end sees "[junk]" plus a CR in the first
    // case, which is no key. Written back with one CR less, the next read would see a plain
    // "[junk]" and open a key there. The last case is an ordinary CR LF after a line that is no
    // key anyway.
    const struct
    {
        const char* name;
        const char* lines;
    } kFiles[] = {
        {"cr cr lf after a key", "[junk]\r\r\n"},
        {"cr cr at the end", "[junk]\r\r"},
        {"three crs", "[junk]\r\r\r\n\"Name\"=\"x\"\r\r\n"},
        {"cr lf", "[junk]x\r\n"},
    };
    for (const auto& file : kFiles)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + mFolder + "/settings'").c_str()), 0);
        // The real key comes first and the odd lines follow it, so "Count" has to land under the
        // real key although the junk stands near the end of the file.
        const std::string held = "[" + key + "]\n\"Name\"=\"kept\"\n" + file.lines;
        {
            std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
            out << held;
        }
        const cPXRegistryStore store(mPath);
        // One write is not enough: a line changed by the first write does its harm only when the
        // next write or read parses the file again.
        for (std::uint32_t round = 1; round <= 3; ++round)
        {
            ASSERT_TRUE(store.WriteNumber(key, "Count", round)) << file.name;
            std::uint32_t number = 0;
            ASSERT_TRUE(store.ReadNumber(key, "Count", number)) << file.name << "\n" << ReadFile();
            EXPECT_EQ(number, round) << file.name;
            std::string text;
            ASSERT_TRUE(store.ReadString(key, "Name", text)) << file.name;
            EXPECT_EQ(text, "kept") << file.name;
        }
        // The odd line is still there as the file held it.
        const std::string odd =
            std::string(file.lines).substr(0, std::string(file.lines).find('\n'));
        // `odd` is the text up to the first LF, so "[junk]\r\r\n" is looked for with both of its
        // CRs. The case without an LF gives npos, `substr` then takes the whole text, and the
        // match requires that a write has ended that line with an LF.
        EXPECT_NE(ReadFile().find(odd + "\n"), std::string::npos) << file.name << "\n"
                                                                  << ReadFile();
    }
}

TEST_F(RegistryStoreTest, AFileWithANameOrPathTwiceHoldsOneEntryOfEach)
{
    ASSERT_EQ(std::system(("mkdir -p '" + mFolder + "/settings'").c_str()), 0);
    {
        std::ofstream out(mPath, std::ios::binary);
        // "[B/C]" and "[b\c\]" are one path in two spellings, and "Twice" occurs three times in
        // two cases. The first entry wins, and "Other" from the second block joins the same key.
        out << "[B/C]\n"
               "\"Twice\"=\"first\"\n"
               "\"Twice\"=\"second\"\n"
               "[b\\c\\]\n"
               "\"Other\"=dword:00000007\n"
               "\"twice\"=\"third\"\n";
    }
    const cPXRegistryStore store(mPath);
    std::string text;
    std::uint32_t number = 0;
    for (const char* path : {"B\\C", "B/C", "b\\c"})
    {
        ASSERT_TRUE(store.ReadString(path, "Twice", text)) << path;
        EXPECT_EQ(text, "first");
        ASSERT_TRUE(store.ReadNumber(path, "Other", number)) << path;
        EXPECT_EQ(number, 7u);
    }
    // The new text must replace the entry that reads return. If a later duplicate were changed
    // instead, "first" would still be in the file and still be read.
    ASSERT_TRUE(store.WriteString("B/C", "Twice", "new"));
    ASSERT_TRUE(store.ReadString("B\\C", "Twice", text));
    EXPECT_EQ(text, "new");
    const std::string file = ReadFile();
    EXPECT_EQ(file.find("first"), std::string::npos);
    // The last bracket in the file is the one that opens "[B\C]", so the two blocks were written
    // as one, under the backslash form of the path.
    EXPECT_EQ(file.find("[B\\C]"), file.rfind('['));
    ASSERT_TRUE(store.ReadNumber("B/C", "Other", number));
}

// Four processes write 40 values each to one file. A write that put back a state read before
// another process had finished would drop that process's value, and the final loop over all 160
// would miss it.
TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWriters = 4, kValues = 40;
    // The pipe is used only for its end of file: no byte is written to it, so a read blocks until
    // the last copy of the write end is closed.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[kWriters];
    for (int w = 0; w < kWriters; ++w)
    {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0)
        {
            // Each child inherits a copy of the write end. While any copy stays open the reads
            // below cannot end, this child's own included.
            close(gate[1]);
            char byte = 0;
            // Every writer starts when the gate closes, so their writes interleave.
            while (read(gate[0], &byte, 1) > 0)
            {
            }
            const cPXRegistryStore store(mPath);
            const std::string key = "HKEY_CURRENT_USER\\Writer " + std::to_string(w);
            bool ok = true;
            // The write stands left of `&&`, so the remaining values are written even after one
            // has failed, and the failure is still remembered in `ok`.
            for (int v = 0; v < kValues; ++v)
                ok = store.WriteNumber(key, "value " + std::to_string(v),
                                       static_cast<std::uint32_t>(w * 1000 + v)) &&
                     ok;
            // `_exit` ends the child here. Returning would run the rest of the test in the child
            // too, and its `TearDown` would delete the folder under the others.
            _exit(ok ? 0 : 1);
        }
    }
    close(gate[0]);
    // Closing the parent's write end opens the gate, so it must come after the last fork and
    // before the wait.
    close(gate[1]);
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const cPXRegistryStore store(mPath);
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v)
        {
            // The number tells writer and value apart, since values stay below 1000: writer 2 with
            // value 39 stored 2039. An entry under the wrong key or name is therefore noticed too.
            std::uint32_t number = 0;
            ASSERT_TRUE(store.ReadNumber("HKEY_CURRENT_USER\\Writer " + std::to_string(w),
                                         "value " + std::to_string(v), number))
                << w << " " << v;
            EXPECT_EQ(number, static_cast<std::uint32_t>(w * 1000 + v));
        }
}

TEST_F(RegistryStoreTest, AnInterruptedWriteLeavesTheOldFile)
{
    const cPXRegistryStore store(mPath);
    ASSERT_TRUE(store.WriteString(kGameKey, "Language", "FRENCH"));
    const std::string before = ReadFile();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The file-size limit kills the writer with SIGXFSZ in the middle of its write.
        const rlimit limit{4096, 4096};
        // The limit is set in the child alone and for the soft and hard value, so the parent can
        // still write afterwards.
        setrlimit(RLIMIT_FSIZE, &limit);
        // The text is 1 MiB, 256 times the limit, so the write cannot complete.
        store.WriteString(kGameKey, "Huge", std::string(1 << 20, 'x'));
        // Reached only if the write came back despite the limit; the parent's check for a signal
        // then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    EXPECT_EQ(ReadFile(), before);
    std::string text;
    ASSERT_TRUE(store.ReadString(kGameKey, "Language", text));
    EXPECT_EQ(text, "FRENCH");
    EXPECT_FALSE(store.ReadString(kGameKey, "Huge", text));
    // The killed writer had no chance to tidy up, so whatever it left behind must not block the
    // next write.
    ASSERT_TRUE(store.WriteString(kGameKey, "Language", "GERMAN"));
    ASSERT_TRUE(store.ReadString(kGameKey, "Language", text));
    EXPECT_EQ(text, "GERMAN");
}

TEST(RegistryStorePath, FollowsTheSettingsFolder)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The values are copied because later `setenv` calls may invalidate what `getenv` returned. An
    // unset variable also becomes "" here, so the pointers are kept to tell the two apart.
    const std::string savedConfig = config ? config : "", savedHome = home ? home : "";

    setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(cPXRegistryStore::GetDefaultPath(), "/tmp/config/Varnholt 4/registry.txt");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME counts as unset, and the path falls back to .config under HOME.
    EXPECT_EQ(cPXRegistryStore::GetDefaultPath(), "/home/player/.config/Varnholt 4/registry.txt");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(cPXRegistryStore::GetDefaultPath(), "/home/player/.config/Varnholt 4/registry.txt");
    unsetenv("HOME");
    // Without either variable there is no folder to name, and the result is the empty path with
    // which a store refuses to write.
    EXPECT_EQ(cPXRegistryStore::GetDefaultPath(), "");

    // The old pointers are only tested for null; the text comes from the copies. Variables that
    // were unset are removed again instead of being set to "".
    config ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}
