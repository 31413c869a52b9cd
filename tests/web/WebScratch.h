/*
 * Gives a test a folder on disk that is emptied at the start and deleted at the end, with helpers
 * for whole-file reads and writes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A fresh folder of the test's own, removed with the object.
class cWebScratchFolder
{
public:
    explicit cWebScratchFolder(const std::string& name)
        : mRoot(std::filesystem::path(VH_TEST_BINARY_DIR) /
                ("scratch_" + name + "_" + std::to_string(::getpid())))
    {
        // Clears what a killed run with the same name and process id may have left behind.
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
    }
    ~cWebScratchFolder() { std::filesystem::remove_all(mRoot); }
    cWebScratchFolder(const cWebScratchFolder&) = delete;
    cWebScratchFolder& operator=(const cWebScratchFolder&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    // A path inside, with a trailing separator for folders.
    std::string Path(const std::string& name) const { return (mRoot / name).string(); }
    // The name must be relative, since joining an absolute path would discard mRoot.
    std::string Folder(const std::string& name) const { return (mRoot / name).string() + "/"; }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Stream-buffer iterators keep whitespace, and a file that can't be opened reads as empty.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path mRoot;
};
