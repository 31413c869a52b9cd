/*
 * Appends a line to the audit file for each missing resource or property when it is first
 * reported. Both reporting functions go through _Write, which looks the path up on every call and
 * returns at once when auditing is off. The list of misses already seen is shared by all threads
 * under one lock.
 */
#include "resdb/KWDataAudit.h"

#include "platform/PXBuild.h"
#include "platform/PXPlatformSystem.h"
#include "util/PXPath.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

namespace
{

constexpr const char* kAuditVariable = "VH_DATA_AUDIT";

// The file the misses go to, as the environment names it now.
bool _AuditPath(std::string& out)
{
    return kPXSanitizedBuild && PXPlatformGetEnvironment(kAuditVariable, out);
}

void _Write(const cKWPersistResourceKey& key, Uint32 property, bool isProperty)
{
    std::string path;
    if (!_AuditPath(path))
        return;
    // The loaders of resources run on threads of their own.
    static std::mutex guard;
    static std::string listed;
    // The flag keeps a missing resource apart from a missing property 0 of the same key.
    static std::set<std::tuple<Uint32, Uint32, Uint32, Uint32, bool>> seen;
    const std::lock_guard<std::mutex> lock(guard);
    // A new path starts with an empty list, so that file gets its own full set of misses.
    if (path != listed)
    {
        listed = path;
        seen.clear();
    }
    if (!seen.emplace(key.type, key.group, key.instance, property, isProperty).second)
        return;
    std::FILE* file = std::fopen(PXToSystemPath(path).c_str(), "a");
    if (!file)
        return;
    if (isProperty)
        std::fprintf(file, "property %08x %08x %08x %08x\n", key.type, key.group, key.instance,
                     property);
    else
        std::fprintf(file, "resource %08x %08x %08x\n", key.type, key.group, key.instance);
    std::fclose(file);
}

} // namespace

bool KWDataAuditOn()
{
    std::string path;
    return _AuditPath(path);
}

void KWAuditMissingResource(const cKWPersistResourceKey& key)
{
    _Write(key, 0, false);
}

void KWAuditMissingProperty(const cKWPersistResourceKey& tuning, Uint32 property)
{
    _Write(tuning, property, true);
}
