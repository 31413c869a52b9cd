/*
 * Checks how converter programs are found and run, using small shell scripts that the fixture
 * writes into a temporary folder. The fixture saves PATH before each test and puts it back
 * afterwards, because the tests point it at the scripts' folders. One test covers which file a
 * name resolves to, the other what a run does with arguments, output files and the exit status.
 */
#include "platform/PXPlatformConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class ConverterProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the removal clears what an earlier process
        // with the same id may have left.
        folder = fs::temp_directory_path() / ("vh_converter_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "other");
        // Copied into a string, because a later setenv can invalidate the pointer that getenv
        // gave.
        const char* path = std::getenv("PATH");
        pathBefore = path ? path : "";
    }
    void TearDown() override
    {
        setenv("PATH", pathBefore.c_str(), 1);
        fs::remove_all(folder);
    }
    // A program of the shell's own making, so the test needs no converter of its own.
    void Script(const fs::path& path, const std::string& body, bool executable = true)
    {
        // The unnamed stream closes at the end of this statement. The script has to be closed
        // before it runs, since Linux refuses to execute a file that is open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), executable ? 0755 : 0644);
    }
    std::string Read(const fs::path& path)
    {
        // A file that cannot be opened reads as an empty string, so missing output shows as a
        // mismatch in the comparison.
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    std::string pathBefore;
};

TEST_F(ConverterProcess, ProgramsAreFoundOnPathWithoutAnExtension)
{
    // Both folders hold an executable jp2dec, so the answer shows that the earlier PATH entry
    // wins.
    Script(folder / "bin" / "jp2dec", "exit 0");
    Script(folder / "other" / "jp2dec", "exit 0");
    Script(folder / "other" / "jp2enc", "exit 0", false);
    Script(folder / "other" / "jp2enc.exe", "exit 0");
    setenv("PATH", ((folder / "bin").string() + ":" + (folder / "other").string()).c_str(), 1);
    EXPECT_EQ(PXPlatformFindProgram("jp2dec"), (folder / "bin" / "jp2dec").string());
    // Not executable, or only with the other platform's extension: not found.
    EXPECT_EQ(PXPlatformFindProgram("jp2enc"), "");
    EXPECT_EQ(PXPlatformFindProgram("bin/jp2dec"), "");
    EXPECT_EQ(PXPlatformFindProgram(""), "");
    EXPECT_EQ(PXPlatformFindProgram(nullptr), "");
}

TEST_F(ConverterProcess, OutputsGoIntoTheirFilesAndArgumentsStayWhole)
{
    const fs::path program = folder / "bin" / "show";
    // Each argument goes in brackets on a line of its own, so one that was split, joined or
    // dropped would show.
    Script(program, "for a in \"$@\"; do echo \"[$a]\"; done\necho problem >&2\nexit 3");
    // If a shell read this text, the quotes would vanish or a file named ran would appear, which
    // the checks below look for in the current folder and the test's own.
    const std::string tricky = "a \"b\" $(touch ran) `touch ran`; touch ran";
    int status = 0;
    ASSERT_TRUE(PXPlatformRunConverter(program.string(), {"--input", tricky, ""},
                                       (folder / "out.lst").string(), (folder / "out.err").string(),
                                       &status));
    EXPECT_EQ(Read(folder / "out.lst"), "[--input]\n[" + tricky + "]\n[]\n");
    EXPECT_EQ(Read(folder / "out.err"), "problem\n");
    EXPECT_EQ(status, 3) << "the program's exit status, for a caller that judges it";
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_FALSE(fs::exists(folder / "ran"));
    // One a signal ended has exited all the same, as a shell would tell it.
    Script(folder / "bin" / "killed", "kill -9 $$");
    ASSERT_TRUE(PXPlatformRunConverter((folder / "bin" / "killed").string(), {},
                                       (folder / "k.lst").string(), (folder / "k.err").string(),
                                       &status));
    // The signal is 9, so the status is 137, and the run itself still answers true.
    EXPECT_EQ(status, 128 + 9);
    // A program that is not there runs nothing.
    setenv("PATH", (folder / "other").c_str(), 1);
    // The status pointer is left out, as a caller that does not judge the exit code may do.
    EXPECT_FALSE(PXPlatformRunConverter("show", {}, (folder / "x.lst").string(),
                                        (folder / "x.err").string()));
}

} // namespace
