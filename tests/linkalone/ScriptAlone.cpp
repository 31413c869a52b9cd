// Runs one line of Lua through the script library: linked against vh_script alone.
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <cstdio>
#include <cstring>

int main()
{
    cKWRefPtr<cKWLuaState> state(new cKWLuaState());
    if (!state->Init(0x7e))
    {
        std::fprintf(stderr, "the Lua state does not start\n");
        return 1;
    }
    const char chunk[] = "return 6 * 7";
    const bool ran = state->LoadBuffer(chunk, std::strlen(chunk), "=alone") == 0 &&
                     state->PCall(0, 1) == 0 && state->ToNumber(-1) == 42.0;
    state->Shutdown();
    if (!ran)
    {
        std::fprintf(stderr, "the chunk does not answer 42\n");
        return 1;
    }
    return 0;
}
