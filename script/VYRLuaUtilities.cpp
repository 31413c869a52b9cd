/*
 * Reads Lua tables into C++ values and runs Lua scripts stored as resources. The typed readers
 * share templates that push a value, convert it and pop it, while GetLuaTableField and
 * VYRLuaGetGlobal leave a found value for the caller to pop. A script's key joins a fixed type, a
 * group and an instance computed from the file name; importing and running by name build it the
 * same way. A group run also stores its group in a Lua global, from which VYRLuaDoFileFromResource
 * learns where to look for further scripts.
 */
#include "script/VYRLuaUtilities.h"

#include "resdb/cIKWRawDataResource.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/KWLuaBinding.h"
#include "script/KWScriptNumbers.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaPrecisionGuard.h"
#include "util/PXCRC.h"
#include "util/PXNumbers.h"
#include "util/PXPath.h"
#include "util/cPXCommandLine.h"
#include "util/cPXDirectoryIterator.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstring>

namespace
{

constexpr const char* kPackageMarker = "--#-packages:";
constexpr Uint32 kHeaderExamined = 511;
constexpr Uint32 kFileStatusError = 2;

int _Absolute(cIKWLuaState* state, int index)
{
    // A relative index would point elsewhere once more values are pushed. With 5 values on the
    // stack, -1 becomes 5. Pseudo-indices, LUA_REGISTRYINDEX and below, do not depend on the stack
    // height and pass unchanged.
    return index < 0 && index > LUA_REGISTRYINDEX ? state->GetTop() + index + 1 : index;
}

// Pushes table[key]; false (nothing left) when it is nil.
template <typename T, typename Read>
bool _ReadField(cIKWLuaState* state, const char* key, T& out, int tableIndex, const T& none,
                Read read)
{
    if (!GetLuaTableField(state, key, tableIndex))
    {
        // A missing field overwrites out with the default, so a value preset by the caller is
        // lost. _ReadPair differs: it leaves out alone when it finds nothing.
        out = none;
        return false;
    }
    out = read();
    state->Pop(1);
    return true;
}

template <typename T, typename Convert>
bool _ReadPair(cIKWLuaState* state, const char* key, T out[2], int tableIndex, Convert convert)
{
    if (!GetLuaTableField(state, key, tableIndex))
        return false;
    bool found = true;
    if (state->IsTable(-1))
    {
        const int n = state->GetN(-1);
        if (n < 1)
            found = false;
        else
        {
            state->RawGetI(-1, 1);
            out[0] = convert(-1);
            state->Pop(1);
            // A table with one element is read twice at index 1: {3} gives 3, 3 and {3, 8} gives
            // 3, 8. Elements after the second are ignored.
            state->RawGetI(-1, n >= 2 ? 2 : 1);
            out[1] = convert(-1);
            state->Pop(1);
        }
    }
    else
        out[0] = out[1] = convert(-1);
    // Removes the field itself. The empty table comes through here too instead of returning early,
    // which keeps the stack balanced.
    state->Pop(1);
    return found;
}

template <typename T, typename Convert>
bool _ReadList(cIKWLuaState* state, std::vector<T>& out, int index, Convert convert)
{
    // Needed because the loop pushes an element on top of the table, which would shift a relative
    // index.
    index = _Absolute(state, index);
    if (!state->IsTable(index))
    {
        out.assign(1, convert(index));
        return true;
    }
    const int n = state->GetN(index);
    if (n < 1)
        return false;
    // Resizing keeps what out already held, and a nil element then leaves its slot alone. If out
    // holds 1, 2 and the table is {5, nil, 6} with a getn of 3, the result is 5, 2, 6.
    out.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
    {
        state->RawGetI(index, i);
        if (!state->IsNil(-1))
            out[static_cast<size_t>(i - 1)] = convert(-1);
        state->Pop(1);
    }
    return true;
}

// Calls visit with the key at -2 and the value at -1 for every pair.
template <typename Visit>
void _ForEachPair(cIKWLuaState* state, int index, Visit visit)
{
    index = _Absolute(state, index);
    // A nil key starts the walk. Next takes the key from the top and pushes the following pair, so
    // visit must leave the stack height as it was and must not convert the key in place.
    state->PushNil();
    while (state->Next(index) != 0)
    {
        visit();
        // Pops only the value; the key stays for the next step.
        state->Pop(1);
    }
}

// Asks the thread's own state first and then its owner. The reference gained from QueryInterface
// is released at once, so the result is borrowed: callers must not release it, and it lives only
// as long as the state that answered.
cIKWLuaState* _GameState(lua_State* L)
{
    cIKWLua5State* thread = KWLuaFindState(L);
    void* raw = nullptr;
    if (thread && thread->QueryInterface(kKWLuaStateIID, &raw))
    {
        thread->Release();
        return static_cast<cIKWLuaState*>(raw);
    }
    cIKWLua5* owner = thread ? thread->GetOwner() : nullptr;
    if (owner && owner->QueryInterface(kKWLuaStateIID, &raw))
    {
        owner->Release();
        return static_cast<cIKWLuaState*>(raw);
    }
    return nullptr;
}

// The script's name without folder and extension.
cPXString _FileNamePart(const char* name)
{
    cPXString part;
    PXGetPathFileName(cPXString(name ? name : ""), part, false);
    return part;
}

} // namespace

