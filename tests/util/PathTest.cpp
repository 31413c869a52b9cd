/*
 * Checks the path helpers: splitting and joining, full paths, trailing components, file name
 * filtering, wildcards and the path parts class. Most tests walk a table of inputs with expected
 * results, and SCOPED_TRACE names the failing row. The ways to split a path are all run over one
 * table, so they must agree with each other. Several outputs start with stale text, to prove that
 * a call overwrites what was there. Both slash and backslash count as separators, and lengths are
 * in bytes, with cuts made between whole UTF-8 characters.
 */
#include "util/PXPath.h"
#include "util/cPXPathParts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Folder, name and extension joined in this order give the path back unchanged, because the folder
// keeps its last separator and the extension its dot.
struct sSplitCase
{
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
    bool absolute;
};

// The folder ends at the last separator of either kind, and the extension starts at the last dot
// after it: "path.tar.gz" gives "path.tar" and ".gz", and the dot in "a/b.c/d" doesn't count. A
// name that starts with its only dot is all extension. A drive letter stays in the folder, and
// "c:\x.dat" is not absolute, while a leading slash or backslash makes a path absolute.
const sSplitCase kSplitCases[] = {
    {"/home/user/file.txt", "/home/user/", "file", ".txt", true},
    {"Games\\Varnholt\\City.vyr", "Games\\Varnholt\\", "City", ".vyr", false},
    {"rel\\mixed/path.tar.gz", "rel\\mixed/", "path.tar", ".gz", false},
    {"\\server\\share", "\\server\\", "share", "", true},
    {"folder/", "folder/", "", "", false},
    {"noext", "", "noext", "", false},
    {".hidden", "", "", ".hidden", false},
    {"dir/.config/", "dir/.config/", "", "", false},
    {"a/b.c/d", "a/b.c/", "d", "", false},
    {"file.", "", "file", ".", false},
    {"./x.y", "./", "x", ".y", false},
    {"../up", "../", "up", "", false},
    {"/", "/", "", "", true},
    {"c:\\x.dat", "c:\\", "x", ".dat", false},
    {"", "", "", "", false},
};

std::string _Text(const cIKWString& s)
{
    return std::string(s.ToChar(), s.Strlen());
}

} // namespace

TEST(Path, SplitsFolderNameAndExtension)
{
    for (const sSplitCase& c : kSplitCases)
    {
        SCOPED_TRACE(c.path);
        cPXString folder;
        cPXString name;
        cPXString nameWithExtension;
        cPXString extension;
        PXGetPathDirectory(c.path, folder);
        // The results tell whether anything was found. For ".hidden" the bare name is empty and
        // gives false, while the name with extension gives true.
        const bool hasName = PXGetPathFileName(c.path, name, false);
        const bool hasFile = PXGetPathFileName(c.path, nameWithExtension, true);
        const bool hasExtension = PXGetPathExtension(c.path, extension);
        EXPECT_EQ(folder.str(), c.folder);
        EXPECT_EQ(name.str(), c.name);
        EXPECT_EQ(nameWithExtension.str(), std::string(c.name) + c.extension);
        EXPECT_EQ(extension.str(), c.extension);
        EXPECT_EQ(hasName, *c.name != '\0');
        EXPECT_EQ(hasFile, !nameWithExtension.IsEmpty());
        EXPECT_EQ(hasExtension, *c.extension != '\0');
        EXPECT_EQ(PXIsAbsolutePath(c.path), c.absolute);

        // Starts non-empty because the drive must come back cleared even though no path here
        // yields one.
        cPXString drive("x");
        cPXString folder2;
        cPXString name2;
        cPXString extension2;
        PXSplitPathParts(c.path, drive, folder2, name2, extension2);
        EXPECT_TRUE(drive.IsEmpty());
        EXPECT_EQ(folder2.str(), c.folder);
        EXPECT_EQ(name2.str(), c.name);
        EXPECT_EQ(extension2.str(), c.extension);

        // The buffer form must give the same parts as the string form above, and it too has to
        // clear the drive.
        char driveBuffer[kPXPathPartSize] = "x";
        char folderBuffer[kPXPathPartSize];
        char nameBuffer[kPXPathPartSize];
        char extensionBuffer[kPXPathPartSize];
        PXSplitPathParts(c.path, driveBuffer, folderBuffer, nameBuffer, extensionBuffer);
        EXPECT_STREQ(driveBuffer, "");
        EXPECT_STREQ(folderBuffer, c.folder);
        EXPECT_STREQ(nameBuffer, c.name);
        EXPECT_STREQ(extensionBuffer, c.extension);

        cPXString splitFolder;
        cPXString splitName;
        PXSplitPath(c.path, splitFolder, splitName);
        EXPECT_EQ(splitFolder.str(), c.folder);
        EXPECT_EQ(splitName, nameWithExtension);
    }
}

