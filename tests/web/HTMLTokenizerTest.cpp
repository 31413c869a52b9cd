/*
 * Checks the HTML tokenizer, the tag table and the value readers by feeding them short literals
 * and comparing the results with fixed expectations. Most tests are tables of cases walked by a
 * loop, and a failing case prints its input so the row can be found. For the token tests,
 * TokenLine drives a tokenizer from its first token to the end and flattens what it saw into one
 * string, so a whole source is checked by one comparison. The remaining tokenizer tests call
 * NextToken by hand, because they depend on the order of reading, pushing back and skipping.
 */
#include "web/html/HTMLTags.h"
#include "web/html/HTMLValues.h"
#include "web/html/cKWHTMLTokenizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The tokens of a source as a compact line: "T(text)" for text, the tag name for a known tag,
// "?name" for an unknown one, "END" at the end; attributes follow a known tag as [NAME=value].
std::string TokenLine(cKWHTMLTokenizer& tokens, bool skipText,
                      const std::vector<std::string>& names)
{
    std::string line;
    // The bound keeps a tokenizer that never reports its end from hanging the test: after 100
    // tokens the line closes with "..." instead of "END", which matches no expected string.
    for (int guard = 0; guard < 100; ++guard)
    {
        tokens.NextToken(skipText);
        if (!line.empty())
            line += ' ';
        const Uint32 token = tokens.GetToken();
        if (token == kHTMLToken_End)
            return line + "END";
        if (token == kHTMLToken_Text)
            line += "T(" + tokens.GetText() + ")";
        else if (token == kHTMLToken_Unknown)
            line += "?" + tokens.GetTagName();
        else
            line += tokens.GetTagName();
        // Attributes print in the order of the names asked for, not in source order, and a name
        // the token lacks prints nothing. Passing false leaves the attribute on the token.
        for (const std::string& name : names)
        {
            std::string value;
            // An attribute without a value still counts as found, so it prints as [NAME=] and
            // stays distinct from a missing one.
            if (token != kHTMLToken_Text && tokens.GetAttribute(name, value, false))
                line += "[" + name + "=" + value + "]";
        }
    }
    return line + " ...";
}

struct sTokenCase
{
    const char* source;
    bool skipText;
    // Only the names listed here are looked up, so an attribute left out goes unseen: "<unknown
    // a=1>" with an empty list prints just ?UNKNOWN.
    std::vector<std::string> attributes;
    const char* tokens;
};

TEST(HTMLTokenizer, ReadsTheTokensOfEachSource)
{
    // Several rows pin lenient reading. A comment does not split the text around it, and an
    // unclosed one swallows the rest. In "<BR/>" the slash joins the name and makes it unknown,
    // while after a space it becomes an attribute called "/". A repeated attribute keeps its first
    // value. Names break between letters and digits, so H2=3 reads as H without a value and then
    // 2=3. A blank after "=" belongs to the value, an unclosed quote runs to the ">", and a quoted
    // value ends at its next quote, turning 'it''s' into it.
    const sTokenCase cases[] = {
        {"a<!-- x -->b", false, {}, "T(ab) END"},
        {"<!-- x", false, {}, "END"},
        {"a<!-- x", false, {}, "T(a) END"},
        {"<p align=center>", false, {"ALIGN"}, "P[ALIGN=center] END"},
        {"<IMG ALT=\"\" WIDTH=10>", false, {"ALT", "WIDTH"}, "IMG[ALT=][WIDTH=10] END"},
        {"<a href=x href=y>", false, {"HREF"}, "A[HREF=x] END"},
        {"<TR> x <TD>", true, {}, "TR TD END"},
        {"<TR> x <TD>", false, {}, "TR T( x ) TD END"},
        {"<BR/>", false, {}, "?BR/ END"},
        {"<BR />", false, {"/"}, "BR[/=] END"},
        {"<b>x</b >", false, {}, "B T(x) /B END"},
        {"<Blink>", false, {}, "BLINK END"},
        {"<unknown a=1>", false, {}, "?UNKNOWN END"},
        {"a < b", false, {}, "T(a ) ? T( b) END"},
        {"x<", false, {}, "T(x) ? END"},
        {"<FONT SIZE= x>", false, {"SIZE"}, "FONT[SIZE= x] END"},
        {"<FONT SIZE=>", false, {"SIZE"}, "FONT[SIZE=] END"},
        {"<A TITLE='it''s' NAME=b>", false, {"TITLE", "NAME"}, "A[TITLE=it][NAME=b] END"},
        {"<A TITLE=\"open>", false, {"TITLE"}, "A[TITLE=open] END"},
        {"<A data-x=1 H2=3>", false, {"DATA-X", "H", "2"}, "A[DATA-X=1][H=][2=3] END"},
        {"<A\tnoshade\nhref = \"y\">", false, {"NOSHADE", "HREF"}, "A[NOSHADE=][HREF= \"y\"] END"},
        {"<A\tnoshade\nhref=\"y\">", false, {"NOSHADE", "HREF"}, "A[NOSHADE=][HREF=y] END"},
        {"\n<HTML>\n", false, {}, "T(\n) HTML T(\n) END"},
        {"", false, {}, "END"},
    };
    for (const sTokenCase& c : cases)
    {
        // A fresh tokenizer for each row keeps state from one source out of the next.
        cKWHTMLTokenizer tokens;
        tokens.SetSource(c.source);
        EXPECT_EQ(TokenLine(tokens, c.skipText, c.attributes), c.tokens) << c.source;
    }
}