// Field readers

bool GetLuaTableField(cIKWLuaState* state, const char* key, int tableIndex)
{
    state->PushString(key);
    state->GetTable(tableIndex);
    if (state->IsNil(-1))
    {
        state->Pop(1);
        return false;
    }
    return true;
}

bool VYRLuaGetFloatField(cIKWLuaState* state, const char* key, float& out, int tableIndex)
{
    return _ReadField(state, key, out, tableIndex, 0.0f,
                      [state] { return static_cast<float>(state->ToNumber(-1)); });
}

bool VYRLuaGetIntField(cIKWLuaState* state, const char* key, Sint32& out, int tableIndex)
{
    return _ReadField(state, key, out, tableIndex, 0, [state] { return state->ToInt(-1); });
}

bool VYRLuaGetUintField(cIKWLuaState* state, const char* key, Uint32& out, int tableIndex)
{
    return _ReadField(state, key, out, tableIndex, 0u, [state] { return state->ToUint(-1); });
}

bool VYRLuaGetBoolField(cIKWLuaState* state, const char* key, bool& out, int tableIndex)
{
    // Cleared first, so a missing field and a field of another type both leave false. The return
    // value tells whether a boolean was there, not what it was.
    out = false;
    if (!GetLuaTableField(state, key, tableIndex))
        return false;
    const bool isBoolean = state->IsBoolean(-1);
    if (isBoolean)
        out = state->ToBoolean(-1);
    state->Pop(1);
    return isBoolean;
}

bool VYRLuaGetStringField(cIKWLuaState* state, const char* key, cPXString& out, int tableIndex)
{
    return _ReadField(state, key, out, tableIndex, cPXString(),
                      [state]
                      {
                          // The text belongs to Lua and may be collected once its value is popped,
                          // so it is copied into a string before _ReadField pops. A null text
                          // counts as found and gives an empty string.
                          const char* text = state->ToString(-1);
                          return cPXString(text ? text : "");
                      });
}

bool VYRLuaGetFloatPairField(cIKWLuaState* state, const char* key, float out[2], int tableIndex)
{
    return _ReadPair(state, key, out, tableIndex,
                     [state](int i) { return static_cast<float>(state->ToNumber(i)); });
}

bool VYRLuaGetUintPairField(cIKWLuaState* state, const char* key, Uint32 out[2], int tableIndex)
{
    return _ReadPair(state, key, out, tableIndex, [state](int i) { return state->ToUint(i); });
}

bool VYRLuaGetGlobal(cIKWLuaState* state, const char* name)
{
    state->GetGlobal(name);
    if (state->IsNil(-1))
    {
        state->Pop(1);
        return false;
    }
    return true;
}

// List readers

bool VYRLuaGetIntList(cIKWLuaState* state, std::vector<Sint32>& out, int index)
{
    return _ReadList(state, out, index, [state](int i) { return state->ToInt(i); });
}

bool VYRLuaGetUintList(cIKWLuaState* state, std::vector<Uint32>& out, int index)
{
    return _ReadList(state, out, index, [state](int i) { return state->ToUint(i); });
}

bool VYRLuaGetFloatList(cIKWLuaState* state, std::vector<float>& out, int index)
{
    return _ReadList(state, out, index,
                     [state](int i) { return static_cast<float>(state->ToNumber(i)); });
}

