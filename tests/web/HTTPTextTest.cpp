#include "web/http/cPXHTTPMessage.h"
#include "web/www/PXHTTPText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string _Joined(const std::vector<cPXString>& parts)
{
    std::string joined;
    for (const cPXString& part : parts)
        joined += "[" + part.str() + "]";
    return joined;
}

TEST(HTTPText, SplitsWithMaximumQuotingAndTrimming)
{
    const struct
    {
        const char* text;
        Uint32 maximum;
        bool quoting;
        char separator;
        bool trim;
        const char* parts;
    } cases[] = {
        {"a;b;c", 40, false, ';', false, "[a][b][c]"},
        {"a; b ;\tc\t", 40, false, ';', true, "[a][b][c]"},
        {"a; b ", 40, false, ';', false, "[a][ b ]"},
        {"a;b;", 40, false, ';', false, "[a][b]"},
        {"a;b; ", 40, false, ';', true, "[a][b][]"},
        {"a;;b", 40, false, ';', false, "[a][][b]"},
        {"x=\"1;2\";y", 40, true, ';', true, "[x=1;2][y]"},
        {"x=\"1;2\";y", 40, false, ';', true, "[x=\"1][2\"][y]"},
        {"a;b;c;d", 2, false, ';', false, "[a][b]"},
        {"a, \"b,c\", d", 3, true, ',', true, "[a][b,c][d]"},
        {"", 40, false, ';', false, ""},
        {"80, 8080", 16, false, ',', true, "[80][8080]"},
        {"a;b", 0, false, ';', false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<cPXString> parts;
        const Uint32 count = SplitFields(c.text, parts, c.maximum, c.quoting, c.separator, c.trim);
        EXPECT_EQ(count, parts.size());
        EXPECT_EQ(_Joined(parts), c.parts);
    }
}

TEST(HTTPText, ReadsTheThreeDateFormsAndNothingElse)
{
    const struct
    {
        const char* text;
        Uint32 seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777u},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777u},
        {"Sun Nov  6 08:49:37 1994", 784111777u},
        {"Wed, 09-Jun-2021 10:18:14 GMT", 1623233894u},
        {"Thu, 01 Jan 1970 00:00:01 GMT", 1u},
        {"Tue, 29 Feb 2000 12:00:00 GMT", 951825600u},
        {"Fri, 01 Jan 2110 00:00:00 GMT", 0xFFFFFFFFu},
        {"Sunday, 06-Nov-1994 08:49:37 GMT", 784111777u},
        {"Sunday, 06-Nov-49 08:49:37 GMT", 2519801377u},
        {"Mon, 01-Jan-05 00:00:00 GMT", 0},
        {"   Sun, 06 Nov 1994 08:49:37 GMT              ", 0},
        {"sun, 06 NOV 1994 08:49:37 GMT", 784111777u},
        {"", 0},
        {"tomorrow", 0},
        {"Sun, 06 Nov 1994 08:49:37", 0},
        {"Sun, 32 Nov 1994 08:49:37 GMT", 0},
        {"Sun, 29 Feb 1994 08:49:37 GMT", 0},
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 08:60:00 GMT", 0},
        {"Sun, 06 Nov 1969 08:49:37 GMT", 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", 0},
        {"Sun Nov  6 08:49:37 99999", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHTTPDate(c.text), c.seconds);
    }
}

TEST(HTTPText, DateFieldsAndTheirSeconds)
{
    Uint32 weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    ASSERT_TRUE(BreakDownHTTPDate("Sun Nov  6 08:49:37 1994", weekday, day, month, year, hour,
                                  minute, second));
    EXPECT_EQ(std::vector<Uint32>({weekday, day, month, year, hour, minute, second}),
              std::vector<Uint32>({7, 6, 11, 1994, 8, 49, 37}));
    EXPECT_EQ(HTTPDateToSeconds(0, 1, 1, 1970, 0, 0, 0), 0u);
    EXPECT_EQ(HTTPDateToSeconds(0, 7, 2, 2106, 6, 28, 15), 0xFFFFFFFFu);
    EXPECT_EQ(HTTPDateToSeconds(0, 7, 2, 2106, 6, 28, 14), 0xFFFFFFFEu);
    EXPECT_EQ(HTTPDateToSeconds(0, 1, 1, 3000, 0, 0, 0), 0xFFFFFFFFu) << "saturated, not wrapped";
    EXPECT_EQ(HTTPDateToSeconds(0, 31, 12, 1969, 23, 59, 59), 0u) << "before 1970 is refused";
    EXPECT_EQ(HTTPDateToSeconds(0, 1, 13, 2000, 0, 0, 0), 0u);
    EXPECT_EQ(HTTPDateToSeconds(0, 0, 1, 2000, 0, 0, 0), 0u);
    std::vector<cPXString> fields{cPXString("old")};
    EXPECT_EQ(SplitFields("a,b", fields, 0, false, ',', false), 0u);
    EXPECT_TRUE(fields.empty()) << "a limit of 0 writes nothing";
    EXPECT_EQ(SplitFields("\"\"", fields, 4, true, ',', true), 0u);
    ASSERT_EQ(fields.size(), 1u) << "a text without fields stands whole in field 0";
    EXPECT_EQ(fields[0].str(), "\"\"");
}

TEST(HTTPText, DecimalReadsSaturate)
{
    EXPECT_EQ(PXReadDecimalSaturated("123abc"), 123u);
    EXPECT_EQ(PXReadDecimalSaturated("x1"), 0u);
    EXPECT_EQ(PXReadDecimalSaturated("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(PXReadDecimalSaturated("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(PXReadDecimalSaturated("99999999999999999999999"), 0xFFFFFFFFu);
}

} // namespace