TEST(HTMLTokenizer, KeepsTheDoctypeTextUnparsed)
{
    cKWHTMLTokenizer tokens;
    tokens.SetSource("<!DOCTYPE  html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" >");
    tokens.NextToken(false);
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLTag_DOCTYPE));
    // The blanks after the name and before the ">" are gone, while the quotes and the spacing
    // inside stay as written.
    EXPECT_EQ(tokens.GetAttributeText(), "html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"");
}

TEST(HTMLTokenizer, PushBackReturnsTagsAlwaysAndTextOnlyWithoutSkipping)
{
    cKWHTMLTokenizer tokens;
    tokens.SetSource("<P>word<B>");
    tokens.NextToken(false);
    ASSERT_EQ(tokens.GetToken(), Uint32(kHTMLTag_P));
    tokens.PushBack();
    tokens.NextToken(false);
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLTag_P));
    // A pushed-back tag must come back even when the next read skips text, so P is expected a
    // third time here.
    tokens.PushBack();
    tokens.NextToken(true);
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLTag_P));

    tokens.NextToken(false);
    ASSERT_EQ(tokens.GetToken(), Uint32(kHTMLToken_Text));
    tokens.PushBack();
    tokens.NextToken(false);
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLToken_Text));
    EXPECT_EQ(tokens.GetText(), "word");
    // The pushed-back text is dropped by a skipping read, which therefore lands on B.
    tokens.PushBack();
    tokens.NextToken(true);
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLTag_B));
}

TEST(HTMLTokenizer, SkipToStopsAtTheTagOrTheEnd)
{
    cKWHTMLTokenizer tokens;
    tokens.SetSource("<SCRIPT>if (a) x();</SCRIPT>after");
    tokens.NextToken(false);
    // SkipTo consumes the tag it finds, so the following read gives the text behind it rather than
    // /SCRIPT.
    EXPECT_TRUE(tokens.SkipTo(kHTMLTag_EndSCRIPT));
    tokens.NextToken(false);
    EXPECT_EQ(tokens.GetText(), "after");
    // With no such tag left, the search runs through the remaining tokens and leaves the tokenizer
    // on the end token.
    EXPECT_FALSE(tokens.SkipTo(kHTMLTag_EndSCRIPT));
    EXPECT_EQ(tokens.GetToken(), Uint32(kHTMLToken_End));
}

TEST(HTMLTokenizer, GetAttributeRemovesWhenAskedAndClearsAMissingValue)
{
    cKWHTMLTokenizer tokens;
    tokens.SetSource("<IMG SRC=a.png>");
    tokens.NextToken(false);
    // Starts non-empty so that the failed ALT lookup can be seen to clear it.
    std::string value = "stale";
    EXPECT_FALSE(tokens.GetAttribute("ALT", value, true));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(tokens.GetAttribute("SRC", value, true));
    EXPECT_EQ(value, "a.png");
    // The lookup before this one removed SRC, so the same name is now missing.
    EXPECT_FALSE(tokens.GetAttribute("SRC", value, true));
}