bool VYRLuaGetStringList(cIKWLuaState* state, std::vector<cPXString>& out, int index)
{
    return _ReadList(state, out, index,
                     [state](int i)
                     {
                         const char* text = state->ToString(i);
                         return cPXString(text ? text : "");
                     });
}

// Collectors

bool VYRLuaCollectNumbers(cIKWLuaState* state, std::list<Sint32>& out, int index)
{
    out.clear();
    _ForEachPair(state, index, [&] { out.push_back(state->ToInt(-1)); });
    return !out.empty();
}

bool VYRLuaCollectStrings(cIKWLuaState* state, std::list<cPXString>& out, int index)
{
    out.clear();
    _ForEachPair(state, index,
                 [&]
                 {
                     // A copy: converting a number in place would change its type.
                     state->PushValue(-1);
                     const char* text = state->ToString(-1);
                     out.push_back(cPXString(text ? text : ""));
                     state->Pop(1);
                 });
    return !out.empty();
}

bool VYRLuaCollectNamedInts(cIKWLuaState* state, std::map<cPXString, Sint32>& out, int index)
{
    out.clear();
    _ForEachPair(state, index,
                 [&]
                 {
                     // The key is converted on a copy, so the walk keeps its real key.
                     state->PushValue(-2);
                     const char* key = state->ToString(-1);
                     // With the key's copy on top, the value has moved from -1 to -2. Keys with
                     // the same text, such as the number 1 and the string "1", share one entry,
                     // and the one visited last wins.
                     out[cPXString(key ? key : "")] =
                         static_cast<Sint32>(KWRoundToLow32(state->ToNumber(-2)));
                     state->Pop(1);
                 });
    return !out.empty();
}

// Lua functions

int VYRLuaPrint(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i)
    {
        // Looked up again for each argument, so a tostring replaced by a script is the one that
        // runs. Its errors and side effects still happen although the text is dropped.
        lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "`tostring' must return a string to `print'");
        lua_pop(L, 1);
    }
    return 0;
}

int VYRLuaDoFileFromResource(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    cIKWLuaState* state = _GameState(L);
    // lua_type is strict where lua_isstring would also accept a number, so a numeric name is
    // answered with nil.
    if (!state || lua_type(L, -1) != LUA_TSTRING)
    {
        lua_pushnil(L);
        return 1;
    }
    const cPXString name(lua_tostring(L, -1));
    lua_getfield(L, LUA_GLOBALSINDEX, kVYRLuaCurrentGroupGlobal);
    // Group numbers of 2^31 and above survive because the conversion goes through 64 bits. Without
    // a numeric global the group is 0.
    const Uint32 group = lua_isnumber(L, -1) ? KWTruncateToLow32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    // Zero counts as true in Lua, so a script can test the answer with a plain if.
    if (VYRLuaRunNamedScript(state, group, name.ToChar()) == 0)
        lua_pushnumber(L, 0);
    else
        lua_pushnil(L);
    return 1;
}

// Script resources

Uint32 VYRLuaScriptInstance(const char* fileName)
{
    // A CRC of 0x123456 becomes the instance 0xFF123456.
    return PXStringCRC24(fileName, false) | 0xFF000000u;
}

int VYRLuaRunScriptResource(cIKWLuaState* state, const cKWPersistResourceKey& key,
                            const char* chunkName)
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWRawDataResource> resource;
    if (!manager || !manager->GetResource(key, kKWRawDataResourceIID, resource.AsPPVoid(), 0, 0))
        return kFileStatusError;
    const void* data = resource->GetData();
    const Uint32 size = resource->GetSize();
    // An empty script counts as run, so VYRLuaDoFileFromResource answers 0 for it and not nil.
    if (!data || size == 0)
        return 0;
    return state->DoBuffer(static_cast<const char*>(data), size, chunkName);
}

int VYRLuaRunNamedScript(cIKWLuaState* state, Uint32 group, const char* name)
{
    // The folder plays no part in the key, so files of the same name in two folders lead to one
    // resource within a group.
    const cPXString part = _FileNamePart(name);
    const cKWPersistResourceKey key(kVYRLuaScriptResourceType, group,
                                    VYRLuaScriptInstance(part.ToChar()));
    return VYRLuaRunScriptResource(state, key, part.ToChar());
}

