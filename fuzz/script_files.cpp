// Runs arbitrary bytes as a script file, the way every -LuaScript switch runs one: its first
// line is the argument text, the rest the file that the script server reads, compiles into a
// thread with its argument table and resumes frame after frame. The script runs in a cage of the
// target's own (no files, processes or text patterns, a memory cap and an instruction budget), so
// that what is fuzzed is the server's handling and not the interpreter's libraries. A file that
// compiles starts a script and one that does not is refused; every script ends or is stopped; the
// same text run by name, and the file read under a limit, agree with the file.
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessageServer.h"
#include "script/KWLuaBinding.h"
#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "script/cKWLuaScriptServer.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{

void _ScriptCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The Lua heap of the server's universe, capped: a script that asks for more gets Lua's own
// "not enough memory" error.
constexpr size_t kScriptHeapCap = 32u << 20;
lua_Alloc gpLuaAlloc = nullptr;
void* gpLuaAllocData = nullptr;
size_t gLuaHeld = 0;

void* _CappedAlloc(void* data, void* block, size_t before, size_t after)
{
    if (after > before && gLuaHeld + (after - before) > kScriptHeapCap)
        return nullptr;
    void* moved = gpLuaAlloc(data, block, before, after);
    if (moved || after == 0)
        gLuaHeld = gLuaHeld - (block ? before : 0) + after;
    return moved;
}

// Each resume of a script may run this many instructions.
constexpr int kScriptHookStep = 1000;
constexpr int kScriptHookSteps = 10;
int gHookSteps = 0;

void _BudgetHook(lua_State* L, lua_Debug*)
{
    if (++gHookSteps > kScriptHookSteps)
        luaL_error(L, "the fuzz target's instruction budget is spent");
}

struct sScriptWorld
{
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cKWLuaScriptServer> server{new cKWLuaScriptServer()};

    sScriptWorld()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        frameWork.AddSystemService(extensions);
        _ScriptCheck(messages->Init() && commands->Init() && extensions->Init() && server->Init());
        lua_State* L = server->GetMainState()->GetState()->GetLuaState();
        gpLuaAlloc = lua_getallocf(L, &gpLuaAllocData);
        lua_gc(L, LUA_GCCOLLECT, 0);
        gLuaHeld = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
                   static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
        lua_setallocf(L, _CappedAlloc, gpLuaAllocData);
        for (const char* name : {"os", "io", "debug", "package", "require", "module", "dofile",
                                 "loadfile", "string", "print"})
        {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
    }
};

sScriptWorld& _World()
{
    static sScriptWorld* world = new sScriptWorld();
    return *world;
}

// Frames until the script has ended, each resume on a budget; one still running is stopped.
void _RunOut(cKWLuaScriptServer& server, cKWMessageServer& messages, Sint32 id)
{
    cKWRefPtr<cIKWLua5State> thread;
    if (server.GetScriptInfo(static_cast<Uint32>(id), thread.AsOutParam(), nullptr, nullptr,
                             nullptr, nullptr, nullptr) &&
        thread)
        lua_sethook(thread->GetLuaState(), _BudgetHook, LUA_MASKCOUNT, kScriptHookStep);
    thread.Reset();
    for (int frame = 0; frame < 4; ++frame)
    {
        gHookSteps = 0;
        server.OnIdle(0);
        messages.ProcessQueue(1000);
        std::vector<Uint32> ids;
        server.GetScriptIDs(ids);
        if (ids.empty())
            return;
    }
    server.StopScript(static_cast<Uint32>(id));
    messages.ProcessQueue(1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 14))
        return 0;
    sScriptWorld& world = _World();
    cKWLuaScriptServer& server = *world.server;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t newline = bytes.find('\n');
    const std::string args = newline == std::string::npos ? "" : bytes.substr(0, newline);
    const std::string text = newline == std::string::npos ? bytes : bytes.substr(newline + 1);

    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_script_" + std::to_string(getpid()) + ".lua"))
                                        .string();
    FILE* file = std::fopen(path.c_str(), "wb");
    _ScriptCheck(file && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                 std::fclose(file) == 0);

    // The file as read, whole and cut at a limit.
    std::string read;
    _ScriptCheck(KWLuaReadFile(path.c_str(), 1000000, read) && read == text);
    const Uint32 limit = static_cast<Uint32>(text.size() / 2);
    _ScriptCheck(KWLuaReadFile(path.c_str(), limit, read) && read == text.substr(0, limit));

    // Whether the file compiles, asked of the universe itself.
    cIKWLua5State* main = server.GetMainState()->GetState();
    lua_State* L = main->GetLuaState();
    const int base = lua_gettop(L);
    const bool compiles = luaL_loadbuffer(L, text.data(), text.size(), "=fuzz") == 0;
    lua_settop(L, base);

    // A file of which nothing was read is named in the log and not run: it answers no script.
    const Sint32 id = server.RunScriptFile(cPXString(path.c_str()), cPXString(args.c_str()));
    _ScriptCheck((text.empty() ? id == 0 : id != 0 && (id > 0) == compiles) &&
                 lua_gettop(L) == base);
    if (id > 0)
        _RunOut(server, *world.messages, id);
    // The same text run under a name of the input's, which may name no file or anything.
    const Sint32 named =
        server.RunScriptText(cPXString(text), cPXString(args.c_str()), cPXString(""));
    _ScriptCheck((named > 0) == compiles && lua_gettop(L) == base);
    if (named > 0)
        _RunOut(server, *world.messages, named);
    std::vector<Uint32> ids;
    server.GetScriptIDs(ids);
    _ScriptCheck(ids.empty());
    std::remove(path.c_str());
    // Each run leaves its chunk under a global of its own; the next inputs need none of them.
    std::vector<std::string> chunks;
    for (lua_pushnil(L); lua_next(L, LUA_GLOBALSINDEX) != 0; lua_pop(L, 1))
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* key = lua_tolstring(L, -2, &length);
            if (std::string_view(key, length).starts_with("Main - "))
                chunks.emplace_back(key, length);
        }
    for (const std::string& chunk : chunks)
    {
        lua_pushlstring(L, chunk.data(), chunk.size());
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, base);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
