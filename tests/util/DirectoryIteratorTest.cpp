/*
 * Builds a small tree on disk for each test and checks which names the iterator hands out for
 * files, folders and mixed entries. The search keeps state: every call goes on where the last one
 * stopped, so a test that wants a fresh run over the same folder has to restart it. Results come
 * either one name per call or as a batch added to a vector. Most batches are compared as sets,
 * because the order in which a file system lists a folder is not fixed.
 */
#include "util/cPXDirectoryIterator.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using tNames = std::set<std::string>;

class DirectoryIterator : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        // The five names without a slash are the root's own files. PatternsTable,
        // EntriesCarryTheirKind and SearchRunsOnUntilRestarted spell out or count exactly these,
        // so a file added here changes their expected results too.
        for (const char* file : {"a.txt", "b.TXT", "c.dat", "noext", ".hidden", "sub1/x.txt",
                                 "sub1/deep/y.txt", "sub1/deep/skip.dat", "sub2/z.txt"})
            WriteFile(file, file);
        MakeFolder("sub2/empty");
        // The link leads back to sub1, so a recursive walk that entered it would report sub1's
        // files a second time under link/.
        std::filesystem::create_directory_symlink(PathOf("sub1"), PathOf("link"));
    }

    // Turning the list into a set drops order and duplicates, so a name returned twice does not
    // show in a comparison made through this helper.
    static tNames Names(const std::vector<cPXString>& list)
    {
        tNames names;
        for (const cPXString& name : list)
            names.insert(name.str());
        return names;
    }
};

} // namespace

TEST_F(DirectoryIterator, FilesOneByOneMatchWithoutCase)
{
    cPXDirectoryIterator iterator(Root(), "*.txt");
    tNames found;
    cPXString name;
    while (iterator.FindNextFile(name))
        found.insert(name.str());
    EXPECT_EQ(found, (tNames{"a.txt", "b.TXT"}));
    // An exhausted search keeps answering false instead of starting over.
    EXPECT_FALSE(iterator.FindNextFile(name));
}

TEST_F(DirectoryIterator, PatternsTable)
{
    struct sCase
    {
        const char* pattern;
        tNames files;
    };
    // An empty pattern, "*" and "*.*" all take every file, even noext, which has no dot. A
    // trailing ".*" also accepts a missing extension, so "noext.*" finds noext, while ".*" alone
    // finds only the name that starts with a dot.
    const sCase cases[] = {
        {"", {"a.txt", "b.TXT", "c.dat", "noext", ".hidden"}},
        {"*", {"a.txt", "b.TXT", "c.dat", "noext", ".hidden"}},
        {"*.*", {"a.txt", "b.TXT", "c.dat", "noext", ".hidden"}},
        {"noext.*", {"noext"}},
        {"?.txt", {"a.txt", "b.TXT"}},
        {"*.d?t", {"c.dat"}},
        {".*", {".hidden"}},
        {"A.TXT", {"a.txt"}},
        {"*.png", {}},
    };
    // One iterator serves all rows, so each row has to pass true to SetPattern; otherwise the
    // second row would begin at the end of the first search.
    cPXDirectoryIterator iterator(PathOf("."));
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        iterator.SetPattern(c.pattern, true);
        std::vector<cPXString> names;
        // The batch form answers whether it found anything at all, so the "*.png" row expects
        // false and an empty list.
        EXPECT_EQ(iterator.FindNextFile(names), !c.files.empty());
        EXPECT_EQ(Names(names), c.files);
    }
}

TEST_F(DirectoryIterator, SubFoldersWithMasks)
{
    struct sCase
    {
        Uint32 mask;
        tNames folders;
    };
    // The mask only adds the "." and ".." entries; real sub-folders come back with mask 0 as well,
    // and the bit 4 changes nothing. The link counts as a folder, and files do not appear.
    const sCase cases[] = {
        {0, {"sub1", "sub2", "link"}},
        {kPXFindCurrentFolder, {".", "sub1", "sub2", "link"}},
        {kPXFindParentFolder, {"..", "sub1", "sub2", "link"}},
        {kPXFindCurrentFolder | kPXFindParentFolder, {".", "..", "sub1", "sub2", "link"}},
        {4, {"sub1", "sub2", "link"}},
    };
    cPXDirectoryIterator iterator(Root());
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.mask);
        iterator.SetPattern("", true);
        std::vector<cPXString> names;
        EXPECT_TRUE(iterator.FindNext(names, c.mask));
        EXPECT_EQ(Names(names), c.folders);
    }
    iterator.SetPattern("sub*", true);
    // Found names are added behind what the vector already holds, so "kept" has to survive. The
    // pattern filters folders too, which is why link drops out.
    std::vector<cPXString> names{"kept"};
    EXPECT_TRUE(iterator.FindNext(names, 0));
    EXPECT_EQ(Names(names), (tNames{"kept", "sub1", "sub2"}));
}

