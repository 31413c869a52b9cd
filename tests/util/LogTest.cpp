/*
 * Checks how cPXLog filters messages by channel and level, and how its file and standard error
 * back ends deliver them. One table of messages is written under each filter level, and the marks
 * that arrive show which levels passed. The channel test asks Passes directly, and the last tests
 * drive the file back end without a log, through its ways of opening and flushing.
 */
#include "util/cPXLog.h"

#include "tests/util/StdErrCapture.h"
#include "tests/util/TestFolder.h"
#include "util/cPXLogFileBackEnd.h"
#include "util/cPXLogStdErrBackEnd.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The message levels a filter is tried with, and the one-letter mark each writes.
struct sMessage
{
    Sint32 level;
    const char* text;
};
const sMessage kMessages[] = {
    {kKWLogLevelErrors, "E"},       {kKWLogLevelErrorsPlus, "e"}, {kKWLogLevelWarnings, "W"},
    {kKWLogLevelWarningsPlus, "w"}, {kKWLogLevelInfoPlus, "I"},
};

// What each filter level lets through of the messages above.
struct sFilterCase
{
    Sint32 filter;
    const char* passed;
};
// A filter passes its own level and the more severe ones, so kKWLogLevelWarnings lets "EeW"
// through and stops "w" and "I".
const sFilterCase kFilterCases[] = {
    {kKWLogLevelNone, ""},        {kKWLogLevelErrors, "E"},          {kKWLogLevelErrorsPlus, "Ee"},
    {kKWLogLevelWarnings, "EeW"}, {kKWLogLevelWarningsPlus, "EeWw"}, {kKWLogLevelInfoPlus, "EeWwI"},
    {kKWLogLevelAll, "EeWwI"},
};

void _WriteEveryLevel(cIKWLog& log, const char* channel)
{
    for (const sMessage& message : kMessages)
        log.Write(channel, message.level, message.text);
    // Levels 0 and -1 occur in no expected text, so even kKWLogLevelAll has to drop them.
    log.Write(channel, 0, "0");
    log.Write(channel, -1, "-");
}

class LogFileTest : public cTestFolder
{
protected:
    cPXString Path() const { return cPXString(PathOf("game.log")); }
};

} // namespace

TEST_F(LogFileTest, EachFilterLevelPassesExactlyItsMessages)
{
    for (const sFilterCase& c : kFilterCases)
    {
        {
            // Create is on and append off, so each round starts with an empty file and sees only
            // its own marks. The inner scope releases the log before the file is read.
            auto* backEnd = new cPXLogFileBackEnd(Path(), true, false, true, false);
            ASSERT_FALSE(backEnd->OpenFailed());
            cKWRefPtr<cPXLog> log(new cPXLog(backEnd));
            // A null channel name sets the level for every channel.
            log->SetChannelFilter(nullptr, c.filter);
            _WriteEveryLevel(*log, "Audio");
        }
        EXPECT_EQ(ReadFile("game.log"), c.passed) << "filter " << c.filter;
    }
}

TEST(LogStdErr, EachFilterLevelPassesExactlyItsMessages)
{
    for (const sFilterCase& c : kFilterCases)
    {
        // Declared before the log so that it outlives it and catches anything written while the
        // log is released.
        cStdErrCapture capture;
        cKWRefPtr<cPXLog> log(new cPXLog(new cPXLogStdErrBackEnd()));
        log->SetChannelFilter(nullptr, c.filter);
        _WriteEveryLevel(*log, nullptr);
        EXPECT_EQ(capture.Text(), c.passed) << "filter " << c.filter;
    }
}

