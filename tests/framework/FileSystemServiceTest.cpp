/*
 * Tests how the file system service derives the program, data and plug-in folders from where the
 * program sits and from an optional INI file beside it. Most tests build a small game tree in a
 * temporary folder, create a service on it and compare the resulting paths. The INI is read at the
 * first lookup and then kept, so a test has to write it before asking for a folder. The last test
 * reaches the service through its class ID and through the installed framework.
 */
#include "framework/KWSystemServices.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFileSystemService.h"
#include "util/cPXString.h"

#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

namespace
{

class FileSystemServiceTest : public cTestFolder
{
protected:
    // A service whose program sits in <root>/game/bin/.
    cKWRefPtr<cKWFileSystemService> MakeService(const char* iniText)
    {
        MakeFolder("game/bin");
        // A null text writes no file, which is how a test asks for a program without an INI; an
        // empty text would still create one.
        if (iniText)
            WriteFile("game/bin/Kelvor.ini", iniText);
        return cKWRefPtr<cKWFileSystemService>(
            new cKWFileSystemService(cPXString(PathOf("game/bin"))));
    }
    // Both helpers end in a separator, so expected paths are built by plain appending.
    std::string Program() const { return PathOf("game/bin/"); }
    std::string Game() const { return PathOf("game/"); }
};

std::string _Data(cIKWFileSystemService& service)
{
    cPXString out;
    EXPECT_TRUE(service.GetDataDirectory(out));
    return out.str();
}

std::string _PlugIn(cIKWFileSystemService& service)
{
    cPXString out;
    EXPECT_TRUE(service.GetPlugInDirectory(out));
    return out.str();
}

} // namespace

TEST_F(FileSystemServiceTest, FoldersComeFromTheIniBesideTheProgram)
{
    // Expected folders are relative to the program folder unless they start at the root;
    // "@game" stands for the program folder's parent.
    struct sCase
    {
        const char* what;
        const char* ini;
        const char* data;
        const char* plugIn;
    };
    // Without a usable Data value the data folder is the program folder's parent, and without a
    // usable PlugIn value the plug-ins go to Plugins/ below the data folder. Only a whole ".."
    // step is refused: "..x" is an ordinary name and is kept.
    const sCase cases[] = {
        {"no ini", nullptr, "@game", "@game/Plugins/"},
        {"no section", "[Other]\nData = x\n", "@game", "@game/Plugins/"},
        {"relative with backslashes", "[Directories]\nData = Game\\Data\n", "Game/Data/",
         "Game/Data/Plugins/"},
        {"trailing separator kept once", "[Directories]\nData = Game/Data/\n", "Game/Data/",
         "Game/Data/Plugins/"},
        {"from the root", "[Directories]\nData = /srv/v4\\data\n", "/srv/v4/data/",
         "/srv/v4/data/Plugins/"},
        {"names compare without case", "[directories]\ndata = D\nplugin = P\n", "D/", "P/"},
        {"plug-ins of their own", "[Directories]\nData = D\nPlugIn = ..x\\Mods\n", "D/",
         "..x/Mods/"},
        {"empty value", "[Directories]\nData =\n", "@game", "@game/Plugins/"},
        {"a parent step is refused", "[Directories]\nData = ..\\outside\nPlugIn = a/../../b\n",
         "@game", "@game/Plugins/"},
        {"a parent step from the root is refused", "[Directories]\nData = /srv/../etc\n", "@game",
         "@game/Plugins/"},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Clears what the previous case wrote, as a case with a null INI would not overwrite it.
        // On the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(PathOf("game/bin/Kelvor.ini"));
        cKWRefPtr<cKWFileSystemService> service = MakeService(test.ini);
        auto expand = [&](std::string folder)
        {
            // Six characters cover "@game" and its slash, since Game() already ends in one:
            // "@game/Plugins/" gives "Plugins/". A bare "@game" has only five, and without the min
            // substr(6) would throw.
            if (folder.rfind("@game", 0) == 0)
                return Game() + folder.substr(std::min<std::size_t>(folder.size(), 6));
            return folder.front() == '/' ? folder : Program() + folder;
        };
        EXPECT_EQ(_Data(*service), expand(test.data));
        EXPECT_EQ(_PlugIn(*service), expand(test.plugIn));
    }
}

TEST_F(FileSystemServiceTest, EveryFolderEndsWithASeparatorAndMediaAreTheHardDisk)
{
    WriteFile("game/bin/Kelvor.ini", "[Directories]\nData = Game\n");
    // The program folder given without its separator.
    cKWRefPtr<cKWFileSystemService> service(
        new cKWFileSystemService(cPXString(PathOf("game\\bin"))));
    cPXString program;
    ASSERT_TRUE(service->GetProgramDirectory(program));
    EXPECT_EQ(program.str(), Program());
    cPXString media;
    ASSERT_TRUE(service->GetMediaProgramDirectory(media));
    EXPECT_EQ(media.str(), Program());
    // The media folders are the installed ones: the same program folder and the data folder named
    // in the INI.
    ASSERT_TRUE(service->GetMediaDataDirectory(media));
    EXPECT_EQ(media.str(), Program() + "Game/");
}