TEST_F(DirectoryIterator, EntriesCarryTheirKind)
{
    cPXDirectoryIterator iterator(Root());
    std::set<std::pair<std::string, Uint32>> entries;
    cPXString name;
    Uint32 kind = 99;
    while (iterator.FindNextEntry(name, kind))
        entries.emplace(name.str(), kind);
    // The link is reported with the kind of what it points to, a folder, and neither "." nor ".."
    // is among the entries.
    const std::set<std::pair<std::string, Uint32>> expected = {
        {"a.txt", kPXEntryKindFile},  {"b.TXT", kPXEntryKindFile},   {"c.dat", kPXEntryKindFile},
        {"noext", kPXEntryKindFile},  {".hidden", kPXEntryKindFile}, {"sub1", kPXEntryKindFolder},
        {"sub2", kPXEntryKindFolder}, {"link", kPXEntryKindFolder},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(DirectoryIterator, SearchRunsOnUntilRestarted)
{
    cPXDirectoryIterator iterator(Root(), "*.txt");
    cPXString first;
    ASSERT_TRUE(iterator.FindNextFile(first));
    // Two files match "*.txt". The single call took one, so the batch call must deliver exactly
    // the other, whichever order the folder is listed in.
    std::vector<cPXString> rest;
    EXPECT_TRUE(iterator.FindNextFile(rest));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_NE(rest[0], first);
    EXPECT_FALSE(iterator.FindNextFile(rest));

    // Without restart the new pattern applies to what is left, which is nothing.
    iterator.SetPattern("*", false);
    EXPECT_FALSE(iterator.FindNextFile(rest));
    std::vector<cPXString> all;
    // ListFiles starts the search again by itself: the call just before found nothing, yet this
    // one returns all five files under the pattern "*".
    EXPECT_TRUE(iterator.ListFiles(all));
    EXPECT_EQ(all.size(), 5u);

    // The names found since the restart can be read by index.
    ASSERT_EQ(iterator.GetMatchCount(), 5u);
    for (Uint32 i = 0; i < 5; ++i)
    {
        cPXString match;
        ASSERT_TRUE(iterator.GetMatch(i, match));
        EXPECT_EQ(match, all[i]);
    }
    // Index 5 is one past the last match; the call fails and must leave the caller's string alone.
    cPXString beyond("unchanged");
    EXPECT_FALSE(iterator.GetMatch(5, beyond));
    EXPECT_EQ(beyond.str(), "unchanged");
    // Setting a pattern without the second argument empties the list of matches, and nothing is
    // searched until the next find call.
    iterator.SetPattern("*.dat");
    EXPECT_EQ(iterator.GetMatchCount(), 0u);
}

TEST_F(DirectoryIterator, DirectoryKeepsATrailingSeparator)
{
    cPXDirectoryIterator iterator;
    cPXString folder;
    iterator.SetDirectory(PathOf("sub1"));
    iterator.GetDirectory(folder);
    EXPECT_EQ(folder.str(), PathOf("sub1/"));
    std::vector<cPXString> names;
    EXPECT_TRUE(iterator.FindNextFile(names));
    EXPECT_EQ(Names(names), (tNames{"x.txt"}));

    // Backslashes are handed back as they were given, and a trailing one already counts as a
    // separator, so no slash is added. The search still has to find the folder behind them.
    iterator.SetDirectory(PathOf("sub1\\deep\\"));
    iterator.GetDirectory(folder);
    EXPECT_EQ(folder.str(), PathOf("sub1\\deep\\"));
    names.clear();
    EXPECT_TRUE(iterator.FindNextFile(names));
    EXPECT_EQ(Names(names), (tNames{"y.txt", "skip.dat"}));
}

TEST_F(DirectoryIterator, MissingFoldersGiveNothing)
{
    // Three ways a folder can be unusable: it does not exist, it is a regular file, or it lies
    // below a regular file.
    for (const std::string& folder : {PathOf("missing"), PathOf("a.txt"), PathOf("a.txt/x")})
    {
        SCOPED_TRACE(folder);
        cPXDirectoryIterator iterator(folder);
        std::vector<cPXString> names;
        cPXString name;
        Uint32 kind = 0;
        EXPECT_FALSE(iterator.FindNextFile(names));
        EXPECT_FALSE(iterator.FindNext(names, 3));
        EXPECT_FALSE(iterator.FindNextFile(name));
        EXPECT_FALSE(iterator.FindNextEntry(name, kind));
        EXPECT_FALSE(iterator.CollectFiles(folder, names, true));
        EXPECT_TRUE(names.empty());
    }
}

TEST_F(DirectoryIterator, CollectsDepthFirstWithoutEnteringLinks)
{
    // The iterator has no folder of its own here; CollectFiles takes the folder as an argument and
    // uses the pattern set in the constructor.
    cPXDirectoryIterator iterator(cPXString(), "*.txt");
    std::vector<cPXString> paths;
    ASSERT_TRUE(iterator.CollectFiles(Root(), paths, true));
    std::vector<std::string> found;
    for (const cPXString& path : paths)
        found.push_back(path.str());
    const std::vector<std::string> expected = {PathOf("a.txt"), PathOf("b.TXT"),
                                               PathOf("sub1/x.txt"), PathOf("sub1/deep/y.txt"),
                                               PathOf("sub2/z.txt")};
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    // The set comparison above would hide a path collected twice, so the count is checked as well.
    ASSERT_EQ(found.size(), expected.size());

    // A folder's own files come first, and its sub-folders' files follow it as one run.
    const auto at = [&](const std::string& path)
    { return std::find(found.begin(), found.end(), path) - found.begin(); };
    // The two root files take positions 0 and 1 in either order, so the larger of the two
    // positions is below 2.
    EXPECT_LT(std::max(at(PathOf("a.txt")), at(PathOf("b.TXT"))), 2);
    // If sub1 is visited before sub2 its files sit at 2 and 3, otherwise at 3 and 4; either way
    // nothing comes between them.
    EXPECT_EQ(at(PathOf("sub1/deep/y.txt")), at(PathOf("sub1/x.txt")) + 1);

    std::vector<cPXString> flat{"kept"};
    // Without recursion sub1/deep/y.txt is left out although it matches, so only one path joins
    // "kept".
    EXPECT_TRUE(iterator.CollectFiles(PathOf("sub1"), flat, false));
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1].str(), PathOf("sub1/x.txt"));
}
