/*
 * Checks the plain functions behind the MyPell panel on literal inputs, with no window or city set
 * up. A mood and an active flag give a look, and that look supplies the tags that the title and
 * body functions wrap around their text. The move-in sorts give lists of indices into the
 * candidates, while separate functions work out where the grid starts and how many page rows it
 * has. The tests share no fixture or state, so they can run in any order.
 */
#include "gameui/panels/mypell/VYRAdviceStyles.h"
#include "gameui/panels/mypell/VYRMoveInOrder.h"
#include "gameui/panels/mypell/VYRMyPellPictures.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string PictureLink(Uint32 instance)
{
    // Copies the text into a std::string, so that EXPECT_EQ compares characters and prints both
    // sides on a failure.
    return VYRAdvicePictureText(instance).c_str();
}

// The look of an advice by mood: the alarm blinks, bad and good have their own colours, every
// other mood looks like mood 3, and inactive advice is grey whatever its mood.
TEST(MyPellAdviceStyles, EachMoodHasItsColourCloseAndPictures)
{
    struct sCase
    {
        Uint32 mood;
        bool active;
        // The opening tag is deliberately unfinished: it stops after the colour, and the title
        // function adds the face, the size and the bold tag. That is why the closing text starts
        // by ending a bold tag that is not in the opening one.
        const char* open;
        const char* close;
        const char* body;
        // First of four consecutive picture ids. Mood 0 starts at 0x14416250 and so uses 50 to 53,
        // mood 1 uses 54 to 57, the shared look 58 to 5B and mood 5 5C to 5F, which together fill
        // the sixteen ids.
        Uint32 firstPicture;
    };
    // Unlike the title's opening tag, the body style is complete up to the italic tag. Active
    // advice shares this one even when its title blinks.
    const char* plainBody = "<FONT COLOR=\"#3f4967\" FACE=\"Arta\" SIZE=3><I>";
    const char* greyBody = "<FONT COLOR=\"#8e9499\" FACE=\"Arta\" SIZE=3><I>";
    const sCase cases[] = {
        {0, true, "<BLINK><FONT COLOR=\"#f70a0b\"", "</B></FONT></BLINK>", plainBody, 0x14416250},
        {1, true, "<FONT COLOR=\"#b00000\"", "</B></FONT>", plainBody, 0x14416254},
        {5, true, "<FONT COLOR=\"#095a22\"", "</B></FONT>", plainBody, 0x1441625C},
        {2, true, "<FONT COLOR=\"#3f4967\"", "</B></FONT>", plainBody, 0x14416258},
        {3, true, "<FONT COLOR=\"#3f4967\"", "</B></FONT>", plainBody, 0x14416258},
        {4, true, "<FONT COLOR=\"#3f4967\"", "</B></FONT>", plainBody, 0x14416258},
        {6, true, "<FONT COLOR=\"#3f4967\"", "</B></FONT>", plainBody, 0x14416258},
        {99, true, "<FONT COLOR=\"#3f4967\"", "</B></FONT>", plainBody, 0x14416258},
        {0, false, "<FONT COLOR=\"#8e9499\"", "</B></FONT>", greyBody, 0x14416258},
        {5, false, "<FONT COLOR=\"#8e9499\"", "</B></FONT>", greyBody, 0x14416258},
    };
    for (const sCase& c : cases)
    {
        const sVYRAdviceLook look = VYRAdviceLookFor(c.mood, c.active);
        SCOPED_TRACE(testing::Message() << "mood " << c.mood << " active " << c.active);
        EXPECT_STREQ(look.open->c_str(), c.open);
        EXPECT_STREQ(look.close->c_str(), c.close);
        EXPECT_STREQ(look.bodyStyle->c_str(), c.body);
        for (Uint32 k = 0; k < 4; ++k)
            EXPECT_EQ(look.pictures[k], c.firstPicture + k);
    }
}

TEST(MyPellAdviceStyles, TitlesBodiesAndPictureLinksAreTheFixedFragments)
{
    const sVYRAdviceLook alarm = VYRAdviceLookFor(0, true);
    EXPECT_STREQ(VYRAdviceTitleHtml(alarm, "Fire!").c_str(),
                 "<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=3><B>Fire!"
                 "</B></FONT></BLINK>");
    const sVYRAdviceLook grey = VYRAdviceLookFor(0, false);
    EXPECT_STREQ(VYRAdviceTitleHtml(grey, "Fire!").c_str(),
                 "<FONT COLOR=\"#8e9499\" FACE=\"StocletITC TT\" SIZE=3><B>Fire!</B></FONT>");
    EXPECT_STREQ(VYRAdviceBodyHtml(grey, "It is out.").c_str(),
                 "<FONT COLOR=\"#8e9499\" FACE=\"Arta\" SIZE=3><I>It is out.</I></FONT>");
    // A null title counts as empty text: the tags are still written and still balance.
    EXPECT_STREQ(VYRAdviceTitleHtml(alarm, nullptr).c_str(),
                 "<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=3><B>"
                 "</B></FONT></BLINK>");

    // The id is written as eight hex digits with capital letters, as the 1441625A link shows. An
    // id on either side of the sixteen gives an empty text, not a broken link.
    EXPECT_EQ(PictureLink(0x14416250), "<IMG SRC=\"vyr://HTML/46a006b0/14416250\">");
    EXPECT_EQ(PictureLink(0x1441625A), "<IMG SRC=\"vyr://HTML/46a006b0/1441625A\">");
    EXPECT_EQ(PictureLink(0x1441625F), "<IMG SRC=\"vyr://HTML/46a006b0/1441625F\">");
    EXPECT_EQ(PictureLink(0x14416260), "") << "past the sixteen";
    EXPECT_EQ(PictureLink(0x1441624F), "");
    // Built once: the same text every time.
    EXPECT_EQ(&VYRAdvicePictureText(0x14416251), &VYRAdvicePictureText(0x14416251));
}