Uint32 VYRLuaScriptPackage(const char* data, Uint32 size)
{
    // The marker is 13 characters long, so a script of 23 bytes or fewer has no package. This also
    // ensures that the three characters compared below exist.
    static const Uint32 minimum = static_cast<Uint32>(strlen(kPackageMarker)) + 10;
    if (!data || size <= minimum || strncmp(data, "--#", 3) != 0)
        return 0;
    const Uint32 examined = std::min(size, kHeaderExamined);
    std::string header;
    // Collects the text between "--#" and the next '#', or up to byte 511 or the end of the data,
    // which is bounded by size and not by a terminator.
    for (Uint32 i = 3; i < examined && data[i] != '#'; ++i)
        header.push_back(data[i]);
    const cPXCommandLine line(header.c_str());
    cPXString value;
    if (!line.GetOptionValue("package", value, true))
        return 0;
    return PXHexToUint32(value.ToChar());
}

int VYRLuaRunGroupScripts(cIKWLuaState* state, Uint32 group, Uint32 firstPackage)
{
    // Set before any script runs, because a script may call VYRLuaDoFileFromResource, which reads
    // it. It stays set after the run.
    state->PushNumber(group);
    state->SetGlobal(kVYRLuaCurrentGroupGlobal);
    cKWPersistResourceManagerPtr manager;
    if (!manager)
        return 0;
    cKWRefPtr<cIKWResourceKeyList> keys;
    manager->GetResourceKeyListByType(keys.AsOutParam(), kVYRLuaScriptResourceType);
    // The map sorts by package number, and this gives the order in which the scripts run.
    std::map<Uint32, cKWPersistResourceKey> scripts;
    for (Uint32 i = 0; keys && i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        if (!key || key->group != group)
            continue;
        cKWRefPtr<cIKWRawDataResource> resource;
        // A script that cannot be loaded is left out and not counted as a failure, since the
        // result covers only the entries of the map.
        if (!manager->GetResource(*key, kKWRawDataResourceIID, resource.AsPPVoid(), 0, 0))
            continue;
        const Uint32 package =
            VYRLuaScriptPackage(static_cast<const char*>(resource->GetData()), resource->GetSize());
        // emplace keeps the first script found for a number; a later one with the same number is
        // neither run nor counted.
        if (package != 0)
            scripts.emplace(package, *key);
    }
    if (firstPackage != 0)
    {
        // Runs the chosen package ahead of the others: with 10, 20 and 30 and a firstPackage of
        // 20, the order is 20, 10, 30. It is erased only on success, so a failed one is tried
        // again in its turn and counted there.
        const auto first = scripts.find(firstPackage);
        if (first != scripts.end() && VYRLuaRunScriptResource(state, first->second, "") == 0)
            scripts.erase(first);
    }
    int succeeded = 0;
    for (const auto& [package, key] : scripts)
        if (VYRLuaRunScriptResource(state, key, "") == 0)
            ++succeeded;
    // A first package that succeeded has already left the map, so the difference is exactly the
    // scripts whose last run failed.
    return static_cast<int>(scripts.size()) - succeeded;
}

int VYRLuaImportScriptFiles(Uint32 group, const char* folder)
{
    cKWPersistResourceManagerPtr manager;
    cPXDirectoryIterator files(cPXString(folder ? folder : ""), cPXString("*.lua"));
    std::vector<cPXString> names;
    files.ListFiles(names);
    int notImported = 0;
    cPXString directory;
    files.GetDirectory(directory);
    for (const cPXString& name : names)
    {
        const cKWPersistResourceKey key(
            kVYRLuaScriptResourceType, group,
            VYRLuaScriptInstance(_FileNamePart(name.ToChar()).ToChar()));
        cKWRefPtr<cIKWRawDataResource> resource;
        std::string bytes;
        // Without a manager this counts every file found. The resource is requested before the
        // file is read, so a file whose key yields no resource is never opened.
        if (!manager ||
            !manager->GetResource(key, kKWRawDataResourceIID, resource.AsPPVoid(), 0, 0) ||
            !KWLuaReadFile((directory + name).ToChar(), 0xFFFFFFFFu, bytes))
        {
            ++notImported;
            continue;
        }
        // An empty file leaves the resource's data as it was and still does not count as a file
        // that was not imported.
        if (!bytes.empty())
            resource->SetData(bytes.data(), static_cast<Uint32>(bytes.size()));
    }
    return notImported;
}
