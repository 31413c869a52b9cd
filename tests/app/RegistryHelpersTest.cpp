/*
 * Checks the registry helpers against a settings store in the test's own folder, writing through
 * one side and reading through the other. A path given to the helpers is a root, a key and, as its
 * last component, the name of a value. The later tests follow the language setting from the stored
 * value to a language number and on to the language the game can run in. XDG_CONFIG_HOME must be
 * set before the first access, because Store asks for the default path at each call.
 */
#include "app/VYRRegistryHelpers.h"

#include "AppTestFolder.h"
#include "platform/cPXRegistryStore.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr const char* kHelpersGameKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4\\1.0";
// When both keys hold a language, this one is used and the game's is passed over.
constexpr const char* kEditionKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4 Gildane\\1.0";

class RegistryHelpersTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        SetEnvironment("XDG_CONFIG_HOME", PathOf("config").c_str());
    }
    cPXRegistryStore Store() const { return cPXRegistryStore(cPXRegistryStore::GetDefaultPath()); }
};

} // namespace

TEST_F(RegistryHelpersTest, WrittenValuesReadBackUnderEveryRoot)
{
    for (const char* root : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                             "HKEY_USERS", "HKEY_CURRENT_CONFIG"})
    {
        // "Install Dir" is the value's name and the part before it the key, so a blank within a
        // component is allowed.
        const std::string path = std::string(root) + "\\Software\\Kelvor\\Install Dir";
        ASSERT_TRUE(VYRWriteRegistryPath(path.c_str(), cPXString("/opt/varnholt"))) << root;
        cPXString out;
        ASSERT_TRUE(VYRReadRegistryPath(path.c_str(), out)) << root;
        EXPECT_EQ(out.str(), "/opt/varnholt");
    }
    // The store sees the key and value the path names.
    std::string text;
    ASSERT_TRUE(Store().ReadString("HKEY_USERS\\Software\\Kelvor", "Install Dir", text));
    EXPECT_EQ(text, "/opt/varnholt");
}

TEST_F(RegistryHelpersTest, NumbersReadAsDecimalText)
{
    // 4000000000 lies above 2147483647, the largest signed 32-bit number, so a conversion through
    // a signed type would show.
    ASSERT_TRUE(Store().WriteNumber(kHelpersGameKey, "Language", 4000000000u));
    const std::string path = std::string(kHelpersGameKey) + "\\Language";
    cPXString text;
    ASSERT_TRUE(VYRReadRegistryPath(path.c_str(), text));
    EXPECT_EQ(text.str(), "4000000000");
    Uint32 number = 0;
    ASSERT_TRUE(VYRReadRegistryNumber(path.c_str(), number));
    EXPECT_EQ(number, 4000000000u);

    // A string holding a number serves as well; one without digits does not.
    const std::string stringPath = std::string(kHelpersGameKey) + "\\Count";
    ASSERT_TRUE(VYRWriteRegistryPath(stringPath.c_str(), cPXString("17")));
    ASSERT_TRUE(VYRReadRegistryNumber(stringPath.c_str(), number));
    EXPECT_EQ(number, 17u);
    ASSERT_TRUE(VYRWriteRegistryPath(stringPath.c_str(), cPXString("many")));
    // Set to a value that no earlier read left behind, so the check below proves that a failed
    // read does not touch the output.
    number = 5;
    EXPECT_FALSE(VYRReadRegistryNumber(stringPath.c_str(), number));
    EXPECT_EQ(number, 5u);
}

TEST_F(RegistryHelpersTest, PathsThatNameNoValueReadAndWriteNothing)
{
    // A usable path starts with a root spelled exactly and has at least two components after it,
    // one for the key and one for the value.
    const char* paths[] = {
        "HKEY_LOCAL_MACHINE\\Language",                    // root and one component
        "HKEY_LOCAL_MACHINE",                              // root alone
        "hkey_local_machine\\Software\\Kelvor\\Language",  // root in another case
        "HKLM\\Software\\Kelvor\\Language",                // abbreviated root
        "HKEY_LOCAL_MACHINEX\\Software\\Kelvor\\Language", // longer root
        "Software\\Kelvor\\Language",                      // no root
        "",
    };
    for (const char* path : paths)
    {
        EXPECT_FALSE(VYRWriteRegistryPath(path, cPXString("1"))) << path;
        cPXString out("untouched");
        EXPECT_FALSE(VYRReadRegistryPath(path, out)) << path;
        EXPECT_EQ(out.str(), "untouched") << path;
    }
    cPXString out;
    EXPECT_FALSE(VYRReadRegistryPath(nullptr, out));
    // The refused writes have not even created the store's file.
    EXPECT_FALSE(Exists("config/Varnholt 4/registry.txt"));
}