std::vector<cVYRMyPellCandidate> Residents(const std::vector<std::pair<const char*, Uint8>>& list,
                                           Uint8 gender = 0)
{
    std::vector<cVYRMyPellCandidate> entries;
    for (const auto& [name, zodiac] : list)
    {
        cVYRMyPellCandidate entry;
        entry.displayName = cPXString(name);
        entry.zodiac = zodiac;
        entry.gender = gender;
        entries.push_back(entry);
    }
    return entries;
}

// Comparison handed to the name sort: negative, zero or positive by byte value, so the expected
// orders do not depend on a locale.
Sint32 ByBytes(const cIKWString& a, const cIKWString& b)
{
    return std::strcmp(a.ToChar(), b.ToChar());
}

TEST(MyPellMoveInOrder, SortsByGenderNameAndSignBothWays)
{
    std::vector<cVYRMyPellCandidate> entries =
        Residents({{"Cora", 3}, {"Ann", 11}, {"Bea", 0}, {"Dirk", 3}, {"Eli", 200}});
    // Ann and Dirk become gender 1, while Cora, Bea and Eli keep the default 0.
    entries[1].gender = 1;
    entries[3].gender = 1;

    // Those of the other gender first, each group in entry order.
    EXPECT_EQ(VYRMoveInSortByGender(entries, true), (tVYRMoveInOrder{0, 2, 4, 1, 3}));
    // Only the two groups change places; inside a group the entry order stays. A full reversal
    // would give 3, 1, 4, 2, 0.
    EXPECT_EQ(VYRMoveInSortByGender(entries, false), (tVYRMoveInOrder{1, 3, 0, 2, 4}));

    // A sign above 11 keeps a place after sign 11, so the grid never reads an entry not placed.
    EXPECT_EQ(VYRMoveInSortByZodiac(entries, true), (tVYRMoveInOrder{2, 0, 3, 1, 4}));
    // Here the whole list is reversed, ties included: Cora (0) and Dirk (3) share sign 3, and Dirk
    // now comes first.
    EXPECT_EQ(VYRMoveInSortByZodiac(entries, false), (tVYRMoveInOrder{4, 1, 3, 0, 2}));

    // The name sort rearranges an existing list of indices, so the list must first hold one index
    // per entry.
    tVYRMoveInOrder order = VYRMoveInIdentityOrder(5);
    VYRMoveInSortByName(order, entries, true, ByBytes);
    EXPECT_EQ(order, (tVYRMoveInOrder{1, 2, 0, 3, 4}));
    tVYRMoveInOrder reversed = VYRMoveInIdentityOrder(5);
    VYRMoveInSortByName(reversed, entries, false, ByBytes);
    EXPECT_EQ(reversed, (tVYRMoveInOrder{4, 3, 0, 2, 1})) << "Control held reverses";
}

TEST(MyPellMoveInOrder, TheGridShowsFullPagesAndAsManyPageRowsAsPages)
{
    struct sCase
    {
        Uint32 start;
        Uint32 count;
        Uint32 gridStart;
        Uint32 rows;
    };
    // A page holds 21 entries and the start counts entries, not pages. The start is pulled back so
    // that the last page is full: start 21 of 30 becomes 30 - 21 = 9, and with 21 entries or fewer
    // it is 0. The rows are the count divided by 21, rounded up and kept within 1 to 6: 105 gives
    // 5, 106 gives 6, and 500 would need 24 but stays at 6.
    const sCase cases[] = {
        {0, 0, 0, 1},   {21, 5, 0, 1},      {0, 21, 0, 1},      {21, 21, 0, 1},
        {21, 30, 9, 2}, {21, 42, 21, 2},    {42, 43, 22, 3},    {0, 105, 0, 5},
        {0, 106, 0, 6}, {126, 500, 126, 6}, {600, 500, 479, 6},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        EXPECT_EQ(VYRMoveInGridStart(c.start, c.count), c.gridStart);
        EXPECT_EQ(VYRMoveInVisiblePageRows(c.count), c.rows);
    }
}

TEST(MyPellMoveInOrder, TheNoticeReplacesOnlyTheFirstHash)
{
    cPXString text("# came in, # more");
    EXPECT_TRUE(VYRMoveInReplaceHash(text, cPXString("1,204")));
    EXPECT_STREQ(text.c_str(), "1,204 came in, # more");
    cPXString plain("Nobody new.");
    EXPECT_FALSE(VYRMoveInReplaceHash(plain, cPXString("3")));
    EXPECT_STREQ(plain.c_str(), "Nobody new.");
}

// Portrait names from saves and family files are joined to the MyPell folder only when plain.
TEST(MyPellPictures, OnlyAPlainFileNameIsOpened)
{
    // Slashes, backslashes and colons are refused wherever they stand in these names. Dots are
    // refused only when they are the whole name, so "..x.png" is still a plain file name.
    const std::pair<const char*, bool> cases[] = {
        {"face.png", true}, {"../x.png", false}, {"..", false},       {".", false},
        {"", false},        {"a/b.png", false},  {"a\\b.png", false}, {"/etc/x", false},
        {"c:x.png", false}, {"..x.png", true},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(VYRIsPlainFileName(cPXString(name)), plain) << name;
    EXPECT_FALSE(VYRLoadMyPellPictureFile(cPXString("../x.png"))) << "never read";
}

} // namespace
