#include "platform/PXModule.h"

#include "platform/PlatformFile.h"

#include <algorithm>
#include <dlfcn.h>
#include <string_view>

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
    PlatformFolder* listing = folder ? PlatformOpenFolder(folder) : nullptr;
    if (!listing)
        return paths;
    std::string base(folder);
    if (!base.empty() && base.back() != '/')
        base += '/';
    constexpr std::string_view suffix = ".so";
    PlatformFolderEntry entry;
    while (PlatformReadFolder(listing, entry))
    {
        const std::string_view name(entry.name);
        if (entry.kind == ePlatformEntryKind::File && name.size() > suffix.size() &&
            name.ends_with(suffix))
            paths.push_back(base + entry.name);
    }
    PlatformCloseFolder(listing);
    std::sort(paths.begin(), paths.end());
    return paths;
}
