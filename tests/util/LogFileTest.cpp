/*
 * Writes a line through cKWLogFile to files that begin with different bytes and compares the exact
 * bytes left behind.
 */
#include "util/cKWLogFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class LogFile : public cTestFolder
{
};

} // namespace

TEST_F(LogFile, WritingToAFileWithAByteOrderMarkKeepsItsEncoding)
{
    using namespace std::string_literals;
    // A byte order mark that survives opening makes the line two bytes per character in that
    // order; kPXFileCreateAlways discards the mark, so plain bytes follow. The s suffix keeps the
    // embedded zeros, where a plain literal would end at the first.
    const struct
    {
        std::string before;
        Uint32 creation;
        std::string after;
    } cases[] = {
        {"\xFF\xFE"s, kPXFileOpenExisting,
         "\xFF\xFE"
         "a\0b\0\r\0\n\0"s},
        {"\xFE\xFF"s, kPXFileOpenAlways,
         "\xFE\xFF"
         "\0a\0b\0\r\0\n"s},
        {"x\r\n"s, kPXFileOpenExisting, "x\r\nab\r\n"s},
        {"\xFF\xFE"s, kPXFileCreateAlways, "ab\r\n"s},
    };
    for (const auto& c : cases)
    {
        WriteFile("config.log", c.before);
        cKWLogFile log;
        log.SetPath(PathOf("config.log").c_str());
        ASSERT_TRUE(log.Open(kPXFileAccessWrite, c.creation, kPXFileShareRead));
        // Needed so that the line lands after the existing text or mark instead of over it.
        log.SeekToEnd();
        EXPECT_TRUE(log.WriteLine("ab", 2));
        EXPECT_TRUE(log.Close());
        EXPECT_EQ(ReadFile("config.log"), c.after);
    }
}
