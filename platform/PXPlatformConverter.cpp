/*
 * Finds a program along PATH, and runs one as a child process with both its output streams sent to
 * files. The runner takes the full path the lookup returns, or a bare name that posix_spawnp
 * resolves itself. It blocks the calling thread until the child ends, and no state is kept between
 * calls.
 */
#include "platform/PXPlatformConverter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string PXPlatformFindProgram(const char* name)
{
    if (!name || !*name || std::string(name).find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = folders.find(':', start);
        // substr takes a length, hence end - start: for "/bin:/usr/bin" the first pass has start 0
        // and end 4 and yields "/bin"; the next starts at 5 and takes the rest.
        std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry is the current folder, as the shell takes it.
        if (folder.empty())
            folder.assign(1, '.');
        const std::string candidate = folder + "/" + name;
        struct stat status{};
        // The regular-file test is needed because a folder with search permission passes the X_OK
        // check too.
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

bool PXPlatformRunConverter(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& outputPath, const std::string& errorPath,
                            int* exitStatus)
{
    if (program.empty())
        return false;
    // These pointers are borrowed from program and arguments, which must outlive the spawn call;
    // the closing null marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    bool ready = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                                  flags, 0644) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                                  flags, 0644) == 0;
    pid_t child = 0;
    // A full path runs as it is; a bare name is searched on PATH.
    ready = ready && (program.find('/') != std::string::npos
                          ? posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(),
                                        environ)
                          : posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(),
                                         environ)) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ready)
        return false;
    int status = 0;
    // A signal to this process can break the wait off with EINTR; without the retry the child
    // would stay unreaped.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A child that returns 3 hands over 3; one ended by signal 9 hands over 137.
    if (exitStatus)
        *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return WIFEXITED(status) || WIFSIGNALED(status);
}
