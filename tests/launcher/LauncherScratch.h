/*
 * Gives a test its own folder tree and points the process's environment at it, with helpers that
 * take paths relative to its root. It must be constructed before code that asks for the store or
 * the user's folders, and destroying it deletes the tree.
 */
#pragma once

#include "platform/cPXRegistryStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A private folder per test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into it, so the
// settings store and the user's folders are the test's own, and a game folder lies inside it.
class cLauncherScratch
{
public:
    cLauncherScratch()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/vh-launcher-XXXXXX";
        mRoot = mkdtemp(pattern);
        mOldFolder = std::filesystem::current_path();
        for (const char* folder : {"home", "home/Desktop", "home/Documents", "config", "data",
                                   "game", "menu"})
            std::filesystem::create_directories(mRoot + "/" + folder);
        // Links in the path are resolved once the folder exists, so that tests can compare their
        // paths as text with resolved ones and with the current folder.
        mRoot = std::filesystem::canonical(mRoot).string();
        setenv("HOME", (mRoot + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
    }
    ~cLauncherScratch()
    {
        // Tests may have moved into the tree, so the process leaves it before it is deleted.
        std::filesystem::current_path(mOldFolder);
        std::error_code error;
        // With an error code, a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(mRoot, error);
    }

    const std::string& Root() const { return mRoot; }
    std::string Game() const { return mRoot + "/game"; }
    std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }
    cPXRegistryStore Store() const { return cPXRegistryStore(cPXRegistryStore::GetDefaultPath()); }

    void Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file reads as an empty string; where that matters, check Exists too. Binary mode
    // keeps CRLF visible.
    std::string Read(const std::string& relative) const
    {
        std::ifstream file(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        // The status is that of the link itself, so a link whose target is gone still counts as
        // present.
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
    }

private:
    std::string mRoot;
    std::filesystem::path mOldFolder;
};
