#include "platform/PXModule.h"

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>

PXModuleHandle PXModuleOpen(const char* path, std::string& error)
{
    error.clear();
    dlerror();
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        const char* reason = dlerror();
        error = reason ? reason : "unknown loader error";
    }
    return module;
}

void* PXModuleSymbol(PXModuleHandle module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

void PXModuleClose(PXModuleHandle module)
{
    if (module)
        dlclose(module);
}

PXModuleHandle PXModuleProgram()
{
    // The program stays loaded for the whole process, so the extra reference never matters.
    static void* const program = dlopen(nullptr, RTLD_NOW);
    return program;
}

std::vector<std::string> PXModuleListFolder(const char* folder)
{
    std::vector<std::string> paths;
    DIR* directory = folder ? opendir(folder) : nullptr;
    if (!directory)
        return paths;
    std::string base(folder);
    if (!base.empty() && base.back() != '/')
        base += '/';
    constexpr std::string_view suffix = ".so";
    while (const dirent* entry = readdir(directory))
    {
        const std::string_view name(entry->d_name);
        if (name.size() <= suffix.size() || !name.ends_with(suffix))
            continue;
        std::string path = base + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            paths.push_back(std::move(path));
    }
    closedir(directory);
    std::sort(paths.begin(), paths.end());
    return paths;
}
