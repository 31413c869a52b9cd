// Loads arbitrary bytes as a script through the binding, the way plug-in scripts are loaded:
// whole and as pieces through a reader. Nothing is run. Byte code must be refused either way,
// and every error must come back as a status with its message on the stack.
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdlib>

namespace
{

void _Reporter(cIKWLua5State*, int, const char*) {}

struct sPieces
{
    const char* data;
    size_t left;
};

// Seven bytes at a time, so that the chunk meets the loader in pieces.
const char* _ReadPiece(lua_State*, void* context, size_t* size)
{
    auto* pieces = static_cast<sPieces*>(context);
    *size = pieces->left < 7 ? pieces->left : 7;
    const char* piece = pieces->data;
    pieces->data += *size;
    pieces->left -= *size;
    return *size ? piece : nullptr;
}

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cKWRefPtr<cKWLuaState> state = []
    {
        cKWRefPtr<cKWLuaState> made(new cKWLuaState());
        made->SetErrorReporter(_Reporter, false);
        made->Init(0x7e);
        return made;
    }();
    const char* text = reinterpret_cast<const char*>(data);
    const bool code = size > 0 && data[0] == 0x1b;
    const int whole = state->LoadBuffer(text, size, "=fuzz");
    _Check(state->GetTop() == 1 && (!code || whole != 0));
    state->SetTop(0);
    sPieces pieces{text, size};
    const int pieced = state->Load(&_ReadPiece, &pieces, "=fuzz");
    _Check(state->GetTop() == 1 && pieced == whole);
    state->SetTop(0);
    // What the loads made goes now, not at some later input, which the fuzzer would take for a
    // leak to look for.
    lua_gc(state->GetLuaState(), LUA_GCCOLLECT, 0);
    return 0;
}
