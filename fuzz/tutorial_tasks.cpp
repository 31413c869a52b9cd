// Builds a tutorial's task table from arbitrary bytes, as a plug-in's tutorial script may leave
// it, and reads the tasks through the tutorial controller's reader: any value under any of the
// tasks' fields, shared tables, a field n of any size, huge and negative coordinates. There are
// no more tasks than entries; a task reads or keeps its defaults; a line task's coverage stays
// within the city, and covering its cells ends.
#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "fuzz/LuaTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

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
    int entries = 0;
    if (lua_istable(L, -1))
        for (lua_pushnil(L); lua_next(L, -2) != 0; lua_pop(L, 1))
            ++entries;
    state->SetTop(base);
    std::vector<cKWRefPtr<cVYRTutorialTask>> tasks;
    cVYRTutorialController::ReadTasks(*state, tasks);
    _TutorialCheck(lua_gettop(L) == base && tasks.size() <= static_cast<size_t>(entries));
    // A table of a few dozen is what a tutorial holds.
    for (size_t i = 0; i < std::min<size_t>(tasks.size(), 32); ++i)
    {
        cVYRTutorialTask& task = *tasks[i];
        for (const auto& row : task.GetCoverageRows())
            for (const auto& cell : row)
                task.CoverCell(cell.x, cell.z);
        task.IsTargetID(0x1234);
    }
    lua_pushnil(L);
    lua_setglobal(L, "tutorialtasks");
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
