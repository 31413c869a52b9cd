/*
 * Turns inotify events on a folder, and on its sub-folders if asked, into a mask of change kinds.
 * Open creates the inotify descriptor and an eventfd, then registers the folders. Wait polls both
 * descriptors, drains the queued events and gathers their kinds until one that was asked for turns
 * up. A map from watch number to path lets a new sub-folder be joined to its parent's path and
 * watched in turn. Interrupt writes to the eventfd, which is not read back, so the signal holds
 * until Close.
 */
#include "platform/PXPlatformFolderWatch.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The inotify events that make up each kind of change.
struct sKind
{
    unsigned kind;
    std::uint32_t events;
    // Whether the kind is about entries that are folders (true), plain files (false) or both.
    int folders;
};
// Rows share events, so one event can report several kinds: a new folder raises IN_CREATE with
// IN_ISDIR, which matches the folder-name and creation rows but not the file-name row.
const sKind kKinds[] = {
    {kPXWatchFileNames, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO, 0},
    {kPXWatchFolderNames, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO, 1},
    {kPXWatchAttributes, IN_ATTRIB, -1},
    {kPXWatchSize, IN_MODIFY, -1},
    {kPXWatchLastWrite, IN_MODIFY | IN_CLOSE_WRITE, -1},
    {kPXWatchLastAccess, IN_ACCESS, -1},
    {kPXWatchCreation, IN_CREATE | IN_MOVED_TO, -1},
    {kPXWatchSecurity, IN_ATTRIB, -1},
};

std::uint32_t _EventsOf(unsigned mask, bool subFolders)
{
    // With sub-folders, creations and moves must arrive even when the caller did not ask for them,
    // because they reveal new folders to watch; _KindsOf keeps them out of the reported changes.
    std::uint32_t events = subFolders ? IN_CREATE | IN_MOVED_TO : 0;
    for (const sKind& kind : kKinds)
        if (mask & kind.kind)
            events |= kind.events;
    return events;
}

unsigned _KindsOf(const inotify_event& event, unsigned mask)
{
    const bool folder = (event.mask & IN_ISDIR) != 0;
    unsigned kinds = 0;
    for (const sKind& kind : kKinds)
        if ((mask & kind.kind) && (event.mask & kind.events) &&
            (kind.folders < 0 || kind.folders == (folder ? 1 : 0)))
            kinds |= kind.kind;
    return kinds;
}

} // namespace

cPXPlatformFolderWatch::cPXPlatformFolderWatch() = default;

cPXPlatformFolderWatch::~cPXPlatformFolderWatch()
{
    Close();
}

bool cPXPlatformFolderWatch::Open(const char* folder, unsigned changeMask, bool subFolders)
{
    // Reopening drops the old descriptors and folder map, and with them any earlier interrupt.
    Close();
    mNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mInterrupt = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The mask and the flag must be set before _AddFolder runs, as it derives its inotify events
    // from them.
    mMask = changeMask;
    mbSubFolders = subFolders;
    if (mNotify < 0 || mInterrupt < 0 || !folder || !_AddFolder(folder))
    {
        Close();
        return false;
    }
    // The kinds found are ignored here: entries that exist at opening are not changes.
    if (subFolders)
        _AddChildren(folder);
    return true;
}

void cPXPlatformFolderWatch::Close()
{
    if (mNotify >= 0)
        close(mNotify);
    if (mInterrupt >= 0)
        close(mInterrupt);
    mNotify = -1;
    mInterrupt = -1;
    mFolders.clear();
}

cPXPlatformFolderWatch::eWait cPXPlatformFolderWatch::Wait(unsigned& changes)
{
    changes = 0;
    if (mNotify < 0)
        return eWait::Failed;
    // Aligned because event headers are read in place. It must hold at least one event with the
    // longest file name, or read would fail.
    alignas(inotify_event) char buffer[8192];
    for (;;)
    {
        pollfd waits[2] = {{mNotify, POLLIN, 0}, {mInterrupt, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return eWait::Failed;
        }
        // Tested before the events, so that a steady stream of changes cannot hold off an
        // interrupt.
        if (waits[1].revents != 0)
            return eWait::Interrupted;
        if ((waits[0].revents & POLLIN) == 0)
            return eWait::Failed;
        // Everything that is waiting now belongs to one batch.
        for (;;)
        {
            // The descriptor does not block, so an emptied queue ends this loop with an error
            // return instead of stalling it.
            const ssize_t length = read(mNotify, buffer, sizeof(buffer));
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: len counts the name and its padding after the 16-byte
                // header, so a len of 16 puts the next record 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_IGNORED)
                {
                    // The kernel has dropped this watch, for instance because its folder was
                    // deleted, so its number no longer stands for a path.
                    mFolders.erase(event->wd);
                    continue;
                }
                if (event->mask & IN_Q_OVERFLOW)
                {
                    // Events were lost: report every kind asked for.
                    changes |= mMask;
                    continue;
                }
                if (mbSubFolders && (event->mask & IN_ISDIR) &&
                    (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0)
                {
                    const auto parent = mFolders.find(event->wd);
                    if (parent != mFolders.end())
                    {
                        const std::string child = parent->second + "/" + event->name;
                        // What came into the folder before its watch did is reported here.
                        if (_AddFolder(child))
                            changes |= _AddChildren(child) & mMask;
                    }
                }
                changes |= _KindsOf(*event, mMask);
            }
        }
        // A batch may hold nothing the caller asked for, such as a folder creation that only
        // extended the watch; the wait then goes on.
        if (changes != 0)
            return eWait::Changed;
    }
}

void cPXPlatformFolderWatch::Interrupt()
{
    if (mInterrupt >= 0)
    {
        const std::uint64_t one = 1;
        // The counter only grows: a full one is as interrupted as it gets.
        [[maybe_unused]] const ssize_t written = write(mInterrupt, &one, sizeof(one));
    }
}

bool cPXPlatformFolderWatch::_AddFolder(const std::string& folder)
{
    // A folder that is already watched gets the same number back, so adding it twice only rewrites
    // its path. IN_ONLYDIR refuses anything that is not a folder.
    const int watch =
        inotify_add_watch(mNotify, folder.c_str(), _EventsOf(mMask, mbSubFolders) | IN_ONLYDIR);
    if (watch < 0)
        return false;
    mFolders[watch] = folder;
    return true;
}

// Watches every folder below folder; links to folders are not followed. Answers the kinds of
// entry found: file names and folder names.
unsigned cPXPlatformFolderWatch::_AddChildren(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return 0;
    unsigned found = 0;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave the type unknown, and only then is the entry examined itself. A
        // link is not a folder in either case and counts as a file name.
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat status
            {
            };
            isFolder = fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(status.st_mode);
        }
        found |= isFolder ? kPXWatchFolderNames | kPXWatchCreation
                          : kPXWatchFileNames | kPXWatchCreation;
        const std::string child = folder + "/" + name;
        // The watch is set before the child is listed, so an entry made in between is seen at
        // least once, perhaps twice.
        if (isFolder && _AddFolder(child))
            found |= _AddChildren(child);
    }
    closedir(listing);
    return found;
}