// Passing one string as both input and output must work, so the helpers may not overwrite the
// output while they still need to read the path.
TEST(Path, OutputMayBeTheInput)
{
    cPXString path("data/maps/region.ini");
    PXGetPathFileName(path, path, false);
    EXPECT_EQ(path.str(), "region");

    path = "data/maps/region.ini";
    PXGetPathDirectory(path, path);
    EXPECT_EQ(path.str(), "data/maps/");

    path = "data/maps/region.ini";
    PXGetPathExtension(path, path);
    EXPECT_EQ(path.str(), ".ini");

    // This one grows the string instead of shortening it, so the base must go in front without
    // losing the old text.
    path = "relative/file";
    EXPECT_TRUE(PXMakeFullPath(path, path, "/base"));
    EXPECT_EQ(path.str(), "/base/relative/file");
}

TEST(Path, BufferPartsAreCutOnACharacterBoundary)
{
    // 200 two-byte characters: 400 bytes, cut to the 127 whole characters that fit in 255.
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xC3\xA9";
    const std::string path = "dir/" + name + ".txt";
    char nameBuffer[kPXPathPartSize];
    char extensionBuffer[kPXPathPartSize];
    // Null buffers are allowed for the parts a caller doesn't want.
    PXSplitPathParts(path.c_str(), nullptr, nullptr, nameBuffer, extensionBuffer);
    EXPECT_EQ(std::strlen(nameBuffer), 254u);
    EXPECT_EQ(std::string(nameBuffer), name.substr(0, 254));
    EXPECT_STREQ(extensionBuffer, ".txt");

    // A null path counts as empty: the name left by the call before is cleared, not kept.
    PXSplitPathParts(nullptr, nullptr, nullptr, nameBuffer, nullptr);
    EXPECT_STREQ(nameBuffer, "");
}