TEST(LogChannels, NamedChannelsOverrideTheLevelOfEveryChannel)
{
    cStdErrCapture capture;
    cKWRefPtr<cPXLog> log(new cPXLog(new cPXLogStdErrBackEnd()));
    EXPECT_TRUE(log->Passes("Anything", kKWLogLevelInfoPlus)) << "a new log passes everything";

    // The level for every channel has to come first: setting it forgets the named filters, so in
    // the other order "Audio" and "general" would be lost.
    log->SetChannelFilter(nullptr, kKWLogLevelNone);
    log->SetChannelFilter("Audio", kKWLogLevelWarnings);
    log->SetChannelFilter("general", kKWLogLevelErrors);
    struct sCase
    {
        const char* channel;
        Sint32 level;
        bool passes;
    };
    // Names match whatever their case. A null channel follows the "general" filter, so it passes
    // errors although the level for every channel is none, while "Video", with no filter of its
    // own, passes nothing.
    const sCase cases[] = {
        {"Audio", kKWLogLevelWarnings, true},  {"AUDIO", kKWLogLevelWarnings, true},
        {"Audio", kKWLogLevelInfoPlus, false}, {"Video", kKWLogLevelErrors, false},
        {nullptr, kKWLogLevelErrors, true},    {nullptr, kKWLogLevelWarnings, false},
        {"General", kKWLogLevelErrors, true},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(log->Passes(c.channel, c.level), c.passes)
            << (c.channel ? c.channel : "(default)") << " " << c.level;

    log->SetChannelFilter(nullptr, kKWLogLevelInfoPlus);
    EXPECT_TRUE(log->Passes("Audio", kKWLogLevelInfoPlus)) << "every-channel level forgets names";
    EXPECT_TRUE(log->Write("Video", kKWLogLevelInfoPlus, "shown\n"));
    EXPECT_EQ(capture.Text(), "shown\n");
}

TEST_F(LogFileTest, OpensByItsCreateAndAppendChoicesAndReportsFailure)
{
    // The plain pointer keeps the concrete type, which OpenFailed is called on, while the
    // reference pointer beside it takes care of the release.
    auto* missing = new cPXLogFileBackEnd(Path(), false, false, true, true);
    cKWRefPtr<cIKWLogBackEnd> holdMissing(missing);
    EXPECT_TRUE(missing->OpenFailed()) << "create off needs an existing file";
    EXPECT_FALSE(missing->WriteText("x", 1));
    EXPECT_FALSE(Exists("game.log"));

    auto* unreachable = new cPXLogFileBackEnd(cPXString(PathOf("no/such/folder/game.log")), true,
                                              false, true, false);
    cKWRefPtr<cIKWLogBackEnd> holdUnreachable(unreachable);
    EXPECT_TRUE(unreachable->OpenFailed());

    WriteFile("game.log", "old\n");
    {
        // This back end does not flush each write, so the text is read only after the scope has
        // released it.
        cKWRefPtr<cIKWLogBackEnd> appending(new cPXLogFileBackEnd(Path(), true, true, false, true));
        EXPECT_TRUE(appending->WriteText("more\n", 5));
    }
    EXPECT_EQ(ReadFile("game.log"), "old\nmore\n");
    {
        // With append off the old text goes, even though create is off too. The fourth argument
        // makes each write reach the file, which is why it can be read while the back end is still
        // open.
        cKWRefPtr<cIKWLogBackEnd> fresh(new cPXLogFileBackEnd(Path(), false, false, true, false));
        EXPECT_TRUE(fresh->WriteText("new\n", 4));
        EXPECT_EQ(ReadFile("game.log"), "new\n") << "each write reaches the file at once";
    }
}

TEST_F(LogFileTest, BufferedTextWaitsForAFlush)
{
    cKWRefPtr<cIKWLogBackEnd> buffered(new cPXLogFileBackEnd(Path(), true, true, false, false));
    EXPECT_TRUE(buffered->WriteText("later\n", 6));
    // The empty text shows two things: the file does not hold the write yet, and only the Flush
    // below brings it there.
    EXPECT_EQ(ReadFile("game.log"), "");
    EXPECT_TRUE(buffered->Flush());
    EXPECT_EQ(ReadFile("game.log"), "later\n");
}