TEST_F(FileSystemServiceTest, FoldersAreReadOnceAndKept)
{
    cKWRefPtr<cKWFileSystemService> service = MakeService("[Directories]\nData = First\n");
    EXPECT_EQ(_Data(*service), Program() + "First/");
    // Rewritten after the first lookup, so a service that read the file again would answer
    // Second/.
    WriteFile("game/bin/Kelvor.ini", "[Directories]\nData = Second\n");
    EXPECT_EQ(_Data(*service), Program() + "First/");
}

TEST_F(FileSystemServiceTest, AnIniThatIsNoIniTextIsReportedOnce)
{
    const struct
    {
        const char* what;
        // A std::string with an explicit length, because the binary case holds zero bytes that
        // would end a C string. Its literal is split after \x7f, since the E that follows is a hex
        // digit and would be drawn into the escape.
        std::string ini;
        bool reported;
        const char* data;
    } cases[] = {
        {"sound", "[Directories]\nData = D\n", false, "D/"},
        {"a stray line", "[Directories]\nData = D\nData D2\n", true, "D/"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cKWRefPtr<cKWFileSystemService> service = MakeService(c.ini.c_str());
        // MakeService takes a C string and so cuts the binary text at its first zero byte. Writing
        // the file again before the first lookup puts all ten bytes in place.
        WriteFile("game/bin/Kelvor.ini", c.ini);
        // Capturing starts after the service is built, so the warning has to come from the
        // lookups. Three follow, to show that only one of them reports.
        testing::internal::CaptureStderr();
        const std::string data = _Data(*service);
        _PlugIn(*service);
        _Data(*service);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string warning = "\"" + Program() + "Kelvor.ini\" cannot be read as an INI file";
        const size_t at = errors.find(warning);
        EXPECT_EQ(at != std::string::npos, c.reported) << errors;
        // Searching again from just behind the first hit finds a repeated warning.
        if (at != std::string::npos)
            EXPECT_EQ(errors.find(warning, at + 1), std::string::npos) << "said once: " << errors;
        // What could be read of it still counts; nothing of a binary file does.
        EXPECT_EQ(data, c.data ? Program() + c.data : Game());
    }
}

TEST(FileSystemServiceRoot, AProgramAtTheRootIsItsOwnDataFolder)
{
    cKWRefPtr<cKWFileSystemService> service(new cKWFileSystemService(cPXString("/")));
    // The root has no parent to serve as data folder, so the program folder takes its place.
    EXPECT_EQ(_Data(*service), "/");
    EXPECT_EQ(_PlugIn(*service), "/Plugins/");
}

TEST(FileSystemServiceRoot, TheRunningProgramsFolderByDefault)
{
    cKWRefPtr<cKWFileSystemService> service(new cKWFileSystemService());
    cPXString program;
    ASSERT_TRUE(service->GetProgramDirectory(program));
    // On Linux this link leads to the running executable, which gives the expected folder
    // independently of the service.
    const std::string expected =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(program.str(), expected);
}

TEST_F(FileSystemServiceTest, IsCreatedByClassIdAndReachedThroughTheFrameWork)
{
    void* out = nullptr;
    ASSERT_TRUE(
        KWGetCOMDirector()->GetClassObject(kKWFileSystemServiceCID, kKWSystemServiceIID, &out));
    cKWRefPtr<cIKWSystemService> created;
    // The cast from void* fits because the object was requested by this very interface ID. Attach
    // takes over the reference that came with it.
    created.Attach(static_cast<cIKWSystemService*>(out));
    EXPECT_EQ(created->GetServiceID(), kKWFileSystemServiceID);

    // The text shows that a failed copy leaves the caller's string untouched.
    cPXString path("unchanged");
    EXPECT_FALSE(KWCopyFileSystemPath4(path)) << "no framework";
    EXPECT_FALSE(KWCopyFileSystemPath7(path));
    EXPECT_EQ(path.str(), "unchanged");

    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(MakeService("[Directories]\nData = Data\n")));
    cKWRefPtr<cIKWFileSystemService> service;
    ASSERT_TRUE(GetFileSystemService(service));
    EXPECT_EQ(KWGetCachedFileSystemService(), service.get());
    // The first helper yields the program folder and the second the data folder, both from the
    // service added above.
    ASSERT_TRUE(KWCopyFileSystemPath4(path));
    EXPECT_EQ(path.str(), Program());
    ASSERT_TRUE(KWCopyFileSystemPath7(path));
    EXPECT_EQ(path.str(), Program() + "Data/");
    // The framework is a local object, so the global pointer must be cleared before it is
    // destroyed.
    KWSetFrameWork(nullptr);
}
