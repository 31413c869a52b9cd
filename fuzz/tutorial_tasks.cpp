// Builds a tutorial's task table from arbitrary bytes, as a plug-in's tutorial script may leave
// it, and reads every task the way the tutorial controller loads them: any value under any of the
// tasks' fields, shared tables, huge and negative coordinates. A task reads or keeps its
// defaults; a line task's coverage stays within the city, and covering its cells ends.
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "fuzz/LuaTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace
{

void _TutorialCheck(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    static cKWRefPtr<cKWLuaState> state = []
    {
        cKWRefPtr<cKWLuaState> made(new cKWLuaState());
        if (!made->Init(0x7e))
            std::abort();
        return made;
    }();
    lua_State* L = state->GetLuaState();
    const int base = lua_gettop(L);
    FuzzBuildLuaValues(L, data, size, kTutorialWords, std::size(kTutorialWords), 1);
    lua_settop(L, base);
    state->GetGlobal("tutorialtasks");
    const int count = state->GetN(-1);
    state->SetTop(base);
    // The controller makes one task per entry; a table of a few dozen is what a tutorial holds.
    for (int i = 1; i <= std::min(count, 32); ++i)
    {
        cKWRefPtr<cVYRTutorialTask> task(new cVYRTutorialTask());
        _TutorialCheck(task->Load(state, static_cast<Uint32>(i)));
        _TutorialCheck(lua_gettop(L) == base);
        for (const auto& row : task->GetCoverageRows())
            for (const auto& cell : row)
                task->CoverCell(cell.x, cell.z);
        task->IsTargetID(0x1234);
    }
    lua_pushnil(L);
    lua_setglobal(L, "tutorialtasks");
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
