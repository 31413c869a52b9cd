#pragma once

#include <string>
#include <unordered_map>

// Kinds of change a folder watch reports, numbered as the file watcher's change mask numbers
// them.
constexpr unsigned kPXWatchFileNames = 0x01;   // a file created, deleted or renamed
constexpr unsigned kPXWatchFolderNames = 0x02; // the same for a folder
constexpr unsigned kPXWatchAttributes = 0x04;
constexpr unsigned kPXWatchSize = 0x08;
constexpr unsigned kPXWatchLastWrite = 0x10;
constexpr unsigned kPXWatchLastAccess = 0x20;
constexpr unsigned kPXWatchCreation = 0x40;
constexpr unsigned kPXWatchSecurity = 0x100;

// Change notifications for a folder, and its sub-folders when asked (also those made later),
// over inotify. One thread waits; any thread may interrupt the wait, which then stays
// interrupted until the watch is opened again.
class cPXPlatformFolderWatch
{
public:
    enum class eWait
    {
        Changed,
        Interrupted,
        Failed
    };

    cPXPlatformFolderWatch();
    ~cPXPlatformFolderWatch();
    cPXPlatformFolderWatch(const cPXPlatformFolderWatch&) = delete;
    cPXPlatformFolderWatch& operator=(const cPXPlatformFolderWatch&) = delete;

    // The folder in the system's form; false when it cannot be watched.
    bool Open(const char* folder, unsigned changeMask, bool subFolders);
    void Close();

    // Blocks until changes of the kinds asked for; changes receives every kind seen in one batch.
    eWait Wait(unsigned& changes);
    void Interrupt();

private:
    unsigned _AddChildren(const std::string& folder);
    bool _AddFolder(const std::string& folder);

    int mNotify = -1;
    int mInterrupt = -1;
    unsigned mMask = 0;
    bool mbSubFolders = false;
    // The folder of each watch, so that new sub-folders can be found by path.
    std::unordered_map<int, std::string> mFolders;
};
