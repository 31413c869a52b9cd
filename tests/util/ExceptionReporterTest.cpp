/*
 * Crashes a forked child on purpose and lets the surviving parent examine what the child left
 * behind. The child sends its standard error to a file, sets up the reporter and then runs the
 * crash function it was given. The parent learns the signal from CrashChild and afterwards reads
 * the report folder and the captured output. Tests that need no crash call the reporter, or the
 * memory report, directly in the test process.
 */
#include "util/ExceptionReporter.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// The pointer itself is volatile, so the compiler must load it at run time and cannot assume it is
// null and drop or rewrite the store.
int* volatile sNowhere = nullptr;

// Inlining is off so that the crash happens in a function of its own, and the undefined behaviour
// sanitizer is kept out so that the store raises a real SIGSEGV instead of a sanitizer message.
__attribute__((noinline, no_sanitize("undefined"))) void _DereferenceNull()
{
    *sNowhere = 1;
}

class ExceptionReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "reportsXXXXXX";
        // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + mFolder + "' '" + StdErrPath() + "'").c_str());
    }

    // Runs the crash in a child that installed the reporter, with the notification when given
    // and its standard error in StdErr(); answers the signal it died of.
    int CrashChild(void (*crash)(), ExceptionReporter::tNotification notification = nullptr,
                   const std::string& folder = {})
    {
        const pid_t child = fork();
        if (child == 0)
        {
            // The file is truncated on opening, so StdErr() shows the latest child only. The
            // redirection comes before the reporter is set up, so that everything it prints lands
            // in the file.
            const int errors = open(StdErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errors, 2);
            ExceptionReporter reporter;
            reporter.SetReportFolder(cPXString((folder.empty() ? mFolder : folder).c_str()));
            // The exit codes 4, 2 and 3 mark a failed registration, a failed installation and a
            // crash function that returned. With _exit the child neither flushes output buffers
            // copied from the parent nor runs its exit handlers.
            if (notification && !reporter.AddNotificationTarget(notification, nullptr))
                _exit(4);
            if (!reporter.InstallHandling())
                _exit(2);
            crash();
            _exit(3);
        }
        int status = 0;
        // Any child that did not die of a signal gives 0, which is no signal's number, so a test
        // comparing against SIGSEGV or SIGABRT fails.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
            return 0;
        return WTERMSIG(status);
    }

    // The file lies beside the report folder, not in it, so Files() counts only what the reporter
    // wrote.
    std::string StdErrPath() const { return mFolder + ".stderr"; }
    std::string StdErr() const
    {
        std::ifstream in(StdErrPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> Files(const std::string& folder = {}) const
    {
        std::vector<std::string> names;
        DIR* dir = opendir((folder.empty() ? mFolder : folder).c_str());
        // A folder that cannot be opened ends the loop at once and gives an empty list. Skipping
        // names with a leading dot also skips "." and "..".
        while (const dirent* entry = dir ? readdir(dir) : nullptr)
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        if (dir)
            closedir(dir);
        return names;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(mFolder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool EndsWith(const std::string& text, const char* suffix)
    {
        const size_t n = std::strlen(suffix);
        // The length is compared first because text.size() - n would wrap around for a text
        // shorter than the suffix.
        return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
    }

    std::string mFolder;
};

// Reads four bytes with the lowest first, starting from the highest: the bytes 32, 0, 0, 0 give
// 32. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into the
// upper bits. The caller makes sure that at + 3 is inside the string.
Uint32 _Le32(const std::string& bytes, size_t at)
{
    Uint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Notifications of the crash, run in the crashing child: one names the report on standard
// error, one crashes itself.
void _NameTheReport(const char* reportPath, void*)
{
    // dprintf writes straight to the descriptor, so no buffered text is lost when the process dies
    // of the signal moments later.
    dprintf(2, "notified of \"%s\"\n", reportPath);
}

void _CrashWhileNotified(const char*, void*)
{
    _DereferenceNull();
}

// A notification stuck on a lock the crashed code holds.
void _HangWhileNotified(const char*, void*)
{
    // pause returns after a handled signal, so only the loop makes this hang for good.
    for (;;)
        pause();
}

} // namespace

TEST_F(ExceptionReporterTest, AMissingFolderIsMadeAndTheReportIsNamedAndNotified)
{
    const std::string folder = mFolder + "/Exception Reports";
    ASSERT_EQ(CrashChild(_DereferenceNull, _NameTheReport, folder), SIGSEGV);
    const std::vector<std::string> files = Files(folder);
    std::string text;
    // The folder also holds the dump, so the text report is picked by its extension.
    for (const std::string& name : files)
        if (EndsWith(name, ".txt"))
            text = folder + "/" + name;
    ASSERT_FALSE(text.empty()) << "the report folder was made and holds the report";
    const std::string errors = StdErr();
    EXPECT_NE(errors.find("Exception report written to \"" + text + "\""), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("notified of \"" + text + "\""), std::string::npos) << errors;
}

TEST_F(ExceptionReporterTest, ACrashInsideTheReporterEndsTheProcessWithALine)
{
    // The second fault happens while the first is being handled, and the child must still end with
    // SIGSEGV instead of looping or hanging.
    ASSERT_EQ(CrashChild(_DereferenceNull, _CrashWhileNotified), SIGSEGV);
    EXPECT_EQ(Files().size(), 2u) << "the report was written before the notification";
    EXPECT_NE(StdErr().find("Error: The crash reporter failed while reporting (signal 11)"),
              std::string::npos)
        << StdErr();
}

TEST_F(ExceptionReporterTest, AHungNotificationIsCutShortAndTheCrashStillEndsTheProcess)
{
    // CrashChild waits without a time limit, so this returns only if the reporter itself breaks
    // off the notification.
    ASSERT_EQ(CrashChild(_DereferenceNull, _HangWhileNotified), SIGSEGV);
    EXPECT_EQ(Files().size(), 2u) << "the report was written before the notification";
}

TEST_F(ExceptionReporterTest, NullDereferenceWritesAReportAndADump)
{
    // This reporter lives in the parent and is never installed. It shares only the folder with the
    // child's reporter, so HasReports must find the files on disk.
    ExceptionReporter reporter;
    reporter.SetReportFolder(cPXString(mFolder.c_str()));
    EXPECT_FALSE(reporter.HasReports());

    ASSERT_EQ(CrashChild(_DereferenceNull), SIGSEGV);

    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    std::string text, dump;
    for (const std::string& name : files)
    {
        EXPECT_EQ(name.rfind("Exception Report ", 0), 0u) << name;
        if (EndsWith(name, ".txt"))
            text = Read(name);
        else if (EndsWith(name, ".mdmp"))
            dump = Read(name);
    }
    EXPECT_NE(text.find("Signal: 11 SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("Fault address: 0x0000000000000000"), std::string::npos) << text;
    // rip is the x86-64 instruction pointer, so this expectation holds only on that processor
    // family.
    EXPECT_NE(text.find("Registers:\n  rip = 0x"), std::string::npos) << text;
    const size_t trace = text.find("Stack trace:\n");
    ASSERT_NE(trace, std::string::npos) << text;
    // backtrace_symbols_fd writes one "module(symbol+offset)[address]" line per frame.
    EXPECT_NE(text.find("test_util", trace), std::string::npos) << text;
    EXPECT_NE(text.find(")[0x", trace), std::string::npos) << text;

    // The checks below read fixed offsets up to byte 31 and the last eight bytes, so a short dump
    // has to stop the test here.
    ASSERT_GE(dump.size(), 48u);
    EXPECT_EQ(dump.compare(0, 8, "VHCRASH1"), 0);
    EXPECT_EQ(_Le32(dump, 8), 1u);
    EXPECT_EQ(_Le32(dump, 12), 32u);
    EXPECT_EQ(_Le32(dump, 16), static_cast<Uint32>(SIGSEGV));
    // The two words combined with OR are 0 only if both are 0.
    EXPECT_EQ(_Le32(dump, 24) | _Le32(dump, 28), 0u);
    // The comparison string is built with a count because a literal of zero bytes would end at its
    // first one.
    EXPECT_EQ(dump.compare(dump.size() - 8, 8, std::string(8, '\0')), 0);

    EXPECT_TRUE(reporter.HasReports());
}

TEST_F(ExceptionReporterTest, AbortIsReportedToo)
{
    // A lambda without captures converts to the plain function pointer that CrashChild takes.
    ASSERT_EQ(CrashChild([] { std::abort(); }), SIGABRT);
    bool found = false;
    for (const std::string& name : Files())
        if (EndsWith(name, ".txt"))
            found = Read(name).find("Signal: 6 SIGABRT") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(ExceptionReporterTest, FolderGetsATrailingSeparator)
{
    ExceptionReporter reporter;
    // Backslashes become slashes and one slash is appended, while a path that already ends in one
    // stays as it is.
    reporter.SetReportFolder(cPXString("C:\\Games\\Reports"));
    EXPECT_STREQ(reporter.GetReportFolder().c_str(), "C:/Games/Reports/");
    reporter.SetReportFolder(cPXString("/tmp/reports/"));
    EXPECT_STREQ(reporter.GetReportFolder().c_str(), "/tmp/reports/");
}

TEST_F(ExceptionReporterTest, EarlierDumpsCountAsReports)
{
    ExceptionReporter reporter;
    reporter.SetReportFolder(cPXString(mFolder.c_str()));
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // HasReports looks. A .txt file with a foreign name does not count, whereas a .mdmp file does
    // even under the name old.
    std::ofstream(mFolder + "/notes.txt") << "not a report";
    EXPECT_FALSE(reporter.HasReports());
    std::ofstream(mFolder + "/old.mdmp") << "dump";
    EXPECT_TRUE(reporter.HasReports());
}

TEST(MemoryReport, NamesTheFiguresAndFitsTheBuffer)
{
    // A null buffer of size 0 only asks for the length, which excludes the terminating zero; hence
    // the buffer of length + 1 below.
    const Uint32 length = __export__GetMemoryReport(nullptr, 0);
    ASSERT_GT(length, 0u);
    std::vector<char> full(length + 1);
    EXPECT_EQ(__export__GetMemoryReport(full.data(), length + 1), length);
    EXPECT_NE(std::string(full.data()).find("Working set: "), std::string::npos);
    char small[8];
    // A buffer that is too small still gets the full length as the answer. Eight bytes take seven
    // characters and the terminating zero.
    EXPECT_EQ(__export__GetMemoryReport(small, sizeof small), length);
    EXPECT_EQ(std::strlen(small), 7u);
}