// Pieces come last component first, each ending in a separator; a slash is added where the path
// has none, and doubled separators shrink to one. When the asked number is reached, the last piece
// takes the whole remaining front: asking 2 of "/home/user/file.txt" gives "file.txt/" and
// "/home/user/", while asking 10 splits on down to the root "/".
TEST(Path, TrailingComponentsFromTheEnd)
{
    struct sCase
    {
        const char* path;
        Sint32 asked;
        std::vector<std::string> pieces;
    };
    const sCase cases[] = {
        {"/home/user/file.txt", 2, {"file.txt/", "/home/user/"}},
        {"/home/user/file.txt", 10, {"file.txt/", "user/", "home/", "/"}},
        {"c:\\games\\city\\", 2, {"city\\", "c:\\games\\"}},
        {"c:\\games\\city\\", 48, {"city\\", "games\\", "c:\\"}},
        {"a//b/", 5, {"b/", "a/"}},
        {"single", 3, {"single/"}},
        {"/", 2, {"/"}},
        {"a/b", 1, {"a/b/"}},
        {"", 2, {}},
        {"a/b", 0, {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " / " + std::to_string(c.asked));
        char pieces[48][kPXPathPieceSize];
        // Goes in as the most pieces wanted and comes out as the number written, so it must be set
        // again before each call.
        Sint32 count = c.asked;
        EXPECT_EQ(PXGetTrailingPathComponents(c.path, pieces, count), !c.pieces.empty());
        // Has to stop the test on a mismatch, since the loop below uses count to index the
        // expected pieces.
        ASSERT_EQ(count, static_cast<Sint32>(c.pieces.size()));
        for (Sint32 i = 0; i < count; ++i)
            EXPECT_EQ(pieces[i], c.pieces[i]);
    }
}

// The added separator counts towards the size: 254 characters plus a slash fit in a piece, and 255
// plus a slash do not.
TEST(Path, TrailingComponentsRefuseLongComponents)
{
    char pieces[4][kPXPathPieceSize];
    const std::string longest(254, 'n');
    Sint32 count = 4;
    EXPECT_TRUE(PXGetTrailingPathComponents(("/x/" + longest).c_str(), pieces, count));
    EXPECT_EQ(pieces[0], longest + "/");

    const std::string tooLong(255, 'n');
    // Puts the long component last, first, and before a run of slashes. In the second path "x/"
    // would fit by itself, yet the call still fails and reports no pieces.
    for (const std::string& path : {"/x/" + tooLong, tooLong + "/x", "/" + tooLong + "//////"})
    {
        count = 4;
        EXPECT_FALSE(PXGetTrailingPathComponents(path.c_str(), pieces, count));
        EXPECT_EQ(count, 0);
    }
    // At the limit the whole front is one piece, and it too must fit.
    count = 2;
    // With two pieces asked, "b/" is the first and the front of 255 + 3 = 258 bytes is the second,
    // which is too long.
    EXPECT_FALSE(PXGetTrailingPathComponents((tooLong + "/a/b").c_str(), pieces, count));
    EXPECT_EQ(count, 0);
}

// An absolute path ignores the base. Otherwise the two are joined with a slash, unless the base
// already ends in a separator, as "C:\base\" does. An empty base means the current directory.
TEST(Path, MakesFullPaths)
{
    cPXString out;
    EXPECT_TRUE(PXMakeFullPath(out, "/abs/x", "/base"));
    EXPECT_EQ(out.str(), "/abs/x");
    EXPECT_TRUE(PXMakeFullPath(out, "rel/x", "/base"));
    EXPECT_EQ(out.str(), "/base/rel/x");
    EXPECT_TRUE(PXMakeFullPath(out, "rel", "C:\\base\\"));
    EXPECT_EQ(out.str(), "C:\\base\\rel");
    EXPECT_TRUE(PXMakeFullPath(out, "rel", ""));
    EXPECT_EQ(out.str(), std::filesystem::current_path().string() + "/rel");
}

TEST(Path, FiltersFileNames)
{
    cPXString out;
    // Forbidden and control characters are dropped, not replaced, so the letters close up. The
    // escape \x01 ends before k because k is not a hex digit.
    PXFilterFileName("a<b>c:d\"e/f\\g|h?i*j\x01k\tl", out);
    EXPECT_EQ(out.str(), "abcdefghijkl");

    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    PXMakeValidFileName(accents, out);
    // 255 bytes would split the 128th two-byte character, so the cut falls at 127 * 2 = 254.
    EXPECT_EQ(out.size(), 254u);
    EXPECT_EQ(out.str(), accents.substr(0, 254));

    PXFilterFileName(std::string(300, 'a'), out);
    EXPECT_EQ(out.size(), kPXMaxFileNameBytes);

    // Empty input clears the output and no substitute name is made up.
    PXFilterFileName("", out);
    EXPECT_TRUE(out.IsEmpty());
}

// Reserved device names are refused in any letter case and judged by the part before the first
// dot, so "CON.txt" and "nul.tar.gz" fail. The whole part must match: "console" and "com0" pass.
TEST(Path, ValidFileNames)
{
    struct sCase
    {
        std::string name;
        bool valid;
    };
    // The literal with accents is split before "code" because c is a hex digit and would otherwise
    // be read into the escape. The two long names mark the limit of 255 bytes.
    const sCase cases[] = {
        {"city.vyr", true},
        {"My City - 12", true},
        {"\xC3\xBCn\xC3\xAF"
         "code",
         true},
        {".hidden", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"what?", false},
        {"tab\t", false},
        {"con", false},
        {"CON.txt", false},
        {"Com1", false},
        {"lpt9.log", false},
        {"com0", true},
        {"console", true},
        {"nul.tar.gz", false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PXIsValidFileName(c.name), c.valid);
    }
}

// The pattern must cover the whole text; * stands for any run, even an empty one, and ? for
// exactly one character, so a two-byte letter needs a single ?. Ignoring case works beyond ASCII
// too.
TEST(Path, WildcardMatching)
{
    struct sCase
    {
        const char* text;
        const char* pattern;
        bool caseSensitive;
        bool matches;
    };
    // "abcabd" with "*abd" fails first at c, so the matcher has to go back and let * take "abc".
    // The long row of a with many stars has no match and would take very long in a matcher that
    // tries each way to share out the letters.
    const sCase cases[] = {
        {"city.vyr", "*.vyr", true, true},
        {"CITY.VYR", "*.vyr", true, false},
        {"CITY.VYR", "*.vyr", false, true},
        {"Font.ttf", "*.tt?", true, true},
        {"Font.tt", "*.tt?", true, false},
        {"abc", "a?c", true, true},
        {"ac", "a?c", true, false},
        {"abc", "*", true, true},
        {"", "*", true, true},
        {"", "", true, true},
        {"a", "", true, false},
        {"", "?", true, false},
        {"abcabd", "*abd", true, true},
        {"xay", "x*y*", true, true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", true, false},
        {"mississippi", "m*iss*p*i", true, true},
        {"\xC3\xA9.txt", "?.txt", true, true},
        {"\xC3\x84"
         "BC",
         "\xC3\xA4"
         "bc",
         false, true},
        {"\xC3\x84"
         "BC",
         "\xC3\xA4"
         "bc",
         true, false},
        {"a*b", "a*b", true, true},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(PXWildcardMatch(c.text, c.pattern, c.caseSensitive), c.matches);
        // The second entry point must give the same answer on each row.
        EXPECT_EQ(PXPathQuery(c.text, c.pattern, c.caseSensitive), c.matches);
    }
}

TEST(Path, SystemPathTurnsBackslashes)
{
    EXPECT_EQ(PXToSystemPath("a\\b/c\\"), "a/b/c/");
    EXPECT_TRUE(PXHasWildcards("*.txt"));
    EXPECT_TRUE(PXHasWildcards("a?"));
    EXPECT_FALSE(PXHasWildcards("plain.txt"));
}

// Since the drive is always empty here, the drive with directory equals the directory alone, and
// the full path gives back the input with its backslashes kept.
TEST(PathParts, GivesPartsAndJoinsThem)
{
    struct sCase
    {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    const sCase cases[] = {
        {"dir/sub/file.txt", "dir/sub/", "file", ".txt"},
        {"file", "", "file", ""},
        {"Sys\\Lots.dat", "Sys\\", "Lots", ".dat"},
        {".bashrc", "", "", ".bashrc"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const cPXPathParts parts(c.path);
        EXPECT_TRUE(parts.GetDrive().IsEmpty());
        EXPECT_EQ(parts.GetDirectory().str(), c.directory);
        EXPECT_EQ(parts.GetDriveAndDirectory().str(), c.directory);
        EXPECT_EQ(parts.GetName().str(), c.name);
        EXPECT_EQ(parts.GetExtension().str(), c.extension);
        EXPECT_EQ(parts.GetNameAndExtension().str(), std::string(c.name) + c.extension);
        EXPECT_EQ(parts.GetFullPath().str(), c.path);
    }
}

// The selected parts are joined in path order with nothing put in for those left out, so directory
// and extension alone give "maps/.ini". Mask 15 gives the whole path.
TEST(PathParts, PartMasksJoinInOrder)
{
    const cPXPathParts parts("maps/region.ini");
    struct sCase
    {
        Uint32 mask;
        const char* text;
    };
    const sCase cases[] = {
        {0, ""},
        {kPXPathPartDrive, ""},
        {kPXPathPartDirectory, "maps/"},
        {kPXPathPartName, "region"},
        {kPXPathPartExtension, ".ini"},
        {kPXPathPartDirectory | kPXPathPartName, "maps/region"},
        {kPXPathPartName | kPXPathPartExtension, "region.ini"},
        {kPXPathPartDirectory | kPXPathPartExtension, "maps/.ini"},
        {15, "maps/region.ini"},
    };
    for (const sCase& c : cases)
    {
        // The old text shows that mask 0 empties the output instead of leaving it alone.
        cPXString out("stale");
        parts.GetPart(out, c.mask);
        EXPECT_EQ(_Text(out), c.text) << c.mask;
    }
}

// The second argument limits how many characters are taken, and 0 means the whole text: "abcdef"
// with 3 gives "abc". A missing dot is added to an extension, but an empty extension leaves no dot
// behind. A null name clears the name, and the directory stays through all of it.
TEST(PathParts, SetNameAndExtensionEnsureTheDot)
{
    cPXPathParts parts("pics/shot.bmp");
    parts.SetName("city-1", 0);
    parts.SetExtension("png", 0);
    EXPECT_EQ(parts.GetExtension().str(), ".png");
    EXPECT_EQ(parts.GetFullPath().str(), "pics/city-1.png");
    parts.SetExtension(".jpg");
    EXPECT_EQ(parts.GetFullPath().str(), "pics/city-1.jpg");
    parts.SetName("abcdef", 3);
    parts.SetExtension("");
    EXPECT_EQ(parts.GetFullPath().str(), "pics/abc");
    EXPECT_TRUE(parts.GetExtension().IsEmpty());
    parts.SetName(nullptr);
    EXPECT_EQ(parts.GetFullPath().str(), "pics/");
}

// Only a component that is exactly ".." counts, so "..a", "b.." and "..." are ordinary names.
TEST(Path, ParentStepsAreWholeComponentsBetweenEitherSeparator)
{
    const struct
    {
        const char* path;
        bool parent;
    } cases[] = {
        {"..", true},       {"../a", true}, {"a/..", true},   {"a/../b", true},
        {"a\\..\\b", true}, {"/..", true},  {"a//../", true}, {"", false},
        {"a/b", false},     {"...", false}, {"..a/b", false}, {"a/b..", false},
        {"a/.../b", false}, {".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXHasParentStep(c.path), c.parent) << c.path;
}
