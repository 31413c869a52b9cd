/*
 * Runs the log service inside a real framework and compares the text that lands in log files and
 * on standard error. The fixture registers the service but leaves Init to each test, because
 * global log calls reach the service only between Init and Shutdown. Direct calls on the service,
 * such as adding a log or writing, work without Init. Short texts let one string comparison check
 * both which entries arrived and their order.
 */
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLogService.h"
#include "tests/util/StdErrCapture.h"
#include "tests/util/TestFolder.h"
#include "util/cPXLogFileBackEnd.h"

#include <gtest/gtest.h>

namespace
{

// Capitals go through the per-level calls and small letters through KWLogMessage with a null
// channel. Only "I" tells the outputs apart: standard error shows "EeWw", while the file log shows
// "EeWwI".
void _WriteEveryKind()
{
    KWLogError("E");
    KWLogMessage(nullptr, kKWLogLevelErrorsPlus, "e");
    KWLogWarning("W");
    KWLogMessage(nullptr, kKWLogLevelWarningsPlus, "w");
    KWLogInfo("I");
}

class LogServiceTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        KWSetFrameWork(&mFrameWork);
        mpService = new cKWLogService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService));
    }
    // Shutdown may run twice here, since a test can have stopped the framework itself.
    void TearDown() override
    {
        mFrameWork.Shutdown();
        cTestFolder::TearDown();
    }

    cIKWLogService* Service() const
    {
        return KWGetCachedService<cIKWLogService, kKWLogSysServiceID, kKWLogServiceIID>();
    }
    // A refused add is recorded as a failure but does not end the test, so the caller gets
    // whatever reference the service left in log.
    cKWRefPtr<cIKWLog> AddFileLog(const char* name, const char* file)
    {
        cKWRefPtr<cIKWLog> log;
        EXPECT_TRUE(Service()->AddBackEnd(
            cPXString(name),
            new cPXLogFileBackEnd(cPXString(PathOf(file)), true, false, true, false), 0,
            log.AsOutParam()));
        return log;
    }

    cKWFrameWork mFrameWork;
    cKWLogService* mpService = nullptr;
};

} // namespace

TEST_F(LogServiceTest, DiagnosticsReachTheServiceOnlyWhileItRuns)
{
    cKWRefPtr<cIKWLog> log = AddFileLog("all", "game.log");
    {
        cStdErrCapture capture;
        _WriteEveryKind();
        EXPECT_EQ(capture.Text(), "EeWw") << "before start-up standard error takes them";
    }
    // The log exists but the service is not running yet. These entries are not kept for later
    // either: after Init the file holds a single "EeWwI".
    EXPECT_EQ(ReadFile("game.log"), "");

    ASSERT_TRUE(mFrameWork.Init(nullptr));
    {
        cStdErrCapture capture;
        _WriteEveryKind();
        EXPECT_EQ(capture.Text(), "EeWw") << "the service's own standard-error log";
    }
    EXPECT_EQ(ReadFile("game.log"), "EeWwI");

    mFrameWork.Shutdown();
    cStdErrCapture capture;
    KWLogError("after\n");
    EXPECT_EQ(capture.Text(), "after\n");
    EXPECT_EQ(ReadFile("game.log"), "EeWwI");
}

TEST_F(LogServiceTest, EachLogFiltersItsChannelsOnItsOwn)
{
    ASSERT_TRUE(mFrameWork.Init(nullptr));
    cKWRefPtr<cIKWLog> stdErr;
    ASSERT_TRUE(Service()->GetLog(cPXString("STDERR"), stdErr.AsOutParam()));
    // Silences the service's own log, so that the capture at the end can be expected to stay
    // empty.
    stdErr->SetChannelFilter(nullptr, kKWLogLevelNone);

    cKWRefPtr<cIKWLog> audio = AddFileLog("audio", "audio.log");
    // The null channel sets the level for channels without a filter of their own; the "Audio"
    // filter then opens that one channel.
    audio->SetChannelFilter(nullptr, kKWLogLevelNone);
    audio->SetChannelFilter("Audio", kKWLogLevelWarnings);
    cKWRefPtr<cIKWLog> general = AddFileLog("general", "general.log");
    general->SetChannelFilter(nullptr, kKWLogLevelErrors);

    cStdErrCapture capture;
    // Channel names match without regard to case, so "audio" passes the "Audio" filter, while the
    // info entry after it is above the warnings level and is dropped.
    KWLogMessage("audio", kKWLogLevelWarnings, "a-warning ");
    KWLogMessage("Audio", kKWLogLevelInfoPlus, "a-info ");
    KWLogError("g-error ");
    KWLogWarning("g-warning ");
    EXPECT_EQ(ReadFile("audio.log"), "a-warning ");
    EXPECT_EQ(ReadFile("general.log"), "g-error ");
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(LogServiceTest, AddingUnderAKnownNameReplacesThatLog)
{
    cKWRefPtr<cIKWLog> first = AddFileLog("Main", "first.log");
    cKWRefPtr<cIKWLog> second = AddFileLog("main", "second.log");
    cKWRefPtr<cIKWLog> found;
    ASSERT_TRUE(Service()->GetLog(cPXString("MAIN"), found.AsOutParam()));
    EXPECT_EQ(found.get(), second.get());
    // A failed lookup also clears the out parameter, which still held the second log.
    EXPECT_FALSE(Service()->GetLog(cPXString("other"), found.AsOutParam()));
    EXPECT_EQ(found.get(), nullptr);

    EXPECT_TRUE(Service()->Write("x", kKWLogLevelInfoPlus, "text"));
    EXPECT_EQ(ReadFile("first.log"), "");
    EXPECT_EQ(ReadFile("second.log"), "text");
}

TEST_F(LogServiceTest, RefusesMissingBackEndsNamesAndUnknownOptions)
{
    cKWRefPtr<cIKWLog> log;
    auto* backEnd = new cPXLogFileBackEnd(cPXString(PathOf("x.log")), true, false, true, false);
    // Keeps the back end alive through the refused calls, so the same object can serve the
    // accepted one.
    cKWRefPtr<cIKWLogBackEnd> hold(backEnd);
    EXPECT_FALSE(Service()->AddBackEnd(cPXString("x"), nullptr, 0, log.AsOutParam()));
    EXPECT_FALSE(Service()->AddBackEnd(cPXString(""), backEnd, 0, log.AsOutParam()));
    EXPECT_FALSE(Service()->AddBackEnd(cPXString("x"), backEnd, 1, log.AsOutParam()));
    EXPECT_EQ(log.get(), nullptr);
    EXPECT_TRUE(Service()->AddBackEnd(cPXString("x"), backEnd, 0, nullptr));
}
