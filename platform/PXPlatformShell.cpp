/*
 * Gives the program its desktop services through SDL, environment variables and POSIX calls. The
 * two folder getters share _SpecialFolder, which finds the home folder, looks for the user's
 * setting with _UserDir and otherwise takes a fallback below the home folder. Programs are started
 * through a child that exits at once, and messages fall back to standard error when no box can be
 * shown.
 */
#include "platform/PXPlatformShell.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// A variable that is set but empty counts as unset.
bool _IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool _HasDisplay()
{
    if (!_IsSet("DISPLAY") && !_IsSet("WAYLAND_DISPLAY"))
        return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
}

bool _HomeFolder(std::string& out)
{
    if (const char* home = std::getenv("HOME"); home && *home)
    {
        out = home;
        return true;
    }
    // The password database is asked only when HOME gives nothing. getpwuid_r answers 0 with a
    // null result for a user without an entry, so both are checked.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return false;
    out = found->pw_dir;
    return true;
}

void _AddSlash(std::string& folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
}

bool _IsFolder(const std::string& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The value of 'XDG_<name>_DIR="..."' in user-dirs.dirs: "$HOME/..." or an absolute path.
bool _UserDir(const char* name, const std::string& home, std::string& out)
{
    std::string settings;
    if (_IsSet("XDG_CONFIG_HOME"))
        settings = std::getenv("XDG_CONFIG_HOME");
    else
        settings = home + "/.config";
    std::ifstream file(settings + "/user-dirs.dirs");
    const std::string key = std::string("XDG_") + name + "_DIR=\"";
    bool found = false;
    for (std::string line; std::getline(file, line);)
    {
        // The key must open the line, so commented or indented assignments are passed over.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            continue;
        std::string value = line.substr(key.size(), end - key.size());
        // "$HOME" is five characters long: with the home folder /home/user, "$HOME/Desktop"
        // becomes /home/user/Desktop. Other variables stay unexpanded and fail the leading '/'
        // test below.
        if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0)
            value = home + value.substr(5);
        if (value.empty() || value[0] != '/')
            continue;
        // The last assignment wins, as when the file is sourced.
        out = value;
        found = true;
    }
    return found;
}

bool _SpecialFolder(const char* name, const char* fallback, std::string& out)
{
    std::string home;
    if (!_HomeFolder(home))
        return false;
    std::string folder;
    // An empty fallback, as for the documents, gives the home folder itself.
    if (!_UserDir(name, home, folder))
        folder = home + fallback;
    _AddSlash(folder);
    out = folder;
    return true;
}

} // namespace

int PXPlatformShowMessageBox(const char* caption, const char* text)
{
    if (_HasDisplay() && SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0)
        return 1;
    return std::fprintf(stderr, "%s: %s\n", caption, text) < 0 ? 0 : 1;
}

bool PXPlatformStartProgram(const char* program, const std::vector<std::string>& arguments)
{
    // Built before the fork: the child only spawns and leaves.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The program is started from a short-lived child, so that it is nobody's child to reap
    // and the caller never waits for it.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        pid_t started = 0;
        // The exit code carries the spawn's result to the parent. _exit leaves out the exit
        // handlers and stream buffers copied from the parent, which would otherwise run or be
        // written twice.
        _exit(posix_spawnp(&started, program, nullptr, nullptr, argv.data(), environ) == 0 ? 0 : 1);
    }
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again; any other error counts as a
    // failed start.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PXPlatformIsAppForeground()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr;
}

bool PXPlatformGetDesktopFolder(std::string& out)
{
    return _SpecialFolder("DESKTOP", "/Desktop", out);
}

bool PXPlatformGetDocumentsFolder(std::string& out)
{
    return _SpecialFolder("DOCUMENTS", "", out);
}

std::string PXPlatformGetFontsFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // With the default list the entries are cut at 0 to 16 and 17 to 27; start then becomes 28,
    // past the length of 27, and the loop ends. Empty and relative entries are skipped.
    for (size_t start = 0; start <= list.size();)
    {
        size_t end = list.find(':', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string folder(list.substr(start, end - start));
        if (!folder.empty() && folder[0] == '/')
        {
            _AddSlash(folder);
            folder += "fonts/";
            if (_IsFolder(folder))
                return folder;
        }
        start = end + 1;
    }
    return "/usr/share/fonts/";
}
