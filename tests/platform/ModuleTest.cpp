/*
 * Checks the module layer: listing the shared objects in a folder, opening them and finding
 * symbols. The folder tests use files written into a fresh folder for each test, and the symbol
 * test asks the running program itself, so no library has to be built for them.
 */
#include "platform/PXModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class ModuleFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::path(testing::TempDir()) /
                  ("pxmodule_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const fs::path path = mFolder / name;
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path mFolder;
};

} // namespace

TEST_F(ModuleFolder, ListsOnlySharedObjectFilesSortedByName)
{
    // Written out of order, so a listing in order of creation would not pass.
    Write("b.so", "x");
    Write("a.so", "x");
    Write("notes.txt", "x");
    // A bare extension, a versioned name and, below, a folder with a fitting name are all left
    // out, which leaves two entries.
    Write(".so", "x");
    Write("c.so.1", "x");
    fs::create_directories(mFolder / "d.so");

    const auto paths = PXModuleListFolder(mFolder.c_str());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], (mFolder / "a.so").string());
    EXPECT_EQ(paths[1], (mFolder / "b.so").string());
}

TEST_F(ModuleFolder, MissingFolderListsNothing)
{
    EXPECT_TRUE(PXModuleListFolder((mFolder / "absent").c_str()).empty());
    EXPECT_TRUE(PXModuleListFolder(nullptr).empty());
}

TEST_F(ModuleFolder, FilesThatAreNotModulesFailWithAReason)
{
    // One file exists but has the wrong content, the other does not exist; both have to give null
    // and a message.
    const std::string cases[] = {Write("text.so", "not a shared object"),
                                 (mFolder / "absent.so").string()};
    for (const std::string& path : cases)
    {
        std::string error;
        EXPECT_EQ(PXModuleOpen(path.c_str(), error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

TEST(Module, ProgramModuleFindsExportedSymbols)
{
    PXModuleHandle program = PXModuleProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, PXModuleProgram());
    // With a shared C library, malloc is not the program's own, so the lookup has to reach the
    // libraries loaded with it.
    EXPECT_NE(PXModuleSymbol(program, "malloc"), nullptr);
    EXPECT_EQ(PXModuleSymbol(program, "NoSuchSymbolAnywhere_1234"), nullptr);
    // On glibc, dlsym takes a null handle as the default search and would find malloc, so the
    // layer itself has to refuse null.
    EXPECT_EQ(PXModuleSymbol(nullptr, "malloc"), nullptr);
}