TEST_F(RegistryHelpersTest, MissingValuesAndOverlongStringsAreNotRead)
{
    const std::string path = std::string(kHelpersGameKey) + "\\Text";
    cPXString out("untouched");
    EXPECT_FALSE(VYRReadRegistryPath(path.c_str(), out));

    // 1024 bytes hold at most 1023 characters and the terminating zero.
    ASSERT_TRUE(VYRWriteRegistryPath(path.c_str(), cPXString(1023, 'x')));
    ASSERT_TRUE(VYRReadRegistryPath(path.c_str(), out));
    EXPECT_EQ(out.size(), 1023u);
    // Only reading has the limit: the write of 1024 characters succeeds, but with the terminating
    // zero they would need 1025 bytes. The text of the read before stays in the output.
    ASSERT_TRUE(VYRWriteRegistryPath(path.c_str(), cPXString(1024, 'y')));
    EXPECT_FALSE(VYRReadRegistryPath(path.c_str(), out));
    EXPECT_EQ(out.str(), std::string(1023, 'x'));
}

TEST_F(RegistryHelpersTest, LanguageMapsRegistryValuesToLanguageNumbers)
{
    struct sCase
    {
        Uint32 value;
        Uint32 language;
    };
    // Stored values and language numbers are two separate numberings: 2 stands for language 3, and
    // 10 for language 35. The values 23 and 0 give 0.
    const sCase cases[] = {{1, 1}, {2, 3}, {10, 35}, {13, 27}, {19, 2}, {22, 10}, {23, 0}, {0, 0}};
    for (const sCase& c : cases)
    {
        ASSERT_TRUE(Store().WriteNumber(kHelpersGameKey, "Language", c.value));
        // Starting from 99 shows that a 0 was really written.
        Uint32 language = 99, second = 99;
        // The call succeeds even when the result is 0; what counts is that a value is there.
        ASSERT_TRUE(VYRReadRegistryLanguage(language, second)) << c.value;
        EXPECT_EQ(language, c.language) << c.value;
        EXPECT_EQ(second, 0u);
    }

    // The edition's key wins over the game's.
    ASSERT_TRUE(Store().WriteNumber(kEditionKey, "Language", 3));
    Uint32 language = 0, second = 0;
    ASSERT_TRUE(VYRReadRegistryLanguage(language, second));
    EXPECT_EQ(language, 4u);
}

TEST_F(RegistryHelpersTest, NoLanguageValueClearsBothOutputs)
{
    // Unlike the path and number helpers, which leave their output alone on failure, this one sets
    // both to 0.
    Uint32 language = 7, second = 8;
    EXPECT_FALSE(VYRReadRegistryLanguage(language, second));
    EXPECT_EQ(language, 0u);
    EXPECT_EQ(second, 0u);
}

// What the launcher writes for a language reads back as that language; a language no value
// stands for has none.
TEST_F(RegistryHelpersTest, EachLanguagesValueReadsBackAsIt)
{
    for (const Uint32 language : {1u, 2u, 3u, 4u, 10u, 20u, 27u, 35u})
    {
        const Uint32 value = VYRRegistryValueOfLanguage(language);
        // 0 means that no value stands for the language, as the last two checks show for 0 and 14.
        ASSERT_NE(value, 0u) << language;
        ASSERT_TRUE(Store().WriteNumber(kHelpersGameKey, "Language", value));
        Uint32 read = 0, second = 0;
        ASSERT_TRUE(VYRReadRegistryLanguage(read, second));
        EXPECT_EQ(read, language);
    }
    EXPECT_EQ(VYRRegistryValueOfLanguage(0), 0u);
    EXPECT_EQ(VYRRegistryValueOfLanguage(14), 0u);
}

// A language runs only where the data folder has its folder; otherwise the game runs in English.
TEST_F(RegistryHelpersTest, ALanguageWithoutItsFolderGivesWayToEnglish)
{
    const std::string data = PathOf("data") + "/";
    // The quotes keep a path with blanks in one piece for the shell.
    ASSERT_EQ(std::system(("mkdir -p '" + data + "English' '" + data + "German'").c_str()), 0);
    const struct
    {
        // Only English and German have folders: 4 is German and stays, while 3 and the unknown 999
        // become 1, English.
        Uint32 asked, running;
    } cases[] = {{4, 4}, {3, 1}, {1, 1}, {999, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRLanguageWithFolder(c.asked, cPXString(data.c_str())), c.running) << c.asked;
    // "data/English" exists but has no English folder within it, so it counts as no data set, just
    // like a missing folder, and the 3 comes back unchanged.
    for (const char* folder : {"nowhere", "data/English"})
        EXPECT_EQ(VYRLanguageWithFolder(3, cPXString((PathOf(folder) + "/").c_str())), 3u)
            << folder << ": no data set, so the start fails in the player's language";
}
