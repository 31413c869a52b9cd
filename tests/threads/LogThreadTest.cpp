/*
 * Four threads log 200 lines each while the test's thread starts and stops the log service 50
 * times. The file and the captured standard error are then read together: each line must parse,
 * and the total must be 800, so none is lost, torn or written twice.
 */
#include "framework/KWLog.h"
#include "framework/cKWLogService.h"
#include "tests/util/StdErrCapture.h"
#include "tests/util/TestFolder.h"
#include "util/cPXLogFileBackEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

using LogThreads = cTestFolder;

// Threads write while the service starts and stops under them: every line lands whole, in the
// file while the service runs and on standard error otherwise.
TEST_F(LogThreads, LinesStayWholeWhileTheServiceComesAndGoes)
{
    cKWRefPtr<cKWLogService> service(new cKWLogService());
    cKWRefPtr<cIKWLog> stdErr;
    ASSERT_TRUE(service->GetLog(cPXString(kKWLogStdErrName), stdErr.AsOutParam()));
    // Silences the service's own standard error log, so that a line logged while the service runs
    // lands in the file alone and is not counted twice.
    stdErr->SetChannelFilter(nullptr, kKWLogLevelNone);
    ASSERT_TRUE(service->AddBackEnd(
        cPXString("all"),
        new cPXLogFileBackEnd(cPXString(PathOf("threads.log")), true, false, true, false), 0,
        nullptr));

    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::string stdErrText;
    {
        cStdErrCapture capture;
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back(
                [&, t]
                {
                    // Holds the writers until all are made, so that their lines overlap with the
                    // starts and stops.
                    while (!go)
                        std::this_thread::yield();
                    for (int i = 0; i < kLines; ++i)
                        KWLogError("Error: writer %d line %d of a diagnostic\n", t, i);
                });
        go = true;
        for (int round = 0; round < 50; ++round)
        {
            service->Init();
            service->Shutdown();
        }
        // Joined before the capture is read, since lines written after the last Shutdown go to
        // standard error.
        for (std::thread& writer : writers)
            writer.join();
        stdErrText = capture.Text();
    }

    int lines = 0;
    for (const std::string& text : {ReadFile("threads.log"), stdErrText})
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            int t = -1;
            int i = -1;
            EXPECT_EQ(std::sscanf(line.c_str(), "Error: writer %d line %d of a diagnostic", &t, &i),
                      2)
                << line;
            ++lines;
        }
    }
    EXPECT_EQ(lines, kThreads * kLines);
}