TEST(HTMLTokenizer, DisplayTextDecodesReferencesAndFoldsWhiteSpace)
{
    struct sCase
    {
        const char* text;
        bool preformatted;
        const char* shown;
    } const cases[] = {
        {"&#65;&#x41;&#X41;&#321;", false, "AAAA"},
        {"&#99999999999999999999;", false, "\xC3\xBF"},
        {"&#xFFFFFFFFFFFFFFFFFF41;", false, "A"},
        {"AT&T rocks", false, "AT&T rocks"},
        {"a &foo; b", false, "a ? b"},
        {"&lt;&amp;&gt;&quot;", false, "<&>\""},
        {"caf&eacute; &nbsp;", false, "caf\xC3\xA9 \xC2\xA0"},
        {"&EACUTE;", false, "?"},
        {"&no space;", false, "?"},
        {"  a \t\r\n b  ", false, " a b "},
        {"a\r\nb\rc\n\n d", true, "a\nb\nc\n\n d"},
        {"a&#32;&#32;b", false, "a b"},
        {"&amp", false, "&amp"},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cKWHTMLTokenizer::MakeDisplayText(c.text, c.preformatted), c.shown) << c.text;
}

TEST(HTMLTokenizer, APageOfOpenBracketsReadsInLinearTime)
{
    const std::string page(1 << 20, '<');
    cKWHTMLTokenizer tokens;
    tokens.SetSource(page);
    const auto start = std::chrono::steady_clock::now();
    Uint32 count = 0;
    do
    {
        tokens.NextToken(false);
        ++count;
    } while (tokens.GetToken() != kHTMLToken_End);
    // Each bracket is a token of its own and the end is one more: 1048576 brackets give a count of
    // 1048577.
    EXPECT_EQ(count, Uint32(page.size() + 1));
    // Generous for a sanitised build; the quadratic walk takes hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(HTMLTags, MapsTheNamesToTheirIds)
{
    struct sCase
    {
        const char* name;
        Uint32 id;
    } const cases[] = {
        {"!DOCTYPE", 2}, {"HTML", 4},    {"/HTML", 5},   {"BASE", 12},      {"IMG", 56},
        {"OBJECT", 57},  {"BR", 59},     {"INPUT", 76},  {"H1", 89},        {"/H6", 100},
        {"HR", 119},     {"TABLE", 120}, {"COL", 134},   {"COLGROUP", 135}, {"AREA", 155},
        {"FRAME", 158},  {"NOBR", 161},  {"/NOBR", 162}, {"html", 0},       {"/IMG", 0},
        {"/BR", 0},      {"TEXT", 0},    {"", 0},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(LookupTag(c.name), c.id) << c.name;
}

TEST(HTMLTags, SetsHoldStartTagsOnly)
{
    struct sCase
    {
        eHTMLTagSet set;
        Uint32 id;
        bool member;
    } const cases[] = {
        {eHTMLTagSet::kInline, kHTMLToken_Text, true},
        {eHTMLTagSet::kFlow, kHTMLToken_Text, true},
        {eHTMLTagSet::kBlock, kHTMLToken_Text, false},
        {eHTMLTagSet::kFontStyle, kHTMLTag_FONT, true},
        {eHTMLTagSet::kFontStyle, kHTMLTag_EndFONT, false},
        {eHTMLTagSet::kPhrase, kHTMLTag_ACRONYM, true},
        {eHTMLTagSet::kSpecial, kHTMLTag_BLINK, true},
        {eHTMLTagSet::kFormCtrl, kHTMLTag_BUTTON, true},
        {eHTMLTagSet::kFormCtrl, kHTMLTag_OPTION, false},
        {eHTMLTagSet::kInline, kHTMLTag_SPAN, true},
        {eHTMLTagSet::kInline, kHTMLTag_P, false},
        {eHTMLTagSet::kHeading, kHTMLTag_H6, true},
        {eHTMLTagSet::kList, kHTMLTag_OL, true},
        {eHTMLTagSet::kBlock, kHTMLTag_CENTER, true},
        {eHTMLTagSet::kBlock, kHTMLTag_H3, true},
        {eHTMLTagSet::kFlow, kHTMLTag_TABLE, true},
        {eHTMLTagSet::kFlow, kHTMLTag_LI, false},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(InSet(c.set, c.id), c.member) << c.id;
    // Sweeps the ids up to the last tag for what the three sets must leave out: end tags and other
    // ids that are no start tag, plus DIR and MENU. Text is exempt because it belongs to the flow
    // set.
    for (Uint32 id = 0; id <= kHTMLTag_EndNOBR; ++id)
    {
        if (id != kHTMLToken_Text && (id == kHTMLTag_DIR || id == kHTMLTag_MENU || !IsStartTag(id)))
            for (eHTMLTagSet set : {eHTMLTagSet::kFlow, eHTMLTagSet::kList, eHTMLTagSet::kBlock})
                EXPECT_FALSE(InSet(set, id)) << id;
    }
}

TEST(HTMLTags, BuildsOnceWhenTwoThreadsAskAtOnce)
{
    // Each thread writes its own element, and both are joined before the reads, so the test itself
    // adds no data race.
    Uint32 found[2] = {};
    std::thread first([&] { found[0] = LookupTag("BLOCKQUOTE"); });
    std::thread second([&] { found[1] = LookupTag("/BLOCKQUOTE"); });
    first.join();
    second.join();
    EXPECT_EQ(found[0], Uint32(kHTMLTag_BLOCKQUOTE));
    EXPECT_EQ(found[1], Uint32(kHTMLTag_EndBLOCKQUOTE));
}

TEST(HTMLValues, DecodesEntitiesCaseSensitively)
{
    EXPECT_EQ(DecodeHtmlEntity("eacute"), "\xC3\xA9");
    EXPECT_EQ(DecodeHtmlEntity("Eacute"), "\xC3\x89");
    // Case matters: eacute and Eacute are two different letters, and the all-capitals spelling is
    // unknown and gives "?".
    EXPECT_EQ(DecodeHtmlEntity("EACUTE"), "?");
    EXPECT_EQ(DecodeHtmlEntity("nbsp"), "\xC2\xA0");
    EXPECT_EQ(DecodeHtmlEntity("yuml"), "\xC3\xBF");
    EXPECT_EQ(DecodeHtmlEntity("amp"), "&");
    EXPECT_EQ(DecodeHtmlEntity("apos"), "?");
}

TEST(HTMLValues, ReadsColours)
{
    struct sCase
    {
        const char* text;
        Uint32 colour;
    } const cases[] = {
        {"navy", 0xFF000080},   {"#000080", 0xFF000080}, {"NaVy", 0xFF000080},
        {"FF0000", 0xFFFF0000}, {"#ff00aa", 0xFFFF00AA}, {"aqua", 0xFF00FFFF},
        {"#fff", 0x12345678},   {"orange", 0x12345678},  {"", 0x12345678},
        {"#navy", 0x12345678},  {"#12345g", 0x12345678}, {"1234567", 0x12345678},
    };
    for (const sCase& c : cases)
    {
        // A value that no row expects as a real colour shows whether the output was touched: text
        // that is not a colour must leave it as it was. Six hex digits pass with or without "#", a
        // known name passes in any case but not behind "#", and accepted colours come back with
        // 0xFF in the top byte.
        Uint32 colour = 0x12345678;
        LookupHtmlColour(c.text, colour);
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

TEST(HTMLValues, ReadsLengthsClampedToTheAttributeRange)
{
    struct sCase
    {
        const char* text;
        Uint32 kind;
        // Digits are read as hex when a hex letter follows, so "1f" is 1 * 16 + 15 = 31, while
        // "50px" stops at the p. Larger numbers stop at 32767, so 4294967295 does not wrap to a
        // negative length, and empty text counts as 0 pixels.
        Sint32 value;
    } const cases[] = {
        {"50%", kHTMLLength_Percent, 50},
        {"120", kHTMLLength_Pixels, 120},
        {"", kHTMLLength_Pixels, 0},
        {"50px", kHTMLLength_Pixels, 50},
        {"1f", kHTMLLength_Pixels, 31},
        {"4294967295", kHTMLLength_Pixels, 32767},
        {"99999%", kHTMLLength_Percent, 32767},
    };
    for (const sCase& c : cases)
    {
        HTMLLength length;
        ParseHtmlLength(c.text, length);
        EXPECT_EQ(length.kind, c.kind) << c.text;
        EXPECT_EQ(length.value, c.value) << c.text;
    }
    EXPECT_EQ(ReadHtmlNumber("40000"), 32767);
    EXPECT_EQ(ReadHtmlNumber("0x10"), 16);
}

} // namespace
